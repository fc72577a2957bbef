// A bank account or cash register in a currency revalued as of a day keeps the balance the revaluation found on it:
// a movement dated by that day entered after it, or the storno of one, waits until the revaluation is reversed.

#include "core/database.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/documentrepository.h"
#include "core/reversals.h"
#include "services/cashaccounts.h"
#include "services/currencies.h"
#include "services/postingeffects.h"

#include <QHash>
#include <QStringList>

namespace tuvel {

namespace {

// The refusal of a document that moves, dated `date`, the accounts of `codes` (in their order): the first of them
// that the latest standing posted revaluation dated by that day or later has a line on. `what` names the movement,
// `then` the step after the revaluation's storno. Empty if none.
QString revaluedAccountProblem(const Database &db, const QStringList &codes, const QDate &date, const QString &what,
                               const QString &then)
{
    QHash<QString, QString> names; // of the bank accounts and cash registers in a currency, by account
    for (const CashAccount &account : CashAccountService{db, {}}.accounts(QString(), false)) {
        if (account.currency != QLatin1String("EUR") && !account.isPos() && !names.contains(account.accountCode))
            names.insert(account.accountCode, account.name);
    }
    for (const QString &code : codes) {
        const auto name = names.constFind(code);
        if (name == names.cend())
            continue;
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT d.type_code, COALESCE(d.number, ''), d.doc_date FROM documents d WHERE d.status = ? "
                           "AND d.doc_date >= ? AND d.type_code = ? AND d.storno_of IS NULL AND d.id IN (SELECT document_id FROM "
                           "fx_revaluation_documents WHERE take_back = 0) AND EXISTS (SELECT 1 FROM entries e WHERE "
                           "e.document_id = d.id AND (e.debit_code = ? OR e.credit_code = ?)) AND ")
                + reversal::notReversed(QStringLiteral("d.id"))
                + QStringLiteral(" ORDER BY d.doc_date DESC, d.posting_seq DESC LIMIT 1"),
            {docstatus::Posted, isoDate(date), doctype::Memorial, code, code});
        if (!q.next())
            continue;
        Document revaluation;
        revaluation.typeCode = q.value(0).toString();
        revaluation.number = q.value(1).toString();
        return QStringLiteral("Сметка %1 „%2“ е преоценена към %3 с %4, която не отчита %5 от %6. Сторнирайте първо "
                              "преоценката, %7 и преоценете отново.")
            .arg(code, *name, dateText(fromIsoDate(q.value(2).toString())), revaluation.reference(), what,
                 dateText(date), then);
    }
    return {};
}

// The accounts the lines move, each once, in their order.
QStringList movedAccounts(const QList<EntryLine> &lines)
{
    QStringList codes;
    for (const EntryLine &line : lines) {
        for (const QString &code : {line.debit, line.credit}) {
            if (!code.isEmpty() && !codes.contains(code))
                codes << code;
        }
    }
    return codes;
}

// A revaluation, its take-back and their stornos are what set the revalued balance.
QString movedUnderRevaluation(const PostingContext &context, const Document &doc)
{
    if (CurrencyService{context.database}.isRevaluation(doc))
        return {};
    return revaluedAccountProblem(context.database, movedAccounts(doc.lines), doc.date, QStringLiteral("движението"),
                                  QStringLiteral("осчетоводете движението"));
}

void reversedUnderRevaluation(const PostingContext &context, qint64 sourceId, qint64 reversalId, const QDate &date)
{
    const DocumentRepository repository(context.database);
    const std::optional<Document> source = repository.load(sourceId);
    if (!source || CurrencyService{context.database}.isRevaluation(*source))
        return;
    if (const QString refusal =
            revaluedAccountProblem(context.database, movedAccounts(repository.loadLines(reversalId)), date,
                                   QStringLiteral("сторното"), QStringLiteral("сторнирайте документа"));
        !refusal.isEmpty())
        throw DbError(refusal);
}

} // namespace

extern const PostingEffect revaluedCashEffect;
const PostingEffect revaluedCashEffect{.check = &movedUnderRevaluation, .reverse = &reversedUnderRevaluation};

} // namespace tuvel
