// The demo company of a start with no company to open: a leftover of attached files without their company file is
// never read by a new demo as its own.

#include "appfixture.h"

#include "app/startup.h"
#include "services/attachmentstore.h"
#include "services/company.h"

using namespace tuvel;
using namespace tuvel::test;

// Each row lays out a fresh companies folder, lets openStartCompanyFile() pick the demo's name
// there, then starts a second time in the same folder. Settings outlive a row, so they are emptied
// before the next one.
class TestDemoStart : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void demoBesideLeftover_data();
    void demoBesideLeftover();

private:
    // A member, so that the folder given to ownSettings() stays on disk until the last row has
    // run.
    QTemporaryDir settingsDir_;
};

void TestDemoStart::initTestCase()
{
    ownSettings(settingsDir_);
}

void TestDemoStart::init()
{
    // Qt Test calls this before each row, so a company remembered by the row before cannot decide
    // what the next start opens.
    QSettings().clear();
}

void TestDemoStart::demoBesideLeftover_data()
{
    QTest::addColumn<QStringList>("leftovers"); // attached files' side files with no company file
    QTest::addColumn<QStringList>("empty");     // empty company files
    QTest::addColumn<QString>("demo");
    QTest::newRow("nothing there") << QStringList() << QStringList() << "vuruzur-trade-demo.orx";
    QTest::newRow("an empty demo file") << QStringList() << QStringList{"vuruzur-trade-demo.orx"}
                                        << "vuruzur-trade-demo.orx";
    // Attached files at a name make that name taken, even with an empty company file beside them,
    // while an empty company file alone is taken over. Side files at the plain name and at -2 thus
    // lead to -3.
    QTest::newRow("files of a gone demo") << QStringList{"vuruzur-trade-demo.orx"} << QStringList()
                                          << "vuruzur-trade-demo-2.orx";
    QTest::newRow("files beside an empty file") << QStringList{"vuruzur-trade-demo.orx"}
                                                << QStringList{"vuruzur-trade-demo.orx"} << "vuruzur-trade-demo-2.orx";
    QTest::newRow("files of two gone demos")
        << QStringList{"vuruzur-trade-demo.orx", "vuruzur-trade-demo-2.orx"} << QStringList()
        << "vuruzur-trade-demo-3.orx";
}

void TestDemoStart::demoBesideLeftover()
{
    QFETCH(QStringList, leftovers);
    QFETCH(QStringList, empty);
    QFETCH(QString, demo);
    QTemporaryDir folder;
    const QByteArray left("не на демото");
    for (const QString &name : leftovers) {
        QFile side(AttachmentStore::pathFor(folder.filePath(name)));
        QVERIFY(side.open(QIODevice::WriteOnly) && side.write(left) == left.size());
    }
    // Opening for writing makes a file of zero bytes, and the temporary QFile closes it at the end
    // of the statement.
    for (const QString &name : empty)
        QVERIFY(QFile(folder.filePath(name)).open(QIODevice::WriteOnly));

    AppController app;
    app.companiesFolder = folder.path();
    QVERIFY(app.adoptCompany(openStartCompanyFile(folder.path(), app.thread())));
    QCOMPARE(app.companyFile(), demo);
    QCOMPARE(app.companyName(), CompanyService(*app.database()).info().name);
    QVERIFY(!app.companyName().isEmpty());
    for (const QString &name : leftovers) {
        QFile side(AttachmentStore::pathFor(folder.filePath(name)));
        QVERIFY(side.open(QIODevice::ReadOnly));
        QCOMPARE(side.readAll(), left);
    }

    // A start that no longer remembers it finds the same demo, not a new one beside it.
    app.adoptCompany({});
    // With the remembered company gone, the next start has only the folder to find the demo by.
    QSettings().clear();
    AppController next;
    next.companiesFolder = folder.path();
    QVERIFY(next.adoptCompany(openStartCompanyFile(folder.path(), next.thread())));
    QCOMPARE(next.companyFile(), demo);
    // Where the demo took over the empty file, both lists hold the same name and one file is
    // expected. An empty file with attached files beside it stays, so two are expected, -2 first,
    // since '-' sorts before '.'.
    QStringList files = QStringList(empty) << demo;
    files.removeDuplicates();
    files.sort();
    QCOMPARE(QDir(folder.path()).entryList({QStringLiteral("*.orx")}, QDir::Files, QDir::Name), files);
}

QTEST_MAIN(TestDemoStart)
#include "tst_demostart.moc"
