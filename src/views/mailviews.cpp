// The list of report mailing schedules, "rep.sch".

#include "views/mailviews.h"

#include "core/datetext.h"
#include "core/mailsets.h"
#include "services/mail.h"
#include "views/viewrows.h"

namespace tuvel::views {

namespace {

// The period's title as it reads after "за": "предходния месец", "текущия месец до деня", ….
QString periodPhrase(const QString &period)
{
    // Only the first letter is lowered, so names and abbreviations further on keep their case. An
    // empty title stays empty, since left and mid then both give an empty string.
    const QString title = reportperiod::title(period);
    return title.left(1).toLower() + title.mid(1);
}

// The last finished run, and a run taken since that has not finished: under way, or ended while sending.
QString lastText(const ReportSchedule &s)
{
    // A result without a valid lastRun is a failure before the first successful sending:
    // reports::send records an error with the previous lastRun, which is still unset then. The
    // error text is shown alone, as there is no time to put before it.
    QString text = s.lastResult.isEmpty()      ? QStringLiteral("още не е изпращана")
                   : !s.lastRun.isValid() ? s.lastResult
                                          : dateTimeText(s.lastRun) + QStringLiteral(" · ") + s.lastResult;
    // An unfinished claim is added to the earlier result instead of replacing it, so both the last
    // outcome and the pending run can be read.
    if (s.claimedAt.isValid())
        text += QStringLiteral(" · изпращането от %1 не е завършило").arg(dateTimeText(s.claimedAt));
    return text;
}

Builder scheduleView(const keys::ViewKey &key)
{
    // Any other name gives an empty Builder, which callers can test, as reports::build does.
    if (key.name == QLatin1String("sch"))
        return reportSchedulesView;
    return {};
}

QStringList scheduleNames()
{
    return {QStringLiteral("sch")};
}

} // namespace

Table reportSchedulesView(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Графици за изпращане на справки");
    t.subtitle = QStringLiteral("справките тръгват по пощата, докато програмата е отворена");
    t.emptyText = QStringLiteral("Няма графици. „Нов график“ избира справка, получатели и колко често да се изпраща.");
    t.buttons = {HeaderButton{QStringLiteral("Нов график"), QStringLiteral("form:repsched:new"), true},
                 HeaderButton{QStringLiteral("Изходяща поща"), QStringLiteral("form:mailcfg"), false}};
    // The schedules are listed even without mail settings; the chip warns that nothing is set up
    // for sending.
    if (!MailService(ctx.db, ctx.user).settings().configured())
        t.chips << Chip{QStringLiteral("Изходящата поща не е настроена"), true};
    t.columns = {column(QStringLiteral("Справка"), 0),   column(QStringLiteral("Получатели"), 260),
                 column(QStringLiteral("Кога"), 210),    column(QStringLiteral("Формат"), 70),
                 column(QStringLiteral("Последно"), 280), column(QString(), 120)};
    for (const ReportSchedule &s : ScheduleService(ctx.db, ctx.user).list()) {
        // A stopped schedule stays in the list with a muted title and "спрян" instead of its
        // frequency. The last cell turns to a warning for an open claim or for a result beginning
        // "грешка", the prefix that reports::send writes, so the two texts must change together.
        Row r = row({cell(s.title + QStringLiteral(" · за ") + periodPhrase(s.period),
                          s.active ? QStringLiteral("bold") : QStringLiteral("muted")),
                     cell(s.recipients, QStringLiteral("muted")),
                     s.active ? cell(ScheduleService::frequencyTitle(s)) : cell(QStringLiteral("спрян"), QStringLiteral("warn")),
                     cell(s.format.toUpper(), QStringLiteral("mono muted")),
                     cell(lastText(s), s.claimedAt.isValid() || s.lastResult.startsWith(QStringLiteral("грешка"))
                                             ? QStringLiteral("warn")
                                             : QStringLiteral("muted"))},
                    QStringLiteral("repsched:%1").arg(s.id));
        // The key carries the schedule's id, so the button acts on its own row and not on the
        // selected one.
        setButton(r, QStringLiteral("Изпрати сега"), QStringLiteral("form:repsend:%1").arg(s.id));
        t.rows << r;
    }
    return t;
}

Domain mailDomain()
{
    // The name listed by scheduleNames must be one that scheduleView answers to; a new "rep" view
    // of this domain needs both.
    return {"mail", {{"rep", scheduleView, nullptr, scheduleNames}}, {}};
}

} // namespace tuvel::views
