// The cash-flow statement by the direct and the indirect method.

#include "views/statementviews.h"

#include "core/ledgersets.h"
#include "services/statementforms.h"
#include "views/reportviews.h"
#include "views/viewrows.h"

namespace tuvel::views {

namespace {

// Style of the code column, shared by both row builders of the direct method so that the codes
// look alike.
const QString Mono = QStringLiteral("mono muted");

// Indents by three non-breaking spaces a level: level 2 gives six. A negative level counts as
// zero.
QString indented(const QString &text, int level)
{
    return QString(3 * std::max(0, level), QChar(0x00A0)) + text;
}

// The text of an amount; empty for zero unless it is always shown.
Cell money(Money amount, const QString &style, bool always)
{
    return cell(always || amount.cents != 0 ? amount.toString() : QString(), style);
}

// Adds a row for cash held at the start or the end of the period. A balance has no payments or net
// flow, so those columns get an "x" and the amount, which the line keeps in inflow, stands in the
// last one. It makes six cells, or eight with all columns, to match the columns of directCashFlow.
void addCashRow(Table &t, const CashFlowLine &l, bool all)
{
    const Cell x = cell(QStringLiteral("x"), QStringLiteral("right muted"));
    QList<Cell> cells{cell(l.label, QStringLiteral("bold")), cell(l.code, Mono), x, x,
                      money(l.inflow, QStringLiteral("right bold"), true)};
    if (all)
        cells << x << x;
    cells << money(l.inflowPrevious, QStringLiteral("right muted"), true);
    t.rows.append(row(cells));
}

// Adds a row of flows with the net worked out here: 500 in and 200 out give 300. The cell count
// must follow the columns of directCashFlow as in addCashRow, six or eight. Zeros are left blank
// in an ordinary row and written out in a total, though a zero of the previous period is blank in
// both.
void addFlowRow(Table &t, const CashFlowLine &l, bool all)
{
    const bool total = l.kind == QLatin1String("total");
    const QString style = total ? QStringLiteral("right bold") : QStringLiteral("right");
    QList<Cell> cells{cell(indented(l.label, l.level), total ? QStringLiteral("bold") : QString()), cell(l.code, Mono),
                      money(l.inflow, style, total), money(l.outflow, style, total),
                      money(l.inflow - l.outflow, style, total)};
    const QString muted = QStringLiteral("right muted");
    if (all)
        cells << money(l.inflowPrevious, muted, false) << money(l.outflowPrevious, muted, false);
    cells << money(l.inflowPrevious - l.outflowPrevious, muted, false);
    Row r = row(cells);
    if (total)
        r.kind = QStringLiteral("total");
    t.rows.append(r);
}

// Shows the direct method with one column for the previous period, or with three when all is set.
// The second button switches between the two layouts.
Table directCashFlow(const Context &ctx, bool all)
{
    const CashFlow cf = StatementForms{ctx.db, ctx.user, false}.cashFlow(reportRange(ctx));
    Table t;
    t.title = QStringLiteral("Отчет за паричните потоци · пряк метод");
    t.subtitle = cf.range.label();
    t.buttons = {HeaderButton{QStringLiteral("Косвен метод"), QStringLiteral("go:fs.cf:i"), false},
                 all ? HeaderButton{QStringLiteral("Основните колони"), QStringLiteral("go:fs.cf"), false}
                     : HeaderButton{QStringLiteral("Всички колони"), QStringLiteral("go:fs.cf:all"), false}};
    t.columns = {column(QStringLiteral("Наименование на паричните потоци"), 0), column(QStringLiteral("Код"), 64),
                 column(QStringLiteral("Постъпления"), 116, 1, true), column(QStringLiteral("Плащания"), 116, 1, true),
                 column(QStringLiteral("Нетен поток"), 116, 1, true)};
    if (all) {
        // The titles are plain char literals with Cyrillic letters, hence the explicit decoding
        // from UTF-8.
        for (const char *title : {"Пост. (пр.)", "Плащ. (пр.)", "Нетен (пр.)"})
            t.columns.append(column(QString::fromUtf8(title), 104, 1, true));
    } else {
        t.columns.append(column(QStringLiteral("Нетен поток, предх. период"), 190, 1, true));
    }
    for (const CashFlowLine &l : cf.lines) {
        // The two balances are told apart by their codes, not by their kind. Sent to addFlowRow,
        // they would show a balance as a receipt and as a net flow.
        if (l.kind == QLatin1String("header"))
            t.rows.append(section(l.label));
        else if (l.code == QLatin1String("61570") || l.code == QLatin1String("61580"))
            addCashRow(t, l, all);
        else
            addFlowRow(t, l, all);
    }
    // Checks that the flows explain the change in cash. The balances are read from inflow, as in
    // addCashRow. Flows of 900 and 650 give 250; with 100 at the start and 350 at the end the
    // difference is 0, while an end of 340 leaves 10 and a warning. If one of the three lines is
    // absent, no chip is added.
    const CashFlowLine *change = cf.line(QStringLiteral("61560"));
    const CashFlowLine *start = cf.line(QStringLiteral("61570"));
    const CashFlowLine *end = cf.line(QStringLiteral("61580"));
    if (change && start && end) {
        const Money difference = (change->inflow - change->outflow) - (end->inflow - start->inflow);
        t.chips.append(difference.cents == 0
                           ? Chip{QStringLiteral("Изменение = край − начало ✓"), false}
                           : Chip{QStringLiteral("Потоците не обясняват изменението: ") + difference.toString(), true});
    }
    // Names at most eight accounts to keep the chip short. Ten accounts show eight and an
    // ellipsis; exactly eight show no ellipsis.
    if (!cf.unmapped.isEmpty())
        t.chips.append(Chip{QStringLiteral("В „Други потоци от основна дейност“: сметки ")
                                + cf.unmapped.mid(0, 8).join(QStringLiteral(", "))
                                + (cf.unmapped.size() > 8 ? QStringLiteral(" …") : QString()),
                            false});
    warnOpenings(t, ctx.db, cf.range.from.year(), cf.previousRange.from.year());
    return t;
}

Table indirectCashFlow(const Context &ctx)
{
    const FormStatement st = StatementForms{ctx.db, ctx.user, false}.cashFlowIndirect(reportRange(ctx));
    Table t;
    t.title = QStringLiteral("Отчет за паричните потоци · косвен метод");
    t.subtitle = st.range.label();
    t.buttons = {HeaderButton{QStringLiteral("Пряк метод"), QStringLiteral("go:fs.cf"), false},
                 HeaderButton{QStringLiteral("Връзка със сметките"), QStringLiteral("go:fs.map:") + stmtform::CashFlow,
                              false}};
    // This assignment replaces the whole list of chips, so it has to come before whatever appends
    // to it.
    t.chips = {Chip{QStringLiteral("подредба на програмата"), false}};
    warnOpenings(t, ctx.db, st.range.from.year(), st.previousRange.from.year());
    t.columns = {column(QStringLiteral("Наименование на паричните потоци"), 0),
                 column(QStringLiteral("Текущ период"), 160, 1, true),
                 column(st.previousRange.label(), 160, 1, true)};
    for (const FormLine &l : st.lines) {
        if (l.kind == QLatin1String("header")) {
            t.rows.append(section(l.label));
            continue;
        }
        // Totals and lines of level 0 are bold, but only totals also get the row kind. Zeros are
        // written out here, unlike in the direct method, because the amounts do not go through
        // money.
        const bool total = l.kind == QLatin1String("total");
        const bool strong = total || l.level == 0;
        Row r = row({cell(indented(l.label, l.level), strong ? QStringLiteral("bold") : QString()),
                     cell(l.current.toString(), strong ? QStringLiteral("right bold") : QStringLiteral("right")),
                     cell(l.previous.toString(), QStringLiteral("right muted"))});
        if (total)
            r.kind = QStringLiteral("total");
        t.rows.append(r);
    }
    return t;
}

} // namespace

// The parameter comes from the keys of the header buttons: fs.cf:i is the indirect method and
// fs.cf:all the direct one with all columns. Anything else, an empty parameter included, gives the
// direct method with the main columns.
Table cashFlowView(const Context &ctx)
{
    if (ctx.param == QLatin1String("i"))
        return indirectCashFlow(ctx);
    return directCashFlow(ctx, ctx.param == QLatin1String("all"));
}

} // namespace tuvel::views
