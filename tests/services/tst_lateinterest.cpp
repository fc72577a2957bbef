#include "interestfixture.h"

#include "core/doctypes.h"
#include "services/documents.h"
#include "testsupport.h"

#include <algorithm>

using namespace tuvel;
using tuvel::test::Actor;
using tuvel::test::Interest;
using tuvel::test::LedgerBooks;

class TestLateInterest : public QObject {
    Q_OBJECT

private slots:
    void amounts_data();
    void amounts();
    void missingParameters();
    void chargeOnce();
    void chargeAgainAfterReversal();
    void takenBack_data();
    void takenBack();
    void paymentReversed_data();
    void paymentReversed();
    void chargedTooMuch_data();
    void chargedTooMuch();
    void paymentKeyedAgain();
    void givenBack_data();
    void givenBack();
    void draftLineLeftOut_data();
    void draftLineLeftOut();
    void chargeStornoed_data();
    void chargeStornoed();
    void givenBackOffEachItemsAccount();
    void givenBackOffEachSpansAccount_data();
    void givenBackOffEachSpansAccount();
};

void TestLateInterest::amounts_data()
{
    QTest::addColumn<QStringList>("rates");
    QTest::addColumn<QStringList>("bases");
    QTest::addColumn<QDate>("due");
    QTest::addColumn<QDate>("asOf");
    QTest::addColumn<QStringList>("payments");
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<qint32>("days");
    QTest::addColumn<qint64>("base");

    const QStringList tenPercent{QStringLiteral("2026-01-01=10")};
    const QStringList days365{QStringLiteral("2026-01-01=365")};
    const QDate due(2026, 1, 31);
    const QDate march2(2026, 3, 2);
    // 1,000.00 EUR × 30 days × 10 % / 365 = 8.219… EUR.
    QTest::newRow("30 days 365") << tenPercent << days365 << due << march2 << QStringList() << qint64(822) << 30
                                 << qint64(100000);
    QTest::newRow("30 days 360") << tenPercent << QStringList{QStringLiteral("2026-01-01=360")} << due << march2
                                 << QStringList() << qint64(833) << 30 << qint64(100000);
    // 20 days at 10 % (547,945,205) and 11 days at 12 % (361,643,836 millionths).
    QTest::newRow("rate change") << QStringList{QStringLiteral("2026-01-01=10"), QStringLiteral("2026-02-21=12")}
                                 << days365 << due << QDate(2026, 3, 3) << QStringList() << qint64(910) << 31
                                 << qint64(100000);
    // 10 days on 1,000.00 (273,972,603) and 20 days on 600.00 after the payment of 11 February (328,767,123).
    QTest::newRow("partial payment") << tenPercent << days365 << due << march2
                                     << QStringList{QStringLiteral("2026-02-11=40000")} << qint64(603) << 30
                                     << qint64(60000);
    QTest::newRow("payment before due") << tenPercent << days365 << due << march2
                                        << QStringList{QStringLiteral("2026-01-15=40000")} << qint64(493) << 30
                                        << qint64(60000);
    QTest::newRow("one day") << tenPercent << days365 << due << QDate(2026, 2, 1) << QStringList() << qint64(27) << 1
                             << qint64(100000);
    QTest::newRow("due on the date") << tenPercent << days365 << due << due << QStringList() << qint64(0) << 0
                                     << qint64(0);
    // The first 10 days come before any rate and earn nothing: 20 days × 27,397,260.27.
    QTest::newRow("rate starts late") << QStringList{QStringLiteral("2026-02-11=10")} << days365 << due << march2
                                      << QStringList() << qint64(548) << 30 << qint64(100000);
    QTest::newRow("basis of the date") << tenPercent
                                       << QStringList{QStringLiteral("2026-01-01=360"), QStringLiteral("2026-03-01=365")}
                                       << due << march2 << QStringList() << qint64(822) << 30 << qint64(100000);
    QTest::newRow("bad rate ignored") << QStringList{QStringLiteral("2026-01-01=10"), QStringLiteral("2026-02-11=abc")}
                                      << days365 << due << march2 << QStringList() << qint64(822) << 30
                                      << qint64(100000);
}

void TestLateInterest::amounts()
{
    QFETCH(QStringList, rates);
    QFETCH(QStringList, bases);
    QFETCH(QDate, due);
    QFETCH(QDate, asOf);
    QFETCH(QStringList, payments);
    QFETCH(qint64, cents);
    QFETCH(qint32, days);
    QFETCH(qint64, base);

    Interest b;
    b.params(QStringLiteral("interest.late_rate"), rates);
    b.params(QStringLiteral("interest.day_basis"), bases);
    const QString key = LedgerBooks::docKey(b.sale(b.alfa, QDate(2026, 1, 1), 100000, 0, due));
    for (const QString &p : payments)
        b.payOn(key, QDate::fromString(p.section(QLatin1Char('='), 0, 0), Qt::ISODate),
                p.section(QLatin1Char('='), 1).toLongLong());

    QString problem;
    const QList<InterestLine> lines = b.service().interest(asOf, 0, &problem);
    QCOMPARE(problem, QString());
    if (cents == 0) {
        QVERIFY(lines.isEmpty());
        return;
    }
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0].key, key);
    QCOMPARE(lines[0].amount.cents, cents);
    QCOMPARE(lines[0].days, days);
    QCOMPARE(lines[0].base.cents, base);
    QCOMPARE(lines[0].to, asOf);
}

void TestLateInterest::missingParameters()
{
    Interest b;
    b.sale(b.alfa, QDate(2026, 1, 1), 100000, 0, QDate(2026, 1, 31));
    const QString message =
        QStringLiteral("Въведете годишната лихва за забава и дните в годината във „Файл › Настройки › Законови "
                       "параметри › Вземания“. Програмата не носи вградени стойности за тях.");
    QString problem;
    QVERIFY(b.service().interest(QDate(2026, 3, 2), 0, &problem).isEmpty());
    QCOMPARE(problem, message);

    // A rate that does not parse counts as none.
    b.param(QStringLiteral("interest.late_rate"), QStringLiteral("2026-01-01"), QStringLiteral("десет"));
    b.param(QStringLiteral("interest.day_basis"), QStringLiteral("2026-01-01"), QStringLiteral("365"));
    problem.clear();
    QVERIFY(b.service().interest(QDate(2026, 3, 2), 0, &problem).isEmpty());
    QCOMPARE(problem, message);
    const OpResult r = b.service().chargeInterest(0, QDate(2026, 3, 2), QStringLiteral("702"), true);
    QCOMPARE(r.error, message);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM interest_notes")), 0);
}

void TestLateInterest::chargeOnce()
{
    Interest b;
    const QString key = b.overdueAtTenPercent();
    const QDate march2(2026, 3, 2);

    QCOMPARE(b.service().chargeInterest(0, march2, QStringLiteral("9999"), true).error,
             QStringLiteral("Изберете сметка за прихода от лихви."));
    const OpResult charged = b.service().chargeInterest(0, march2, QStringLiteral("702"), true);
    QCOMPARE(charged.error, QString());
    QVERIFY(charged.id > 0);
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT SUM(amount_cents) FROM entries WHERE document_id = ? "
                                         "AND debit_code = '411' AND credit_code = '702'"),
                          {charged.id})
                 .toLongLong(),
             822);
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT to_date FROM interest_notes WHERE item_key = ?"), {key}).toString(),
             QStringLiteral("2026-03-02"));

    // The same day again charges nothing.
    QString problem;
    QVERIFY(b.service().interest(march2, 0, &problem).isEmpty());
    QCOMPARE(b.service().chargeInterest(0, march2, QStringLiteral("702"), true).error,
             QStringLiteral("Няма просрочени вземания с неначислена лихва към 02.03.2026."));

    // A later date starts the day after; a payment of 600.00 on 4 March lowers the base from that day:
    // 1 day on 1,000.00 (27,397,260) and 2 days on 400.00 (21,917,808).
    b.payOn(key, QDate(2026, 3, 4), 60000);
    const QList<InterestLine> later = b.service().interest(QDate(2026, 3, 5), 0, &problem);
    QCOMPARE(later.size(), 1);
    QCOMPARE(later[0].from, QDate(2026, 3, 3));
    QCOMPARE(later[0].days, 3);
    QCOMPARE(later[0].amount.cents, 49);
}

// A memorial order of interest that was stornoed charged nothing: the same days are offered again.
void TestLateInterest::chargeAgainAfterReversal()
{
    Interest b;
    b.param(QStringLiteral("interest.late_rate"), QStringLiteral("2026-01-01"), QStringLiteral("10"));
    b.param(QStringLiteral("interest.day_basis"), QStringLiteral("2026-01-01"), QStringLiteral("365"));
    const QString key = LedgerBooks::docKey(b.sale(b.alfa, QDate(2026, 1, 1), 100000, 20000, QDate(2026, 1, 31)));
    const QDate march2(2026, 3, 2);
    const OpResult charged = b.service().chargeInterest(0, march2, QStringLiteral("702"), true);
    QCOMPARE(charged.error, QString());
    b.storno(charged.id);

    // 1,200.00 EUR × 30 days × 10 % / 365 = 9.863… EUR.
    QString problem;
    const QList<InterestLine> again = b.service().interest(march2, 0, &problem);
    QCOMPARE(problem, QString());
    QCOMPARE(again.size(), 1);
    QCOMPARE(again[0].key, key);
    QCOMPARE(again[0].from, QDate(2026, 2, 1));
    QCOMPARE(again[0].days, 30);
    QCOMPARE(again[0].amount.cents, 986);
    const OpResult recharged = b.service().chargeInterest(0, march2, QStringLiteral("702"), true);
    QCOMPARE(recharged.error, QString());
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT SUM(amount_cents) FROM entries WHERE document_id = ? "
                                         "AND debit_code = '411' AND credit_code = '702'"),
                          {recharged.id})
                 .toLongLong(),
             986);
    QVERIFY(b.service().interest(march2, 0, &problem).isEmpty());
}

void TestLateInterest::takenBack_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<qint64>("base");
    QTest::addColumn<QString>("debitNote"); // the refusal of a debit note after it, empty when issued
    const QString credited = QStringLiteral("Фактурата е кредитирана изцяло.");
    // 1 200,00 (1 000,00 + 200,00) due 10.03.2026, taken back on 15.03.2026; interest at 10 % / 365 to 30.04.2026,
    // 51 days from 11.03.
    QTest::newRow("whole credit note") << QStringLiteral("whole") << qint64(0) << qint64(0) << credited;
    QTest::newRow("storno") << QStringLiteral("storno") << qint64(0) << qint64(0) << QStringLiteral("Фактурата е сторнирана изцяло.");
    QTest::newRow("credit note of the whole amount by lines") << QStringLiteral("lines") << qint64(0) << qint64(0) << QString();
    // Paid 600,00 on 12.03.2026, the rest credited whole: the 600,00 are the customer's credit.
    QTest::newRow("whole credit note after a payment") << QStringLiteral("paid") << qint64(0) << qint64(0) << credited;
    // The note's storno on 20.03.2026 puts the invoice back: 1 200,00 × 51 × 10 % / 365 = 16,767…
    QTest::newRow("whole credit note taken back") << QStringLiteral("undone") << qint64(1677) << qint64(120000) << QString();
    // A note of 500,00 + 100,00 leaves 600,00: 600,00 × 51 × 10 % / 365 = 8,383…
    QTest::newRow("credit note of part by lines") << QStringLiteral("part") << qint64(838) << qint64(60000) << QString();
}

// An invoice its reversal or notes took back whole owes no interest; what stands of it does. A debit note is refused
// to an invoice a reversal took back; the notes of lines leave it standing.
void TestLateInterest::takenBack()
{
    QFETCH(QString, way);
    QFETCH(qint64, cents);
    QFETCH(qint64, base);
    QFETCH(QString, debitNote);
    Interest b;
    b.param(QStringLiteral("interest.late_rate"), QStringLiteral("2026-01-01"), QStringLiteral("10"));
    b.param(QStringLiteral("interest.day_basis"), QStringLiteral("2026-01-01"), QStringLiteral("365"));
    const qint64 sale = b.sale(b.alfa, QDate(2026, 3, 1), 100000, 20000, QDate(2026, 3, 10));
    const QDate back(2026, 3, 15);
    DocumentService documents(b.d(), Actor, PostingAccounts{});
    const auto line = [](qint64 price) {
        DocLine l;
        l.description = QStringLiteral("Стока");
        l.quantity = Decimal{1'000'000};
        l.price = Decimal{price};
        l.vatRate = Decimal{20'000'000};
        return QList<DocLine>{l};
    };
    const auto lines = [&](qint64 price) {
        return documents.creditNoteLines(sale, back, line(price), QStringLiteral("Връщане"));
    };
    if (way == QLatin1String("paid"))
        b.payOn(LedgerBooks::docKey(sale), QDate(2026, 3, 12), 60000);
    OpResult r;
    if (way == QLatin1String("storno"))
        r = documents.storno(sale, back);
    else if (way == QLatin1String("lines"))
        r = lines(1'000'000'000);
    else if (way == QLatin1String("part"))
        r = lines(500'000'000);
    else
        r = documents.creditNote(sale, back, QStringLiteral("Грешка във фактурата"));
    QCOMPARE(r.error, QString());
    if (way == QLatin1String("undone"))
        QCOMPARE(documents.storno(r.id, QDate(2026, 3, 20)).error, QString());

    QString problem;
    const QList<InterestLine> due = b.service().interest(QDate(2026, 4, 30), 0, &problem);
    QCOMPARE(problem, QString());
    if (cents == 0) {
        QVERIFY(due.isEmpty());
        QCOMPARE(b.service().chargeInterest(0, QDate(2026, 4, 30), QStringLiteral("702"), true).error,
                 QStringLiteral("Няма просрочени вземания с неначислена лихва към 30.04.2026."));
    } else {
        QCOMPARE(due.size(), 1);
        QCOMPARE(due[0].from, QDate(2026, 3, 11));
        QCOMPARE(due[0].days, 51);
        QCOMPARE(due[0].amount.cents, cents);
        QCOMPARE(due[0].base.cents, base);
    }
    QCOMPARE(documents.debitNoteLines(sale, QDate(2026, 4, 30), line(10'000'000), QStringLiteral("Доплащане")).error,
             debitNote);
}

void TestLateInterest::paymentReversed_data()
{
    QTest::addColumn<qint64>("paid");      // on the payment's date
    QTest::addColumn<QDate>("paidOn");
    QTest::addColumn<QDate>("chargedOn");  // the first memorial order's date
    QTest::addColumn<bool>("payFirst");    // the payment keyed before the first memorial order
    QTest::addColumn<qint64>("first");     // what it charged, 0 when refused
    QTest::addColumn<QDate>("from");       // of the charge on 31.03.2026
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<qint64>("charged");
    // ФА 1 000,00 due 31.01.2026 at 10 % / 365; the payment stornoed on 10.03.2026, the money never came.
    // 600,00 paid on 15.02: 28.02 charged 14 days on 1 000,00 (3,835616) and 14 on 400,00 (1,534247) = 5,37.
    // On 31.03 the 59 days from 01.02 on 1 000,00 owe 16,164384: February again at 7,67 less 5,37 = 2,30, and
    // March 8,49 (31 days), 10,79 in all.
    QTest::newRow("part paid, charged on the lower base") << qint64(60000) << QDate(2026, 2, 15) << QDate(2026, 2, 28)
                                                          << true << qint64(537) << QDate(2026, 2, 1) << qint64(1079)
                                                          << qint64(537);
    // Charged on 28.02 before the payment dated 15.02 was keyed: 28 days on 1 000,00, nothing left short.
    QTest::newRow("charged before the payment was keyed") << qint64(60000) << QDate(2026, 2, 15) << QDate(2026, 2, 28)
                                                          << false << qint64(767) << QDate(2026, 3, 1) << qint64(849)
                                                          << qint64(0);
    // Charged on 27.02, then paid whole on 28.02: 27 days (7,40); then 32 days from 28.02 (8,77).
    QTest::newRow("paid whole, charged to the day before") << qint64(100000) << QDate(2026, 2, 28) << QDate(2026, 2, 27)
                                                           << false << qint64(740) << QDate(2026, 2, 28) << qint64(877)
                                                           << qint64(0);
    // Paid whole on 28.02, nothing owed to charge on 28.02; then all 59 days (16,16).
    QTest::newRow("paid whole before the charge") << qint64(100000) << QDate(2026, 2, 28) << QDate(2026, 2, 28) << true
                                                  << qint64(0) << QDate(2026, 2, 1) << qint64(1616) << qint64(0);
}

// The storno of a payment after a memorial order of interest: the days charged on the base the payment lowered are
// charged again at what they owe, less what was charged, once.
void TestLateInterest::paymentReversed()
{
    QFETCH(qint64, paid);
    QFETCH(QDate, paidOn);
    QFETCH(QDate, chargedOn);
    QFETCH(bool, payFirst);
    QFETCH(qint64, first);
    QFETCH(QDate, from);
    QFETCH(qint64, cents);
    QFETCH(qint64, charged);
    Interest b;
    const QString key = b.overdueAtTenPercent();
    const auto chargedBy = [&](qint64 id) {
        return b.db->scalar(QStringLiteral("SELECT SUM(amount_cents) FROM entries WHERE document_id = ? "
                                           "AND debit_code = '411' AND credit_code = '702'"),
                            {id})
            .toLongLong();
    };
    const qint64 payment = payFirst ? b.payOn(key, paidOn, paid) : 0;
    const OpResult memorial = b.service().chargeInterest(0, chargedOn, QStringLiteral("702"), true);
    QCOMPARE(memorial.ok() ? chargedBy(memorial.id) : 0, first);
    DocumentService documents(b.d(), Actor, PostingAccounts{});
    QCOMPARE(documents.storno(payFirst ? payment : b.payOn(key, paidOn, paid), QDate(2026, 3, 10)).error, QString());

    const QDate march31(2026, 3, 31);
    QString problem;
    const QList<InterestLine> due = b.service().interest(march31, 0, &problem);
    QCOMPARE(problem, QString());
    QCOMPARE(due.size(), 1);
    QCOMPARE(due[0].from, from);
    QCOMPARE(due[0].days, static_cast<qint32>(from.daysTo(march31) + 1));
    QCOMPARE(due[0].base.cents, qint64(100000));
    QCOMPARE(due[0].amount.cents, cents);
    QCOMPARE(due[0].charged.cents, charged);
    const OpResult again = b.service().chargeInterest(0, march31, QStringLiteral("702"), true);
    QCOMPARE(again.error, QString());
    QCOMPARE(chargedBy(again.id), cents);
    if (charged > 0) {
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT note FROM entries WHERE document_id = ?"), {again.id}).toString(),
                 QStringLiteral("Лихва за забава по %1 за 59 дни върху %2, без начислените досега 5,37")
                     .arg(due[0].reference, Money{100000}.toString()));
    }

    // Nothing is charged twice: the same day owes nothing, five days of April on 1 000,00 owe 1,369863.
    QVERIFY(b.service().interest(march31, 0, &problem).isEmpty());
    const QList<InterestLine> april = b.service().interest(QDate(2026, 4, 5), 0, &problem);
    QCOMPARE(april.size(), 1);
    QCOMPARE(april[0].from, QDate(2026, 4, 1));
    QCOMPARE(april[0].amount.cents, qint64(137));
    QCOMPARE(april[0].charged.cents, qint64(0));

    // The storno of the second order takes back what it charged again.
    b.storno(again.id);
    const QList<InterestLine> back = b.service().interest(march31, 0, &problem);
    QCOMPARE(back.size(), 1);
    QCOMPARE(back[0].amount.cents, cents);
}

void TestLateInterest::chargedTooMuch_data()
{
    QTest::addColumn<qint64>("paid");  // on 01.04.2026, keyed after the memorial order of 31.05
    QTest::addColumn<qint64>("cents"); // of the run on 30.06, below zero given back
    QTest::addColumn<qint32>("days");
    QTest::addColumn<qint64>("base");
    QTest::addColumn<qint64>("july");  // of the run on 31.07
    // ФА 1 000,00 due 01.03.2026 at 10 % / 365; 31.05 charged 91 days on 1 000,00: 24,93.
    // Paid whole on 01.04: 02.03–31.03 owe 8,22, so 16,71 (61 days, 01.04–31.05) was charged too much. The line reads
    // the 91 charged days on the 1 000,00 unpaid when they began, not through 30.06 on nothing.
    QTest::newRow("paid whole") << qint64(100000) << qint64(-1671) << 91 << qint64(100000) << qint64(0);
    // 600,00 paid on 01.04: 8,219178 + 61 days on 400,00 (6,684932) = 14,90 owed, 10,03 too much; June's 30 days on
    // 400,00 owe 3,29: 6,74 given back. July's 31 days owe 3,40.
    QTest::newRow("part paid") << qint64(60000) << qint64(-674) << 121 << qint64(40000) << qint64(340);
}

// A payment keyed after a memorial order of interest, dated within the days it charged: the next run gives back what
// was charged too much, once.
void TestLateInterest::chargedTooMuch()
{
    QFETCH(qint64, paid);
    QFETCH(qint64, cents);
    QFETCH(qint32, days);
    QFETCH(qint64, base);
    QFETCH(qint64, july);
    Interest b;
    b.param(QStringLiteral("interest.late_rate"), QStringLiteral("2026-01-01"), QStringLiteral("10"));
    b.param(QStringLiteral("interest.day_basis"), QStringLiteral("2026-01-01"), QStringLiteral("365"));
    const QString key = LedgerBooks::docKey(b.sale(b.alfa, QDate(2026, 2, 1), 100000, 0, QDate(2026, 3, 1)));
    const OpResult may = b.service().chargeInterest(0, QDate(2026, 5, 31), QStringLiteral("702"), true);
    QCOMPARE(may.error, QString());
    b.payOn(key, QDate(2026, 4, 1), paid);

    const QDate june30(2026, 6, 30);
    QString problem;
    const QList<InterestLine> due = b.service().interest(june30, 0, &problem);
    QCOMPARE(problem, QString());
    QCOMPARE(due.size(), 1);
    QCOMPARE(due[0].from, QDate(2026, 3, 2));
    QCOMPARE(due[0].days, days);
    QCOMPARE(due[0].amount.cents, cents);
    QCOMPARE(due[0].charged.cents, qint64(2493));
    QCOMPARE(due[0].base.cents, base);
    const OpResult june = b.service().chargeInterest(0, june30, QStringLiteral("702"), true);
    QCOMPARE(june.error, QString());
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT debit_code || '/' || credit_code || ' ' || amount_cents || ' ' || note "
                                         "FROM entries WHERE document_id = ?"),
                          {june.id})
                 .toString(),
             QStringLiteral("702/411 %1 Начислена в повече лихва за забава по %2 за %3 дни: начислени 24,93, "
                            "дължими %4")
                 .arg(-cents)
                 .arg(due[0].reference)
                 .arg(days)
                 .arg(Money{2493 + cents}.toString()));
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT group_concat(DISTINCT base_cents) FROM interest_notes WHERE "
                                         "document_id = ?"),
                          {june.id})
                 .toLongLong(),
             base);

    // Given back once: the same day owes nothing, July only its own days.
    QVERIFY(b.service().interest(june30, 0, &problem).isEmpty());
    const QList<InterestLine> next = b.service().interest(QDate(2026, 7, 31), 0, &problem);
    QCOMPARE(next.size(), july > 0 ? 1 : 0);
    if (july > 0) {
        QCOMPARE(next[0].from, QDate(2026, 7, 1));
        QCOMPARE(next[0].amount.cents, july);
        QCOMPARE(next[0].charged.cents, qint64(0));
    }
    // The storno of the memorial order that gave back takes it back.
    b.storno(june.id);
    const QList<InterestLine> again = b.service().interest(june30, 0, &problem);
    QCOMPARE(again.size(), 1);
    QCOMPARE(again[0].amount.cents, cents);
}

// A payment stornoed, topped up, then keyed again on its own date: what the top-up charged on the storno is given
// back.
void TestLateInterest::paymentKeyedAgain()
{
    Interest b;
    const QString key = b.overdueAtTenPercent();
    const qint64 paid = b.payOn(key, QDate(2026, 2, 15), 60000);
    QCOMPARE(b.service().chargeInterest(0, QDate(2026, 2, 28), QStringLiteral("702"), true).error, QString());
    DocumentService documents(b.d(), Actor, PostingAccounts{});
    QCOMPARE(documents.storno(paid, QDate(2026, 3, 10)).error, QString());
    QCOMPARE(b.service().chargeInterest(0, QDate(2026, 3, 31), QStringLiteral("702"), true).error, QString());
    b.payOn(key, QDate(2026, 2, 15), 60000);

    // Charged 5,37 + 10,79 = 16,16 for 01.02–31.03. With 600,00 paid on 15.02 February owes 5,37 and March's 31 days
    // on 400,00 owe 3,40 (3,397260): 7,39 too much. April's 30 days on 400,00 owe 3,29: 4,10 given back.
    QString problem;
    const QList<InterestLine> due = b.service().interest(QDate(2026, 4, 30), 0, &problem);
    QCOMPARE(problem, QString());
    QCOMPARE(due.size(), 1);
    QCOMPARE(due[0].from, QDate(2026, 2, 1));
    QCOMPARE(due[0].days, 89);
    QCOMPARE(due[0].base.cents, qint64(40000));
    QCOMPARE(due[0].charged.cents, qint64(1616));
    QCOMPARE(due[0].amount.cents, qint64(-410));
    const OpResult april = b.service().chargeInterest(0, QDate(2026, 4, 30), QStringLiteral("702"), true);
    QCOMPARE(april.error, QString());
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT SUM(amount_cents) FROM entries WHERE document_id = ? "
                                         "AND debit_code = '702' AND credit_code = '411'"),
                          {april.id})
                 .toLongLong(),
             qint64(410));
    QVERIFY(b.service().interest(QDate(2026, 4, 30), 0, &problem).isEmpty());
}

void TestLateInterest::givenBack_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("entries"); // of the give-back run, empty when it is refused
    QTest::addColumn<QString>("redraft"); // the line the charge's draft is saved again and posted with, if any
    QTest::addColumn<int>("source");      // the draft's stored line it stands for, 0 for a new line
    QTest::addColumn<QString>("refusal"); // of that save, after which the draft is posted as it was
    // ФА 1 000,00 due 01.03.2026 at 10 % / 365; 31.05 charged 91 days: 24,93; paid whole on 01.04, keyed after: the
    // 30.06 run gives back 16,71 (61 days).
    QTest::newRow("charge stornoed under its give-back") << QStringLiteral("storno charge")
                                                         << QStringLiteral("702/411 1671") << QString() << 0
                                                         << QString();
    // Charged to 721, given back by a run on 709: off 721.
    QTest::newRow("charged to another account") << QStringLiteral("other account") << QStringLiteral("721/411 1671")
                                                << QString() << 0 << QString();
    // The charge of 31.05 still a draft: nothing booked to give back.
    QTest::newRow("charge a draft") << QStringLiteral("draft") << QString() << QString() << 0 << QString();
    // ФА 1 000,00 due 31.01.2026, 28.02 charged 28 days: 7,67; taken back whole on 10.03, nothing paid: 7,67 back.
    QTest::newRow("whole credit note") << QStringLiteral("credit note") << QStringLiteral("702/411 767") << QString()
                                       << 0 << QString();
    QTest::newRow("storno of the invoice") << QStringLiteral("storno") << QStringLiteral("702/411 767") << QString()
                                           << 0 << QString();
    // 2 000,00 USD = 1 800,00 EUR due 31.01.2026, 28.02 charged 28 days: 1 800,00 × 10 % × 28 / 365 = 13,81; 500,00
    // USD (450,00) paid on 05.03, then taken back whole on 10.03: the payment stays the customer's credit, the 13,81
    // goes back.
    QTest::newRow("whole credit note of a part paid currency invoice") << QStringLiteral("currency")
                                                                       << QStringLiteral("702/411 1381") << QString()
                                                                       << 0 << QString();
    // The charge of 31.05 a draft on 702, saved again with its line on 721 and posted: the 16,71 goes back off 721,
    // the account its line booked.
    QTest::newRow("draft saved again on another account") << QStringLiteral("redraft") << QStringLiteral("721/411 1671")
                                                          << QStringLiteral("411/721 2493") << 1 << QString();
    // Another sum would leave its 91 days counted at 24,93: refused.
    QTest::newRow("draft saved again with another sum")
        << QStringLiteral("redraft") << QStringLiteral("702/411 1671") << QStringLiteral("411/702 2000") << 1
        << QStringLiteral("Ред 1 е лихвата за забава по %1 (24,93): на него може да се смени само сметката на прихода. "
                          "За друга сума или друг партньор изтрийте черновата и начислете лихвата отново.");
    // The line left out for another one takes its 91 days with it: no interest booked on them, none to give back.
    QTest::newRow("draft saved again without its line")
        << QStringLiteral("redraft") << QString() << QStringLiteral("503/702 2493") << 0 << QString();
}

void TestLateInterest::draftLineLeftOut_data()
{
    // The stored line the draft is saved again with, 0: a text naming no item; saved naming stored lines, 0 or -n is a
    // line typed in again with no stored one, -n with the text of stored line n.
    QTest::addColumn<int>("kept");
    QTest::addColumn<qint64>("cents");    // of that line
    QTest::addColumn<bool>("post");       // saved and posted at once, or saved and posted after
    QTest::addColumn<bool>("sourced");    // saved naming the stored line, or without, with the stored line's text
    QTest::addColumn<QString>("refusal"); // of that save, after which the draft is posted as it was
    QTest::addColumn<QString>("booked");  // the lines of the posted order
    QTest::addColumn<QString>("march");   // of the run to 31.03
    QTest::addColumn<QString>("note");    // a part of that run's notes
    // At 10 % / 365 ФА 1 1 000,00 and ФА 2 500,00 due 31.01.2026; the draft to 28.02 charges 28 days: 7,67 and 3,84.
    // ФА 2 left out: March's 31 days on ФА 1, 8,49, and 59 days from 01.02 on ФА 2, 500,00 × 10 % × 59 / 365 = 8,08.
    QTest::newRow("second item left out")
        << 1 << qint64(767) << true << true << QString() << QStringLiteral("411/702 767")
        << QStringLiteral("411/702 849; 411/702 808") << QStringLiteral(" за 59 дни върху %1").arg(Money{50000}.toString());
    // ФА 1 left out: its 59 days, 1 000,00 × 10 % × 59 / 365 = 16,16, and March's 31 on ФА 2, 4,25.
    QTest::newRow("first item left out, posted after")
        << 2 << qint64(384) << false << true << QString() << QStringLiteral("411/702 384")
        << QStringLiteral("411/702 1616; 411/702 425")
        << QStringLiteral(" за 59 дни върху %1").arg(Money{100000}.toString());
    // The same saved without the stored line it stands for: ФА 2's line is known by what it books and its text.
    QTest::newRow("first item left out, without sources")
        << 2 << qint64(384) << true << false << QString() << QStringLiteral("411/702 384")
        << QStringLiteral("411/702 1616; 411/702 425")
        << QStringLiteral(" за 59 дни върху %1").arg(Money{100000}.toString());
    // With a text naming no item the line is known by what it books: ФА 2's 3,84.
    QTest::newRow("first item left out, without sources or item named")
        << 0 << qint64(384) << true << false << QString() << QStringLiteral("411/702 384")
        << QStringLiteral("411/702 1616; 411/702 425")
        << QStringLiteral(" за 59 дни върху %1").arg(Money{100000}.toString());
    // ФА 1's line deleted and typed in again as 411/702 7,67: it keeps ФА 1's 28 days, March charges its 31.
    QTest::newRow("first item typed in again")
        << 0 << qint64(767) << true << true << QString() << QStringLiteral("411/702 767")
        << QStringLiteral("411/702 849; 411/702 808") << QStringLiteral(" за 59 дни върху %1").arg(Money{50000}.toString());
    QTest::newRow("second item typed in again with its text, posted after")
        << -2 << qint64(384) << false << true << QString() << QStringLiteral("411/702 384")
        << QStringLiteral("411/702 1616; 411/702 425")
        << QStringLiteral(" за 59 дни върху %1").arg(Money{100000}.toString());
    // ФА 1 left out and ФА 2's sum changed: refused whole, ФА 1 keeps its days.
    const QString changed =
        QStringLiteral("Ред 1 е лихвата за забава по %1 (3,84): на него може да се смени само сметката на прихода. "
                       "За друга сума или друг партньор изтрийте черновата и начислете лихвата отново.");
    QTest::newRow("one left out, the other's sum changed")
        << 2 << qint64(400) << true << true << changed << QStringLiteral("411/702 767; 411/702 384")
        << QStringLiteral("411/702 849; 411/702 425") << QStringLiteral(" за 31 дни върху %1").arg(Money{50000}.toString());
    QTest::newRow("one left out, the other's sum changed, without sources")
        << 2 << qint64(400) << true << false << changed << QStringLiteral("411/702 767; 411/702 384")
        << QStringLiteral("411/702 849; 411/702 425") << QStringLiteral(" за 31 дни върху %1").arg(Money{50000}.toString());
    // ФА 2's line, its text kept, with ФА 1's sum: still ФА 2's line, refused, not taken for ФА 1's.
    QTest::newRow("one left out, the other's line with its sum, without sources")
        << 2 << qint64(767) << true << false << changed << QStringLiteral("411/702 767; 411/702 384")
        << QStringLiteral("411/702 849; 411/702 425") << QStringLiteral(" за 31 дни върху %1").arg(Money{50000}.toString());
    QTest::newRow("one left out, the other's text typed in again with its sum")
        << -2 << qint64(767) << true << true << changed << QStringLiteral("411/702 767; 411/702 384")
        << QStringLiteral("411/702 849; 411/702 425") << QStringLiteral(" за 31 дни върху %1").arg(Money{50000}.toString());
}

// An item's line left out of a draft of interest leaves its days uncharged, for a later run to charge.
void TestLateInterest::draftLineLeftOut()
{
    QFETCH(int, kept);
    QFETCH(qint64, cents);
    QFETCH(bool, sourced);
    QFETCH(bool, post);
    QFETCH(QString, refusal);
    QFETCH(QString, booked);
    QFETCH(QString, march);
    QFETCH(QString, note);
    Interest b;
    b.param(QStringLiteral("interest.late_rate"), QStringLiteral("2026-01-01"), QStringLiteral("10"));
    b.param(QStringLiteral("interest.day_basis"), QStringLiteral("2026-01-01"), QStringLiteral("365"));
    DocumentService documents(b.d(), Actor, PostingAccounts{});
    b.sale(b.alfa, QDate(2026, 1, 1), 100000, 0, QDate(2026, 1, 31));
    const qint64 second = b.sale(b.alfa, QDate(2026, 1, 1), 50000, 0, QDate(2026, 1, 31));
    const OpResult charge = b.service().chargeInterest(0, QDate(2026, 2, 28), QStringLiteral("702"), false);
    QCOMPARE(b.entries(charge), QStringLiteral("411/702 767; 411/702 384"));

    DocumentInput input;
    input.id = charge.id;
    input.typeCode = doctype::Memorial;
    input.date = QDate(2026, 2, 28);
    input.basis = QStringLiteral("Лихва за забава");
    EntryLine line = LedgerBooks::line(QStringLiteral("411"), QStringLiteral("702"), cents, b.alfa);
    line.note = QStringLiteral("Лихва за забава");
    if (sourced)
        input.lineSources = {std::max(kept, 0)};
    if (const int textOf = sourced ? -kept : kept; textOf > 0)
        line.note = b.d()
                        .scalar(QStringLiteral("SELECT note FROM entries WHERE document_id = ? AND line_no = ?"),
                                {charge.id, textOf})
                        .toString();
    const QString before = test::snapshotBesideRefusals(b.d());
    QCOMPARE(documents.saveLines(input, {line}, post).error,
             refusal.isEmpty() ? QString() : refusal.arg(b.repo().reference(second)));
    if (!refusal.isEmpty())
        QCOMPARE(test::snapshotBesideRefusals(b.d()), before);
    if (!post || !refusal.isEmpty())
        QCOMPARE(documents.post(charge.id).error, QString());
    QCOMPARE(b.entries(charge.id), booked);

    const OpResult run = b.service().chargeInterest(0, QDate(2026, 3, 31), QStringLiteral("702"), true);
    QCOMPARE(b.entries(run), march);
    QVERIFY(b.d()
                .scalar(QStringLiteral("SELECT group_concat(note, '; ') FROM entries WHERE document_id = ?"), {run.id})
                .toString()
                .contains(note));
    QString problem;
    QVERIFY(b.service().interest(QDate(2026, 3, 31), 0, &problem).isEmpty());
}

// What was charged too much goes back off the account it was charged to, only as far as it was booked, and stays
// given back while it stands.
void TestLateInterest::givenBack()
{
    QFETCH(QString, way);
    QFETCH(QString, entries);
    QFETCH(QString, redraft);
    QFETCH(int, source);
    QFETCH(QString, refusal);
    Interest b;
    b.param(QStringLiteral("interest.late_rate"), QStringLiteral("2026-01-01"), QStringLiteral("10"));
    b.param(QStringLiteral("interest.day_basis"), QStringLiteral("2026-01-01"), QStringLiteral("365"));
    b.account(QStringLiteral("721"), QStringLiteral("active_passive"), QStringLiteral("7"));
    b.account(QStringLiteral("709"), QStringLiteral("active_passive"), QStringLiteral("7"));
    DocumentService documents(b.d(), Actor, PostingAccounts{});
    const bool inCurrency = way == QLatin1String("currency");
    const bool takenBack = way == QLatin1String("credit note") || way == QLatin1String("storno") || inCurrency;
    const QDate due = takenBack ? QDate(2026, 1, 31) : QDate(2026, 3, 1);
    const qint64 sale = b.invoice(QStringLiteral("ФА"), DocKind::Sell, b.alfa, due.addDays(-28),
                                  inCurrency ? 180000 : 100000, 0, due, 0, false);
    if (inCurrency)
        b.inCurrency(sale, QStringLiteral("USD"), 200000, 0);
    b.post(sale);
    const QString charged = way == QLatin1String("other account") ? QStringLiteral("721") : QStringLiteral("702");
    const OpResult charge = b.service().chargeInterest(0, takenBack ? QDate(2026, 2, 28) : QDate(2026, 5, 31), charged,
                                                       way != QLatin1String("draft") && redraft.isEmpty());
    QCOMPARE(charge.error, QString());
    if (!redraft.isEmpty()) {
        DocumentInput input;
        input.id = charge.id;
        input.typeCode = doctype::Memorial;
        input.date = QDate(2026, 5, 31);
        input.basis = QStringLiteral("Лихва за забава");
        input.lineSources = {source};
        EntryLine line = LedgerBooks::line(redraft.section(QLatin1Char('/'), 0, 0),
                                           redraft.section(QLatin1Char('/'), 1).section(QLatin1Char(' '), 0, 0),
                                           redraft.section(QLatin1Char(' '), 1).toLongLong(), b.alfa);
        line.note = QStringLiteral("Лихва за забава");
        const QString before = test::snapshotBesideRefusals(b.d());
        QCOMPARE(documents.saveLines(input, {line}, true).error,
                 refusal.isEmpty() ? QString() : refusal.arg(b.repo().reference(sale)));
        if (!refusal.isEmpty()) {
            QCOMPARE(test::snapshotBesideRefusals(b.d()), before);
            QCOMPARE(documents.post(charge.id).error, QString());
        }
    }
    if (inCurrency) {
        SettlementInput in;
        in.key = LedgerBooks::docKey(sale);
        in.amount = Money{45000};
        in.fxAmount = Money{50000};
        b.payment(QDate(2026, 3, 5), {LedgerBooks::line(QStringLiteral("503"), QStringLiteral("411"), 45000, b.alfa)},
                  {in});
    }
    if (way == QLatin1String("credit note") || inCurrency)
        QCOMPARE(documents.creditNote(sale, QDate(2026, 3, 10), QStringLiteral("Грешка във фактурата")).error, QString());
    else if (way == QLatin1String("storno"))
        QCOMPARE(documents.storno(sale, QDate(2026, 3, 10)).error, QString());
    else
        b.payOn(LedgerBooks::docKey(sale), QDate(2026, 4, 1), 100000);

    const QDate run = takenBack ? QDate(2026, 3, 31) : QDate(2026, 6, 30);
    const OpResult back = b.service().chargeInterest(
        0, run, way == QLatin1String("other account") ? QStringLiteral("709") : QStringLiteral("702"), true);
    if (entries.isEmpty()) {
        QCOMPARE(back.error, QStringLiteral("Няма просрочени вземания с неначислена лихва към 30.06.2026."));
        return;
    }
    QCOMPARE(back.error, QString());
    QCOMPARE(b.entries(back.id), entries);
    QString problem;
    QVERIFY(b.service().interest(run, 0, &problem).isEmpty());
    if (way != QLatin1String("storno charge"))
        return;

    // The charge goes only after what gave back on its days, and nothing is charged again meanwhile.
    const QString before = test::snapshotBesideRefusals(b.d());
    QCOMPARE(documents.storno(charge.id, QDate(2026, 7, 10)).error,
             QStringLiteral("%1 върна начислената в повече лихва за забава по %2 за дните, начислени с %3. Сторнирайте "
                            "първо %1, после %3.")
                 .arg(b.repo().reference(back.id), b.repo().reference(sale), b.repo().reference(charge.id)));
    QCOMPARE(test::snapshotBesideRefusals(b.d()), before);
    QVERIFY(b.service().interest(QDate(2026, 7, 31), 0, &problem).isEmpty());
    QCOMPARE(documents.storno(back.id, QDate(2026, 7, 10)).error, QString());
    QCOMPARE(documents.storno(charge.id, QDate(2026, 7, 10)).error, QString());
    // Neither stands: the 30 days 02.03–31.03 the paid invoice owes are charged again, 8,22, and once.
    const QList<InterestLine> again = b.service().interest(QDate(2026, 7, 31), 0, &problem);
    QCOMPARE(again.size(), 1);
    QCOMPARE(again[0].from, QDate(2026, 3, 2));
    QCOMPARE(again[0].amount.cents, qint64(822));
    QCOMPARE(b.service().chargeInterest(0, QDate(2026, 7, 31), QStringLiteral("702"), true).error, QString());
    QVERIFY(b.service().interest(QDate(2026, 8, 31), 0, &problem).isEmpty());
}

void TestLateInterest::chargeStornoed_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QDate>("from"); // of the run on 30.04.2026, invalid when it finds nothing
    QTest::addColumn<QDate>("to");
    QTest::addColumn<qint64>("base");
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<qint64>("charged");
    QTest::addColumn<QString>("note"); // a part of its memorial order's line
    QTest::addColumn<qint64>("may");   // of the run on 31.05 after it, 0 when it finds nothing
    const QDate feb1(2026, 2, 1);
    const QDate feb9(2026, 2, 9);
    const QDate april30(2026, 4, 30);
    // ФА 1 000,00 due 31.01.2026 at 10 % / 365; 28.02 charged 28 days: 7,67. Paid whole on 10.02, keyed after: the
    // base is 0 from the payment's day, so 9 days (01.02–09.02) are owed: 2,465753 = 2,47; the run of 31.03 gives
    // back 5,20. Both orders stornoed, the give-back first: 2,47 is charged again.
    QTest::newRow("charge and give-back stornoed") << QStringLiteral("both") << feb1 << feb9 << qint64(100000)
                                                   << qint64(247) << qint64(0) << QStringLiteral(" за 9 дни върху 1")
                                                   << qint64(0);
    // The charge stornoed before any give-back: the same 2,47.
    QTest::newRow("charge stornoed, nothing given back")
        << QStringLiteral("charge") << feb1 << feb9 << qint64(100000) << qint64(247) << qint64(0)
        << QStringLiteral(" за 9 дни върху 1") << qint64(0);
    // The charge stands and the invoice is paid whole on 31.03, after the days it charged: a paid invoice earns none.
    QTest::newRow("paid after the days charged") << QStringLiteral("paid later") << QDate() << QDate() << qint64(0)
                                                 << qint64(0) << qint64(0) << QString() << qint64(0);
    // Unpaid; 31.03 charged March's 31 days: 8,49, then the order of 28.02 is stornoed: February's 7,67 again and
    // April's 30 days, 8,22: 15,89 from 01.02, less the 8,49 charged on March. May's 31 days: 8,49.
    QTest::newRow("earlier charge stornoed") << QStringLiteral("earlier") << feb1 << april30 << qint64(100000)
                                             << qint64(1589) << qint64(849) << QStringLiteral(" за 89 дни върху 1")
                                             << qint64(849);
    // 31.03 charged March's 8,49 and the invoice is paid whole on 15.04, after the days charged; the order of 28.02
    // stornoed: February's 7,67 again, on 1 000,00 unpaid then, and the line runs through the 8,49 of March, 59 days.
    QTest::newRow("earlier charge stornoed, paid after the days charged")
        << QStringLiteral("paid 15.04") << feb1 << QDate(2026, 3, 31) << qint64(100000) << qint64(767) << qint64(849)
        << QStringLiteral(" за 59 дни върху %1, без начислените досега 8,49").arg(Money{100000}.toString())
        << qint64(0);
    // 1 000,00 USD at 1,25 USD for 1 €: 800,00 due 31.01.2026; 28.02 charged 28 days: 6,136986 = 6,14, 31.03 March's
    // 31: 6,794521 = 6,79. The order of 28.02 stornoed: February's 6,14 again and April's 30 days, 6,575342 = 6,58:
    // 12,72 from 01.02, less the 6,79 charged on March. May's 31 days: 6,79.
    QTest::newRow("earlier charge stornoed, in a currency")
        << QStringLiteral("usd") << feb1 << april30 << qint64(80000) << qint64(614 + 658) << qint64(679)
        << QStringLiteral(" за 89 дни върху 800,00, без начислените досега 6,79") << qint64(679);
    // Revalued by +40,00 on 15.04: February and April on 840,00 as new days are, 6,443836 = 6,44 and 6,904110 =
    // 6,90; May's 31 days: 7,134247 = 7,13.
    QTest::newRow("revalued before the run, in a currency")
        << QStringLiteral("usd revalued") << feb1 << april30 << qint64(84000) << qint64(644 + 690) << qint64(679)
        << QStringLiteral(" за 89 дни върху 840,00, без начислените досега 6,79") << qint64(713);
    // Paid whole on 10.02, keyed after the run of 31.03, whose 6,79 stays (an item in a currency is counted again
    // only upwards): 01.02–09.02 owe 1,972603 = 1,97.
    QTest::newRow("paid in the days left, in a currency")
        << QStringLiteral("usd paid 10.02") << feb1 << feb9 << qint64(80000) << qint64(197) << qint64(0)
        << QStringLiteral(" за 9 дни върху 800,00") << qint64(0);
    // Paid whole on 15.03, keyed after: February's 28 days, 6,14, again; the line runs through the 6,79 of March.
    QTest::newRow("paid after the days left, in a currency")
        << QStringLiteral("usd paid 15.03") << feb1 << QDate(2026, 3, 31) << qint64(80000) << qint64(614) << qint64(679)
        << QStringLiteral(" за 59 дни върху 800,00, без начислените досега 6,79") << qint64(0);
}

// Days whose charge no longer stands are charged again at what they owe, on a paid invoice and on one in a currency
// too, and once.
void TestLateInterest::chargeStornoed()
{
    QFETCH(QString, way);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(qint64, base);
    QFETCH(qint64, cents);
    QFETCH(qint64, charged);
    QFETCH(QString, note);
    QFETCH(qint64, may);
    const bool usd = way.startsWith(QLatin1String("usd"));
    Interest b;
    const QString key = b.overdueAtTenPercent(usd);
    DocumentService documents(b.d(), Actor, PostingAccounts{});
    const auto run = [&](const QDate &asOf) {
        return b.service().chargeInterest(0, asOf, QStringLiteral("702"), true);
    };
    const OpResult february = run(QDate(2026, 2, 28));
    QCOMPARE(b.entries(february), usd ? QStringLiteral("411/702 614") : QStringLiteral("411/702 767"));
    if (way == QLatin1String("both") || way == QLatin1String("charge"))
        b.payOn(key, QDate(2026, 2, 10), 100000);
    else if (way == QLatin1String("paid later"))
        b.payOn(key, QDate(2026, 3, 31), 100000);
    if (way == QLatin1String("both")) {
        const OpResult back = run(QDate(2026, 3, 31));
        QCOMPARE(b.entries(back), QStringLiteral("702/411 520"));
        QCOMPARE(documents.storno(back.id, QDate(2026, 4, 10)).error, QString());
    } else if (way == QLatin1String("earlier") || way == QLatin1String("paid 15.04") || usd) {
        QCOMPARE(b.entries(run(QDate(2026, 3, 31))), QStringLiteral("411/702 %1").arg(usd ? 679 : 849));
    }
    if (way == QLatin1String("paid 15.04"))
        b.payOn(key, QDate(2026, 4, 15), 100000);
    else if (way.startsWith(QLatin1String("usd paid ")))
        b.payOn(key, way.endsWith(QLatin1String("10.02")) ? QDate(2026, 2, 10) : QDate(2026, 3, 15), 80000, 100000);
    if (way == QLatin1String("usd revalued"))
        b.revalue(key, QDate(2026, 4, 15), 4000);
    if (way != QLatin1String("paid later"))
        QCOMPARE(documents.storno(february.id, QDate(2026, 4, 10)).error, QString());

    const QDate april30(2026, 4, 30);
    QString problem;
    const QList<InterestLine> due = b.service().interest(april30, 0, &problem);
    QCOMPARE(problem, QString());
    if (!from.isValid()) {
        QVERIFY(due.isEmpty());
        return;
    }
    QCOMPARE(due.size(), 1);
    QCOMPARE(due[0].from, from);
    QCOMPARE(due[0].to, to);
    QCOMPARE(due[0].days, qint32(from.daysTo(to) + 1));
    QCOMPARE(due[0].base.cents, base);
    QCOMPARE(due[0].amount.cents, cents);
    QCOMPARE(due[0].charged.cents, charged);
    const OpResult again = run(april30);
    QCOMPARE(b.entries(again), QStringLiteral("411/702 %1").arg(cents));
    // A paid invoice's days run to the day before its payment, on what was then unpaid.
    QVERIFY(b.db->scalar(QStringLiteral("SELECT note FROM entries WHERE document_id = ?"), {again.id})
                .toString()
                .contains(note));
    // Once: nothing is left on the date, and a paid invoice owes nothing later either.
    QVERIFY(b.service().interest(april30, 0, &problem).isEmpty());
    const QList<InterestLine> next = b.service().interest(QDate(2026, 5, 31), 0, &problem);
    QCOMPARE(next.size(), may > 0 ? 1 : 0);
    QCOMPARE(next.isEmpty() ? QDate(2026, 5, 1) : next[0].from, QDate(2026, 5, 1));
    QCOMPARE(next.isEmpty() ? qint64(0) : next[0].amount.cents, may);
    // Its storno takes the charge back, and the days are offered again.
    QCOMPARE(documents.storno(again.id, QDate(2026, 4, 30)).error, QString());
    const QList<InterestLine> back = b.service().interest(april30, 0, &problem);
    QCOMPARE(back.size(), 1);
    QCOMPARE(back[0].amount.cents, cents);
}

// A memorial order whose first line gives back one item's charge off the old account and whose later line charges
// another item on a new one: each charge goes back off the account its own line credited.
void TestLateInterest::givenBackOffEachItemsAccount()
{
    Interest b;
    b.param(QStringLiteral("interest.late_rate"), QStringLiteral("2026-01-01"), QStringLiteral("10"));
    b.param(QStringLiteral("interest.day_basis"), QStringLiteral("2026-01-01"), QStringLiteral("365"));
    b.account(QStringLiteral("721"), QStringLiteral("active_passive"), QStringLiteral("7"));
    b.account(QStringLiteral("7211"), QStringLiteral("active_passive"), QStringLiteral("7"));
    const QString first = LedgerBooks::docKey(b.sale(b.alfa, QDate(2026, 1, 1), 100000, 0, QDate(2026, 1, 31)));
    const QString second = LedgerBooks::docKey(b.sale(b.alfa, QDate(2026, 2, 1), 100000, 0, QDate(2026, 2, 28)));
    // 31.03 on 721: the first 59 days on 1 000,00 = 16,16, the second 31 days = 8,49.
    const OpResult march = b.service().chargeInterest(0, QDate(2026, 3, 31), QStringLiteral("721"), true);
    QCOMPARE(march.error, QString());
    QCOMPARE(b.entries(march.id), QStringLiteral("411/721 1616; 411/721 849"));
    // The first paid on 01.03, keyed after: it owes 28 days = 7,67, 8,49 goes back off 721; the second's 30 days of
    // April = 8,22 are charged on 7211.
    b.payOn(first, QDate(2026, 3, 1), 100000);
    const OpResult april = b.service().chargeInterest(0, QDate(2026, 4, 30), QStringLiteral("7211"), true);
    QCOMPARE(april.error, QString());
    QCOMPARE(b.entries(april.id), QStringLiteral("721/411 849; 411/7211 822"));
    // The second paid on 31.03, keyed after: March owes 30 days = 8,22, 0,27 goes back off 721, and April's 8,22 off
    // 7211.
    b.payOn(second, QDate(2026, 3, 31), 100000);
    const OpResult may = b.service().chargeInterest(0, QDate(2026, 5, 31), QStringLiteral("7211"), true);
    QCOMPARE(may.error, QString());
    QCOMPARE(b.entries(may.id), QStringLiteral("7211/411 822; 721/411 27"));
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT SUM(CASE WHEN credit_code = '7211' THEN amount_cents ELSE 0 END) - "
                                         "SUM(CASE WHEN debit_code = '7211' THEN amount_cents ELSE 0 END) FROM entries"))
                 .toLongLong(),
             qint64(0));
}

void TestLateInterest::givenBackOffEachSpansAccount_data()
{
    QTest::addColumn<qint64>("first");  // paid on 01.02, keyed after the runs of March
    QTest::addColumn<qint64>("second"); // the rest, paid on 01.02 too
    QTest::addColumn<bool>("older");    // the notes name no account, as in a file from before they did
    QTest::addColumn<QString>("april"); // the run of 30.04 on 7211
    QTest::addColumn<QString>("may");   // the run of 31.05 on 7211
    // February's 28 days on 1 000,00 = 7,67 on 721; March's 31 days charged 4,25 on 722 and 4,24 on 709 (below).
    // 500,00 paid on 01.02: February owes 3,84, 3,83 back off 721; March 4,25, 4,24 back off 709, its latest charge;
    // April's 30 days on 500,00 = 4,11 on 7211. The other 500,00: nothing was owed. February's 3,84 goes back off 721,
    // March's 4,25 off 722 (709 gave back all it charged), April's 4,11 off 7211.
    const QString april = QStringLiteral("411/7211 411; 721/411 383; 709/411 424");
    const QString may = QStringLiteral("7211/411 411; 721/411 384; 722/411 425");
    QTest::newRow("each span's line of its own amount") << qint64(50000) << qint64(50000) << false << april << may;
    // Read off the order's lines of the item alike.
    QTest::newRow("older file") << qint64(50000) << qint64(50000) << true << april << may;
    // 600,00 first: February owes 28 days on 400,00 = 3,07, 4,60 back off 721; March 3,40, 5,09 back: 4,24 off 709
    // and 0,85 off 722, a sum no line of the order holds; April's 30 days on 400,00 = 3,29 on 7211. The other 400,00:
    // February's 3,07 off 721, March's 3,40 off 722, what it still holds, April's 3,29 off 7211.
    QTest::newRow("a span given back off two accounts")
        << qint64(60000) << qint64(40000) << false << QStringLiteral("411/7211 329; 721/411 460; 709/411 424; 722/411 85")
        << QStringLiteral("7211/411 329; 721/411 307; 722/411 340");
}

// A memorial order that gives back one invoice's charges of several spans off several accounts: each span's
// give-back is booked to the accounts it was taken off, so a later give-back of the same span takes what its charges
// still hold.
void TestLateInterest::givenBackOffEachSpansAccount()
{
    QFETCH(qint64, first);
    QFETCH(qint64, second);
    QFETCH(bool, older);
    QFETCH(QString, april);
    QFETCH(QString, may);
    Interest b;
    b.param(QStringLiteral("interest.late_rate"), QStringLiteral("2026-01-01"), QStringLiteral("10"));
    b.param(QStringLiteral("interest.day_basis"), QStringLiteral("2026-01-01"), QStringLiteral("365"));
    for (const QString &code : {QStringLiteral("721"), QStringLiteral("722"), QStringLiteral("709"), QStringLiteral("7211")})
        b.account(code, QStringLiteral("active_passive"), QStringLiteral("7"));
    const QString key = LedgerBooks::docKey(b.sale(b.alfa, QDate(2026, 1, 1), 100000, 0, QDate(2026, 1, 31)));
    const auto run = [&](const QDate &asOf, const QString &account) {
        const OpResult r = b.service().chargeInterest(0, asOf, account, true);
        if (older)
            b.db->exec(QStringLiteral("UPDATE interest_notes SET account = NULL"));
        return r.ok() ? b.entries(r.id) : r.error;
    };
    // February's 28 days on 1 000,00 = 7,67 on 721; 500,00 paid on 01.03: March's 31 days on 500,00 = 4,25 on 722.
    QCOMPARE(run(QDate(2026, 2, 28), QStringLiteral("721")), QStringLiteral("411/721 767"));
    const qint64 paid = b.payOn(key, QDate(2026, 3, 1), 50000);
    QCOMPARE(run(QDate(2026, 3, 31), QStringLiteral("722")), QStringLiteral("411/722 425"));
    // The payment stornoed: March on 1 000,00 owes 8,49, 4,24 more, on 709.
    DocumentService documents(b.d(), Actor, PostingAccounts{});
    QCOMPARE(documents.storno(paid, QDate(2026, 3, 31)).error, QString());
    QCOMPARE(run(QDate(2026, 3, 31), QStringLiteral("709")), QStringLiteral("411/709 424"));
    b.payOn(key, QDate(2026, 2, 1), first);
    QCOMPARE(run(QDate(2026, 4, 30), QStringLiteral("7211")), april);
    b.payOn(key, QDate(2026, 2, 1), second);
    QCOMPARE(run(QDate(2026, 5, 31), QStringLiteral("7211")), may);
    for (const QString &code : {QStringLiteral("721"), QStringLiteral("722"), QStringLiteral("709"), QStringLiteral("7211")})
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN credit_code = ?1 THEN amount_cents ELSE 0 "
                                             "END - CASE WHEN debit_code = ?1 THEN amount_cents ELSE 0 END), 0) FROM "
                                             "entries"),
                              {code})
                     .toLongLong(),
                 qint64(0));
}

QTEST_GUILESS_MAIN(TestLateInterest)
#include "tst_lateinterest.moc"
