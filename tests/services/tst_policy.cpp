/*
 * Checks how the accounting policy is read from and written to the settings table through
 * PolicyService. Each test makes its own AdminBooks, so it starts from the seeded settings and no
 * audit records. Reading tests put raw text into the settings and look at what policy() makes of
 * it. Writing tests go the other way: they call save(), then read the raw text and count the audit
 * records, and after a refusal they expect both to be unchanged.
 */
#include "adminfixture.h"

#include "services/policy.h"
#include "services/settingvalues.h"

using namespace tuvel;

namespace {

const QString User = QStringLiteral("Иван Петров");

// Reads the raw text past PolicyService, so a test can tell "0" from "0.00", which policy() reads
// as the same amount.
QString stored(const test::AdminBooks &b, const QString &key)
{
    return setting(*b.db, key);
}

} // namespace

class TestPolicy : public QObject {
    Q_OBJECT

private slots:
    void seeded()
    {
        test::AdminBooks b;
        const AccountingPolicy p = PolicyService(*b.db, User).policy();
        QCOMPARE(p.assetThreshold, Money{0});
        QCOMPARE(p.stockMethod, QStringLiteral("average"));
        // Two lists are compared, so categories() has to give the same order as the map's keys,
        // not just the same names.
        QCOMPARE(p.depreciationRates.keys(), PolicyService::categories());
        // Decimal counts millionths: 33330000 is 33.33 and 4000000 is 4.
        QCOMPARE(p.depreciationRates.value(QStringLiteral("VI")), Decimal{33330000});
        QCOMPARE(p.depreciationRates.value(QStringLiteral("I")), Decimal{4000000});
        QVERIFY(!p.stornoReverse);
        QVERIFY(!p.fourEyes);
        QCOMPARE(PolicyService::stockMethodTitle(QStringLiteral("average")), QStringLiteral("Средно претеглена стойност"));
        // A method code without a title of its own comes back unchanged.
        QCOMPARE(PolicyService::stockMethodTitle(QStringLiteral("fifo")), QStringLiteral("fifo"));
    }

    // Reading has to survive settings it cannot use: a threshold that is not a number gives zero
    // and an empty stock method gives "average".
    void badStoredValues()
    {
        test::AdminBooks b;
        setSetting(*b.db, QStringLiteral("policy.asset_threshold"), QStringLiteral("много"));
        setSetting(*b.db, QStringLiteral("policy.stock_method"), QString());
        setSetting(*b.db, QStringLiteral("policy.depr_rate.III"), QStringLiteral("десет"));
        b.db->exec(QStringLiteral("DELETE FROM settings WHERE key = 'policy.depr_rate.VII'"));
        setSetting(*b.db, QStringLiteral("storno_reverse"), QStringLiteral("1"));
        // The leading blank matters: " 1" leaves this flag off, while the plain "1" above turns
        // its flag on.
        setSetting(*b.db, QStringLiteral("four_eyes"), QStringLiteral(" 1"));
        const AccountingPolicy p = PolicyService(*b.db, User).policy();
        QCOMPARE(p.assetThreshold, Money{0});
        QCOMPARE(p.stockMethod, QStringLiteral("average"));
        // III holds text that is not a number and VII has no row. Both are left out of the map
        // instead of getting a rate of 0.
        QCOMPARE(p.depreciationRates.keys(), QStringList({"I", "II", "IV", "V", "VI"}));
        QVERIFY(p.stornoReverse);
        QVERIFY(!p.fourEyes);
    }

    void rates_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: refused

        // The blanks are trimmed and the comma is taken as a decimal point, so " 33,33 " is stored
        // as "33.33".
        QTest::newRow("decimal comma") << "VI" << " 33,33 " << "33.33";
        QTest::newRow("trailing zeros") << "I" << "12,50" << "12.5";
        QTest::newRow("whole") << "II" << "4.0" << "4";
        QTest::newRow("hundred") << "IV" << "100" << "100";
        // One millionth is the smallest step a Decimal has. The range excludes 0 but includes 100.
        QTest::newRow("smallest") << "V" << "0,000001" << "0.000001";
        QTest::newRow("zero") << "III" << "0" << "";
        QTest::newRow("negative") << "III" << "-5" << "";
        QTest::newRow("above hundred") << "III" << "100.01" << "";
        QTest::newRow("not a number") << "VII" << "десет" << "";
        // An empty entry is refused like a wrong one. To leave a rate alone, the caller omits its
        // category.
        QTest::newRow("empty") << "VII" << "" << "";
    }

    void rates()
    {
        QFETCH(QString, category);
        QFETCH(QString, typed);
        QFETCH(QString, stored);

        test::AdminBooks b;
        PolicyService service(*b.db, User);
        const QString key = QStringLiteral("policy.depr_rate.") + category;
        // The local variable "stored" hides the helper of that name, hence the "::". The old text
        // is read before save() to compare with after a refusal.
        const QString before = ::stored(b, key);
        const OpResult r = service.save(Money{150000}, {{category, typed}});
        if (stored.isEmpty()) {
            QCOMPARE(r.error, QStringLiteral("Нормата за категория %1 е между 0 и 100 %.").arg(category));
            QCOMPARE(::stored(b, key), before);
            // The threshold sent along was valid, yet the seeded "0" stays: one bad rate stops the
            // whole save.
            QCOMPARE(::stored(b, QStringLiteral("policy.asset_threshold")), QStringLiteral("0"));
            QCOMPARE(b.audits(), 0);
            return;
        }
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(::stored(b, key), stored);
        // Money counts hundredths, so 150000 is written as "1500.00".
        QCOMPARE(::stored(b, QStringLiteral("policy.asset_threshold")), QStringLiteral("1500.00"));
        QCOMPARE(service.policy().assetThreshold, Money{150000});
        // The threshold and the rate changed in one save, which makes one audit record, with 0 as
        // its entity id.
        QCOMPARE(b.audits(), 1);
        const auto record = b.lastRecord();
        QCOMPARE(record.action, QStringLiteral("Променена счетоводна политика"));
        QCOMPARE(record.entity, QStringLiteral("settings"));
        QCOMPARE(record.entityId, 0);
        QCOMPARE(record.user, User);
    }

    void firstWrongCategoryNamed()
    {
        test::AdminBooks b;
        PolicyService service(*b.db, User);
        const OpResult r = service.save(Money{0}, {{QStringLiteral("VII"), QStringLiteral("0")},
                                                   {QStringLiteral("II"), QStringLiteral("200")},
                                                   {QStringLiteral("I"), QStringLiteral("5")}});
        QCOMPARE(r.error, QStringLiteral("Нормата за категория II е между 0 и 100 %."));
        QCOMPARE(stored(b, QStringLiteral("policy.depr_rate.I")), QStringLiteral("4"));
    }

    void thresholdAndOtherKeys()
    {
        test::AdminBooks b;
        PolicyService service(*b.db, User);
        // One hundredth below zero is enough for a refusal.
        QCOMPARE(service.save(Money{-1}, {}).error, QStringLiteral("Прагът на същественост не може да е отрицателен."));
        QCOMPARE(b.audits(), 0);

        // Only the threshold; unknown categories are ignored and others keep their rates.
        QVERIFY(service.save(Money{0}, {{QStringLiteral("VIII"), QStringLiteral("500")}}).ok());
        QCOMPARE(stored(b, QStringLiteral("policy.asset_threshold")), QStringLiteral("0.00"));
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM settings WHERE key = 'policy.depr_rate.VIII'")), 0);
        QCOMPARE(service.policy().assetThreshold, Money{0});
        QCOMPARE(service.policy().depreciationRates.size(), 7);
        QCOMPARE(b.audits(), 1);
    }

    void refusedWithoutRight()
    {
        test::AdminBooks b;
        const QString actor = b.accountant();
        const QString refusal = b.refusal(actor, QStringLiteral("admin.settings"));
        // Without this check an empty refusal would equal the empty error of a successful save,
        // and the comparison below would prove nothing.
        QVERIFY(!refusal.isEmpty());
        // Both values are valid, so the refusal can come only from the missing right.
        QCOMPARE(PolicyService(*b.db, actor).save(Money{100}, {{QStringLiteral("I"), QStringLiteral("5")}}).error,
                 refusal);
        QCOMPARE(stored(b, QStringLiteral("policy.asset_threshold")), QStringLiteral("0"));
        QCOMPARE(b.audits(), 0);
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included after it.
QTEST_GUILESS_MAIN(TestPolicy)
#include "tst_policy.moc"
