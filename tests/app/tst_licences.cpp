// The open-source licence texts written out for the system to open: only those compiled in, by their names, each
// whole, in a folder of the user's own in the shared temporary folder.

#include "fileopener.h"
#include "filesizelimit.h"
#include "testsupport.h"

#include "app/appcontroller.h"
#include "core/tempfiles.h"

#include <QDir>
#include <QSignalSpy>

#include <optional>

using namespace tuvel;
using namespace tuvel::test;

class TestLicences : public QObject {
    Q_OBJECT

private slots:
    void license_data();
    void license();
    void licenseWhole_data();
    void licenseWhole();
};

namespace {

// A temporary folder as the system's (TMPDIR) while it lives, with the documents the program asks the system to open
// taken; the run's own folder, where the parts are named, stays where the test program's is.
struct OwnTemp {
    QTemporaryDir dir;
    QByteArray was = qgetenv("TMPDIR");
    FileOpener opener;
    OwnTemp()
    {
        privateTempFolder();
        qputenv("TMPDIR", dir.path().toLocal8Bit());
    }
    ~OwnTemp()
    {
        qputenv("TMPDIR", was);
    }
    OwnTemp(const OwnTemp &) = delete;
    OwnTemp &operator=(const OwnTemp &) = delete;
};

} // namespace

void TestLicences::license_data()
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

void TestLicences::license()
{
    QFETCH(QString, file);
    QFETCH(QString, resource);
    QFETCH(QString, written);
    OwnTemp temp;
    const FileOpener &opener = temp.opener;
    AppController app;
    QSignalSpy toasts(&app, &AppController::toastRequested);
    const bool result = app.openLicense(file);
    const QString folder = QDir(temp.dir.path()).filePath(QStringLiteral("Orvexa-licenses"));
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

void TestLicences::licenseWhole_data()
{
    QTest::addColumn<QString>("folder"); // what stands at the folder's name: "own", "open to others" or "link"
    QTest::addColumn<bool>("full"); // the disk takes only a few kilobytes
    QTest::addColumn<QString>("reason"); // told after the path; empty: none
    QTest::newRow("a full disk") << "own" << true << ": файлът е по-голям, отколкото дискът допуска";
    QTest::newRow("a folder others may write into") << "open to others" << false << "";
    QTest::newRow("a link at the folder's name") << "link" << false << "";
}

// A licence text over an earlier one is written whole, in a folder of the user's own in the shared temporary folder:
// on a full disk, or in a folder that another could have put a file or a link into, nothing opens and the file at
// the name keeps its bytes; in the folder of the user's own and with room, the whole text opens.
void TestLicences::licenseWhole()
{
    QFETCH(QString, folder);
    QFETCH(bool, full);
    QFETCH(QString, reason);
    OwnTemp temp;
    const FileOpener &opener = temp.opener;
    const QString licences = QDir(temp.dir.path()).filePath(QStringLiteral("Orvexa-licenses"));
    const QString elsewhere = QDir(temp.dir.path()).filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(folder == QLatin1String("link") ? elsewhere : licences));
    if (folder == QLatin1String("link"))
        QVERIFY(QFile::link(elsewhere, licences));
    if (folder == QLatin1String("open to others"))
        QVERIFY(QFile::setPermissions(licences, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                                    | QFile::WriteOther | QFile::ExeOther));
    const QString target = QDir(licences).filePath(QStringLiteral("GPL-3.0.txt"));
    const QByteArray earlier = QByteArrayLiteral("not the licence");
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(earlier), earlier.size());
    }
    const QStringList before = QDir(licences).entryList(QDir::Files | QDir::Hidden);
    AppController app;
    QSignalSpy toasts(&app, &AppController::toastRequested);
    bool opened = true;
    {
        const std::optional<FileSizeLimit> limit = full ? std::make_optional<FileSizeLimit>(1024) : std::nullopt;
        opened = app.openLicense(QStringLiteral("GPL-3.0.txt"));
    }
    QVERIFY(!opened);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.last().at(0).toString(),
             QStringLiteral("Лицензът не може да бъде записан в %1%2.").arg(QDir::toNativeSeparators(target), reason));
    QCOMPARE(bytesOf(target), earlier);
    QCOMPARE(QDir(licences).entryList(QDir::Files | QDir::Hidden), before);
    QVERIFY(opener.opened.isEmpty());
    if (!full)
        return;
    QVERIFY(app.openLicense(QStringLiteral("GPL-3.0.txt")));
    QCOMPARE(bytesOf(target), bytesOf(QStringLiteral(":/licenses/GPL-3.0.txt")));
    QCOMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(target)});
    QCOMPARE(QDir(licences).entryList(QDir::Files | QDir::Hidden), before);
}

QTEST_MAIN(TestLicences)

#include "tst_licences.moc"
