// The statement of changes in equity and the schedule of non-current assets.

#include "views/statementviews.h"

#include "core/ledgersets.h"
#include "services/statementforms.h"
#include "views/reportviews.h"
#include "views/viewrows.h"

#include <algorithm>

namespace tuvel::views {

namespace {

// The position in this list is the position in a row's values, 0 to 10, with the overall total
// last. A title added or moved here must match the values of EquityRow and the loop in equityView.
// The list is built on the first call and shared afterwards.
const QStringList &equityTitles()
{
    static const QStringList titles = {
        QStringLiteral("Записан капитал"),  QStringLiteral("Премии от емисии"), QStringLiteral("Резерв от оценки"),
        QStringLiteral("Законови резерви"), QStringLiteral("Собств. акции"),    QStringLiteral("По учр. акт"),
        QStringLiteral("Други резерви"),    QStringLiteral("Неразпр. печалба"), QStringLiteral("Непокрита загуба"),
        QStringLiteral("Текущ резултат"),   QStringLiteral("Общо")};
    return titles;
}

// Positions 0 to 3 and 7 to 10 are always shown; 4 to 6 and 11 to 13 belong to later valuation; 14
// is the balance. Three titles occur twice, so the number that the view puts before each title is
// what tells the columns apart.
const QStringList &scheduleTitles()
{
    static const QStringList titles = {
        QStringLiteral("Начало"),   QStringLiteral("Вход"),    QStringLiteral("Изход"),   QStringLiteral("Край"),
        QStringLiteral("Оц. +"),    QStringLiteral("Оц. −"),   QStringLiteral("Преоц."),  QStringLiteral("Ам. нач."),
        QStringLiteral("Начисл."),  QStringLiteral("Отпис."),  QStringLiteral("Ам. край"), QStringLiteral("Оц. +"),
        QStringLiteral("Оц. −"),    QStringLiteral("Преоц."),  QStringLiteral("Бал. ст.")};
    return titles;
}

// Zero gives an empty cell unless always is set. The views set it for emphasised and total rows,
// where a printed zero is a result and a blank would look like a missing figure.
Cell amount(Money value, const QString &style, bool always)
{
    return cell(always || value.cents != 0 ? value.toString() : QString(), style);
}

} // namespace

Table equityView(const Context &ctx)
{
    const bool all = ctx.param == QLatin1String("all");
    const EquityStatement st = StatementForms{ctx.db, ctx.user, false}.equity(reportRange(ctx));
    QList<int> shown;
    // A column is shown when at least one row has an amount in it; position 10, the total, is
    // always shown. Rows are tested one by one rather than summed, so 100 in one row and −100 in
    // another still keep the column. Every row must hold eleven values, because at() does not
    // allow an index past the end.
    for (int i = 0; i < 11; ++i) {
        bool used = all || i == 10;
        for (const EquityRow &r : st.rows)
            used = used || r.values.at(i).cents != 0;
        if (used)
            shown << i;
    }
    Table t;
    t.title = stmtform::title(stmtform::Equity);
    t.subtitle = st.range.label() + (all ? QString() : QStringLiteral(" · колоните без суми са скрити"));
    t.buttons = {all ? HeaderButton{QStringLiteral("Само колоните със суми"), QStringLiteral("go:fs.eq"), false}
                     : HeaderButton{QStringLiteral("Всички колони"), QStringLiteral("go:fs.eq:all"), false},
                 HeaderButton{QStringLiteral("Връзка със сметките"), QStringLiteral("go:fs.map:") + stmtform::Equity,
                              false}};
    t.columns = {column(QStringLiteral("Показатели"), 0), column(QStringLiteral("Код"), 64)};
    // Columns keep their number from the full form when others are hidden: with positions 0, 7 and
    // 10 shown, the headings start with 1, 8 and 11. Fewer than eight columns get the wider
    // setting.
    for (const int i : shown)
        t.columns.append(column(QStringLiteral("%1. %2").arg(i + 1).arg(equityTitles().at(i)),
                                shown.size() < 8 ? 130 : 86, 1, true));
    for (const EquityRow &r : st.rows) {
        const QString style = r.emphasised ? QStringLiteral("bold") : (r.indented ? QStringLiteral("muted") : QString());
        QList<Cell> cells{cell((r.indented ? QString(6, QChar(0x00A0)) : QString()) + r.label, style),
                          cell(r.code, QStringLiteral("mono muted"))};
        // The same list of positions builds the headings and the cells, so the amounts stay under
        // their own titles.
        for (const int i : shown)
            cells << amount(r.values.at(i), r.emphasised ? QStringLiteral("right bold") : QStringLiteral("right"),
                            r.emphasised);
        // The namespace is needed: the new variable is already in scope here and hides the
        // function of the same name.
        Row row = views::row(cells);
        // Other emphasised rows are only bold; the row with this code alone is marked as the
        // table's total.
        if (r.emphasised && r.code == QLatin1String("61740"))
            row.kind = QStringLiteral("total");
        t.rows.append(row);
    }
    warnOpenings(t, ctx.db, st.range.from.year());
    return t;
}

Table assetScheduleView(const Context &ctx)
{
    const bool all = ctx.param == QLatin1String("all");
    const ReportRange range = reportRange(ctx);
    const QList<AssetScheduleRow> rows = StatementForms{ctx.db, ctx.user, false}.nonCurrentAssets(range);
    // The short form leaves out the columns of a later valuation while they hold nothing: with them the
    // columns shown still add up.
    const auto valued = [&](int increase, int decrease) {
        // One amount in either column of the pair, in any row, brings in its whole group of three.
        // The third column, 6 or 13, is not tested by itself. Header rows are read here too, so
        // they also need a full set of values.
        return std::any_of(rows.cbegin(), rows.cend(), [&](const AssetScheduleRow &r) {
            return r.values.at(increase).cents != 0 || r.values.at(decrease).cents != 0;
        });
    };
    const bool gross = all || valued(4, 5);
    const bool depreciation = all || valued(11, 12);
    // Positions are added in ascending order, which keeps the columns in the order of the full
    // form. With no valuation 9 are shown, with one of the two groups 12, with both 15.
    QList<int> shown{0, 1, 2, 3};
    if (gross)
        shown << 4 << 5 << 6;
    shown << 7 << 8 << 9 << 10;
    if (depreciation)
        shown << 11 << 12 << 13;
    shown << 14;
    Table t;
    t.title = QStringLiteral("Справка за нетекущите (дълготрайните) активи");
    t.subtitle = range.label()
                 + (gross && depreciation ? QString() : QStringLiteral(" · без колоните за последваща оценка"));
    t.buttons = {all ? HeaderButton{QStringLiteral("Основните колони"), QStringLiteral("go:fs.nca"), false}
                     : HeaderButton{QStringLiteral("Всички 15 колони"), QStringLiteral("go:fs.nca:all"), false}};
    t.columns = {column(QStringLiteral("Показатели"), 0), column(QStringLiteral("Код"), 52)};
    // The three possible counts each get their own width: 15 columns 62, 12 columns 78 and 9
    // columns 88.
    const int width = shown.size() == 15 ? 62 : shown.size() > 9 ? 78 : 88;
    for (const int i : shown)
        t.columns.append(column(QStringLiteral("%1. %2").arg(i + 1).arg(scheduleTitles().at(i)), width, 1, true));
    for (const AssetScheduleRow &r : rows) {
        // A header becomes a section row with its label only; its code and values are not printed.
        if (r.kind == QLatin1String("header")) {
            t.rows.append(section(r.label));
            continue;
        }
        const bool total = r.kind == QLatin1String("total");
        // Three no-break spaces for each level, so level 2 is indented by six. A negative level
        // counts as 0.
        QList<Cell> cells{cell(QString(3 * std::max(0, r.level), QChar(0x00A0)) + r.label,
                               total ? QStringLiteral("bold") : QString()),
                          cell(r.code, QStringLiteral("mono muted"))};
        for (const int i : shown)
            cells << amount(r.values.at(i), total ? QStringLiteral("right bold") : QStringLiteral("right"), total);
        Row row = views::row(cells);
        // Totals of inner groups are bold, but only one at level 0 is marked as a total of the
        // table.
        if (total && r.level == 0)
            row.kind = QStringLiteral("total");
        t.rows.append(row);
    }
    warnOpenings(t, ctx.db, range.from.year());
    return t;
}

} // namespace tuvel::views
