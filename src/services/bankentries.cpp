#include "services/bankentries.h"

#include "core/identifiers.h"
#include "core/reversals.h"
#include "core/statementcache.h"
#include "services/banktext.h"
#include "services/chart.h"
#include "services/postingrules.h"
#include "services/profittax.h"
#include "services/profittaxparts.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

namespace tuvel {

namespace {

// The characters of a movement's details searched for a payment's end-to-end id and basis.
constexpr qsizetype MaxSearched = 2000;

// The tax a payment to the agency's tax account pays, as a text names it.
enum class BudgetTax { Unknown, IncomeTax, Vat, ProfitTax, ExpenseTax };

BudgetTax taxOf(const QString &text)
{
    constexpr auto Folded = QRegularExpression::CaseInsensitiveOption;
    static const QRegularExpression expense(QStringLiteral("данък върху разходите"), Folded);
    static const QRegularExpression profit(QStringLiteral("корпоративен данък|(?<!\\p{L})ЗКПО(?!\\p{L})"), Folded);
    static const QRegularExpression vat(QStringLiteral("(?<!\\p{L})З?ДДС(?!\\p{L})|добавена(?:та)? стойност"), Folded);
    static const QRegularExpression income(
        QStringLiteral("(?<!\\p{L})ЗДДФЛ(?!\\p{L})|данък по чл\\. ?(?:42|65)(?!\\d)|доходите на физическите лица"),
        Folded);
    // Interest on a tax and a tax withheld at source sit on accounts of their own: the user's rule or the usual one.
    static const QRegularExpression apart(
        QStringLiteral("(?<!\\p{L})лихв|при източника|(?<!\\p{L})чл\\. ?(?:194|195|201)(?!\\d)"), Folded);
    const QString simple = text.simplified();
    if (simple.contains(apart))
        return BudgetTax::Unknown;
    if (simple.contains(expense))
        return BudgetTax::ExpenseTax;
    if (simple.contains(profit))
        return BudgetTax::ProfitTax;
    if (simple.contains(vat))
        return BudgetTax::Vat;
    if (simple.contains(income))
        return BudgetTax::IncomeTax;
    return BudgetTax::Unknown;
}

// The ledger account of the liability a payment to the budget pays: the contributions on 461 and the tax of
// individuals' income on 454, as the payroll books them; VAT on 4532, where the month's tax due stays; the corporate
// tax and the tax on expenses on the payable their latest accrual by the end of `year` chose, the corporate tax else
// on its usual payable. Empty when no tax the program books is named, or the chart lacks the account.
QString liabilityOf(const Database &db, const QString &user, const QString &budgetCode, BudgetTax tax, int year)
{
    QString account;
    if (budgetCode == QLatin1String("doo") || budgetCode == QLatin1String("health")
        || budgetCode == QLatin1String("dzpo"))
        account = QStringLiteral("461");
    else if (budgetCode != QLatin1String("tax"))
        return {};
    else if (tax == BudgetTax::Vat)
        account = QStringLiteral("4532");
    else if (tax == BudgetTax::IncomeTax)
        account = QStringLiteral("454");
    else if (tax == BudgetTax::ProfitTax || tax == BudgetTax::ExpenseTax) {
        const QString start = tax == BudgetTax::ProfitTax ? ProfitTaxService::basisStart() : profittax::ExpenseBasisStart;
        account = ProfitTaxService(db, user).lastAccrualAccounts(start + QLatin1Char('%'), year).second;
        if (account.isEmpty() && tax == BudgetTax::ProfitTax)
            account = ProfitTaxService::payableAccount();
        if (account.isEmpty())
            return {};
    } else
        return {};
    return accountExists(db, account, AccountScope::Any) ? account : QString();
}

// The end-to-end ids of the program's budget payments an entry names, in its id, reference and details.
QStringList namedIds(const StatementEntry &e)
{
    static const QRegularExpression endToEnd(QStringLiteral("TUVEL-BP-(\\d{1,18})(?!\\d)"));
    QStringList ids;
    for (const QString &text : {e.endToEnd, e.reference, e.details.left(MaxSearched)}) {
        const QRegularExpressionMatch m = endToEnd.match(text);
        if (m.hasMatch())
            ids << m.captured(0);
    }
    ids.removeDuplicates();
    return ids;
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
                (executed.contains(r.integer(0)) ? executed_ : orders_)
                    .append(Order{r.integer(0), r.text(1), iban::normalize(r.text(2)), r.text(3), Money{r.integer(4)},
                                  r.text(5), QStringLiteral("TUVEL-BP-%1").arg(r.integer(0))});
            });
}

bool BudgetOrders::waiting(const QString &endToEnd, Money amount) const
{
    return std::any_of(orders_.cbegin(), orders_.cend(),
                       [&](const Order &o) { return o.endToEnd == endToEnd && o.amount == amount; });
}

void BudgetOrders::expect(const QList<StatementEntry> &entries)
{
    for (const StatementEntry &e : entries) {
        if (e.credit || e.severalParties)
            continue;
        // Only an order the entry executes, of its amount (less the bank's charges inside it), waits for it.
        const Money paid = e.amount - e.charges;
        for (const QString &id : namedIds(e)) {
            if (waiting(id, e.amount) || waiting(id, paid))
                ++named_[id];
        }
    }
}

std::optional<BudgetOrders::Match> BudgetOrders::take(const StatementEntry &e)
{
    const QString details = e.details.left(MaxSearched);
    const auto named = [](const QList<Order> &orders, const QString &id) {
        return std::find_if(orders.cbegin(), orders.cend(), [&id](const Order &o) { return o.endToEnd == id; });
    };
    const QStringList ids = namedIds(e);
    // The entry counted in `expect` gives its hold back: only one of its order's amount holds it.
    for (const QString &id : ids) {
        const auto it = named_.find(id);
        if (it == named_.end() || !waiting(id, e.amount))
            continue;
        if (--*it <= 0)
            named_.erase(it);
    }
    for (const QString &id : std::as_const(ids)) {
        if (const auto it = named(orders_, id); it != orders_.cend()) {
            if (it->amount != e.amount)
                return Match{*it, Execution::OtherAmount};
            executed_.append(*it);
            return Match{orders_.takeAt(it - orders_.cbegin()), Execution::First};
        }
        if (const auto it = named(executed_, id); it != executed_.cend())
            return Match{*it, it->amount == e.amount ? Execution::Again : Execution::OtherAmount};
    }
    // Without the payee's IBAN (a text statement, MT940), only an order's whole basis in the details tells it.
    const QString account = iban::normalize(e.iban);
    if (!account.isEmpty() && !byIban_.contains(account))
        return std::nullopt;
    const QString folded = banktext::foldedName(details.simplified());
    static const QRegularExpression period(QStringLiteral("(?<!\\d)\\d{2}\\.\\d{4}(?!\\d)"));
    qsizetype best = -1;
    int bestRank = -1;
    bool bestHeld = false;
    const BudgetTax textTax = taxOf(details);
    for (qsizetype i = 0; i < orders_.size(); ++i) {
        const Order &o = orders_.at(i);
        if ((!account.isEmpty() && o.iban != account) || o.amount != e.amount)
            continue;
        const QString basis = banktext::foldedName(o.basis);
        const QRegularExpressionMatch month = period.match(o.basis);
        const int rank = !basis.isEmpty() && folded.contains(basis)                ? 2
                         : month.hasMatch() && details.contains(month.captured(0)) ? 1
                                                                                   : 0;
        if (account.isEmpty() && rank < 2)
            continue;
        // An order a later entry names by its id waits for it, unless this one's text names it too; of two its text
        // names alike, the one no entry waits for.
        const bool held = named_.contains(o.endToEnd);
        if (rank == 0 && held)
            continue;
        // A text that names another tax than the order's pays that tax, not the order.
        const BudgetTax own = rank < 2 && textTax != BudgetTax::Unknown ? taxOf(o.basis) : BudgetTax::Unknown;
        if (own != BudgetTax::Unknown && own != textTax)
            continue;
        // Of the orders its text does not name, the newest: one exported earlier may have been paid before its
        // payments were marked.
        if (rank > bestRank || (rank == 0 && bestRank == 0) || (rank == bestRank && bestHeld && !held)) {
            best = i;
            bestRank = rank;
            bestHeld = held;
        }
    }
    if (best < 0)
        return std::nullopt;
    executed_.append(orders_.at(best));
    return Match{orders_.takeAt(best), Execution::First};
}

std::optional<std::pair<QString, QString>> BudgetOrders::accountOf(const QString &account) const
{
    const auto it = byIban_.constFind(iban::normalize(account));
    if (it == byIban_.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<EntryLine> budgetLine(const StatementEntry &e, const QString &bank, const QDate &day, const Database &db,
                                    const QString &user, BudgetOrders &budget, const QString &movementNo,
                                    QStringList &notes)
{
    using Execution = BudgetOrders::Execution;
    const std::optional<std::pair<QString, QString>> account = budget.accountOf(e.iban);
    const std::optional<BudgetOrders::Match> match = budget.take(e);
    if (!match && !account)
        return std::nullopt;
    const BudgetOrders::Order *order = match ? &match->order : nullptr;
    const QString code = order ? order->code : account->first;
    const QString payee = order ? order->payee : account->second;
    BudgetTax tax = order ? taxOf(order->basis) : BudgetTax::Unknown;
    if (tax == BudgetTax::Unknown)
        tax = taxOf(e.details.left(MaxSearched));
    EntryLine line;
    line.amount = e.amount;
    line.credit = bank;
    line.debit = liabilityOf(db, user, code, tax, (e.date.isValid() ? e.date : day).year());
    const bool known = !line.debit.isEmpty();
    // A line naming the order's end-to-end id executes it; one of another amount only names it.
    if (order)
        line.note = match->execution == Execution::OtherAmount
                        ? QStringLiteral("Плащане към %1: %2").arg(payee, order->basis)
                        : QStringLiteral("Плащане към %1: %2 (%3)").arg(payee, order->basis, order->endToEnd);
    if (!known) {
        if (const auto rule = PostingRuleService(db, user).forBankText(e.details + QLatin1Char(' ') + e.name)) {
            line.debit = rule->debit.isEmpty() ? bank : rule->debit;
            line.credit = rule->credit.isEmpty() ? bank : rule->credit;
            if (!order)
                line.note = rule->note.isEmpty() ? e.details : rule->note;
        } else {
            const QString usual = code == QLatin1String("tax") ? QStringLiteral("454") : QStringLiteral("461");
            line.debit = accountExists(db, usual, AccountScope::Any) ? usual : QStringLiteral("401");
        }
    }
    if (!order && line.note.isEmpty())
        line.note = QStringLiteral("Плащане към %1 без нареждане от програмата").arg(payee);
    const QString movement = QStringLiteral("Движение %1 за %2 EUR").arg(movementNo, e.amount.toString());
    if (!order) {
        // On the agency's tax account, a text that names no tax leaves the kind to the user.
        const bool silent = code == QLatin1String("tax") && tax == BudgetTax::Unknown;
        notes << QStringLiteral("%1 към сметка на бюджета %2 не съответства на плащане към бюджета, изпратено от "
                                "програмата%3: записано е по сметка %4 — %5.")
                     .arg(movement, iban::format(e.iban),
                          silent ? QStringLiteral(", и основанието му не назовава данъка") : QString(), line.debit,
                          silent ? QStringLiteral("проверете кой данък плаща и сметката") : QStringLiteral("проверете я"));
    } else if (match->execution == Execution::Again) {
        notes << QStringLiteral("%1 е записано по сметка %2 като плащането към бюджета „%3“ (%4), което вече е "
                                "изпълнено: „%3“ е платено повторно — проверете при банката.")
                     .arg(movement, line.debit, order->endToEnd, order->basis);
    } else if (match->execution == Execution::OtherAmount) {
        notes << QStringLiteral("%1 назовава плащането към бюджета „%2“ (%3) за %4 EUR, но сумата му е друга: записано "
                                "е по сметка %5 — проверете го при банката.")
                     .arg(movement, order->basis, order->endToEnd, order->amount.toString(), line.debit);
    } else if (!known) {
        notes << QStringLiteral("Движение %1 за %2 EUR изпълнява плащането към бюджета „%3“ (%4), чието задължение "
                                "програмата не познава: записано е по сметка %5 — проверете я.")
                     .arg(movementNo, e.amount.toString(), order->basis, order->endToEnd, line.debit);
    }
    return line;
}

std::optional<EntryLine> chargesOf(const StatementEntry &e, const QString &bank, const Database &db,
                                   const QString &user, const QString &movementNo, StatementEntry &paid,
                                   QStringList &notes)
{
    paid = e;
    const QString movement = QStringLiteral("Движение %1 за %2 EUR").arg(movementNo, e.amount.toString());
    if (e.chargesApart.cents > 0)
        notes << QStringLiteral("%1: банката посочва такси %2 EUR извън сумата му; не са осчетоводени.")
                     .arg(movement, e.chargesApart.toString());
    if (e.charges.cents <= 0)
        return std::nullopt;
    if (!e.parts.isEmpty()) {
        notes << QStringLiteral("%1 включва банкови такси %2 EUR, които не са отделени от преводите му: осчетоводете "
                                "ги ръчно.")
                     .arg(movement, e.charges.toString());
        return std::nullopt;
    }
    // The account the company's rule for the bank's fees books, else 629.
    QString fee;
    if (const auto rule = PostingRuleService(db, user).forBankText(QStringLiteral("такси"));
        rule && !rule->debit.isEmpty() && accountExists(db, rule->debit, AccountScope::Postable))
        fee = rule->debit;
    else if (accountExists(db, QStringLiteral("629"), AccountScope::Postable))
        fee = QStringLiteral("629");
    if (fee.isEmpty()) {
        notes << QStringLiteral("%1 включва банкови такси %2 EUR, но сметкопланът няма сметка за тях (629 или правило "
                                "за текст „такс“): не са осчетоводени.")
                     .arg(movement, e.charges.toString());
        return std::nullopt;
    }
    paid.amount = e.credit ? e.amount + e.charges : e.amount - e.charges;
    EntryLine line;
    line.debit = fee;
    line.credit = bank;
    line.amount = e.charges;
    line.note = QStringLiteral("Банкови такси");
    return line;
}

} // namespace tuvel
