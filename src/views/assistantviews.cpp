/*
 * Turns what the services report into tables of unusual documents, document rules, open notices
 * and scheduled tasks, and carries out some of the buttons in their rows. A view key goes through
 * its group's lookup function to a builder, which reads the services with the database and user of
 * its Context and fills in the title, header buttons, columns and rows. A button holds only a text
 * key; a key that matches the verb list comes back to a handler, which calls the service and
 * passes the result to finish(). Keys that start with "go:", "form:" or "ui:" are not in that
 * list. Nothing is kept here between calls.
 */
#include "views/assistantviews.h"

#include "core/access.h"
#include "core/database.h"
#include "core/datetext.h"
#include "core/plural.h"
#include "services/assistant.h"
#include "services/attachments.h"
#include "services/companyregistry.h"
#include "services/security.h"
#include "views/keys.h"
#include "views/viewrows.h"

#include <QDir>

namespace tuvel::views {

namespace {

// An empty Builder means that the name does not belong to this group. The domain receives the
// lookup and the list of names as two separate functions, so a new view has to be added to both.
Builder reportView(const keys::ViewKey &key)
{
    return key.name == QLatin1String("ad") ? Builder(anomaliesView) : Builder();
}

QStringList reportNames()
{
    return {QStringLiteral("ad")};
}

Builder nomenclatureView(const keys::ViewKey &key)
{
    return key.name == QLatin1String("dr") ? Builder(docRulesView) : Builder();
}

QStringList nomenclatureNames()
{
    return {QStringLiteral("dr")};
}

Builder filePage(const keys::ViewKey &key)
{
    // The names here and in filePageNames() have to stay the same set.
    if (key.name == QLatin1String("nt"))
        return noticesView;
    if (key.name == QLatin1String("tk"))
        return tasksView;
    return {};
}

QStringList filePageNames()
{
    return {QStringLiteral("nt"), QStringLiteral("tk")};
}

// The right does not depend on the key: both file pages need the administrator's view right, while
// the other two groups of the domain give no such function.
QString filePageRight(const keys::ViewKey &)
{
    return rights::AdminView;
}

// The text after the second colon of the key.
QString afterSecond(const QString &key)
{
    // With no end given, section() runs to the end of the key, so "reminder:done:7" gives "7" and
    // any later colons would stay in the result.
    return key.section(QLatin1Char(':'), 2);
}

// The kind is a single field, but the reference is everything after the third colon, so a
// reference that holds colons itself arrives whole: in "anomaly:ack:K:a:b" the kind is "K" and the
// reference "a:b".
QString acknowledge(const Context &c, const QString &key, bool *ok)
{
    const OpResult r = AnomalyService(c.db, c.user).acknowledge(keys::field(key, 2), key.section(QLatin1Char(':'), 3));
    return finish(r, QStringLiteral("Отбелязана като прегледана."), ok);
}

// Takes back all acknowledgements at once, which is why its key carries no argument and the
// parameter is unnamed.
QString forget(const Context &c, const QString &, bool *ok)
{
    return finish(AnomalyService(c.db, c.user).forgetAcknowledged(),
                  QStringLiteral("Прегледаните аномалии се показват отново."), ok);
}

// Serves two verbs. The handler gets the whole key, prefix included, and tells the two apart by
// it: "reminder:done:7" marks reminder 7 as done, and the only other prefix registered for it,
// "reminder:delete:", removes the reminder.
QString reminder(const Context &c, const QString &key, bool *ok)
{
    const qint64 id = integer(afterSecond(key));
    const NotificationService notices(c.db, c.user);
    const OpResult r = key.startsWith(QLatin1String("reminder:done:")) ? notices.setDone(id, true)
                                                                        : notices.removeReminder(id);
    return finish(r, QStringLiteral("Напомнянето е отбелязано."), ok);
}

QString deleteRule(const Context &c, const QString &key, bool *ok)
{
    return finish(DocRuleService(c.db, c.user).remove(integer(afterSecond(key))), QStringLiteral("Правилото е изтрито."),
                  ok);
}

// A Prefix verb is followed by its argument, a Whole verb is the complete key. The texts must
// match the keys that the views below put on their buttons, otherwise a button finds no handler
// here.
const Verb AssistantVerbList[] = {
    {"anomaly:ack:", Verb::Prefix, acknowledge},
    {"anomaly:reset", Verb::Whole, forget},
    {"reminder:done:", Verb::Prefix, reminder},
    {"reminder:delete:", Verb::Prefix, reminder},
    {"docrule:delete:", Verb::Prefix, deleteRule},
};

QString nativeFolder(const QString &folder)
{
    return QDir::toNativeSeparators(folder);
}

} // namespace

Table anomaliesView(const Context &ctx)
{
    // Each end of the range falls back on its own. Without a chosen start the search begins on 1
    // January of the period's year, so earlier months of that year are compared too.
    const QDate from = ctx.from.isValid() ? ctx.from : QDate(ctx.period.year(), 1, 1);
    // The end of the month is found by going one month on and one day back: 2026-10-01 gives
    // 2026-11-01 and then 2026-10-31. This relies on the period being the first day of its month.
    const QDate to = ctx.to.isValid() ? ctx.to : ctx.period.addMonths(1).addDays(-1);
    const AnomalyService service(ctx.db, ctx.user);
    Table t;
    t.title = QStringLiteral("Аномалии и дубликати");
    t.subtitle = QStringLiteral("%1 – %2 · документи, които си струва да погледнете").arg(date(from), date(to));
    t.emptyText = QStringLiteral("Няма документи, които да изглеждат необичайно.");
    // The button that brings the reviewed anomalies back is offered only when there is at least
    // one to bring back.
    if (const int reviewed = service.acknowledged(); reviewed > 0)
        t.buttons << HeaderButton{QStringLiteral("Покажи прегледаните (%1)").arg(reviewed),
                                  QStringLiteral("anomaly:reset"), false};
    // The last column has no title because it holds the row's button; the rows below give five
    // cells and setButton() supplies the sixth.
    t.columns = {column(QStringLiteral("Вид"), 170),  column(QStringLiteral("Документ"), 150),
                 column(QStringLiteral("Дата"), 100), column(QStringLiteral("Сума"), 110, 0, true),
                 column(QStringLiteral("Защо"), 0),   column({}, 120)};
    int duplicates = 0;
    for (const Anomaly &a : service.find(from, to, ctx.today)) {
        Row r = row({cell(a.title, a.duplicate ? QStringLiteral("danger bold") : QStringLiteral("warn")),
                     cell(a.label, QStringLiteral("mono")), cell(date(a.date)),
                     cell(a.amount.toString(), QStringLiteral("right")), cell(a.text, QStringLiteral("muted"))});
        r.docId = a.documentId;
        // Both values go into a single arg() call, which fills the two places in one pass. Chained
        // calls would replace a "%1" or "%2" that happened to stand in the kind itself.
        setButton(r, QStringLiteral("Прегледана"), QStringLiteral("anomaly:ack:%1:%2").arg(a.kind, a.ref));
        t.rows << r;
        if (a.duplicate)
            ++duplicates;
    }
    // The chip counts only the duplicates, not the other anomalies, and is left out when there are
    // none.
    if (duplicates > 0)
        t.chips << Chip{countOf(duplicates, QStringLiteral("дубликат"), QStringLiteral("дубликата")), true};
    return t;
}

Table docRulesView(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Правила по документ");
    t.subtitle = QStringLiteral("сметката на покупка или продажба по контрагент и текст в основанието");
    t.emptyText =
        QStringLiteral("Няма правила. Без правило програмата предлага сметката от предишните документи с контрагента.");
    t.buttons = {HeaderButton{QStringLiteral("Правила за банка"), QStringLiteral("go:nom.r"), false},
                 HeaderButton{QStringLiteral("Ново правило"), QStringLiteral("form:docrule:new"), true}};
    t.columns = {column(QStringLiteral("Условие"), 0, 3),   column(QStringLiteral("Сметка"), 90),
                 column(QStringLiteral("ДДС"), 80, 0, true), column(QStringLiteral("Бележка"), 0, 2),
                 column(QStringLiteral("Състояние"), 120),   column({}, 100)};
    // Rules that are switched off get a row too; the state column tells them apart.
    for (const DocRule &rule : DocRuleService(ctx.db, ctx.user).rules(false)) {
        // Kept in a variable because the same text names the rule in its row and again in the
        // question asked before deleting it.
        const QString condition = rule.condition();
        Row r = row({cell(condition, QStringLiteral("bold")), cell(rule.account, QStringLiteral("mono green")),
                     cell(rule.vatRate ? rule.vatRate->toString() + QStringLiteral(" %") : QString(),
                          QStringLiteral("right")),
                     cell(rule.note, QStringLiteral("muted")),
                     rule.active ? cell(QStringLiteral("Активно"), QStringLiteral("ok"))
                                 : cell(QStringLiteral("Изключено"), QStringLiteral("muted"))},
                    QStringLiteral("docrule:%1").arg(rule.id));
        setButton(r, QStringLiteral("Изтрий"), QStringLiteral("docrule:delete:%1").arg(rule.id),
                  Confirm{QStringLiteral("Изтриване на правилото"), condition, QStringLiteral("Изтрий")});
        t.rows << r;
    }
    return t;
}

Table noticesView(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Известия и напомняния");
    t.subtitle = QStringLiteral("към %1 · срокове до десет дни, просрочия и недовършени неща").arg(date(ctx.today));
    t.emptyText = QStringLiteral("Няма нищо, което да чака.");
    t.buttons = {HeaderButton{QStringLiteral("Планирани задачи"), QStringLiteral("go:file.tk"), false},
                 HeaderButton{QStringLiteral("Напомняне"), QStringLiteral("form:reminder:new"), true}};
    t.columns = {column(QStringLiteral("Какво"), 0, 3), column(QStringLiteral("Подробности"), 0, 3),
                 column(QStringLiteral("Срок"), 110), column({}, 100)};
    // The row appears only when the notice is switched on and the state is exactly "off"; any
    // other answer adds nothing. It is added before the notices, so it stands first.
    if (SecurityService{ctx.db, ctx.user}.diskNotice()
        && SecurityService::diskEncryptionCached(-1).state == QLatin1String("off")) {
        Row r = row({cell(QStringLiteral("Дискът не е шифрован"), QStringLiteral("warn bold")),
                     cell(QStringLiteral("фирменият файл се пази от шифроването на диска"), QStringLiteral("muted")),
                     cell({})});
        setButton(r, QStringLiteral("Отвори"), QStringLiteral("go:file.sec"));
        t.rows << r;
    }
    const NotificationService notices(ctx.db, ctx.user);
    // The ten days here, the ten in the reminders loop below and the "десет дни" of the subtitle
    // describe one horizon and have to change together.
    for (const Notice &n : notices.notices(ctx.today, 10)) {
        const QString style = n.severity == QLatin1String("danger") ? QStringLiteral("danger bold")
                              : n.severity == QLatin1String("warn") ? QStringLiteral("warn bold")
                                                                    : QStringLiteral("bold");
        Row r = row({cell(n.title, style), cell(n.detail, QStringLiteral("muted")),
                     cell(date(n.date), n.date.isValid() && n.date < ctx.today ? QStringLiteral("danger") : QString())});
        // A positive id marks a notice that can be ticked off as a reminder. Otherwise a link, if
        // there is one, opens the place the notice is about; with neither the row has no button.
        if (n.id > 0)
            setButton(r, QStringLiteral("Готово"), QStringLiteral("reminder:done:%1").arg(n.id));
        else if (!n.link.isEmpty())
            setButton(r, QStringLiteral("Отвори"), QStringLiteral("go:") + n.link);
        t.rows << r;
    }
    bool later = false;
    for (const Reminder &rem : notices.reminders(false)) {
        // Leaves only what lies beyond the horizon of the notices above. If today is 1 March, a
        // reminder for 11 March is skipped here and one for 12 March is listed.
        if (rem.dueOn <= ctx.today.addDays(10))
            continue;
        // The heading is added just before the first later reminder, so it never stands over an
        // empty list.
        if (!later)
            t.rows << section(QStringLiteral("Напомняния за по-късно"));
        later = true;
        Row r = row({cell(rem.text), cell(QStringLiteral("напомняне"), QStringLiteral("muted")), cell(date(rem.dueOn))});
        setButton(r, QStringLiteral("Изтрий"), QStringLiteral("reminder:delete:%1").arg(rem.id));
        t.rows << r;
    }
    return t;
}

Table tasksView(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Планирани задачи");
    t.subtitle = QStringLiteral("изпълняват се, докато програмата е отворена · двоен клик: кога");
    t.buttons = {HeaderButton{QStringLiteral("Папка за извлечения"), QStringLiteral("form:stmtfolder:0"), false}};
    t.columns = {column(QStringLiteral("Задача"), 0, 2), column(QStringLiteral("Кога"), 0, 2),
                 column(QStringLiteral("Последно изпълнение"), 0, 3), column(QStringLiteral("Състояние"), 120),
                 column({}, 100)};
    const TaskService tasks(ctx.db, ctx.user);
    const QString folder = tasks.statementFolder();
    for (const Task &task : tasks.tasks()) {
        QString name = Task::title(task.key);
        // Only the statements task depends on a folder, so its name also shows which folder that
        // is, or that none is set.
        if (task.key == QLatin1String("statements"))
            name += folder.isEmpty() ? QStringLiteral(" · няма папка") : QStringLiteral(" · ") + nativeFolder(folder);
        QString last = task.lastRun.isValid() ? dateTimeText(task.lastRun)
                                              : QStringLiteral("още не е изпълнявана");
        if (!task.lastMessage.isEmpty())
            last += QStringLiteral(" · ") + task.lastMessage;
        Row r = row({cell(name, QStringLiteral("bold")), cell(task.when(), QStringLiteral("muted")),
                     cell(last, task.lastRun.isValid() && !task.lastOk ? QStringLiteral("danger")
                                                                       : QStringLiteral("muted")),
                     task.enabled ? cell(QStringLiteral("Включена"), QStringLiteral("ok"))
                                  : cell(QStringLiteral("Изключена"), QStringLiteral("muted"))},
                    QStringLiteral("task:") + task.key);
        setButton(r, QStringLiteral("Изпълни"), QStringLiteral("ui:runTask:") + task.key);
        t.rows << r;
    }
    t.rows << section(QStringLiteral("Други автоматични действия"));
    // Adds a row for automatic work that is not in the task list. The detail stands in the "Кога"
    // column, the last run stays empty, and the row gets no key of its own, only a button that
    // opens the view where the work is set up. It captures the table by reference, so each call
    // appends straight to it.
    const auto other = [&](const QString &name, bool on, const QString &detail, const QString &view) {
        Row r = row({cell(name, QStringLiteral("bold")), cell(detail, QStringLiteral("muted")), cell({}),
                     on ? cell(QStringLiteral("Включено"), QStringLiteral("ok"))
                        : cell(QStringLiteral("Изключено"), QStringLiteral("muted"))});
        setButton(r, QStringLiteral("Отвори"), QStringLiteral("go:") + view);
        t.rows << r;
    };
    const int hours = CompanyRegistry::backupIntervalHours(ctx.db);
    // An interval of zero or less counts as switched off; the detail then says that the copy is
    // made on closing and by hand.
    other(QStringLiteral("Архив на фирмения файл"), hours > 0,
          hours > 0 ? QStringLiteral("на всеки %1, ако има промени")
                          .arg(countOf(hours, QStringLiteral("час"), QStringLiteral("часа")))
                    : QStringLiteral("само при затваряне и ръчно"),
          QStringLiteral("file.bak"));
    // Only active schedules are counted, so a list made up entirely of stopped ones shows the row
    // as off.
    const int schedules =
        ctx.db.scalar(QStringLiteral("SELECT COUNT(*) FROM report_schedules WHERE active = 1")).toInt();
    other(QStringLiteral("Справки по имейл"), schedules > 0,
          schedules > 0 ? countOf(schedules, QStringLiteral("график"), QStringLiteral("графика"))
                        : QStringLiteral("няма графици"),
          QStringLiteral("rep.sch"));
    const QString watch = AttachmentService(ctx.db, ctx.user).watchFolder();
    other(QStringLiteral("Входящи документи от папка"), !watch.isEmpty(),
          watch.isEmpty() ? QStringLiteral("няма наблюдавана папка") : nativeFolder(watch),
          QStringLiteral("rep.att:inbox"));
    return t;
}

// The anomalies read the whole year, the notices every open item.
bool assistantHeavy(const keys::ViewKey &key)
{
    // One function serves two groups: "ad" occurs only under "rep" and "nt" only under "file", so
    // the name alone is enough.
    return key.name == QLatin1String("ad") || key.name == QLatin1String("nt");
}

// The three groups share the verb list. The nullptr stands where "file" gives its right function,
// and "nom" leaves out the last member because its view is not counted as heavy.
Domain assistantDomain()
{
    return {"assistant",
            {{"rep", reportView, nullptr, reportNames, assistantHeavy},
             {"nom", nomenclatureView, nullptr, nomenclatureNames},
             {"file", filePage, filePageRight, filePageNames, assistantHeavy}},
            AssistantVerbList};
}

} // namespace tuvel::views
