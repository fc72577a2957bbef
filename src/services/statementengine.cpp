// The statement engine: loading a form and its mapping, choosing an account's rows, spreading an amount over
// asset lines and completing a column; with the fixed names of the forms and measures.

#include "statementparts.h"

#include "core/doctypes.h"
#include "core/ledgersets.h"
#include "core/statementcache.h"

#include <QMap>
#include <QSqlQuery>

#include <algorithm>
#include <stdexcept>

namespace tuvel {

namespace statements {

namespace {

// Turns a form's lines and its account mapping into a finished statement with a current and a
// previous column. load and mapRows read the definitions, rowsFor picks the rows that take an
// account, and measured, resultPart, termPart and claimPart turn a balance into the amount of one
// row. Amounts gather in a Values, which statementOf completes through finish before copying them
// onto the lines. The order of the lines carries meaning: roll-ups walk it backwards, so a child
// has to stand after its parent. The StatementForms and FormStatement methods at the end give
// fixed names, comparison periods and lookups by line code.
void addPart(QList<QPair<QString, Money>> &parts, const QString &account, Money amount)
{
    for (QPair<QString, Money> &part : parts) {
        if (part.first == account) {
            part.second += amount;
            return;
        }
    }
    parts.append({account, amount});
}

} // namespace

// A zero amount still creates the line's entry in amounts but does not list the account. An
// account posted with 100 and then -100 stays listed, with a part of zero.
void Values::add(const QString &line, Money amount, const QString &account)
{
    amounts[line] += amount;
    if (amount.cents == 0)
        return;
    addPart(parts[line], account, amount);
    QStringList &list = accounts[line];
    if (!list.contains(account))
        list.append(account);
}

Def load(const Database &db, const QString &form, bool withIfrs)
{
    Def def;
    QSqlQuery q = db.exec(QStringLiteral("SELECT code, label, kind, level, COALESCE(parent, ''), COALESCE(formula, ''), "
                                         "ifrs_only FROM form_lines WHERE form = ? ORDER BY sort"),
                          {form});
    while (q.next()) {
        FormLine line;
        line.code = q.value(0).toString();
        line.label = q.value(1).toString();
        line.kind = q.value(2).toString();
        line.level = q.value(3).toInt();
        line.parent = q.value(4).toString();
        line.ifrsOnly = q.value(6).toBool();
        // Skipped before anything is indexed, so a left-out line has no position and finish
        // ignores it as a parent.
        if (line.ifrsOnly && !withIfrs)
            continue;
        // The size before the append is the position this line is about to take, so the insert has
        // to come first.
        def.index.insert(line.code, def.lines.size());
        def.formulas.insert(line.code, q.value(5).toString());
        def.lines.append(line);
    }
    return def;
}

// The order by id is kept by rowsFor, so it is also the order in which an account's rows are
// worked through.
QList<MapRow> mapRows(const Database &db, const QString &form)
{
    QList<MapRow> rows;
    QSqlQuery q = db.exec(QStringLiteral("SELECT prefix, measure, line_code FROM form_map WHERE form = ? ORDER BY id"),
                          {form});
    while (q.next())
        rows.append(MapRow{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return rows;
}

// The longest matching prefix wins, and all rows of that length are returned, so one account can
// feed several lines. With rows for "20" and "201", account 2011 gets only those of "201". The
// list is empty when no row takes the account.
QList<MapRow> rowsFor(const QList<MapRow> &rows, const QString &account, const RowFilter &filter)
{
    // A row of result accounts (a prefix as "6" or "70") takes no balance account: groups 65 and 75 reach only rows
    // of their own.
    const bool result = accclass::result(account);
    // The filter counts before the lengths are compared: a longer row that it rejects does not
    // hide a shorter one that it accepts.
    const auto takes = [&](const MapRow &r) {
        return (!filter || filter(r)) && account.startsWith(r.prefix) && (result || !accclass::result(r.prefix));
    };
    // Below the length of an empty prefix, so such a row can still match, and no row has this
    // length when nothing matched.
    qsizetype longest = -1;
    for (const MapRow &r : rows) {
        if (takes(r) && r.prefix.size() > longest)
            longest = r.prefix.size();
    }
    QList<MapRow> found;
    for (const MapRow &r : rows) {
        if (r.prefix.size() == longest && takes(r))
            found.append(r);
    }
    return found;
}

bool balanceRow(const MapRow &row)
{
    return row.measure != stmtmeasure::Cash && row.measure != stmtmeasure::Flow;
}

QSet<QString> ignoredAccounts(const Database &db)
{
    QSet<QString> codes;
    QSqlQuery q = db.exec(QStringLiteral("SELECT code FROM accounts WHERE kind IN (?, ?)"),
                          {acckind::Group, acckind::OffBalance});
    while (q.next())
        codes.insert(q.value(0).toString());
    return codes;
}

// Splits an amount over lines in proportion to the weights of the accounts mapped to them;
// accounts without a line weigh on the fallback. The parts add up to the amount to the cent: 100
// cents over three lines of equal weight give 33, 33 and 34.
QHash<QString, Money> spread(Money amount, const QHash<QString, Money> &weights, const QList<MapRow> &rows,
                             const QString &fallback)
{
    // A sorted map fixes which line comes last and takes the rounding difference; with the order
    // of a hash it could change between runs.
    QMap<QString, qint64> shares; // by line code in text order
    qint64 total = 0;
    for (auto it = weights.cbegin(); it != weights.cend(); ++it) {
        const QString line = balanceLine(rows, it.key());
        shares[line.isEmpty() ? fallback : line] += it.value().cents;
        total += it.value().cents;
    }
    QHash<QString, Money> parts;
    // Reached without weights and also when they cancel out; there is no proportion to divide by,
    // so the fallback takes the whole amount.
    if (total == 0) {
        if (amount.cents != 0)
            parts.insert(fallback, amount);
        return parts;
    }
    if (amount.cents == 0)
        return parts;
    // Turning the sign of both share and total keeps the proportion and gives mulDivRound a
    // positive divisor: weights of -30 and -70 split as 30 and 70 do.
    const qint64 sign = total < 0 ? -1 : 1;
    qint64 given = 0;
    for (auto it = shares.cbegin(); it != shares.cend(); ++it) {
        if (std::next(it) == shares.cend()) {
            parts[it.key()] += Money{amount.cents - given};
            break;
        }
        const qint64 part = mulDivRound(amount.cents, it.value() * sign, total * sign);
        parts[it.key()] += Money{part};
        given += part;
    }
    return parts;
}

namespace {

// Evaluates the formulas of a column once each; a formula met again while it is evaluated reads the stored amount.
struct Formulas {
    const Def &def;
    // A reference to the caller's map: results are written straight into it, over whatever a
    // formula line held before.
    QHash<QString, Money> &amounts;
    QSet<QString> done;
    // Stops endless recursion when formulas refer to each other in a circle.
    QSet<QString> visiting;

    // A formula is a chain of line codes joined by plus and minus, and each term is evaluated
    // first by recursion. With lines A, B and C at 5, 7 and 4, "A+B-C" gives 8. A term is looked
    // up as a code, never read as a number, and an unknown code counts as zero.
    Money value(const QString &code)
    {
        QString formula = def.formulas.value(code);
        if (formula.isEmpty() || done.contains(code) || visiting.contains(code))
            return amounts.value(code);
        visiting.insert(code);
        // The prefix "pos:" keeps the result from going below zero: "pos:A-B" with 3 and 5 gives
        // 0, not -2.
        const bool clamp = formula.startsWith(QLatin1String("pos:"));
        if (clamp)
            formula = formula.mid(4);
        Money result;
        bool minus = false;
        QString term;
        // Adds the term collected so far with the sign that stood before it. An empty term is
        // passed over, so a formula may begin with a sign.
        const auto close = [&] {
            if (term.isEmpty())
                return;
            const Money v = value(term);
            result += minus ? -v : v;
            term.clear();
        };
        for (const QChar c : formula) {
            if (c.isSpace())
                continue;
            if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
                // The finished term still needs the old sign, so it is closed before minus is
                // changed.
                close();
                minus = c == QLatin1Char('-');
            } else {
                term.append(c);
            }
        }
        // The last term has no operator after it to close it.
        close();
        if (clamp && result.cents < 0)
            result = Money{};
        amounts[code] = result;
        visiting.remove(code);
        done.insert(code);
        return result;
    }
};

} // namespace

// Works on its own copy of the amounts in two passes: children are added into their parents, then
// the formulas run over the rolled-up amounts.
QHash<QString, Money> finish(const Def &def, QHash<QString, Money> amounts)
{
    // Going backwards, a line has gathered its own children before it is added to its parent: a
    // grandchild of 5 under a child of 2 brings 7 to the parent.
    for (qsizetype i = def.lines.size() - 1; i >= 0; --i) {
        const FormLine &line = def.lines.at(i);
        // A parent with a formula takes nothing from its children, as the formula sets its amount.
        if (line.parent.isEmpty() || !def.index.contains(line.parent) || !def.formulas.value(line.parent).isEmpty())
            continue;
        amounts[line.parent] += amounts.value(line.code);
    }
    Formulas formulas{def, amounts, {}, {}};
    for (const FormLine &line : def.lines)
        formulas.value(line.code);
    return amounts;
}

// Balances are debit positive. A balance of -300 gives 300 by CreditMinus and CreditBalance, and 0
// by DebitBalance. Measures without a branch here, such as Depreciation or Cash, give zero.
Money measured(const QString &measure, Money balance, const AccountTurnover &amounts)
{
    if (measure == stmtmeasure::Balance)
        return balance;
    if (measure == stmtmeasure::CreditMinus || measure == stmtmeasure::Result)
        return -balance;
    if (measure == stmtmeasure::DebitBalance)
        return balance.cents > 0 ? balance : Money{};
    if (measure == stmtmeasure::CreditBalance)
        return balance.cents < 0 ? -balance : Money{};
    if (measure == stmtmeasure::DebitTurnover)
        return amounts.debit;
    if (measure == stmtmeasure::CreditTurnover)
        return amounts.credit;
    if (measure == stmtmeasure::NetDebit)
        return amounts.debit - amounts.credit;
    if (measure == stmtmeasure::NetCredit)
        return amounts.credit - amounts.debit;
    return {};
}

// These are the measures for which resultPart returns a value; equity checks this before it
// dereferences the result.
bool resultMeasure(const QString &measure)
{
    return measure == stmtmeasure::YearResult || measure == stmtmeasure::EarlierProfit
           || measure == stmtmeasure::EarlierLoss;
}

bool termMeasure(const QString &measure)
{
    return measure == stmtmeasure::DueAfterYear || measure == stmtmeasure::DueWithinYear;
}

bool claimMeasure(const QString &measure)
{
    return measure == stmtmeasure::ClaimAfterYear || measure == stmtmeasure::ClaimWithinYear;
}

// Both arguments are debit positive, closed being what the closing entries moved. With a balance
// of -1000 and closed at -400, the year's result is 400 and the earlier profit 600, together the
// credit balance of 1000. An earlier loss stays negative.
std::optional<Money> resultPart(const QString &measure, Money balance, Money closed)
{
    if (measure == stmtmeasure::YearResult)
        return -closed;
    const Money earlier = closed - balance;
    if (measure == stmtmeasure::EarlierProfit)
        return earlier.cents > 0 ? earlier : Money{};
    if (measure == stmtmeasure::EarlierLoss)
        return earlier.cents < 0 ? earlier : Money{};
    return std::nullopt;
}

// Splits a credit balance by term; the two measures add up to what is owed. A balance of -1000
// with 700 due later gives 700 after the year and 300 within it. Without a figure for later, all
// of it counts as due after the year.
std::optional<Money> termPart(const QString &measure, Money balance, const std::optional<Money> &later)
{
    if (!termMeasure(measure))
        return std::nullopt;
    const Money owed = -balance;
    Money after = owed;
    if (later)
        after = owed.cents <= 0 ? Money{} : Money{std::min(owed.cents, std::max(later->cents, qint64(0)))};
    return measure == stmtmeasure::DueAfterYear ? after : owed - after;
}

// The debit counterpart of termPart, except that without a figure for later both measures give
// zero; nonCurrentAssets then shows the account on its Balance row.
std::optional<Money> claimPart(const QString &measure, Money balance, const std::optional<Money> &later)
{
    if (!claimMeasure(measure))
        return std::nullopt;
    if (!later)
        return Money{};
    // The upper bound is raised to zero for a credit balance, since std::clamp needs its bounds in
    // order. A balance of 500 with 800 due later gives 500 and 0.
    const Money after{std::clamp(later->cents, qint64(0), std::max(balance.cents, qint64(0)))};
    return measure == stmtmeasure::ClaimAfterYear ? after : balance - after;
}

// The net movement of each account from closing entries, debit positive, both end dates included.
QHash<QString, Money> closedAmounts(const Database &db, const ReportRange &range, bool secondBook)
{
    QHash<QString, Money> amounts;
    // An empty range is a normal input: equity asks for the days from 1 January to the day before
    // its range, and there are none when the range starts on 1 January.
    if (range.to < range.from)
        return amounts;
    const QVariantList values{range.from.toString(Qt::ISODate), range.to.toString(Qt::ISODate)};
    const auto add = [&](const SqlRow &q) {
        amounts[q.text(0)] += Money{q.integer(1)};
        amounts[q.text(2)] -= Money{q.integer(1)};
    };
    db.each(QStringLiteral("SELECT debit_code, SUM(amount_cents), credit_code FROM ledger_lines WHERE ")
                + doctype::closing() + QStringLiteral(" AND doc_date BETWEEN ? AND ? GROUP BY debit_code, credit_code"),
            values, add);
    if (secondBook)
        db.each(QStringLiteral("SELECT debit_code, SUM(amount_cents), credit_code FROM book_adjustments WHERE ")
                    + bookadjust::kindIs(bookadjust::Closing)
                    + QStringLiteral(" AND doc_date BETWEEN ? AND ? GROUP BY debit_code, credit_code"),
                values, add);
    return amounts;
}

// Dividend times k over divisor, rounded to millionths: 50 over 200 with k at 100 gives 25. A zero
// divisor gives no value, and a product too large for 64 bits throws.
std::optional<Decimal> ratio(Money dividend, Money divisor, qint64 k)
{
    if (divisor.cents == 0)
        return std::nullopt;
    qint64 product = 0;
    if (__builtin_mul_overflow(dividend.cents, k, &product))
        throw std::overflow_error("Money multiplication overflow");
    const qint64 magnitude = divisor.cents < 0 ? -divisor.cents : divisor.cents;
    const qint64 quotient = mulDivRound(product, 1000000, magnitude);
    return Decimal{divisor.cents < 0 ? -quotient : quotient};
}

FormStatement statementOf(const QString &form, const ReportRange &range, const ReportRange &previousRange,
                          const Def &def, const Values &current, const Values &previous)
{
    const QHash<QString, Money> now = finish(def, current.amounts);
    const QHash<QString, Money> before = finish(def, previous.amounts);
    FormStatement st;
    st.form = form;
    st.range = range;
    st.previousRange = previousRange;
    st.lines = def.lines;
    // The accounts' parts rolled up into the parents as finish rolls up the amounts.
    QHash<QString, QList<QPair<QString, Money>>> parts = current.parts;
    // Has to keep the order and the skip conditions of finish, or a parent's parts would no longer
    // add up to its amount. Lines with a formula get no parts from their terms.
    for (qsizetype i = def.lines.size() - 1; i >= 0; --i) {
        const FormLine &line = def.lines.at(i);
        if (line.parent.isEmpty() || !def.index.contains(line.parent) || !def.formulas.value(line.parent).isEmpty())
            continue;
        // value returns a copy, so the loop stays valid when parts[line.parent] inserts a new
        // entry into the same hash.
        for (const QPair<QString, Money> &part : parts.value(line.code))
            addPart(parts[line.parent], part.first, part.second);
    }
    for (FormLine &line : st.lines) {
        line.current = now.value(line.code);
        line.previous = before.value(line.code);
        line.accounts = current.accounts.value(line.code);
        line.parts = parts.value(line.code);
    }
    st.unmapped = current.unmapped;
    st.notes = current.notes;
    return st;
}

} // namespace statements

// ---- fixed names and helpers

QList<QString> StatementForms::forms()
{
    return stmtform::all();
}

QString StatementForms::formName(const QString &form)
{
    return stmtform::title(form);
}

QString StatementForms::measureName(const QString &measure)
{
    return stmtmeasure::title(measure);
}

// The last list serves each form code not named above it, unknown ones included.
QStringList StatementForms::measures(const QString &form)
{
    using namespace stmtmeasure;
    if (form == stmtform::BalanceSheet)
        return {Balance,      CreditMinus,  DebitBalance,  CreditBalance,  Depreciation,   Result,         YearResult,
                EarlierProfit, EarlierLoss, DueAfterYear,  DueWithinYear, ClaimAfterYear, ClaimWithinYear};
    if (form == stmtform::IncomeStatement)
        return {NetDebit, NetCredit, DebitTurnover, CreditTurnover, StockGrowth, StockFall, Consumed, Invoiced,
                SoldAssets, MadeAssets};
    if (form == stmtform::CashFlow)
        return {Flow, Cash};
    return {CreditMinus, Result, YearResult, EarlierProfit, EarlierLoss};
}

// The position is the column: nonCurrentAssets fills its fifteen values by index, and the numbers
// in brackets count these columns from 1. A change of order has to be made in both places.
QList<QString> StatementForms::assetScheduleColumns()
{
    return {QStringLiteral("Отчетна ст-ст в началото"),
            QStringLiteral("Постъпили"),
            QStringLiteral("Излезли"),
            QStringLiteral("В края (1+2−3)"),
            QStringLiteral("Оценка: увеличение"),
            QStringLiteral("Оценка: намаление"),
            QStringLiteral("Преоценена ст-ст (4+5−6)"),
            QStringLiteral("Амортизация в началото"),
            QStringLiteral("Начислена"),
            QStringLiteral("Отписана"),
            QStringLiteral("В края (8+9−10)"),
            QStringLiteral("Оценка: увеличение"),
            QStringLiteral("Оценка: намаление"),
            QStringLiteral("Преоценена амортизация (11+12−13)"),
            QStringLiteral("Балансова ст-ст (7−14)")};
}

// A mapping row of the equity form names its column by position here, from 1 to 10; equity appends
// the total as the eleventh.
QStringList StatementForms::equityColumns()
{
    return {QStringLiteral("Записан капитал"),
            QStringLiteral("Премии от емисии"),
            QStringLiteral("Резерв от последващи оценки"),
            QStringLiteral("Законови резерви"),
            QStringLiteral("Резерв, свързан с изкупени собствени акции"),
            QStringLiteral("Резерв съгласно учредителен акт"),
            QStringLiteral("Други резерви"),
            QStringLiteral("Неразпределена печалба"),
            QStringLiteral("Непокрита загуба"),
            QStringLiteral("Текуща печалба/загуба")};
}

// Both ends take the year before that of range.from, so the range has to lie within one calendar
// year.
ReportRange StatementForms::previousOf(const ReportRange &range, bool wholeYear)
{
    const int year = range.from.year() - 1;
    if (wholeYear)
        return ReportRange{QDate(year, 1, 1), QDate(year, 12, 31)};
    const QDate fromMonth(year, range.from.month(), 1);
    const QDate toMonth(year, range.to.month(), 1);
    // Held to the month's length, as 29 February becomes 28 February in a common year.
    const QDate from(year, range.from.month(), std::min(range.from.day(), fromMonth.daysInMonth()));
    // A range that ends with its month is compared with a whole month: 28 February 2025 goes back
    // to 29 February 2024, not to the 28th.
    const bool monthEnd = range.to.day() == range.to.daysInMonth();
    const QDate to(year, range.to.month(),
                   monthEnd ? toMonth.daysInMonth() : std::min(range.to.day(), toMonth.daysInMonth()));
    return ReportRange{from, to};
}

bool StatementForms::ifrs() const
{
    const bool mss = db.scalar(QStringLiteral("SELECT accounting_basis FROM company LIMIT 1")).toString()
                     == accountingbasis::International;
    // The second book is kept on the opposite basis to the company's own.
    return secondBook ? !mss : mss;
}

// Profit and loss stand on separate lines, so a loss of 250 comes back as -250.
Money StatementForms::netResult(const FormStatement &incomeStatement, bool previous) const
{
    const QString profit = QStringLiteral("14400");
    const QString loss = QStringLiteral("19200");
    return previous ? incomeStatement.previous(profit) - incomeStatement.previous(loss)
                    : incomeStatement.amount(profit) - incomeStatement.amount(loss);
}

// An unknown code gives zero and cannot be told from a line whose amount is zero.
Money FormStatement::amount(const QString &code) const
{
    for (const FormLine &line : lines) {
        if (line.code == code)
            return line.current;
    }
    return {};
}

Money FormStatement::previous(const QString &code) const
{
    for (const FormLine &line : lines) {
        if (line.code == code)
            return line.previous;
    }
    return {};
}

} // namespace tuvel
