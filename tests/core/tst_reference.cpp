/*
 * Checks what ReferenceRepository reads back for partners and the chart of accounts. Each test
 * writes rows with plain SQL into a temporary company and then reads them through the repository,
 * so the expected values don't depend on any code that saves. A new company holds no partners or
 * accounts, which lets the tests compare whole lists and counts.
 */
#include "core/referencerepository.h"

#include "testsupport.h"

using namespace tuvel;
using namespace tuvel::test;

class TestReference : public QObject {
    Q_OBJECT

private slots:
    void partners();
    void chartOrder_data();
    void chartOrder();
    void accountRecords();
};

// The ids go in as 3, 1, 2 and the names sort differently from the ids, so the expected list 2, 3
// can come neither from the order of insertion nor from the names.
void TestReference::partners()
{
    TempCompany company;
    const Database &db = *company.db;
    db.exec(QStringLiteral("INSERT INTO partners (id, name, role, eik, vat_number, city, country, address, active) "
                           "VALUES (3, 'Алфа ООД', 'Клиент', '123456789', 'BG123456789', 'София', 'BG', "
                           "'ул. Шипка 1', 1)"));
    // Inactive, and with most columns left NULL. A lookup by id still finds it, while the list of
    // partners leaves it out.
    db.exec(QStringLiteral("INSERT INTO partners (id, name, country, active) VALUES (1, 'Гама АД', 'DE', 0)"));
    // Only id and name are given, so country and the active flag come from the table's defaults.
    db.exec(QStringLiteral("INSERT INTO partners (id, name) VALUES (2, 'Бета ЕООД')"));
    const ReferenceRepository repo(db);

    const std::optional<Partner> alfa = repo.partner(3);
    QVERIFY(alfa);
    QCOMPARE(alfa->id, qint64(3));
    QCOMPARE(alfa->name, QStringLiteral("Алфа ООД"));
    QCOMPARE(alfa->role, QStringLiteral("Клиент"));
    QCOMPARE(alfa->eik, QStringLiteral("123456789"));
    QCOMPARE(alfa->vatNumber, QStringLiteral("BG123456789"));
    QCOMPARE(alfa->city, QStringLiteral("София"));
    QCOMPARE(alfa->country, QStringLiteral("BG"));
    QCOMPARE(alfa->address, QStringLiteral("ул. Шипка 1"));

    // NULL columns read as empty texts (never null strings), the country as stored.
    const std::optional<Partner> gama = repo.partner(1);
    QVERIFY(gama);
    QCOMPARE(gama->name, QStringLiteral("Гама АД"));
    for (const QString &text : {gama->role, gama->eik, gama->vatNumber, gama->city, gama->address}) {
        QVERIFY(text.isEmpty());
        QVERIFY(!text.isNull());
    }
    QCOMPARE(gama->country, QStringLiteral("DE"));
    QCOMPARE(repo.partner(2)->country, QStringLiteral("BG")); // the table's default

    // An unknown id gives an empty optional, not a partner with empty fields.
    QVERIFY(!repo.partner(99));

    // The active ones by id; the inactive one is left out.
    const QList<Partner> active = repo.partners();
    QCOMPARE(active.size(), 2);
    QCOMPARE(active[0].id, qint64(2));
    QCOMPARE(active[1].id, qint64(3));
    QCOMPARE(active[1].address, QStringLiteral("ул. Шипка 1"));
}

void TestReference::chartOrder_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("ordered");
    // Codes sort as text, not as numbers: 4011 stands between 401 and 402, whereas by value it
    // would come after 411.
    QTest::newRow("sub-accounts after their account")
        << QStringList{"411", "4", "402", "41", "4011", "401"} << QStringList{"4", "401", "4011", "402", "41", "411"};
    QTest::newRow("sections") << QStringList{"2", "101", "10", "1"} << QStringList{"1", "10", "101", "2"};
    // By value 7 would precede 609; as text the whole of section 6 comes first.
    QTest::newRow("heading before a lower code")
        << QStringList{"70", "7", "6", "609"} << QStringList{"6", "609", "7", "70"};
}

void TestReference::chartOrder()
{
    QFETCH(QStringList, codes);
    QFETCH(QStringList, ordered);
    TempCompany company;
    // No parent code is stored, so the order can only come from the code itself.
    for (const QString &code : codes)
        company.db->exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES (?, ?, ?)"),
                         {code, QStringLiteral("Сметка ") + code,
                          code.size() == 1 ? QStringLiteral("group") : QStringLiteral("active")});
    QStringList got;
    for (const Account &a : ReferenceRepository(*company.db).accounts())
        got << a.code;
    QCOMPARE(got, ordered);
}

void TestReference::accountRecords()
{
    TempCompany company;
    const Database &db = *company.db;
    db.exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('4', 'Разчети', 'group')"));
    db.exec(QStringLiteral("INSERT INTO accounts (code, parent_code, name, kind, analytics, active) "
                           "VALUES ('411', '4', 'Клиенти', 'active', 'по контрагенти', 1), "
                           "('419', '4', 'Стара сметка', 'passive', NULL, 0)"));
    const ReferenceRepository repo(db);

    // Unlike the list of partners, the chart keeps inactive accounts: all three rows come back,
    // 419 among them.
    const QList<Account> chart = repo.accounts();
    QCOMPARE(chart.size(), 3);
    QCOMPARE(chart[0].code, QStringLiteral("4"));
    // A NULL parent code reads as empty, which marks an account at the top.
    QVERIFY(chart[0].parentCode.isEmpty());
    QCOMPARE(chart[0].kind, QStringLiteral("group"));
    QVERIFY(chart[0].active);
    QVERIFY(!chart[0].isPostable());
    QCOMPARE(chart[1].parentCode, QStringLiteral("4"));
    QCOMPARE(chart[1].name, QStringLiteral("Клиенти"));
    QCOMPARE(chart[1].analytics, QStringLiteral("по контрагенти"));
    QVERIFY(chart[1].isPostable());
    QCOMPARE(chart[2].code, QStringLiteral("419"));
    QVERIFY(chart[2].analytics.isEmpty());
    QVERIFY(!chart[2].active);
    // 419 is of a postable kind and fails only because it is inactive; account 4 above is active
    // and fails only because it is a group.
    QVERIFY(!chart[2].isPostable());

    // The names cover the group and the inactive account as well, so a code found in an old entry
    // can still be named.
    const QHash<QString, QString> names = repo.accountNames();
    QCOMPARE(names.size(), 3);
    QCOMPARE(names.value(QStringLiteral("4")), QStringLiteral("Разчети"));
    QCOMPARE(names.value(QStringLiteral("419")), QStringLiteral("Стара сметка"));

    // With no rows at all each call returns an empty container rather than failing.
    TempCompany empty;
    QVERIFY(ReferenceRepository(*empty.db).accounts().isEmpty());
    QVERIFY(ReferenceRepository(*empty.db).accountNames().isEmpty());
    QVERIFY(ReferenceRepository(*empty.db).partners().isEmpty());
}

QTEST_GUILESS_MAIN(TestReference)
#include "tst_reference.moc"
