/*
 * Builds the analysis tables: saved reports, month and year comparisons, the dashboard, the cash
 * forecast and the segments. A view name is looked up in one table of builders, and the chosen
 * builder reads its services through the Context and returns a finished Table; nothing is kept
 * between calls. The view's parameter picks the variant, such as a report's id or the kind of
 * segment. Bars are drawn through the style text of a cell, so builders with bars first find the
 * largest amount and then make the rows.
 */
#include "views/analysisviews.h"

#include "core/ledger.h"
#include "core/plural.h"
#include "core/referencerepository.h"
#include "services/analysis.h"
#include "services/analytics.h"
#include "services/cashaccounts.h"
#include "services/projects.h"
#include "services/receivables.h"
#include "services/segments.h"
#include "services/statementforms.h"
#include "views/reportviews.h"
#include "views/viewrows.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace tuvel::views {

// Makes the style of a cell with a proportional bar. An amount of 50 against a scale of 200 gives
// "right bar:25" followed by the style. Signs are dropped, so a loss gets a bar as long as an
// equal profit and the caller's style has to tell them apart. A zero scale gives an empty bar
// instead of a division by zero, and an amount above the scale stops at 100.
QString bar(Money amount, Money scale, const QString &style)
{
    qint64 share = 0;
    if (scale.cents != 0)
        share = std::clamp<qint64>(mulDivRound(std::abs(amount.cents), 100, std::abs(scale.cents)), 0, 100);
    return QStringLiteral("right bar:%1 %2").arg(share).arg(style);
}

namespace {

const QString Right = QStringLiteral("right");
const QString Dot = QStringLiteral(" \u00b7 ");

QString money(Money m)
{
    return m.toString();
}

// Pads the month to two digits, so March reads "03" before the year.
QString monthColumn(int month, int year)
{
    return QStringLiteral("%1.%2").arg(month, 2, 10, QLatin1Char('0')).arg(year);
}

// ---- Report builder

QString describeSpec(const ReportBuilder &builder, const ReportSpec &spec, bool groups)
{
    // The same search serves the grouping fields and the measures; the flag picks the list of
    // titles and the matching keys. The titles come out in the order of the saved report. A key
    // that has no title is left out, so the description never shows a raw key.
    const QList<std::pair<QString, QString>> titles = groups ? builder.fields() : ReportBuilder::measures();
    QStringList out;
    for (const QString &key : groups ? spec.groups : spec.measures) {
        const auto found = std::find_if(titles.cbegin(), titles.cend(), [&](const auto &p) { return p.first == key; });
        if (found != titles.cend() && !found->second.isEmpty())
            out.append(found->second);
    }
    return out.join(QStringLiteral(", "));
}

QString filtersOf(const Context &ctx, const ReportSpec &spec)
{
    // Only the filters that are set are described. Texts are simplified first, so one made of
    // spaces alone counts as not set.
    QStringList parts;
    if (!spec.accounts.simplified().isEmpty())
        parts.append(QStringLiteral("сметки ") + spec.accounts.simplified());
    if (!spec.counters.simplified().isEmpty())
        parts.append(QStringLiteral("срещу ") + spec.counters.simplified());
    if (spec.partner > 0)
        parts.append(ReferenceRepository(ctx.db).partner(spec.partner).value_or(Partner{}).name);
    if (!spec.docType.isEmpty())
        parts.append(QStringLiteral("документи ") + spec.docType);
    if (!spec.text.simplified().isEmpty())
        parts.append(QStringLiteral("съдържа „%1“").arg(spec.text.simplified()));
    return parts.join(Dot);
}

// Report amounts arrive as bare integers whose meaning depends on the measure: 1234 is either 1234
// lines or an amount of 1234 cents.
QString measureText(qint64 amount, bool count)
{
    return count ? QString::number(amount) : Money{amount}.toString();
}

// A count of lines is no amount: the second report currency leaves it.
QString measureStyle(bool count)
{
    return count ? Right + QLatin1Char(' ') + NotAmount : Right;
}

// The saved reports with their groups, measures and filters in words. This is also what
// reportBuilderView shows when its parameter names no report that can be loaded.
Table reportList(const Context &ctx, const ReportBuilder &builder)
{
    Table t;
    t.title = QStringLiteral("Генератор на справки");
    t.subtitle = QStringLiteral("справки по счетоводните записвания, които сами подреждате и запазвате");
    t.emptyText = QStringLiteral("Няма запазени справки. „Нова справка“ създава първата.");
    t.buttons = {HeaderButton{QStringLiteral("Нова справка"), QStringLiteral("form:report:new"), true},
                 HeaderButton{QStringLiteral("Графици за изпращане"), QStringLiteral("go:rep.sch"), false}};
    t.columns = {column(QStringLiteral("Справка"), 0), column(QStringLiteral("Групирана по"), 280),
                 column(QStringLiteral("Суми"), 220), column(QStringLiteral("Само за"), 300)};
    for (const ReportSpec &spec : builder.templates()) {
        Row r = row({cell(spec.name, QStringLiteral("bold")), cell(describeSpec(builder, spec, true)),
                     cell(describeSpec(builder, spec, false), QStringLiteral("muted")),
                     cell(filtersOf(ctx, spec), QStringLiteral("muted"))},
                    QStringLiteral("report:%1").arg(spec.id));
        // The link adds the report's id to the view name, and reportBuilderView reads it back to
        // open the report itself.
        r.link = QStringLiteral("rep.q:%1").arg(spec.id);
        t.rows.append(r);
    }
    return t;
}

// Runs one saved report for the period and lays out its group columns, then its measure columns.
// The rows and the total have to follow that same order.
Table reportTable(const Context &ctx, const ReportBuilder &builder, const ReportSpec &spec)
{
    const ReportRange range = reportRange(ctx);
    const ReportResult result = builder.run(spec, range);
    const QString filters = filtersOf(ctx, spec);
    Table t;
    t.title = spec.name;
    t.subtitle = range.label() + (filters.isEmpty() ? QString() : Dot + filters);
    t.emptyText = QStringLiteral("Няма записвания за периода, които отговарят на справката.");
    t.buttons = {HeaderButton{QStringLiteral("Промени"), QStringLiteral("form:report:%1").arg(spec.id), false},
                 HeaderButton{QStringLiteral("Изпращай по график"),
                              QStringLiteral("form:repsched:new:rep.q:%1").arg(spec.id), false},
                 HeaderButton{QStringLiteral("Изтрий"), QStringLiteral("form:reportdel:%1").arg(spec.id), false}};
    // A definition that cannot run says why, so that "Промени" can mend it.
    if (spec.damaged)
        t.chips.append(Chip{QStringLiteral("Записът на справката е повреден: „Промени“ я определя наново."), true});
    else if (const QString problem = builder.problem(spec); !problem.isEmpty())
        t.chips.append(Chip{problem, true});

    for (qsizetype i = 0; i < result.groupTitles.size(); ++i)
        t.columns.append(column(result.groupTitles.at(i), i == 0 ? 0 : 220, 1));
    for (const QString &title : result.measureTitles)
        t.columns.append(column(title, 150, 0, true));

    // One style per measure, worked out once and used by the rows and the total alike. The
    // amounts, the totals and the count flags are all read by the same index, so they must keep
    // the order of the measures.
    QStringList styles;
    for (const bool count : result.countFlags)
        styles.append(measureStyle(count));
    for (const ReportRow &r : result.rows) {
        QList<Cell> cells;
        for (qsizetype i = 0; i < r.values.size(); ++i)
            cells.append(cell(r.values.at(i), i == 0 ? QStringLiteral("bold") : QString()));
        for (qsizetype i = 0; i < r.amounts.size(); ++i)
            cells.append(cell(measureText(r.amounts.at(i), result.countFlags.at(i)), styles.at(i)));
        Row out = row(cells);
        // A row that stands for a document opens the document, even if it also names an account; a
        // row with only an account leads to that account's ledger.
        if (r.documentId > 0)
            out.docId = r.documentId;
        else if (!r.account.isEmpty())
            out.link = QStringLiteral("rep.gl:") + r.account;
        t.rows.append(out);
    }
    if (!result.rows.isEmpty()) {
        // The label takes the first group column and the loop fills the other group columns with
        // empty cells, so the sums land under their measures. Two groups and one measure give the
        // label, an empty cell and the sum.
        QList<Cell> cells{cell(QStringLiteral("Общо"))};
        for (qsizetype i = 1; i < result.groupTitles.size(); ++i)
            cells.append(cell({}));
        for (qsizetype i = 0; i < result.totals.size(); ++i)
            cells.append(cell(measureText(result.totals.at(i), result.countFlags.at(i)), styles.at(i)));
        t.rows.append(totalRow(cells));
    }
    return t;
}

// ---- Dashboard

void dashRow(Table &t, const QString &label, const QString &value, const QString &comparison, const QString &shareStyle,
             const QString &link = {})
{
    // The last cell has no text of its own: the bar is carried by its style. The value stands
    // second, and dashboardView relies on that place when it restyles the ratios.
    Row r = row({cell(label), cell(value, QStringLiteral("right bold")), cell(comparison, QStringLiteral("muted")),
                 cell(QString(), shareStyle)});
    r.link = link;
    t.rows.append(r);
}

// A row for an amount of the period with the year to date beside it. The bar measures the period's
// amount only, and a negative one is drawn as a warning.
void figure(Table &t, const QString &label, Money amount, Money yearToDate, Money scale)
{
    dashRow(t, label, money(amount), QStringLiteral("от 01.01: %1").arg(money(yearToDate)),
            bar(amount, scale, amount.cents < 0 ? QStringLiteral("warn") : QStringLiteral("ok")));
}

// Ratios are held in millionths. In days, 45 000 000 becomes 45; otherwise 1 500 000 divided by 10
// 000 gives 150 hundredths, and Money serves merely to print them with two decimals. A ratio
// without a value shows a dash rather than a zero.
QString ratioText(const Ratio &r)
{
    if (!r.value)
        return QString(Dash);
    if (r.unit == QStringLiteral("дни"))
        return countOf(roundedDivide(r.value->micros, 1'000'000), QStringLiteral("ден"), QStringLiteral("дни"));
    const QString text = Money{roundedDivide(r.value->micros, 10'000)}.toString();
    return r.unit.isEmpty() ? text : text + QLatin1Char(' ') + r.unit;
}

// ---- Segments

struct Breakdown {
    // Partner and Item need nothing further; for Dimension the field below holds the id, and 0
    // there means that none was found to show.
    enum Kind { Partner, Item, Dimension } kind = Dimension;
    qint64 dimension = 0;
    QString ending;
    bool projects = false;
};

// Turns the view's parameter into the split to show and the ending of the title. The projects
// dimension is handed in because "prj" selects it and the default choice avoids it.
Breakdown breakdownOf(const Context &ctx, qint64 projects)
{
    Breakdown b;
    if (ctx.param == QLatin1String("partner")) {
        b.kind = Breakdown::Partner;
        b.ending = QStringLiteral("по клиенти и доставчици");
        return b;
    }
    if (ctx.param == QLatin1String("item")) {
        b.kind = Breakdown::Item;
        b.ending = QStringLiteral("по стоки и услуги");
        return b;
    }
    // Reached only when the parameter is neither "partner" nor "item"; those two return above
    // without reading the dimensions.
    const QList<Dimension> active = AnalyticsService{ctx.db, ctx.user}.dimensions(true);
    if (ctx.param == QLatin1String("prj")) {
        b.projects = true;
        b.dimension = projects;
    } else if (ctx.param.startsWith(QLatin1String("dim:"))) {
        // For "dim:7" the text after the four characters of the prefix is 7. Text that is not a
        // number gives 0, which leads to an empty table and not to some other dimension.
        bool ok = false;
        const qint64 id = ctx.param.mid(4).toLongLong(&ok);
        b.dimension = ok ? id : 0;
    } else {
        // Without a known parameter the first dimension other than the projects one is taken,
        // since projects have a button of their own. With none left the id is 0.
        const auto first = std::find_if(active.cbegin(), active.cend(), [&](const Dimension &d) { return d.id != projects; });
        b.dimension = first != active.cend() ? first->id : 0;
    }
    // The title takes the dimension's name when it is in the list, and otherwise falls back to a
    // general ending for projects or centres.
    const auto named = std::find_if(active.cbegin(), active.cend(), [&](const Dimension &d) { return d.id == b.dimension; });
    if (b.dimension >= 1 && named != active.cend())
        b.ending = QStringLiteral("по „%1“").arg(named->name);
    else
        b.ending = b.projects ? QStringLiteral("по проекти") : QStringLiteral("по центрове");
    return b;
}

// The result as a percentage of revenue, in hundredths of a percent until Money prints it: 2500
// cents on 10000 cents of revenue gives 2500, shown as 25 % with two decimals. Dividing by the
// absolute revenue keeps the sign of the result, and without revenue there is no margin, only a
// dash.
QString marginText(Money result, Money revenue)
{
    if (revenue.cents == 0)
        return QString(Dash);
    return Money{mulDivRound(result.cents, 10000, std::abs(revenue.cents))}.toString() + QStringLiteral(" %");
}

// The table is built at the first call and kept. A view added here also has to be added to
// analysisNames(), which lists the same names by hand.
const QHash<QString, Builder> &analysisBuilders()
{
    static const QHash<QString, Builder> builders = {
        {QStringLiteral("q"), reportBuilderView},       {QStringLiteral("cmp"), comparisonView},
        {QStringLiteral("kpi"), dashboardView},         {QStringLiteral("cff"), cashForecastView},
        {QStringLiteral("seg"), segmentsView},
    };
    return builders;
}

Builder analysisView(const keys::ViewKey &key)
{
    return analysisBuilder(key.name);
}

QStringList analysisNames()
{
    return {QStringLiteral("cff"), QStringLiteral("cmp"), QStringLiteral("kpi"), QStringLiteral("q"),
            QStringLiteral("seg")};
}

// A saved report, the segments, the comparison, the ratios and the cash flow forecast read the whole range.
bool analysisHeavy(const keys::ViewKey &key)
{
    return key.name != QLatin1String("q") || !key.param.isEmpty();
}

} // namespace

// An unknown name gives an empty Builder, which the caller has to test before calling it.
Builder analysisBuilder(const QString &name)
{
    return analysisBuilders().value(name);
}

Domain analysisDomain()
{
    return {"analysis", {{"rep", analysisView, nullptr, analysisNames, analysisHeavy}}, {}};
}

// A parameter is taken as the id of a saved report. If it is not a number, or no report loads
// under it, the list of reports is shown instead of an error.
Table reportBuilderView(const Context &ctx)
{
    const ReportBuilder builder(ctx.db, ctx.user);
    if (!ctx.param.isEmpty()) {
        bool ok = false;
        const qint64 id = ctx.param.toLongLong(&ok);
        if (const std::optional<ReportSpec> spec = ok ? builder.load(id) : std::nullopt)
            return reportTable(ctx, builder, *spec);
    }
    return reportList(ctx, builder);
}

// Gathers the main figures as of the period's last day: cash, open items, the income statement,
// ratios and monthly revenue. Each section takes its own scale for its bars, so bar lengths
// compare only within a section.
Table dashboardView(const Context &ctx)
{
    const ReportRange period = reportRange(ctx);
    const QDate asOf = period.to;
    // The comparison range runs from the first of January of the year in which the period ends.
    const ReportRange ytd{QDate(asOf.year(), 1, 1), asOf};
    Table t;
    t.title = QStringLiteral("Табло с показатели");
    t.subtitle = QStringLiteral("към %1").arg(date(asOf));
    t.buttons = {HeaderButton{QStringLiteral("Прогноза за парите"), QStringLiteral("go:rep.cff"), false},
                 HeaderButton{QStringLiteral("Коефициенти"), QStringLiteral("go:fs.rat"), false}};
    t.columns = {column(QStringLiteral("Показател"), 0, 1), column(QStringLiteral("Стойност"), 170, 0, true),
                 column(QStringLiteral("За сравнение"), 240, 1), column(QStringLiteral("Дял"), 240, 0, true)};

    // Money on the bank and cash accounts, one row per chart account.
    t.rows.append(section(QStringLiteral("Парични средства")));
    const Ledger ledger(ctx.db);
    QList<std::pair<QString, Money>> balances;
    QSet<QString> taken;
    Money total;
    Money scale;
    // The balance is read per chart account, and several cash accounts may share one. Without the
    // set of codes already taken the same balance would be listed and added twice; the first
    // account met gives the row its name. POS accounts are left out.
    for (const CashAccount &a : CashAccountService{ctx.db, ctx.user}.accounts(QString(), true)) {
        if (a.isPos() || taken.contains(a.accountCode))
            continue;
        taken.insert(a.accountCode);
        const Money b = ledger.balance(a.accountCode, asOf);
        balances.append({a.name, b});
        total += b;
        // The scale must be complete before the first row is made, so the balances are collected
        // here and written in the loop after.
        scale = std::max(scale, Money{std::abs(b.cents)});
    }
    for (const auto &[name, b] : balances)
        dashRow(t, name, money(b), {}, bar(b, scale, b.cents < 0 ? QStringLiteral("warn") : QStringLiteral("ok")));
    dashRow(t, QStringLiteral("Общо парични средства"), money(total), {}, QStringLiteral("right muted"));

    // Receivables and payables with their overdue part.
    t.rows.append(section(QStringLiteral("Вземания и задължения")));
    const ReceivablesService receivables{ctx.db, ctx.user};
    for (const SettlementSide side : {SettlementSide::Receivable, SettlementSide::Payable}) {
        // Overdue is the sum of the four late groups; what is not yet due enters only the open
        // amount. With 1000 open and 250 overdue the bar shows 25.
        Money open;
        Money overdue;
        for (const AgeingRow &r : receivables.ageing(side, asOf)) {
            open += r.total();
            overdue += r.upTo30 + r.upTo60 + r.upTo90 + r.over90;
        }
        const bool customers = side == SettlementSide::Receivable;
        dashRow(t, customers ? QStringLiteral("Вземания от клиенти") : QStringLiteral("Задължения към доставчици"),
                money(open), {}, QStringLiteral("right muted"),
                customers ? QStringLiteral("sales.age") : QStringLiteral("buy.age"));
        dashRow(t, QStringLiteral("   в т. ч. просрочени"), money(overdue),
                overdue.cents != 0 ? QStringLiteral("от тях с изтекъл срок") : QStringLiteral("няма просрочие"),
                bar(overdue, open, QStringLiteral("warn")));
    }

    // Revenue, expenses and result of the period against the year to date.
    t.rows.append(section(QStringLiteral("Приходи, разходи и резултат")));
    // Revenue and expenses are read from rows of the income statement by their codes. The year to
    // date takes the same codes, so a change to one has to be made in the other too, or the two
    // figures in a row stop being comparable.
    const StatementForms statements{ctx.db, ctx.user, false};
    const FormStatement p = statements.incomeStatement(period);
    const FormStatement y = statements.incomeStatement(ytd);
    const Money revenue = p.amount(QStringLiteral("18000"));
    const Money expenses = p.amount(QStringLiteral("13000")) + p.amount(QStringLiteral("14200"));
    // The larger of the two sets the scale for all three figures, so their bars compare. Revenue
    // of 800 and expenses of 1000 give bars of 80 and 100, and a result of -200 gives 20, drawn as
    // a warning.
    const Money plScale = expenses > revenue ? expenses : revenue;
    figure(t, QStringLiteral("Приходи за периода"), revenue, y.amount(QStringLiteral("18000")), plScale);
    figure(t, QStringLiteral("Разходи за периода"), expenses,
           y.amount(QStringLiteral("13000")) + y.amount(QStringLiteral("14200")), plScale);
    figure(t, QStringLiteral("Резултат за периода"), statements.netResult(p, false), statements.netResult(y, false),
           plScale);

    // Five ratios of the year to date.
    t.rows.append(section(QStringLiteral("Коефициенти от началото на годината")));
    // Ratios are picked by their title, so this text must match the titles the statements give. A
    // ratio whose title is changed there drops out of the dashboard without a message.
    static const QStringList kept = {QStringLiteral("Обща ликвидност"), QStringLiteral("Бърза ликвидност"),
                                     QStringLiteral("Рентабилност на приходите от продажби"),
                                     QStringLiteral("Финансова автономност"),
                                     QStringLiteral("Събиране на вземанията от клиенти")};
    for (const Ratio &r : statements.ratios(ytd)) {
        if (kept.contains(r.title)) {
            dashRow(t, r.title, ratioText(r), r.formula, QStringLiteral("right muted"), QStringLiteral("fs.rat"));
            t.rows.last().cells[1].style += QLatin1Char(' ') + NotAmount; // a ratio is no amount
        }
    }

    // Revenue of the last six months.
    t.rows.append(section(QStringLiteral("Приходи по месеци")));
    // Thirteen places let the month number serve as the index, with January at 1.
    QList<Money> months(13);
    const QHash<QString, Turnover> monthly = monthlyTurnovers(ctx.db, asOf.year());
    for (auto it = monthly.cbegin(); it != monthly.cend(); ++it) {
        bool ok = false;
        // The keys begin with a two-digit month, as in "03|701", so the first two characters give
        // 3. All accounts of a month are added into the same place.
        const int m = it.key().left(2).toInt(&ok, 10);
        if (ok && m >= 0 && m <= 12)
            months[m] += it->revenue;
        else if (!ok)
            months[0] += it->revenue;
    }
    // The scale is the best month since January, also when that month is no longer among those
    // shown, so the longest visible bar may stay below 100. Starting from zero, it ignores months
    // with negative revenue.
    Money monthScale;
    for (int m = 1; m <= asOf.month(); ++m)
        monthScale = std::max(monthScale, months.at(m));
    // At most six months, and only of this year: in August the rows run from March to August, in
    // February just January and February.
    for (int m = std::max(1, asOf.month() - 5); m <= asOf.month(); ++m)
        dashRow(t, monthColumn(m, asOf.year()), money(months.at(m)), {}, bar(months.at(m), monthScale, QStringLiteral("ok")));
    return t;
}

// Two tables in one view: the parameter "y" compares the period with the previous year, and
// anything else shows the months of the current year by account.
Table comparisonView(const Context &ctx)
{
    Table t;
    if (ctx.param != QLatin1String("y")) {
        const int year = ctx.period.year();
        const int last = ctx.period.month();
        // Six month columns at most: for August they begin in March, for April in January. The
        // months before them are not shown but still count in the last column.
        const int first = std::max(1, last - 5);
        const QHash<QString, Turnover> monthly = monthlyTurnovers(ctx.db, year);
        const QHash<QString, QString> names = ReferenceRepository(ctx.db).accountNames();
        QStringList codes;
        {
            // An account returns once for each month it has turnover in, so "02|701" and "03|701"
            // must give 701 a single time. The set keeps the codes unique.
            QSet<QString> seen;
            for (auto it = monthly.cbegin(); it != monthly.cend(); ++it) {
                const QString code = it.key().mid(it.key().indexOf(QLatin1Char('|')) + 1);
                if (!seen.contains(code)) {
                    seen.insert(code);
                    codes.append(code);
                }
            }
            // A QHash has no fixed order, so without the sort the rows could change places from
            // one run to the next.
            std::sort(codes.begin(), codes.end());
        }
        t.title = QStringLiteral("Приходи и разходи по месеци");
        t.subtitle = QStringLiteral("%1 г.").arg(year) + Dot + QStringLiteral("последните месеци до текущия и от началото на годината");
        t.emptyText = QStringLiteral("През %1 г. няма приходи и разходи.").arg(year);
        t.buttons = {HeaderButton{QStringLiteral("Спрямо предходната година"), QStringLiteral("go:rep.cmp:y"), false}};
        t.columns = {column(QStringLiteral("Сметка"), 0, 1)};
        for (int m = first; m <= last; ++m)
            t.columns.append(column(monthColumn(m, year), 112, 0, true));
        t.columns.append(column(QStringLiteral("От 01.01"), 130, 0, true));

        // Indexed by month number from 1 to the last month. Over the two passes it gathers revenue
        // less expenses for the closing row.
        QList<Money> result(last + 1);
        // Revenue comes first and expenses second, over the same accounts. The first pass takes
        // only codes that begin with 7; the second takes all, so an income account can appear in
        // both sections, first with its revenue and then with its cost.
        for (const bool revenuePass : {true, false}) {
            QList<Money> totals(last + 1);
            QList<Row> pending;
            // The expenses take an income account too, with the cost of the stock it took out.
            for (const QString &code : codes) {
                const bool income = code.startsWith(QLatin1Char('7'));
                if (revenuePass && !income)
                    continue;
                QString title = code + QLatin1Char(' ') + names.value(code);
                if (!revenuePass && income)
                    title += QStringLiteral(" — балансова стойност на продаденото");
                Row r = row({cell(title)});
                r.link = QStringLiteral("rep.gl:") + code;
                Money sum;
                for (int m = 1; m <= last; ++m) {
                    // The key has to be built exactly as the turnovers' own, with the month padded
                    // to two digits. A month without turnover gives a default Turnover, so the row
                    // keeps its cell, left empty when the amount is zero.
                    const Turnover month =
                        monthly.value(QStringLiteral("%1|%2").arg(m, 2, 10, QLatin1Char('0')).arg(code));
                    const Money amount = revenuePass ? month.revenue : month.cost;
                    totals[m] += amount;
                    sum += amount;
                    // Earlier months have entered the sums by now and only lack a cell. The year
                    // column may therefore exceed the sum of the months on screen.
                    if (m >= first)
                        r.cells.append(cell(amount.cents != 0 ? money(amount) : QString(), Right));
                }
                r.cells.append(cell(money(sum), QStringLiteral("right bold")));
                // An account that nets to nothing over the year has no row; its months still count in the totals.
                if (sum.cents != 0)
                    pending.append(r);
            }
            // Without rows the pass adds neither a heading nor a total.
            if (pending.isEmpty())
                continue;
            t.rows.append(section(revenuePass ? QStringLiteral("Приходи") : QStringLiteral("Разходи")));
            t.rows.append(pending);
            Row total = row({cell(revenuePass ? QStringLiteral("Общо приходи") : QStringLiteral("Общо разходи"),
                                  QStringLiteral("bold"))});
            // This amount hides the year number of the enclosing block up to the end of the pass.
            Money year;
            for (int m = 1; m <= last; ++m) {
                if (m >= first)
                    total.cells.append(cell(money(totals.at(m)), QStringLiteral("right bold")));
                year += totals.at(m);
                // Expenses enter with a minus, so revenue of 900 and expenses of 700 leave 200 for
                // the month.
                result[m] += revenuePass ? totals.at(m) : -totals.at(m);
            }
            total.cells.append(cell(money(year), QStringLiteral("right bold")));
            t.rows.append(total);
        }
        // The closing row is added only when at least one section was written, so a year without
        // any leaves the table empty and emptyText applies.
        if (!t.rows.isEmpty()) {
            QList<Cell> cells{cell(QStringLiteral("Резултат"))};
            Money sum;
            for (int m = 1; m <= last; ++m) {
                if (m >= first)
                    cells.append(cell(money(result.at(m)), result.at(m).cents < 0 ? QStringLiteral("right warn") : Right));
                sum += result.at(m);
            }
            cells.append(cell(money(sum), sum.cents < 0 ? QStringLiteral("right warn") : Right));
            t.rows.append(totalRow(cells));
        }
        return t;
    }

    // The statement brings both periods itself: each line holds the current and the previous
    // amount, and the range compared with is the one the statement gives.
    const FormStatement pl = StatementForms{ctx.db, ctx.user, false}.incomeStatement(reportRange(ctx));
    t.title = QStringLiteral("Сравнение с предходната година");
    t.subtitle = pl.range.label() + QStringLiteral(" спрямо ") + pl.previousRange.label();
    t.buttons = {HeaderButton{QStringLiteral("По месеци"), QStringLiteral("go:rep.cmp"), false}};
    t.columns = {column(QStringLiteral("Приходи и разходи"), 0, 1), column(QStringLiteral("Текущ период"), 150, 0, true),
                 column(QStringLiteral("Предходна година"), 150, 0, true), column(QStringLiteral("Изменение"), 150, 0, true),
                 column(QStringLiteral("%"), 90, 0, true)};
    for (const FormLine &line : pl.lines) {
        // Only top-level headers become section headings; deeper ones are dropped, and no header
        // reaches the amount columns.
        if (line.kind == QLatin1String("header")) {
            if (line.level == 0)
                t.rows.append(section(line.label));
            continue;
        }
        // Keeps the comparison short: detail lines, lines below the second level and lines that
        // are zero in both periods are left out.
        if (line.kind == QLatin1String("detail") || line.level > 2
            || (line.current.cents == 0 && line.previous.cents == 0))
            continue;
        const bool total = line.kind == QLatin1String("total");
        const Money change = line.current - line.previous;
        // The change in percent of the previous amount: from 200 to 250 gives 25 %. Dividing by
        // the absolute value keeps the sign of the change, so going from -100 to 50 reads as 150 %
        // up. With nothing in the previous year there is no percentage, only a dash.
        const QString percent = line.previous.cents == 0
                                    ? QString(Dash)
                                    : Money{mulDivRound(change.cents, 10000, std::abs(line.previous.cents))}.toString()
                                          + QStringLiteral(" %");
        t.rows.append(row({cell(line.label, total ? QStringLiteral("bold") : QString()),
                           cell(money(line.current), total ? QStringLiteral("right bold") : Right),
                           cell(money(line.previous), QStringLiteral("right muted")),
                           cell(money(change), change.cents < 0 ? QStringLiteral("right warn") : Right),
                           cell(percent, QStringLiteral("right muted"))}));
    }
    return t;
}

Table cashForecastView(const Context &ctx)
{
    // The eight is also written out in words in the subtitle and in the total row, so all three
    // have to change together.
    const CashForecast f = ForecastService(ctx.db).cash(ctx.today, 8);
    Table t;
    t.title = QStringLiteral("Прогноза за паричните средства");
    t.subtitle = QStringLiteral("осем седмици от %1").arg(date(f.start));
    t.buttons = {HeaderButton{QStringLiteral("Вземания"), QStringLiteral("go:sales.age"), false},
                 HeaderButton{QStringLiteral("Задължения"), QStringLiteral("go:buy.age"), false}};
    t.columns = {column(QStringLiteral("Седмица"), 0, 1),         column(QStringLiteral("Постъпления"), 150, 0, true),
                 column(QStringLiteral("Плащания"), 150, 0, true), column(QStringLiteral("Кредити и лизинги"), 160, 0, true),
                 column(QStringLiteral("Нетно"), 150, 0, true),    column(QStringLiteral("Наличност в края"), 200, 0, true)};
    // The opening balance fills only the last column, from which the weekly closing balances carry
    // on.
    t.rows.append(row({cell(QStringLiteral("Наличност на %1").arg(date(f.start)), QStringLiteral("bold")), cell({}),
                       cell({}), cell({}), cell({}), cell(money(f.opening), QStringLiteral("right bold"))}));
    // The opening balance takes part in the scale although its own row has no bar. With 1000 at
    // the start and 500 as the highest closing, the longest bar is 50, which makes the fall
    // visible.
    Money scale{std::abs(f.opening.cents)};
    for (const CashWeek &w : f.weeks)
        scale = std::max(scale, Money{std::abs(w.closing.cents)});
    Money in;
    Money out;
    Money loans;
    for (const CashWeek &w : f.weeks) {
        // Loan and lease payments are kept apart from the other payments, so both have to be taken
        // off the receipts.
        const Money net = w.inflows - w.outflows - w.loans;
        in += w.inflows;
        out += w.outflows;
        loans += w.loans;
        t.rows.append(row({cell(w.start.toString(QStringLiteral("dd.MM")) + QStringLiteral(" – ") + date(w.end),
                                QStringLiteral("mono")),
                           cell(amountText(w.inflows), Right), cell(amountText(w.outflows), Right),
                           cell(amountText(w.loans), Right),
                           cell(money(net), net.cents < 0 ? QStringLiteral("right warn") : Right),
                           cell(money(w.closing), bar(w.closing, scale,
                                                      w.closing.cents < 0 ? QStringLiteral("danger bold")
                                                                          : QStringLiteral("ok bold")))}));
    }
    // The flows are added up, but the last cell repeats the closing balance of the last week,
    // because balances at different dates do not add. The test also guards last(), which may not
    // be called on an empty list.
    if (!f.weeks.isEmpty())
        t.rows.append(totalRow({cell(QStringLiteral("Общо за осемте седмици")), cell(money(in), Right),
                                cell(money(out), Right), cell(money(loans), Right), cell(money(in - out - loans), Right),
                                cell(money(f.weeks.last().closing), Right)}));
    if (f.overdueReceivables.cents > 0)
        t.chips.append(Chip{QStringLiteral("В първата седмица: просрочени вземания ") + money(f.overdueReceivables), false});
    if (f.overduePayables.cents > 0)
        t.chips.append(Chip{QStringLiteral("просрочени задължения ") + money(f.overduePayables), true});
    return t;
}

// Revenue, expenses, result and margin by partner, item or dimension value. breakdownOf() makes
// the choice, and the columns, the empty text and the row links all follow from it.
Table segmentsView(const Context &ctx)
{
    const ReportRange range = reportRange(ctx);
    const SegmentService segments(ctx.db);
    const ProjectService projectService(ctx.db, ctx.user);
    const qint64 projectsDimension = projectService.dimension();
    const Breakdown b = breakdownOf(ctx, projectsDimension);
    QList<SegmentResult> results;
    // When no dimension was found nothing is asked of the service; the results stay empty and the
    // text below tells the user what to create first.
    if (b.kind == Breakdown::Partner)
        results = segments.byPartner(range);
    else if (b.kind == Breakdown::Item)
        results = segments.byItem(range);
    else if (b.dimension >= 1)
        results = segments.byDimension(b.dimension, range);
    const bool byDimension = b.kind == Breakdown::Dimension;

    Table t;
    t.title = QStringLiteral("Приходи, разходи и резултат ") + b.ending;
    t.subtitle = range.label();
    // The empty table has three reasons: no turnover in an existing breakdown, no projects yet, or
    // no dimension for centres.
    if (!byDimension || b.dimension >= 1)
        t.emptyText = QStringLiteral("Няма приходи и разходи за периода с такава разбивка.");
    else if (b.projects)
        t.emptyText = QStringLiteral("Няма проекти: създайте първия от „Номенклатури › Още › Проекти и договори“.");
    else
        t.emptyText =
            QStringLiteral("Няма аналитичен признак за центрове: добавете го от „Номенклатури › Още › Аналитични признаци“.");
    t.buttons = {HeaderButton{QStringLiteral("Центрове"), QStringLiteral("go:rep.seg"), false},
                 HeaderButton{QStringLiteral("Проекти"), QStringLiteral("go:rep.seg:prj"), false},
                 HeaderButton{QStringLiteral("Клиенти"), QStringLiteral("go:rep.seg:partner"), false},
                 HeaderButton{QStringLiteral("Продукти"), QStringLiteral("go:rep.seg:item"), false}};
    t.columns = {column(QStringLiteral("Код"), 120, 1), column(QStringLiteral("Наименование"), 0, 1),
                 column(QStringLiteral("Приходи"), 130, 0, true)};
    // Allocated expenses have a column only in a split by dimension. The rows and the total test
    // the same flag, so the number of cells keeps matching the columns.
    if (byDimension)
        t.columns << column(QStringLiteral("Собствени разходи"), 150, 0, true)
                  << column(QStringLiteral("Разпределени"), 130, 0, true);
    else
        t.columns << column(QStringLiteral("Разходи"), 150, 0, true);
    t.columns << column(QStringLiteral("Резултат"), 130, 0, true) << column(QStringLiteral("Марж"), 130, 0, true);

    // The largest result by absolute value sets the scale, so a loss can have the longest bar.
    Money scale;
    for (const SegmentResult &s : results)
        scale = std::max(scale, Money{std::abs(s.result().cents)});
    Money revenue;
    Money cost;
    Money allocated;
    // The project kept on each value of the projects dimension, for the link to its card.
    QHash<qint64, qint64> projectOf;
    // The map is needed only when the dimension shown is the one for projects, which can also be
    // reached through "dim:" and its id. Elsewhere it stays empty and no row links to a project.
    if (byDimension && b.dimension >= 1 && b.dimension == projectsDimension) {
        for (const Project &p : projectService.list(false))
            projectOf.insert(p.valueId, p.id);
    }
    for (const SegmentResult &s : results) {
        QList<Cell> cells{cell(s.code, QStringLiteral("mono")),
                          cell(s.name, s.id == 0 ? QStringLiteral("muted") : QStringLiteral("bold")),
                          cell(amountText(s.revenue), Right), cell(amountText(s.cost), Right)};
        if (byDimension)
            cells.append(cell(amountText(s.allocated), QStringLiteral("right muted")));
        const Money result = s.result();
        cells.append(cell(money(result), bar(result, scale, result.cents < 0 ? QStringLiteral("warn bold")
                                                                             : QStringLiteral("ok bold"))));
        cells.append(cell(marginText(result, s.revenue), QStringLiteral("right muted")));
        Row r = row(cells);
        // The segment's id is the id of a dimension value, not of a project, hence the lookup; a
        // value without a project gives 0 and no link. Partners link to their own report, and a
        // segment with id 0 links nowhere.
        if (const qint64 project = projectOf.value(s.id); s.id >= 1 && project > 0)
            r.link = QStringLiteral("nom.prj:%1").arg(project);
        else if (b.kind == Breakdown::Partner && s.id >= 1)
            r.link = QStringLiteral("rep.pc:%1").arg(s.id);
        t.rows.append(r);
        revenue += s.revenue;
        cost += s.cost;
        allocated += s.allocated;
    }
    if (!results.isEmpty()) {
        QList<Cell> cells{cell({}), cell(QStringLiteral("Общо")), cell(money(revenue), Right), cell(money(cost), Right)};
        if (byDimension)
            cells.append(cell(money(allocated), Right));
        // The overall result is worked out from the three sums and not from the printed rows. The
        // margin cell stays empty in the total.
        cells << cell(money(revenue - cost - allocated), Right) << cell({});
        t.rows.append(totalRow(cells));
    }
    return t;
}

} // namespace tuvel::views
