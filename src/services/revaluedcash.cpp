// A bank account or cash register in a currency revalued as of a day keeps the balance the revaluation found on it:
// a movement dated by that day entered after it, or the storno of one, waits until the revaluation is reversed,
// unless the account with it still sits at the revaluation's rate on its day.

#include "core/database.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/documentrepository.h"
#include "core/ledger.h"
#include "core/money.h"
#include "core/reversals.h"
#include "core/statementcache.h"
#include "services/cashaccounts.h"
#include "services/currencies.h"
#include "services/postingeffects.h"
#include "services/settlements.h"

#include <QHash>
#include <QStringList>

#include <utility>

namespace tuvel {

namespace {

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

// What the lines move on the account: in euro and, of the lines in its currency, in the currency (debit positive).
std::pair<Money, Money> movedOn(const QList<EntryLine> &lines, const QString &code, const QString &currency)
{
    Money euro;
    Money fx;
    for (const EntryLine &line : lines) {
        const int sign = (line.debit == code ? 1 : 0) - (line.credit == code ? 1 : 0);
        euro = euro + Money{sign * line.amount.cents};
        if (line.currency == currency)
            fx = fx + Money{sign * line.fxAmount.cents};
    }
    return {euro, fx};
}

// Whether the revaluation as of `day`, which wrote no line on the cash account, revalued it all the same: it found the
// account at its rate or empty, and the day's balance reads as revalued either way. One whose amount in the currency
// is unknown it leaves unrevalued.
bool lookedAt(const Database &db, const CashAccount &account, const QDate &day)
{
    return !CashAccountService{db, {}}.openedInEuro(account) && CurrencyService{db}.euroLineOn(account, day).isEmpty();
}

// The rate of the currency the revaluation took, kept on the rows of its items in it; without such a row, the rate
// stored for its day now.
std::optional<Decimal> rateTaken(const Database &db, qint64 revaluation, const QString &currency, const QDate &day)
{
    QList<std::pair<QString, Decimal>> rows;
    db.each(QStringLiteral("SELECT item_key, rate_micros FROM fx_revaluations WHERE document_id = ? ORDER BY id"),
            {revaluation}, [&](const SqlRow &q) { rows.append({q.text(0), Decimal{q.integer(1)}}); });
    const SettlementService settlements{db};
    for (const auto &[key, rate] : std::as_const(rows)) {
        if (const std::optional<OpenItem> item = settlements.item(key); item && item->currency == currency)
            return rate;
    }
    const std::optional<CurrencyRate> now = CurrencyService{db}.rate(currency, day);
    return now ? std::optional(now->rate) : std::nullopt;
}

// The refusal of a document that moves, dated `date`, the accounts its lines name (in their order): the first of them
// that a standing posted revaluation dated by that day or later revalued (a line on it, or found at its rate or
// empty), while the account, with the lines counted, would no longer sit at the rate that revaluation took on its day.
// It names the latest such revaluation, the one to reverse first. `what` names the movement, `then` the step after the
// revaluation's storno. Empty if none.
QString revaluedAccountProblem(const Database &db, const QList<EntryLine> &lines, const QDate &date,
                               const QString &what, const QString &then)
{
    QHash<QString, CashAccount> accounts; // the bank accounts and cash registers in a currency, by account
    for (const CashAccount &account : CashAccountService{db, {}}.accounts(QString(), false)) {
        if (account.currency != QLatin1String("EUR") && !account.isPos() && !accounts.contains(account.accountCode))
            accounts.insert(account.accountCode, account);
    }
    const CurrencyService currencies{db};
    const Ledger ledger(db);
    for (const QString &code : movedAccounts(lines)) {
        const auto account = accounts.constFind(code);
        if (account == accounts.cend())
            continue;
        // Each standing revaluation dated by the day or later, and whether it wrote a line on the account.
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT d.type_code, COALESCE(d.number, ''), d.doc_date, d.id, EXISTS (SELECT 1 FROM entries e "
                           "WHERE e.document_id = d.id AND (e.debit_code = ?4 OR e.credit_code = ?4)) FROM documents d "
                           "WHERE d.status = ?1 AND d.doc_date >= ?2 AND d.type_code = ?3 AND d.storno_of IS NULL AND "
                           "d.id IN (SELECT document_id FROM fx_revaluation_documents WHERE take_back = 0) AND ")
                + reversal::notReversed(QStringLiteral("d.id"))
                + QStringLiteral(" ORDER BY d.doc_date DESC, d.posting_seq DESC"),
            {docstatus::Posted, isoDate(date), doctype::Memorial, code});
        const auto [euro, fx] = movedOn(lines, code, account->currency);
        Document latest;
        QDate latestDay;
        while (q.next()) {
            const QDate day = fromIsoDate(q.value(2).toString());
            if (!q.value(4).toBool() && !lookedAt(db, *account, day))
                continue;
            if (!latestDay.isValid()) {
                latest.typeCode = q.value(0).toString();
                latest.number = q.value(1).toString();
                latestDay = day;
            }
            // A movement at the rate the revaluation took (a fee of the day at it) leaves the account where the
            // revaluation put it.
            const std::optional<Decimal> rate = rateTaken(db, q.value(3).toLongLong(), account->currency, day);
            const Money held = currencies.fxBalance(code, account->currency, day) + fx;
            if (rate && eurFromCurrency(held, *rate) == ledger.balance(code, day) + euro)
                continue;
            return QStringLiteral("Сметка %1 „%2“ е преоценена към %3 с %4, която не отчита %5 от %6. Сторнирайте първо "
                                  "преоценката, %7 и преоценете отново.")
                .arg(code, account->name, dateText(latestDay), latest.reference(), what, dateText(date), then);
        }
    }
    return {};
}

// A revaluation, its take-back and their stornos are what set the revalued balance.
QString movedUnderRevaluation(const PostingContext &context, const Document &doc)
{
    if (CurrencyService{context.database}.isRevaluation(doc))
        return {};
    return revaluedAccountProblem(context.database, doc.lines, doc.date, QStringLiteral("движението"),
                                  QStringLiteral("осчетоводете движението"));
}

void reversedUnderRevaluation(const PostingContext &context, qint64 sourceId, qint64 reversalId, const QDate &date)
{
    const DocumentRepository repository(context.database);
    const std::optional<Document> source = repository.load(sourceId);
    if (!source || CurrencyService{context.database}.isRevaluation(*source))
        return;
    if (const QString refusal = revaluedAccountProblem(context.database, repository.loadLines(reversalId), date,
                                                       QStringLiteral("сторното"),
                                                       QStringLiteral("сторнирайте документа"));
        !refusal.isEmpty())
        throw DbError(refusal);
}

} // namespace

extern const PostingEffect revaluedCashEffect;
const PostingEffect revaluedCashEffect{.check = &movedUnderRevaluation, .reverse = &reversedUnderRevaluation};

} // namespace tuvel
