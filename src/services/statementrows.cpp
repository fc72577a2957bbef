// The rows an account gains in the statements' mapping when it appears: an allowance of impaired receivables, a
// deferred tax's cost.

#include "statementforms.h"

#include "core/audit.h"
#include "core/ledgersets.h"
#include "core/statementcache.h"

#include <QRegularExpression>

namespace tuvel {

const QString StatementForms::ProfitTaxRow = QStringLiteral("14200");

namespace {

const QString Entity = QStringLiteral("form_map");

// The condition that an account ?2 takes a new row of form ?1: it has no row of its own code, and the rows that decide
// it now (of the longest prefix of it) are all as shipped.
const QString DecidedAsShipped = QStringLiteral(
    "NOT EXISTS (SELECT 1 FROM form_map m WHERE m.form = ?1 AND m.prefix = ?2) "
    "AND NOT EXISTS (SELECT 1 FROM form_map m WHERE m.form = ?1 AND m.builtin = 0 "
    "AND substr(?2, 1, length(m.prefix)) = m.prefix AND length(m.prefix) = (SELECT MAX(length(c.prefix)) "
    "FROM form_map c WHERE c.form = ?1 AND substr(?2, 1, length(c.prefix)) = c.prefix))");

} // namespace

bool StatementForms::mapAllowance(const Database &db, const QString &account)
{
    if (account.isEmpty() || accclass::result(account))
        return false;
    // An account that partners' items stand on (the receivable's own, an opening item's) keeps its split by partner:
    // the allowance then lowers the debit of the client it was booked for.
    return db.exec(QStringLiteral(
                "INSERT OR IGNORE INTO form_map (form, prefix, measure, line_code) SELECT ?1, ?2, ?3, '03210' "
                "WHERE NOT EXISTS (SELECT 1 FROM open_items o WHERE o.account_code = ?2) "
                "AND NOT EXISTS (SELECT 1 FROM entries e WHERE e.debit_code = ?2 AND e.partner_id IS NOT NULL "
                "AND e.document_id NOT IN (SELECT document_id FROM receivable_impairments)) AND ")
                + DecidedAsShipped,
            {stmtform::BalanceSheet, account, stmtmeasure::Balance})
               .numRowsAffected()
        > 0;
}

bool StatementForms::mapDeferredTax(const Database &db, const QString &user, const QString &account)
{
    // The accounts of the deferred taxes are told by their name, as the upgrade that mapped them told them.
    if (!account.startsWith(QLatin1Char('6')) || account == QLatin1String("691"))
        return false;
    // Read here, not by LIKE, which folds the case of Latin letters only.
    static const QRegularExpression deferred(QStringLiteral("тсроч.*дан"),
                                             QRegularExpression::CaseInsensitiveOption
                                                 | QRegularExpression::DotMatchesEverythingOption);
    const QString name = db.scalar(QStringLiteral("SELECT name FROM accounts WHERE code = ?"), {account}).toString();
    if (!deferred.match(name).hasMatch())
        return false;
    const bool added = db.exec(QStringLiteral("INSERT OR IGNORE INTO form_map (form, prefix, measure, line_code) "
                                              "SELECT ?1, ?2, ?3, ?4 WHERE ")
                                   + DecidedAsShipped,
                               {stmtform::IncomeStatement, account, stmtmeasure::NetDebit, ProfitTaxRow})
                           .numRowsAffected()
        > 0;
    if (added)
        writeAudit(db, user,
                   QStringLiteral("Сметка %1 се показва на ред 14200 „Разходи за данъци от печалбата“ в отчета за "
                                  "приходите и разходите")
                       .arg(account),
                   Entity, 0);
    return added;
}

} // namespace tuvel
