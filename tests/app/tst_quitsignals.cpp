// SIGTERM and SIGINT end the program through its normal close: the closing jobs run and the files of the run go.

#include "testsupport.h"

#include "app/quitsignals.h"
#include "core/tempfiles.h"
#include "services/companyregistry.h"

#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

using namespace tuvel;

namespace {

const char *const ChildOption = "--until-signal";

// The child run: makes the folder of the run's files, tells its path, and waits for a signal to end.
int untilSignal(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QuitOnSignals quit;
    if (!quit.installed())
        return 5;
    std::printf("%s\n", qUtf8Printable(privateTempFolder()));
    std::fflush(stdout);
    return app.exec();
}

} // namespace

class TestQuitSignals : public QObject {
    Q_OBJECT

private slots:
    void signalQuitsTheLoop_data();
    void signalQuitsTheLoop();
    void runFilesGoOnSignal();
    void programBacksUpOnSignal();
};

void TestQuitSignals::signalQuitsTheLoop_data()
{
    QTest::addColumn<int>("signal");
#ifdef Q_OS_UNIX
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
#endif
}

void TestQuitSignals::signalQuitsTheLoop()
{
#ifdef Q_OS_UNIX
    QFETCH(int, signal);
    const QuitOnSignals quit;
    QVERIFY(quit.installed());
    QSignalSpy requested(&quit, &QuitOnSignals::quitRequested);
    QSignalSpy closing(QCoreApplication::instance(), &QCoreApplication::aboutToQuit);
    QTimer::singleShot(0, [signal] { ::raise(signal); });
    // A loop the signal does not end fails the test rather than hanging it.
    QTimer::singleShot(20000, [] { QCoreApplication::exit(9); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(requested.size(), 1);
    QCOMPARE(requested.first().first().toInt(), signal);
    QCOMPARE(closing.size(), 1);
    QVERIFY(quit.requested());
#else
    QSKIP("no such signals");
#endif
}

void TestQuitSignals::runFilesGoOnSignal()
{
#ifdef Q_OS_UNIX
    QTemporaryDir temp;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), temp.path());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(ChildOption)});
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForReadyRead(20000));
    const QString folder = QString::fromUtf8(child.readLine()).trimmed();
    QVERIFY2(folder.startsWith(temp.path() + QStringLiteral("/orvexa-")), qPrintable(folder));
    QVERIFY(QFileInfo(folder).isDir());
    child.terminate();
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(folder));
#else
    QSKIP("no such signals");
#endif
}

// The program itself, asked to end by SIGTERM once its window has drawn, makes the backup it makes on closing.
void TestQuitSignals::programBacksUpOnSignal()
{
#ifdef Q_OS_UNIX
    QTemporaryDir data;
    const QString companies = QDir(data.path()).filePath(QStringLiteral("companies"));
    const CompanyRegistry registry(companies);
    CompanyInfo info;
    info.name = QStringLiteral("Алфа");
    info.eik = QStringLiteral("175074752");
    QString path;
    QCOMPARE(registry.create(info, 2026, QStringLiteral("Иван Петров"), &path).error, QString());
    {
        const auto db = Database::open(path);
        db->exec(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES ('backup_on_close', '1')"));
    }
    // The program's settings in the test's folder, the company the last one opened.
    const QString config = QDir(data.path()).filePath(QStringLiteral("config"));
    {
        QSettings settings(QDir(config).filePath(QStringLiteral("OV/Orvexa.conf")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("lastCompany"), path);
    }
    QVERIFY(registry.backups(path).isEmpty());

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("TMPDIR"), data.path());
    // It would end by itself this long after its first frame.
    env.insert(QStringLiteral("TUVEL_IDLE_MS"), QStringLiteral("120000"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TUVEL_PROGRAM), {QStringLiteral("--data-dir"), data.path(), QStringLiteral("--first-frame")});
    QVERIFY(program.waitForStarted());
    QByteArray output;
    while (!output.contains("first frame\n") && program.waitForReadyRead(60000))
        output += program.readAllStandardOutput();
    QVERIFY2(output.contains("first frame\n"), output.constData());
    program.terminate();
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(registry.backups(path).size(), 1);
    QVERIFY(CompanyRegistry::verifyBackup(registry.backups(path).constFirst().path).ok());
#else
    QSKIP("no such signals");
#endif
}

int main(int argc, char **argv)
{
    if (argc == 2 && qstrcmp(argv[1], ChildOption) == 0)
        return untilSignal(argc, argv);
    QCoreApplication app(argc, argv);
    TestQuitSignals test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quitsignals.moc"
