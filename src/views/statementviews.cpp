/*
 * Builds the balance sheet and the income statement for the main and the second book, and leads
 * every view key under "fs" to the function that makes its table. StatementForms computes the
 * lines, balanceSheetOf or incomeStatementOf sets up the title, buttons and columns, and
 * addFormLines turns the lines into rows in the short or the full form. That choice is a setting
 * of the company, shared by both statements and switched by the verb "forms:short". The warning
 * helpers append to a table's chips, and warnOpenings to its subtitle as well, so they have to run
 * after those are set.
 */
#include "views/statementviews.h"

#include "core/access.h"
#include "core/database.h"
#include "core/ledgersets.h"
#include "services/closing.h"
#include "services/company.h"
#include "services/statementforms.h"
#include "views/reportviews.h"
#include "views/viewrows.h"

#include <QHash>
#include <QSet>

namespace tuvel::views {

namespace {

const QChar NoBreak(0x00A0);
const QString MonoMuted = QStringLiteral("mono muted");

// The amount's text, empty for zero.
Cell amountCell(Money amount, const QString &style)
{
    return cell(amountText(amount), style);
}

// One cell is enough for a heading: the kind marks the row as a section, and it carries no code or
// amounts.
Row sectionOf(const QString &name)
{
    Row r = row({cell(name, QStringLiteral("bold"))});
    r.kind = QStringLiteral("section");
    return r;
}

// A group header of the short form: the code and amounts of the first total of its level before the next header.
// The index of that total, -1 when there is none and the header gives no row.
qsizetype addShortHeader(Table &table, const FormStatement &st, qsizetype at, const QString &name)
{
    const FormLine &header = st.lines.at(at);
    // The search ends at the next header of any level, so a total is not borrowed from a following
    // group.
    for (qsizetype i = at + 1; i < st.lines.size(); ++i) {
        const FormLine &l = st.lines.at(i);
        if (l.kind == QLatin1String("header"))
            break;
        if (l.kind == QLatin1String("total") && l.level == header.level) {
            table.rows.append(row({cell(name), cell(l.code, MonoMuted), amountCell(l.current, QStringLiteral("right")),
                                   amountCell(l.previous, QStringLiteral("right muted"))}));
            return i;
        }
    }
    return -1;
}

// Used for items and details; headers and totals are built elsewhere. Levels 0 and 1 have no
// indent, and level 3 has six no-break spaces. Details are muted at any level, and other lines are
// bold down to level 1.
Row lineRow(const FormLine &l, const QString &name)
{
    const bool detail = l.kind == QLatin1String("detail");
    const QString indented = QString(3 * std::max(0, l.level - 1), NoBreak) + name;
    const QString style = detail ? QStringLiteral("muted") : (l.level <= 1 ? QStringLiteral("bold") : QString());
    Row r = row({cell(indented, style), cell(l.code, MonoMuted),
                 amountCell(l.current, detail ? QStringLiteral("right muted") : QStringLiteral("right")),
                 amountCell(l.previous, QStringLiteral("right muted"))});
    // The link leads to the ledger of a single account, so a line fed by several accounts, or by
    // none, gets no link.
    if (l.accounts.size() == 1)
        r.link = QStringLiteral("rep.gl:") + l.accounts.first();
    return r;
}

// The company's form, but for the statistics' files, which are filled in by every line's code.
bool formIsShort(const Context &ctx, const StatementForms &forms)
{
    // The parameter is tested first and wins over the company's setting, which it leaves
    // unchanged.
    return ctx.param != QLatin1String("full") && forms.shortForm();
}

// Serves both books. The flag goes to StatementForms, which supplies the figures, and here it only
// adds the note under the title and swaps the second button.
Table balanceSheetOf(const Context &ctx, bool secondBook)
{
    const StatementForms forms{ctx.db, ctx.user, secondBook};
    const FormStatement st = forms.balanceSheet(reportRange(ctx));
    const bool shortForm = formIsShort(ctx, forms);
    Table t;
    t.title = forms.ifrs() ? QStringLiteral("Отчет за финансовото състояние")
                           : stmtform::title(stmtform::BalanceSheet);
    t.subtitle = QStringLiteral("към %1 · %2").arg(date(st.range.to), shortForm ? QStringLiteral("по раздели и групи")
                                                                                : QStringLiteral("пълна форма"));
    if (secondBook)
        t.subtitle += secondBookNote(ctx.db);
    // What the figures leave to be posted, under the title where there is no room beside it.
    for (const QString &note : st.notes)
        t.subtitle += QStringLiteral(" · ") + note;
    // The caption names the form that is not on screen, while the key is the same in both cases,
    // because the verb turns the setting round instead of choosing a value.
    t.buttons = {HeaderButton{shortForm ? QStringLiteral("Пълна форма") : QStringLiteral("По раздели и групи"),
                              QStringLiteral("forms:short"), false},
                 secondBook ? HeaderButton{QStringLiteral("Втора книга"), QStringLiteral("go:fs.bk"), false}
                            : HeaderButton{QStringLiteral("Връзка със сметките"),
                                           QStringLiteral("go:fs.map:") + stmtform::BalanceSheet, false}};
    t.columns = {column(QStringLiteral("Раздели, групи, статии"), 0), column(QStringLiteral("Код"), 70),
                 column(QStringLiteral("Към %1").arg(date(st.range.to)), 150, 0, true),
                 column(QStringLiteral("Към %1").arg(date(st.previousRange.to)), 150, 0, true)};
    // The last argument is the deepest level that the short form keeps: 1 here, 2 in the income
    // statement.
    addFormLines(t, st, shortForm, 1);
    // The two codes are the totals of assets and of liabilities. They are compared to the cent
    // with no tolerance, so a difference of 0.01 already replaces the tick with a warning that
    // shows the amount.
    const Money difference = st.amount(QStringLiteral("04500")) - st.amount(QStringLiteral("08500"));
    t.chips.append(difference.cents == 0
                       ? Chip{QStringLiteral("Актив = Пасив ✓"), false}
                       : Chip{QStringLiteral("Разлика актив − пасив ") + difference.toString(), true});
    warnUnmapped(t, st.unmapped);
    // Both years are checked because the table has a column for each.
    warnOpenings(t, ctx.db, st.range.from.year(), st.previousRange.from.year());
    return t;
}

// Built like balanceSheetOf, with the profit or loss in the chip in place of the check that the
// two sides agree.
Table incomeStatementOf(const Context &ctx, bool secondBook)
{
    const StatementForms forms{ctx.db, ctx.user, secondBook};
    const FormStatement st = forms.incomeStatement(reportRange(ctx));
    const bool shortForm = formIsShort(ctx, forms);
    const Money result = forms.netResult(st, false);
    Table t;
    t.title = stmtform::title(stmtform::IncomeStatement);
    t.subtitle = st.range.label() + QStringLiteral(" · ")
                 + (shortForm ? QStringLiteral("по групи") : QStringLiteral("пълна форма"));
    if (secondBook)
        t.subtitle += secondBookNote(ctx.db);
    t.buttons = {HeaderButton{shortForm ? QStringLiteral("Пълна форма") : QStringLiteral("По раздели и групи"),
                              QStringLiteral("forms:short"), false},
                 secondBook ? HeaderButton{QStringLiteral("Втора книга"), QStringLiteral("go:fs.bk"), false}
                            : HeaderButton{QStringLiteral("Връзка със сметките"),
                                           QStringLiteral("go:fs.map:") + stmtform::IncomeStatement, false}};
    t.columns = {column(QStringLiteral("Наименование на разходите и приходите"), 0), column(QStringLiteral("Код"), 70),
                 column(QStringLiteral("Текущ период"), 150, 0, true),
                 column(st.previousRange.label(), 150, 0, true)};
    addFormLines(t, st, shortForm, 2);
    // Zero counts as a profit. A loss is shown without its minus, since the word already says it:
    // −250 appears as a loss of 250. Neither case is marked as a warning.
    t.chips.append(Chip{result.cents >= 0 ? QStringLiteral("Печалба ") + result.toString()
                                          : QStringLiteral("Загуба ") + (-result).toString(),
                        false});
    warnUnmapped(t, st.unmapped);
    return t;
}

// "forms:short": the other presentation for every statement of the company.
QString switchShortForm(const Context &c, const QString &, bool *ok)
{
    // Reads the present setting and stores its opposite, so a second press brings the first form
    // back. The new value also picks the message handed to finish.
    const StatementForms forms{c.db, c.user, false};
    const bool on = !forms.shortForm();
    return finish(forms.setShortForm(on),
                  on ? QStringLiteral("Отчетите се показват по раздели и групи.")
                     : QStringLiteral("Отчетите се показват в пълната си форма."),
                  ok);
}

// "fmap:remove:" and a mapping row's id.
QString removeMapRow(const Context &c, const QString &key, bool *ok)
{
    // Takes what follows the last colon: "fmap:remove:42" gives 42.
    const qint64 id = integer(key.mid(key.lastIndexOf(QLatin1Char(':')) + 1));
    return finish(StatementForms{c.db, c.user, false}.removeMap(id), QStringLiteral("Връзката е махната."), ok);
}

// The presentation is the company's, so anyone who may see the statements may switch it.
const Verb Statements[] = {
    {"forms:short", Verb::Whole, switchShortForm, rights::FsView},
    {"fmap:remove:", Verb::Prefix, removeMapRow},
};

// The one list of the views under "fs". The buttons and package items name them with the prefix,
// as in "fs.b", while the keys here leave it out. A new view needs its entry here to be found, and
// a renamed key has to be changed in those places too. The table is made on the first call and
// then reused.
const QHash<QString, Table (*)(const Context &)> &statementBuilders()
{
    static const QHash<QString, Table (*)(const Context &)> builders = {
        {QStringLiteral("b"), formBalanceSheet},       {QStringLiteral("pl"), formIncomeStatement},
        {QStringLiteral("bkb"), secondBalanceSheet},   {QStringLiteral("bkp"), secondIncomeStatement},
        {QStringLiteral("rat"), ratiosView},           {QStringLiteral("map"), formMapView},
        {QStringLiteral("nt"), notesView},           {QStringLiteral("cf"), cashFlowView},
        {QStringLiteral("eq"), equityView},          {QStringLiteral("nca"), assetScheduleView},
        {QStringLiteral("gfo"), annualPackageView},  {QStringLiteral("nsi"), statisticsView},
    };
    return builders;
}

Builder statementView(const keys::ViewKey &key)
{
    return formsBuilder(key.name);
}

QStringList statementNames()
{
    // A hash gives its keys in no fixed order; sorting makes the list the same on every run.
    QStringList names = statementBuilders().keys();
    names.sort();
    return names;
}

// The statements sum the balances of the year; the map of their rows is read as it is.
bool statementHeavy(const keys::ViewKey &key)
{
    return key.name != QLatin1String("map");
}

} // namespace

// An unknown name gives an empty Builder rather than an error, so callers have to test the result
// before they call it.
Builder formsBuilder(const QString &name)
{
    const auto builder = statementBuilders().value(name);
    return builder ? Builder(builder) : Builder();
}

// Ties the prefix "fs" to the functions above and adds the verbs. The values go in by position, so
// their order must follow the fields of Domain.
Domain statementDomain()
{
    return {"statement", {{"fs", statementView, nullptr, statementNames, statementHeavy}}, Statements};
}

// The year in which the range ends decides the currency for the whole text: a range from December
// 2025 to January 2026 uses the euro. On the lev side the long phrase must be replaced before the
// short one it contains; the other way round it would already be broken up and no longer match.
// The caller's text stays as it was.
QString label(const QString &text, const ReportRange &range)
{
    // The lines are named after the euro; a year before it had the lev.
    if (range.to.year() <= 2025)
        return QString(text)
            .replace(QStringLiteral("равностойност в евро"), QStringLiteral("левова равностойност"))
            .replace(QStringLiteral("в евро"), QStringLiteral("в лева"));
    // The reverse change, so a label that names the lev comes out right for a euro year, and one
    // that already names the euro is left alone.
    return QString(text)
        .replace(QStringLiteral("левова равностойност"), QStringLiteral("равностойност в евро"))
        .replace(QStringLiteral("в лева"), QStringLiteral("в евро"));
}

// Names the basis other than the company's own. The text starts with a separator, so it is meant
// to follow a subtitle that is already set.
QString secondBookNote(const Database &db)
{
    return QStringLiteral(" · втора книга по %1")
        .arg(accountingbasis::other(CompanyService(db).info().accountingBasis));
}

void warnUnmapped(Table &table, const QStringList &accounts)
{
    if (accounts.isEmpty())
        return;
    // At most eight accounts are named: with nine, eight and an ellipsis are shown; with exactly
    // eight there is no ellipsis.
    QString text = QStringLiteral("Сметки без ред в отчета: ") + accounts.mid(0, 8).join(QStringLiteral(", "));
    if (accounts.size() > 8)
        text += QStringLiteral(" …");
    table.chips.append(Chip{text, true});
}

// The same finding as in warnOpenings, but as a sentence for one year instead of a chip. Empty
// text means that nothing is missing.
QString missingOpenings(const Database &db, int year)
{
    const QString missing = ClosingService{db, QString()}.uncarriedReason(year);
    if (missing.isEmpty())
        return {};
    // The year is put in first and the two texts together in a second step, so a percent sign with
    // a digit inside the reason is not taken for a placeholder.
    return QStringLiteral("Липсват началните салда за %1 г. (%2): прехвърлете ги от %3")
        .arg(year)
        .arg(missing, ClosingService::carryPlace(year));
}

void warnOpenings(Table &table, const Database &db, int year, int previousYear)
{
    const ClosingService closing{db, QString()};
    // The report's own year comes first. A previous year of zero or less means that there is none
    // to check.
    const QList<int> years = previousYear > 0 ? QList<int>{year, previousYear} : QList<int>{year};
    // The reasons, long beside the title's buttons, go under the title. The carry of a year is made with the working
    // period in it.
    for (const int y : years) {
        // An empty reason means that the year's openings are in place. Two years without them give
        // two chips and two additions to the subtitle.
        if (const QString missing = closing.uncarriedReason(y); !missing.isEmpty()) {
            table.chips.append(Chip{QStringLiteral("Липсват началните салда за %1 г.").arg(y), true});
            table.subtitle += QStringLiteral(" · %1: прехвърлете ги от %2").arg(missing, ClosingService::carryPlace(y));
        }
    }
    // Both years' provisional openings wait for the same carry: it is told once.
    for (const int y : years) {
        // The first year with a reason ends the function. As the report's year is tried first, the
        // chip names the previous year only when the report's year has no such reason.
        if (const QString reason = closing.provisionalReason(y); !reason.isEmpty()) {
            table.chips.append(Chip{QStringLiteral("Предварителни начални салда за %1 г.").arg(y), true});
            table.subtitle += QStringLiteral(" · ") + reason;
            return;
        }
    }
}

// The full form turns every line into a row in the given order. The short form keeps the level 0
// headings, folds each deeper header together with its total into one row, and drops details and
// lines below shortLevel.
void addFormLines(Table &table, const FormStatement &st, bool shortForm, int shortLevel)
{
    // The totals that the short form's group headers show in their rows; a total deeper than its section that no
    // header shows (the liabilities split by term) is a row of its own.
    QSet<qsizetype> carried;
    // The loop runs by index because carried remembers totals by their position in the list.
    for (qsizetype i = 0; i < st.lines.size(); ++i) {
        const FormLine &l = st.lines.at(i);
        const QString name = label(l.label, st.range);
        if (l.kind == QLatin1String("header")) {
            // A header precedes its total, so the position is in the set before the loop gets to
            // that total. When addShortHeader finds none it returns −1, which matches no line.
            if (!shortForm || l.level == 0)
                table.rows.append(sectionOf(name));
            else
                carried.insert(addShortHeader(table, st, i, name));
            continue;
        }
        const bool total = l.kind == QLatin1String("total");
        // With a limit of 1, a level 2 item is left out, while a level 1 total is kept unless its
        // header has already shown it. With a limit of 2 that item stays.
        if (shortForm
            && (l.level > shortLevel || l.kind == QLatin1String("detail") || (total && carried.contains(i))))
            continue;
        // Totals print a zero where other lines leave the cell empty, so an empty statement still
        // shows its sums.
        if (total) {
            Row r = row({cell(name, QStringLiteral("bold")), cell(l.code, MonoMuted),
                         cell(l.current.toString(), QStringLiteral("right bold")),
                         cell(l.previous.toString(), QStringLiteral("right bold"))});
            // Inner totals are bold only; the mark for a total of the table is kept for level 0.
            if (l.level == 0)
                r.kind = QStringLiteral("total");
            table.rows.append(r);
            continue;
        }
        table.rows.append(lineRow(l, name));
    }
}

// This and the three functions below fix the book, because the table of builders holds plain
// functions that take only the context.
Table formBalanceSheet(const Context &ctx)
{
    return balanceSheetOf(ctx, false);
}

Table secondBalanceSheet(const Context &ctx)
{
    return balanceSheetOf(ctx, true);
}

Table formIncomeStatement(const Context &ctx)
{
    return incomeStatementOf(ctx, false);
}

Table secondIncomeStatement(const Context &ctx)
{
    return incomeStatementOf(ctx, true);
}

} // namespace tuvel::views
