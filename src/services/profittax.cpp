#include "profittax.h"

#include "chart.h"
#include "core/access.h"
#include "core/assetsets.h"
#include "core/audit.h"
#include "core/doctypes.h"
#include "core/ledgersets.h"
#include "core/reversals.h"
#include "core/statementcache.h"
#include "core/taxsets.h"
#include "services/assets.h"
#include "services/closing.h"
#include "services/legalparams.h"
#include "services/profittaxparts.h"
#include "services/receivables.h"
#include "services/statementforms.h"
#include "services/stockwritedowns.h"
#include "support.h"

#include <QMap>

#include <algorithm>
#include <utility>

namespace tuvel {

namespace profittax {

QString text(const QString &value)
{
    const QString simplified = value.simplified();
    return simplified.isEmpty() ? QStringLiteral("") : simplified;
}

bool postable(const Database &db, const QString &code)
{
    return accountExists(db, code, AccountScope::Postable);
}

Money turnover(const Database &db, int year, const QString &account, bool debit)
{
    const QString side = debit ? QStringLiteral("debit_code") : QStringLiteral("credit_code");
    // A sub-account marked itself counts under its own mark, and so do its sub-accounts.
    return Money{db.scalar(QStringLiteral("WITH RECURSIVE tree (code) AS (SELECT ? UNION SELECT a.code FROM accounts a "
                                          "JOIN tree t ON a.parent_code = t.code WHERE a.code NOT IN (SELECT "
                                          "account_code FROM tax_expense_accounts)) "
                                          "SELECT COALESCE(SUM(l.amount_cents), 0) FROM ledger_lines l WHERE %2 AND "
                                          "substr(l.doc_date, 1, 4) = ? AND l.%1 IN (SELECT code FROM tree)")
                                .arg(side, doctype::notClosing(QStringLiteral("l"))),
                            {account, QString::number(year)})
                     .toLongLong()};
}

QList<TaxLine> taxLines(const Database &db, int year, const QString &basisStart)
{
    const reversal::CountedLine line = reversal::countedLine(QStringLiteral("l"));
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT o.note, %1, %2, %3 FROM ledger_lines l JOIN entries o ON o.id = COALESCE(%4, "
                       "l.entry_id) JOIN documents od ON od.id = o.document_id WHERE substr(l.doc_date, 1, 4) = ? AND "
                       "od.storno_of IS NULL AND od.basis LIKE ? || '%' ORDER BY l.entry_id")
            .arg(line.debit, line.credit, line.amount, reversal::takenBackEntry(QStringLiteral("l"))),
        {QString::number(year), basisStart});
    QList<TaxLine> lines;
    while (q.next())
        lines << TaxLine{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                         Money{q.value(3).toLongLong()}};
    return lines;
}

DocumentService documents(const Database &db, const QString &user)
{
    DocumentService service(db, user, PostingAccounts{});
    service.guard = rights::EntryRights::only(rights::FsClose);
    return service;
}

} // namespace profittax

using namespace profittax;

namespace {

// The net corporate tax posted in the year and the account of its last line.
std::pair<Money, QString> postedTax(const Database &db, int year)
{
    Money net;
    QString account;
    for (const TaxLine &line : taxLines(db, year, ProfitTaxService::basisStart())) {
        if (line.note == ProfitTaxService::accruedNote()) {
            net += line.amount;
            account = line.debit;
        } else if (line.note == ProfitTaxService::reducedNote()) {
            net -= line.amount;
            account = line.credit;
        }
    }
    return {net, account};
}

// What the year holds on the profit-tax row's accounts (691 and those the income statement puts on its row) beside
// the accruals' lines and the tax on expenses, each as debit less credit: the tax booked by hand on an account the
// profit tax is accrued on against one it is accrued to, a close into 12x keyed as a plain document on 691, the rest
// of 691 (deferred tax, tax keyed under another name), which the books' figures leave as they are, and the rest of
// each other account, by code, left out of the accounting result as a deferred tax is.
struct OnTaxRow {
    Money hand;
    Money closed;
    Money outside;
    QList<QPair<QString, Money>> taxRows;
};

// The accounts the profit tax of the year is accrued on and to: 691, and the expense accounts of its accruals, of the
// latest accrual of the years before and `expense`, each but one named as of deferred taxes alone (a line there
// beside the accruals is a deferred tax); the payables of its accruals, `payable` and that of the latest accrual of
// the years before, else the program's own. Booking the accrual to `expense` and `payable` leaves the accounts read
// as they were, so a line booked by hand reads the same before and after it.
struct AccrualAccounts {
    QStringList expenses{QStringLiteral("691")};
    QStringList payables;
};

AccrualAccounts accrualAccounts(const Database &db, int year, const QString &payable, const QString &expense)
{
    AccrualAccounts codes;
    const auto add = [](QStringList &list, const QString &code) {
        if (!code.isEmpty() && !list.contains(code))
            list << code;
    };
    QStringList expenses;
    for (const TaxLine &line : taxLines(db, year, ProfitTaxService::basisStart())) {
        if (line.note == ProfitTaxService::accruedNote()) {
            add(expenses, line.debit);
            add(codes.payables, line.credit);
        } else if (line.note == ProfitTaxService::reducedNote()) {
            add(expenses, line.credit);
            add(codes.payables, line.debit);
        }
    }
    const auto [lastExpense, lastPayable] = ProfitTaxService(db, QString())
                                                .lastAccrualAccounts(ProfitTaxService::basisStart() + QLatin1Char('%'),
                                                                     year - 1);
    add(expenses, lastExpense);
    add(expenses, expense);
    for (const QString &code : std::as_const(expenses)) {
        if (!StatementForms::deferredTaxOnlyName(
                db.scalar(QStringLiteral("SELECT name FROM accounts WHERE code = ?"), {code}).toString()))
            add(codes.expenses, code);
    }
    add(codes.payables, payable);
    add(codes.payables, lastPayable.isEmpty() ? ProfitTaxService::payableAccount() : lastPayable);
    return codes;
}

using ByPair = QMap<std::pair<QString, QString>, Money>;

// Takes off each line of a tax document from the net of both its accounts, each by the account on its other side.
void takeOff(ByPair &net, const QList<TaxLine> &lines, bool accrualsOnly)
{
    for (const TaxLine &line : lines) {
        if (accrualsOnly && line.note != ProfitTaxService::accruedNote() && line.note != ProfitTaxService::reducedNote())
            continue;
        if (line.debit == line.credit)
            continue;
        net[{line.debit, line.credit}] -= line.amount;
        net[{line.credit, line.debit}] += line.amount;
    }
}

OnTaxRow onTaxRow(const Database &db, int year, const QString &payable, const QString &expense)
{
    // Each side of a line on 691 or another result account, by its account and the account on its other side.
    const QString side = QStringLiteral("SELECT l.%1 AS code, l.%2 AS other, %3 AS amount FROM ledger_lines l WHERE "
                                        "l.debit_code <> l.credit_code AND substr(l.doc_date, 1, 4) = ? AND ")
                         + doctype::notClosing(QStringLiteral("l"));
    const QString query =
        QStringLiteral("SELECT code, other, SUM(amount) FROM (%1 UNION ALL %2) WHERE code = '691' OR (%3 AND code NOT "
                       "LIKE '691%') GROUP BY code, other")
            .arg(side.arg(QStringLiteral("debit_code"), QStringLiteral("credit_code"), QStringLiteral("l.amount_cents")),
                 side.arg(QStringLiteral("credit_code"), QStringLiteral("debit_code"), QStringLiteral("-l.amount_cents")),
                 accclass::resultIn(QStringLiteral("code")));
    ByPair net;
    QStringList codes;
    db.each(query, {QString::number(year), QString::number(year)}, [&](const SqlRow &q) {
        net[{q.text(0), q.text(1)}] += Money{q.integer(2)};
        if (!codes.contains(q.text(0)))
            codes << q.text(0);
    });
    OnTaxRow split;
    if (net.isEmpty())
        return split;
    takeOff(net, taxLines(db, year, ProfitTaxService::basisStart()), true);
    takeOff(net, taxLines(db, year, ExpenseBasisStart), false);
    const QStringList onRow = StatementForms::onProfitTaxRow(db, codes);
    const AccrualAccounts accrual = accrualAccounts(db, year, payable, expense);
    QMap<QString, Money> left;
    for (auto it = net.cbegin(); it != net.cend(); ++it) {
        const auto &[code, other] = it.key();
        if (code != QLatin1String("691") && !onRow.contains(code))
            continue;
        // Tax by hand only on an account the accruals book the tax on: another of the row's against the same
        // payable (a deferred tax kept beside the current) is no accrual of it.
        if (accrual.expenses.contains(code) && accrual.payables.contains(other))
            split.hand += it.value();
        else if (code != QLatin1String("691"))
            left[code] += it.value();
        else if (other.startsWith(QLatin1String("12")))
            split.closed += it.value();
        else
            split.outside += it.value();
    }
    for (auto it = left.cbegin(); it != left.cend(); ++it) {
        if (it.value().cents != 0)
            split.taxRows.append({it.key(), it.value()});
    }
    return split;
}

// The credits less the debits of the result accounts, with the tax accrued to a result account added back.
Money bookResult(const Database &db, int year)
{
    const QString sum = QStringLiteral("SUM(CASE WHEN %1 THEN l.amount_cents ELSE 0 END)");
    const QString query = QStringLiteral("SELECT COALESCE(%1 - %2, 0) FROM ledger_lines l WHERE %3 AND "
                                         "substr(l.doc_date, 1, 4) = ?")
                              .arg(sum.arg(accclass::resultIn(QStringLiteral("l.credit_code"))),
                                   sum.arg(accclass::resultIn(QStringLiteral("l.debit_code"))),
                                   doctype::notClosing(QStringLiteral("l")));
    Money result{db.scalar(query, {QString::number(year)}).toLongLong()};
    const auto [posted, account] = postedTax(db, year);
    if (account.startsWith(QLatin1Char('6')))
        result += posted;
    return result;
}

// The accounting result before the tax: the books' result with the tax booked by hand on the profit-tax row added
// back and a close into 12x taken out, as the accrual and the close are, and without the rest of the row's accounts
// but 691.
Money resultBeforeTax(const Database &db, int year, const OnTaxRow &split)
{
    Money result = bookResult(db, year) + split.hand + split.closed;
    for (const auto &row : split.taxRows)
        result += row.second;
    return result;
}

// A derived temporary difference; a negative amount (a reversal dated after the year of what it reverses) turns
// its direction round. None for 0.
void derive(QList<TaxAdjustment> &rows, bool increase, const QString &title, const QString &basis, Money amount,
            int year, TaxSource from = TaxSource::Plan)
{
    if (amount.cents == 0)
        return;
    TaxAdjustment a;
    a.year = year;
    a.increase = amount.cents > 0 ? increase : !increase;
    a.kind = taxadjust::Temporary;
    a.title = title;
    a.basis = basis;
    a.amount = amount.cents > 0 ? amount : -amount;
    a.automatic = true;
    a.source = from;
    rows << a;
}

// What the impairments and revaluations of the assets booked in the year to expense and to income accounts: a
// storno counts in its own year as what it takes back. The tax book keeps the asset's value (ЗКПО, чл. 34): they are
// taken out of the result, and the book value written off with the asset, lower or higher by them, brings them in.
std::pair<Money, Money> assetValueChanges(const Database &db, int year)
{
    const reversal::CountedLine line = reversal::countedLine(QStringLiteral("l"));
    const QString sum = QStringLiteral("COALESCE(SUM(CASE WHEN %1 THEN %2 ELSE 0 END), 0)");
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT %1, %2 FROM ledger_lines l JOIN entries o ON o.id = COALESCE(%3, l.entry_id) WHERE "
                       "substr(l.doc_date, 1, 4) = ? AND o.document_id IN (SELECT document_id FROM asset_events WHERE "
                       "kind IN (?, ?))")
            .arg(sum.arg(accclass::resultIn(line.debit), line.amount),
                 sum.arg(accclass::resultIn(line.credit), line.amount), reversal::takenBackEntry(QStringLiteral("l"))),
        {QString::number(year), assetevent::Impairment, assetevent::Revaluation});
    if (!q.next())
        return {};
    return {Money{q.value(0).toLongLong()}, Money{q.value(1).toLongLong()}};
}

// The rows the fixed assets give: the depreciation the accruals booked, that of the tax book, the impairments and
// revaluations in the result, and the values of the assets written off, the tax value by the tax book too.
QList<TaxAdjustment> assetRows(const Database &db, int year)
{
    const AssetService assets{db, QString()};
    const Money tax = assets.taxDepreciation(year);
    Money book;
    Money taxValue;
    for (const FixedAsset &a : assets.assets()) {
        if (a.disposedOn.isValid() && a.disposedOn.year() == year && !a.disposalKind.isEmpty()) {
            book += a.disposalBook;
            taxValue += assets.taxValueAt(a, a.disposedOn);
        }
    }
    QList<TaxAdjustment> rows;
    derive(rows, true, QStringLiteral("Счетоводни разходи за амортизация"), QStringLiteral("ЗКПО, чл. 54, ал. 2"),
           assets.bookedDepreciation(year), year);
    derive(rows, false, QStringLiteral("Годишни данъчни амортизации"), QStringLiteral("ЗКПО, чл. 54, ал. 1"), tax, year);
    const auto [expensed, income] = assetValueChanges(db, year);
    derive(rows, true, QStringLiteral("Разходи от обезценка на дълготрайни активи"), QStringLiteral("ЗКПО, чл. 34"),
           expensed, year, TaxSource::AssetImpairment);
    derive(rows, false, QStringLiteral("Приходи от последващи оценки на дълготрайни активи"),
           QStringLiteral("ЗКПО, чл. 34"), income, year, TaxSource::AssetRevaluation);
    derive(rows, true, QStringLiteral("Счетоводна балансова стойност на отписани активи"),
           QStringLiteral("ЗКПО, чл. 66, ал. 1"), book, year);
    derive(rows, false, QStringLiteral("Данъчна стойност на отписани активи"), QStringLiteral("ЗКПО, чл. 66, ал. 2"),
           taxValue, year);
    return rows;
}

// The row of the impairments still held when their receivables' limitation runs out, which was keyed by hand before
// the program worked it out.
const QString BarredImpairments = QStringLiteral("Обезценка на вземания с изтекла давност");

// The rows the receivables give: an impairment is added back when booked and taken off when its receivable is paid,
// written off on the conditions of ЗКПО чл. 37 or its limitation runs out; a write-off without them is not an
// expense for tax until the year the limitation of its receivable runs out.
QList<TaxAdjustment> receivableRows(const Database &db, int year)
{
    const ImpairmentYear y = ReceivablesService{db, QString()}.impairmentYear(year);
    QList<TaxAdjustment> rows;
    derive(rows, true, QStringLiteral("Разходи от обезценка на вземания"), QStringLiteral("ЗКПО, чл. 34"), y.impaired,
           year, TaxSource::Receivables);
    derive(rows, false, QStringLiteral("Възстановена обезценка на платени вземания"), QStringLiteral("ЗКПО, чл. 34"),
           y.reversed, year, TaxSource::Receivables);
    derive(rows, false, QStringLiteral("Обезценка на отписани вземания"), QStringLiteral("ЗКПО, чл. 34 и 37"),
           y.writtenOff, year, TaxSource::Receivables);
    derive(rows, true, QStringLiteral("Отписани вземания без условията на чл. 37"), QStringLiteral("ЗКПО, чл. 37"),
           y.expensedWithout, year, TaxSource::Receivables);
    derive(rows, false, QStringLiteral("Отписани вземания с изтекла давност"), QStringLiteral("ЗКПО, чл. 37"), y.lapsed,
           year, TaxSource::Receivables);
    derive(rows, false, BarredImpairments, QStringLiteral("ЗКПО, чл. 34"), y.barred, year, TaxSource::Receivables);
    return rows;
}

// The rows the write-downs of stock give: added back when booked, taken off as the goods they lower leave (ЗКПО, чл. 34).
QList<TaxAdjustment> stockRows(const Database &db, int year, QStringList &unsettled)
{
    const StockWriteDownYear y = stockWriteDownYear(db, year);
    unsettled = y.unsettled;
    QList<TaxAdjustment> rows;
    derive(rows, true, QStringLiteral("Разходи от обезценка на материални запаси"), QStringLiteral("ЗКПО, чл. 34"),
           y.expensed, year, TaxSource::Stock);
    derive(rows, false, QStringLiteral("Обезценка на изписаните материални запаси"), QStringLiteral("ЗКПО, чл. 34"),
           y.left, year, TaxSource::Stock);
    return rows;
}

// The tax loss of the year `from` and what is left of it to deduct in the year `year`: the loss less what the other
// years deducted of it, each year's deduction taken from its oldest losses first (ЗКПО, чл. 70). None when the file
// may not hold the whole year of the loss, which it then cannot know: no books of it, or books that start in it from
// balances brought in, as when the company moved its books here during that year.
struct LossLeft {
    Money loss;
    Money left;
};

std::optional<LossLeft> lossLeft(const ProfitTaxService &tax, const Database &db, int from, int year)
{
    const ClosingService closing{db, QString()};
    if (!closing.hasBooks(from))
        return std::nullopt;
    if (!closing.hasBooks(from - 1)
        && db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM opening_balances WHERE fiscal_year = ?)"), {from})
               .toBool())
        return std::nullopt;
    const Money result = tax.compute(from).taxResult;
    const Money loss = result.cents < 0 ? -result : Money{};
    Money left = loss;
    QSqlQuery years = db.exec(QStringLiteral("SELECT DISTINCT year FROM tax_adjustments WHERE kind = ? AND "
                                             "loss_year = ? AND year <> ?"),
                              {taxadjust::Loss, from, year});
    while (years.next()) {
        const int other = years.value(0).toInt();
        Money deducted = tax.compute(other).lossDeducted;
        QSqlQuery q = db.exec(QStringLiteral("SELECT COALESCE(loss_year, 0), SUM(amount_cents) FROM tax_adjustments "
                                             "WHERE kind = ? AND year = ? GROUP BY 1 ORDER BY 1"),
                              {taxadjust::Loss, other});
        while (q.next() && deducted.cents > 0) {
            const Money claimed{q.value(1).toLongLong()};
            const Money taken = std::min(claimed, deducted);
            if (q.value(0).toInt() == from) {
                left -= taken;
                break;
            }
            deducted -= taken;
        }
    }
    return LossLeft{loss, left};
}

// Whether a stored row looks like the derived row of the assets' impairments or revaluations keyed by hand: the
// same direction, and the same amount or a title that names it (one of receivables or stock is another matter).
// The impairment of barred receivables is looked like by a title naming receivables and the limitation, not their
// write-off.
bool looksLike(const TaxAdjustment &stored, const TaxAdjustment &derived)
{
    if (stored.kind == taxadjust::Loss || stored.increase != derived.increase)
        return false;
    const QString title = stored.title.toLower();
    const auto names = [&](std::initializer_list<const char *> words) {
        return std::any_of(words.begin(), words.end(), [&](const char *w) { return title.contains(QString::fromUtf8(w)); });
    };
    if (derived.source == TaxSource::Receivables)
        return names({"вземан"}) && names({"давност"}) && !names({"отпис"});
    const bool stock = names({"сток", "материал", "запас", "продукц"});
    if (names({"вземан"}) || stock != (derived.source == TaxSource::Stock))
        return false;
    return stored.amount == derived.amount
        || title.contains(derived.source == TaxSource::AssetRevaluation ? QStringLiteral("оценк") : QStringLiteral("обезцен"));
}

QStringList repeatedRows(const QList<TaxAdjustment> &rows)
{
    QStringList told;
    for (const TaxAdjustment &derived : rows) {
        const bool stock = derived.source == TaxSource::Stock;
        const bool barred = derived.source == TaxSource::Receivables && derived.title == BarredImpairments;
        if (!derived.automatic
            || (derived.source != TaxSource::AssetImpairment && derived.source != TaxSource::AssetRevaluation && !stock
                && !barred))
            continue;
        for (const TaxAdjustment &stored : rows) {
            if (stored.automatic || !looksLike(stored, derived))
                continue;
            told << QStringLiteral("„%1“ (%2 %3, въведено ръчно) може да повтаря „%4“ (%5), което програмата "
                                   "изчислява сама от %6 (ЗКПО, чл. 34): "
                                   "резултатът брои и двете. Ако е същото преобразуване, изтрийте ръчното.")
                        .arg(stored.title, stored.increase ? QStringLiteral("увеличение") : QStringLiteral("намаление"),
                             stored.amount.toString(), derived.title, derived.amount.toString(),
                             stock    ? QStringLiteral("обезценките на запасите")
                             : barred ? QStringLiteral("обезценките на вземанията с изтекла давност")
                                      : QStringLiteral("обезценките и преоценките на активите"));
        }
    }
    return told;
}

Money signedPercent(Money amount, Decimal rate)
{
    return amount.cents >= 0 ? amount.percent(rate) : -(-amount).percent(rate);
}

} // namespace

QString taxSourceTitle(TaxSource source)
{
    switch (source) {
    case TaxSource::Stored:
        return {};
    case TaxSource::Plan:
        return QStringLiteral("амортизационен план");
    case TaxSource::Receivables:
        return QStringLiteral("обезценка на вземания");
    case TaxSource::AssetImpairment:
        return QStringLiteral("обезценка на активи");
    case TaxSource::AssetRevaluation:
        return QStringLiteral("последваща оценка на активи");
    case TaxSource::Stock:
        return QStringLiteral("обезценка на запаси");
    }
    return {};
}

ProfitTaxService::ProfitTaxService(const Database &db, QString user)
    : db_(db)
    , user_(std::move(user))
{
}

Money ProfitTaxService::accountingResult(int year) const
{
    return resultBeforeTax(db_, year, onTaxRow(db_, year, {}, {}));
}

ProfitTaxComputation ProfitTaxService::compute(int year, const QString &payable, const QString &expense) const
{
    ProfitTaxComputation c;
    c.year = year;
    c.rate = legal::decimal(db_, QStringLiteral("corp.rate"), QDate(year, 12, 31));
    const OnTaxRow split = onTaxRow(db_, year, payable, expense);
    c.posted = postedTax(db_, year).first + split.hand;
    c.outside = split.outside;
    c.taxRowAccounts = split.taxRows;
    c.accountingResult = resultBeforeTax(db_, year, split);
    c.adjustments = assetRows(db_, year) + receivableRows(db_, year) + stockRows(db_, year, c.unsettledStock);
    Money loss;
    for (const TaxAdjustment &a : adjustments(year)) {
        c.adjustments << a;
        if (a.kind == taxadjust::Loss)
            loss += a.amount;
    }
    for (const TaxAdjustment &a : std::as_const(c.adjustments)) {
        if (a.kind == taxadjust::Loss)
            continue;
        (a.increase ? c.increases : c.decreases) += a.amount;
        if (a.kind == taxadjust::Temporary)
            c.temporaryNet += a.increase ? a.amount : -a.amount;
    }
    c.resultBeforeLoss = c.accountingResult + c.increases - c.decreases;
    if (c.resultBeforeLoss.cents <= 0) {
        c.taxResult = c.resultBeforeLoss;
    } else if (c.resultBeforeLoss <= loss) {
        c.lossDeducted = c.resultBeforeLoss;
    } else {
        c.lossDeducted = loss;
        c.taxResult = c.resultBeforeLoss - loss;
        c.tax = c.taxResult.percent(c.rate);
    }
    c.deferredTax = signedPercent(c.temporaryNet, c.rate);
    c.repeated = repeatedRows(c.adjustments);
    return c;
}

QList<TaxAdjustment> ProfitTaxService::adjustments(int year) const
{
    QList<TaxAdjustment> list;
    QSqlQuery q = db_.exec(QStringLiteral("SELECT id, year, direction, kind, title, basis, amount_cents, "
                                          "COALESCE(loss_year, 0) FROM tax_adjustments WHERE year = ? "
                                          "ORDER BY direction DESC, id"),
                           {year});
    while (q.next()) {
        TaxAdjustment a;
        a.id = q.value(0).toLongLong();
        a.year = q.value(1).toInt();
        a.increase = q.value(2).toInt() > 0;
        a.kind = q.value(3).toString();
        a.title = q.value(4).toString();
        a.basis = q.value(5).toString();
        a.amount = Money{q.value(6).toLongLong()};
        a.lossYear = q.value(7).toInt();
        list << a;
    }
    return list;
}

OpResult ProfitTaxService::saveAdjustment(const TaxAdjustment &adjustment) const
{
    return transact(db_, [&]() -> OpResult {
        const QString refusal = access::denied(db_, user_, CloseRight);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QString title = text(adjustment.title);
        if (title.isEmpty())
            return fail(QStringLiteral("Въведете какво е преобразуването."));
        if (!taxadjust::all().contains(adjustment.kind))
            return fail(QStringLiteral("Изберете вид: постоянна или временна разлика, пренесена загуба или друго."));
        if (adjustment.amount.cents <= 0)
            return fail(QStringLiteral("Въведете сумата като положително число; посоката е увеличение или намаление."));
        const bool loss = adjustment.kind == taxadjust::Loss;
        if (loss && adjustment.increase)
            return fail(QStringLiteral("Пренесената данъчна загуба намалява резултата (ЗКПО, чл. 70 и 71)."));
        if (loss) {
            // A tax loss is deducted in the five years after the year it arose.
            const int from = adjustment.lossYear;
            if (from == 0)
                return fail(QStringLiteral("Въведете годината, в която е възникнала данъчната загуба."));
            if (from >= adjustment.year)
                return fail(QStringLiteral("Пренася се загуба от минала година: годината на загубата е преди %1.")
                                .arg(adjustment.year));
            if (from < adjustment.year - 5)
                return fail(QStringLiteral("Загубата от %1 г. се приспада до %2 г.: след пет години не се пренася "
                                           "(ЗКПО, чл. 70).")
                                .arg(from)
                                .arg(from + 5));
            const std::optional<LossLeft> left = lossLeft(*this, db_, from, adjustment.year);
            if (left) {
                const Money claimed{db_.scalar(QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM "
                                                              "tax_adjustments WHERE kind = ? AND year = ? AND "
                                                              "loss_year = ? AND id <> ?"),
                                               {taxadjust::Loss, adjustment.year, from, adjustment.id})
                                        .toLongLong()};
                const Money room = std::max(left->left - claimed, Money{});
                if (left->loss.cents == 0)
                    return fail(QStringLiteral("През %1 г. няма данъчна загуба за пренасяне (ЗКПО, чл. 70).").arg(from));
                if (room < adjustment.amount)
                    return fail(QStringLiteral("От данъчната загуба за %1 г. остават за приспадане %2 (ЗКПО, чл. 70).")
                                    .arg(from)
                                    .arg(room.toString()));
            }
        }

        const int direction = adjustment.increase ? 1 : -1;
        const QVariant lossYear = loss ? QVariant(adjustment.lossYear) : QVariant(QMetaType(QMetaType::Int));
        qint64 id = adjustment.id;
        if (id < 1) {
            id = db_.exec(QStringLiteral("INSERT INTO tax_adjustments (year, direction, kind, title, basis, amount_cents, "
                                         "created_by, loss_year) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                          {adjustment.year, direction, adjustment.kind, title, text(adjustment.basis),
                           adjustment.amount.cents, user_, lossYear})
                     .lastInsertId()
                     .toLongLong();
        } else {
            db_.exec(QStringLiteral("UPDATE tax_adjustments SET direction = ?, kind = ?, title = ?, basis = ?, "
                                    "amount_cents = ?, loss_year = ? WHERE id = ?"),
                     {direction, adjustment.kind, title, text(adjustment.basis), adjustment.amount.cents, lossYear, id});
        }
        writeAudit(db_, user_,
                   QStringLiteral("Преобразуване на резултата за %1 г.: %2 %3 с %4")
                       .arg(QString::number(adjustment.year), title,
                            adjustment.increase ? QStringLiteral("увеличение") : QStringLiteral("намаление"),
                            adjustment.amount.toString()),
                   QStringLiteral("tax_adjustment"), id);
        return OpResult{id, {}};
    });
}

OpResult ProfitTaxService::removeAdjustment(qint64 id) const
{
    return transact(db_, [&]() -> OpResult {
        const QString refusal = access::denied(db_, user_, CloseRight);
        if (!refusal.isEmpty())
            return fail(refusal);
        db_.exec(QStringLiteral("DELETE FROM tax_adjustments WHERE id = ?"), {id});
        writeAudit(db_, user_, QStringLiteral("Изтрито преобразуване на резултата"), QStringLiteral("tax_adjustment"), id);
        return {};
    });
}

OpResult ProfitTaxService::accrue(int year, const QString &expenseAccount, const QString &payableAccount,
                                  bool post) const
{
    // One transaction: the tax found not yet accrued stays so until its entry is written.
    return transact(db_, [&]() -> OpResult {
        const QString refusal = access::denied(db_, user_, CloseRight);
        if (!refusal.isEmpty())
            return fail(refusal);
        const ProfitTaxComputation c = compute(year, payableAccount, expenseAccount);
        if (!postable(db_, expenseAccount) || !postable(db_, payableAccount) || expenseAccount == payableAccount)
            return fail(QStringLiteral("Изберете сметка за разхода за данък и различна сметка за задължението към бюджета."));
        const Money difference = c.tax - c.posted;
        if (difference.cents == 0) {
            return fail(c.tax.cents != 0
                            ? QStringLiteral("Корпоративният данък за %1 г. вече е начислен.").arg(year)
                            : QStringLiteral("За %1 г. няма данъчна печалба и няма корпоративен данък за начисляване.")
                                  .arg(year));
        }
        DocumentInput input;
        input.typeCode = doctype::Memorial;
        input.date = QDate(year, 12, 31);
        input.partnerLabel = Internal;
        input.basis = basisStart() + QStringLiteral("%1 г.: %2 % върху данъчна печалба %3")
                                     .arg(QString::number(year), c.rate.toString(), c.taxResult.toString());
        EntryLine line;
        if (difference.cents > 0) {
            line.debit = expenseAccount;
            line.credit = payableAccount;
            line.amount = difference;
            line.note = accruedNote();
        } else {
            line.debit = payableAccount;
            line.credit = expenseAccount;
            line.amount = -difference;
            line.note = reducedNote();
        }
        DocumentService service = documents(db_, user_);
        return service.saveLines(input, {line}, post);
    });
}


const QString &ProfitTaxService::basisStart()
{
    static const QString text = QStringLiteral("Корпоративен данък за ");
    return text;
}

const QString &ProfitTaxService::payableAccount()
{
    static const QString code = QStringLiteral("4541");
    return code;
}

const QString &ProfitTaxService::accruedNote()
{
    static const QString text = QStringLiteral("Начислен корпоративен данък");
    return text;
}

const QString &ProfitTaxService::reducedNote()
{
    static const QString text = QStringLiteral("Намален корпоративен данък");
    return text;
}

std::pair<QString, QString> ProfitTaxService::lastAccrualAccounts(const QString &basisPattern, int year) const
{
    // A line of the accrual's own note or an expense against a settlement: not a payment of the tax, nor a draft or a
    // reversed accrual.
    QSqlQuery q = db_.exec(QStringLiteral("SELECT e.debit_code, e.credit_code FROM entries e JOIN documents d ON d.id = "
                                          "e.document_id WHERE d.basis LIKE ? AND e.note NOT LIKE 'Намален%' AND "
                                          "d.doc_date <= ? AND d.status = ? AND d.storno_of IS NULL AND %1 AND "
                                          "(e.note = ? OR (e.debit_code LIKE '6%' AND e.credit_code LIKE '4%')) "
                                          "ORDER BY d.doc_date DESC, e.id DESC LIMIT 1")
                               .arg(reversal::notReversed(QStringLiteral("d.id"))),
                           {basisPattern, QDate(year, 12, 31).toString(Qt::ISODate), docstatus::Posted, accruedNote()});
    if (!q.next())
        return {};
    return {q.value(0).toString(), q.value(1).toString()};
}

} // namespace tuvel
