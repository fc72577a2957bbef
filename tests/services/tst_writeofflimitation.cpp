#include "doubtfulfixture.h"

using namespace tuvel;
using tuvel::test::Doubtful;
using tuvel::test::LedgerBooks;

class TestWriteOffLimitation : public QObject {
    Q_OBJECT

private slots:
    void conditions_data();
    void conditions();
    void draftDatedAgain();
};

// ФА of 01.01.2021 for 1 200,00 to Алфа, due 31.01.2021, impaired by 500,00 on 30.11.2023. The shortest limitation
// of the law, three years of a periodic payment, ends on 31.01.2024, so the write-off may meet the conditions of
// ЗКПО, чл. 37 from 01.02.2024 (the five years of the form's proposal end on 31.01.2026). The write-off takes 500,00
// off 491 and 700,00 to 699 either way; on the conditions the 500,00 impaired counts for tax in the year, without
// them the 700,00 is added back.
namespace {

const QString TooEarly = QStringLiteral("Давността по %1 изтича най-рано на 31.01.2024 (тригодишната по чл. 111 ЗЗД): "
                                        "вземането се отписва при условията на чл. 37 ЗКПО от 01.02.2024, а дотогава "
                                        "— без тях.");

struct Overdue : Doubtful {
    QString key = LedgerBooks::docKey(sale(alfa, QDate(2021, 1, 1), 120000, 0, QDate(2021, 1, 31)));
    Overdue() { impair(key, 50000, QDate(2023, 11, 30)); }
    QString reference() const { return settlements().item(key)->reference(); }
};

} // namespace

void TestWriteOffLimitation::conditions_data()
{
    QTest::addColumn<QDate>("on");
    QTest::addColumn<bool>("conditions");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<qint64>("writtenOff");
    QTest::addColumn<qint64>("expensedWithout");
    QTest::addColumn<qint64>("lapsed");

    QTest::newRow("on the three years' last day, on the conditions")
        << QDate(2024, 1, 31) << true << true << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("a month before, on the conditions")
        << QDate(2023, 12, 31) << true << true << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("the day after, on the conditions") << QDate(2024, 2, 1) << true << false << qint64(50000)
                                                      << qint64(0) << qint64(0);
    // Without them the 700,00 is added back, the limitation running out only in 2026.
    QTest::newRow("on the last day, without them") << QDate(2024, 1, 31) << false << false << qint64(0)
                                                   << qint64(70000) << qint64(0);
    // Written off without them in the limitation's own year: the 500,00 impaired counts for tax in that year, and
    // the 700,00 to 699 counts as booked, never added back.
    QTest::newRow("in the limitation's year, without them") << QDate(2026, 1, 31) << false << false << qint64(0)
                                                            << qint64(0) << qint64(50000);
}

void TestWriteOffLimitation::conditions()
{
    QFETCH(QDate, on);
    QFETCH(bool, conditions);
    QFETCH(bool, refused);
    Overdue b;

    const QString before = tuvel::test::snapshot(b.d());
    const OpResult done = b.service().writeOff(b.key, on, QStringLiteral("699"), true, conditions);
    if (refused) {
        QCOMPARE(done.error, TooEarly.arg(b.reference()));
        QCOMPARE(tuvel::test::snapshot(b.d()), before);
        QVERIFY(b.isOpen(b.key));
        return;
    }
    QVERIFY2(done.ok(), qPrintable(done.error));
    QCOMPARE(b.lines(done.id), (QStringList{QStringLiteral("491/411 50000"), QStringLiteral("699/411 70000")}));
    const ImpairmentYear year = b.service().impairmentYear(on.year());
    QTEST(year.writtenOff.cents, "writtenOff");
    QTEST(year.expensedWithout.cents, "expensedWithout");
    QTEST(year.lapsed.cents, "lapsed");
}

// A draft on the conditions saved on 01.02.2024 and dated 31.01.2024 since is refused its posting, which changes
// nothing; dated back to 01.02.2024 it posts and counts the 500,00 for tax in 2024.
void TestWriteOffLimitation::draftDatedAgain()
{
    Overdue b;
    const OpResult draft = b.service().writeOff(b.key, QDate(2024, 2, 1), QStringLiteral("699"), false, true);
    QVERIFY2(draft.ok(), qPrintable(draft.error));
    const auto dated = [&](const QDate &day) -> OpResult {
        const Document stored = *DocumentRepository(b.d()).load(draft.id);
        DocumentInput input;
        input.id = draft.id;
        input.typeCode = stored.typeCode;
        input.date = day;
        input.partnerId = stored.partnerId;
        input.basis = stored.basis;
        input.settlements = b.settlements().forDocument(draft.id);
        return b.documents().saveLines(input, stored.lines, false);
    };
    const OpResult early = dated(QDate(2024, 1, 31));
    QVERIFY2(early.ok(), qPrintable(early.error));

    const QString before = tuvel::test::snapshot(b.d());
    QCOMPARE(b.documents().post(draft.id).error, TooEarly.arg(b.reference()));
    QCOMPARE(tuvel::test::snapshot(b.d()), before);

    const OpResult again = dated(QDate(2024, 2, 1));
    QVERIFY2(again.ok(), qPrintable(again.error));
    const OpResult posted = b.documents().post(draft.id);
    QVERIFY2(posted.ok(), qPrintable(posted.error));
    QVERIFY(!b.isOpen(b.key));
    QCOMPARE(b.service().impairmentYear(2024).writtenOff.cents, qint64(50000));
}

QTEST_GUILESS_MAIN(TestWriteOffLimitation)
#include "tst_writeofflimitation.moc"
