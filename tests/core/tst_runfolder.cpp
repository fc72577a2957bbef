#include "core/tempfiles.h"
#include "core/tempfiles_p.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tuvel;

// The run's folder and its lock while a cleaner of the temporary folder takes them.
class TestRunFolder : public QObject {
    Q_OBJECT

private slots:
    // A cleaner takes the run's lock and the placing's name but leaves the folder: both are made again at the next
    // call, so that a start beside takes the run for live and leaves the placing.
    void lockTakenByACleaner()
    {
        const QString folder = privateTempFolder();
        QVERIFY(!folder.isEmpty());
        QTemporaryDir company;
        const QString token = QStringLiteral("fedcba9876543210");
        QVERIFY(namePlacing(token, company.filePath(QStringLiteral("Фирма.orx"))));
        const QString named = QDir(folder).filePath(runfiles::placingPrefix() + token);
        const QByteArray name = tuvel::test::bytesOf(named);
        QVERIFY(!name.isEmpty());
        const QString lock = QDir(folder).filePath(QStringLiteral(".run.lock"));
        QVERIFY(QFile::remove(lock));
        QVERIFY(QFile::remove(named));

        QCOMPARE(privateTempFolder(), folder);
        QLockFile other(lock);
        QVERIFY(!other.tryLock(0));
        QCOMPARE(tuvel::test::bytesOf(named), name);
        releasePlacing(token, {});
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral(".run.lock")});
    }

    void folderNameTakenByAnother_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("a folder open to all") << QStringLiteral("open");
        QTest::newRow("a link to a folder") << QStringLiteral("link");
        QTest::newRow("the user's own folder made anew") << QStringLiteral("anew");
    }

    // After a cleaner took the run's folder, something else took its name: the run has no folder and writes none
    // of its files there, until the name is free and the folder is made again.
    void folderNameTakenByAnother()
    {
        QFETCH(QString, what);
        const QString folder = privateTempFolder();
        QVERIFY(!folder.isEmpty());
        QTemporaryDir elsewhere;
        // Made before the run's folder goes, so that it is another folder than the run's.
        const QString made = elsewhere.filePath(QStringLiteral("made"));
        if (what != QLatin1String("link")) {
            QVERIFY(QDir().mkdir(made));
            const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
            QVERIFY(QFile::setPermissions(made, what == QLatin1String("open")
                                                    ? owner | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                                          | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther
                                                    : owner));
        }
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(what == QLatin1String("link") ? QFile::link(elsewhere.path(), folder) : QDir().rename(made, folder));
        QCOMPARE(privateTempFolder(), QString());
        QCOMPARE(privateTempFile(QStringLiteral("Писмо.pdf")), QString());
        QVERIFY(QDir(elsewhere.path()).isEmpty());
        QVERIFY(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

        QVERIFY(what == QLatin1String("link") ? QFile::remove(folder) : QDir(folder).removeRecursively());
        QCOMPARE(privateTempFolder(), folder);
        QLockFile other(QDir(folder).filePath(QStringLiteral(".run.lock")));
        QVERIFY(!other.tryLock(0));
    }
};

QTEST_GUILESS_MAIN(TestRunFolder)
#include "tst_runfolder.moc"
