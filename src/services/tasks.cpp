// The tasks the program runs by itself while it is open: the central bank's rates, the statement folder and the
// month-end procedures as drafts; their schedules, the moments they are due and the record of their runs.

#include "services/assistant.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/mailsets.h"
#include "core/periods.h"
#include "core/statementcache.h"
#include "core/tempfiles.h"
#include "services/bank.h"
#include "services/monthend.h"
#include "services/support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace tuvel {

namespace {

// statementFolder binds this key, while setStatementFolder spells the same key inside its SQL
// text; a rename has to reach both, or the saved folder is no longer found.
const QString FolderKey = QStringLiteral("bank.statement_folder");

// Qt counts Monday as 1 and Sunday as 7. The clamp keeps a stray stored day usable, 0 giving
// Monday and 9 Sunday, so that `when` never indexes past its seven names.
int weekDay(int day)
{
    return std::clamp(day, 1, 7);
}

// Stops at 28 because every month has that day: `slot` can build its QDate in February too without
// getting an invalid one.
int monthDay(int day)
{
    return std::clamp(day, 1, 28);
}

// Moves the file into the sub-folder of its folder, under a free name; false when it stays where it is.
bool moveInto(const QString &folder, const QString &path, const QString &subFolder)
{
    QDir dir(folder);
    if (!dir.exists(subFolder) && !dir.mkdir(subFolder))
        return false;
    const QString name = QFileInfo(path).fileName();
    QString target = dir.filePath(subFolder + QLatin1Char('/') + name);
    // An earlier file of the same name is kept: the loop tries number 2, then 3, until a name is
    // free. QFile::rename does not overwrite, so a name taken in the meantime makes the move fail
    // and replaces nothing.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = dir.filePath(subFolder + QLatin1Char('/') + numberedName(name, n));
    return QFile::rename(path, target);
}

} // namespace

QString Task::title(const QString &key)
{
    if (key == QLatin1String("rates"))
        return QStringLiteral("Курсове на ЕЦБ");
    if (key == QLatin1String("statements"))
        return QStringLiteral("Банкови извлечения от папка");
    if (key == QLatin1String("monthly"))
        return QStringLiteral("Месечни процедури като чернови");
    return key;
}

QString Task::when() const
{
    // Monday comes first, so that day 1 reads index 0.
    static const QStringList days{QStringLiteral("понеделник"), QStringLiteral("вторник"),  QStringLiteral("сряда"),
                                  QStringLiteral("четвъртък"),  QStringLiteral("петък"),    QStringLiteral("събота"),
                                  QStringLiteral("неделя")};
    if (every == schedulefreq::Weekly)
        return QStringLiteral("всеки %1 в %2 ч.").arg(days.at(weekDay(day) - 1)).arg(hour);
    if (every == schedulefreq::Monthly)
        return QStringLiteral("на %1-о число в %2 ч.").arg(monthDay(day)).arg(hour);
    return QStringLiteral("всеки ден в %1 ч.").arg(hour);
}

// The latest scheduled moment that is not after `now`. `due` and `claim` compare the last run with
// it, so several missed moments call for one run and not for one each.
QDateTime Task::slot(const QDateTime &now) const
{
    const QTime at(std::clamp(hour, 0, 23), 0, 0);
    const QDate d = now.date();
    QDate day;
    if (every == schedulefreq::Weekly) {
        // Steps back to the latest such weekday, today included. On a Tuesday (2) with a task for
        // Friday (5), (2 - 5 + 7) % 7 = 4 days back is last Friday; without the + 7 the remainder
        // would be -3 and point to the coming Friday. On the day itself but before the hour, the
        // check below goes back a whole week.
        day = d.addDays(-((d.dayOfWeek() - weekDay(this->day) + 7) % 7));
        if (QDateTime(day, at) > now)
            day = day.addDays(-7);
    } else if (every == schedulefreq::Monthly) {
        day = QDate(d.year(), d.month(), monthDay(this->day));
        if (QDateTime(day, at) > now) {
            // Only the year and the month are taken from this date, so it does not matter that
            // addMonths shortens 31 March to the end of February. With day 15, 3 January gives 15
            // December of the year before.
            const QDate before = d.addMonths(-1);
            day = QDate(before.year(), before.month(), monthDay(this->day));
        }
    } else {
        day = d;
        if (QDateTime(day, at) > now)
            day = day.addDays(-1);
    }
    return QDateTime(day, at);
}

QList<Task> TaskService::tasks() const
{
    QList<Task> out;
    db_.each(QStringLiteral("SELECT key, enabled, every, day, hour, COALESCE(last_run, ''), last_ok, last_message FROM "
                            "tasks ORDER BY CASE key WHEN 'rates' THEN 1 WHEN 'statements' THEN 2 ELSE 3 END"),
             {}, [&](const SqlRow &r) {
                 Task t;
                 t.key = r.text(0);
                 t.enabled = r.integer(1) != 0;
                 t.every = r.text(2);
                 t.day = int(r.integer(3));
                 t.hour = int(r.integer(4));
                 // A NULL last run arrives as empty text and parses to an invalid QDateTime, which
                 // `due` reads as never run.
                 t.lastRun = QDateTime::fromString(r.text(5), Qt::ISODate);
                 t.lastOk = r.integer(6) != 0;
                 t.lastMessage = r.text(7);
                 out.append(t);
             });
    return out;
}

std::optional<Task> TaskService::task(const QString &key) const
{
    for (const Task &t : tasks()) {
        if (t.key == key)
            return t;
    }
    return std::nullopt;
}

// The checks and the update share one immediate transaction, so the task and the folder found here
// still stand when the row is written.
OpResult TaskService::save(const Task &t) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, rights::AdminSettings);
        if (!denial.isEmpty())
            return fail(denial);
        if (!task(t.key))
            return fail(QStringLiteral("Няма такава задача."));
        if (!schedulefreq::all().contains(t.every))
            return fail(QStringLiteral("Изберете колко често се изпълнява задачата."));
        if (t.hour < 0 || t.hour > 23)
            return fail(QStringLiteral("Часът е от 0 до 23."));
        if ((t.every == schedulefreq::Weekly && (t.day < 1 || t.day > 7))
            || (t.every == schedulefreq::Monthly && (t.day < 1 || t.day > 28)))
            return fail(QStringLiteral("Денят е от 1 до 7 за седмицата (понеделник е 1) и от 1 до 28 за месеца."));
        if (t.enabled && t.key == QLatin1String("statements") && statementFolder().trimmed().isEmpty())
            return fail(QStringLiteral("Първо изберете папката за банковите извлечения."));
        // The last run stays as it was, so a new schedule can make the task due at once: run at 8,
        // moved to 10 and looked at by 11, it is due again. A daily task's day is not checked
        // above, hence the floor of 1.
        db_.exec(QStringLiteral("UPDATE tasks SET enabled = ?, every = ?, day = ?, hour = ? WHERE key = ?"),
                 {t.enabled ? 1 : 0, t.every, std::max(t.day, 1), t.hour, t.key});
        writeAudit(db_, user_,
                   QStringLiteral("Планирана задача „%1“: %2")
                       .arg(Task::title(t.key), t.enabled ? t.when() : QStringLiteral("изключена")));
        return {};
    });
}

// A run exactly at the scheduled moment counts as done, since only an earlier one is due. Being
// listed here reserves nothing; `claim` does that.
QList<Task> TaskService::due(const QDateTime &now) const
{
    QList<Task> out;
    for (const Task &t : tasks()) {
        if (t.enabled && (!t.lastRun.isValid() || t.lastRun < t.slot(now)))
            out.append(t);
    }
    return out;
}

// Replaces the started mark that `claim` left with the outcome. The time is written to the second
// in the ISO form that `tasks` parses back.
OpResult TaskService::markRun(const QString &key, const QDateTime &when, bool ok, const QString &message) const
{
    return transact(db_, [&]() -> OpResult {
        const QString shown = message.left(300);
        db_.exec(QStringLiteral("UPDATE tasks SET last_run = ?, last_ok = ?, last_message = ? WHERE key = ?"),
                 {when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")), ok ? 1 : 0, textNotNull(shown), key});
        writeAudit(db_, user_,
                   QStringLiteral("Изпълнение на задача „%1“%2%3")
                       .arg(Task::title(key), ok ? QString() : QStringLiteral(" (неуспешно)"),
                            shown.isEmpty() ? QString() : QStringLiteral(": ") + shown));
        return OpResult{};
    });
}

// Takes a due task for one runner. If two copies of the program both saw it due with the same last
// run, the first to get the write lock stores `now`; the second then reads a different last run
// and gets false.
bool TaskService::claim(const Task &task, const QDateTime &now) const
{
    const OpResult r = transact(db_, [&]() -> OpResult {
        const std::optional<Task> stored = this->task(task.key);
        // The row is read again under the lock, so a task switched off or rescheduled since `due`
        // is judged by its present settings. Two invalid last runs compare equal, which lets a
        // task that never ran through.
        if (!stored || !stored->enabled || stored->lastRun != task.lastRun
            || (stored->lastRun.isValid() && stored->lastRun >= stored->slot(now)))
            return OpResult{};
        // Written before the work starts: a run cut short keeps this mark and is not due again
        // until its next scheduled moment.
        db_.exec(QStringLiteral("UPDATE tasks SET last_run = ?, last_ok = 1, last_message = 'започната' WHERE key = ?"),
                 {now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")), task.key});
        writeAudit(db_, user_, QStringLiteral("Изпълнение на задача „%1“: започната").arg(Task::title(task.key)));
        return OpResult{1, {}};
    });
    // A task no longer free to take also ends without an error, but with id 0; only id 1 means
    // that the row was marked.
    return r.ok() && r.id == 1;
}

namespace {

// The month whose procedures the monthly task runs on the day: the one before.
QDate monthBefore(const QDate &date)
{
    // Going to the first of the month before stepping back keeps the day out of it: 15 January
    // gives 1 December of the year before.
    return QDate(date.year(), date.month(), 1).addMonths(-1);
}

} // namespace

// The monthly rights are asked for the same month, and with the same last argument, as
// `runMonthly` passes to the run; the two have to change together.
QStringList TaskService::rightsOf(const QString &key, const QDate &date) const
{
    if (key == QLatin1String("statements"))
        return {rights::BankEnter};
    if (key == QLatin1String("monthly")) {
        const QDate month = monthBefore(date);
        return MonthEndService(db_, user_).rights(month.year(), month.month(), false);
    }
    return {};
}

QString TaskService::refusal(const QString &key, const QDate &date) const
{
    for (const QString &right : rightsOf(key, date)) {
        if (const QString denial = access::denied(db_, user_, right); !denial.isEmpty())
            return denial;
    }
    return {};
}

OpResult TaskService::runMonthly(const QDate &date, QString *message) const
{
    const QDate month = monthBefore(date);
    const MonthEndService monthEnd(db_, user_);
    // With nothing pending, a refusal of the revaluation still leads on to the run, so the task
    // does not report an idle month over it.
    if (monthEnd.pending(month.year(), month.month()) == 0
        && monthEnd.revaluationRefusal(month.year(), month.month()).isEmpty()) {
        if (message)
            *message = QStringLiteral("няма чакащи процедури за %1")
                           .arg(Period{month.year(), month.month(), false, {}}.label());
        return {};
    }
    QStringList lines;
    const OpResult r = monthEnd.run(month.year(), month.month(), false, &lines);
    // An error takes the place of the collected lines, so the message never mixes the two.
    if (message)
        *message = r.error.isEmpty() ? lines.join(QStringLiteral("; ")) : r.error;
    return r;
}

QString TaskService::statementFolder() const
{
    return db_.scalar(QStringLiteral("SELECT COALESCE(value, '') FROM settings WHERE key = ?"), {FolderKey}).toString();
}

OpResult TaskService::setStatementFolder(const QString &input) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, rights::AdminSettings);
        if (!denial.isEmpty())
            return fail(denial);
        const QString folder = input.trimmed();
        // An empty folder passes on purpose: it is how the import from a folder is switched off.
        if (!folder.isEmpty() && !QFileInfo(folder).isDir())
            return fail(QStringLiteral("Папката „%1“ не съществува.").arg(QDir::toNativeSeparators(folder)));
        db_.exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('bank.statement_folder', ?) ON CONFLICT "
                                "(key) DO UPDATE SET value = excluded.value"),
                 {textNotNull(folder)});
        // Keeps the rule `save` checks, that an enabled statements task has a folder, and does so
        // in the transaction that clears it.
        if (folder.isEmpty())
            db_.exec(QStringLiteral("UPDATE tasks SET enabled = 0 WHERE key = 'statements'"));
        writeAudit(db_, user_,
                   folder.isEmpty() ? QStringLiteral("Папката за банкови извлечения е изключена")
                                    : QStringLiteral("Папка за банкови извлечения: %1").arg(folder));
        return {};
    });
}

QStringList TaskService::statementFiles() const
{
    const QString folder = statementFolder();
    // An empty path would make QDir list the program's current directory.
    if (folder.isEmpty())
        return {};
    QStringList out;
    const QDir dir(folder);
    // Only files directly in the folder are listed, so those moved to its sub-folders are not
    // taken again. The list is complete before the first move, and its name order is the order of
    // import.
    for (const QString &name :
         dir.entryList({QStringLiteral("*.xml"), QStringLiteral("*.sta"), QStringLiteral("*.mt940"),
                        QStringLiteral("*.940"), QStringLiteral("*.csv"), QStringLiteral("*.txt")},
                       QDir::Files, QDir::Name))
        out << dir.filePath(name);
    return out;
}

// The answer tells whether the import succeeded. Except for a file that cannot be opened, which
// stays for a later run, each file is then moved by its outcome.
bool TaskService::importStatementFile(const QString &path, QStringList *messages) const
{
    const QString folder = QFileInfo(path).absolutePath();
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (messages)
            messages->append(QStringLiteral("%1: файлът не може да бъде прочетен").arg(name));
        return false;
    }
    // Bounded before it is read, as the import's dialog bounds it; a pipe as soon as it passes the bound.
    QByteArray bytes;
    // A sequential source has no size to ask for, so it starts as acceptable and the loop below
    // measures it.
    bool tooLarge = !file.isSequential() && file.size() > BankService::MaxStatementBytes;
    while (!tooLarge) {
        // Asks for at most one byte past the bound, which is enough to prove the excess. With a
        // bound of 2.5 MiB the reads ask for 1 MiB, 1 MiB and 0.5 MiB plus one byte; a file of
        // exactly the bound ends with an empty chunk and is accepted.
        const QByteArray chunk =
            file.read(std::min<qint64>(qint64(1) << 20, BankService::MaxStatementBytes + 1 - bytes.size()));
        if (chunk.isEmpty())
            break;
        bytes += chunk;
        tooLarge = bytes.size() > BankService::MaxStatementBytes;
    }
    // Closed before the move, as Windows does not normally rename a file that is still open.
    file.close();
    const OpResult r = tooLarge ? fail(BankService::statementTooLarge())
                                : BankService{db_, user_}.importStatement(bytes, name, 0);
    if (!r.error.isEmpty() && messages)
        messages->append(QStringLiteral("%1: %2").arg(name, r.error));
    moveInto(folder, path, r.error.isEmpty() ? QStringLiteral("Импортирани") : QStringLiteral("Неразчетени"));
    return r.error.isEmpty();
}

OpResult TaskService::importStatements(QStringList *messages) const
{
    // These reads run outside `transact`, so a DbError has to be turned into a refusal here.
    try {
        // Refused before any file is read or moved: a refused run leaves the folder as it was.
        if (const QString denial = access::denied(db_, user_, rights::BankEnter); !denial.isEmpty())
            return fail(denial);
        const QString folder = statementFolder();
        if (folder.isEmpty())
            return fail(QStringLiteral("Не е избрана папка за банковите извлечения."));
        // Checked again at each run, since a folder that existed when it was saved may have been
        // removed or unplugged.
        if (!QFileInfo(folder).isDir())
            return fail(QStringLiteral("Папката „%1“ не съществува.").arg(QDir::toNativeSeparators(folder)));
        qint64 imported = 0;
        for (const QString &path : statementFiles()) {
            if (importStatementFile(path, messages))
                ++imported;
        }
        // The id carries the number of imported files. A file that failed does not fail the run;
        // it is told in `messages`.
        return OpResult{imported, {}};
    } catch (const DbError &e) {
        return fail(e.message);
    }
}

} // namespace tuvel
