/*
 * Checks loan and accrual arithmetic against fixed figures in whole cents: the interest of one
 * period, an amount spread over calendar months, and repayment plans of the annuity, linear and
 * bullet kinds. The test slots share no state, so they can run alone or in another order. They
 * pass literal amounts and dates to free functions of tuvel and compare the returned rows. The
 * common thread is rounding: parts are rounded one by one, and the last takes what is left so that
 * the sum stays exact.
 */
#include "core/schedule.h"

#include <QtTest>

#include <stdexcept>

using namespace tuvel;

namespace {

// A rate is percent times a million: 12000000 means 12 % a year, or 1 % a month.
const Decimal Rate12{12000000};

QDate d(int y, int m, int day) { return QDate(y, m, day); }

// Adds up the principal column alone. Over a complete plan it must equal the loan to the cent,
// whatever was rounded on the way.
qint64 principalSum(const QList<Instalment> &rows)
{
    qint64 sum = 0;
    for (const Instalment &r : rows)
        sum += r.principal.cents;
    return sum;
}

} // namespace

class TestSchedule : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this with periodInterest by the _data suffix and runs that slot once per row,
    // so the two names have to change together.
    void periodInterest_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<qint64>("rate");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<int>("basis");
        QTest::addColumn<qint64>("expected");
        // The dates lie two months apart, yet one month of interest is due: the Month basis takes
        // a twelfth of a year whatever the dates. 1,000,000 × 12 % ÷ 12 = 10,000.
        QTest::newRow("month") << qint64(1000000) << qint64(12000000) << d(2025, 1, 1) << d(2025, 3, 1)
                               << int(DayBasis::Month) << qint64(10000);
        // 50 × 1 % is exactly half a cent and goes up to 1. The null dates show that the Month
        // basis does not need them.
        QTest::newRow("month, rounded half up") << qint64(50) << qint64(12000000) << QDate() << QDate()
                                                << int(DayBasis::Month) << qint64(1);
        QTest::newRow("act360, 30 days") << qint64(1000000) << qint64(12000000) << d(2025, 1, 1) << d(2025, 1, 31)
                                         << int(DayBasis::Act360) << qint64(10000);
        // 1,000,000 × 12 % × 31 ÷ 365 = 10,191.78, rounded to 10,192.
        QTest::newRow("act365, 31 days") << qint64(1000000) << qint64(12000000) << d(2025, 1, 1) << d(2025, 2, 1)
                                         << int(DayBasis::Act365) << qint64(10192);
        // An end before the start earns nothing rather than a negative amount.
        QTest::newRow("act365, backwards") << qint64(1000000) << qint64(12000000) << d(2025, 2, 1) << d(2025, 1, 1)
                                           << int(DayBasis::Act365) << qint64(0);
        QTest::newRow("zero rate") << qint64(1000000) << qint64(0) << d(2025, 1, 1) << d(2025, 2, 1)
                                   << int(DayBasis::Month) << qint64(0);
        QTest::newRow("negative rate") << qint64(1000000) << qint64(-5) << d(2025, 1, 1) << d(2025, 2, 1)
                                       << int(DayBasis::Act360) << qint64(0);
        QTest::newRow("zero amount") << qint64(0) << qint64(12000000) << d(2025, 1, 1) << d(2025, 2, 1)
                                     << int(DayBasis::Act360) << qint64(0);
    }
    void periodInterest()
    {
        QFETCH(qint64, amount);
        QFETCH(qint64, rate);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(int, basis);
        QFETCH(qint64, expected);
        // The qualifier is needed: inside the class the plain name finds this slot, which hides
        // the free function. The basis travels through the table as an int and is cast back here.
        QCOMPARE(tuvel::periodInterest(Money{amount}, Decimal{rate}, from, to, DayBasis(basis)).cents, expected);
    }

    void periodInterestTooLarge()
    {
        // The interest itself, about 2.3 × 10^16 cents, would fit a qint64, but amount times rate,
        // 2^60 × 12,000,000, exceeds 64 bits. The caller must get an exception, not a wrapped
        // figure.
        QVERIFY_THROWS_EXCEPTION(std::overflow_error,
                                 tuvel::periodInterest(Money{qint64(1) << 60}, Rate12, d(2025, 1, 1), d(2025, 3, 1),
                                                       DayBasis::Act360));
    }

    void spreadExample()
    {
        // The last argument chooses the split: false gives each month touched an equal share, true
        // weighs the months by their days, both ends included.
        const auto byMonths = spreadOverMonths(Money{100000}, d(2025, 1, 15), d(2025, 3, 14), false);
        QCOMPARE(byMonths.size(), 3);
        QCOMPARE(byMonths[0].from, d(2025, 1, 15));
        QCOMPARE(byMonths[0].to, d(2025, 1, 31));
        QCOMPARE(byMonths[1].from, d(2025, 2, 1));
        QCOMPARE(byMonths[1].to, d(2025, 2, 28));
        QCOMPARE(byMonths[2].from, d(2025, 3, 1));
        QCOMPARE(byMonths[2].to, d(2025, 3, 14));
        QCOMPARE(byMonths[0].amount.cents, 33333);
        QCOMPARE(byMonths[1].amount.cents, 33333);
        QCOMPARE(byMonths[2].amount.cents, 33334);

        const auto byDays = spreadOverMonths(Money{100000}, d(2025, 1, 15), d(2025, 3, 14), true);
        QCOMPARE(byDays.size(), 3);
        // The period has 17 + 28 + 14 = 59 days. 100,000 × 17 ÷ 59 = 28,813.56 gives 28,814 and 28
        // days give 47,458. The last month gets the remaining 23,728, although 14 days alone would
        // round to 23,729.
        QCOMPARE(byDays[0].amount.cents, 28814);
        QCOMPARE(byDays[1].amount.cents, 47458);
        QCOMPARE(byDays[2].amount.cents, 23728);
    }

    void spreadEdges()
    {
        const auto inside = spreadOverMonths(Money{12345}, d(2025, 2, 3), d(2025, 2, 20), false);
        QCOMPARE(inside.size(), 1);
        QCOMPARE(inside[0].amount.cents, 12345);
        QCOMPARE(inside[0].from, d(2025, 2, 3));
        QCOMPARE(inside[0].to, d(2025, 2, 20));

        const auto oneDay = spreadOverMonths(Money{777}, d(2024, 2, 29), d(2024, 2, 29), true);
        QCOMPARE(oneDay.size(), 1);
        QCOMPARE(oneDay[0].amount.cents, 777);

        // Across a year end; negative totals round away from zero and still add up.
        const auto negative = spreadOverMonths(Money{-100}, d(2024, 11, 1), d(2025, 1, 31), false);
        QCOMPARE(negative.size(), 3);
        QCOMPARE(negative[0].amount.cents, -33);
        QCOMPARE(negative[1].amount.cents, -33);
        QCOMPARE(negative[2].amount.cents, -34);
        QCOMPARE(negative[2].from, d(2025, 1, 1));

        // A reversed range or a null date at either end gives an empty list, not an exception.
        QVERIFY(spreadOverMonths(Money{100}, d(2025, 3, 1), d(2025, 2, 1), false).isEmpty());
        QVERIFY(spreadOverMonths(Money{100}, QDate(), d(2025, 2, 1), true).isEmpty());
        QVERIFY(spreadOverMonths(Money{100}, d(2025, 3, 1), QDate(), true).isEmpty());
    }

    void annuityExample()
    {
        const auto rows = repaymentSchedule(Money{1000000}, Rate12, d(2025, 1, 1), d(2025, 2, 1), 12,
                                            RepaymentMethod::Annuity, DayBasis::Month);
        // The size is compared first because a failed QCOMPARE leaves the slot, so rows[11] is not
        // read past the end.
        QCOMPARE(rows.size(), 12);
        QCOMPARE(rows[0].no, 1);
        QCOMPARE(rows[0].due, d(2025, 2, 1));
        QCOMPARE(rows[0].interest.cents, 10000);
        QCOMPARE(rows[0].principal.cents, 78849);
        QCOMPARE(rows[0].balance.cents, 921151);
        QCOMPARE(rows[1].interest.cents, 9212);
        QCOMPARE(rows[1].principal.cents, 79637);
        // The level payment is 88,848.79, rounded to 88,849. The last row is left out: it repays
        // the remaining 87,967 plus 880 interest, 88,847 in all.
        for (int i = 0; i < 11; ++i)
            QCOMPARE(rows[i].principal.cents + rows[i].interest.cents, 88849);
        QCOMPARE(rows[11].no, 12);
        QCOMPARE(rows[11].due, d(2026, 1, 1));
        QCOMPARE(rows[11].interest.cents, 880);
        QCOMPARE(rows[11].principal.cents, 87967);
        QCOMPARE(rows[11].balance.cents, 0);
        QCOMPARE(principalSum(rows), 1000000);
    }

    void linearExample()
    {
        const auto rows = repaymentSchedule(Money{1000000}, Rate12, d(2025, 1, 1), d(2025, 2, 1), 12,
                                            RepaymentMethod::Linear, DayBasis::Month);
        QCOMPARE(rows.size(), 12);
        for (int i = 0; i < 11; ++i)
            QCOMPARE(rows[i].principal.cents, 83333);
        QCOMPARE(rows[0].interest.cents, 10000);
        QCOMPARE(rows[1].interest.cents, 9167); // 916,667 × 1 %
        // Eleven parts of 83,333 make 916,663, which leaves 83,337 for the last.
        QCOMPARE(rows[11].principal.cents, 83337);
        QCOMPARE(rows[11].balance.cents, 0);
    }

    void bullet()
    {
        const auto rows = repaymentSchedule(Money{1000000}, Rate12, d(2025, 1, 1), d(2025, 2, 1), 3,
                                            RepaymentMethod::Bullet, DayBasis::Month);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].principal.cents, 0);
        QCOMPARE(rows[1].principal.cents, 0);
        QCOMPARE(rows[2].principal.cents, 1000000);
        for (const Instalment &r : rows)
            QCOMPARE(r.interest.cents, 10000);
        QCOMPARE(rows[1].balance.cents, 1000000);
        QCOMPARE(rows[2].balance.cents, 0);
    }

    void annuityAtZeroRate()
    {
        // The annuity formula divides by 1 − (1 + r)^−n, which is 0 at a zero rate, so this case
        // needs equal parts instead.
        const auto rows = repaymentSchedule(Money{1000}, Decimal{0}, d(2025, 1, 1), d(2025, 2, 1), 3,
                                            RepaymentMethod::Annuity, DayBasis::Act365);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].principal.cents, 333);
        QCOMPARE(rows[1].principal.cents, 333);
        QCOMPARE(rows[2].principal.cents, 334);
        for (const Instalment &r : rows)
            QCOMPARE(r.interest.cents, 0);
    }

    void actualDays()
    {
        // First period of 334 days: its interest is above the payment, so nothing is repaid.
        const auto rows = repaymentSchedule(Money{1000000}, Rate12, d(2025, 1, 1), d(2025, 12, 1), 12,
                                            RepaymentMethod::Annuity, DayBasis::Act360);
        QCOMPARE(rows[0].interest.cents, 111333);
        // The full interest of 111,333 is still charged against a payment of 88,849. Principal
        // stops at 0, so the balance does not grow.
        QCOMPARE(rows[0].principal.cents, 0);
        QCOMPARE(rows[0].balance.cents, 1000000);
        QCOMPARE(rows[1].due, d(2026, 1, 1));
        QCOMPARE(rows[1].interest.cents, 10333); // 31 days
        QCOMPARE(rows[1].principal.cents, 88849 - 10333);
        QCOMPARE(principalSum(rows), 1000000);

        const auto same = repaymentSchedule(Money{1000000}, Rate12, d(2025, 1, 31), d(2025, 1, 31), 3,
                                            RepaymentMethod::Linear, DayBasis::Act365);
        QCOMPARE(same[0].interest.cents, 0);
        // Due dates count from the first one: 31 January, 28 February, 31 March.
        QCOMPARE(same[1].due, d(2025, 2, 28));
        // Stepping from the previous due date would give 28 March here.
        QCOMPARE(same[2].due, d(2025, 3, 31));
        QCOMPARE(same[1].interest.cents, 6137); // 666,667 × 28 days × 12 % ÷ 365
    }

    void singleInstalment()
    {
        // The one row is both first and last, so it repays everything.
        const auto rows = repaymentSchedule(Money{50000}, Rate12, d(2025, 1, 1), d(2025, 2, 1), 1,
                                            RepaymentMethod::Bullet, DayBasis::Month);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].principal.cents, 50000);
        QCOMPARE(rows[0].interest.cents, 500);
        QCOMPARE(rows[0].balance.cents, 0);
    }

    void badArguments()
    {
        const auto m = RepaymentMethod::Annuity;
        // Unusable arguments give an empty plan: no instalments, a loan of zero or less, a null
        // date, or a first due date before the start. Equal dates are accepted, as actualDays
        // shows.
        QVERIFY(repaymentSchedule(Money{100}, Rate12, d(2025, 1, 1), d(2025, 2, 1), 0, m, DayBasis::Month).isEmpty());
        QVERIFY(repaymentSchedule(Money{0}, Rate12, d(2025, 1, 1), d(2025, 2, 1), 3, m, DayBasis::Month).isEmpty());
        QVERIFY(repaymentSchedule(Money{-1}, Rate12, d(2025, 1, 1), d(2025, 2, 1), 3, m, DayBasis::Month).isEmpty());
        QVERIFY(repaymentSchedule(Money{100}, Rate12, QDate(), d(2025, 2, 1), 3, m, DayBasis::Month).isEmpty());
        QVERIFY(repaymentSchedule(Money{100}, Rate12, d(2025, 1, 1), QDate(), 3, m, DayBasis::Month).isEmpty());
        QVERIFY(repaymentSchedule(Money{100}, Rate12, d(2025, 2, 2), d(2025, 2, 1), 3, m, DayBasis::Month).isEmpty());
    }
};

// Builds a main with QCoreApplication, so no display is needed. The moc include below it is
// required because the Q_OBJECT class lives in a .cpp file.
QTEST_GUILESS_MAIN(TestSchedule)
#include "tst_schedule.moc"
