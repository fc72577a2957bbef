// The rows an account gains in the statements' mapping when it appears: an allowance of impaired receivables, a
// deferred tax's cost (lost again when renamed to another cost), a production order's work in progress.

#include "statementforms.h"

#include "core/audit.h"
#include "core/ledgersets.h"
#include "core/statementcache.h"

#include <QRegularExpression>

#include <algorithm>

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

// A deferred tax's account is a cost account, but the profit tax's own.
bool deferredTaxAccount(const QString &account)
{
    return account.startsWith(QLatin1Char('6')) && account != QLatin1String("691");
}

// The name in small letters, with the marks that part its words made blanks.
QString foldedName(const QString &name)
{
    QString folded = name.toLower();
    for (const QChar apart : {QChar(u'\t'), QChar(0xa0), QChar(u'/'), QChar(u'-'), QChar(0x2013), QChar(0x2014),
                              QChar(u','), QChar(u'('), QChar(u')')})
        folded.replace(apart, QLatin1Char(' '));
    return folded;
}

} // namespace

// „отсрочен…“, the word after it beginning „дан…“ or „корпоративн… дан…“ (not „Разходи по отсрочване на данъци“), and
// no fine, fee, penalty or interest before it (not „Лихви по отсрочени данъчни задължения“, „Глоби за отсрочени
// данъци“, „Такси по отсрочени данъци“), words apart by blanks, „/“, „-“, „–“, „—“, „,“ or brackets. The upgrades read
// names so. Read here, not by LIKE, which folds the case of Latin letters only.
bool StatementForms::deferredTaxName(const QString &name)
{
    const QString folded = foldedName(name);
    const QString deferred = QStringLiteral("отсрочен");
    const qsizetype at = folded.indexOf(deferred);
    if (at < 0)
        return false;
    // A fine, a fee, a penalty or interest named after deferred taxes is a cost of its own.
    static const QStringList costs{QStringLiteral("лихв"), QStringLiteral("глоб"), QStringLiteral("такс"),
                                   QStringLiteral("неустойк"), QStringLiteral("санкци"), QStringLiteral("наказ")};
    for (const QString &word : folded.left(at).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (std::any_of(costs.cbegin(), costs.cend(), [&](const QString &stem) { return word.startsWith(stem); }))
            return false;
    }
    const QString tail = folded.mid(at + deferred.size());
    qsizetype word = tail.indexOf(QLatin1Char(' '));
    if (word < 0)
        return false;
    while (word < tail.size() && tail.at(word) == QLatin1Char(' '))
        ++word;
    static const QRegularExpression tax(QStringLiteral("^(?:дан|корпоративн.* дан)"));
    return tax.match(QStringView(tail).mid(word)).hasMatch();
}

// A word beginning „текущ…“ names the current tax beside the deferred ones.
bool StatementForms::deferredTaxOnlyName(const QString &name)
{
    if (!deferredTaxName(name))
        return false;
    const QStringList words = foldedName(name).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return std::none_of(words.cbegin(), words.cend(),
                        [](const QString &word) { return word.startsWith(QStringLiteral("текущ")); });
}

const QString StatementForms::RowAddedAction = QStringLiteral("Връзка сметки–редове: ");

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

void StatementForms::mapWorkInProgress(const Database &db, const QString &form, const QString &account)
{
    if (form == stmtform::BalanceSheet)
        db.exec(QStringLiteral("INSERT INTO form_map (form, prefix, measure, line_code) SELECT ?1, ?2, ?3, '03120' "
                               "WHERE NOT EXISTS (SELECT 1 FROM form_map WHERE form = ?1 AND prefix = ?2)"),
                {form, account, stmtmeasure::Balance});
    else if (form == stmtform::IncomeStatement)
        db.exec(QStringLiteral("INSERT INTO form_map (form, prefix, measure, line_code) SELECT ?4, ?1, s.measure, "
                               "s.line FROM (SELECT ?2 AS measure, '15200' AS line UNION ALL SELECT ?3, '10100') s "
                               "WHERE NOT EXISTS (SELECT 1 FROM form_map WHERE form = ?4 AND prefix = ?1)"),
                {account, stmtmeasure::StockGrowth, stmtmeasure::StockFall, form});
}

bool StatementForms::mapDeferredTax(const Database &db, const QString &user, const QString &account)
{
    if (!deferredTaxAccount(account)
        || !StatementForms::deferredTaxName(
            db.scalar(QStringLiteral("SELECT name FROM accounts WHERE code = ?"), {account}).toString()))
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

void StatementForms::renameDeferredTax(const Database &db, const QString &user, const QString &account,
                                       const QString &before)
{
    if (!deferredTaxAccount(account))
        return;
    const bool was = deferredTaxName(before);
    const bool is =
        deferredTaxName(db.scalar(QStringLiteral("SELECT name FROM accounts WHERE code = ?"), {account}).toString());
    if (!was) {
        mapDeferredTax(db, user, account);
        return;
    }
    if (is)
        return;
    // The row its name gave, but one the company added itself.
    const bool removed =
        db.exec(QStringLiteral("DELETE FROM form_map WHERE form = ?1 AND prefix = ?2 AND measure = ?3 AND line_code = "
                               "?4 AND builtin = 0 AND NOT EXISTS (SELECT 1 FROM audit_log a WHERE a.entity = ?5 AND "
                               "a.entity_id = form_map.id AND substr(a.action, 1, length(?6)) = ?6)"),
                {stmtform::IncomeStatement, account, stmtmeasure::NetDebit, ProfitTaxRow, Entity, RowAddedAction})
            .numRowsAffected()
        > 0;
    if (removed)
        writeAudit(db, user,
                   QStringLiteral("Сметка %1 вече не се показва на ред 14200 „Разходи за данъци от печалбата“ в "
                                  "отчета за приходите и разходите")
                       .arg(account),
                   Entity, 0);
}

} // namespace tuvel
