/*
 * Drives a real AppController over company files in temporary folders and checks what it reports
 * and what it leaves on disk. In most tests an Opened fixture fills a file through its own
 * database handle, open() hands that file to the controller, and the results are read back from
 * the controller's getters, signals and toasts and from the database. Others build an
 * AppController directly, to follow the program's start with openStartCompanyFile and
 * adoptCompany. What is written behind the controller's back shows up in it only after refresh()
 * or documentsModified(). The tests share the QSettings store, which is emptied before each one,
 * and the process-wide instance and translations, so controllers stay local to their tests.
 */
#include "appfixture.h"

#include "views/registry.h"
#include "views/viewbuild.h"

using namespace tuvel;
using namespace tuvel::test;

// Qt Test runs the private slots in the order they are declared here, and a slot ending in _data
// supplies the rows for the slot of the same name. initTestCase runs once, init before each test
// and again before each row. A new test belongs above qtTranslations.
class TestAppController : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void singleInstance();
    void opening_data();
    void opening();
    void olderFile();
    void refusedFileUnchanged_data();
    void refusedFileUnchanged();
    void startUp_data();
    void startUp();
    void startChecksFileWithCounts();
    void switching();
    void backgroundHandlesEvents_data();
    void backgroundHandlesEvents();

    void automaticSession_data();
    void automaticSession();
    void signInAndOut();
    void nothingOfTheBooksToNobody();
    void rights();
    void idleSignOut();

    void figures();
    void monthTurnoverLeavesTheCloseOut_data();
    void monthTurnoverLeavesTheCloseOut();
    void periodState_data();
    void periodState();
    void noticesCachedPerSession();
    void noticesCountedAfterTheFirstFrame();

    void undoDraft();
    void undoPosted();
    void undoStale_data();
    void undoStale();
    void undoRefusedByRights();
    void undoForgottenAtSignOut();

    void accessibility();
    void fileFolder();

    void demoFilledByAnotherInstance();
    // Last: the translations stay installed for the rest of the run.
    void qtTranslations();

private:
    // A member, not a local of initTestCase, because QTemporaryDir deletes its folder when
    // destroyed and the settings have to last until the final test.
    QTemporaryDir settingsDir_;
};

void TestAppController::initTestCase()
{
    ownSettings(settingsDir_);
}

void TestAppController::init()
{
    // Without this a lastCompany, zoom or file folder stored by one test or row would reach the
    // next; the "first start" row of startUp and the home folder check in fileFolder depend on
    // empty settings.
    QSettings().clear();
}

void TestAppController::singleInstance()
{
    // Holds only while no earlier test has left a controller alive.
    QVERIFY(!AppController::instance());
    {
        // The first controller built becomes the instance and the second does not replace it. The
        // inner block destroys both, second before first, after which the instance is null again.
        AppController first;
        AppController second;
        QCOMPARE(AppController::instance(), &first);
        // The factory used by QML hands back the existing controller, here even with a null
        // engine.
        QCOMPARE(AppController::create(nullptr, nullptr), &first);
        QVERIFY(!first.hasCompany());
        // Zero is written as Money{}.toString() so that the check does not repeat how amounts are
        // formatted.
        QCOMPARE(first.turnoverDebit(), Money{}.toString());
    }
    QVERIFY(!AppController::instance());
}

void TestAppController::opening_data()
{
    // An empty role means that no user is added to the file, so the first row expects the name the
    // controller falls back on when the file has no users.
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("role");
    QTest::newRow("no users") << QStringLiteral("Администратор") << QString();
    QTest::newRow("one accountant") << QStringLiteral("Стефка") << QStringLiteral("accountant");
}

void TestAppController::opening()
{
    QFETCH(QString, user);
    QFETCH(QString, role);
    Opened b;
    // Users have to be in the file before open(), since the session is chosen while opening.
    if (!role.isEmpty())
        b.user(QStringLiteral("stefka"), user, role);
    QSignalSpy company(&b.app, &AppController::companyChanged);
    QSignalSpy data(&b.app, &AppController::dataChanged);
    QVERIFY(b.open());
    // Exactly one of each signal: a single opening must not make the interface read everything
    // twice.
    QCOMPARE(company.size(), 1);
    QCOMPARE(data.size(), 1);
    QVERIFY(b.app.hasCompany());
    QCOMPARE(b.app.database()->path(), b.path());
    QCOMPARE(b.app.companyName(), QStringLiteral("Тест ООД"));
    QCOMPARE(b.app.companyFile(), QStringLiteral("company.orx"));
    QVERIFY(b.app.lastError().isEmpty());
    QCOMPARE(b.app.userName(), user);
    QVERIFY(!b.app.needsSignIn());
    // The path is remembered in absolute form, so the next start does not depend on the working
    // directory.
    QCOMPARE(QSettings().value(QStringLiteral("lastCompany")).toString(), QFileInfo(b.path()).absoluteFilePath());
    // A current file takes no migration work and leaves no record of one.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE user_name = 'Orvexa'")), 0);
}

// An older file is upgraded on opening, and the upgrade is on record with the copy made before it.
void TestAppController::olderFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.orx"));
    // One version below the latest, so a single step is due. With a latest version of 12 the file
    // is written at 11 and the expected record says from 11 to 12.
    const int version = Database::latestSchemaVersion() - 1;
    writeAtVersion(path, version, {QStringLiteral("INSERT INTO company (id, name) VALUES (1, 'Стара ООД')")});
    AppController app;
    QVERIFY(app.openCompany(path, false));
    QCOMPARE(app.companyName(), QStringLiteral("Стара ООД"));
    // Only the file name is compared, because the audit record names the copy without its folder.
    const QString copy = QFileInfo(app.database()->upgradeBackupPath()).fileName();
    QVERIFY(!copy.isEmpty());
    // All matching rows are collected, so the comparison with a list of one also proves that the
    // upgrade is recorded once.
    QSqlQuery q = app.database()->exec(QStringLiteral("SELECT action FROM audit_log WHERE user_name = 'Orvexa'"));
    QStringList actions;
    while (q.next())
        actions << q.value(0).toString();
    QCOMPARE(actions, QStringList{QStringLiteral("Данните са обновени от схема %1 до %2; копие отпреди обновяването: %3")
                                      .arg(version)
                                      .arg(version + 1)
                                      .arg(copy)});
}

void TestAppController::refusedFileUnchanged_data()
{
    // The content column selects how the file is made: empty stands for a database with a raised
    // schema version, the word "empty" for a database without a company, and anything else is
    // written to the file as it is.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    QByteArray garbage(8192, 'x');
    QTest::newRow("not a company file") << garbage << QStringLiteral("не е фирмен файл на програмата или е повреден");
    QTest::newRow("newer schema") << QByteArray() << QStringLiteral("с по-нова версия на програмата");
    QTest::newRow("no company") << QByteArray("empty") << QStringLiteral("Файлът не съдържа фирма.");
}

// A file that cannot be opened stays as it was, and no company is left open.
void TestAppController::refusedFileUnchanged()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    // A good company is opened first, so that the refusal has an open company, a user and an undo
    // record to clear.
    Opened b;
    QVERIFY(b.open());
    const QString path = b.dir.filePath(QStringLiteral("other.orx"));
    if (content.isEmpty()) {
        // One above the latest version is the smallest number that counts as newer. The handle is
        // a temporary dropped at the end of the statement, before the bytes are read below.
        Database::open(path)->exec(QStringLiteral("PRAGMA user_version = %1").arg(Database::latestSchemaVersion() + 1));
    } else if (content == "empty") {
        Database::open(path);
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    }
    // Taken after the file is complete and before the controller sees it, so any difference later
    // comes from the attempt to open it.
    const QByteArray before = bytesOf(path);
    // The id need not exist: the record is there only to be seen disappearing when the company
    // goes.
    b.app.rememberUndo(QStringLiteral("draft"), 5, QStringLiteral("МО 5"));
    QSignalSpy company(&b.app, &AppController::companyChanged);
    // Qt Test fails the row if this warning does not arrive, so the line also checks that the
    // refusal is logged.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot open company ")));
    QVERIFY(!b.app.openCompany(path, false));
    // Signalled although the opening failed, because the company that was open before is gone.
    QCOMPARE(company.size(), 1);
    QVERIFY(!b.app.hasCompany());
    QVERIFY(b.app.database() == nullptr);
    QVERIFY2(b.app.lastError().contains(error), qPrintable(b.app.lastError()));
    QVERIFY(b.app.companyName().isEmpty() && b.app.userName().isEmpty() && b.app.undoLabel().isEmpty());
    QVERIFY(!b.app.needsSignIn());
    QCOMPARE(bytesOf(path), before);
    // The last good company stays the remembered one.
    QCOMPARE(QSettings().value(QStringLiteral("lastCompany")).toString(), QFileInfo(b.path()).absoluteFilePath());
    // Without a company the figures show the current month.
    QCOMPARE(b.app.periodLabel(), QDate::currentDate().toString(QStringLiteral("MM.yyyy")));
    QCOMPARE(b.app.draftCount(), 0);
}

void TestAppController::startUp_data()
{
    // Paths are relative to the base folder, of which only "companies" is given to the controller.
    // Of these rows only the last one opens the remembered file.
    QTest::addColumn<QString>("last");
    QTest::newRow("first start") << QString();
    QTest::newRow("last is missing") << QStringLiteral("companies/gone.orx");
    QTest::newRow("last is damaged") << QStringLiteral("companies/damaged.orx");
    QTest::newRow("last is newer") << QStringLiteral("companies/newer.orx");
    QTest::newRow("last is outside the folder") << QStringLiteral("elsewhere.orx");
    QTest::newRow("last is good") << QStringLiteral("companies/good.orx");
}

void TestAppController::startUp()
{
    QFETCH(QString, last);
    // Each row builds all four files and then points lastCompany at one of them or at a missing
    // one, so the rows differ only in what is remembered.
    QTemporaryDir base;
    const QString folder = base.filePath(QStringLiteral("companies"));
    QDir().mkpath(folder);
    {
        // The block ends the life of both handles and of the QFile, so the data is written out
        // before bytesOf reads the files and the start opens them.
        const auto good = Database::open(base.filePath(QStringLiteral("companies/good.orx")));
        good->exec(QStringLiteral("INSERT INTO company (id, name) VALUES (1, 'Добра ООД')"));
        // A valid company, so when this row falls back to the demo the reason can only be where
        // the file lies, not what it holds.
        const auto elsewhere = Database::open(base.filePath(QStringLiteral("elsewhere.orx")));
        elsewhere->exec(QStringLiteral("INSERT INTO company (id, name) VALUES (1, 'Друга ООД')"));
        Database::open(base.filePath(QStringLiteral("companies/newer.orx")))
            ->exec(QStringLiteral("PRAGMA user_version = %1").arg(Database::latestSchemaVersion() + 1));
        QFile damaged(base.filePath(QStringLiteral("companies/damaged.orx")));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // The content begins like an SQLite file but what follows is no valid header, so a look at
        // the first few bytes alone would accept it.
        damaged.write(QByteArray("SQLite format 3") + QByteArray(4000, '\x07'));
    }
    const QString lastPath = last.isEmpty() ? QString() : QFileInfo(base.filePath(last)).absoluteFilePath();
    // The first row leaves the key unset instead of storing an empty path, as on a machine where
    // the program has never run.
    if (!last.isEmpty())
        QSettings().setValue(QStringLiteral("lastCompany"), lastPath);
    const QByteArray before = bytesOf(lastPath);

    AppController app;
    app.companiesFolder = folder;
    // Only these two files are tried and refused. An expected message that does not come fails the
    // row, so it must not be announced for the missing file or the one outside the folder.
    if (last.endsWith(QLatin1String("damaged.orx")) || last.endsWith(QLatin1String("newer.orx")))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot open company .*") + last));
    const QString demo = QDir(folder).filePath(DemoCompanyFile);
    const bool good = last.endsWith(QLatin1String("good.orx"));
    // openStartCompanyFile does the file work and returns the result, which adoptCompany takes
    // into the controller. It is given the controller's thread because the connection has to be
    // usable there afterwards.
    QVERIFY(app.adoptCompany(openStartCompanyFile(folder, app.thread())));
    // Falling back to the demo company is not reported as an error, even when the remembered file
    // was refused.
    QVERIFY(app.lastError().isEmpty());
    if (good) {
        QCOMPARE(app.companyName(), QStringLiteral("Добра ООД"));
        // The demo file is made only when needed, not on every start.
        QVERIFY(!QFileInfo::exists(demo));
        return;
    }
    // Everything else falls back to the demo company, made in its file; its chief accountant works with it.
    QCOMPARE(app.companyFile(), DemoCompanyFile);
    // The name is read again through the service instead of being spelled out, so the demo company
    // can be renamed without touching this test.
    QCOMPARE(app.companyName(), CompanyService(*app.database()).info().name);
    QVERIFY(!app.companyName().isEmpty());
    QCOMPARE(app.userRoleName(), QStringLiteral("Главен счетоводител"));
    QVERIFY(!app.needsSignIn());
    // The demo replaces the remembered path, which is what lets the second start below open it
    // directly.
    QCOMPARE(QSettings().value(QStringLiteral("lastCompany")).toString(), QFileInfo(demo).absoluteFilePath());
    // The remembered file is never touched, nor created.
    QCOMPARE(bytesOf(lastPath), before);
    // SQLite creates a missing file when asked to open it, so trying the path without looking
    // first would leave an empty database behind.
    if (last.contains(QLatin1String("gone")))
        QVERIFY(!QFileInfo::exists(lastPath));

    // The next start opens the demo company again, on a thread of its own as the program does; the controller's
    // thread then has the connection.
    AppController next;
    // The first controller is still alive and has the same demo file open, so this start also
    // shows that two connections to it can exist side by side.
    next.companiesFolder = folder;
    Background<OpenedCompany> opening([&] { return openStartCompanyFile(folder, next.thread()); });
    QVERIFY(next.adoptCompany(opening.take()));
    QCOMPARE(next.companyFile(), DemoCompanyFile);
    QCOMPARE(next.companyName(), app.companyName());
    // The handle is used from this thread, although the opening ran on another one.
    QVERIFY(next.database()->handle().isOpen());
    QCOMPARE(next.userRoleName(), QStringLiteral("Главен счетоводител"));
}

// The start leaves the check of the file's pages until it has settled, a while after the counts are read: a
// damaged file's transactions begin until then, and are refused from then on. The delay runs on the controller's
// clock, set by the test.
void TestAppController::startChecksFileWithCounts()
{
    QTemporaryDir base;
    const QString folder = base.filePath(QStringLiteral("companies"));
    QDir().mkpath(folder);
    // Placed inside the companies folder, since a remembered file elsewhere is passed over at the
    // start.
    const QString path = QDir(folder).filePath(QStringLiteral("damaged.orx"));
    Database::open(path)->exec(QStringLiteral("INSERT INTO company (id, name) VALUES (1, 'Повредена ООД')"));
    // The damage leaves the company row readable: the file still opens and its name is compared
    // below, so only a check of the pages can find it.
    tuvel::test::damagePartners(path);
    QSettings().setValue(QStringLiteral("lastCompany"), QFileInfo(path).absoluteFilePath());

    AppController app;
    // A plain variable read by the clock lambda: time moves only where the test adds to it, so the
    // delay is checked to the millisecond without waiting.
    qint64 now = 1000;
    app.clock = [&now] { return now; };
    app.companiesFolder = folder;
    // Counting::Later leaves the drafts and the turnover unread, the state in which the window
    // shows its first frame.
    QVERIFY(app.adoptCompany(openStartCompanyFile(folder, app.thread()), AppController::Counting::Later));
    QCOMPARE(app.companyName(), QStringLiteral("Повредена ООД"));
    QVERIFY(app.countsPending());
    // Opens a transaction and drops it without committing. errorOf gives an empty text when
    // nothing was thrown, so true means that writing is still allowed.
    const auto begins = [&] { return tuvel::test::errorOf([&] { Transaction tx(*app.database()); }).isEmpty(); };
    QVERIFY(begins());
    // Before the first counts, and until the delay has passed after them, the check does not start.
    now += 10 * AppController::PageCheckDelayMs;
    // Ten delays have passed, yet nothing is due: the wait is measured from the first count and
    // none has been made.
    QVERIFY(!app.startPageCheckWhenDue());
    // The first count, at 1000 + 10 delays on the test's clock. The delay runs from this moment.
    app.refresh();
    now += AppController::PageCheckDelayMs - 1;
    // A later count keeps the time of the first.
    app.refresh();
    // One millisecond short of the delay since the first count.
    QVERIFY(!app.startPageCheckWhenDue());
    // A check under way would give its finding here.
    QVERIFY(app.database()->damageCheck().result().isEmpty());
    QVERIFY(begins());
    now += 1;
    // Exactly one delay after the first count, so the limit itself is included. Had the second
    // refresh restarted the wait, only 1 ms would have passed and this would be false.
    QVERIFY(app.startPageCheckWhenDue());
    QCOMPARE(app.database()->damageCheck().result(),
             QStringLiteral("Файлът %1 е повреден и записът в него е спрян. Възстановете фирмата от архивно копие.")
                 .arg(path));
    // The same call that succeeded twice above now fails: once the finding is in, no transaction
    // begins.
    QVERIFY(!begins());
}

void TestAppController::backgroundHandlesEvents_data()
{
    // True lets the event be handled before the work starts, so take() finds nothing to wait for;
    // false leaves the event queued until take().
    QTest::addColumn<bool>("finishedFirst");
    QTest::newRow("taken while working") << false;
    QTest::newRow("called before the work starts") << true;
}

void TestAppController::backgroundHandlesEvents()
{
    QFETCH(bool, finishedFirst);
    // The work waits for a call that this thread makes from its event queue (as the QML loader waits for the
    // interface thread): taking the result has to handle it.
    std::promise<void> called;
    // A shared_future, because the lambda captures it by value and a plain std::future cannot be
    // copied.
    const std::shared_future<void> call = called.get_future().share();
    // A zero timer does not fire here but at the next round of event handling on this thread.
    QTimer::singleShot(0, [&] { called.set_value(); });
    if (finishedFirst)
        QCoreApplication::processEvents();
    // In the "taken while working" row the worker blocks until the timer fires. A take() that
    // merely waited for the thread would then never return, since the event it depends on is
    // queued on the waiting thread.
    Background<int> work([call] {
        call.wait();
        return 7;
    });
    QCOMPARE(work.take(), 7);
}

void TestAppController::switching()
{
    Opened b;
    QVERIFY(b.open());
    // Serves as a marker: a company opened anew forgets the undo, so the label shows whether a
    // reopening took place.
    b.app.rememberUndo(QStringLiteral("draft"), 7, QStringLiteral("МО 7"));
    // Watches all three switches below; only the last one, which opens a company, may emit.
    QSignalSpy changed(&b.app, &AppController::documentsChanged);

    // The same file under another spelling of its path is not reopened.
    QVERIFY(b.app.switchCompany(b.dir.path() + QStringLiteral("/./company.orx")));
    QCOMPARE(b.lastToast(), QStringLiteral("Фирмата вече е отворена."));
    QCOMPARE(b.app.undoLabel(), QStringLiteral("МО 7"));
    QVERIFY(changed.isEmpty());

    // A path without a file: an empty company file is made there, which holds no company.
    const QString nowhere = b.dir.filePath(QStringLiteral("new/none.orx"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot open company ")));
    // The switch gives up the open company before it knows that the new one is good, so a failure
    // leaves none open.
    QVERIFY(!b.app.switchCompany(nowhere));
    // In these tests the toasts that report a failure begin with "! ", the others do not.
    QCOMPARE(b.lastToast(), QStringLiteral("! Фирмата не може да бъде отворена: Файлът не съдържа фирма."));
    QVERIFY(!b.app.hasCompany());
    // The folder "new" did not exist either; it is made along with the file.
    QVERIFY(QFileInfo::exists(nowhere));
    QVERIFY(changed.isEmpty());

    // Back: opened anew, nothing left to undo.
    QVERIFY(b.app.switchCompany(b.path()));
    QCOMPARE(b.lastToast(), QStringLiteral("Отворена е фирма Тест ООД."));
    // Still one in total: neither the refused reopening nor the failed switch counted as a change
    // of documents.
    QCOMPARE(changed.size(), 1);
    QVERIFY(b.app.undoLabel().isEmpty());
    QVERIFY(!b.app.undoLast());
}

void TestAppController::automaticSession_data()
{
    // The full name must not contain a colon, as automaticSession splits at each one.
    QTest::addColumn<QStringList>("users"); // login:full name:role, in insertion order
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("roleName");
    QTest::newRow("chief accountant before the others")
        << QStringList{QStringLiteral("ana:Ана Андреева:accountant"), QStringLiteral("zl:Злата Зарева:chief_accountant")}
        << QStringLiteral("Злата Зарева") << QStringLiteral("zl") << QStringLiteral("Главен счетоводител");
    // With no chief accountant the choice goes by name, not by insertion: the accountant is added
    // first, but the auditor's name sorts before it.
    QTest::newRow("first active user by name")
        << QStringList{QStringLiteral("vl:Васил:accountant"), QStringLiteral("bo:Борис:auditor")}
        << QStringLiteral("Борис") << QStringLiteral("bo") << QStringLiteral("Одитор");
}

void TestAppController::automaticSession()
{
    QFETCH(QStringList, users);
    Opened b;
    // Added one at a time in list order, so that the insertion order differs from the expected
    // choice in both rows.
    for (const QString &u : users) {
        const QStringList parts = u.split(QLatin1Char(':'));
        b.user(parts.at(0), parts.at(1), parts.at(2));
    }
    QVERIFY(b.open());
    QTEST(b.app.userName(), "name");
    QTEST(b.app.userLogin(), "login");
    QTEST(b.app.userRoleName(), "roleName");
    QVERIFY(!b.app.needsSignIn());
    // The rights are read independently through the fixture's handle, so the check compares the
    // controller with the file.
    QCOMPARE(b.app.rights(), access::rightsOfUser(*b.db, b.app.userName()));
    // Without passwords there is no signing out.
    b.app.signOut();
    QCOMPARE(b.lastToast(), QStringLiteral("Без пароли няма вход и изход. Задайте пароли във Файл › Потребители и права."));
    QTEST(b.app.userName(), "name");
}

void TestAppController::signInAndOut()
{
    Opened b;
    // One user with a password is enough to require a sign-in, although the next user has none.
    b.user(QStringLiteral("maria"), QStringLiteral("Мария Петрова"), QStringLiteral("chief_accountant"),
           QStringLiteral("Синя река 42"));
    b.user(QStringLiteral("ivan"), QStringLiteral("Иван Иванов"), QStringLiteral("accountant"));
    QVERIFY(b.open());
    QVERIFY(b.app.needsSignIn());
    QVERIFY(b.app.userName().isEmpty());
    // Until somebody signs in the rights are empty, not those of a default role.
    QVERIFY(b.app.rights().isEmpty());
    QVERIFY(!b.app.can(QStringLiteral("ops.view")));

    QSignalSpy session(&b.app, &AppController::sessionChanged);
    QSignalSpy changed(&b.app, &AppController::documentsChanged);
    // The message does not say which of the two was wrong, and the attempt emits neither signal.
    QCOMPARE(b.app.signIn(QStringLiteral("maria"), QStringLiteral("грешна")),
             QStringLiteral("Грешно потребителско име или парола."));
    QVERIFY(b.app.needsSignIn());
    QVERIFY(session.isEmpty() && changed.isEmpty());

    QCOMPARE(b.app.signIn(QStringLiteral("maria"), QStringLiteral("Синя река 42")), QString());
    QVERIFY(!b.app.needsSignIn());
    QCOMPARE(b.app.userName(), QStringLiteral("Мария Петрова"));
    QCOMPARE(b.app.userLogin(), QStringLiteral("maria"));
    QVERIFY(b.app.canClose() && b.app.canAdmin() && b.app.canEdit());
    QVERIFY(!session.isEmpty());
    // Signing in changes what the views may show, so they are told once to read again.
    QCOMPARE(changed.size(), 1);

    b.app.signOut();
    QVERIFY(b.app.needsSignIn());
    QVERIFY(b.app.userName().isEmpty() && b.app.userLogin().isEmpty() && b.app.userRoleName().isEmpty());
    QVERIFY(b.app.rights().isEmpty());
    // Only the newest audit row is read. It must carry the user's name, which signOut clears, so
    // the record has to be written while the session is still there.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT user_name || '|' || action || '|' || entity FROM audit_log "
                                         "ORDER BY id DESC LIMIT 1"))
                 .toString(),
             QStringLiteral("Мария Петрова|Изход от програмата|user"));

    // The sign-out is on record before the session ends: a refused record keeps the session open.
    QCOMPARE(b.app.signIn(QStringLiteral("maria"), QStringLiteral("Синя река 42")), QString());
    // Makes inserts into the audit log fail on the controller's own database; the toast below
    // carries the text of that failure.
    failOn(*b.app.database(), QStringLiteral("ABORT"), QStringLiteral("INSERT ON audit_log"));
    b.app.signOut();
    QCOMPARE(b.lastToast(), QStringLiteral("! Диск пълен"));
    QCOMPARE(b.app.userName(), QStringLiteral("Мария Петрова"));

    // There is no such file, so the opening fails and closes the company. The correct password
    // then gets the answer that no company is open instead of a session.
    QVERIFY(b.app.openCompany(b.dir.filePath(QStringLiteral("x.orx")), false) == false);
    QCOMPARE(b.app.signIn(QStringLiteral("maria"), QStringLiteral("Синя река 42")), QStringLiteral("Няма отворена фирма."));
}

// The controller's rights are the signed-in user's, and its operations go through the services' checks.
void TestAppController::rights()
{
    Opened b;
    // A role made for the test, so the outcome rests on the two rights granted here and not on a
    // built-in role's list.
    b.db->exec(QStringLiteral("INSERT INTO roles (code, name, note, builtin) VALUES ('sales', 'Продажби', '', 0)"));
    b.db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('sales', 'sales.view'), "
                              "('sales', 'sales.enter')"));
    b.user(QStringLiteral("pe"), QStringLiteral("Петя"), QStringLiteral("sales"));
    QVERIFY(b.open());
    QCOMPARE(b.app.userRoleName(), QStringLiteral("Продажби"));
    // An entry right in one area is enough for canEdit; closing and administration need rights of
    // their own.
    QVERIFY(b.app.canEdit());
    QVERIFY(!b.app.canClose());
    QVERIFY(!b.app.canAdmin());
    QVERIFY(b.app.can(QStringLiteral("sales.view")));
    // Right keys are compared with regard to case.
    QVERIFY(!b.app.can(QStringLiteral("Sales.view")));

    // A right given later reaches the controller with the next change of data.
    QSignalSpy session(&b.app, &AppController::sessionChanged);
    b.db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('sales', 'fs.close')"));
    // documentsModified reads the rights again. sessionChanged comes only if they differ, so the
    // first call emits it and the second, with nothing new, leaves the count at one.
    b.app.documentsModified();
    QVERIFY(b.app.canClose());
    QCOMPARE(session.size(), 1);
    b.app.documentsModified();
    QCOMPARE(session.size(), 1);
}

void TestAppController::idleSignOut()
{
    Opened b;
    b.user(QStringLiteral("maria"), QStringLiteral("Мария Петрова"), QStringLiteral("chief_accountant"),
           QStringLiteral("Синя река 42"));
    QVERIFY(b.open());
    QTimer *idle = nullptr;
    // The controller has no accessor for the timer, so it is looked up among its children. The
    // last single-shot one is taken, so a second single-shot timer in the controller would need a
    // better way to tell them apart.
    for (QTimer *t : b.app.findChildren<QTimer *>()) {
        if (t->isSingleShot())
            idle = t;
    }
    QVERIFY(idle);
    // 900000 ms = 15 × 60 × 1000, the 15 minutes named in the toast below.
    QCOMPARE(idle->interval(), 900000);

    // With the company's setting off the session stays open.
    b.setting(QStringLiteral("auto_signout"), QStringLiteral("0"));
    QCOMPARE(b.app.signIn(QStringLiteral("maria"), QStringLiteral("Синя река 42")), QString());
    // The timer runs even with the setting off; whether to sign out is decided when it expires.
    QVERIFY(idle->isActive());
    // start(1) also replaces the interval, so the wait of 30 ms below is ample for the expiry to
    // be handled.
    idle->start(1);
    QTest::qWait(30);
    QVERIFY(!b.app.needsSignIn());

    // Changed without reopening the company or telling the controller, and it takes effect at the
    // next expiry.
    b.setting(QStringLiteral("auto_signout"), QStringLiteral("1"));
    idle->start(1);
    QTRY_VERIFY(b.app.needsSignIn());
    QCOMPARE(b.lastToast(), QStringLiteral("Изход след 15 минути без действие."));

    // Input while signed in starts the wait anew.
    idle->setInterval(900000);
    // Signing in starts the timer, so it is stopped right after: if it runs again below, only the
    // key press can have started it.
    QCOMPARE(b.app.signIn(QStringLiteral("maria"), QStringLiteral("Синя река 42")), QString());
    idle->stop();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    // The event goes straight to the controller, so no window is needed.
    QCoreApplication::sendEvent(&b.app, &key);
    QVERIFY(idle->isActive());
    QCOMPARE(idle->interval(), 900000);
    b.app.signOut();

    // No session: input does not start it, and the expiry does nothing.
    idle->stop();
    // The same event as above, now after the sign-out: without a session there is nothing to time.
    QCoreApplication::sendEvent(&b.app, &key);
    QVERIFY(!idle->isActive());
    const int toasts = b.toasts.size();
    // Forces an expiry without a session; a second sign-out would show up as one more toast.
    idle->start(1);
    QTest::qWait(30);
    QCOMPARE(b.toasts.size(), toasts);
}

// Before a sign-in the status bar counts nothing and no view but the help and the list of companies shows anything;
// the figures come with the sign-in, go with the sign-out, and stay hidden from a user who may not see the journal.
void TestAppController::nothingOfTheBooksToNobody()
{
    Opened b;
    b.user(QStringLiteral("maria"), QStringLiteral("Мария Петрова"), QStringLiteral("chief_accountant"),
           QStringLiteral("Синя река 42"));
    // This role can see the payroll area but lacks the right to see operations, which is what the
    // figures need.
    b.db->exec(QStringLiteral("INSERT INTO roles (code, name) VALUES ('payroll', 'ТРЗ')"));
    b.db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('payroll', 'hr.view')"));
    b.user(QStringLiteral("bo"), QStringLiteral("Борис"), QStringLiteral("payroll"), QStringLiteral("Синя река 42"));
    // A posted 600,00, a draft and an open February make every figure non-zero for a user who may
    // see them, so the blanks mean refusal and not an empty file.
    b.document(QStringLiteral("2026-02-01"), 60000, true);
    b.document(QStringLiteral("2026-02-10"), 5000, false);
    b.month(2026, 2, false);
    QVERIFY(b.open());
    QVERIFY(b.app.needsSignIn());
    // Used before the sign-in, after the sign-out and for the user without the right. A failed
    // check leaves only the lambda: the failure is recorded and the test function goes on.
    const auto blank = [&] {
        QVERIFY(!b.app.figuresShown());
        QCOMPARE(b.app.draftCount(), 0);
        QCOMPARE(b.app.turnoverDebit(), Money{}.toString());
        QCOMPARE(b.app.turnoverCredit(), Money{}.toString());
        QCOMPARE(b.app.turnoverBgn(), Money{}.toString());
    };
    blank();
    for (const QString &key : views::viewKeys()) {
        // The user name is empty here. The part of the key after the first colon is passed on as
        // the view's argument: "a:7" gives "7", a key without a colon gives an empty text.
        const views::Context ctx{*b.db, b.app.userName(), {}, QDate(2026, 2, 1), QDate(2026, 2, 15),
                                 key.section(QLatin1Char(':'), 1), {}, {}, false};
        // The view is built directly from its key, past any menu or button, so the refusal has to
        // come from buildView itself.
        const views::BuiltView view = views::buildView(key, views::builderFor(key), ctx, false);
        if (views::viewRight(key).isEmpty())
            continue; // the help and the companies to open
        QCOMPARE(view.table.title, QStringLiteral("Няма достъп"));
        QVERIFY2(view.table.rows.isEmpty(), qPrintable(key));
    }

    QSignalSpy changed(&b.app, &AppController::documentsChanged);
    QCOMPARE(b.app.signIn(QStringLiteral("maria"), QStringLiteral("Синя река 42")), QString());
    QVERIFY(b.app.figuresShown());
    // The one draft is the document of 50,00; the posted 600,00 makes up the turnover.
    QCOMPARE(b.app.draftCount(), 1);
    QCOMPARE(b.app.turnoverDebit(), Money{60000}.toString());
    // The sign-out reads the window's views again, refused.
    changed.clear();
    b.app.signOut();
    QCOMPARE(changed.size(), 1);
    blank();

    // A signed-in session is not enough: this user gets the same blank figures as nobody.
    QCOMPARE(b.app.signIn(QStringLiteral("bo"), QStringLiteral("Синя река 42")), QString());
    QVERIFY(!b.app.can(QLatin1String(rights::OpsView)));
    blank();
}

// The status figures agree with the ledger of the open company and follow every change.
void TestAppController::figures()
{
    Opened b;
    // Amounts are in cents. February's turnover is 60000 + 40000 = 100000; the documents of 31
    // January and 1 March lie just outside it on either side.
    b.document(QStringLiteral("2026-02-01"), 60000, true);
    b.document(QStringLiteral("2026-02-28"), 40000, true);
    b.document(QStringLiteral("2026-01-31"), 700, true);  // before the period
    b.document(QStringLiteral("2026-03-01"), 900, true);  // after it
    b.document(QStringLiteral("2026-02-10"), 5000, false); // drafts are no turnover
    b.document(QStringLiteral("2025-12-10"), 5000, false); // and count in any month
    // January is closed, so the current period is February, the earliest month still open.
    b.month(2026, 1, true);
    b.month(2026, 2, false);
    b.month(2026, 3, false);
    b.setting(QStringLiteral("show_bgn"), QStringLiteral("1"));
    QVERIFY(b.open());
    QCOMPARE(b.app.periodLabel(), QStringLiteral("02.2026"));
    QCOMPARE(b.app.periodStart(), QDate(2026, 2, 1));
    QVERIFY(!b.app.periodLocked());
    // Both drafts count, including the one from December 2025, as drafts are not limited to the
    // period.
    QCOMPARE(b.app.draftCount(), 2);
    QCOMPARE(b.app.turnoverDebit(), Money{100000}.toString());
    QCOMPARE(b.app.turnoverCredit(), b.app.turnoverDebit());
    QVERIFY(b.app.showBgn());
    // 1000,00 euro at the fixed rate of 1,95583 leva is 1955,83, or 195583 in cents.
    QCOMPARE(b.app.turnoverBgn(), Money{195583}.toString());
    QCOMPARE(b.app.difference(), Money{}.toString());

    QVERIFY(!b.app.countsPending());

    // Counted later, as at the start: the period at once, the drafts and the turnover pending until refreshed.
    {
        AppController next;
        // A second controller on the same file. openCompanyFile and adoptCompany are the two
        // halves of an opening, called apart so that the counting can be put off.
        QVERIFY(next.adoptCompany(AppController::openCompanyFile(b.path(), false), AppController::Counting::Later));
        QCOMPARE(next.periodLabel(), QStringLiteral("02.2026"));
        QVERIFY(next.countsPending());
        // Until refresh() the figure is zero and not the real two; countsPending() is what tells
        // such a zero from a counted one.
        QCOMPARE(next.draftCount(), 0);
        QSignalSpy counted(&next, &AppController::dataChanged);
        next.refresh();
        QCOMPARE(counted.size(), 1);
        QVERIFY(!next.countsPending());
        QCOMPARE(next.draftCount(), 2);
        QCOMPARE(next.turnoverDebit(), Money{100000}.toString());
        QCOMPARE(next.turnoverBgn(), Money{195583}.toString());
    }

    QSignalSpy data(&b.app, &AppController::dataChanged);
    // Written behind the controller's back, so nothing changes until documentsModified: 100000 +
    // 12345 = 112345, and the April draft is the third.
    b.document(QStringLiteral("2026-02-15"), 12345, true);
    b.document(QStringLiteral("2026-04-15"), 1, false);
    b.app.documentsModified();
    QCOMPARE(data.size(), 1);
    QCOMPARE(b.app.turnoverDebit(), Money{112345}.toString());
    QCOMPARE(b.app.draftCount(), 3);

    // February closed: the period moves on.
    b.db->exec(QStringLiteral("UPDATE periods SET status = 'closed' WHERE month = 2"));
    // refresh alone finds the new period. March holds only the 9,00 that was left out of February.
    b.app.refresh();
    QCOMPARE(b.app.periodLabel(), QStringLiteral("03.2026"));
    QCOMPARE(b.app.turnoverDebit(), Money{900}.toString());
}

void TestAppController::monthTurnoverLeavesTheCloseOut_data()
{
    QTest::addColumn<QString>("storno"); // of the close: "", "red" or "reverse"
    QTest::newRow("the close") << QString();
    QTest::newRow("the close and its red storno") << QStringLiteral("red");
    QTest::newRow("the close and its reversing storno") << QStringLiteral("reverse");
}

// December holds 600,00 of its own and the year's close of 250,00 on 31.12 (702/123), with or without its storno
// (red: −250,00 on 702/123; reversing: 250,00 on 123/702): the month's turnover is 600,00 in each case.
void TestAppController::monthTurnoverLeavesTheCloseOut()
{
    // Leaving out only the close would not do: the red storno would make it 600 − 250 = 350, the
    // reversing one 600 + 250 = 850. With nothing left out the close alone gives 850 and the
    // reversing row 1100.
    QFETCH(QString, storno);
    Opened b;
    b.account(QStringLiteral("123"), QStringLiteral("active_passive"));
    b.month(2026, 12, false);
    b.document(QStringLiteral("2026-12-10"), 60000, true);
    // Inserts a document as a draft, adds its single entry and only then marks it posted. The type
    // code doubles as the number, so the close and its storno differ in number.
    const auto posted = [&](const QString &type, const QVariant &of, const QString &debit, const QString &credit,
                            qint64 cents) {
        const qint64 id = b.db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, number, status, "
                                                    "storno_of) VALUES (?, 'order', '2026-12-31', ?, 'draft', ?)"),
                                     {type, type, of})
                              .lastInsertId()
                              .toLongLong();
        b.db->exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) "
                                  "VALUES (?, 1, ?, ?, ?)"),
                   {id, debit, credit, cents});
        b.db->exec(QStringLiteral("UPDATE documents SET status = 'posted' WHERE id = ?"), {id});
        return id;
    };
    // The id of the close is kept because a storno refers to it through storno_of.
    const qint64 close = posted(doctype::Closing, QVariant(), QStringLiteral("702"), QStringLiteral("123"), 25000);
    if (storno == QLatin1String("red"))
        posted(doctype::Storno, close, QStringLiteral("702"), QStringLiteral("123"), -25000);
    else if (storno == QLatin1String("reverse"))
        posted(doctype::Storno, close, QStringLiteral("123"), QStringLiteral("702"), 25000);
    QVERIFY(b.open());
    QCOMPARE(b.app.periodLabel(), QStringLiteral("12.2026"));
    QCOMPARE(b.app.turnoverDebit(), Money{60000}.toString());
    QCOMPARE(b.app.turnoverCredit(), b.app.turnoverDebit());
}

void TestAppController::periodState_data()
{
    QTest::addColumn<QString>("months"); // "yyyy-mm:open|closed" separated by spaces
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("locked");
    // Computed at run time: without any months the period is the current calendar month, open.
    const QString today = QDate::currentDate().toString(QStringLiteral("MM.yyyy"));
    QTest::newRow("no months") << QString() << today << false;
    // With nothing open the latest month is shown, as locked.
    QTest::newRow("all closed") << QStringLiteral("2025-11:closed 2025-12:closed") << QStringLiteral("12.2025") << true;
    QTest::newRow("earliest open") << QStringLiteral("2025-11:closed 2025-12:open 2026-01:open")
                                   << QStringLiteral("12.2025") << false;
}

void TestAppController::periodState()
{
    QFETCH(QString, months);
    Opened b;
    // For "2025-11:closed" left(4) is 2025, mid(5, 2) is 11 and the ending makes it closed.
    // Skipping empty parts lets the empty text give no months instead of one malformed month.
    for (const QString &m : months.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        b.month(m.left(4).toInt(), m.mid(5, 2).toInt(), m.endsWith(QLatin1String("closed")));
    QVERIFY(b.open());
    QTEST(b.app.periodLabel(), "label");
    QTEST(b.app.periodLocked(), "locked");
}

void TestAppController::noticesCachedPerSession()
{
    Opened b;
    b.user(QStringLiteral("maria"), QStringLiteral("Мария Петрова"), QStringLiteral("chief_accountant"),
           QStringLiteral("Синя река 42"));
    QVERIFY(b.open());
    // Not counted without a session.
    QCOMPARE(b.app.noticeCount(), 0);
    QCOMPARE(b.app.signIn(QStringLiteral("maria"), QStringLiteral("Синя река 42")), QString());
    b.app.refresh();
    // The notices that are not information, and the disk's.
    const int counted = NotificationService(b.d(), QStringLiteral("Мария Петрова")).count(QDate::currentDate()) + 1;
    // Counted beside the window, it comes a moment later.
    QTRY_COMPARE(b.app.noticeCount(), counted);
    // Counted a moment ago: the next refresh keeps the count.
    b.setting(QStringLiteral("security.disk_notice"), QStringLiteral("0"));
    b.app.refresh();
    // With the disk notice switched off a new count would be one lower, so the unchanged number
    // shows that the earlier count was reused.
    QCOMPARE(b.app.noticeCount(), counted);
    // Signed out, the last count stays.
    b.app.signOut();
    b.app.refresh();
    QCOMPARE(b.app.noticeCount(), counted);
}

// The notices read every open item: a start takes the company in without them, and the first count after the
// window's first frame gives them from a thread of its own.
void TestAppController::noticesCountedAfterTheFirstFrame()
{
    QTemporaryDir dir;
    AppController app;
    // The argument true creates the demo company in the new file, which has open items to give
    // notices about.
    QVERIFY(app.adoptCompany(AppController::openCompanyFile(dir.filePath(QStringLiteral("demo.orx")), true),
                             AppController::Counting::Later));
    // Lets any background work end, and the next line delivers its result. A count started by
    // adoptCompany would therefore be visible by now, so the zero means that none was started.
    app.waitForTasks();
    QCoreApplication::processEvents();
    QCOMPARE(app.noticeCount(), 0);
    app.refresh();
    const int counted = NotificationService(*app.database(), app.userName()).count(QDate::currentDate());
    // Without this the comparison below would already hold for a count of zero.
    QVERIFY(counted > 0);
    // At least, not exactly: the controller may add the disk's notice to those the service counts.
    QTRY_VERIFY(app.noticeCount() >= counted);
}

void TestAppController::undoDraft()
{
    Opened b;
    QVERIFY(b.open());
    // The last argument of save decides between a draft (false) and a posted document (true).
    const OpResult saved = b.service().save(PostBooks::order(QStringLiteral("503"), QStringLiteral("501"), 1000), false);
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    const QString label = DocumentRepository(*b.db).load(saved.id)->reference();
    QSignalSpy undo(&b.app, &AppController::undoChanged);
    b.app.rememberUndo(QStringLiteral("draft"), saved.id, label);
    QCOMPARE(undo.size(), 1);
    QCOMPARE(b.app.undoLabel(), label);
    // Deleting a draft needs no confirmation, so there is no question; a posted document has one,
    // see undoPosted.
    QVERIFY(b.app.undoQuestion().isEmpty());
    // The draft was saved through the fixture's service, which the controller does not notice by
    // itself.
    b.app.refresh();
    QCOMPARE(b.app.draftCount(), 1);

    QSignalSpy changed(&b.app, &AppController::documentsChanged);
    QVERIFY(b.app.undoLast());
    QCOMPARE(b.lastToast(), QStringLiteral("Отменено: черновата %1 е изтрита.").arg(label));
    QVERIFY(!DocumentRepository(*b.db).load(saved.id));
    QVERIFY(b.app.undoLabel().isEmpty());
    QCOMPARE(b.app.draftCount(), 0);
    QCOMPARE(changed.size(), 1);

    // Once only, and silently the second time.
    const int toasts = b.toasts.size();
    QVERIFY(!b.app.undoLast());
    QCOMPARE(b.toasts.size(), toasts);

    // An id of 0 clears the record.
    b.app.rememberUndo(QStringLiteral("draft"), 0, QStringLiteral("МО 1"));
    // The record of the undo above is already used up, so this also shows that an id of 0 does not
    // store its label.
    QVERIFY(b.app.undoLabel().isEmpty());
    QVERIFY(!b.app.undoLast());
}

// With 03.2026 current and today later, the storno of the undo is dated 31.03.2026, and both its question and its
// toast say the date and the period.
void TestAppController::undoPosted()
{
    // A precondition of the dates below: on an earlier day the working date would be that day and
    // not the end of March.
    QVERIFY(QDate::currentDate() > QDate(2026, 3, 31));
    Opened b;
    b.db->exec(QStringLiteral("INSERT INTO periods (year, month) VALUES (2026, 3)"));
    QVERIFY(b.open());
    const OpResult saved = b.service().save(PostBooks::order(QStringLiteral("503"), QStringLiteral("501"), 1000), true);
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    const QString label = DocumentRepository(*b.db).load(saved.id)->reference();
    b.app.rememberUndo(QStringLiteral("posted"), saved.id, label);
    // The question gives the date and the period before anything is written, and the toast must
    // repeat the same ones afterwards.
    QCOMPARE(b.app.undoQuestion(),
             QStringLiteral("%1 е осчетоводен и не се изтрива. Ще бъде сторниран с обратна статия с дата 31.03.2026, "
                            "в периода 03.2026.")
                 .arg(label));
    // The working date: today, never after the current period.
    QCOMPARE(b.app.workingDate(), QDate(2026, 3, 31));

    QVERIFY(b.app.undoLast());
    QCOMPARE(b.lastToast(),
             QStringLiteral("Отменено: %1 е сторниран с обратна статия с дата 31.03.2026, в периода 03.2026.").arg(label));
    // The original keeps its status; the undo adds a second document that points to it.
    QCOMPARE(b.field(QStringLiteral("status"), saved.id), QStringLiteral("posted"));
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE storno_of = ? AND doc_date = ? "
                                    "AND status = 'posted'"),
                     {saved.id, isoDate(b.app.workingDate())}),
             1);
    // The order debits 503 with 1000 and the storno takes the same amount back, which leaves 0.
    QCOMPARE(b.ledger(QStringLiteral("503")), 0);
    QVERIFY(!b.app.undoLast());
    // The record is used up by the first undo, so a repeated Ctrl+Z cannot reverse the document
    // twice.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE storno_of = ?"), {saved.id}), 1);
}

void TestAppController::undoStale_data()
{
    QTest::addColumn<QString>("change"); // what happened to the draft after it was remembered
    // The %1 in the toast is filled with the document's reference once it has been saved.
    QTest::addColumn<QString>("toast");
    QTest::newRow("posted meanwhile") << QStringLiteral("post")
                                      << QStringLiteral("! %1 междувременно е осчетоводен: сторнирайте го от „Операции“.");
    QTest::newRow("deleted meanwhile") << QStringLiteral("delete") << QStringLiteral("! %1 вече не съществува.");
}

void TestAppController::undoStale()
{
    QFETCH(QString, change);
    QFETCH(QString, toast);
    Opened b;
    QVERIFY(b.open());
    const OpResult saved = b.service().save(PostBooks::order(QStringLiteral("503"), QStringLiteral("501"), 1000), false);
    QVERIFY(saved.ok());
    const QString label = DocumentRepository(*b.db).load(saved.id)->reference();
    b.app.rememberUndo(QStringLiteral("draft"), saved.id, label);
    // The change goes through the fixture's service, as if made elsewhere, so the controller still
    // holds a record of a draft.
    if (change == QLatin1String("post"))
        QVERIFY(b.service().post(saved.id).ok());
    else
        QVERIFY(b.service().deleteDraft(saved.id).ok());
    // Taken after the change and before the undo, so the comparison below covers the undo alone.
    const QString before = b.content();
    QVERIFY(!b.app.undoLast());
    QCOMPARE(b.lastToast(), toast.arg(label));
    QCOMPARE(b.content(), before);
    // A refused undo is forgotten as well; it is not offered again.
    QVERIFY(b.app.undoLabel().isEmpty());
}

void TestAppController::undoRefusedByRights()
{
    Opened b;
    // Saved while the file still has no users, so the viewer's missing rights play no part in
    // making the draft.
    const OpResult saved = b.service().save(PostBooks::order(QStringLiteral("503"), QStringLiteral("501"), 1000), false);
    QVERIFY(saved.ok());
    b.db->exec(QStringLiteral("INSERT INTO roles (code, name, note, builtin) VALUES ('viewer', 'Преглед', '', 0)"));
    b.db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('viewer', 'ops.view')"));
    b.user(QStringLiteral("vi"), QStringLiteral("Виктор"), QStringLiteral("viewer"));
    QVERIFY(b.open());
    QCOMPARE(b.app.userName(), QStringLiteral("Виктор"));
    QVERIFY(!b.app.canEdit());
    b.app.rememberUndo(QStringLiteral("draft"), saved.id, QStringLiteral("МО"));
    QVERIFY(!b.app.undoLast());
    // Only the beginning is compared, as the rest of the message may name the right that is
    // lacking.
    QVERIFY2(b.lastToast().startsWith(QStringLiteral("! Нямате право")), qPrintable(b.lastToast()));
    // The refusal comes before anything is deleted.
    QVERIFY(DocumentRepository(*b.db).load(saved.id));
    QVERIFY(b.app.undoLabel().isEmpty());
}

// A change is undone only by the user who made it: a sign-out forgets it, so the next user's Ctrl+Z deletes nothing.
void TestAppController::undoForgottenAtSignOut()
{
    Opened b;
    const OpResult saved = b.service().save(PostBooks::order(QStringLiteral("503"), QStringLiteral("501"), 1000), false);
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    b.user(QStringLiteral("maria"), QStringLiteral("Мария Петрова"), QStringLiteral("chief_accountant"),
           QStringLiteral("Синя река 42"));
    // The second user holds the same role as the first, so the failed undo below cannot be a
    // matter of rights.
    b.user(QStringLiteral("petar"), QStringLiteral("Петър Петров"), QStringLiteral("chief_accountant"),
           QStringLiteral("Бяла река 42"));
    QVERIFY(b.open());
    QCOMPARE(b.app.signIn(QStringLiteral("maria"), QStringLiteral("Синя река 42")), QString());
    b.app.rememberUndo(QStringLiteral("draft"), saved.id, QStringLiteral("МО 1"));
    QSignalSpy undo(&b.app, &AppController::undoChanged);
    b.app.signOut();
    // The sign-out announces the loss once, so a button bound to the label can disappear.
    QCOMPARE(undo.size(), 1);
    QVERIFY(b.app.undoLabel().isEmpty());
    QCOMPARE(b.app.signIn(QStringLiteral("petar"), QStringLiteral("Бяла река 42")), QString());
    QVERIFY(b.app.undoLabel().isEmpty());
    QVERIFY(!b.app.undoLast());
    QVERIFY(DocumentRepository(*b.db).load(saved.id));
}

void TestAppController::accessibility()
{
    AppController app;
    QCOMPARE(app.zoom(), 100);
    QVERIFY(!app.highContrast());
    QSettings().setValue(QStringLiteral("ui/zoom"), 120);
    // A zoom that is not supported is read as 100 and not as the nearest step: 120 is closer to
    // 130, which is accepted below.
    QCOMPARE(app.zoom(), 100);
    QSignalSpy changed(&app, &AppController::accessibilityChanged);
    app.setAccessibility(true, 125);
    QCOMPARE(changed.size(), 1);
    QVERIFY(app.highContrast());
    // An unsupported value is also corrected when stored: 125 is saved as 100.
    QCOMPARE(QSettings().value(QStringLiteral("ui/zoom")).toInt(), 100);
    app.setAccessibility(false, 130);
    QCOMPARE(app.zoom(), 130);
    QCOMPARE(app.shortcutLabel(QStringLiteral("Ctrl+S")), QStringLiteral("Ctrl S"));
}

// The file dialogs start in the folder used last while it exists, else in the home folder.
void TestAppController::fileFolder()
{
    AppController app;
    const QUrl home = QUrl::fromLocalFile(QDir::homePath());
    QCOMPARE(app.fileFolder(), home);
    QTemporaryDir dir;
    const QString chosen = QDir(dir.path()).filePath(QStringLiteral("export.xlsx"));
    QSignalSpy changed(&app, &AppController::fileFolderChanged);
    // The file itself is never created; only its folder has to exist.
    app.rememberFile(QUrl::fromLocalFile(chosen));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(app.fileFolder(), QUrl::fromLocalFile(dir.path()));
    // Only the last part of the suggested name is used, so a name with "../" in it cannot lead out
    // of the folder.
    QCOMPARE(app.fileInFolder(QStringLiteral("../../etc/ФА 1.pdf")),
             QUrl::fromLocalFile(QDir(dir.path()).filePath(QStringLiteral("ФА 1.pdf"))));
    app.rememberFile(QUrl::fromLocalFile(dir.path())); // a chosen folder is itself the one remembered
    QCOMPARE(app.fileFolder(), QUrl::fromLocalFile(dir.path()));
    app.rememberFile(QUrl(QStringLiteral("https://example.com/a.pdf")));
    // Two signals come from the two local paths; the web address is ignored and adds none.
    QCOMPARE(changed.size(), 2);
    // With the remembered folder gone both calls fall back to the home folder, without a new
    // choice being made.
    QVERIFY(dir.remove());
    QCOMPARE(app.fileFolder(), home);
    QCOMPARE(app.fileInFolder(QStringLiteral("a.pdf")), QUrl::fromLocalFile(QDir::home().filePath(QStringLiteral("a.pdf"))));
}

void TestAppController::qtTranslations()
{
    // The untranslated text first: this fails if an earlier test has already installed the
    // translations.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Save"), QStringLiteral("Save"));
    QCOMPARE(tuvel::installQtTranslations(*QCoreApplication::instance()), 2);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Save"), QStringLiteral("Запазване"));
    // The file dialog's labels, which Qt's catalogue lacks; the same text in another context is left alone.
    QCOMPARE(QCoreApplication::translate("FileDialog", "File name"), QStringLiteral("Име на файла"));
    QCOMPARE(QCoreApplication::translate("FileDialog", "Filter"), QStringLiteral("Филтър"));
    QCOMPARE(QCoreApplication::translate("FileDialogX", "File name"), QStringLiteral("File name"));
    AppController app;
    // The label of the shortcut is the same as in accessibility(), before the translations were
    // installed.
    QCOMPARE(app.shortcutLabel(QStringLiteral("Ctrl+S")), QStringLiteral("Ctrl S"));
}

// Two instances started at once on an empty companies folder: the one that loses the race opens the company
// the other has just written.
void TestAppController::demoFilledByAnotherInstance()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(DemoCompanyFile);
    // Leaves a file with a schema but no company, closed again, so both sides find the file there
    // and race only to fill it.
    Database::open(path).reset();

    // The first promise says that the other side holds its write, the second brings back its error
    // once its connection is closed.
    std::promise<void> filling;
    std::promise<QString> filled;
    std::thread other([&] {
        QString error;
        {
            // The thread opens a connection of its own, because Qt allows a database connection to
            // be used only from the thread it belongs to.
            const auto db = Database::open(path);
            // An immediate transaction takes SQLite's write lock at its beginning, so this side is
            // sure to be the first writer.
            Transaction tx(*db, Transaction::Begin::Immediate);
            error = CompanyService(*db).createDemo().error;
            filling.set_value();
            // Holds its write until this instance is inside its own filling.
            QThread::msleep(500);
            tx.commit();
        }
        filled.set_value(error);
    });
    // Without this wait either side might win; with it the controller always starts while the
    // other holds the lock.
    filling.get_future().wait();
    AppController app;
    app.companiesFolder = dir.path();
    // The result is kept and checked later: a failing QVERIFY returns at once, and destroying a
    // thread that has not been joined ends the whole program.
    const bool opened = app.adoptCompany(tuvel::openStartCompanyFile(app.companiesFolder, app.thread()));
    other.join();
    QCOMPARE(filled.get_future().get(), QString());

    QVERIFY2(opened, qPrintable(app.lastError()));
    QVERIFY(!app.companyName().isEmpty());
    // One row shows that the loser took the company it found and did not add a second.
    QCOMPARE(app.database()->scalar(QStringLiteral("SELECT COUNT(*) FROM company")).toInt(), 1);
}

// The class is declared in a source file, so the generated .moc has to be included here, after the
// class, for Q_OBJECT to link.
QTEST_MAIN(TestAppController)
#include "tst_appcontroller.moc"
