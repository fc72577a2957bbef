#pragma once

// The assistant: anomalies among the documents, document rules and the account advice of a new purchase or sale,
// notices and reminders, and the tasks the program runs by itself while it is open.

#include "core/database.h"
#include "core/doctypes.h"
#include "core/mailsets.h"
#include "core/money.h"
#include "core/reversals.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tuvel {

// A live document aliased d: not a reversal and not reversed, drafts included.
inline const QString NotReversed =
    QStringLiteral("d.storno_of IS NULL AND ") + reversal::notReversed(QStringLiteral("d.id"));

// ---- Anomalies

struct Anomaly {
    QString kind; // "duplicate", "similar", "amount", "future", "late"
    QString title;
    QString text;
    qint64 documentId = 0; // for a pair, the later document
    QString ref;           // "17-42" for a pair, else the document id
    QString label;         // type code and number
    QDate date;
    Money amount;
    bool duplicate = false;
};

class AnomalyService {
public:
    AnomalyService(const Database &db, QString user) : db_(db), user_(std::move(user)) {}

    // The findings among the documents dated from `from` to `to`, without the reviewed ones.
    QList<Anomaly> find(const QDate &from, const QDate &to, const QDate &today) const;
    static QString kindTitle(const QString &kind);
    int acknowledged() const;
    // Marks the finding "kind:ref" reviewed; it stays hidden while its key is found again.
    OpResult acknowledge(const QString &kind, const QString &ref) const;
    OpResult forgetAcknowledged() const;

private:
    const Database &db_;
    QString user_;
};

// ---- Document rules and account advice

struct DocRule {
    qint64 id = 0;
    QString docKind = dockind::Buy; // "buy" or "sell"
    qint64 partnerId = 0;
    QString partnerName;
    QString basisText;
    QString account;
    std::optional<Decimal> vatRate;
    QString note;
    bool active = true;

    // "Покупка · Партньор · основанието съдържа „наем“".
    QString condition() const;
};

struct Advice {
    QString account; // empty: no advice
    std::optional<Decimal> vatRate;
    QString note;
    QString text;
    QString source; // "rule", "partner", "history" or empty
};

class DocRuleService {
public:
    DocRuleService(const Database &db, QString user) : db_(db), user_(std::move(user)) {}

    OpResult save(const DocRule &rule) const;
    std::optional<DocRule> rule(qint64 id) const;
    OpResult remove(qint64 id) const;
    QList<DocRule> rules(bool activeOnly) const;
    // The active rule with the most conditions met; ties go to the earlier one in the order of `rules`.
    std::optional<DocRule> match(const QString &kind, qint64 partnerId, const QString &basis) const;
    // The account of a new invoice: a rule, the supplier's posting rule or the history.
    Advice advise(const QString &kind, qint64 partnerId, const QString &basis) const;
    // The side of the rules (dockind::Sell or dockind::Buy) that serve a document kind: the sales' for a sale, the
    // purchases' for a purchase; empty for a kind they do not serve.
    static QString sideOf(const QString &kind);

private:
    const Database &db_;
    QString user_;
};

// ---- Notices and reminders

struct Reminder {
    qint64 id = 0;
    QDate dueOn;
    QString text;
    bool done = false;
};

struct Notice {
    QString kind;
    QString title;
    QString detail;
    QDate date;
    QString severity; // "danger", "warn" or "info"
    QString link;
    qint64 id = 0; // the reminder's
};

class NotificationService {
public:
    NotificationService(const Database &db, QString user) : db_(db), user_(std::move(user)) {}

    // What waits for the bookkeeper on `today`; reminders and tax deadlines `days` ahead.
    QList<Notice> notices(const QDate &today, int days) const;
    // The notices of the next 10 days that are not "info".
    int count(const QDate &today) const;
    QList<Reminder> reminders(bool all) const;
    OpResult addReminder(const QDate &due, const QString &text) const;
    OpResult removeReminder(qint64 id) const;
    OpResult setDone(qint64 id, bool done) const;

private:
    const Database &db_;
    QString user_;
};

// ---- Scheduled tasks

struct Task {
    QString key;
    bool enabled = false;
    QString every = schedulefreq::Daily; // one of schedulefreq::all()
    int day = 1;
    int hour = 9;
    QDateTime lastRun; // invalid: never ran
    bool lastOk = true;
    QString lastMessage;

    static QString title(const QString &key);
    // The schedule in words.
    QString when() const;
    // The latest scheduled moment not after `now`.
    QDateTime slot(const QDateTime &now) const;
};

class TaskService {
public:
    TaskService(const Database &db, QString user) : db_(db), user_(std::move(user)) {}

    QList<Task> tasks() const;
    std::optional<Task> task(const QString &key) const;
    OpResult save(const Task &task) const;
    // The enabled tasks that have not run since their latest scheduled moment.
    QList<Task> due(const QDateTime &now) const;
    // Records a run, with its record in the audit trail; the callers go on when it fails (the next run writes it
    // again).
    OpResult markRun(const QString &key, const QDateTime &when, bool ok, const QString &message) const;
    // Marks a due task "started" under the write lock, as read in `due`: true when this run took it; false when
    // another run (beside it on the same file) marked it since, or it is no longer due.
    bool claim(const Task &task, const QDateTime &now) const;
    // The rights the task's work asks of the user on that day (for the monthly task, those of the previous month's
    // pending procedures). The rates' download asks its own right when started by hand; planned, it stores the
    // rates as the program.
    QStringList rightsOf(const QString &key, const QDate &date) const;
    // The refusal of a run by hand: that of the first of those rights the user lacks, journalled; empty when none.
    QString refusal(const QString &key, const QDate &date) const;
    // The pending month-end procedures of the month before `date`, as drafts.
    OpResult runMonthly(const QDate &date, QString *message = nullptr) const;
    QString statementFolder() const;
    OpResult setStatementFolder(const QString &folder) const;
    // The statement files of the folder, sorted by name.
    QStringList statementFiles() const;
    // Imports one file of the folder and moves it into "Импортирани" or "Неразчетени"; true when imported. A file
    // that cannot be read stays and its message goes to `messages`.
    bool importStatementFile(const QString &path, QStringList *messages) const;
    // Every file of the folder; the id is the number imported.
    OpResult importStatements(QStringList *messages = nullptr) const;

private:
    const Database &db_;
    QString user_;
};

} // namespace tuvel
