// The month-end checklist: fixed checks over one month, each a line with a verdict, a detail and a button.

#include "closing.h"

#include "core/cashsets.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/ledger.h"
#include "core/ledgersets.h"
#include "core/periods.h"
#include "core/plural.h"
#include "core/reversals.h"
#include "services/assets.h"
#include "services/bank.h"
#include "services/cashaccounts.h"
#include "services/cashvat.h"
#include "services/currencies.h"
#include "services/deferrals.h"
#include "services/loans.h"
#include "services/profittax.h"
#include "services/receivables.h"
#include "services/reports.h"
#include "services/stock.h"
#include "services/vat.h"

#include <algorithm>

namespace tuvel {

namespace {

// The detail text shared by passing lines that have no figure of their own to show.
const QString Done = QStringLiteral("Изпълнено ✓");

// An accrual of the register, or a depreciation line 603 against 24x: a write-off's order also debits 603, but
// against the asset's own account.
const QString DepreciationCondition = QStringLiteral(
    "(EXISTS (SELECT 1 FROM asset_depreciation a WHERE a.document_id = d.id) OR "
    "EXISTS (SELECT 1 FROM entries e WHERE e.document_id = d.id AND e.debit_code LIKE "
    "'603%' AND e.credit_code LIKE '24%'))");

// Gives the day as yyyy-MM-dd text, whose alphabetical order is also date order, so the BETWEEN
// comparisons on doc_date hold when made on text.
QString iso(const QDate &day)
{
    return day.toString(Qt::ISODate);
}

// The first posted and the first other document of the month that meet the condition; reversed documents and
// reversals never count. 0: none.
std::pair<qint64, qint64> find(const Database &db, const QString &condition, const QVariantList &values,
                               const Period &period)
{
    // The two dates are bound ahead of the condition's own values because their placeholders come
    // first in the statement. A condition with placeholders must therefore come with its values in
    // the order they appear in it. Sorting by id makes "first" mean the lowest id, not the
    // earliest date.
    QSqlQuery q = db.exec(QStringLiteral("SELECT d.id, d.status FROM documents d WHERE d.doc_date BETWEEN ? AND ? "
                                         "AND (%1) AND d.storno_of IS NULL AND %2 ORDER BY d.id")
                              .arg(condition, reversal::notReversed(QStringLiteral("d.id"))),
                          QVariantList{iso(period.first()), iso(period.last())} + values);
    // Zero stands for "not found" in both results, which lets callers test them as plain
    // conditions.
    qint64 posted = 0;
    qint64 draft = 0;
    while (q.next()) {
        // The reference picks which of the two results this row may fill; a status other than
        // Posted counts as the draft side. Rows 7 draft, 9 posted and 12 posted give {9, 7}, since
        // a slot that is already filled is left alone.
        qint64 &slot = q.value(1).toString() == docstatus::Posted ? posted : draft;
        if (slot == 0)
            slot = q.value(0).toLongLong();
    }
    return {posted, draft};
}

// "а, б, в и още 2": the first `shown` names and how many are left out.
QString firstOf(const QStringList &names, int shown)
{
    QString text = names.mid(0, shown).join(QStringLiteral(", "));
    // A list of exactly `shown` names gets no tail, so the text never ends with a count of zero.
    if (names.size() > shown)
        text += QStringLiteral(" и още %1").arg(names.size() - shown);
    return text;
}

// An active account below zero or a passive one above zero.
bool unusual(const QString &kind, Money closing)
{
    // A zero balance is never unusual. An empty kind is not either, because it matches neither
    // constant; balanceChecks relies on that for accounts it finds no kind for.
    return (kind == acckind::Active && closing.cents < 0)
           || (kind == acckind::Passive && closing.cents > 0);
}

// Appends lines to the checklist it refers to, so the order of the calls is the order the user
// sees. It keeps a reference, not a copy: the checklist must outlive it, and `closed` must be set
// before the first add(), which reads it.
struct Lines {
    ClosingChecklist &list;

    void add(const QString &title, ClosingCheck::State state, const QString &detail, const QString &label = {},
             const QString &action = {})
    {
        // In a closed month the button that would post a draft is dropped, label and action
        // together, so no label is left without an action. The "go:" actions only navigate and
        // stay available.
        const bool drop = list.closed && action.startsWith(QLatin1String("post:"));
        list.checks << ClosingCheck{title, state, detail, drop ? QString() : label, drop ? QString() : action};
    }
};

// Payroll and depreciation: posted, a draft to post, or nothing.
void documentCheck(const Database &db, Lines &out, const Period &period, const QString &condition,
                   const QVariantList &values, const QStringList &texts)
{
    // The four texts are, in order: the title, the detail for a draft, the label of its button,
    // and the detail when nothing is found. A posted document wins over a draft: with document 9
    // posted and 7 a draft the line passes, and the draft shows up only in the general count of
    // drafts. The id of a draft travels in the action, as in "post:7".
    const auto [posted, draft] = find(db, condition, values, period);
    if (posted)
        out.add(texts[0], ClosingCheck::Ok, Done);
    else if (draft)
        out.add(texts[0], ClosingCheck::Warn, texts[1], texts[2], QStringLiteral("post:%1").arg(draft));
    else
        out.add(texts[0], ClosingCheck::Warn, texts[3]);
}

// Gives one of two independent lines per call: the value comparison, or with `negativeOnly` the
// search for negative quantities. checklist() calls it twice so that other checks can stand
// between the two.
void stockChecks(const ClosingService &s, Lines &out, const QDate &last, bool negativeOnly)
{
    const StockService stock{s.db, s.user};
    // A company without stock items gets neither line, rather than two that pass trivially.
    if (stock.items().isEmpty())
        return;
    if (!negativeOnly) {
        const Money value{stock.totalValue(last)};
        // The ledger side adds up the balances of the accounts the items are kept on. DISTINCT
        // matters: two items on one account with a balance of 500,00 must give 500,00 and not
        // 1000,00.
        Money ledger;
        const Ledger books(s.db);
        QSqlQuery q = s.db.exec(QStringLiteral("SELECT DISTINCT account_code FROM stock_items"));
        while (q.next())
            ledger += books.balance(q.value(0).toString(), last);
        const QString title = QStringLiteral("Складови наличности = салдо по сметка 304");
        // The difference is ledger minus stock. Stock of 480,00 against a ledger of 500,00 shows
        // 20,00, and a negative figure means the stock is worth more than the books say.
        if (value == ledger)
            out.add(title, ClosingCheck::Ok, QStringLiteral("Съответства ✓ · ") + value.toString());
        else
            out.add(title, ClosingCheck::Warn,
                    QStringLiteral("Склад %1, сметка %2: разлика %3")
                        .arg(value.toString(), ledger.toString(), (ledger - value).toString()),
                    QStringLiteral("Наличности"), QStringLiteral("go:inv.s"));
        return;
    }
    // Quantities are taken as of the month's last day, so an item that went below zero and
    // recovered within the month is not listed. At most three names are written out.
    QStringList names;
    for (const StockBalance &b : stock.balances(last)) {
        if (b.quantity < 0)
            names << b.item.name;
    }
    const QString title = QStringLiteral("Няма отрицателни складови наличности");
    if (names.isEmpty())
        out.add(title, ClosingCheck::Ok, Done);
    else
        out.add(title, ClosingCheck::Warn, firstOf(names, 3), QStringLiteral("Наличности"), QStringLiteral("go:inv.s"));
}

void currencyCheck(const ClosingService &s, Lines &out, const QDate &last)
{
    const CurrencyService currencies(s.db, s.user);
    const QList<FxPosition> positions = currencies.positions(last);
    // A payment or note dated after the month of an item open at its end leaves the item out of its revaluation.
    const QString changedAfter = currencies.changedAfter(last);
    // Without positions and without a later change there is nothing to revalue, and the line is
    // left out altogether.
    if (positions.isEmpty() && changedAfter.isEmpty())
        return;
    bool missing = false;
    QStringList unrevalued;
    // Differences are added as absolute amounts, so that a gain on one position cannot hide a loss
    // on another: +30,00 and -30,00 make 60,00 here, not zero.
    Money diff;
    // A rate older than the bank's last business day of the month is no closing rate.
    const QString stale = CurrencyService::staleClosingRates(positions, last);
    // Each position falls into exactly one group: it cannot be revalued and its account is named,
    // it lacks a closing rate, or its difference is counted. The total in `diff` is therefore
    // incomplete as soon as `missing` is set, which is why the missing rate is reported ahead of
    // it below.
    for (const FxPosition &p : positions) {
        if (!p.unrevalued.isEmpty())
            unrevalued << p.account;
        else if (!CurrencyService::hasClosingRate(p, last))
            missing = true;
        else
            diff += p.currentEur >= p.bookEur ? p.currentEur - p.bookEur : p.bookEur - p.currentEur;
    }
    const QString title = QStringLiteral("Валутните позиции са преоценени");
    const QString label = QStringLiteral("Валутни позиции");
    const QString go = QStringLiteral("go:rep.fx");
    // The accounts left out are told beside what the other positions need, never in its place.
    const QString left = unrevalued.isEmpty()
                             ? QString()
                             : QStringLiteral("Без наличност във валутата, не се преоценява: %1")
                                   .arg(unrevalued.join(QStringLiteral(", ")));
    // Adds the note on the accounts left out to whichever verdict is chosen, and returns the
    // detail unchanged when there are none.
    const auto with = [&](const QString &detail) { return left.isEmpty() ? detail : detail + QStringLiteral(" · ") + left; };
    // Only the first condition that applies is reported, so the order of the branches is the order
    // of priority. The comparison of the two sizes cannot be met by two empty lists: without
    // positions the function has either returned already or takes this first branch. A passing
    // line keeps its button only while some accounts are left out.
    if (!changedAfter.isEmpty())
        out.add(title, ClosingCheck::Warn, with(changedAfter), label, go);
    else if (const QString uncarried = currencies.uncarriedRefusal(positions, last); !uncarried.isEmpty())
        out.add(title, ClosingCheck::Warn, with(uncarried), label, go);
    else if (missing)
        out.add(title, ClosingCheck::Warn,
                with(QStringLiteral("Няма курс към края на месеца")
                     + (stale.isEmpty() ? QString() : QStringLiteral(" · ") + stale)),
                label, go);
    else if (diff.cents != 0)
        out.add(title, ClosingCheck::Warn, with(QStringLiteral("Разлики по курса: %1").arg(diff.toString())), label, go);
    else if (unrevalued.size() == positions.size())
        out.add(title, ClosingCheck::Warn, left, label, go);
    else
        out.add(title, ClosingCheck::Ok, with(Done), left.isEmpty() ? QString() : label,
                left.isEmpty() ? QString() : go);
}

// Accounts and partner balances on the side their account's kind does not allow.
void balanceChecks(const ClosingService &s, Lines &out, const ReportRange &range)
{
    // Only active and passive accounts are loaded. For an account of another kind the lookup
    // returns an empty text, and unusual() then accepts a balance on either side.
    QHash<QString, QString> kinds;
    QSqlQuery q = s.db.exec(QStringLiteral("SELECT code, kind FROM accounts WHERE kind IN (?, ?)"),
                            {acckind::Active, acckind::Passive});
    while (q.next())
        kinds.insert(q.value(0).toString(), q.value(1).toString());
    const Reports reports{s.db, false};
    const QHash<QString, Amounts> amounts = reports.accountAmounts(range);
    QStringList codes;
    for (auto it = amounts.cbegin(); it != amounts.cend(); ++it) {
        if (unusual(kinds.value(it.key()), it.value().closing()))
            codes << it.key();
    }
    // QHash iterates in no fixed order. Sorting makes the text the same on every run and settles
    // which six codes are written out when there are more.
    std::sort(codes.begin(), codes.end());
    const QString title = QStringLiteral("Няма нетипични салда по сметките");
    if (codes.isEmpty())
        out.add(title, ClosingCheck::Ok, Done);
    else
        out.add(title, ClosingCheck::Warn,
                QStringLiteral("%1: %2")
                    .arg(nounFor(codes.size(), QStringLiteral("Сметка"), QStringLiteral("Сметки")), firstOf(codes, 6)),
                QStringLiteral("Оборотна ведомост"), QStringLiteral("go:rep.tb"));

    const QList<QString> kept = reports.partnerAccounts();
    const QHash<QString, Amounts> byPartner = reports.partnerAmounts(range);
    int count = 0;
    // The keys join account and partner with a bar: "411|27" is partner 27 on account 411. A
    // missing or non-numeric partner part converts to 0 and is skipped by the test for at least 1,
    // so amounts without a partner do not count here.
    for (auto it = byPartner.cbegin(); it != byPartner.cend(); ++it) {
        const QString account = it.key().section(QLatin1Char('|'), 0, 0);
        const qint64 partner = it.key().section(QLatin1Char('|'), 1).toLongLong();
        if (kept.contains(account) && partner >= 1 && unusual(kinds.value(account), it.value().closing()))
            ++count;
    }
    const QString partnerTitle = QStringLiteral("Няма неприключени разчети с обратно салдо");
    if (count == 0)
        out.add(partnerTitle, ClosingCheck::Ok, Done);
    else
        out.add(partnerTitle, ClosingCheck::Warn,
                QStringLiteral("%1 с обратно салдо")
                    .arg(countOf(count, QStringLiteral("контрагент"), QStringLiteral("контрагенти"))),
                QStringLiteral("Картони"), QStringLiteral("go:rep.pc"));
}

// Rebuilds the balance of each cash register day by day through the month, since a register can
// fall below zero on some day and still end the month with money in it. Each register gets a line
// of its own.
void cashChecks(const ClosingService &s, Lines &out, const QDate &first, const QDate &last)
{
    const Ledger books(s.db);
    const CashAccountService cash{s.db, s.user};
    for (const CashAccount &account : cash.accounts(cashkind::Cash, true)) {
        const QString code = account.accountCode;
        // A register whose books carry its currency whole holds what its lines in that currency say; the euro
        // they stand for moves with the rates until the revaluation.
        const bool inCurrency = cash.keptInCurrency(account, last);
        const QString title = QStringLiteral("Касовата наличност не е отрицателна · %1").arg(account.name);
        // The closing balance and the daily movements must be in the same unit, because the
        // opening balance is derived from both. `inCurrency` therefore selects the balance here,
        // and the amount column and the currency filter of the query below.
        const Money end = inCurrency ? CurrencyService{s.db}.fxBalance(code, account.currency, last)
                                     : books.balance(code, last);
        const QString amount = inCurrency ? QStringLiteral("fx_amount_cents") : QStringLiteral("amount_cents");
        QList<std::pair<QDate, Money>> days;
        Money moved;
        // The values follow the numbers ?1 to ?3 in the query. The currency is added as ?4 only
        // when the query text contains that placeholder, so both must change together.
        QVariantList values{code, iso(first), iso(last)};
        if (inCurrency)
            values << account.currency;
        // Debits raise the balance and credits lower it. There is one row per day with its net
        // movement, so the balance is judged at the end of a day, not between two documents of the
        // same day. ?1 is bound once and used in several places.
        QSqlQuery q = s.db.exec(
            QStringLiteral("SELECT doc_date, SUM(CASE WHEN debit_code = ?1 THEN %1 ELSE 0 END) - SUM(CASE "
                           "WHEN credit_code = ?1 THEN %1 ELSE 0 END) FROM ledger_lines WHERE doc_date BETWEEN ?2 "
                           "AND ?3 AND (debit_code = ?1 OR credit_code = ?1)%2 GROUP BY doc_date ORDER BY doc_date")
                .arg(amount, inCurrency ? QStringLiteral(" AND currency = ?4") : QString()),
            values);
        while (q.next()) {
            days.append({QDate::fromString(q.value(0).toString(), Qt::ISODate), Money{q.value(1).toLongLong()}});
            moved += days.last().second;
        }
        // The balance at the start of the month is worked back from its end. With 50,00 at the end
        // and movements of -120,00 on the 3rd and +100,00 on the 10th, the month moved by -20,00
        // and began with 70,00. The loop then sees -50,00 and 50,00, and reports -50,00 on the
        // 3rd.
        Money running = end - moved;
        // Stays empty while no day ends below zero, which is what the passing branch depends on.
        std::optional<std::pair<QDate, Money>> lowest;
        for (const auto &[day, movement] : days) {
            running += movement;
            // The strict comparison keeps the earliest day when the same low is reached more than
            // once.
            if (running.cents < 0 && (!lowest || running < lowest->second))
                lowest = std::pair{day, running};
        }
        const QString unit = inCurrency ? QStringLiteral(" %1").arg(account.currency) : QString();
        // In euro, the month of a year whose openings were never carried lacks what the year before left: a low
        // the year's lines alone reach is told as that.
        if (const QString missing = inCurrency || !lowest ? QString() : s.uncarriedBalance(code, account.name, first);
            !missing.isEmpty())
            out.add(title, ClosingCheck::Warn, missing);
        else if (lowest)
            out.add(title, ClosingCheck::Warn,
                    QStringLiteral("%1%2 на %3").arg(lowest->second.toString(), unit, dateText(lowest->first)),
                    QStringLiteral("Касова книга"), QStringLiteral("go:bank.c"));
        else
            out.add(title, ClosingCheck::Ok, Done);
    }
}

// Adds two lines: the agreement of the journals with the accounts, which is a verdict, and the
// result of the return, which is information only and appears whether or not the first one passes.
void vatChecks(const ClosingService &s, Lines &out, int year, int month)
{
    const VatService vat{s.db, s.user};
    const VatCheck check = vat.check(year, month);
    const QString title = QStringLiteral("Дневниците по ДДС съответстват на сметки 4531 и 4532");
    if (check.agrees())
        out.add(title, ClosingCheck::Ok, QStringLiteral("Съответстват ✓"));
    else
        out.add(title, ClosingCheck::Warn, check.message(), QStringLiteral("Дневници"), QStringLiteral("go:vat.p"));
    const VatReturn r = vat.vatReturn(year, month);
    const QString setOff = r.setOffText();
    out.add(QStringLiteral("ДДС за периода"), ClosingCheck::Info,
            r.resultText() + (setOff.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(setOff)),
            QStringLiteral("Декларация"), QStringLiteral("go:vat.d"));
}

// Deferrals still to recognise in the month and loan instalments due without a document.
void scheduleChecks(const ClosingService &s, Lines &out, int year, int month, const QDate &last)
{
    // Both halves work the same way: no line when the company has no deferrals or no loans to
    // list, otherwise a pass or the number still waiting.
    const DeferralService deferrals(s.db, s.user);
    if (!deferrals.list(true).isEmpty()) {
        // The noun and the verb both follow the number, "1 част чака" but "3 части чакат", so the
        // phrase is chosen whole here instead of through countOf().
        const int n = deferrals.pending(year, month);
        const QString title = QStringLiteral("Разсрочените разходи и приходи са признати");
        if (n == 0)
            out.add(title, ClosingCheck::Ok, Done);
        else
            out.add(title, ClosingCheck::Warn,
                    QStringLiteral("%1 %2 до края на месеца")
                        .arg(n)
                        .arg(n == 1 ? QStringLiteral("част чака") : QStringLiteral("части чакат")),
                    QStringLiteral("Разсрочвания"), QStringLiteral("go:fs.df"));
    }
    const LoanService loans(s.db, s.user);
    if (!loans.list(true).isEmpty()) {
        const qsizetype n = loans.dueBy(last).size();
        const QString title = QStringLiteral("Вноските по кредити, лизинги и депозити имат документ");
        if (n == 0)
            out.add(title, ClosingCheck::Ok, Done);
        else
            out.add(title, ClosingCheck::Warn,
                    QStringLiteral("%1 с настъпил падеж")
                        .arg(countOf(n, QStringLiteral("вноска"), QStringLiteral("вноски"))),
                    QStringLiteral("Погасителни планове"), QStringLiteral("go:bank.ln"));
    }
}

// Every bank account against its newest imported statement of the month or before it: a later month's statement
// is that month's check.
void bankChecks(const ClosingService &s, Lines &out, const QDate &last)
{
    const BankService bank{s.db, s.user};
    for (const BankAccount &account : bank.accounts()) {
        const Reconciliation r = bank.reconcile(account.accountCode, last);
        const QString title = QStringLiteral("Банково равнение · сметка %1").arg(account.accountCode);
        const QString label = QStringLiteral("Равнение");
        const QString action = QStringLiteral("go:bank.r");
        // A missing statement is handled first, as the amounts mean nothing without one, and then
        // a balance that was not carried over, whose text comes ready and has no button. A match
        // needs both equal balances and no drafts. With a statement of 1000,00, books of 900,00
        // and drafts of 60,00 the line shows a difference of 40,00; drafts of 100,00 bring the
        // figure to 0,00 but the line remains a warning until they are dealt with.
        if (!r.found)
            out.add(title, ClosingCheck::Warn, QStringLiteral("Няма банково извлечение"), label, action);
        else if (!r.uncarried.isEmpty())
            out.add(title, ClosingCheck::Warn, r.uncarried);
        else if (r.draft.cents == 0 && r.closing.cents == r.booked.cents)
            out.add(title, ClosingCheck::Ok, QStringLiteral("Равнено с извлечение %1 ✓").arg(r.statementRef));
        else
            out.add(title, ClosingCheck::Warn,
                    QStringLiteral("Разлика %1").arg((r.closing - r.booked - r.draft).toString()), label, action);
    }
}

// The corporate tax the year's books give against the tax accrued for it, by the accrual or by hand on its expense
// account against its payable: a document posted after the accrual (or after a close and its storno) leaves
// the difference to accrue before the year is closed again.
void profitTaxCheck(const ClosingService &s, Lines &out, int year)
{
    // A year without books has no result to tax, so it gets no line.
    if (!s.hasBooks(year))
        return;
    const ProfitTaxComputation c = ProfitTaxService(s.db, s.user).compute(year);
    const QString title = QStringLiteral("Корпоративният данък за %1 г. е начислен").arg(year);
    // Other tax on 691 (deferred, or keyed under another name) is left in the books' result, so no figure is offered.
    if (c.outside.cents != 0) {
        out.add(title, ClosingCheck::Warn,
                QStringLiteral("На сметка 691 има %1 данък извън начислението: сверете го с данъчната декларация")
                    .arg(c.outside.toString()),
                QStringLiteral("Корпоративен данък"), QStringLiteral("go:fs.tx"));
        return;
    }
    // Comes after the test for other tax on the account, so equal figures are taken as a pass only
    // when nothing lies outside the accrual. A computed tax of zero with zero accrued passes too,
    // with its own wording.
    if (c.tax == c.posted) {
        out.add(title, ClosingCheck::Ok,
                c.tax.cents == 0 ? QStringLiteral("Няма данък за начисляване ✓")
                                 : QStringLiteral("Начислен %1 ✓").arg(c.tax.toString()));
        return;
    }
    // The sign chooses the wording and the amount is then shown without it. Tax of 1200,00 with
    // 1000,00 accrued asks for 200,00 more; tax of 900,00 asks for a reduction of 100,00.
    const Money difference = c.tax - c.posted;
    out.add(title, ClosingCheck::Warn,
            QStringLiteral("Начислен %1, по данъчния резултат %2: %3 с %4")
                .arg(c.posted.toString(), c.tax.toString(),
                     difference.cents > 0 ? QStringLiteral("начислете още") : QStringLiteral("намалете"),
                     (difference.cents > 0 ? difference : -difference).toString()),
            QStringLiteral("Корпоративен данък"), QStringLiteral("go:fs.tx"));
}

// The last line carries the button that closes or reopens the month. `drafts` is the count
// checklist() has already made, so this line and the first one cannot disagree.
void lockLine(const ClosingService &s, ClosingChecklist &list, const Period &period, int drafts)
{
    if (list.closed) {
        list.checks << ClosingCheck{QStringLiteral("Период %1 е приключен").arg(period.label()), ClosingCheck::Ok,
                                    QStringLiteral("Заключен ✓"), QStringLiteral("Отключи"),
                                    QStringLiteral("reopen")};
        return;
    }
    // Matches open periods of earlier years and of earlier months in the same year: for February
    // 2024 that is all of 2023 and January 2024. The year is bound twice, once for each half of
    // the condition. Only periods stored in the table are counted.
    const int openBefore = s.db.scalar(QStringLiteral("SELECT COUNT(*) FROM periods WHERE status = ? AND "
                                                      "(year < ? OR (year = ? AND month < ?))"),
                                       {periodstatus::Open, period.year, period.year, period.month})
                               .toInt();
    const QString title = QStringLiteral("Заключване на периода срещу редакция");
    // Periods are closed in order, so an earlier open one is reported before the month's own
    // drafts. These two are the only conditions that withhold the button; warnings from the other
    // checks leave it in place.
    if (openBefore > 0)
        list.checks << ClosingCheck{title, ClosingCheck::Warn, QStringLiteral("Първо приключете предходните периоди"), {}, {}};
    else if (drafts > 0)
        list.checks << ClosingCheck{title, ClosingCheck::Warn, QStringLiteral("Първо осчетоводете черновите"), {}, {}};
    else
        list.checks << ClosingCheck{title, ClosingCheck::Ok, QStringLiteral("Готов за приключване"),
                                    QStringLiteral("Приключи"), QStringLiteral("close")};
}

} // namespace

// Runs the checks in the order they are displayed. Several checks add nothing when the company has
// no matter for them, so the number of lines varies and no caller can rely on a line's position.
ClosingChecklist ClosingService::checklist(int year, int month) const
{
    ClosingChecklist list;
    list.year = year;
    list.month = month;
    const Period period{year, month, false, {}};
    const QDate first(year, month, 1);
    const QDate last = period.last();
    // Must be known before the first line is added, because Lines decides by it whether to keep
    // the posting buttons.
    list.closed = PeriodService(db, user).isClosed(first);
    Lines out{list};

    // Counts drafts of every document type dated in the month. The figure serves twice: for the
    // line below and, at the end, to decide whether the month can be closed.
    const int drafts = db.scalar(QStringLiteral("SELECT COUNT(*) FROM documents WHERE status = ? AND doc_date "
                                                "BETWEEN ? AND ?"),
                                 {docstatus::Draft, iso(first), iso(last)})
                           .toInt();
    const QString draftTitle = QStringLiteral("Няма чернови документи");
    if (drafts == 0)
        out.add(draftTitle, ClosingCheck::Ok, Done);
    else
        out.add(draftTitle, ClosingCheck::Warn,
                QStringLiteral("%1 за осчетоводяване")
                    .arg(countOf(drafts, QStringLiteral("чернова"), QStringLiteral("чернови"))),
                QStringLiteral("Към журнала"), QStringLiteral("go:ops.j"));
    documentCheck(db, out, period, QStringLiteral("d.type_code = ?"), {doctype::Payroll},
                  {QStringLiteral("Заплатите за месеца са осчетоводени"), QStringLiteral("Ведомостта е чернова"),
                   QStringLiteral("Осчетоводи"), QStringLiteral("Няма ведомост за месеца")});
    const AssetService assets{db, user};
    const QString depreciationTitle = QStringLiteral("Амортизациите за месеца са начислени");
    // The search runs here first to tell "nothing to depreciate" from "not yet accrued". The line
    // passes without a document only when none exists and no accrual is due; in the other cases
    // documentCheck() repeats the search and words the result.
    const auto [depreciationPosted, depreciationDraft] = find(db, DepreciationCondition, {}, period);
    if (!depreciationPosted && !depreciationDraft && !assets.accrualDue(year, month))
        out.add(depreciationTitle, ClosingCheck::Ok, QStringLiteral("Няма активи за амортизиране"));
    else
        documentCheck(db, out, period, DepreciationCondition, {},
                      {depreciationTitle, QStringLiteral("Мемориалният ордер е чернова"), QStringLiteral("Начисли"),
                       QStringLiteral("Няма начислени амортизации")});
    scheduleChecks(*this, out, year, month, last);

    // Only payments still waiting produce a line; there is no passing counterpart.
    const int cashVat = CashVatService{db, user}.pending(year, month);
    if (cashVat > 0)
        out.add(QStringLiteral("Плащанията по фактури с касова отчетност имат протокол"), ClosingCheck::Warn,
                QStringLiteral("%1 без протокол")
                    .arg(countOf(cashVat, QStringLiteral("плащане"), QStringLiteral("плащания"))),
                QStringLiteral("Касова отчетност"), QStringLiteral("go:vat.ca"));
    currencyCheck(*this, out, last);
    stockChecks(*this, out, last, false);
    // The range starts on 1 January and not on the first of the month, so the balances judged are
    // those built up over the year to the month's end.
    balanceChecks(*this, out, ReportRange{QDate(year, 1, 1), last});

    // Both sides go into one total of what is more than 90 days overdue at the month's end. It is
    // shown for information and only when above zero, so it never counts as a warning.
    Money overdue;
    const ReceivablesService receivables{db, user};
    for (const SettlementSide side : {SettlementSide::Receivable, SettlementSide::Payable}) {
        for (const AgeingRow &r : receivables.ageing(side, last))
            overdue += r.over90;
    }
    if (overdue.cents > 0)
        out.add(QStringLiteral("Разчети, просрочени с над 90 дни"), ClosingCheck::Info, overdue.toString(),
                QStringLiteral("Вземания"), QStringLiteral("go:sales.age"));
    stockChecks(*this, out, last, true);
    cashChecks(*this, out, first, last);

    // Closed again after a storno of its close, the previous year waits only for its openings to be carried again.
    if (const QString reason = provisionalReason(year); !reason.isEmpty())
        out.add(QStringLiteral("Началните салда за %1 г. са окончателни").arg(year), ClosingCheck::Warn,
                QStringLiteral("Предварителни: ") + reason);
    else if (const QString missing = uncarriedReason(year); !missing.isEmpty())
        out.add(QStringLiteral("Началните салда за %1 г. са прехвърлени").arg(year), ClosingCheck::Warn,
                QStringLiteral("Липсват: ") + missing);
    // A ledger line names a debit and a credit account for a single amount, so the movements
    // balance by construction. Only the opening balances can break the equality, and they are what
    // is compared.
    const Money difference = Ledger(db).openingDifference(year);
    if (difference.cents == 0)
        out.add(QStringLiteral("Двустранно записване: дебит = кредит"), ClosingCheck::Ok,
                QStringLiteral("Разлика 0,00 ✓"));
    else
        out.add(QStringLiteral("Двустранно записване: дебит = кредит"), ClosingCheck::Warn,
                QStringLiteral("Началните салда се различават с %1").arg(difference.toString()));
    // The tax is computed on the result of the whole year, so the check belongs to December alone.
    if (month == 12)
        profitTaxCheck(*this, out, year);
    vatChecks(*this, out, year, month);
    bankChecks(*this, out, last);
    lockLine(*this, list, period, drafts);
    return list;
}

} // namespace tuvel
