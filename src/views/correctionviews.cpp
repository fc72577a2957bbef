/*
 * Builds the table of corrections and the month-end checklist, and hands both to the program as
 * view groups of one domain. The checklist writes its year and month into the keys of its two
 * header buttons. Such a key comes back to runMonth, which reads the month and the action from it
 * and lets the month-end service do the work. The tables themselves change nothing: they read the
 * services and lay out cells.
 */
#include "views/correctionviews.h"

#include "core/database.h"
#include "core/doctypes.h"
#include "core/plural.h"
#include "services/corrections.h"
#include "services/monthend.h"
#include "views/keys.h"
#include "views/viewrows.h"

namespace tuvel::views {

namespace {

// A name that is not known here gives an empty Builder. The name tested must be the one
// reportNames lists, so a new view needs both places changed.
Builder reportView(const keys::ViewKey &key)
{
    return key.name == QLatin1String("kr") ? Builder(correctionsView) : Builder();
}

QStringList reportNames()
{
    return {QStringLiteral("kr")};
}

// The same pairing as above, for the "fs" group: the name here has to agree with statementNames.
Builder statementView(const keys::ViewKey &key)
{
    return key.name == QLatin1String("me") ? Builder(monthEndView) : Builder();
}

QStringList statementNames()
{
    return {QStringLiteral("me")};
}

// "monthend:run:2025-3" and "monthend:post:2025-3".
QString runMonth(const Context &c, const QString &key, bool *ok)
{
    // In "monthend:post:2025-3" field 1 is "post" and field 2 is "2025-3"; section() then cuts
    // that at the hyphen into 2025 and 3.
    const QString month = keys::field(key, 2);
    QStringList lines;
    // The last flag is true for "post" alone, so "run" takes the drafts path. The service fills
    // `lines`, which become the message of the result.
    const OpResult r = MonthEndService(c.db, c.user)
                           .run(integer32(month.section(QLatin1Char('-'), 0, 0)),
                                integer32(month.section(QLatin1Char('-'), 1, 1)),
                                keys::field(key, 1) == QLatin1String("post"), &lines);
    return finish(r, lines.join(QStringLiteral(" · ")), ok);
}

// Both prefixes lead to the same handler, which tells them apart by the word in the key. They
// match as prefixes because the month follows them.
const Verb MonthEndVerbList[] = {
    {"monthend:run:", Verb::Prefix, runMonth},
    {"monthend:post:", Verb::Prefix, runMonth},
};

} // namespace

Table correctionsView(const Context &ctx)
{
    // Each bound falls back on its own. With neither set and a period of 1 March, the range is 1
    // to 31 March; the end is right only if the period is the first day of its month.
    const QDate from = ctx.from.isValid() ? ctx.from : ctx.period;
    const QDate to = ctx.to.isValid() ? ctx.to : ctx.period.addMonths(1).addDays(-1);
    Table t;
    t.title = QStringLiteral("Корекции от минали периоди");
    t.subtitle = QStringLiteral("статии в текущия период за грешки от предходни");
    t.emptyText = QStringLiteral("Няма корекции за периода.");
    t.buttons = {HeaderButton{QStringLiteral("Нова корекция"), QStringLiteral("form:correction:new"), true}};
    t.columns = {column(QStringLiteral("Дата"), 100),      column(QStringLiteral("Документ"), 130),
                 column(QStringLiteral("За период"), 100), column(QStringLiteral("Какво се коригира"), 0),
                 column(QStringLiteral("Дт / Кт"), 130),   column(QStringLiteral("Сума, EUR"), 120, 0, true),
                 column(QStringLiteral("Състояние"), 120)};
    const QString filter = ctx.filter.trimmed();
    qint64 posted = 0;
    for (const Correction &c : CorrectionService(ctx.db, ctx.user).corrections(from, to)) {
        // The filter is looked for in the four texts joined by spaces, in any letter case. A row
        // skipped here is also left out of the total.
        if (!filter.isEmpty()
            && !QStringList{c.reference, c.reason, c.accounts, c.period}.join(QLatin1Char(' ')).contains(
                filter, Qt::CaseInsensitive))
            continue;
        // Draft is the starting state, and a reversal is tested before posting, so a correction
        // that is both posted and reversed shows as reversed.
        Cell state = cell(docstatus::title(docstatus::Draft), QStringLiteral("warn"));
        if (c.reversed)
            state = cell(QStringLiteral("Сторнирана"), QStringLiteral("danger"));
        else if (c.posted)
            state = cell(QStringLiteral("Осчетоводена"), QStringLiteral("ok"));
        t.rows << row({cell(date(c.date), QStringLiteral("mono")), cell(c.reference, QStringLiteral("mono bold")),
                       cell(c.period, QStringLiteral("mono")), cell(c.reason), cell(c.accounts, QStringLiteral("mono")),
                       cell(c.amount.toString(), QStringLiteral("mono")), state});
        // Only posted corrections that are not reversed are summed, in whole cents. A posted
        // 100.00, a reversed 40.00 and a draft of 10.00 give a total of 100.00.
        if (c.posted && !c.reversed)
            posted += c.amount.cents;
    }
    // Without this test the total row would be added to a table with no corrections, which would
    // then no longer be empty.
    if (!t.rows.isEmpty())
        t.rows << totalRow({cell(QStringLiteral("Общо осчетоводени"), QStringLiteral("bold")), cell({}), cell({}),
                            cell({}), cell({}), cell(Money{posted}.toString(), QStringLiteral("mono bold")), cell({})});
    return t;
}

Table monthEndView(const Context &ctx)
{
    const int year = ctx.period.year();
    const int month = ctx.period.month();
    Table t;
    t.title = QStringLiteral("Месечни процедури за %1").arg(ctx.period.toString(QStringLiteral("MM.yyyy")));
    t.subtitle = QStringLiteral("с дата %1").arg(date(ctx.period.addMonths(1).addDays(-1)));
    t.columns = {column(QStringLiteral("Процедура"), 0, 2), column(QStringLiteral("Какво има"), 0, 3),
                 column(QStringLiteral("Състояние"), 170), column({}, 100)};
    int pending = 0;
    for (const MonthStep &step : MonthEndService(ctx.db, ctx.user).steps(year, month)) {
        // The service gives the state as text; a value outside the three named ones falls to the
        // muted "Няма".
        Cell state;
        if (step.state == QLatin1String("done"))
            state = cell(QStringLiteral("Готово"), QStringLiteral("ok"));
        else if (step.state == QLatin1String("pending"))
            state = cell(QStringLiteral("Чака"), QStringLiteral("warn"));
        else if (step.state == QLatin1String("blocked"))
            state = cell(QStringLiteral("Не може"), QStringLiteral("danger"));
        else
            state = cell(QStringLiteral("Няма"), QStringLiteral("muted"));
        // Blocked and finished steps are not counted, so they do not bring up the buttons below.
        if (step.state == QLatin1String("pending"))
            ++pending;
        Row r = row({cell(step.title, QStringLiteral("bold")), cell(step.detail, QStringLiteral("muted")), state});
        r.docId = step.documentId;
        setButton(r, QStringLiteral("Отвори"), QStringLiteral("go:") + step.link);
        t.rows << r;
    }
    // The buttons that run the month exist only while some step is pending; otherwise a chip says
    // that nothing waits.
    if (pending > 0) {
        // The month is written without a leading zero, as in "2025-3". The order, year first, is
        // what runMonth relies on.
        const QString key = QStringLiteral("%1-%2").arg(year).arg(month);
        t.buttons = {HeaderButton{QStringLiteral("Като чернови"), QStringLiteral("monthend:run:") + key, false},
                     HeaderButton{QStringLiteral("Изпълни и осчетоводи"), QStringLiteral("monthend:post:") + key, true}};
        t.chips << Chip{QStringLiteral("%1 %2").arg(QString::number(pending),
                                                    nounFor(pending, QStringLiteral("чака"), QStringLiteral("чакат"))),
                        true};
    } else {
        t.chips << Chip{QStringLiteral("Няма чакащи ✓"), false};
    }
    return t;
}

Domain correctionDomain()
{
    return {"correction",
            {{"rep", reportView, nullptr, reportNames}, {"fs", statementView, nullptr, statementNames}},
            MonthEndVerbList};
}

} // namespace tuvel::views
