/*
 * Runs the planned tasks of a company through the controller, at moments the test gives instead of
 * the clock's, and checks what each run leaves behind: the task's row, toasts, signals, documents,
 * audit log and files. The fixture prepares a company file and has the controller open it by its
 * path, while the test goes on reading and writing the same books through its own db. The monthly
 * task is done when the call returns, but the statement import ends later, in the event loop. A
 * test therefore waits with imported() before it reads that task's result.
 */
#include "services/postfixture.h"

#include "app/appcontroller.h"
#include "core/access.h"
#include "services/assets.h"
#include "services/assistant.h"
#include "services/cashaccounts.h"
#include "services/users.h"

#include <QSettings>
#include <QSignalSpy>

using namespace tuvel;
using namespace tuvel::test;

namespace {

// Books without users, opened by a controller: the session opens by itself. Every moment is given by the test.
struct Opened : PostBooks {
    AppController app;
    // The spies take the address of app, so they are declared after it: members are built in the
    // order of declaration and destroyed in reverse.
    QSignalSpy toasts{&app, &AppController::toastRequested};
    QSignalSpy rates{&app, &AppController::ratesWanted};
    // Collects the end of each import since the books were opened and is not cleared between runs;
    // imported() counts on that.
    QSignalSpy finished{&app, &AppController::taskFinished};
    QTemporaryDir statements;

    // The company, its bank account and the statement folder are written first, so that the
    // controller finds them in place when it opens the file.
    Opened()
    {
        db->exec(QStringLiteral("INSERT INTO company (id, name) VALUES (1, 'Тест ООД')"));
        CashAccount bank;
        bank.kind = QStringLiteral("bank");
        bank.name = QStringLiteral("Основна сметка");
        bank.accountCode = QStringLiteral("503");
        bank.iban = QStringLiteral("BG80BNBG96611020345678");
        bank.isDefault = true;
        // A failed check macro would only leave the constructor and the test would go on, so a
        // failure is printed here and shows in the test's later checks.
        if (!CashAccountService{d(), QStringLiteral("Иван Петров")}.save(bank).ok())
            qWarning("no bank account");
        // An update changes only a row that is there: the setting must already exist in new books.
        db->exec(QStringLiteral("UPDATE settings SET value = ? WHERE key = 'bank.statement_folder'"),
                 {statements.path()});
        app.companiesFolder = dir.path();
        if (!app.openCompany(path(), false))
            qWarning("not opened: %s", qPrintable(app.lastError()));
        // Drops what opening the company may have shown, so that later counts and lastToast()
        // speak of the tasks alone.
        toasts.clear();
    }
    // Takes keys separated by single spaces, as in "rates statements monthly". A key without a row
    // in tasks changes nothing and gives no error.
    void enable(const QString &keys) const
    {
        for (const QString &key : keys.split(QLatin1Char(' ')))
            db->exec(QStringLiteral("UPDATE tasks SET enabled = 1 WHERE key = ?"), {key});
    }
    // Reads the row anew at each call, so a copy taken before a run does not follow it. The result
    // is dereferenced unchecked: the key must be of an existing task.
    Task task(const QString &key) const { return *TaskService(d(), {}).task(key); }
    void file(const QString &name, const QByteArray &bytes) const
    {
        QFile f(QDir(statements.path()).filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    // The import of the statement folder runs beside the window: its end is waited for.
    bool imported(int runs)
    {
        // runs is the total since the books were opened, not the number still to come: after one
        // import, imported(2) waits for one more. The size is looked at first, so an end that has
        // already arrived is not waited for, and each further one gets up to ten seconds.
        while (finished.size() < runs) {
            if (!finished.wait(10000))
                return false;
        }
        return true;
    }
    QString lastToast() const
    {
        if (toasts.isEmpty())
            return {};
        // The toast's second argument marks an error, shown here as a leading "! ", so one
        // comparison covers both the text and its kind.
        const QList<QVariant> &last = toasts.constLast();
        return (last.at(1).toBool() ? QStringLiteral("! ") : QString()) + last.at(0).toString();
    }
};

// The month before this day is 02.2026, the one the monthly task reports on.
const QDateTime Wednesday(QDate(2026, 3, 18), QTime(10, 0));

// One heading and one payment in semicolon-separated text. Another amount gives a statement with
// different content for a second import.
QByteArray statement(const QString &amount = QStringLiteral("-12.50"))
{
    return QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n18.03.2026;%1;Гама;;наем\n").arg(amount).toUtf8();
}

} // namespace

// Each test, and each data row, builds its own Opened, so no books, folders or signal counts pass
// from one to the next.
class TestPlannedTasks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Set before the first controller is made, because a QSettings object made earlier would
        // keep the user's real path.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
        qputenv("TUVEL_DISK_ENCRYPTION", "on");
    }

    // A due task runs once and is marked; run today, it waits for its next moment; a failure is recorded and the
    // next task still runs.
    void dueTasksOnTheTimer()
    {
        Opened b;
        b.enable(QStringLiteral("rates statements monthly"));
        // With its folder gone the import must fail, which shows that a failure does not keep the
        // other tasks from running.
        QVERIFY(QDir(b.statements.path()).removeRecursively());

        b.app.housekeep(Wednesday);
        // A failed import reports its end too, so the wait is the same as for a good one.
        QVERIFY(b.imported(1));
        QCOMPARE(b.rates.size(), 1);
        const Task statements = b.task(QStringLiteral("statements"));
        QVERIFY(!statements.lastOk);
        QCOMPARE(statements.lastRun, Wednesday);
        QCOMPARE(statements.lastMessage, QStringLiteral("Папката „%1“ не съществува.")
                                             .arg(QDir::toNativeSeparators(b.statements.path())));
        QCOMPARE(b.lastToast().left(2), QStringLiteral("! "));
        const Task monthly = b.task(QStringLiteral("monthly"));
        QVERIFY(monthly.lastOk);
        QCOMPARE(monthly.lastMessage, QStringLiteral("няма чакащи процедури за 02.2026"));
        // The rates task stays "started" until the download reports.
        QCOMPARE(b.task(QStringLiteral("rates")).lastMessage, QStringLiteral("започната"));

        // At 13:00 nothing is due. The failed import counts as run as well, so it is not tried
        // again the same day.
        QCOMPARE(b.app.runDueTasks(Wednesday.addSecs(3 * 3600)), 0);
        QCOMPARE(b.rates.size(), 1);
        QCOMPARE(b.task(QStringLiteral("monthly")).lastRun, Wednesday);

        // At 17:00 the rates are due again, the next morning the statements, on 1 April the month.
        QCOMPARE(b.app.runDueTasks(QDateTime(Wednesday.date(), QTime(17, 0))), 1);
        QCOMPARE(b.rates.size(), 2);
        // Only the statements are due at 9:00; the rates, last run at 17:00 the day before, are
        // not yet.
        QCOMPARE(b.app.runDueTasks(QDateTime(QDate(2026, 3, 19), QTime(9, 0))), 1);
        QVERIFY(b.imported(2));
        QCOMPARE(b.task(QStringLiteral("statements")).lastRun, QDateTime(QDate(2026, 3, 19), QTime(9, 0)));
        // Two weeks later all three are due again: rates, statements and the new month. Each runs
        // once, however many of its moments have passed.
        QCOMPARE(b.app.runDueTasks(QDateTime(QDate(2026, 4, 1), QTime(9, 30))), 3);
        QVERIFY(b.imported(3));
        QCOMPARE(b.task(QStringLiteral("monthly")).lastRun, QDateTime(QDate(2026, 4, 1), QTime(9, 30)));
    }

    void disabledTasksWait()
    {
        Opened b;
        QCOMPARE(b.app.runDueTasks(Wednesday), 0);
        // An invalid lastRun means the task has never run.
        QVERIFY(!b.task(QStringLiteral("monthly")).lastRun.isValid());
        // Run at once from the tasks view, without the "started" mark.
        QVERIFY(b.app.runTask(QStringLiteral("monthly"), Wednesday));
        // A run by hand is recorded like a planned one, though the task is still disabled.
        QCOMPARE(b.task(QStringLiteral("monthly")).lastRun, Wednesday);
        // An unknown key is refused with false.
        QVERIFY(!b.app.runTask(QStringLiteral("coffee"), Wednesday));
    }

    // Each file of the folder is imported once and moved away; a refused one is reported and moved aside.
    void statementFolder()
    {
        Opened b;
        b.enable(QStringLiteral("statements"));
        b.file(QStringLiteral("a.csv"), statement());
        b.file(QStringLiteral("b.sta"), QByteArrayLiteral(":20:broken"));
        QSignalSpy changed(&b.app, &AppController::documentsChanged);
        // The return value counts tasks, not files: one task here, with two files to read.
        QCOMPARE(b.app.runDueTasks(Wednesday), 1);
        QVERIFY(b.imported(1));
        Task t = b.task(QStringLiteral("statements"));
        // One refused file makes the whole run a failure, although the other file was imported and
        // stays in.
        QVERIFY(!t.lastOk);
        // Only the beginning is compared, as the reason for the refusal follows the file's name.
        QVERIFY2(t.lastMessage.startsWith(QStringLiteral("внесени 1, неразчетени 1: b.sta: ")), qPrintable(t.lastMessage));
        QVERIFY(b.lastToast().startsWith(QStringLiteral("! Банкови извлечения от папката: внесени 1")));
        QVERIFY(changed.size() >= 1);
        QCOMPARE(b.app.database()->scalar(QStringLiteral("SELECT COUNT(*) FROM documents WHERE kind = 'bank'")).toInt(), 1);

        b.file(QStringLiteral("c.csv"), statement(QStringLiteral("-30.00")));
        // By hand the task runs a minute after its last run, without waiting for its next moment.
        // It counts one statement because a.csv and b.sta have left the folder.
        QVERIFY(b.app.runTask(QStringLiteral("statements"), Wednesday.addSecs(60)));
        QVERIFY(b.imported(2));
        t = b.task(QStringLiteral("statements"));
        QVERIFY2(t.lastOk, qPrintable(t.lastMessage));
        QCOMPARE(t.lastMessage, QStringLiteral("внесено 1 извлечение"));
        QCOMPARE(b.lastToast(), QStringLiteral("От папката е внесено 1 банково извлечение като чернова."));
        QCOMPARE(b.app.database()->scalar(QStringLiteral("SELECT COUNT(*) FROM documents WHERE kind = 'bank'")).toInt(), 2);
        // An empty folder is still a run with a result of its own: nothing imported, and the
        // message says 0.
        QVERIFY(b.app.runTask(QStringLiteral("statements"), Wednesday.addSecs(120)));
        QVERIFY(b.imported(3));
        QCOMPARE(b.task(QStringLiteral("statements")).lastMessage, QStringLiteral("внесени 0 извлечения"));
    }

    void refusedRunChangesNothing_data()
    {
        // Each row pairs a task with the right its refusal must name; the user in the test has
        // neither right.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("right");
        QTest::newRow("statements") << "statements" << "Банка и каса · въвеждане и редакция";
        QTest::newRow("monthly") << "monthly" << "Активи · осчетоводяване и сторно";
    }

    // A user without the task's right runs it by hand and on its time: refused, the task stays due, the
    // statement stays in its folder and no document is made.
    void refusedRunChangesNothing()
    {
        QFETCH(QString, key);
        QFETCH(QString, right);
        Opened b;
        b.enable(key);
        // Both tasks are given real work, so that an unchanged folder and document count come from
        // the refusal and not from having nothing to do.
        b.file(QStringLiteral("a.csv"), statement());
        // A machine commissioned in January: February's depreciation waits for the month.
        for (const auto &[code, kind] : {std::pair{"20", "group"}, {"204", "active"}, {"24", "group"},
                                         {"241", "passive"}, {"60", "group"}, {"603", "expense"}})
            b.account(QString::fromLatin1(code), QString::fromLatin1(kind));
        FixedAsset machine;
        machine.inventoryNo = QStringLiteral("A-1");
        machine.name = QStringLiteral("Струг");
        machine.taxCategory = QStringLiteral("II");
        machine.commissionedOn = QDate(2026, 1, 10);
        machine.cost = Money{1200000};
        machine.rate = Decimal{15000000};
        machine.taxRate = Decimal{15000000};
        QVERIFY(AssetService(b.d(), access::System).save(machine).ok());
        b.db->exec(QStringLiteral("INSERT INTO roles (code, name) VALUES ('viewer', 'Преглед')"));
        // The role's single right is none of those the two tasks ask for.
        b.db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('viewer', 'admin.view')"));
        const QString password = QStringLiteral("Дълга парола 1");
        for (const UserInput &u : {UserInput{0, QStringLiteral("ivan"), QStringLiteral("Иван Петров"),
                                             QStringLiteral("chief_accountant"), true, password, {}},
                                   UserInput{0, QStringLiteral("petya"), QStringLiteral("Петя Стоянова"),
                                             QStringLiteral("viewer"), true, password, {}}}) {
            const OpResult user = UserService(b.d(), access::System).save(u);
            QVERIFY2(user.ok(), qPrintable(user.error));
        }
        // The controller opened the books while they had no users, and its session opened by
        // itself. Now that users exist, the session is started again and petya signs in; an empty
        // string from signIn() means success.
        b.app.startSession();
        QCOMPARE(b.app.signIn(QStringLiteral("petya"), password), QString());
        // Taken after all the preparation, so that any difference later is the run's own doing.
        const qint64 documents = b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents")).toLongLong();
        const QStringList folder = QDir(b.statements.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        QVERIFY(!b.app.runTask(key, Wednesday));
        QVERIFY2(b.lastToast().startsWith(QStringLiteral("! Нямате право за това действие: %1").arg(right)),
                 qPrintable(b.lastToast()));
        // The planned way is refused too and counts no task as run.
        QCOMPARE(b.app.runDueTasks(Wednesday), 0);
        QCOMPARE(b.finished.size(), 0);
        QVERIFY(!b.task(key).lastRun.isValid());
        // Still due: the refused attempts left no mark, so the task waits for a user who has the
        // right.
        QCOMPARE(TaskService(b.d(), {}).due(Wednesday).size(), 1);
        QCOMPARE(QDir(b.statements.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), folder);
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents")).toLongLong(), documents);
    }

    void runAfterTheSessionEnded_data()
    {
        // Chooses between runDueTasks() and runTask(). A next user is named only in rows that sign
        // out first.
        QTest::addColumn<bool>("planned");
        QTest::addColumn<bool>("signOut");
        QTest::addColumn<QString>("next"); // who signs in after the sign-out; empty: nobody
        QTest::newRow("by hand, the same session") << false << false << QString();
        QTest::newRow("by hand, signed out") << false << true << QString();
        QTest::newRow("by hand, signed out, another user signed in") << false << true << QStringLiteral("petya");
        QTest::newRow("planned, signed out") << true << true << QString();
        QTest::newRow("planned, signed out, another user signed in") << true << true << QStringLiteral("petya");
    }

    // Ivan starts the import of the folder and signs out before it ends: the statement is in, and its run is his
    // on record, never nobody's nor the next user's; only his own session is told of it.
    void runAfterTheSessionEnded()
    {
        QFETCH(bool, planned);
        QFETCH(bool, signOut);
        QFETCH(QString, next);
        Opened b;
        b.enable(QStringLiteral("statements"));
        b.file(QStringLiteral("a.csv"), statement());
        const QString password = QStringLiteral("Дълга парола 1");
        for (const UserInput &u : {UserInput{0, QStringLiteral("ivan"), QStringLiteral("Иван Петров"),
                                             QStringLiteral("chief_accountant"), true, password, {}},
                                   UserInput{0, QStringLiteral("petya"), QStringLiteral("Петя Стоянова"),
                                             QStringLiteral("chief_accountant"), true, password, {}}}) {
            const OpResult user = UserService(b.d(), access::System).save(u);
            QVERIFY2(user.ok(), qPrintable(user.error));
        }
        b.app.startSession();
        QCOMPARE(b.app.signIn(QStringLiteral("ivan"), password), QString());
        // Signing in may show toasts of its own; they are dropped here.
        b.toasts.clear();

        // The import ends on this thread's next turn of events, after the sign-out.
        if (planned)
            QCOMPARE(b.app.runDueTasks(Wednesday), 1);
        else
            QVERIFY(b.app.runTask(QStringLiteral("statements"), Wednesday));
        if (signOut)
            b.app.signOut();
        if (!next.isEmpty())
            QCOMPARE(b.app.signIn(next, password), QString());
        // Counted after the sign-out and the next sign-in, so their toasts are not taken for the
        // import's.
        const qsizetype shown = b.toasts.size();
        QVERIFY(b.imported(1));

        const Task t = b.task(QStringLiteral("statements"));
        QVERIFY2(t.lastOk, qPrintable(t.lastMessage));
        QCOMPARE(t.lastRun, Wednesday);
        QCOMPARE(t.lastMessage, QStringLiteral("внесено 1 извлечение"));
        // Joins the user names of all matching audit rows. Another user's row would add a name
        // after ';', and a run recorded under the next user would give that name instead, so this
        // one check covers both.
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT group_concat(user_name, ';') FROM audit_log WHERE action = "
                                             "'Изпълнение на задача „%1“: внесено 1 извлечение'")
                                  .arg(Task::title(QStringLiteral("statements"))))
                     .toString(),
                 QStringLiteral("Иван Петров"));
        QCOMPARE(b.app.database()->scalar(QStringLiteral("SELECT COUNT(*) FROM documents WHERE kind = 'bank'")).toInt(), 1);
        // After a sign-out nobody is told, not even the next user; in the same session exactly one
        // toast appears.
        if (signOut) {
            QCOMPARE(b.toasts.size(), shown);
        } else {
            QCOMPARE(b.toasts.size(), shown + 1);
            QCOMPARE(b.lastToast(), QStringLiteral("От папката е внесено 1 банково извлечение като чернова."));
        }
    }

private:
    // Lives as long as the test object, so the settings path set in initTestCase() stays valid for
    // every test.
    QTemporaryDir settingsDir_;
};

QTEST_MAIN(TestPlannedTasks)
#include "tst_plannedtasks.moc"
