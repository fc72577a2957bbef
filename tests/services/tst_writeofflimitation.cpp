#include "doubtfulfixture.h"

using namespace tuvel;
using tuvel::test::Doubtful;
using tuvel::test::LedgerBooks;

class TestWriteOffLimitation : public QObject {
    Q_OBJECT

private slots:
    void conditions_data();
    void conditions();
};

// ФА of 01.01.2021 for 1 200,00 to Алфа, due 31.01.2021, impaired by 500,00 on 31.12.2025: its limitation ends on
// 31.01.2026, so it is written off on the conditions of ЗКПО, чл. 37 from 01.02.2026. The write-off takes 500,00
// off 491 and 700,00 to 699 either way; on the conditions the 500,00 impaired counts for tax in the year, without
// them the 700,00 is added back.
void TestWriteOffLimitation::conditions_data()
{
    QTest::addColumn<QDate>("on");
    QTest::addColumn<bool>("conditions");
    QTest::addColumn<QString>("refusal"); // %1 the invoice's reference; empty when written off
    QTest::addColumn<qint64>("writtenOff");
    QTest::addColumn<qint64>("expensedWithout");

    QTest::newRow("on the limitation's last day, on the conditions")
        << QDate(2026, 1, 31) << true
        << QStringLiteral("Давността по %1 изтича на 31.01.2026: вземането се отписва при условията на чл. 37 ЗКПО "
                          "от 01.02.2026, а дотогава — без тях.")
        << qint64(0) << qint64(0);
    QTest::newRow("a month before, on the conditions")
        << QDate(2025, 12, 31) << true
        << QStringLiteral("Давността по %1 изтича на 31.01.2026: вземането се отписва при условията на чл. 37 ЗКПО "
                          "от 01.02.2026, а дотогава — без тях.")
        << qint64(0) << qint64(0);
    QTest::newRow("the day after, on the conditions") << QDate(2026, 2, 1) << true << QString() << qint64(50000)
                                                      << qint64(0);
    QTest::newRow("on the last day, without them") << QDate(2026, 1, 31) << false << QString() << qint64(0)
                                                   << qint64(70000);
}

void TestWriteOffLimitation::conditions()
{
    QFETCH(QDate, on);
    QFETCH(bool, conditions);
    QFETCH(QString, refusal);
    Doubtful b;
    const QString key = LedgerBooks::docKey(b.sale(b.alfa, QDate(2021, 1, 1), 120000, 0, QDate(2021, 1, 31)));
    b.impair(key, 50000, QDate(2025, 12, 31));
    const QString reference = b.settlements().item(key)->reference();

    const QString before = tuvel::test::snapshot(b.d());
    const OpResult done = b.service().writeOff(key, on, QStringLiteral("699"), true, conditions);
    if (!refusal.isEmpty()) {
        QCOMPARE(done.error, refusal.arg(reference));
        QCOMPARE(tuvel::test::snapshot(b.d()), before);
        QVERIFY(b.isOpen(key));
        return;
    }
    QVERIFY2(done.ok(), qPrintable(done.error));
    QCOMPARE(b.lines(done.id), (QStringList{QStringLiteral("491/411 50000"), QStringLiteral("699/411 70000")}));
    const ImpairmentYear year = b.service().impairmentYear(2026);
    QTEST(year.writtenOff.cents, "writtenOff");
    QTEST(year.expensedWithout.cents, "expensedWithout");
}

QTEST_GUILESS_MAIN(TestWriteOffLimitation)
#include "tst_writeofflimitation.moc"
