// A bank account in a currency revalued as of a day, or found empty by the revaluation: a movement that pays no item
// (a fee, an exchange) dated by that day, posted after the revaluation, or the storno of one, waits until the
// revaluation is reversed, unless the account with it stays at the rate the revaluation took.

#include "openfixture.h"

#include <functional>

using namespace tuvel;
using namespace tuvel::test;

class TestFxRevaluedCash : public QObject {
    Q_OBJECT

private slots:
    void movedByTheRevaluationsDay_data();
    void movedByTheRevaluationsDay();
    void stornoByTheRevaluationsDay();
    void stornoAtTheDaysRate();
    void foundAtItsRate_data();
    void foundAtItsRate();
    void foundEmpty_data();
    void foundEmpty();
    void rateChangedSince_data();
    void rateChangedSince();
};

namespace {

const QDate MonthEnd(2026, 11, 30);

OpResult ok(const OpResult &r)
{
    if (!r.ok())
        qFatal("setup: %s", qPrintable(r.error));
    return r;
}

// An order of one line: `usd` cents of USD on the line, none for a line in euro alone.
OpResult move(OpenBooks &b, const QDate &date, const QString &debit, const QString &credit, qint64 euro, qint64 usd,
              bool post = true)
{
    DocumentInput in;
    in.typeCode = QStringLiteral("МО");
    in.date = date;
    in.partnerLabel = QStringLiteral("Вътрешен документ");
    in.basis = QStringLiteral("Банка");
    EntryLine line;
    line.debit = debit;
    line.credit = credit;
    line.amount = Money{euro};
    if (usd != 0) {
        line.currency = QStringLiteral("USD");
        line.fxAmount = Money{usd};
        line.fxRate = Decimal{mulDivRound(usd, 1'000'000, euro)};
    }
    return b.service().saveLines(in, {line}, post);
}

// USD 1 000,00 bought for 909,09 EUR on 05.11.2026 onto the dollar account 504.
void dollars(OpenBooks &b)
{
    b.account(QStringLiteral("629"), QStringLiteral("expense"));
    ok(move(b, QDate(2026, 11, 5), QStringLiteral("504"), QStringLiteral("503"), 90909, 100000));
}

// The refusal of a movement of 504 (`what`, dated `day`) under the revaluation МО `number` as of 30.11.
QString refusal(const QString &what, const QString &day, const QString &then, int number)
{
    return QStringLiteral("Сметка 504 „Банка USD“ е преоценена към 30.11.2026 с МО %1, която не отчита %2 от %3. "
                          "Сторнирайте първо преоценката, %4 и преоценете отново.")
        .arg(QString::number(number), what, day, then);
}

// The movement `act` refused with `error`, nothing written, or taken; once refused, taken after the revaluation's
// storno, the day then revalued again.
void takenOrAfterTheStorno(OpenBooks &b, qint64 revaluation, const std::function<OpResult()> &act, const QString &error)
{
    const QString before = b.content();
    QCOMPARE(act().error, error);
    if (error.isEmpty())
        return;
    QCOMPARE(b.content(), before);
    ok(b.service().storno(revaluation, MonthEnd));
    ok(act());
    ok(b.currencies().revalue(MonthEnd, true));
}

} // namespace

void TestFxRevaluedCash::movedByTheRevaluationsDay_data()
{
    QTest::addColumn<QString>("debit");
    QTest::addColumn<QString>("credit");
    QTest::addColumn<qint64>("euro");
    QTest::addColumn<qint64>("usd");
    QTest::addColumn<QDate>("movedOn");
    QTest::addColumn<bool>("drafted"); // saved before the revaluation, posted after it
    QTest::addColumn<QString>("error");
    QTest::addColumn<qint64>("bank"); // 504 on 30.11 in the end
    QTest::addColumn<qint64>("gain"); // 724 on 30.11, debit-positive

    const auto refused = [](const QString &day) {
        return refusal(QStringLiteral("движението"), day, QStringLiteral("осчетоводете движението"), 2);
    };
    // A fee of USD 10,00 at 1,08 is 9,26: USD 990,00 at 1,05 are 942,86 against 899,83 carried, 43,03.
    QTest::newRow("fee before the day") << QStringLiteral("629") << QStringLiteral("504") << qint64(926)
                                        << qint64(1000) << QDate(2026, 11, 25) << false
                                        << refused(QStringLiteral("25.11.2026")) << qint64(94286) << qint64(-4303);
    QTest::newRow("fee's draft before the day") << QStringLiteral("629") << QStringLiteral("504") << qint64(926)
                                                << qint64(1000) << QDate(2026, 11, 25) << true
                                                << refused(QStringLiteral("25.11.2026")) << qint64(94286)
                                                << qint64(-4303);
    // USD 100,00 sold at 1,08 for 92,59: USD 900,00 at 1,05 are 857,14 against 816,50 carried, 40,64.
    QTest::newRow("exchange on the day") << QStringLiteral("503") << QStringLiteral("504") << qint64(9259)
                                         << qint64(10000) << MonthEnd << false
                                         << refused(QStringLiteral("30.11.2026")) << qint64(85714) << qint64(-4064);
    // A fee of USD 10,00 on the day at its rate 1,05 is 9,52: USD 990,00 carried 942,86 = 990,00 / 1,05, where the
    // revaluation would put them; 724 keeps its 43,29.
    QTest::newRow("fee on the day at its rate") << QStringLiteral("629") << QStringLiteral("504") << qint64(952)
                                                << qint64(1000) << MonthEnd << false << QString() << qint64(94286)
                                                << qint64(-4329);
    // After the day, or on the euro account, the 952,38 of 30.11 stay: 43,29 on 724.
    QTest::newRow("fee after the day") << QStringLiteral("629") << QStringLiteral("504") << qint64(926)
                                       << qint64(1000) << QDate(2026, 12, 1) << false << QString() << qint64(95238)
                                       << qint64(-4329);
    QTest::newRow("euro fee before the day") << QStringLiteral("629") << QStringLiteral("503") << qint64(500)
                                             << qint64(0) << QDate(2026, 11, 25) << false << QString()
                                             << qint64(95238) << qint64(-4329);
}

// USD 1 000,00 on 504 at 909,09 revalued on 30.11 at 1,05: 952,38, 43,29 on 724. A movement of 504 dated by the day
// changes the balance the revaluation found: it waits for the revaluation's storno, then the revaluation made again
// finds the balance with it.
void TestFxRevaluedCash::movedByTheRevaluationsDay()
{
    QFETCH(QString, debit);
    QFETCH(QString, credit);
    QFETCH(qint64, euro);
    QFETCH(qint64, usd);
    QFETCH(QDate, movedOn);
    QFETCH(bool, drafted);
    QFETCH(QString, error);
    QFETCH(qint64, bank);
    QFETCH(qint64, gain);
    OpenBooks b;
    DocumentService s = b.service();
    dollars(b);
    const qint64 draft = drafted ? ok(move(b, movedOn, debit, credit, euro, usd, false)).id : 0;
    const qint64 revaluation = ok(b.revalue(MonthEnd, 1'050'000)).id;
    QCOMPARE(b.field(QStringLiteral("number"), revaluation).toInt(), 2);
    QCOMPARE(ledgerOn(b, QStringLiteral("504"), MonthEnd), 95238);
    const auto moved = [&] { return drafted ? s.post(draft) : move(b, movedOn, debit, credit, euro, usd); };

    takenOrAfterTheStorno(b, revaluation, moved, error);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(ledgerOn(b, QStringLiteral("504"), MonthEnd), bank);
    QCOMPARE(ledgerOn(b, QStringLiteral("724"), MonthEnd), gain);
    QCOMPARE(b.broken(), QString());
}

// A fee of USD 10,00 (9,26) on 20.11 is in the 30.11 revaluation: USD 990,00 at 1,05, 942,86. Its storno dated by
// that day would bring back dollars the revaluation did not find; one dated after it is the next month's.
void TestFxRevaluedCash::stornoByTheRevaluationsDay()
{
    OpenBooks b;
    DocumentService s = b.service();
    dollars(b);
    const qint64 fee = ok(move(b, QDate(2026, 11, 20), QStringLiteral("629"), QStringLiteral("504"), 926, 1000)).id;
    ok(b.revalue(MonthEnd, 1'050'000));
    QCOMPARE(ledgerOn(b, QStringLiteral("504"), MonthEnd), 94286);

    const QString before = b.content();
    QCOMPARE(s.storno(fee, QDate(2026, 11, 25)).error,
             refusal(QStringLiteral("сторното"), QStringLiteral("25.11.2026"), QStringLiteral("сторнирайте документа"),
                     3));
    QCOMPARE(b.content(), before);
    ok(s.storno(fee, QDate(2026, 12, 1)));
    QCOMPARE(ledgerOn(b, QStringLiteral("504"), MonthEnd), 94286);
    QCOMPARE(b.ledger(QStringLiteral("504")), 95212);
    QCOMPARE(b.broken(), QString());
}

// The fee of USD 10,00 at 1,05 (9,52) on 30.11 after the revaluation, and its storno of the same day: USD 1 000,00
// carried 952,38 again, at the day's rate, so neither waits for the revaluation.
void TestFxRevaluedCash::stornoAtTheDaysRate()
{
    OpenBooks b;
    DocumentService s = b.service();
    dollars(b);
    ok(b.revalue(MonthEnd, 1'050'000));
    const OpResult fee = move(b, MonthEnd, QStringLiteral("629"), QStringLiteral("504"), 952, 1000);
    QCOMPARE(fee.error, QString());
    QCOMPARE(ledgerOn(b, QStringLiteral("504"), MonthEnd), 94286);
    QCOMPARE(s.storno(fee.id, MonthEnd).error, QString());
    QCOMPARE(ledgerOn(b, QStringLiteral("504"), MonthEnd), 95238);
    QCOMPARE(ledgerOn(b, QStringLiteral("724"), MonthEnd), -4329);
    QCOMPARE(b.broken(), QString());
}

void TestFxRevaluedCash::foundAtItsRate_data()
{
    QTest::addColumn<qint64>("euro"); // of the fee of USD 10,00 on 25.11
    QTest::addColumn<QString>("error");
    // At 1,08 the fee is 9,26: 952,38 − 9,26 = 943,12 carried against USD 990,00 at 1,05, 942,86; 0,26 off.
    QTest::newRow("fee off the day's rate")
        << qint64(926)
        << refusal(QStringLiteral("движението"), QStringLiteral("25.11.2026"), QStringLiteral("осчетоводете движението"),
                   2);
    // At 1,05 it is 9,52: 942,86 carried, the day's value.
    QTest::newRow("fee at the day's rate") << qint64(952) << QString();
}

// USD 1 000,00 bought on 05.11 for 952,38, what they are at 1,05 on 30.11: the revaluation then, made for ФА 1 in
// dollars, writes no line on 504, yet it found 504 at its rate and the books of the day hold it so.
void TestFxRevaluedCash::foundAtItsRate()
{
    QFETCH(qint64, euro);
    QFETCH(QString, error);
    OpenBooks b;
    b.account(QStringLiteral("629"), QStringLiteral("expense"));
    ok(move(b, QDate(2026, 11, 5), QStringLiteral("504"), QStringLiteral("503"), 95238, 100000));
    ok(b.fxSale(100000, 1'100'000, QDate(2026, 11, 10)));
    const qint64 revaluation = ok(b.revalue(MonthEnd, 1'050'000)).id;
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM entries WHERE document_id = ? AND '504' IN (debit_code, "
                                    "credit_code)"),
                     {revaluation}),
             0);
    const auto fee = [&] {
        return move(b, QDate(2026, 11, 25), QStringLiteral("629"), QStringLiteral("504"), euro, 1000);
    };

    takenOrAfterTheStorno(b, revaluation, fee, error);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(ledgerOn(b, QStringLiteral("504"), MonthEnd), 94286);
    QCOMPARE(b.broken(), QString());
}

void TestFxRevaluedCash::foundEmpty_data()
{
    QTest::addColumn<QDate>("date"); // of USD 100,00 bought onto 504
    QTest::addColumn<qint64>("euro");
    QTest::addColumn<QString>("error");
    QTest::addColumn<qint64>("bank"); // 504 on 30.11 in the end
    QTest::addColumn<qint64>("gain"); // 724 on 30.11, debit-positive
    // At 1,10 they are 90,91, at 1,05 95,24: 4,33 more beside ФА 1's 51,95.
    QTest::newRow("bought before the day off its rate")
        << QDate(2026, 11, 25) << qint64(9091)
        << refusal(QStringLiteral("движението"), QStringLiteral("25.11.2026"), QStringLiteral("осчетоводете движението"),
                   1)
        << qint64(9524) << qint64(-5628);
    QTest::newRow("bought before the day at its rate") << QDate(2026, 11, 25) << qint64(9524) << QString()
                                                       << qint64(9524) << qint64(-5195);
    QTest::newRow("bought after the day") << QDate(2026, 12, 1) << qint64(9091) << QString() << qint64(0)
                                          << qint64(-5195);
}

// ФА 1 to Бета, USD 1 200,00 with VAT on 10.11 at 1,10 (1 090,91), revalued on 30.11 at 1,05 to 1 142,86 (51,95),
// while 504 held nothing: the day reads as revalued on 504 too, so dollars bought onto it dated by the day, keyed
// after, wait.
void TestFxRevaluedCash::foundEmpty()
{
    QFETCH(QDate, date);
    QFETCH(qint64, euro);
    QFETCH(QString, error);
    QFETCH(qint64, bank);
    QFETCH(qint64, gain);
    OpenBooks b;
    ok(b.fxSale(100000, 1'100'000, QDate(2026, 11, 10)));
    const qint64 revaluation = ok(b.revalue(MonthEnd, 1'050'000)).id;
    const auto bought = [&] { return move(b, date, QStringLiteral("504"), QStringLiteral("503"), euro, 10000); };

    takenOrAfterTheStorno(b, revaluation, bought, error);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(ledgerOn(b, QStringLiteral("504"), MonthEnd), bank);
    QCOMPARE(ledgerOn(b, QStringLiteral("724"), MonthEnd), gain);
    QCOMPARE(b.broken(), QString());
}

void TestFxRevaluedCash::rateChangedSince_data()
{
    QTest::addColumn<qint64>("euro"); // of the fee of USD 10,00 on 30.11
    QTest::addColumn<QString>("error");
    QTest::addColumn<qint64>("bank"); // 504 on 30.11 in the end
    QTest::addColumn<qint64>("gain"); // 724 on 30.11, debit-positive
    // At 1,05, the revaluation's rate, the fee is 9,52: USD 990,00 carried 952,38 − 9,52 = 942,86, what they are at
    // 1,05; 724 keeps 43,29 + 51,95.
    QTest::newRow("fee at the revaluation's rate") << qint64(952) << QString() << qint64(94286) << qint64(-9524);
    // At 1,08, the day's rate now, it is 9,26: 943,12 carried. Made again at 1,08: USD 990,00 are 916,67 against
    // 909,09 − 9,26 = 899,83, 16,84, and USD 1 200,00 of ФА 1 1 111,11 against 1 090,91, 20,20: 37,04.
    QTest::newRow("fee at the day's rate stored since")
        << qint64(926)
        << refusal(QStringLiteral("движението"), QStringLiteral("30.11.2026"), QStringLiteral("осчетоводете движението"),
                   2)
        << qint64(91667) << qint64(-3704);
}

// USD 1 000,00 on 504 at 909,09 and ФА 1 of USD 1 200,00 with VAT at 1,10 (1 090,91), revalued on 30.11 at 1,05 to
// 952,38 and 1 142,86; then the rate of 30.11 is stored anew at 1,08. The books hold the day at 1,05: a fee of the day at that rate leaves 504 there.
void TestFxRevaluedCash::rateChangedSince()
{
    QFETCH(qint64, euro);
    QFETCH(QString, error);
    QFETCH(qint64, bank);
    QFETCH(qint64, gain);
    OpenBooks b;
    dollars(b);
    ok(b.fxSale(100000, 1'100'000, QDate(2026, 11, 10)));
    const qint64 revaluation = ok(b.revalue(MonthEnd, 1'050'000)).id;
    ok(b.currencies().setRate(QStringLiteral("USD"), MonthEnd, Decimal{1'080'000}));
    const auto fee = [&] { return move(b, MonthEnd, QStringLiteral("629"), QStringLiteral("504"), euro, 1000); };

    takenOrAfterTheStorno(b, revaluation, fee, error);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(ledgerOn(b, QStringLiteral("504"), MonthEnd), bank);
    QCOMPARE(ledgerOn(b, QStringLiteral("724"), MonthEnd), gain);
    QCOMPARE(b.broken(), QString());
}

QTEST_GUILESS_MAIN(TestFxRevaluedCash)
#include "tst_fxrevaluedcash.moc"
