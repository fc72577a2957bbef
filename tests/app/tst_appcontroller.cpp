#include "services/postfixture.h"

#include "app/appcontroller.h"
#include "app/startup.h"
#include "core/access.h"
#include "core/audit.h"
#include "core/document.h"
#include "services/assistant.h"
#include "services/company.h"
#include "services/companyregistry.h"
#include "services/users.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QRawFont>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <future>
#include <thread>

using namespace tuvel;
using namespace tuvel::test;

namespace {

// Books with a company row, opened by an application controller over a second connection: the fixture's
// connection writes what a test needs, the controller works as the program does.
struct Opened : PostBooks {
    AppController app;
    QSignalSpy toasts{&app, &AppController::toastRequested};

    Opened() { db->exec(QStringLiteral("INSERT INTO company (id, name) VALUES (1, 'Тест ООД')")); }
    bool open()
    {
        app.companiesFolder = dir.path();
        return app.openCompany(path(), false);
    }
    QList<BackupEntry> backups() const { return CompanyRegistry(dir.path()).backups(path()); }
    // Runs a backup that the controller starts beside the window to its end: true when one was made.
    bool backedUp(const std::function<bool()> &start)
    {
        QSignalSpy finished(&app, &AppController::backupFinished);
        if (!start())
            return false;
        return finished.wait() && finished.first().first().toBool();
    }
    bool backupNow()
    {
        return backedUp([this] { return app.backupNow(); });
    }
    // Runs the check of the backups to its end: true when every copy is sound.
    bool verified()
    {
        QSignalSpy finished(&app, &AppController::backupsVerified);
        if (!app.verifyBackups())
            return false;
        // With no copies the outcome comes at once.
        return (!finished.isEmpty() || finished.wait()) && finished.first().first().toBool();
    }
    // Runs a restore to its end: true when the company is the backup's.
    bool restored(const QString &backupPath)
    {
        QSignalSpy finished(&app, &AppController::restoreFinished);
        if (!app.restoreBackup(backupPath))
            return false;
        return finished.wait() && finished.first().first().toBool();
    }
    // A copy of the file in the backups folder, named as made at the moment.
    QString backupAt(const QDateTime &moment, const QString &prefix = {}) const
    {
        const QString target = QDir(CompanyRegistry(dir.path()).backupsFolder())
                                   .filePath(QStringLiteral("company-%1%2.orx")
                                                 .arg(prefix, moment.toString(QStringLiteral("yyyyMMdd-HHmmss"))));
        QDir().mkpath(QFileInfo(target).path());
        if (!CompanyRegistry::backup(*app.database(), target).ok())
            return {};
        return target;
    }
    // Maria signed in over a company with a backup of a minute ago and one document saved after it; the
    // controller's connection is then the only one, as in the program while a file is replaced. Empty on failure.
    QString backupThenDocument()
    {
        user(QStringLiteral("maria"), QStringLiteral("Мария Петрова"), QStringLiteral("chief_accountant"));
        if (!open())
            return {};
        const QString backup = backupAt(QDateTime::currentDateTime().addSecs(-60));
        if (backup.isEmpty())
            return {};
        document(QStringLiteral("2026-03-10"), 500, true);
        db.reset();
        return backup;
    }
    qint64 rowsOf(const QString &table) const
    {
        // The names come from the test itself.
        return app.database()->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
    }

    // The last toast as "text" or "! text" for an error; empty without any.
    QString lastToast() const
    {
        if (toasts.isEmpty())
            return {};
        const QList<QVariant> &last = toasts.constLast();
        return (last.at(1).toBool() ? QStringLiteral("! ") : QString()) + last.at(0).toString();
    }

    qint64 user(const QString &login, const QString &name, const QString &role, const QString &password = {}) const
    {
        const QByteArray salt = QByteArrayLiteral("0123456789abcdef");
        return db
            ->exec(QStringLiteral("INSERT INTO users (login, full_name, role, active, password_hash, password_salt, "
                                  "password_iterations) VALUES (?, ?, ?, 1, ?, ?, 1000)"),
                   {login, name, role,
                    password.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                       : QVariant(UserService::hashPassword(password, salt, 1000)),
                    QString::fromLatin1(salt.toHex())})
            .lastInsertId()
            .toLongLong();
    }
    void setting(const QString &key, const QString &value) const
    {
        db->exec(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)"), {key, value});
    }
    // A document of one journal line of the amount in cents, dated date.
    qint64 document(const QString &date, qint64 cents, bool posted) const
    {
        const qint64 id = db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) "
                                                  "VALUES ('МО', 'order', ?)"),
                                   {date})
                              .lastInsertId()
                              .toLongLong();
        db->exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) "
                                "VALUES (?, 1, '503', '501', ?)"),
                 {id, cents});
        if (posted)
            db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = ? WHERE id = ?"),
                     {QString::number(id), id});
        return id;
    }
    void month(int year, int month, bool closed) const
    {
        db->exec(QStringLiteral("INSERT INTO periods (year, month, status) VALUES (?, ?, ?)"),
                 {year, month, closed ? QStringLiteral("closed") : QStringLiteral("open")});
    }
};

} // namespace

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
    void startFonts();
    void interfaceFont();

    void automaticSession_data();
    void automaticSession();
    void signInAndOut();
    void rights();
    void idleSignOut();

    void figures();
    void periodState_data();
    void periodState();
    void noticesCachedPerSession();
    void noticesCountedAfterTheFirstFrame();

    void undoDraft();
    void undoPosted();
    void undoStale_data();
    void undoStale();
    void undoRefusedByRights();

    void accessibility();
    void fileFolder();

    void backupAndVerify();
    void restoreRefusedWithoutRight();
    void restore();
    void restoreRunsBesideTheWindow();
    void verifyRunsBesideTheWindow();
    void backupOnClose_data();
    void backupOnClose();
    void scheduledBackup_data();
    void scheduledBackup();
    void scheduledBackupOnlyAfterChanges();
    void backupRunsOneAtATime();
    void license_data();
    void license();
    void demoFilledByAnotherInstance();
    // Last: the translations stay installed for the rest of the run.
    void qtTranslations();

private:
    QTemporaryDir settingsDir_;
};

void TestAppController::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("OV"));
    QCoreApplication::setApplicationName(QStringLiteral("Orvexa"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    // An unencrypted disk, whatever this machine's is: one notice while the company wants the reminder.
    qputenv("TUVEL_DISK_ENCRYPTION", "off");
}

void TestAppController::init()
{
    QSettings().clear();
}

void TestAppController::singleInstance()
{
    QVERIFY(!AppController::instance());
    {
        AppController first;
        AppController second;
        QCOMPARE(AppController::instance(), &first);
        QCOMPARE(AppController::create(nullptr, nullptr), &first);
        QVERIFY(!first.hasCompany());
        QCOMPARE(first.turnoverDebit(), Money{}.toString());
    }
    QVERIFY(!AppController::instance());
}

void TestAppController::opening_data()
{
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
    if (!role.isEmpty())
        b.user(QStringLiteral("stefka"), user, role);
    QSignalSpy company(&b.app, &AppController::companyChanged);
    QSignalSpy data(&b.app, &AppController::dataChanged);
    QVERIFY(b.open());
    QCOMPARE(company.size(), 1);
    QCOMPARE(data.size(), 1);
    QVERIFY(b.app.hasCompany());
    QCOMPARE(b.app.database()->path(), b.path());
    QCOMPARE(b.app.companyName(), QStringLiteral("Тест ООД"));
    QCOMPARE(b.app.companyFile(), QStringLiteral("company.orx"));
    QVERIFY(b.app.lastError().isEmpty());
    QCOMPARE(b.app.userName(), user);
    QVERIFY(!b.app.needsSignIn());
    QCOMPARE(QSettings().value(QStringLiteral("lastCompany")).toString(), QFileInfo(b.path()).absoluteFilePath());
    // A current file takes no migration work and leaves no record of one.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE user_name = 'Orvexa'")), 0);
}

// An older file is upgraded on opening, and the upgrade is on record with the copy made before it.
void TestAppController::olderFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.orx"));
    const int version = Database::latestSchemaVersion() - 1;
    writeAtVersion(path, version, {QStringLiteral("INSERT INTO company (id, name) VALUES (1, 'Стара ООД')")});
    AppController app;
    QVERIFY(app.openCompany(path, false));
    QCOMPARE(app.companyName(), QStringLiteral("Стара ООД"));
    const QString copy = QFileInfo(app.database()->upgradeBackupPath()).fileName();
    QVERIFY(!copy.isEmpty());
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
    Opened b;
    QVERIFY(b.open());
    const QString path = b.dir.filePath(QStringLiteral("other.orx"));
    if (content.isEmpty()) {
        Database::open(path)->exec(QStringLiteral("PRAGMA user_version = %1").arg(Database::latestSchemaVersion() + 1));
    } else if (content == "empty") {
        Database::open(path);
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    }
    const QByteArray before = bytesOf(path);
    b.app.rememberUndo(QStringLiteral("draft"), 5, QStringLiteral("МО 5"));
    QSignalSpy company(&b.app, &AppController::companyChanged);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot open company ")));
    QVERIFY(!b.app.openCompany(path, false));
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
    QTemporaryDir base;
    const QString folder = base.filePath(QStringLiteral("companies"));
    QDir().mkpath(folder);
    {
        const auto good = Database::open(base.filePath(QStringLiteral("companies/good.orx")));
        good->exec(QStringLiteral("INSERT INTO company (id, name) VALUES (1, 'Добра ООД')"));
        const auto elsewhere = Database::open(base.filePath(QStringLiteral("elsewhere.orx")));
        elsewhere->exec(QStringLiteral("INSERT INTO company (id, name) VALUES (1, 'Друга ООД')"));
        Database::open(base.filePath(QStringLiteral("companies/newer.orx")))
            ->exec(QStringLiteral("PRAGMA user_version = %1").arg(Database::latestSchemaVersion() + 1));
        QFile damaged(base.filePath(QStringLiteral("companies/damaged.orx")));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray("SQLite format 3") + QByteArray(4000, '\x07'));
    }
    const QString lastPath = last.isEmpty() ? QString() : QFileInfo(base.filePath(last)).absoluteFilePath();
    if (!last.isEmpty())
        QSettings().setValue(QStringLiteral("lastCompany"), lastPath);
    const QByteArray before = bytesOf(lastPath);

    AppController app;
    app.companiesFolder = folder;
    if (last.endsWith(QLatin1String("damaged.orx")) || last.endsWith(QLatin1String("newer.orx")))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot open company .*") + last));
    const QString demo = QDir(folder).filePath(DemoCompanyFile);
    const bool good = last.endsWith(QLatin1String("good.orx"));
    QVERIFY(app.adoptCompany(openStartCompanyFile(folder, app.thread())));
    QVERIFY(app.lastError().isEmpty());
    if (good) {
        QCOMPARE(app.companyName(), QStringLiteral("Добра ООД"));
        QVERIFY(!QFileInfo::exists(demo));
        return;
    }
    // Everything else falls back to the demo company, made in its file; its chief accountant works with it.
    QCOMPARE(app.companyFile(), DemoCompanyFile);
    QCOMPARE(app.companyName(), CompanyService(*app.database()).info().name);
    QVERIFY(!app.companyName().isEmpty());
    QCOMPARE(app.userRoleName(), QStringLiteral("Главен счетоводител"));
    QVERIFY(!app.needsSignIn());
    QCOMPARE(QSettings().value(QStringLiteral("lastCompany")).toString(), QFileInfo(demo).absoluteFilePath());
    // The remembered file is never touched, nor created.
    QCOMPARE(bytesOf(lastPath), before);
    if (last.contains(QLatin1String("gone")))
        QVERIFY(!QFileInfo::exists(lastPath));

    // The next start opens the demo company again, on a thread of its own as the program does; the controller's
    // thread then has the connection.
    AppController next;
    next.companiesFolder = folder;
    Background<OpenedCompany> opening([&] { return openStartCompanyFile(folder, next.thread()); });
    QVERIFY(next.adoptCompany(opening.take()));
    QCOMPARE(next.companyFile(), DemoCompanyFile);
    QCOMPARE(next.companyName(), app.companyName());
    QVERIFY(next.database()->handle().isOpen());
    QCOMPARE(next.userRoleName(), QStringLiteral("Главен счетоводител"));
}

// The start leaves the check of the file's pages until the counts are read: a damaged file's transactions begin
// until then, and are refused from then on.
void TestAppController::startChecksFileWithCounts()
{
    QTemporaryDir base;
    const QString folder = base.filePath(QStringLiteral("companies"));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("damaged.orx"));
    Database::open(path)->exec(QStringLiteral("INSERT INTO company (id, name) VALUES (1, 'Повредена ООД')"));
    tuvel::test::damagePartners(path);
    QSettings().setValue(QStringLiteral("lastCompany"), QFileInfo(path).absoluteFilePath());

    AppController app;
    app.companiesFolder = folder;
    QVERIFY(app.adoptCompany(openStartCompanyFile(folder, app.thread()), AppController::Counting::Later));
    QCOMPARE(app.companyName(), QStringLiteral("Повредена ООД"));
    QVERIFY(app.countsPending());
    QVERIFY(tuvel::test::errorOf([&] { Transaction tx(*app.database()); }).isEmpty());
    app.refresh();
    QTRY_VERIFY(tuvel::test::errorOf([&] { Transaction tx(*app.database()); }).contains(QStringLiteral("повреден")));
}

void TestAppController::backgroundHandlesEvents_data()
{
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
    const std::shared_future<void> call = called.get_future().share();
    QTimer::singleShot(0, [&] { called.set_value(); });
    if (finishedFirst)
        QCoreApplication::processEvents();
    Background<int> work([call] {
        call.wait();
        return 7;
    });
    QCOMPARE(work.take(), 7);
}

void TestAppController::startFonts()
{
    QVERIFY(lastStartFonts().isEmpty());
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // Text lays 9.75 and 10.125 pt out at 10 pt: one font. A text's metrics take theirs as they are. The drawn
    // letters stand where the quarter of a pixel they fall on is plain: 10.5 is the second, 30.25 the first,
    // 40.99 a 64th short of the next pixel, the engine's fifth position.
    component.setData(QByteArrayLiteral(R"(import QtQuick
Window {
    Text { x: 10.5; text: "б"; font.family: "DejaVu Sans"; font.pointSize: 9.75 }
    Text { x: 20; y: 20; text: "б "; font.family: "DejaVu Sans"; font.pointSize: 10.125 }
    Text { x: 30.25; y: 40; text: "а"; font.family: "DejaVu Sans"; font.pointSize: 10 }
    Text { x: 40.99; y: 60; text: "а"; font.family: "DejaVu Sans"; font.pointSize: 10 }
    Item {
        visible: false
        Text { text: "в\nв😀"; font.family: "DejaVu Sans"; font.pixelSize: 20; font.bold: true }
    }
    TextInput { font.family: "DejaVu Sans"; font.pixelSize: 15 }
    Text { y: 80; textFormat: Text.StyledText; text: "<b>в</b>"; font.family: "DejaVu Sans"; font.pointSize: 12 }
    Item {
        TextMetrics { text: "гг"; font.family: "DejaVu Sans"; font.pointSize: 9.75 }
    }
}
)"),
                      QUrl());
    const std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    QVERIFY2(window, qPrintable(component.errorString()));
    keepStartFonts(shownText(window), {}, {});
    const auto font = [](qreal points, int pixels, int weight) {
        QFont f(QStringLiteral("DejaVu Sans"));
        if (points > 0)
            f.setPointSizeF(points);
        else
            f.setPixelSize(pixels);
        f.setWeight(QFont::Weight(weight));
        return f;
    };
    // The glyph numbers of а, б and a bold в, and the numbers of glyphs, from the fonts' own tables.
    const auto countOf = [](const QRawFont &raw) {
        const QByteArray maxp = raw.fontTable("maxp");
        return maxp.size() < 6 ? QString()
                               : QStringLiteral("#") + QString::number(quint8(maxp.at(4)) * 256 + quint8(maxp.at(5)));
    };
    QFont ten = font(10, 0, 400);
    const QRawFont raw = QRawFont::fromFont(ten);
    const QList<quint32> glyphs = raw.glyphIndexesForString(QStringLiteral("аб"));
    const QString count = countOf(raw);
    QVERIFY(!count.isEmpty());
    QCOMPARE(glyphs.size(), 2);
    QVERIFY(glyphs.at(0) != glyphs.at(1));
    const QRawFont bold = QRawFont::fromFont(font(12, 0, 700));
    const QString boldCount = countOf(bold);
    QVERIFY(!boldCount.isEmpty());
    // Drawn text: no characters to measure, then the engine's line, its sample the first letter drawn in it, the
    // font's number of glyphs, and each glyph by number with the quarters past the first it falls on (б on a whole
    // pixel and a half, а a quarter and a 64th short of one past). Styled text is taken without its markup, a span
    // in the font its markup makes. Text that is not shown, or measured, keeps its characters, once each, without
    // spaces and line breaks. The fonts come in the order of their descriptions.
    QStringList drawnGlyphs{QString::number(glyphs.at(0)) + QStringLiteral(":14"),
                            QString::number(glyphs.at(1)) + QStringLiteral(":2")};
    if (glyphs.at(1) < glyphs.at(0))
        std::swap(drawnGlyphs[0], drawnGlyphs[1]);
    const QStringList expected{font(0, 15, 400).toString() + QStringLiteral("\n"),
                               font(0, 20, 700).toString() + QStringLiteral("\nв\U0001F600"),
                               ten.toString() + QStringLiteral("\n\nб ") + count + QLatin1Char(' ')
                                   + drawnGlyphs.join(QLatin1Char(' ')),
                               font(12, 0, 700).toString() + QStringLiteral("\n\nв ") + boldCount + QLatin1Char(' ')
                                   + QString::number(bold.glyphIndexesForString(QStringLiteral("в")).value(0)),
                               font(9.75, 0, 400).toString() + QStringLiteral("\nг")};
    QCOMPARE(lastStartFonts(), expected);

    // What the window shows later comes after: the glyphs and quarters that the first frame did not draw, in a font
    // it had and in one of its own; what both show is not kept twice, and a font with nothing new later goes.
    QQmlComponent laterComponent(&engine);
    laterComponent.setData(QByteArrayLiteral(R"(import QtQuick
Window {
    property bool later: false
    Text { x: 10; text: "а"; font.family: "DejaVu Sans"; font.pointSize: 10 }
    Text { x: 30; text: "б"; font.family: "DejaVu Sans"; font.pointSize: 10 }
    Text { y: 20; text: "д"; font.family: "DejaVu Sans"; font.pointSize: 11 }
    Repeater {
        model: later ? [{ x: 40, y: 40, text: "б", size: 10 }, { x: 30, y: 60, text: "в", size: 10 },
                        { x: 10.5, y: 80, text: "а", size: 10 }, { x: 0, y: 100, text: "г", size: 12 }] : []
        Text {
            required property var modelData
            x: modelData.x
            y: modelData.y
            text: modelData.text
            font.family: "DejaVu Sans"
            font.pointSize: modelData.size
        }
    }
}
)"),
                           QUrl());
    const std::unique_ptr<QObject> laterRoot(laterComponent.create());
    auto *laterWindow = qobject_cast<QQuickWindow *>(laterRoot.get());
    QVERIFY2(laterWindow, qPrintable(laterComponent.errorString()));
    const ShownText first = shownText(laterWindow);
    laterWindow->setProperty("later", true);
    keepStartFonts(first, shownText(laterWindow), {});
    const QList<quint32> abv = raw.glyphIndexesForString(QStringLiteral("абв"));
    QCOMPARE(abv.size(), 3);
    // Glyphs by number, each with the quarters it adds to the whole pixel.
    const auto glyphList = [](QList<std::pair<quint32, QString>> glyphs) {
        std::sort(glyphs.begin(), glyphs.end());
        QStringList listed;
        for (const auto &[glyph, quarters] : glyphs)
            listed << QString::number(glyph) + quarters;
        return listed.join(QLatin1Char(' '));
    };
    const QRawFont eleven = QRawFont::fromFont(font(11, 0, 400));
    const QRawFont twelve = QRawFont::fromFont(font(12, 0, 400));
    QCOMPARE(lastStartFonts(),
             (QStringList{ten.toString() + QStringLiteral("\n\nа ") + count + QLatin1Char(' ')
                              + glyphList({{abv.at(0), QString()}, {abv.at(1), QString()}}),
                          font(11, 0, 400).toString() + QStringLiteral("\n\nд ") + countOf(eleven) + QLatin1Char(' ')
                              + QString::number(eleven.glyphIndexesForString(QStringLiteral("д")).value(0)),
                          ten.toString() + QStringLiteral("\n\nа ") + count + QLatin1Char(' ')
                              + glyphList({{abv.at(0), QStringLiteral(":2")}, {abv.at(2), QString()}}),
                          font(12, 0, 400).toString() + QStringLiteral("\n\nг ") + countOf(twelve) + QLatin1Char(' ')
                              + QString::number(twelve.glyphIndexesForString(QStringLiteral("г")).value(0))}));

    // Descriptions that are no fonts are passed over, as are characters that no font has, glyphs that are no
    // numbers or no glyphs, and glyphs numbered for a font of another number of glyphs; a description alone, or
    // with its characters only, as earlier starts kept them, is still a font. Events queued meanwhile are handled.
    bool handled = false;
    QTimer::singleShot(0, [&] { handled = true; });
    int asked = 0;
    prepareFonts({QString(), QStringLiteral("no font"), QStringLiteral("no font\nабв"), expected.at(2),
                  expected.at(1) + QStringLiteral("\U0010FFFD\u0301"), font(0, 13, 400).toString(),
                  ten.toString() + QStringLiteral("\nабв\nб ") + count + QStringLiteral(" x 1: 99999:1234 7:x9\n\n"),
                  ten.toString() + QStringLiteral("\n\nб"), ten.toString() + QStringLiteral("\n\nб #1 5:123")},
                 [&] { return ++asked > 1000; });
    QVERIFY(handled);
    QVERIFY(asked > 0);

    // Told that it has done enough, it stops at once: asked once, after the first eight glyphs or the first font.
    asked = 0;
    prepareFonts({ten.toString() + QStringLiteral("\n\nб ") + count + QStringLiteral(" 1 2 3 4 5 6 7 8 9 10"),
                  ten.toString() + QStringLiteral("\nабв")},
                 [&] {
                     ++asked;
                     return true;
                 });
    QCOMPARE(asked, 1);
    asked = 0;
    prepareFonts({ten.toString() + QStringLiteral("\nабв"), ten.toString() + QStringLiteral("\nгде")}, [&] {
        ++asked;
        return true;
    });
    QCOMPARE(asked, 1);
}

void TestAppController::interfaceFont()
{
    // The interface's text, its measures and the fonts it makes in QML all take the application's font fully
    // hinted, whether or not the interface's own fonts were loaded.
    const QFont before = QGuiApplication::font();
    for (const bool loaded : {false, true}) {
        QGuiApplication::setFont(tuvel::interfaceFont(loaded));
        QCOMPARE(QGuiApplication::font().family() == QStringLiteral("Golos Text"), loaded);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(QByteArrayLiteral(R"(import QtQuick
Item {
    property font made: Qt.font({ family: "DejaVu Sans", pixelSize: 13, weight: Font.DemiBold })
    property alias text: text
    property alias metrics: metrics
    Text { id: text; text: "1.1"; font.family: "DejaVu Sans Mono"; font.pointSize: 9.5; font.weight: Font.Medium }
    TextMetrics { id: metrics; text: "411"; font.pixelSize: 12 }
}
)"),
                          QUrl());
        const std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        const QFont text = root->property("text").value<QObject *>()->property("font").value<QFont>();
        const QFont metrics = root->property("metrics").value<QObject *>()->property("font").value<QFont>();
        for (const QFont &font : {root->property("made").value<QFont>(), text, metrics})
            QCOMPARE(font.hintingPreference(), QFont::PreferFullHinting);
        QCOMPARE(text.weight(), QFont::Medium);
    }
    QGuiApplication::setFont(before);
}

void TestAppController::switching()
{
    Opened b;
    QVERIFY(b.open());
    b.app.rememberUndo(QStringLiteral("draft"), 7, QStringLiteral("МО 7"));
    QSignalSpy changed(&b.app, &AppController::documentsChanged);

    // The same file under another spelling of its path is not reopened.
    QVERIFY(b.app.switchCompany(b.dir.path() + QStringLiteral("/./company.orx")));
    QCOMPARE(b.lastToast(), QStringLiteral("Фирмата вече е отворена."));
    QCOMPARE(b.app.undoLabel(), QStringLiteral("МО 7"));
    QVERIFY(changed.isEmpty());

    // A path without a file: an empty company file is made there, which holds no company.
    const QString nowhere = b.dir.filePath(QStringLiteral("new/none.orx"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot open company ")));
    QVERIFY(!b.app.switchCompany(nowhere));
    QCOMPARE(b.lastToast(), QStringLiteral("! Фирмата не може да бъде отворена: Файлът не съдържа фирма."));
    QVERIFY(!b.app.hasCompany());
    QVERIFY(QFileInfo::exists(nowhere));
    QVERIFY(changed.isEmpty());

    // Back: opened anew, nothing left to undo.
    QVERIFY(b.app.switchCompany(b.path()));
    QCOMPARE(b.lastToast(), QStringLiteral("Отворена е фирма Тест ООД."));
    QCOMPARE(changed.size(), 1);
    QVERIFY(b.app.undoLabel().isEmpty());
    QVERIFY(!b.app.undoLast());
}

void TestAppController::automaticSession_data()
{
    QTest::addColumn<QStringList>("users"); // login:full name:role, in insertion order
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("roleName");
    QTest::newRow("chief accountant before the others")
        << QStringList{QStringLiteral("ana:Ана Андреева:accountant"), QStringLiteral("zl:Злата Зарева:chief_accountant")}
        << QStringLiteral("Злата Зарева") << QStringLiteral("zl") << QStringLiteral("Главен счетоводител");
    QTest::newRow("first active user by name")
        << QStringList{QStringLiteral("vl:Васил:accountant"), QStringLiteral("bo:Борис:auditor")}
        << QStringLiteral("Борис") << QStringLiteral("bo") << QStringLiteral("Одитор");
}

void TestAppController::automaticSession()
{
    QFETCH(QStringList, users);
    Opened b;
    for (const QString &u : users) {
        const QStringList parts = u.split(QLatin1Char(':'));
        b.user(parts.at(0), parts.at(1), parts.at(2));
    }
    QVERIFY(b.open());
    QTEST(b.app.userName(), "name");
    QTEST(b.app.userLogin(), "login");
    QTEST(b.app.userRoleName(), "roleName");
    QVERIFY(!b.app.needsSignIn());
    QCOMPARE(b.app.rights(), access::rightsOfUser(*b.db, b.app.userName()));
    // Without passwords there is no signing out.
    b.app.signOut();
    QCOMPARE(b.lastToast(), QStringLiteral("Без пароли няма вход и изход. Задайте пароли във Файл › Потребители и права."));
    QTEST(b.app.userName(), "name");
}

void TestAppController::signInAndOut()
{
    Opened b;
    b.user(QStringLiteral("maria"), QStringLiteral("Мария Петрова"), QStringLiteral("chief_accountant"),
           QStringLiteral("Синя река 42"));
    b.user(QStringLiteral("ivan"), QStringLiteral("Иван Иванов"), QStringLiteral("accountant"));
    QVERIFY(b.open());
    QVERIFY(b.app.needsSignIn());
    QVERIFY(b.app.userName().isEmpty());
    QVERIFY(b.app.rights().isEmpty());
    QVERIFY(!b.app.can(QStringLiteral("ops.view")));

    QSignalSpy session(&b.app, &AppController::sessionChanged);
    QSignalSpy changed(&b.app, &AppController::documentsChanged);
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
    QCOMPARE(changed.size(), 1);

    b.app.signOut();
    QVERIFY(b.app.needsSignIn());
    QVERIFY(b.app.userName().isEmpty() && b.app.userLogin().isEmpty() && b.app.userRoleName().isEmpty());
    QVERIFY(b.app.rights().isEmpty());
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT user_name || '|' || action || '|' || entity FROM audit_log "
                                         "ORDER BY id DESC LIMIT 1"))
                 .toString(),
             QStringLiteral("Мария Петрова|Изход от програмата|user"));

    // The sign-out is on record before the session ends: a refused record keeps the session open.
    QCOMPARE(b.app.signIn(QStringLiteral("maria"), QStringLiteral("Синя река 42")), QString());
    failOn(*b.app.database(), QStringLiteral("ABORT"), QStringLiteral("INSERT ON audit_log"));
    b.app.signOut();
    QCOMPARE(b.lastToast(), QStringLiteral("! Диск пълен"));
    QCOMPARE(b.app.userName(), QStringLiteral("Мария Петрова"));

    QVERIFY(b.app.openCompany(b.dir.filePath(QStringLiteral("x.orx")), false) == false);
    QCOMPARE(b.app.signIn(QStringLiteral("maria"), QStringLiteral("Синя река 42")), QStringLiteral("Няма отворена фирма."));
}

// The controller's rights are the signed-in user's, and its operations go through the services' checks.
void TestAppController::rights()
{
    Opened b;
    b.db->exec(QStringLiteral("INSERT INTO roles (code, name, note, builtin) VALUES ('sales', 'Продажби', '', 0)"));
    b.db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('sales', 'sales.view'), "
                              "('sales', 'sales.enter')"));
    b.user(QStringLiteral("pe"), QStringLiteral("Петя"), QStringLiteral("sales"));
    QVERIFY(b.open());
    QCOMPARE(b.app.userRoleName(), QStringLiteral("Продажби"));
    QVERIFY(b.app.canEdit());
    QVERIFY(!b.app.canClose());
    QVERIFY(!b.app.canAdmin());
    QVERIFY(b.app.can(QStringLiteral("sales.view")));
    QVERIFY(!b.app.can(QStringLiteral("Sales.view")));

    // A right given later reaches the controller with the next change of data.
    QSignalSpy session(&b.app, &AppController::sessionChanged);
    b.db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('sales', 'fs.close')"));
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
    for (QTimer *t : b.app.findChildren<QTimer *>()) {
        if (t->isSingleShot())
            idle = t;
    }
    QVERIFY(idle);
    QCOMPARE(idle->interval(), 900000);

    // With the company's setting off the session stays open.
    b.setting(QStringLiteral("auto_signout"), QStringLiteral("0"));
    QCOMPARE(b.app.signIn(QStringLiteral("maria"), QStringLiteral("Синя река 42")), QString());
    QVERIFY(idle->isActive());
    idle->start(1);
    QTest::qWait(30);
    QVERIFY(!b.app.needsSignIn());

    b.setting(QStringLiteral("auto_signout"), QStringLiteral("1"));
    idle->start(1);
    QTRY_VERIFY(b.app.needsSignIn());
    QCOMPARE(b.lastToast(), QStringLiteral("Изход след 15 минути без действие."));

    // Input while signed in starts the wait anew.
    idle->setInterval(900000);
    QCOMPARE(b.app.signIn(QStringLiteral("maria"), QStringLiteral("Синя река 42")), QString());
    idle->stop();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(&b.app, &key);
    QVERIFY(idle->isActive());
    QCOMPARE(idle->interval(), 900000);
    b.app.signOut();

    // No session: input does not start it, and the expiry does nothing.
    idle->stop();
    QCoreApplication::sendEvent(&b.app, &key);
    QVERIFY(!idle->isActive());
    const int toasts = b.toasts.size();
    idle->start(1);
    QTest::qWait(30);
    QCOMPARE(b.toasts.size(), toasts);
}

// The status figures agree with the ledger of the open company and follow every change.
void TestAppController::figures()
{
    Opened b;
    b.document(QStringLiteral("2026-02-01"), 60000, true);
    b.document(QStringLiteral("2026-02-28"), 40000, true);
    b.document(QStringLiteral("2026-01-31"), 700, true);  // before the period
    b.document(QStringLiteral("2026-03-01"), 900, true);  // after it
    b.document(QStringLiteral("2026-02-10"), 5000, false); // drafts are no turnover
    b.document(QStringLiteral("2025-12-10"), 5000, false); // and count in any month
    b.month(2026, 1, true);
    b.month(2026, 2, false);
    b.month(2026, 3, false);
    b.setting(QStringLiteral("show_bgn"), QStringLiteral("1"));
    QVERIFY(b.open());
    QCOMPARE(b.app.periodLabel(), QStringLiteral("02.2026"));
    QCOMPARE(b.app.periodStart(), QDate(2026, 2, 1));
    QVERIFY(!b.app.periodLocked());
    QCOMPARE(b.app.draftCount(), 2);
    QCOMPARE(b.app.turnoverDebit(), Money{100000}.toString());
    QCOMPARE(b.app.turnoverCredit(), b.app.turnoverDebit());
    QVERIFY(b.app.showBgn());
    QCOMPARE(b.app.turnoverBgn(), Money{195583}.toString());
    QCOMPARE(b.app.difference(), Money{}.toString());

    QVERIFY(!b.app.countsPending());

    // Counted later, as at the start: the period at once, the drafts and the turnover pending until refreshed.
    {
        AppController next;
        QVERIFY(next.adoptCompany(AppController::openCompanyFile(b.path(), false), AppController::Counting::Later));
        QCOMPARE(next.periodLabel(), QStringLiteral("02.2026"));
        QVERIFY(next.countsPending());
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
    b.document(QStringLiteral("2026-02-15"), 12345, true);
    b.document(QStringLiteral("2026-04-15"), 1, false);
    b.app.documentsModified();
    QCOMPARE(data.size(), 1);
    QCOMPARE(b.app.turnoverDebit(), Money{112345}.toString());
    QCOMPARE(b.app.draftCount(), 3);

    // February closed: the period moves on.
    b.db->exec(QStringLiteral("UPDATE periods SET status = 'closed' WHERE month = 2"));
    b.app.refresh();
    QCOMPARE(b.app.periodLabel(), QStringLiteral("03.2026"));
    QCOMPARE(b.app.turnoverDebit(), Money{900}.toString());
}

void TestAppController::periodState_data()
{
    QTest::addColumn<QString>("months"); // "yyyy-mm:open|closed" separated by spaces
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("locked");
    const QString today = QDate::currentDate().toString(QStringLiteral("MM.yyyy"));
    QTest::newRow("no months") << QString() << today << false;
    QTest::newRow("all closed") << QStringLiteral("2025-11:closed 2025-12:closed") << QStringLiteral("12.2025") << true;
    QTest::newRow("earliest open") << QStringLiteral("2025-11:closed 2025-12:open 2026-01:open")
                                   << QStringLiteral("12.2025") << false;
}

void TestAppController::periodState()
{
    QFETCH(QString, months);
    Opened b;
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
    QVERIFY(app.adoptCompany(AppController::openCompanyFile(dir.filePath(QStringLiteral("demo.orx")), true),
                             AppController::Counting::Later));
    app.waitForTasks();
    QCoreApplication::processEvents();
    QCOMPARE(app.noticeCount(), 0);
    app.refresh();
    const int counted = NotificationService(*app.database(), app.userName()).count(QDate::currentDate());
    QVERIFY(counted > 0);
    QTRY_VERIFY(app.noticeCount() >= counted);
}

void TestAppController::undoDraft()
{
    Opened b;
    QVERIFY(b.open());
    const OpResult saved = b.service().save(PostBooks::order(QStringLiteral("503"), QStringLiteral("501"), 1000), false);
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    const QString label = DocumentRepository(*b.db).load(saved.id)->reference();
    QSignalSpy undo(&b.app, &AppController::undoChanged);
    b.app.rememberUndo(QStringLiteral("draft"), saved.id, label);
    QCOMPARE(undo.size(), 1);
    QCOMPARE(b.app.undoLabel(), label);
    QVERIFY(b.app.undoQuestion().isEmpty());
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
    QVERIFY(b.app.undoLabel().isEmpty());
    QVERIFY(!b.app.undoLast());
}

void TestAppController::undoPosted()
{
    Opened b;
    QVERIFY(b.open());
    const OpResult saved = b.service().save(PostBooks::order(QStringLiteral("503"), QStringLiteral("501"), 1000), true);
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    const QString label = DocumentRepository(*b.db).load(saved.id)->reference();
    b.app.rememberUndo(QStringLiteral("posted"), saved.id, label);
    QCOMPARE(b.app.undoQuestion(),
             QStringLiteral("%1 е осчетоводен и не се изтрива. Ще бъде сторниран с обратна статия с днешна дата.").arg(label));

    QVERIFY(b.app.undoLast());
    QCOMPARE(b.lastToast(), QStringLiteral("Отменено: %1 е сторниран.").arg(label));
    QCOMPARE(b.field(QStringLiteral("status"), saved.id), QStringLiteral("posted"));
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE storno_of = ? AND doc_date = ? "
                                    "AND status = 'posted'"),
                     {saved.id, isoDate(QDate::currentDate())}),
             1);
    QCOMPARE(b.ledger(QStringLiteral("503")), 0);
    QVERIFY(!b.app.undoLast());
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE storno_of = ?"), {saved.id}), 1);
}

void TestAppController::undoStale_data()
{
    QTest::addColumn<QString>("change"); // what happened to the draft after it was remembered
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
    if (change == QLatin1String("post"))
        QVERIFY(b.service().post(saved.id).ok());
    else
        QVERIFY(b.service().deleteDraft(saved.id).ok());
    const QString before = b.content();
    QVERIFY(!b.app.undoLast());
    QCOMPARE(b.lastToast(), toast.arg(label));
    QCOMPARE(b.content(), before);
    QVERIFY(b.app.undoLabel().isEmpty());
}

void TestAppController::undoRefusedByRights()
{
    Opened b;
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
    QVERIFY2(b.lastToast().startsWith(QStringLiteral("! Нямате право")), qPrintable(b.lastToast()));
    QVERIFY(DocumentRepository(*b.db).load(saved.id));
    QVERIFY(b.app.undoLabel().isEmpty());
}

void TestAppController::accessibility()
{
    AppController app;
    QCOMPARE(app.zoom(), 100);
    QVERIFY(!app.highContrast());
    QSettings().setValue(QStringLiteral("ui/zoom"), 120);
    QCOMPARE(app.zoom(), 100);
    QSignalSpy changed(&app, &AppController::accessibilityChanged);
    app.setAccessibility(true, 125);
    QCOMPARE(changed.size(), 1);
    QVERIFY(app.highContrast());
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
    app.rememberFile(QUrl::fromLocalFile(chosen));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(app.fileFolder(), QUrl::fromLocalFile(dir.path()));
    QCOMPARE(app.fileInFolder(QStringLiteral("../../etc/ФА 1.pdf")),
             QUrl::fromLocalFile(QDir(dir.path()).filePath(QStringLiteral("ФА 1.pdf"))));
    app.rememberFile(QUrl::fromLocalFile(dir.path())); // a chosen folder is itself the one remembered
    QCOMPARE(app.fileFolder(), QUrl::fromLocalFile(dir.path()));
    app.rememberFile(QUrl(QStringLiteral("https://example.com/a.pdf")));
    QCOMPARE(changed.size(), 2);
    QVERIFY(dir.remove());
    QCOMPARE(app.fileFolder(), home);
    QCOMPARE(app.fileInFolder(QStringLiteral("a.pdf")), QUrl::fromLocalFile(QDir::home().filePath(QStringLiteral("a.pdf"))));
}

void TestAppController::qtTranslations()
{
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Save"), QStringLiteral("Save"));
    QCOMPARE(tuvel::installQtTranslations(*QCoreApplication::instance()), 2);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Save"), QStringLiteral("Запазване"));
    // The file dialog's labels, which Qt's catalogue lacks; the same text in another context is left alone.
    QCOMPARE(QCoreApplication::translate("FileDialog", "File name"), QStringLiteral("Име на файла"));
    QCOMPARE(QCoreApplication::translate("FileDialog", "Filter"), QStringLiteral("Филтър"));
    QCOMPARE(QCoreApplication::translate("FileDialogX", "File name"), QStringLiteral("File name"));
    AppController app;
    QCOMPARE(app.shortcutLabel(QStringLiteral("Ctrl+S")), QStringLiteral("Ctrl S"));
}

void TestAppController::backupAndVerify()
{
    Opened b;
    QVERIFY(b.open());
    QVERIFY(b.verified());
    QCOMPARE(b.lastToast(), QStringLiteral("Няма архиви за проверка."));

    QSignalSpy changed(&b.app, &AppController::documentsChanged);
    QVERIFY(b.backupNow());
    QCOMPARE(b.lastToast(), QStringLiteral("Архивът е създаден."));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(b.backups().size(), 1);
    QVERIFY(b.verified());
    QCOMPARE(b.lastToast(), QStringLiteral("Проверен е 1 архив: изправен е."));

    // A damaged copy is named with its problem; the sound one is not.
    const QString damaged = b.backupAt(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
    QFile file(damaged);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not a company file");
    file.close();
    QVERIFY(!b.verified());
    QVERIFY2(b.lastToast().startsWith(
                 QStringLiteral("! Неизправни архиви (1 от 2): company-20200102-030405.orx: ")),
             qPrintable(b.lastToast()));
    QVERIFY(!b.lastToast().contains(QFileInfo(b.backups().constFirst().path).fileName()));

    // A backups folder that cannot be made: the error is shown and nothing else happens.
    b.app.companiesFolder = b.path();
    changed.clear();
    QVERIFY(!b.backupNow());
    QVERIFY2(b.lastToast().startsWith(QStringLiteral("! Архивът не е създаден: ")), qPrintable(b.lastToast()));
    QVERIFY(changed.isEmpty());
    b.app.companiesFolder.clear();
    QVERIFY(!b.app.backupNow() && !b.app.verifyBackups() && !b.app.restoreBackup(damaged));
}

// The copies are checked beside the window; meanwhile no backup, second check or restore starts.
void TestAppController::verifyRunsBesideTheWindow()
{
    Opened b;
    b.user(QStringLiteral("maria"), QStringLiteral("Мария"), QStringLiteral("chief_accountant"));
    QVERIFY(b.open());
    const QDateTime now = QDateTime::currentDateTime();
    const QString older = b.backupAt(now.addSecs(-7200));
    QVERIFY(!older.isEmpty());
    QVERIFY(!b.backupAt(now.addSecs(-60)).isEmpty());

    QSignalSpy finished(&b.app, &AppController::backupsVerified);
    QStringList shown;
    connect(&b.app, &AppController::jobTextChanged, this, [&] { shown << b.app.jobText(); });
    QVERIFY(b.app.verifyBackups());
    QVERIFY(b.app.jobText().startsWith(QStringLiteral("Проверка на архивите…")));
    QVERIFY(b.toasts.isEmpty());
    const QString running = QStringLiteral("! Архивите още се проверяват. Опитайте отново, когато проверката приключи.");
    QVERIFY(!b.app.verifyBackups());
    QCOMPARE(b.lastToast(), running);
    QVERIFY(!b.app.backupNow());
    QCOMPARE(b.lastToast(), running);
    QVERIFY(!b.app.restoreBackup(older));
    QCOMPARE(b.lastToast(), running);
    QVERIFY(!b.app.backupIfDue(now));
    QVERIFY(finished.wait());
    QVERIFY(finished.first().first().toBool());
    QCOMPARE(b.lastToast(), QStringLiteral("Проверени са 2 архива: всички са изправни."));
    // Each copy's number while it is checked, then nothing.
    QCOMPARE(shown.constLast(), QString());
    QVERIFY2(shown.contains(QStringLiteral("Проверка на архивите… 2 от 2")), qPrintable(shown.join(u'|')));
    QVERIFY(b.app.jobText().isEmpty());
    QCOMPARE(b.backups().size(), 2);
}

void TestAppController::restoreRefusedWithoutRight()
{
    Opened b;
    b.db->exec(QStringLiteral("INSERT INTO roles (code, name, note, builtin) VALUES ('sales', 'Продажби', '', 0)"));
    b.db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('sales', 'sales.view')"));
    b.user(QStringLiteral("pe"), QStringLiteral("Петя"), QStringLiteral("sales"));
    QVERIFY(b.open());
    // A copy of the whole file is not hers to make; the scheduled one is the program's own.
    QVERIFY(!b.backupNow());
    QCOMPARE(b.lastToast(),
             QStringLiteral("! Нямате право за това действие: Администрация · възстановяване от архив (роля Продажби)."));
    QVERIFY(b.backedUp([&] { return b.app.backupIfDue(QDateTime::currentDateTime()); }));
    const QString backup = b.backups().constFirst().path;
    b.document(QStringLiteral("2026-03-10"), 500, false);
    const QByteArray before = bytesOf(b.path());

    QVERIFY(!b.app.restoreBackup(backup));
    QCOMPARE(b.lastToast(), QStringLiteral("! Нямате право да възстановявате от архив."));
    QVERIFY(b.app.hasCompany());
    QCOMPARE(b.rowsOf(QStringLiteral("documents")), 1);
    QCOMPARE(bytesOf(b.path()), before);
    QCOMPARE(b.backups().size(), 1);
}

void TestAppController::restore()
{
    Opened b;
    const QString backup = b.backupThenDocument();
    QVERIFY(!backup.isEmpty());
    QCOMPARE(b.rowsOf(QStringLiteral("documents")), 1);

    // A file outside the backups folder is refused by the registry; the company is open again as it was.
    QSignalSpy changed(&b.app, &AppController::documentsChanged);
    QVERIFY(!b.restored(b.path()));
    QCOMPARE(b.lastToast(), QStringLiteral("! Възстановяването не е извършено: Архивът не е намерен."));
    QVERIFY(b.app.hasCompany());
    QCOMPARE(b.rowsOf(QStringLiteral("documents")), 1);
    QCOMPARE(changed.size(), 1);

    QVERIFY(b.restored(backup));
    QCOMPARE(b.lastToast(), QStringLiteral("Фирмата е възстановена от архива."));
    QVERIFY(b.app.hasCompany());
    QCOMPARE(b.app.companyName(), QStringLiteral("Тест ООД"));
    QCOMPARE(b.app.userName(), QStringLiteral("Мария Петрова"));
    QCOMPARE(b.rowsOf(QStringLiteral("documents")), 0);
    QCOMPARE(b.app.database()
                 ->scalar(QStringLiteral("SELECT user_name || '|' || action || '|' || COALESCE(entity, '') FROM "
                                         "audit_log ORDER BY id DESC LIMIT 1"))
                 .toString(),
             QStringLiteral("Мария Петрова|Възстановяване от архив %1|").arg(QFileInfo(backup).fileName()));
    QCOMPARE(changed.size(), 2);
    // The state before the restore was kept as one more backup.
    QCOMPARE(b.backups().size(), 2);
}

// The archive is copied and checked beside the window, which takes no input meanwhile; a copy that fails its
// check leaves the company open and its file byte for byte as it was.
void TestAppController::restoreRunsBesideTheWindow()
{
    Opened b;
    const QString backup = b.backupThenDocument();
    QVERIFY(!backup.isEmpty());
    const QString damaged = b.backupAt(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
    QFile file(damaged);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not a company file");
    file.close();
    const QByteArray before = bytesOf(b.path());
    const QString temp = b.path() + QStringLiteral("-restore");

    QVERIFY(!b.restored(damaged));
    QVERIFY2(b.lastToast().startsWith(QStringLiteral("! Възстановяването не е извършено: Архивът не може да бъде отворен")),
             qPrintable(b.lastToast()));
    QVERIFY(b.app.hasCompany());
    QCOMPARE(b.rowsOf(QStringLiteral("documents")), 1);
    QCOMPARE(bytesOf(b.path()), before);
    QVERIFY(!QFileInfo::exists(temp));
    QCOMPARE(b.backups().size(), 2);

    QSignalSpy finished(&b.app, &AppController::restoreFinished);
    QSignalSpy restoring(&b.app, &AppController::restoringChanged);
    b.toasts.clear();
    QVERIFY(b.app.restoreBackup(backup));
    QVERIFY(b.app.restoring());
    QCOMPARE(restoring.size(), 1);
    QCOMPARE(b.app.jobText(), QStringLiteral("Възстановяване от архив…"));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QVERIFY(b.app.eventFilter(&b.app, &key));
    const QString running = QStringLiteral("! Фирмата още се възстановява от архив. Опитайте отново, когато приключи.");
    QVERIFY(!b.app.restoreBackup(backup));
    QCOMPARE(b.lastToast(), running);
    QVERIFY(!b.app.verifyBackups());
    QCOMPARE(b.lastToast(), running);
    QVERIFY(!b.app.backupNow());
    QCOMPARE(b.lastToast(), running);
    QVERIFY(!b.app.backupIfDue(QDateTime::currentDateTime()));
    QVERIFY(finished.wait());
    QVERIFY(finished.first().first().toBool());
    QCOMPARE(b.lastToast(), QStringLiteral("Фирмата е възстановена от архива."));
    QVERIFY(!b.app.restoring());
    QCOMPARE(restoring.size(), 2);
    QVERIFY(b.app.jobText().isEmpty());
    QVERIFY(!b.app.eventFilter(&b.app, &key));
    QCOMPARE(b.app.userName(), QStringLiteral("Мария Петрова"));
    QCOMPARE(b.rowsOf(QStringLiteral("documents")), 0);
    QVERIFY(!QFileInfo::exists(temp));
    QCOMPARE(b.backups().size(), 3);
}

void TestAppController::backupOnClose_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("made");
    QTest::newRow("as a new company has it") << QString() << 1;
    QTest::newRow("removed") << QStringLiteral("-") << 0;
    QTest::newRow("off") << QStringLiteral("0") << 0;
    QTest::newRow("on") << QStringLiteral("1") << 1;
}

void TestAppController::backupOnClose()
{
    QFETCH(QString, setting);
    QFETCH(int, made);
    Opened b;
    if (setting == QLatin1String("-"))
        b.db->exec(QStringLiteral("DELETE FROM settings WHERE key = 'backup_on_close'"));
    else if (!setting.isEmpty())
        b.setting(QStringLiteral("backup_on_close"), setting);
    QVERIFY(b.open());
    // The program runs its closing jobs when it quits.
    b.app.closing();
    QCOMPARE(b.backups().size(), made);
    QVERIFY(b.toasts.isEmpty());
}

void TestAppController::scheduledBackup_data()
{
    QTest::addColumn<QString>("interval");
    QTest::addColumn<int>("hoursOld"); // of the newest regular backup; -1 for none
    QTest::addColumn<bool>("upgradeCopy"); // a pre-upgrade copy made an hour ago
    QTest::addColumn<bool>("passwords");
    QTest::addColumn<bool>("made");
    QTest::newRow("no backup yet") << QString() << -1 << false << false << true;
    QTest::newRow("3 of 4 hours") << QStringLiteral("4") << 3 << false << false << false;
    QTest::newRow("5 of 4 hours") << QStringLiteral("4") << 5 << false << false << true;
    QTest::newRow("upgrade copy not counted") << QStringLiteral("4") << 5 << true << false << true;
    QTest::newRow("interval 0") << QStringLiteral("0") << -1 << false << false << false;
    QTest::newRow("nobody signed in") << QStringLiteral("4") << -1 << false << true << false;
}

void TestAppController::scheduledBackup()
{
    QFETCH(QString, interval);
    QFETCH(int, hoursOld);
    QFETCH(bool, upgradeCopy);
    QFETCH(bool, passwords);
    QFETCH(bool, made);
    Opened b;
    if (!interval.isEmpty())
        b.setting(QStringLiteral("backup_interval_hours"), interval);
    if (passwords)
        b.user(QStringLiteral("maria"), QStringLiteral("Мария"), QStringLiteral("chief_accountant"),
               QStringLiteral("Синя река 42"));
    QVERIFY(b.open());
    const QDateTime now = QDateTime::currentDateTime();
    if (hoursOld >= 0)
        QVERIFY(!b.backupAt(now.addSecs(-3600 * hoursOld)).isEmpty());
    if (upgradeCopy)
        QVERIFY(!b.backupAt(now.addSecs(-3600), QStringLiteral("schema3-")).isEmpty());
    const qsizetype before = b.backups().size();

    QSignalSpy changed(&b.app, &AppController::documentsChanged);
    QSignalSpy finished(&b.app, &AppController::backupFinished);
    QCOMPARE(b.app.backupIfDue(now), made);
    if (made) {
        // Written beside the window, with a line in the status bar; the outcome comes back to this thread.
        QCOMPARE(b.app.jobText(), QStringLiteral("Архивиране на фирмата…"));
        QVERIFY(changed.isEmpty());
        QVERIFY(finished.wait());
        QVERIFY(finished.first().first().toBool());
        QVERIFY(b.app.jobText().isEmpty());
    }
    QCOMPARE(b.backups().size(), before + (made ? 1 : 0));
    QCOMPARE(changed.size(), made ? 1 : 0);
    QVERIFY(b.toasts.isEmpty());
}

// While a backup is written no other starts; the outcome of one made for a company no longer open is not shown.
void TestAppController::backupRunsOneAtATime()
{
    Opened b;
    b.user(QStringLiteral("maria"), QStringLiteral("Мария"), QStringLiteral("chief_accountant"));
    QVERIFY(b.open());
    const QString other = QDir(b.dir.path()).filePath(QStringLiteral("other.orx"));
    QVERIFY(CompanyRegistry::backup(*b.app.database(), other).ok());
    const QDateTime now = QDateTime::currentDateTime();
    QSignalSpy finished(&b.app, &AppController::backupFinished);
    QVERIFY(b.app.backupIfDue(now));
    QVERIFY(!b.app.backupIfDue(now));
    QVERIFY(!b.app.backupNow());
    QCOMPARE(b.lastToast(), QStringLiteral("! Архивът на фирмата още се създава. Опитайте отново, когато приключи."));
    QVERIFY(!b.app.restoreBackup(other));
    QCOMPARE(b.lastToast(), QStringLiteral("! Архивът на фирмата още се създава. Опитайте отново, когато приключи."));
    QVERIFY(finished.wait());
    QCOMPARE(b.backups().size(), 1);

    // A backups folder that cannot be made fails; another company is open by then.
    b.app.companiesFolder = b.path();
    b.toasts.clear();
    finished.clear();
    QVERIFY(b.app.backupNow());
    QVERIFY(b.app.openCompany(other, false));
    QSignalSpy changed(&b.app, &AppController::documentsChanged);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Backup failed: ")));
    QVERIFY(finished.wait());
    QVERIFY(!finished.first().first().toBool());
    QVERIFY(b.toasts.isEmpty());
    QVERIFY(changed.isEmpty());
}

// After a scheduled backup the next one waits for a change, however long ago the backup was.
void TestAppController::scheduledBackupOnlyAfterChanges()
{
    Opened b;
    QVERIFY(b.open());
    const QDateTime now = QDateTime::currentDateTime();
    const auto due = [&b](const QDateTime &at) { return b.backedUp([&b, at] { return b.app.backupIfDue(at); }); };
    QVERIFY(due(now));
    QVERIFY(!due(now.addDays(1)));
    QCOMPARE(b.backups().size(), 1);
    writeAudit(*b.db, QStringLiteral("Мария"), QStringLiteral("Промяна"));
    QVERIFY(!due(now.addSecs(3600)));
    // Backups are named by the clock: the first steps back so that the next one is a file of its own.
    const QString first = b.backups().constFirst().path;
    QVERIFY(QFile::rename(first, QFileInfo(first).dir().filePath(QStringLiteral("company-20200101-000000.orx"))));
    QVERIFY(due(now.addDays(1)));
    QCOMPARE(b.backups().size(), 2);
}

namespace {

// Takes the documents the program asks the system to open.
class Opener : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

} // namespace

void TestAppController::license_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("resource"); // empty when none is found
    QTest::addColumn<QString>("written");
    QTest::newRow("markdown") << QStringLiteral("THIRD-PARTY.md") << QStringLiteral("THIRD-PARTY.md")
                              << QStringLiteral("THIRD-PARTY.txt");
    QTest::newRow("text") << QStringLiteral("GPL-3.0.txt") << QStringLiteral("GPL-3.0.txt")
                          << QStringLiteral("GPL-3.0.txt");
    QTest::newRow("climbing path") << QStringLiteral("../../other/OFL-1.1.txt") << QStringLiteral("OFL-1.1.txt")
                                   << QStringLiteral("OFL-1.1.txt");
    QTest::newRow("climbing to a foreign file") << QStringLiteral("../../../etc/passwd") << QString() << QString();
    QTest::newRow("empty") << QString() << QString() << QString();
}

void TestAppController::license()
{
    QFETCH(QString, file);
    QFETCH(QString, resource);
    QFETCH(QString, written);
    QTemporaryDir temp;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    Opener opener;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
    AppController app;
    QSignalSpy toasts(&app, &AppController::toastRequested);
    const bool result = app.openLicense(file);
    const QString folder = QDir(temp.path()).filePath(QStringLiteral("Orvexa-licenses"));
    const QByteArray text = written.isEmpty() ? QByteArray() : bytesOf(QDir(folder).filePath(written));

    // A folder that cannot be made is reported with the target path.
    const QString blocked = QStringLiteral("THIRD-PARTY.md");
    QFile block(folder);
    bool blockedResult = true;
    QList<QVariant> blockedToast;
    if (!resource.isEmpty()) {
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(block.open(QIODevice::WriteOnly));
        block.close();
        blockedResult = app.openLicense(blocked);
        blockedToast = toasts.constLast();
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    qputenv("TMPDIR", oldTemp);

    QCOMPARE(result, !resource.isEmpty());
    if (resource.isEmpty()) {
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.constFirst().at(0).toString(), QStringLiteral("Лицензът не е намерен."));
        QVERIFY(toasts.constFirst().at(1).toBool());
        QVERIFY(opener.opened.isEmpty());
        return;
    }
    const QString target = QDir(folder).filePath(written);
    QCOMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(target)});
    QVERIFY(!text.isEmpty());
    QCOMPARE(text, bytesOf(QStringLiteral(":/licenses/") + resource));
    QCOMPARE(toasts.size(), 1);
    QVERIFY(!blockedResult);
    QCOMPARE(blockedToast.at(0).toString(),
             QStringLiteral("Лицензът не може да бъде записан в %1.")
                 .arg(QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("THIRD-PARTY.txt")))));
}

// Two instances started at once on an empty companies folder: the one that loses the race opens the company
// the other has just written.
void TestAppController::demoFilledByAnotherInstance()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(DemoCompanyFile);
    Database::open(path).reset();

    std::promise<void> filling;
    std::promise<QString> filled;
    std::thread other([&] {
        QString error;
        {
            const auto db = Database::open(path);
            Transaction tx(*db, Transaction::Begin::Immediate);
            error = CompanyService(*db).createDemo().error;
            filling.set_value();
            // Holds its write until this instance is inside its own filling.
            QThread::msleep(500);
            tx.commit();
        }
        filled.set_value(error);
    });
    filling.get_future().wait();
    AppController app;
    app.companiesFolder = dir.path();
    const bool opened = app.adoptCompany(tuvel::openStartCompanyFile(app.companiesFolder, app.thread()));
    other.join();
    QCOMPARE(filled.get_future().get(), QString());

    QVERIFY2(opened, qPrintable(app.lastError()));
    QVERIFY(!app.companyName().isEmpty());
    QCOMPARE(app.database()->scalar(QStringLiteral("SELECT COUNT(*) FROM company")).toInt(), 1);
}

QTEST_MAIN(TestAppController)
#include "tst_appcontroller.moc"
