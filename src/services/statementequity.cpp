// The statement of changes in equity and the schedule of non-current assets.

#include "statementparts.h"

#include "loans.h"
#include "reports.h"

#include "core/doctypes.h"
#include "core/ledgersets.h"
#include "core/reversals.h"
#include "core/statementcache.h"

#include <QMap>

#include <algorithm>
#include <array>

namespace tuvel {

using namespace statements;

namespace {

using Amounts11 = QList<Money>;

// The column of an equity mapping row: a whole number from 1 to 10, else 0.
int equityColumn(const QString &code)
{
    bool ok = false;
    const int n = code.toInt(&ok, 10);
    return ok && n >= 1 && n <= 10 && QString::number(n) == code ? n : 0;
}

// The list with its eleventh value the sum of the first ten.
Amounts11 withTotal(Amounts11 values)
{
    Money total;
    for (int i = 0; i < 10; ++i)
        total += values.at(i);
    values[10] = total;
    return values;
}

// The columns of the equity form that its own rows name, as sets of column numbers (bit n for column n).
constexpr unsigned columnBit(int n)
{
    return 1u << n;
}
constexpr unsigned Revaluation = columnBit(3);
constexpr unsigned Reserves = columnBit(4) | columnBit(5) | columnBit(6) | columnBit(7);
constexpr unsigned Profit = columnBit(8) | columnBit(10);
constexpr unsigned Loss = columnBit(9);

bool within(unsigned columns, unsigned allowed)
{
    return columns != 0 && (columns & ~allowed) == 0;
}

// The tax that a revaluation of an asset moves with the reserve: an account of the taxes with the budget (group 45),
// the deferred tax of the revaluation.
bool taxAccount(const QString &code)
{
    return code.startsWith(QLatin1String("45"));
}

// The movements that the form shows on rows of their own, each read from the counter-account of its ledger line;
// what none of them explains stays among the other changes.
struct EquityMoves {
    Amounts11 errors = Amounts11(11);      // the corrections of errors of periods before the range
    Amounts11 errorsIncrease = Amounts11(11); // of these, the credits and debits of the owners' columns 1 and 2
    Amounts11 errorsDecrease = Amounts11(11);
    Amounts11 distributed = Amounts11(11); // an allocation of the profit to reserves, and dividends
    Amounts11 dividends = Amounts11(11);
    Amounts11 covered = Amounts11(11);     // a loss covered from reserves or profit
    Amounts11 raised = Amounts11(11);      // the revaluation reserve against an asset, net of its deferred tax
    Amounts11 lowered = Amounts11(11);

    void add(Amounts11 &list, unsigned columns, Money amount)
    {
        for (int n = 1; n <= 10; ++n) {
            if (columns & columnBit(n))
                list[n - 1] += amount;
        }
    }

    // One sum of the lines from `debit` to `credit`, with the columns each side's account moves.
    void read(const QString &debit, unsigned debited, const QString &credit, unsigned credited, Money amount)
    {
        if (debited != 0 && credited != 0) {
            if (within(credited, Loss) && within(debited, Revaluation | Reserves | Profit)) {
                add(covered, debited, -amount);
                add(covered, credited, amount);
            } else if (within(debited, Profit) && within(credited, Reserves)) {
                add(distributed, debited, -amount);
                add(distributed, credited, amount);
            }
        } else if (debited != 0) {
            if (within(debited, Profit) && credit.startsWith(QLatin1String("42"))) {
                add(distributed, debited, -amount);
                add(dividends, debited, -amount);
            } else if (within(debited, Revaluation) && credit.startsWith(QLatin1Char('2'))) {
                add(lowered, debited, amount);
            } else if (within(debited, Revaluation) && taxAccount(credit)) {
                add(raised, debited, -amount); // the deferred tax of a raise
            }
        } else if (credited != 0 && within(credited, Revaluation)) {
            if (debit.startsWith(QLatin1Char('2')))
                add(raised, credited, amount);
            else if (taxAccount(debit))
                add(lowered, credited, -amount); // the deferred tax given back with a lowering
        }
    }

    // One side of a line of a correction of an earlier period, with the columns of its account.
    void correct(unsigned columns, Money amount, bool credited)
    {
        add(errors, columns, credited ? amount : -amount);
        add(credited ? errorsIncrease : errorsDecrease, columns & (columnBit(1) | columnBit(2)), amount);
    }
};

// The columns an account's own movements change: those of its rows by balance; of an account whose rows part its
// result, the column of its earlier years' result as it stood at the start, profit or loss. The current result of
// classes 6 and 7 moves none.
unsigned movedColumns(const QList<MapRow> &rows, const QString &account, Money earlierAtStart)
{
    unsigned columns = 0;
    for (const MapRow &row : rowsFor(rows, account)) {
        const int n = equityColumn(row.lineCode);
        if (n == 0 || row.measure == stmtmeasure::Result || row.measure == stmtmeasure::YearResult)
            continue;
        if ((row.measure == stmtmeasure::EarlierProfit && earlierAtStart.cents < 0)
            || (row.measure == stmtmeasure::EarlierLoss && earlierAtStart.cents >= 0))
            continue;
        columns |= columnBit(n);
    }
    return columns;
}

// The columns of the earlier years' result of an account whose rows part its result: of its profit and of its loss
// (0 for none).
std::pair<int, int> earlierColumns(const QList<MapRow> &rows, const QString &account)
{
    std::pair<int, int> columns{0, 0};
    for (const MapRow &row : rowsFor(rows, account)) {
        if (row.measure == stmtmeasure::EarlierProfit)
            columns.first = equityColumn(row.lineCode);
        else if (row.measure == stmtmeasure::EarlierLoss)
            columns.second = equityColumn(row.lineCode);
    }
    return columns;
}

// The range's movements of the equity accounts by their counter-accounts, the year's closing entries left out;
// with the second book its corrections too. The corrections of a month before the range (and their reversals) come
// first: they correct the opening, and an account whose rows part the result reads the later movements against
// its earlier years' result as corrected.
EquityMoves equityMoves(const Database &db, const QList<MapRow> &rows, const ReportRange &range, bool secondBook,
                        const QSet<QString> &ignored, QHash<QString, Money> earlierAtStart)
{
    struct Sum {
        QString debit;
        QString credit;
        Money amount;
    };
    QList<Sum> errors;
    QList<Sum> others;
    const QVariantList values{range.from.toString(Qt::ISODate), range.to.toString(Qt::ISODate),
                              range.from.toString(QStringLiteral("yyyy-MM"))};
    // A storno by reverse entry counts on the sides of what it takes back, its amount negated, as a red one does.
    const reversal::CountedLine line = reversal::countedLine(QStringLiteral("l"));
    db.each(QStringLiteral("SELECT %1, %2, SUM(%3), l.document_id IN (SELECT document_id FROM corrections WHERE "
                           "period < ?3 UNION ALL SELECT s.id FROM documents s JOIN corrections c ON c.document_id = "
                           "s.storno_of WHERE c.period < ?3) FROM ledger_lines l WHERE l.doc_date BETWEEN ?1 AND ?2 "
                           "AND ")
                    .arg(line.debit, line.credit, line.amount)
                + doctype::notClosing(QStringLiteral("l")) + QStringLiteral(" GROUP BY 1, 2, 4"),
            values, [&](const SqlRow &q) {
                (q.integer(3) != 0 ? errors : others).append({q.text(0), q.text(1), Money{q.integer(2)}});
            });

    EquityMoves moves;
    QHash<QString, Money> resultCorrected; // credit positive
    const auto correct = [&](const QString &account, Money amount, bool credited) {
        if (ignored.contains(account))
            return;
        if (earlierAtStart.contains(account))
            resultCorrected[account] += credited ? amount : -amount;
        else
            moves.correct(movedColumns(rows, account, Money{}), amount, credited);
    };
    for (const Sum &e : std::as_const(errors)) {
        correct(e.debit, e.amount, false);
        correct(e.credit, e.amount, true);
    }
    // The earlier years' result stands as profit or as loss by its sign: a correction may move it from one to the other.
    for (auto it = resultCorrected.cbegin(); it != resultCorrected.cend(); ++it) {
        const auto [profit, loss] = earlierColumns(rows, it.key());
        const Money before = earlierAtStart.value(it.key());
        const Money after = before + it.value();
        if (profit > 0)
            moves.errors[profit - 1] += Money{std::max<qint64>(after.cents, 0) - std::max<qint64>(before.cents, 0)};
        if (loss > 0)
            moves.errors[loss - 1] += Money{std::min<qint64>(after.cents, 0) - std::min<qint64>(before.cents, 0)};
        earlierAtStart.insert(it.key(), after);
    }

    QHash<QString, unsigned> columns;
    const auto columnsOf = [&](const QString &account) -> unsigned {
        if (ignored.contains(account))
            return 0;
        auto it = columns.constFind(account);
        if (it == columns.cend())
            it = columns.insert(account, movedColumns(rows, account, earlierAtStart.value(account)));
        return *it;
    };
    const auto read = [&](const QString &debit, const QString &credit, Money amount) {
        moves.read(debit, columnsOf(debit), credit, columnsOf(credit), amount);
    };
    for (const Sum &o : std::as_const(others))
        read(o.debit, o.credit, o.amount);
    if (secondBook)
        db.each(QStringLiteral("SELECT debit_code, credit_code, SUM(amount_cents) FROM book_adjustments WHERE ")
                    + bookadjust::kindIs(bookadjust::Adjust)
                    + QStringLiteral(" AND doc_date BETWEEN ? AND ? GROUP BY debit_code, credit_code"),
                {values.at(0), values.at(1)},
                [&](const SqlRow &q) { read(q.text(0), q.text(1), Money{q.integer(2)}); });
    return moves;
}

} // namespace

EquityStatement StatementForms::equity(const ReportRange &range) const
{
    EquityStatement st;
    st.range = range;
    st.columns = equityColumns();
    st.columns.append(QStringLiteral("Общо собствен капитал"));

    const QList<MapRow> rows = mapRows(db, stmtform::Equity);
    // A storno by reverse entry neither raises nor lowers the owners' columns: it takes back what it reverses.
    const QHash<QString, Amounts> amounts = Reports{db, secondBook}.countedAmounts(range);
    const QSet<QString> ignored = ignoredAccounts(db);
    // What the year's closing entries brought before the range and by its end: the rest is earlier years' result.
    const QDate yearStart(range.from.year(), 1, 1);
    const QHash<QString, Money> closedBefore =
        closedAmounts(db, ReportRange{yearStart, range.from.addDays(-1)}, secondBook);
    const QHash<QString, Money> closedBy = closedAmounts(db, ReportRange{yearStart, range.to}, secondBook);
    Amounts11 opening(11), closing(11), increase(11), decrease(11), result(11), other(11), zero(11);
    QHash<QString, Money> earlierAtStart; // of the accounts whose rows part the result, credit positive
    for (auto it = amounts.cbegin(); it != amounts.cend(); ++it) {
        if (ignored.contains(it.key()))
            continue;
        const Amounts &a = it.value();
        for (const MapRow &row : rowsFor(rows, it.key())) {
            const int n = equityColumn(row.lineCode);
            if (n == 0)
                continue;
            if (resultMeasure(row.measure)) {
                earlierAtStart.insert(it.key(), closedBefore.value(it.key()) - a.opening);
                opening[n - 1] += *resultPart(row.measure, a.opening, closedBefore.value(it.key()));
                closing[n - 1] += *resultPart(row.measure, a.closing(), closedBy.value(it.key()));
                continue;
            }
            opening[n - 1] -= a.opening;
            closing[n - 1] += a.credit - a.opening - a.debit;
            if (n <= 2) {
                increase[n - 1] += a.credit;
                decrease[n - 1] += a.debit;
            }
        }
    }
    result[9] = netResult(incomeStatement(range), false);
    const EquityMoves moves = equityMoves(db, rows, range, secondBook, ignored, earlierAtStart);
    Amounts11 corrected(11), owners(11), revalued(11);
    for (int n = 0; n < 10; ++n) {
        corrected[n] = opening[n] + moves.errors[n];
        // A correction of the owners' columns is no change by the owners.
        increase[n] -= moves.errorsIncrease[n];
        decrease[n] -= moves.errorsDecrease[n];
        owners[n] = increase[n] - decrease[n];
        revalued[n] = moves.raised[n] - moves.lowered[n];
        other[n] = closing[n] - corrected[n] - owners[n] - result[n] - moves.distributed[n] - moves.covered[n]
                   - revalued[n];
    }

    struct Spec {
        const char *code;
        const char *label;
        const Amounts11 *values;
        bool emphasised;
        bool indented;
    };
    const Spec specs[] = {
        {"61610", "Салдо в началото на отчетния период", &opening, true, false},
        {"61620", "Промени в счетоводната политика", &zero, false, false},
        {"61630", "Грешки", &moves.errors, false, false},
        {"61640", "Салдо след промени в счетоводната политика и грешки", &corrected, true, false},
        {"61650", "Изменение за сметка на собствениците", &owners, false, false},
        {"61651", "Увеличение", &increase, false, true},
        {"61652", "Намаление", &decrease, false, true},
        {"61660", "Финансов резултат за текущия период", &result, false, false},
        {"61670", "Разпределение на печалбата", &moves.distributed, false, false},
        {"61671", "в т. ч. за дивиденти", &moves.dividends, false, true},
        {"61680", "Покриване на загуба", &moves.covered, false, false},
        {"61690", "Последващи оценки на активи и пасиви", &revalued, false, false},
        {"61691", "Увеличение", &moves.raised, false, true},
        {"61692", "Намаление", &moves.lowered, false, true},
        {"61710", "Други изменения в собствения капитал", &other, false, false},
        {"61720", "Салдо към края на отчетния период", &closing, true, false},
        {"61730", "Промени от преводи на годишни финансови отчети на предприятия в чужбина", &zero, false, false},
        {"61740", "Собствен капитал към края на отчетния период", &closing, true, false},
    };
    for (const Spec &s : specs)
        st.rows.append(EquityRow{QString::fromLatin1(s.code), QString::fromUtf8(s.label), s.emphasised, s.indented,
                                 withTotal(*s.values)});
    return st;
}

namespace {

// One row of the schedule as it ships.
struct ScheduleSpec {
    const char *code;
    const char *label;
    const char *kind;
    int level;
    const char *line;
    const char *sum;
    bool ifrsOnly;
};

const ScheduleSpec Schedule[] = {
    {"", "I. Нематериални активи", "header", 0, "", "", false},
    {"6110", "Продукти от развойна дейност", "line", 1, "02110", "", false},
    {"6120", "Концесии, патенти, лицензии, търговски марки, програмни продукти и други подобни права и активи", "line",
     1, "02120", "", false},
    {"6130", "Търговска репутация", "line", 1, "02130", "", false},
    {"6140", "Предоставени аванси и нематериални активи в процес на изграждане", "line", 1, "02140", "", false},
    {"6101", "Активи с право на ползване по оперативен лизинг (само за предприятията, прилагащи МСС)", "line", 1,
     "02150", "", true},
    {"6100", "Общо за група I", "total", 0, "", "6110 6120 6130 6140 6101", false},
    {"", "II. Дълготрайни материални активи", "header", 0, "", "", false},
    {"6210", "Земи и сгради", "total", 1, "", "6211 6212", false},
    {"6211", "Земи", "line", 2, "02211", "", false},
    {"6212", "Сгради", "line", 2, "02212", "", false},
    {"6220", "Машини, производствено оборудване и апаратура", "line", 1, "02220", "", false},
    {"6230", "Съоръжения и други", "line", 1, "02230", "", false},
    {"6240", "Предоставени аванси и дълготрайни материални активи в процес на изграждане", "line", 1, "02240", "",
     false},
    {"6201", "Активи с право на ползване по оперативен лизинг (само за предприятията, прилагащи МСС)", "line", 1,
     "02250", "", true},
    {"6200", "Общо за група II", "total", 0, "", "6210 6220 6230 6240 6201", false},
    {"", "III. Дългосрочни финансови активи", "header", 0, "", "", false},
    {"6351", "Акции и дялове в предприятия от група", "line", 1, "02310", "", false},
    {"6352", "Предоставени заеми на предприятия от група", "line", 1, "02320", "", false},
    {"6353", "Акции и дялове в асоциирани и смесени предприятия", "line", 1, "02330", "", false},
    {"6354", "Предоставени заеми, свързани с асоциирани и смесени предприятия", "line", 1, "02340", "", false},
    {"6355", "Дългосрочни инвестиции", "line", 1, "02350", "", false},
    {"6356", "Други заеми", "line", 1, "02360", "", false},
    {"6357", "Изкупени собствени акции", "line", 1, "02370", "", false},
    {"6350", "Общо за група III", "total", 0, "", "6351 6352 6353 6354 6355 6356 6357", false},
    {"6360", "IV. Отсрочени данъци", "line", 0, "02400", "", false},
    {"6000", "Общо нетекущи (дълготрайни) активи (I+II+III+IV)", "total", 0, "", "6100 6200 6350 6360", false},
};

// The schedule's columns 1–3, 5, 6, 8–10, 12 and 13 of one line, in that order.
using Sums = std::array<Money, 10>;
enum Slot { GrossOpening, Added, Left, ValueUp, ValueDown, DepOpening, Charged, WrittenOff, DepUp, DepDown };

void addSpread(QHash<QString, Sums> &sums, Slot slot, Money amount, const QHash<QString, Money> &weights,
               const QList<MapRow> &rows, const QString &fallback)
{
    const QHash<QString, Money> parts = spread(amount, weights, rows, fallback);
    for (auto it = parts.cbegin(); it != parts.cend(); ++it)
        sums[it.key()][size_t(slot)] += it.value();
}

// An account's gross value on a line: its value there at the start and at the end, what came in and what its
// revaluations raised and lowered; what left the line is the rest.
void addGross(Sums &s, Money opening, Money added, Money up, Money down, Money closing)
{
    s[GrossOpening] += opening;
    s[Added] += added;
    s[ValueUp] += up;
    s[ValueDown] += down;
    s[Left] += opening + added + up - down - closing;
}

} // namespace

QList<AssetScheduleRow> StatementForms::nonCurrentAssets(const ReportRange &range) const
{
    const bool withIfrs = ifrs();
    const QList<MapRow> rows = mapRows(db, stmtform::BalanceSheet);
    // A storno by reverse entry adds nothing to a turnover: what it cancels neither came in nor left, was neither
    // charged nor written off.
    const QHash<QString, Amounts> amounts = Reports{db, secondBook}.countedAmounts(range);
    const QSet<QString> ignored = ignoredAccounts(db);
    QHash<QString, Money> balances;
    for (auto it = amounts.cbegin(); it != amounts.cend(); ++it) {
        if (!ignored.contains(it.key()))
            balances.insert(it.key(), it.value().closing());
    }
    const RegisterDepreciation held = registerDepreciation(db, range);
    const LoanService loans{db, QString()};
    const QDate start = range.from.addDays(-1);
    QHash<QString, Sums> sums;
    for (auto it = amounts.cbegin(); it != amounts.cend(); ++it) {
        const QString &account = it.key();
        const Amounts &a = it.value();
        const QList<MapRow> found = rowsFor(rows, account, balanceRow);
        // Loans given stand by their term: the part due after a year on the claim row's line.
        std::optional<Money> claimedBefore;
        std::optional<Money> claimedAfter;
        if (std::any_of(found.cbegin(), found.cend(), [](const MapRow &r) { return claimMeasure(r.measure); })) {
            claimedBefore = loans.principalDueAfter(account, start, start.addYears(1), LoanSide::Claims);
            claimedAfter = loans.principalDueAfter(account, range.to, range.to.addYears(1), LoanSide::Claims);
        }
        const auto [up, down] = held.revalued.value(account);
        for (const MapRow &row : found) {
            if (row.measure == stmtmeasure::Balance) {
                addGross(sums[row.lineCode], claimedBefore ? Money{} : a.opening,
                         claimedAfter ? Money{} : a.debit - up, up, down, claimedAfter ? Money{} : a.closing());
            } else if (row.measure == stmtmeasure::ClaimAfterYear) {
                addGross(sums[row.lineCode], *claimPart(row.measure, a.opening, claimedBefore),
                         claimedAfter ? a.debit : Money{}, {}, {}, *claimPart(row.measure, a.closing(), claimedAfter));
            } else if (row.measure == stmtmeasure::Depreciation) {
                // Each asset of the register on its own line; what the register does not explain is spread.
                Sums registered{};
                for (const AssetDepreciation &asset : held.assets) {
                    if (asset.depreciation != account)
                        continue;
                    const QString line = balanceLine(rows, asset.account);
                    Sums &s = sums[line.isEmpty() ? row.lineCode : line];
                    const Money parts[] = {asset.before, asset.charged, asset.writtenOff, asset.raised, asset.lowered};
                    for (int i = 0; i < 5; ++i) {
                        s[size_t(DepOpening + i)] += parts[i];
                        registered[size_t(DepOpening + i)] += parts[i];
                    }
                }
                const QHash<QString, Money> weights = assetWeights(db, rows, account, row.lineCode, range.to, balances);
                addSpread(sums, DepOpening, -a.opening - registered[DepOpening], weights, rows, row.lineCode);
                addSpread(sums, Charged, a.credit - registered[Charged] - registered[DepUp], weights, rows,
                          row.lineCode);
                addSpread(sums, WrittenOff, a.debit - registered[WrittenOff] - registered[DepDown], weights, rows,
                          row.lineCode);
            }
        }
    }

    QList<AssetScheduleRow> list;
    QHash<QString, qsizetype> position;
    for (const ScheduleSpec &s : Schedule) {
        if (s.ifrsOnly && !withIfrs)
            continue;
        AssetScheduleRow r{QString::fromLatin1(s.code), QString::fromUtf8(s.label), QString::fromLatin1(s.kind),
                           s.level, QList<Money>(15)};
        const QString line = QString::fromLatin1(s.line);
        if (!line.isEmpty() && sums.contains(line)) {
            const Sums &v = sums[line];
            static constexpr int columns[] = {0, 1, 2, 4, 5, 7, 8, 9, 11, 12};
            for (size_t i = 0; i < v.size(); ++i)
                r.values[columns[i]] = v[i];
        }
        if (!r.code.isEmpty())
            position.insert(r.code, list.size());
        list.append(r);
    }
    for (const char *code : {"6210", "6100", "6200", "6350", "6000"}) {
        const auto at = position.constFind(QString::fromLatin1(code));
        if (at == position.cend())
            continue;
        QList<Money> sum(15);
        for (const ScheduleSpec &s : Schedule) {
            if (qstrcmp(s.code, code) != 0)
                continue;
            for (const QString &part : QString::fromLatin1(s.sum).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const auto from = position.constFind(part);
                if (from == position.cend())
                    continue;
                for (int i = 0; i < 15; ++i)
                    sum[i] += list.at(*from).values.at(i);
            }
        }
        list[*at].values = sum;
    }
    for (AssetScheduleRow &r : list) {
        if (r.kind == QLatin1String("header"))
            continue;
        QList<Money> &v = r.values;
        v[3] = v[0] + v[1] - v[2];
        v[6] = v[3] + v[4] - v[5];
        v[10] = v[7] + v[8] - v[9];
        v[13] = v[10] + v[11] - v[12];
        v[14] = v[6] - v[13];
    }
    return list;
}

} // namespace tuvel
