// The company-file schema: migrations, integrity triggers, constraints and seed rows.

#include "testsupport.h"

using namespace tuvel;
using namespace tuvel::test;

class TestSchemaCore : public QObject {
    Q_OBJECT

private slots:
    void newFileRunsEveryScript();
};

void TestSchemaCore::newFileRunsEveryScript()
{
    TempCompany company;
    QCOMPARE(company.db->schemaVersion(), Database::latestSchemaVersion());
    QVERIFY(Database::latestSchemaVersion() >= 1);
    company.db.reset();
    auto again = Database::open(company.path());
    QCOMPARE(again->schemaVersion(), Database::latestSchemaVersion());
    QVERIFY(again->upgradeBackupPath().isEmpty());
}

QTEST_GUILESS_MAIN(TestSchemaCore)
#include "tst_schema_core.moc"
