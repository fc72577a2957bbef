#include "interestfixture.h"

#include "services/documents.h"

using namespace tuvel;
using tuvel::test::Actor;
using tuvel::test::Interest;
using tuvel::test::LedgerBooks;

// Late interest of receivables in a currency, whose euro amount revaluations change.
class TestLateInterestCurrency : public QObject {
    Q_OBJECT

private slots:
    void chargedAgainAfterNoteStornoed_data();
    void chargedAgainAfterNoteStornoed();
    void currencyItem_data();
    void currencyItem();
    void paidInItsCurrency();
};

void TestLateInterestCurrency::chargedAgainAfterNoteStornoed_data()
{
    QTest::addColumn<qint64>("paid"); // in euro on 05.03.2026, 0 when none
    QTest::addColumn<qint64>("cents"); // of the run on 30.04.2026
    QTest::addColumn<qint64>("base");
    QTest::addColumn<qint64>("mayCents"); // of May's 31 days after a revaluation of +50,00
    // 2 000,00 USD = 1 800,00 EUR due 31.01.2026 at 10 % / 365; 28.02 charged 28 days: 13,81; credited whole on
    // 10.03, 31.03 gave the 13,81 back; the note stornoed on 15.04. On 30.04 February again (13,81) and 01.03–30.04.
    // 500,00 USD (450,00) paid on 05.03: 4 days on 1 800,00 (1,972603) and 57 on 1 350,00 (21,082192) = 23,05.
    // May on 1 400,00: 11,890411.
    QTest::newRow("part paid") << qint64(45000) << qint64(1381 + 2305) << qint64(135000) << qint64(1189);
    // Nothing paid: 61 days on 1 800,00 = 30,082192; May on 1 850,00: 15,712329.
    QTest::newRow("nothing paid") << qint64(0) << qint64(1381 + 3008) << qint64(180000) << qint64(1571);
}

// The storno of the note that credited a currency invoice whole: the days whose interest it gave back are charged
// again.
void TestLateInterestCurrency::chargedAgainAfterNoteStornoed()
{
    QFETCH(qint64, paid);
    QFETCH(qint64, cents);
    QFETCH(qint64, base);
    QFETCH(qint64, mayCents);
    Interest b;
    b.param(QStringLiteral("interest.late_rate"), QStringLiteral("2026-01-01"), QStringLiteral("10"));
    b.param(QStringLiteral("interest.day_basis"), QStringLiteral("2026-01-01"), QStringLiteral("365"));
    const qint64 sale = b.invoice(QStringLiteral("ФА"), DocKind::Sell, b.alfa, QDate(2026, 1, 3), 180000, 0,
                                  QDate(2026, 1, 31), 0, false);
    b.inCurrency(sale, QStringLiteral("USD"), 200000, 0);
    b.post(sale);
    QCOMPARE(b.entries(b.service().chargeInterest(0, QDate(2026, 2, 28), QStringLiteral("702"), true)),
             QStringLiteral("411/702 1381"));
    if (paid > 0) {
        SettlementInput in;
        in.key = LedgerBooks::docKey(sale);
        in.amount = Money{paid};
        in.fxAmount = Money{50000};
        b.payment(QDate(2026, 3, 5), {LedgerBooks::line(QStringLiteral("503"), QStringLiteral("411"), paid, b.alfa)},
                  {in});
    }
    DocumentService documents(b.d(), Actor, PostingAccounts{});
    const OpResult note = documents.creditNote(sale, QDate(2026, 3, 10), QStringLiteral("Грешка във фактурата"));
    QCOMPARE(note.error, QString());
    const OpResult back = b.service().chargeInterest(0, QDate(2026, 3, 31), QStringLiteral("702"), true);
    QCOMPARE(b.entries(back), QStringLiteral("702/411 1381"));
    QCOMPARE(documents.storno(note.id, QDate(2026, 4, 15)).error, QString());

    const QDate april30(2026, 4, 30);
    QString problem;
    const QList<InterestLine> due = b.service().interest(april30, 0, &problem);
    QCOMPARE(problem, QString());
    QCOMPARE(due.size(), 1);
    QCOMPARE(due[0].from, QDate(2026, 2, 1));
    QCOMPARE(due[0].days, 89);
    QCOMPARE(due[0].base.cents, base);
    QCOMPARE(due[0].charged.cents, qint64(0));
    QCOMPARE(due[0].amount.cents, cents);
    const OpResult again = b.service().chargeInterest(0, april30, QStringLiteral("702"), true);
    QCOMPARE(b.entries(again), QStringLiteral("411/702 %1").arg(cents));
    QVERIFY(b.service().interest(april30, 0, &problem).isEmpty());
    // The give-back goes only after what charged its days again: February would stay charged twice.
    QCOMPARE(documents.storno(back.id, QDate(2026, 4, 30)).error,
             QStringLiteral("%1 начисли отново лихвата за забава по %2 за дните, върнати с %3. Сторнирайте първо %1, "
                            "после %3.")
                 .arg(b.repo().reference(again.id), b.repo().reference(sale), b.repo().reference(back.id)));

    // Charged again once: a revaluation of +50,00 on 31.05 counts on May's 31 days alone.
    b.revalue(LedgerBooks::docKey(sale), QDate(2026, 5, 31), 5000);
    const QList<InterestLine> may = b.service().interest(QDate(2026, 5, 31), 0, &problem);
    QCOMPARE(may.size(), 1);
    QCOMPARE(may[0].from, QDate(2026, 5, 1));
    QCOMPARE(may[0].amount.cents, mayCents);
}

void TestLateInterestCurrency::currencyItem_data()
{
    QTest::addColumn<QString>("then"); // after the run of 31.03
    QTest::addColumn<qint64>("cents"); // of the run on 30.04, 0 when none
    // 1 100,00 USD = 1 000,00 EUR due 31.01.2026 at 10 % / 365; 500,00 (550,00 USD) paid on 15.02; 28.02 charged
    // 14 days on 1 000,00 and 14 on 500,00: 5,75. The payment stornoed on 10.03, a revaluation +50,00 on 31.03: the
    // 31.03 run charges February again on 1 050,00 (8,05 less 5,75) and March (8,92).
    // A revaluation −50,00 on 30.04 gives nothing back: April's 30 days on 1 000,00 owe 8,22.
    QTest::newRow("revalued down") << QStringLiteral("revalued") << qint64(822);
    // Paid whole (1 100,00 USD) on 15.03, keyed after: an item in a currency is counted again only upwards.
    QTest::newRow("paid after the run") << QStringLiteral("paid") << qint64(0);
}

// An item in a currency is counted again only after a payment's storno, and only upwards: its revaluations change its
// euro amount.
void TestLateInterestCurrency::currencyItem()
{
    QFETCH(QString, then);
    QFETCH(qint64, cents);
    Interest b;
    b.param(QStringLiteral("interest.late_rate"), QStringLiteral("2026-01-01"), QStringLiteral("10"));
    b.param(QStringLiteral("interest.day_basis"), QStringLiteral("2026-01-01"), QStringLiteral("365"));
    const qint64 sale =
        b.invoice(QStringLiteral("ФА"), DocKind::Sell, b.alfa, QDate(2026, 1, 1), 100000, 0, QDate(2026, 1, 31), 0, false);
    b.inCurrency(sale, QStringLiteral("USD"), 110000, 0);
    b.post(sale);
    const QString key = LedgerBooks::docKey(sale);
    const qint64 paid = b.payOn(key, QDate(2026, 2, 15), 50000, 55000);
    QCOMPARE(b.service().chargeInterest(0, QDate(2026, 2, 28), QStringLiteral("702"), true).error, QString());
    DocumentService documents(b.d(), Actor, PostingAccounts{});
    QCOMPARE(documents.storno(paid, QDate(2026, 3, 10)).error, QString());
    b.revalue(key, QDate(2026, 3, 31), 5000);
    QString problem;
    const QList<InterestLine> march = b.service().interest(QDate(2026, 3, 31), 0, &problem);
    QCOMPARE(problem, QString());
    QCOMPARE(march.size(), 1);
    QCOMPARE(march[0].from, QDate(2026, 2, 1));
    QCOMPARE(march[0].amount.cents, qint64(1122));
    QCOMPARE(b.service().chargeInterest(0, QDate(2026, 3, 31), QStringLiteral("702"), true).error, QString());

    if (then == QLatin1String("revalued"))
        b.revalue(key, QDate(2026, 4, 30), -5000);
    else
        b.payOn(key, QDate(2026, 3, 15), 105000, 110000);
    const QList<InterestLine> april = b.service().interest(QDate(2026, 4, 30), 0, &problem);
    QCOMPARE(april.size(), cents > 0 ? 1 : 0);
    if (cents > 0) {
        QCOMPARE(april[0].from, QDate(2026, 4, 1));
        QCOMPARE(april[0].amount.cents, cents);
        QCOMPARE(april[0].charged.cents, qint64(0));
    }
}

// An item paid whole in its currency owes nothing from the payment's day, whatever its revaluations left of its euro
// amount.
void TestLateInterestCurrency::paidInItsCurrency()
{
    Interest b;
    // 1 000,00 USD at 1,25 = 800,00 EUR due 31.01.2026 at 10 % / 365, revalued +40,00 on 28.02: 840,00.
    const QString key = b.overdueAtTenPercent(true);
    b.revalue(key, QDate(2026, 2, 28), 4000);
    // 31.03 charges 59 days on 840,00: 13,578082; the 1 000,00 USD paid on 15.03 for 800,00 EUR are keyed after,
    // and the charge is stornoed.
    const OpResult march = b.service().chargeInterest(0, QDate(2026, 3, 31), QStringLiteral("702"), true);
    QCOMPARE(b.entries(march), QStringLiteral("411/702 1358"));
    b.payOn(key, QDate(2026, 3, 15), 80000, 100000);
    QCOMPARE(DocumentService(b.d(), Actor, PostingAccounts{}).storno(march.id, QDate(2026, 4, 10)).error, QString());

    // Owed are the 42 days 01.02–14.03 on 840,00: 9,665753; nothing on the 40,00 left in euro after the payment.
    QString problem;
    const QList<InterestLine> due = b.service().interest(QDate(2026, 4, 30), 0, &problem);
    QCOMPARE(problem, QString());
    QCOMPARE(due.size(), 1);
    QCOMPARE(due[0].from, QDate(2026, 2, 1));
    QCOMPARE(due[0].to, QDate(2026, 3, 14));
    QCOMPARE(due[0].days, 42);
    QCOMPARE(due[0].base.cents, qint64(84000));
    QCOMPARE(due[0].amount.cents, qint64(967));
    const OpResult april = b.service().chargeInterest(0, QDate(2026, 4, 30), QStringLiteral("702"), true);
    QCOMPARE(b.entries(april), QStringLiteral("411/702 967"));
    QCOMPARE(b.d().scalar(QStringLiteral("SELECT note FROM entries WHERE document_id = ?"), {april.id}).toString(),
             QStringLiteral("Лихва за забава по %1 за 42 дни върху %2").arg(due[0].reference, Money{84000}.toString()));
    QVERIFY(b.service().interest(QDate(2026, 5, 31), 0, &problem).isEmpty());
}

QTEST_GUILESS_MAIN(TestLateInterestCurrency)
#include "tst_lateinterestcurrency.moc"
