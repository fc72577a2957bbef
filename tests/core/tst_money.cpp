/*
 * Checks 64-bit fixed-point money arithmetic: division with rounding half away from zero,
 * multiply-then-divide, currency conversion, and text formatting and parsing. Qt Test runs each
 * test slot once per row of the slot with the same name plus _data, so column names and types must
 * match what the test fetches. Helpers turn overflow exceptions into comparable values: a message
 * text, or an empty optional that can be set against a 128-bit computation. Amounts are raw
 * integers throughout, hundredths for Money and millionths for Decimal, so Decimal{500000} is 0.5.
 * No state is shared between the tests.
 */
#include "core/money.h"

#include <QtTest>

#include <QRandomGenerator>

#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>

using namespace tuvel;

namespace {

// The two ends of the range are uneven: the magnitude of MinI64 is 2^63, one more than MaxI64, so
// it cannot be negated in 64 bits. Many edge rows below rest on that difference.
const qint64 MaxI64 = std::numeric_limits<qint64>::max();
const qint64 MinI64 = std::numeric_limits<qint64>::min();

// Returns the message of the overflow error, or an empty string when the call yields a number, so
// comparing with the expected message also fails if nothing was thrown. A std::domain_error from a
// zero divisor is not caught here and reaches the caller.
QString overflowText(qint64 v, qint64 m, qint64 d)
{
    try {
        mulDivRound(v, m, d);
    } catch (const std::overflow_error &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

#ifdef __SIZEOF_INT128__
// value × multiplier ÷ divisor with a 128-bit product, rounded half away from zero; empty when the
// result does not fit in 64 bits (-2^63 included).
std::optional<qint64> wideReference(qint64 v, qint64 m, qint64 d)
{
    // The chained inequalities act as an exclusive or over the three sign tests: an odd number of
    // negative operands makes the result negative. Zero counts as non-negative, and a negated zero
    // is still zero.
    const bool negative = ((v < 0) != (m < 0)) != (d < 0);
    // The operand is widened before it is negated, because -(-2^63) does not exist in 64 bits. The
    // magnitude is then at most 2^63.
    const unsigned __int128 mv = v < 0 ? (unsigned __int128)(-(__int128)v) : (unsigned __int128)v;
    const unsigned __int128 mm = m < 0 ? (unsigned __int128)(-(__int128)m) : (unsigned __int128)m;
    const unsigned __int128 md = d < 0 ? (unsigned __int128)(-(__int128)d) : (unsigned __int128)d;
    // Two magnitudes of at most 2^63 multiply to at most 2^126, so the product cannot wrap. The
    // divisor must not be zero, since nothing here checks it.
    const unsigned __int128 product = mv * mm;
    unsigned __int128 q = product / md;
    // Comparing twice the remainder with the divisor finds a half without fractions: 7 × 1 / 2
    // leaves quotient 3 and remainder 1, and 2 >= 2 raises it to 4. Working on magnitudes makes
    // this rounding go away from zero for both signs.
    if (2 * (product % md) >= md)
        ++q;
    // The limit applies to the magnitude before the sign is put back, so 2^63 is refused for
    // negative results as well. It must come before the narrowing casts below.
    if (q > (unsigned __int128)MaxI64)
        return std::nullopt;
    return negative ? -qint64(q) : qint64(q);
}
#endif

// One row per sign of each operand ("+−+": value, multiplier, divisor) of a case given by its magnitudes, with the
// magnitude of the exact fraction rounded half away from zero; the multiplier is left out for a quotient.
void addSigned(const char *name, qint64 v, qint64 m, qint64 d, qint64 expected, bool quotient)
{
    // The bits of the counter choose the signs: bit 0 the value, bit 1 the multiplier, bit 2 the
    // divisor; a quotient has no multiplier sign, so its divisor takes bit 1. For 7 × 1 / 2 = 4,
    // signs = 5 gives −7, 1, −2 and the expected product of signs, +4.
    for (int signs = 0; signs < (quotient ? 4 : 8); ++signs) {
        const qint64 sv = signs & 1 ? -1 : 1;
        const qint64 sm = quotient ? 1 : (signs & 2 ? -1 : 1);
        const qint64 sd = signs & (quotient ? 2 : 4) ? -1 : 1;
        const auto sign = [](qint64 s) { return s < 0 ? QStringLiteral("−") : QStringLiteral("+"); };
        const QString tag = QString::fromUtf8(name) + QLatin1Char(' ') + sign(sv) + (quotient ? QString() : sign(sm))
                            + sign(sd);
        // Four values are streamed even for a quotient, so each table using this helper needs four
        // columns in this order. Magnitudes must be non-negative and fit in qint64, or the sign
        // products would be wrong or overflow.
        QTest::newRow(qPrintable(tag)) << sv * v << sm * m << sd * d << sv * sm * sd * expected;
    }
}

// Maps an overflow to an empty optional, the same form wideReference uses for a result that does
// not fit, so that the two can be compared directly. Other exceptions pass through.
std::optional<qint64> computed(qint64 v, qint64 m, qint64 d)
{
    try {
        return mulDivRound(v, m, d);
    } catch (const std::overflow_error &) {
        return std::nullopt;
    }
}

} // namespace

// Test slots that share a name with a function under test hide it inside the class, which is why
// those calls are written with the tuvel:: qualifier.
class TestMoney : public QObject {
    Q_OBJECT

private slots:
    // Rows that tell rounding half away from zero from plain truncation: −2/3 must give −1, where
    // integer division gives 0. Here −2^63 is a valid result (min/1), while mulDivRound refuses
    // the same value in overflowIsRaised.
    void roundedDivide_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<qint64>("d");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("5/2") << qint64(5) << qint64(2) << qint64(3);
        QTest::newRow("-5/2") << qint64(-5) << qint64(2) << qint64(-3);
        QTest::newRow("1/3") << qint64(1) << qint64(3) << qint64(0);
        QTest::newRow("2/3") << qint64(2) << qint64(3) << qint64(1);
        QTest::newRow("-2/3") << qint64(-2) << qint64(3) << qint64(-1);
        QTest::newRow("min/1") << MinI64 << qint64(1) << MinI64;
        QTest::newRow("min/2") << MinI64 << qint64(2) << MinI64 / 2;
        QTest::newRow("max/max") << MaxI64 << MaxI64 << qint64(1);
    }
    void roundedDivide()
    {
        QFETCH(qint64, n);
        QFETCH(qint64, d);
        QFETCH(qint64, expected);
        QCOMPARE(tuvel::roundedDivide(n, d), expected);
    }

    // Every sign of numerator and divisor gives the exact fraction rounded half away from zero.
    void roundedDivideSigns_data()
    {
        QTest::addColumn<qint64>("n");
        // This column is not fetched by the test; it is declared because addSigned streams a
        // multiplier into each row.
        QTest::addColumn<qint64>("m");
        QTest::addColumn<qint64>("d");
        QTest::addColumn<qint64>("expected");
        addSigned("7/2 = 3,5", 7, 1, 2, 4, true);
        addSigned("1/3 = 0,33", 1, 1, 3, 0, true);
        addSigned("2/3 = 0,67", 2, 1, 3, 1, true);
        addSigned("149/100 = 1,49", 149, 1, 100, 1, true);
        addSigned("150/100 = 1,5", 150, 1, 100, 2, true);
        // 102 564 000 / 10 256 = 10 000,39
        addSigned("credit note's share", 102564000, 1, 10256, 10000, true);
        // (2^63 − 1) / 2 = 4 611 686 018 427 387 903,5
        addSigned("max / 2", MaxI64, 1, 2, 4611686018427387904, true);
        addSigned("max / max", MaxI64, 1, MaxI64, 1, true);
        // 2^62 / (2^63 − 1) is a hair over one half, 2^62 − 1 a hair under.
        addSigned("2^62 / max", qint64(1) << 62, 1, MaxI64, 1, true);
        // Twice 2^62 − 1 is 2^63 − 2, one below the divisor, so this rounds to 0, while twice 2^62
        // is 2^63, one above it, and rounds to 1. That doubled value no longer fits in qint64, so
        // the pair also covers a half test done by doubling.
        addSigned("(2^62 − 1) / max", (qint64(1) << 62) - 1, 1, MaxI64, 0, true);
        // Rows with −2^63 are written by hand, since addSigned builds signs from a positive
        // magnitude and +2^63 cannot be stored.
        QTest::newRow("min / −2^63") << MinI64 << qint64(1) << MinI64 << qint64(1);
        QTest::newRow("max / −2^63") << MaxI64 << qint64(1) << MinI64 << qint64(-1);
        QTest::newRow("2^62 / −2^63 = −0,5") << (qint64(1) << 62) << qint64(1) << MinI64 << qint64(-1);
    }
    void roundedDivideSigns()
    {
        QFETCH(qint64, n);
        QFETCH(qint64, d);
        QFETCH(qint64, expected);
        QCOMPARE(tuvel::roundedDivide(n, d), expected);
    }

    void mulDivRoundSigns_data()
    {
        QTest::addColumn<qint64>("v");
        QTest::addColumn<qint64>("m");
        QTest::addColumn<qint64>("d");
        QTest::addColumn<qint64>("expected");
        // A credit note's 120,00 USD over its partner lines of 85,47 and 17,09 EUR (102,56):
        // 12 000 × 8 547 / 10 256 = 10 000,39.
        addSigned("credit note's share", 12000, 8547, 10256, 10000, false);
        addSigned("7 × 1 / 2 = 3,5", 7, 1, 2, 4, false);
        addSigned("5 × 3 / 10 = 1,5", 5, 3, 10, 2, false);
        addSigned("7 × 2 / 10 = 1,4", 7, 2, 10, 1, false);
        addSigned("1 × 1 / 3", 1, 1, 3, 0, false);
        addSigned("2 × 1 / 3", 2, 1, 3, 1, false);
        // Products past 64 bits: (2^63 − 1) × 10^6 / 10^6, and (2^62 − 1) × 6 / 4 = 6 917 529 027 641 081 854,5.
        addSigned("max × 10^6 / 10^6", MaxI64, 1000000, 1000000, MaxI64, false);
        addSigned("(2^62 − 1) × 6 / 4", (qint64(1) << 62) - 1, 6, 4, 6917529027641081855, false);
        // (2^63 − 1)² / (2^63 − 1) and (2^63 − 1) × 3 / (2^63 − 1) stay exact.
        addSigned("max × max / max", MaxI64, MaxI64, MaxI64, MaxI64, false);
        addSigned("max × 3 / max", MaxI64, 3, MaxI64, 3, false);
        // The product is 2^64 − 2, and divided by 2^63 it falls just short of 2, so it rounds to
        // −2.
        QTest::newRow("a divisor of −2^63") << MaxI64 << qint64(2) << MinI64 << qint64(-2);
        // An operand of −2^63 is accepted as long as the result fits: −2^63 × −1 / −2^63 is −1.
        QTest::newRow("−2^63 over itself") << MinI64 << qint64(-1) << MinI64 << qint64(-1);
    }
    void mulDivRoundSigns()
    {
        QFETCH(qint64, v);
        QFETCH(qint64, m);
        QFETCH(qint64, d);
        QFETCH(qint64, expected);
        QCOMPARE(tuvel::mulDivRound(v, m, d), expected);
    }

    // A result past 64 bits is refused, a division by zero too; neither gives a number.
    void refusedDivisions()
    {
        // Dividing −2^63 by −1 gives +2^63, one past MaxI64. For roundedDivide the same case is
        // checked by exception type alone, without the message.
        QCOMPARE(overflowText(MinI64, 1, -1), QStringLiteral("Money multiplication overflow"));
        QCOMPARE(overflowText(MaxI64, 3, -2), QStringLiteral("Money multiplication overflow"));
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, tuvel::roundedDivide(MinI64, -1));
        QVERIFY_THROWS_EXCEPTION(std::domain_error, tuvel::roundedDivide(1, 0));
        // A zero numerator does not excuse a zero divisor: 0/0 is a domain error, just like 1/0,
        // and so is a zero value in mulDivRound.
        QVERIFY_THROWS_EXCEPTION(std::domain_error, tuvel::roundedDivide(0, 0));
        QVERIFY_THROWS_EXCEPTION(std::domain_error, tuvel::mulDivRound(1, 1, 0));
        QVERIFY_THROWS_EXCEPTION(std::domain_error, tuvel::mulDivRound(0, -5, 0));
    }

    void mulDivRound_data()
    {
        QTest::addColumn<qint64>("v");
        QTest::addColumn<qint64>("m");
        QTest::addColumn<qint64>("d");
        QTest::addColumn<qint64>("expected");
        // The direct product is far beyond 64 bits although the result is MaxI64 itself, so a
        // plain v * m followed by a division would fail here.
        QTest::newRow("fits by split") << MaxI64 << qint64(1000000) << qint64(1000000) << MaxI64;
        QTest::newRow("fits by split, negative") << -MaxI64 << qint64(1000000) << qint64(1000000) << -MaxI64;
        QTest::newRow("negative multiplier") << qint64(7) << qint64(-1) << qint64(2) << qint64(-4);
        QTest::newRow("both negative") << qint64(-7) << qint64(-1) << qint64(2) << qint64(4);
        // 1 000 001 × 3 / 2 is 1 500 001,5, which goes up to 1 500 002.
        QTest::newRow("remainder rounding") << qint64(1000001) << qint64(3) << qint64(2) << qint64(1500002);
        QTest::newRow("zero") << qint64(0) << MaxI64 << qint64(1) << qint64(0);
        QTest::newRow("min times zero") << MinI64 << qint64(0) << qint64(1) << qint64(0);
    }
    void mulDivRound()
    {
        QFETCH(qint64, v);
        QFETCH(qint64, m);
        QFETCH(qint64, d);
        QFETCH(qint64, expected);
        QCOMPARE(tuvel::mulDivRound(v, m, d), expected);
    }

    void overflowIsRaised_data()
    {
        QTest::addColumn<qint64>("v");
        QTest::addColumn<qint64>("m");
        QTest::addColumn<qint64>("d");
        QTest::newRow("2^62 x 4") << (qint64(1) << 62) << qint64(4000000) << qint64(1000000);
        QTest::newRow("partial product") << MaxI64 << MaxI64 << qint64(3);
        // 2^62 × −2 is exactly −2^63. qint64 could hold it, but mulDivRound must refuse it; the
        // next row asks the same of −2^63 × 1 / 1.
        QTest::newRow("result is -2^63") << (qint64(1) << 62) << qint64(-2) << qint64(1);
        QTest::newRow("min times one") << MinI64 << qint64(1) << qint64(1);
        QTest::newRow("sum of parts") << MaxI64 << qint64(3) << qint64(2);
    }
    void overflowIsRaised()
    {
        QFETCH(qint64, v);
        QFETCH(qint64, m);
        QFETCH(qint64, d);
        QCOMPARE(overflowText(v, m, d), QStringLiteral("Money multiplication overflow"));
    }

    // Results that fit are never refused, whatever the partial products; checked against a 128-bit reference.
    void agreesWithWideReference_data()
    {
        QTest::addColumn<qint64>("v");
        QTest::addColumn<qint64>("m");
        QTest::addColumn<qint64>("d");
        // The product is about 2 × 10^19, over the 64-bit limit of about 9,22 × 10^18, yet the
        // result is only 19 999 980 000 000. No expected column is needed, because the reference
        // computes the answer for each row.
        QTest::newRow("999 999 cents x 20 000 000") << qint64(999999) << qint64(20000000000000) << qint64(1000000);
        QTest::newRow("1 000 000 cents x 20 000 000") << qint64(1000000) << qint64(20000000000000) << qint64(1000000);
        QTest::newRow("large remainder, percent") << qint64(99999999) << MaxI64 / 1000 << qint64(100000000);
        QTest::newRow("remainder times max") << qint64(999999) << MaxI64 << qint64(1000000);
        QTest::newRow("negative, large remainder") << qint64(-999999) << qint64(20000000000000) << qint64(1000000);
        QTest::newRow("max divisor") << MaxI64 << MaxI64 << MaxI64;
        QTest::newRow("min over two") << MinI64 << qint64(1) << qint64(2);
        QTest::newRow("half of max divisor") << MaxI64 / 2 + 1 << qint64(1) << MaxI64;
        // Multiplying by 1,000001 pushes MaxI64 out of range, so both sides must come back empty.
        QTest::newRow("just beyond") << MaxI64 << qint64(1000001) << qint64(1000000);
    }
    void agreesWithWideReference()
    {
#ifdef __SIZEOF_INT128__
        QFETCH(qint64, v);
        QFETCH(qint64, m);
        QFETCH(qint64, d);
        // Two empty optionals compare equal, so an agreed refusal passes, while a refusal on one
        // side alone fails.
        QCOMPARE(computed(v, m, d), wideReference(v, m, d));
#else
        QSKIP("needs a compiler with a 128-bit integer for the reference");
#endif
    }
    void randomAgainstWideReference()
    {
#ifdef __SIZEOF_INT128__
        // The fixed seed repeats the same draws on each run, so a failing triple can be
        // reproduced.
        QRandomGenerator random(20261217);
        const qint64 divisors[] = {1, 3, 100, 10256, 195583, 1000000, 100000000, 1200000000, 36500000000};
        for (int i = 0; i < 20000; ++i) {
            // Magnitudes of every size, so both fitting and overflowing results are common.
            const qint64 v = qint64(random.generate64() >> random.bounded(1, 64)) * (random.bounded(2) ? 1 : -1);
            // The upper bound of bounded is exclusive, so the shift is 1 to 63 and at least the
            // top bit is cleared. The cast therefore stays non-negative and the sign factor cannot
            // overflow; −2^63 itself is not drawn and is left to the table rows.
            const qint64 m = qint64(random.generate64() >> random.bounded(1, 64)) * (random.bounded(2) ? 1 : -1);
            // The table holds no zero, which keeps domain errors out of the comparison. The cast
            // to int selects the int overload of bounded.
            const qint64 d = divisors[random.bounded(int(std::size(divisors)))] * (random.bounded(2) ? 1 : -1);
            QCOMPARE(computed(v, m, d), wideReference(v, m, d));
        }
#else
        QSKIP("needs a compiler with a 128-bit integer for the reference");
#endif
    }

    void multiplyAndPercent()
    {
        // Percent divides by a further hundred: 1000 × 20 000 000 / 100 000 000 = 200, that is 20
        // % of 10,00. The next two rows take 10 % of 5 cents, a half cent that rounds away from
        // zero.
        QCOMPARE(Money{1000}.percent(Decimal{20000000}), Money{200});
        QCOMPARE(Money{5}.percent(Decimal{10000000}), Money{1});
        QCOMPARE(Money{-5}.percent(Decimal{10000000}), Money{-1});
        QCOMPARE(Money{100} * Decimal{500000}, Money{50});
        QCOMPARE(Money{1} * Decimal{500000}, Money{1});
        QCOMPARE(Money{-1} * Decimal{500000}, Money{-1});
        QCOMPARE(Money{3} * Decimal{500000}, Money{2});
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, Money{MaxI64} * Decimal{2000000});
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, Money{MaxI64}.percent(Decimal{200000000}));
        // The raw product 999 999 × 2 × 10^13 exceeds 64 bits, but the result fits and must not be
        // refused.
        QCOMPARE(Money{999999} * Decimal{20000000000000}, Money{19999980000000});
    }

    void plainArithmetic()
    {
        // 150 + 50 − 25 leaves 175, and adding 25 and taking 200 ends at a default Money, which
        // has to be zero.
        Money a{150};
        a += Money{50};
        a -= Money{25};
        QCOMPARE(a, Money{175});
        QCOMPARE(-a, Money{-175});
        QCOMPARE(a + Money{25} - Money{200}, Money{});
        QVERIFY(Money{-1} < Money{});
        QVERIFY(Decimal{1} > Decimal{});
    }

    void conversions_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<qint64>("rate");
        QTest::addColumn<qint64>("expected");
        // The expected values follow amount × 100 000 / 195 583. A string literal may fill the
        // QString column, as Qt Test converts it while streaming.
        QTest::newRow("bgn 195583") << "bgn" << qint64(195583) << qint64(0) << qint64(100000);
        QTest::newRow("bgn 100") << "bgn" << qint64(100) << qint64(0) << qint64(51);
        QTest::newRow("bgn 1") << "bgn" << qint64(1) << qint64(0) << qint64(1);
        QTest::newRow("bgn -1") << "bgn" << qint64(-1) << qint64(0) << qint64(-1);
        QTest::newRow("bgn 5") << "bgn" << qint64(5) << qint64(0) << qint64(3);
        // 50 000 euro cents correspond to 97 791,5, so the amounts on either side, giving about 49
        // 999,74 and 50 000,26, both round to 50 000.
        QTest::newRow("bgn 97791") << "bgn" << qint64(97791) << qint64(0) << qint64(50000);
        QTest::newRow("bgn 97792") << "bgn" << qint64(97792) << qint64(0) << qint64(50000);
        QTest::newRow("bgn max") << "bgn" << MaxI64 << qint64(0) << qint64(4715835239696075736);
        QTest::newRow("bgn min") << "bgn" << MinI64 << qint64(0) << qint64(-4715835239696075737);
        // Converting to euro divides by the rate: 10 800 / 1,08 = 10 000. The other direction
        // multiplies: 100 × 1,95583 = 195,583, rounded to 196.
        QTest::newRow("usd to eur") << "from" << qint64(10800) << qint64(1080000) << qint64(10000);
        QTest::newRow("eur to bgn") << "to" << qint64(100) << qint64(1955830) << qint64(196);
        // A zero or negative rate yields zero money in both directions instead of an exception, so
        // callers cannot tell it from a true zero result.
        QTest::newRow("from, zero rate") << "from" << qint64(10800) << qint64(0) << qint64(0);
        QTest::newRow("from, negative rate") << "from" << qint64(10800) << qint64(-1) << qint64(0);
        QTest::newRow("to, zero rate") << "to" << qint64(10800) << qint64(0) << qint64(0);
        QTest::newRow("to, negative rate") << "to" << qint64(10800) << qint64(-1080000) << qint64(0);
    }
    void conversions()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, amount);
        QFETCH(qint64, rate);
        QFETCH(qint64, expected);
        // The rate is ignored for "bgn", and any kind other than "bgn" or "from" runs
        // currencyFromEur, so a mistyped kind in a row would test that function.
        Money result;
        if (kind == QLatin1String("bgn"))
            result = eurFromBgn(Money{amount});
        else if (kind == QLatin1String("from"))
            result = eurFromCurrency(Money{amount}, Decimal{rate});
        else
            result = currencyFromEur(Money{amount}, Decimal{rate});
        QCOMPARE(result.cents, expected);
    }

    void conversionOverflow()
    {
        // A rate of Decimal{1} is one millionth, so dividing by it multiplies the amount by a
        // million.
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, eurFromCurrency(Money{MaxI64}, Decimal{1}));
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, currencyFromEur(Money{MaxI64}, Decimal{2000000}));
    }

    void moneyText_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("plain");
        // The display form groups thousands with no-break spaces and uses a decimal comma and
        // U+2212 as minus; the plain form has no grouping, a point and an ASCII hyphen.
        QTest::newRow("grouped") << qint64(123456789) << QStringLiteral("1\u00A0234\u00A0567,89")
                                 << QStringLiteral("1234567.89");
        // The whole part of −5 cents is 0, which carries no sign, so the minus has to come from
        // the amount itself.
        QTest::newRow("negative cents") << qint64(-5) << QStringLiteral("\u22120,05") << QStringLiteral("-0.05");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0,00") << QStringLiteral("0.00");
        QTest::newRow("thousand") << qint64(100000) << QStringLiteral("1\u00A0000,00") << QStringLiteral("1000.00");
        QTest::newRow("hundreds, no group") << qint64(99999) << QStringLiteral("999,99") << QStringLiteral("999.99");
        QTest::newRow("negative grouped") << qint64(-1234567) << QStringLiteral("\u221212\u00A0345,67")
                                          << QStringLiteral("-12345.67");
        // The magnitude of this amount does not fit in qint64, so formatting must not simply
        // negate it.
        QTest::newRow("smallest") << MinI64 << QStringLiteral("\u221292\u00A0233\u00A0720\u00A0368\u00A0547\u00A0758,08")
                                  << QStringLiteral("-92233720368547758.08");
    }
    void moneyText()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, display);
        QFETCH(QString, plain);
        QCOMPARE(Money{cents}.toString(), display);
        QCOMPARE(Money{cents}.toPlainString(), plain);
    }

    void decimalText_data()
    {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("display");
        // Trailing zeros of the fraction are dropped, together with the comma when nothing is
        // left, unlike Money, which keeps two decimals. Decimals are not grouped either.
        QTest::newRow("20") << qint64(20000000) << QStringLiteral("20");
        QTest::newRow("leva rate") << qint64(1955830) << QStringLiteral("1,95583");
        QTest::newRow("small") << qint64(500) << QStringLiteral("0,0005");
        QTest::newRow("negative") << qint64(-1500000) << QStringLiteral("\u22121,5");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0");
        QTest::newRow("no grouping") << qint64(1234567000000) << QStringLiteral("1234567");
    }
    void decimalText()
    {
        QFETCH(qint64, micros);
        QFETCH(QString, display);
        QCOMPARE(Decimal{micros}.toString(), display);
    }

    void parseMoney_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("space group") << QStringLiteral("1 234,56") << true << qint64(123456);
        QTest::newRow("apostrophe group") << QStringLiteral("1'000.00") << true << qint64(100000);
        QTest::newRow("minus sign") << QStringLiteral("\u221212,5") << true << qint64(-1250);
        QTest::newRow("hyphen-minus") << QStringLiteral("-12,5") << true << qint64(-1250);
        QTest::newRow("plus") << QStringLiteral("+3") << true << qint64(300);
        QTest::newRow("leading zeros") << QStringLiteral("007") << true << qint64(700);
        QTest::newRow("no integer part") << QStringLiteral(",5") << true << qint64(50);
        QTest::newRow("no fraction") << QStringLiteral("5,") << true << qint64(500);
        QTest::newRow("nbsp and trim") << QStringLiteral("  1\u00A0000\u00A0000,5 ") << true << qint64(100000050);
        QTest::newRow("narrow nbsp") << QStringLiteral("1\u202F000") << true << qint64(100000);
        QTest::newRow("spaces") << QStringLiteral("1 000 000,5") << true << qint64(100000050);
        QTest::newRow("arabic-indic three") << QStringLiteral("\u0663") << true << qint64(300);
        // With the largest fraction, 92233720368547749,99 becomes 9 223 372 036 854 774 999 cents,
        // still below MaxI64. The limit lies on the whole part: 92233720368547750 is refused
        // although its cents would fit.
        QTest::newRow("17 digits max") << QStringLiteral("92233720368547749") << true << qint64(9223372036854774900);
        QTest::newRow("17 digits max, fraction") << QStringLiteral("92233720368547749,99") << true
                                                 << qint64(9223372036854774999);
        QTest::newRow("17 digits, negative") << QStringLiteral("-92233720368547749") << true
                                             << qint64(-9223372036854774900);
        QTest::newRow("above the limit") << QStringLiteral("92233720368547750") << false << qint64(0);
        QTest::newRow("18 digits") << QStringLiteral("100000000000000000") << false << qint64(0);
        // Extra decimals are refused, not rounded, and a comma together with a point is refused
        // rather than read as grouping.
        QTest::newRow("three decimals") << QStringLiteral("12,345") << false << qint64(0);
        QTest::newRow("comma and point") << QStringLiteral("1.234,56") << false << qint64(0);
        QTest::newRow("two commas") << QStringLiteral("1,2,3") << false << qint64(0);
        QTest::newRow("currency sign") << QStringLiteral("\u20AC5") << false << qint64(0);
        QTest::newRow("lone minus") << QStringLiteral("-") << false << qint64(0);
        QTest::newRow("lone minus sign") << QStringLiteral("\u2212") << false << qint64(0);
        QTest::newRow("lone plus") << QStringLiteral("+") << false << qint64(0);
        // Input without a single digit gives no value, not zero, whether it is empty, blank, or
        // just a sign or a comma.
        QTest::newRow("empty") << QString() << false << qint64(0);
        QTest::newRow("blank") << QStringLiteral(" \u00A0 ") << false << qint64(0);
        QTest::newRow("lone comma") << QStringLiteral(",") << false << qint64(0);
        QTest::newRow("double sign") << QStringLiteral("--5") << false << qint64(0);
        QTest::newRow("sign after digits") << QStringLiteral("5-") << false << qint64(0);
        QTest::newRow("letter") << QStringLiteral("12a") << false << qint64(0);
        QTest::newRow("exponent") << QStringLiteral("1e3") << false << qint64(0);
    }
    void parseMoney()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, cents);
        const auto parsed = Money::parse(text);
        // A failed QCOMPARE leaves the test function, so the dereference below is reached only
        // when the optional holds a value. For refused texts the cents column is not compared.
        QCOMPARE(parsed.has_value(), ok);
        if (ok)
            QCOMPARE(parsed->cents, cents);
    }

    void parseDecimal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("micros");
        QTest::newRow("one millionth") << QStringLiteral("0,000001") << true << qint64(1);
        QTest::newRow("seven decimals") << QStringLiteral("0,0000001") << false << qint64(0);
        QTest::newRow("20") << QStringLiteral("20") << true << qint64(20000000);
        QTest::newRow("leva rate") << QStringLiteral("1.95583") << true << qint64(1955830);
        QTest::newRow("negative") << QStringLiteral("\u22121,5") << true << qint64(-1500000);
        // The same kind of limit applies in millionths: this text gives 9 223 372 036 849 999 999,
        // and the next whole number, 9223372036850, is refused. A seventh decimal is refused even
        // though it is tiny.
        QTest::newRow("12 digits max") << QStringLiteral("9223372036849,999999") << true
                                       << qint64(9223372036849999999);
        QTest::newRow("above the limit") << QStringLiteral("9223372036850") << false << qint64(0);
        QTest::newRow("lone point") << QStringLiteral(".") << false << qint64(0);
    }
    void parseDecimal()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, micros);
        const auto parsed = Decimal::parse(text);
        QCOMPARE(parsed.has_value(), ok);
        if (ok)
            QCOMPARE(parsed->micros, micros);
    }

    void textRoundTrip()
    {
        // Both text forms must parse back to the same cents, so the parser has to accept the
        // no-break spaces and U+2212 that toString writes. The last amount is the largest one
        // parseMoney accepts, since MaxI64 can be formatted but not parsed.
        for (qint64 c : {qint64(0), qint64(1), qint64(-99), qint64(123456789), qint64(9223372036854774999)}) {
            QCOMPARE(Money::parse(Money{c}.toString())->cents, c);
            QCOMPARE(Money::parse(Money{c}.toPlainString())->cents, c);
        }
        for (qint64 m : {qint64(1), qint64(-1955830), qint64(20000000)})
            QCOMPARE(Decimal::parse(Decimal{m}.toString())->micros, m);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and must be complete by then.
QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
