#include "services/bankentries.h"

#include "core/identifiers.h"
#include "core/reversals.h"
#include "core/statementcache.h"
#include "services/banktext.h"
#include "services/postingrules.h"
#include "services/profittax.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

namespace tuvel {

namespace {

// The characters of a movement's details searched for a payment's end-to-end id and basis.
constexpr qsizetype MaxSearched = 2000;

// The ledger account of the liability a payment to the budget pays: the contributions on 461 and the tax of
// individuals' income on 454, as the payroll books them; VAT on 4532, where the month's tax due stays; the corporate
// tax on its payable account. Empty when the basis names no tax the program books, or the chart lacks the account.
QString liabilityOf(const Database &db, const QString &budgetCode, const QString &basis)
{
    QString account;
    if (budgetCode == QLatin1String("doo") || budgetCode == QLatin1String("health")
        || budgetCode == QLatin1String("dzpo"))
        account = QStringLiteral("461");
    else if (budgetCode != QLatin1String("tax"))
        return {};
    else if (basis.startsWith(u"ДДС"))
        account = QStringLiteral("4532");
    else if (basis.startsWith(ProfitTaxService::basisStart()) || basis.contains(u"ЗКПО"))
        account = ProfitTaxService::payableAccount();
    else if (basis.contains(u"ЗДДФЛ"))
        account = QStringLiteral("454");
    else
        return {};
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM accounts WHERE code = ?)"), {account}).toBool()
               ? account
               : QString();
}

} // namespace

BudgetOrders::BudgetOrders(const Database &db)
{
    QSqlQuery accounts = db.exec(QStringLiteral("SELECT code, iban, payee FROM budget_accounts ORDER BY sort, code"));
    while (accounts.next()) {
        const QString key = iban::normalize(accounts.value(1).toString());
        if (!key.isEmpty() && !byIban_.contains(key))
            byIban_.insert(key, {accounts.value(0).toString(), accounts.value(2).toString()});
    }
    accounts.finish();
    // The payments a standing line names, read in one pass over the lines.
    QSet<qint64> executed;
    static const QRegularExpression named(QStringLiteral("\\(TUVEL-BP-(\\d{1,18})\\)$"));
    db.each(QStringLiteral("SELECT e.note FROM entries e JOIN documents d ON d.id = e.document_id WHERE e.note LIKE "
                           "'%(TUVEL-BP-%)' AND d.storno_of IS NULL AND ")
                + reversal::live(QStringLiteral("d")),
            {}, [&](const SqlRow &r) {
                const QRegularExpressionMatch m = named.match(r.text(0));
                if (m.hasMatch())
                    executed.insert(m.captured(1).toLongLong());
            });
    db.each(QStringLiteral("SELECT p.id, p.account_code, a.iban, a.payee, p.amount_cents, p.basis FROM budget_payments "
                           "p JOIN budget_accounts a ON a.code = p.account_code WHERE p.exported_at IS NOT NULL "
                           "ORDER BY p.exported_at, p.id"),
            {}, [&](const SqlRow &r) {
                if (executed.contains(r.integer(0)))
                    return;
                orders_.append(Order{r.integer(0), r.text(1), iban::normalize(r.text(2)), r.text(3),
                                     Money{r.integer(4)}, r.text(5),
                                     QStringLiteral("TUVEL-BP-%1").arg(r.integer(0))});
            });
}

std::optional<BudgetOrders::Order> BudgetOrders::take(const StatementEntry &e)
{
    const QString details = e.details.left(MaxSearched);
    static const QRegularExpression endToEnd(QStringLiteral("TUVEL-BP-(\\d{1,18})(?!\\d)"));
    for (const QString &text : {e.endToEnd, e.reference, details}) {
        const QRegularExpressionMatch m = endToEnd.match(text);
        if (!m.hasMatch())
            continue;
        const QString id = m.captured(0);
        for (qsizetype i = 0; i < orders_.size(); ++i) {
            if (orders_.at(i).endToEnd == id && orders_.at(i).amount == e.amount)
                return orders_.takeAt(i);
        }
    }
    const QString account = iban::normalize(e.iban);
    if (!byIban_.contains(account))
        return std::nullopt;
    const QString folded = banktext::foldedName(details.simplified());
    static const QRegularExpression period(QStringLiteral("(?<!\\d)\\d{2}\\.\\d{4}(?!\\d)"));
    qsizetype best = -1;
    int bestRank = -1;
    for (qsizetype i = 0; i < orders_.size(); ++i) {
        const Order &o = orders_.at(i);
        if (o.iban != account || o.amount != e.amount)
            continue;
        const QRegularExpressionMatch month = period.match(o.basis);
        const int rank = folded.contains(banktext::foldedName(o.basis))            ? 2
                         : month.hasMatch() && details.contains(month.captured(0)) ? 1
                                                                                   : 0;
        if (rank > bestRank) {
            best = i;
            bestRank = rank;
        }
    }
    if (best < 0)
        return std::nullopt;
    return orders_.takeAt(best);
}

std::optional<std::pair<QString, QString>> BudgetOrders::accountOf(const QString &account) const
{
    const auto it = byIban_.constFind(iban::normalize(account));
    if (it == byIban_.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<EntryLine> budgetLine(const StatementEntry &e, const QString &bank, const Database &db,
                                    const QString &user, BudgetOrders &budget, const QString &movementNo,
                                    QStringList &notes)
{
    const std::optional<std::pair<QString, QString>> account = budget.accountOf(e.iban);
    const std::optional<BudgetOrders::Order> order = budget.take(e);
    if (!order && !account)
        return std::nullopt;
    EntryLine line;
    line.amount = e.amount;
    line.credit = bank;
    const QString payee = order ? order->payee : account->second;
    if (order) {
        line.debit = liabilityOf(db, order->code, order->basis);
        line.note = QStringLiteral("Плащане към %1: %2 (%3)").arg(payee, order->basis, order->endToEnd);
        if (!line.debit.isEmpty())
            return line;
    }
    if (const auto rule = PostingRuleService(db, user).forBankText(e.details + QLatin1Char(' ') + e.name)) {
        line.debit = rule->debit.isEmpty() ? bank : rule->debit;
        line.credit = rule->credit.isEmpty() ? bank : rule->credit;
        if (!order)
            line.note = rule->note.isEmpty() ? e.details : rule->note;
    } else {
        const QString code = order ? order->code : account->first;
        const QString usual = code == QLatin1String("tax") ? QStringLiteral("454") : QStringLiteral("461");
        line.debit = db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM accounts WHERE code = ?)"), {usual}).toBool()
                         ? usual
                         : QStringLiteral("401");
        if (!order)
            line.note = QStringLiteral("Плащане към %1 без нареждане от програмата").arg(payee);
    }
    notes << (order ? QStringLiteral("Движение %1 за %2 EUR изпълнява плащането към бюджета „%3“ (%4), чието "
                                     "задължение програмата не познава: записано е по сметка %5 — проверете я.")
                          .arg(movementNo, e.amount.toString(), order->basis, order->endToEnd, line.debit)
                    : QStringLiteral("Движение %1 за %2 EUR към сметка на бюджета %3 не съответства на плащане към "
                                     "бюджета, изпратено от програмата: записано е по сметка %4 — проверете я.")
                          .arg(movementNo, e.amount.toString(), iban::format(e.iban), line.debit));
    return line;
}

std::optional<EntryLine> chargesOf(const StatementEntry &e, const QString &bank, const QString &movementNo,
                                   StatementEntry &paid, QStringList &notes)
{
    paid = e;
    const bool fee = e.charges.cents > 0 && e.parts.isEmpty();
    const QString movement = QStringLiteral("Движение %1 за %2 EUR").arg(movementNo, e.amount.toString());
    if (e.chargesApart.cents > 0)
        notes << QStringLiteral("%1: банката посочва такси %2 EUR извън сумата му; не са осчетоводени.")
                     .arg(movement, e.chargesApart.toString());
    if (e.charges.cents > 0 && !fee)
        notes << QStringLiteral("%1 включва банкови такси %2 EUR, които не са отделени от преводите му: осчетоводете "
                                "ги ръчно.")
                     .arg(movement, e.charges.toString());
    if (!fee)
        return std::nullopt;
    paid.amount = e.credit ? e.amount + e.charges : e.amount - e.charges;
    EntryLine line;
    line.debit = QStringLiteral("629");
    line.credit = bank;
    line.amount = e.charges;
    line.note = QStringLiteral("Банкови такси");
    return line;
}

} // namespace tuvel
