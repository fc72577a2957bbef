/*
 * Checks the money arithmetic of invoice lines: the base of one line, and the totals, VAT groups
 * and error text that computeLines gives for a list. Amounts go in as Decimal millionths and come
 * out as Money cents, so the expected values depend on where rounding happens. The line base is
 * also compared with a second computation in 128-bit integers, on chosen extremes and on random
 * input. computeLines writes its results into the lines it is given as well as into the returned
 * totals, and the tests look at both.
 */
#include "core/invoicelines.h"

#include <QtTest>

#include <QRandomGenerator>

#include <limits>
#include <optional>

using namespace tuvel;

namespace {

// Arguments are in millionths: a quantity of 1'000'000 is one piece, a price of 330'000 is 0.33,
// and a rate or discount of 20'000'000 is 20 %. The defaults describe a line at 20 % without a
// discount, so a test names only what it varies.
DocLine goods(qint64 quantityMicros, qint64 priceMicros, qint64 rateMicros = 20'000'000,
              const QString &deal = QStringLiteral("11"), qint64 discountMicros = 0)
{
    DocLine l;
    l.description = QStringLiteral("Стока");
    l.quantity = Decimal{quantityMicros};
    l.price = Decimal{priceMicros};
    l.vatRate = Decimal{rateMicros};
    l.dealCode = deal;
    l.discount = Decimal{discountMicros};
    return l;
}

#ifdef __SIZEOF_INT128__
using Wide = unsigned __int128;

// Widens before negating, because the lowest qint64 has no positive counterpart in 64 bits.
Wide wideMagnitude(qint64 v)
{
    return v < 0 ? Wide(-(__int128)v) : Wide(v);
}

// Rounds a half up. It works on magnitudes and the sign is put back at the end, so negative
// amounts round away from zero: 5'000 / 10'000 gives 1, and -0.005 becomes -1 cent. The divisors
// used here are small, so doubling the remainder cannot overflow.
Wide roundedQuotient(Wide n, Wide d)
{
    return n / d + (2 * (n % d) >= d ? 1 : 0);
}

// The line base with 128-bit steps: a millionth, the discount, the cent; empty when it does not fit.
std::optional<qint64> wideLineBase(qint64 quantity, qint64 price, qint64 discount)
{
    // 100 % in millionths of a percent.
    const qint64 hundred = 100'000'000;
    bool negative = (quantity < 0) != (price < 0);
    // Two magnitudes of at most 2^63 give at most 2^126, which fits in the unsigned 128 bits.
    Wide gross = roundedQuotient(wideMagnitude(quantity) * wideMagnitude(price), 1'000'000);
    if (discount != 0) {
        // Subtracted in 128 bits, since a very negative discount takes the difference past the
        // 64-bit range.
        const __int128 rest = (__int128)hundred - discount;
        // A discount above 100 % turns the sign of the line: 3 × 1.00 less 150 % is -1.50.
        negative = negative != (rest < 0);
        const Wide factor = rest < 0 ? Wide(-rest) : Wide(rest);
        // A product beyond 128 bits is far beyond 64 bits after both divisions.
        if (factor != 0 && gross > ~Wide(0) / factor)
            return std::nullopt;
        // Rounded to a millionth again before the step to cents. The number of roundings is part
        // of the result, so merging the divisions could change a cent.
        gross = roundedQuotient(gross * factor, Wide(hundred));
    }
    // A cent is 10'000 millionths.
    const Wide cents = roundedQuotient(gross, 10'000);
    if (cents > Wide(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    // The magnitude was held to the largest qint64, so the negation cannot overflow. The lowest
    // qint64 is therefore never a result and counts as not fitting.
    return negative ? -qint64(cents) : qint64(cents);
}

// Empty when the line base and its overflow flag agree with the reference, else what differs.
QString disagreement(qint64 quantity, qint64 price, qint64 discount)
{
    // Starts as false, so a call that fails to set the flag shows up wherever a base is expected.
    bool ok = false;
    const Money base = tuvel::lineBase(Decimal{quantity}, Decimal{price}, Decimal{discount}, &ok);
    // Where the reference has no value, the base must be 0 and the flag false, which is why
    // value_or(0) is compared.
    const std::optional<qint64> expected = wideLineBase(quantity, price, discount);
    if (ok == expected.has_value() && base.cents == expected.value_or(0))
        return {};
    // The inputs go into the text because a random case has no row name to identify it.
    return QStringLiteral("%1 x %2 less %3: %4 (ok %5), expected %6 (ok %7)")
        .arg(quantity)
        .arg(price)
        .arg(discount)
        .arg(base.cents)
        .arg(ok)
        .arg(expected.value_or(0))
        .arg(expected.has_value());
}
#endif

} // namespace

class TestInvoiceLines : public QObject {
    Q_OBJECT

private slots:
    void lineBase_data();
    void lineBase();
    void lineBaseOverflow();
    void lineBaseAgainstWideReference_data();
    void lineBaseAgainstWideReference();
    void lineBaseRandomAgainstWideReference();
    void rowChecks_data();
    void rowChecks();
    void stopsAtFirstBadRow();
    void emptyList();
    void vatSpreadOverGroup();
    void groupsByDealAndRate();
    void negativeQuantities();
    void foreignCurrency();
};

void TestInvoiceLines::lineBase_data()
{
    QTest::addColumn<qint64>("quantity");
    QTest::addColumn<qint64>("price");
    QTest::addColumn<qint64>("discount");
    QTest::addColumn<qint64>("cents");

    // 3 × 0.333333 is 999'999 millionths; less 10 % it is 899'999.1, rounded to 899'999; in cents
    // 89.9999 becomes 90.
    QTest::newRow("three steps of rounding") << qint64(3'000'000) << qint64(333'333) << qint64(10'000'000) << qint64(90);
    QTest::newRow("plain") << qint64(2'000'000) << qint64(12'500'000) << qint64(0) << qint64(2500);
    QTest::newRow("half cent up") << qint64(1'000'000) << qint64(5'000) << qint64(0) << qint64(1);
    QTest::newRow("half cent down, negative") << qint64(-1'000'000) << qint64(5'000) << qint64(0) << qint64(-1);
    QTest::newRow("just under half a cent") << qint64(1'000'000) << qint64(4'999) << qint64(0) << qint64(0);
    QTest::newRow("fractional quantity") << qint64(1'500'000) << qint64(1'010'000) << qint64(0) << qint64(152); // 1.515
    QTest::newRow("full discount") << qint64(5'000'000) << qint64(10'000'000) << qint64(100'000'000) << qint64(0);
    QTest::newRow("discount 12.5%") << qint64(1'000'000) << qint64(10'000'000) << qint64(12'500'000) << qint64(875);
}

void TestInvoiceLines::lineBase()
{
    QFETCH(qint64, quantity);
    QFETCH(qint64, price);
    QFETCH(qint64, discount);
    QFETCH(qint64, cents);
    bool ok = false;
    // The qualified name is needed: inside the class, lineBase is the test slot, which hides the
    // function.
    QCOMPARE(tuvel::lineBase(Decimal{quantity}, Decimal{price}, Decimal{discount}, &ok).cents, cents);
    QVERIFY(ok);
    QCOMPARE(tuvel::lineBase(Decimal{quantity}, Decimal{price}, Decimal{discount}).cents, cents);
}

void TestInvoiceLines::lineBaseOverflow()
{
    const qint64 max = std::numeric_limits<qint64>::max();
    // Starts as true, so the overflow must clear it.
    bool ok = true;
    QCOMPARE(tuvel::lineBase(Decimal{max}, Decimal{max}, Decimal{0}, &ok).cents, qint64(0));
    QVERIFY(!ok);
    // The flag is optional even when the base does not fit; the result is then 0, the same as for
    // a line worth nothing.
    QCOMPARE(tuvel::lineBase(Decimal{max}, Decimal{max}, Decimal{0}, nullptr).cents, qint64(0));
    // The flag is set again on the next good call.
    QCOMPARE(tuvel::lineBase(Decimal{1'000'000}, Decimal{1'000'000}, Decimal{0}, &ok).cents, qint64(100));
    QVERIFY(ok);
}

void TestInvoiceLines::lineBaseAgainstWideReference_data()
{
    QTest::addColumn<qint64>("quantity");
    QTest::addColumn<qint64>("price");
    QTest::addColumn<qint64>("discount");
    const qint64 max = std::numeric_limits<qint64>::max();
    // Bases that fit although quantity × price in millionths does not.
    QTest::newRow("large quantity and price") << qint64(4'000'000'000'000) << qint64(4'000'000'000'000) << qint64(0);
    // Half of the largest price, about 4.6×10^18 millionths, still fits, though the raw product is
    // far beyond 64 bits.
    QTest::newRow("max price, small quantity") << qint64(500'000) << max << qint64(0);
    // 10'000 pieces cancel the 10'000 millionths of a cent, so the base is exactly the largest
    // qint64 in cents, the last value that fits.
    QTest::newRow("max price and quantity 10000") << qint64(10'000'000'000) << max << qint64(0);
    // One piece more exceeds the limit, so 0 and a false flag are expected.
    QTest::newRow("just beyond") << qint64(10'001'000'000) << max << qint64(0);
    // Twice the limit before the discount and exactly the limit after 50 %, so overflow may be
    // judged only on the final cents.
    QTest::newRow("discount brings it back") << qint64(20'000'000'000) << max << qint64(50'000'000);
    QTest::newRow("discount over 100 %") << qint64(3'000'000) << qint64(1'000'000) << qint64(150'000'000);
    QTest::newRow("negative discount") << qint64(1'000'000) << max / 4 << qint64(-100'000'000);
    // 100 % less the lowest qint64 does not fit in 64 bits, yet the base is only about 9.2×10^12
    // cents and must be computed.
    QTest::newRow("smallest discount") << qint64(1'000'000) << qint64(1'000'000) << std::numeric_limits<qint64>::min();
    QTest::newRow("negative quantity") << qint64(-10'000'000'000) << max << qint64(10'000'000);
}

void TestInvoiceLines::lineBaseAgainstWideReference()
{
#ifdef __SIZEOF_INT128__
    QFETCH(qint64, quantity);
    QFETCH(qint64, price);
    QFETCH(qint64, discount);
    QCOMPARE(disagreement(quantity, price, discount), QString());
#else
    // Skipped and not passed, so the report shows that the comparison did not run.
    QSKIP("needs a compiler with a 128-bit integer for the reference");
#endif
}

void TestInvoiceLines::lineBaseRandomAgainstWideReference()
{
#ifdef __SIZEOF_INT128__
    // The fixed seed lets a failing case be repeated.
    QRandomGenerator random(1217);
    for (int i = 0; i < 20000; ++i) {
        // Shifting by a random number of bits spreads the values over all sizes, where plain
        // 64-bit draws would nearly all be huge. A shift of at least 1 keeps the magnitude within
        // qint64 before the sign is applied.
        const auto draw = [&random](int minShift) {
            return qint64(random.generate64() >> random.bounded(minShift, 64)) * (random.bounded(2) ? 1 : -1);
        };
        const qint64 quantity = draw(1);
        const qint64 price = draw(1);
        // A third of the draws have no discount. Of the rest, half stay below 2^34 millionths,
        // near enough to 100 % to give plausible results, and half may have any size.
        const qint64 discount = random.bounded(3) == 0 ? 0 : random.bounded(2) ? draw(30) : draw(1);
        QCOMPARE(disagreement(quantity, price, discount), QString());
    }
#else
    QSKIP("needs a compiler with a 128-bit integer for the reference");
#endif
}

void TestInvoiceLines::rowChecks_data()
{
    QTest::addColumn<DocLine>("line");
    QTest::addColumn<QString>("error");

    DocLine blank = goods(1'000'000, 1'000'000);
    blank.description = QStringLiteral("  \t ");
    QTest::newRow("blank description") << blank << QStringLiteral("Ред 1: въведете какво се продава или купува.");
    QTest::newRow("zero quantity") << goods(0, 1'000'000) << QStringLiteral("Ред 1: въведете количество.");
    QTest::newRow("negative price") << goods(1'000'000, -1) << QStringLiteral("Ред 1: цената не може да е отрицателна.");
    // One millionth above the limit; the row with exactly 100 % further down is accepted, so the
    // limit itself belongs to the range.
    QTest::newRow("discount above 100%") << goods(1'000'000, 1'000'000, 20'000'000, {}, 100'000'001)
                                         << QStringLiteral("Ред 1: отстъпката е от 0 до 100 %.");
    QTest::newRow("negative discount") << goods(1'000'000, 1'000'000, 20'000'000, {}, -1)
                                       << QStringLiteral("Ред 1: отстъпката е от 0 до 100 %.");
    QTest::newRow("rate above 100%") << goods(1'000'000, 1'000'000, 100'000'001)
                                     << QStringLiteral("Ред 1: невалидна ставка на ДДС.");
    QTest::newRow("negative rate") << goods(1'000'000, 1'000'000, -1) << QStringLiteral("Ред 1: невалидна ставка на ДДС.");
    QTest::newRow("overflow") << goods(std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max())
                              << QStringLiteral("Ред 1: стойността е твърде голяма.");
    QTest::newRow("rate 0% accepted") << goods(1'000'000, 1'000'000, 0) << QString();
    QTest::newRow("rate 100% accepted") << goods(1'000'000, 1'000'000, 100'000'000) << QString();
    QTest::newRow("discount 100% accepted") << goods(1'000'000, 1'000'000, 20'000'000, {}, 100'000'000) << QString();
    QTest::newRow("price 0 accepted") << goods(1'000'000, 0) << QString();
}

void TestInvoiceLines::rowChecks()
{
    QFETCH(DocLine, line);
    QFETCH(QString, error);
    // Not const, because computeLines fills in the base and VAT of the lines.
    QList<DocLine> lines{line};
    const LineTotals t = computeLines(lines, Decimal{0});
    QCOMPARE(t.error, error);
    if (error.isEmpty()) {
        QCOMPARE(t.vat, lines[0].vat);
        // With a single line, the group's VAT and the line's VAT are the same percentage of the
        // same base, so no difference is left to spread.
        QCOMPARE(t.vat, lines[0].base.percent(line.vatRate));
    }
}

// Bases are added row by row, while VAT comes only after every row has passed. After an error the
// totals therefore hold the rows before the bad one, with VAT 0. The third row is bad too, but
// only the first fault is reported.
void TestInvoiceLines::stopsAtFirstBadRow()
{
    DocLine second = goods(1'000'000, 1'000'000);
    second.description.clear();
    QList<DocLine> lines{goods(2'000'000, 10'000'000), second, goods(0, 1)};
    lines[0].vat = Money{999}; // stale value from an earlier run
    const LineTotals t = computeLines(lines, Decimal{0});
    QCOMPARE(t.error, QStringLiteral("Ред 2: въведете какво се продава или купува."));
    QCOMPARE(lines[0].base.cents, qint64(2000));
    // The old 999 must be cleared even though the VAT step is not reached, or a caller would show
    // a stale amount.
    QCOMPARE(lines[0].vat.cents, qint64(0));
    QCOMPARE(t.base.cents, qint64(2000));
    QCOMPARE(t.vat.cents, qint64(0));
    QCOMPARE(t.groups.size(), 1);
    QCOMPARE(t.groups[0].vat.cents, qint64(0));
}

void TestInvoiceLines::emptyList()
{
    QList<DocLine> lines;
    const LineTotals t = computeLines(lines, Decimal{1'080'000});
    QCOMPARE(t.error, QStringLiteral("Въведете поне един ред."));
    QCOMPARE(t.base.cents, qint64(0));
    QVERIFY(t.groups.isEmpty());
}

void TestInvoiceLines::vatSpreadOverGroup()
{
    // Three lines of 0.33: the group's VAT is 20 % of 0.99 = 0.20, not 3 × 0.07.
    QList<DocLine> lines{goods(1'000'000, 330'000), goods(1'000'000, 330'000), goods(1'000'000, 330'000)};
    const LineTotals t = computeLines(lines, Decimal{0});
    QCOMPARE(t.error, QString());
    QCOMPARE(t.base.cents, qint64(99));
    QCOMPARE(t.vat.cents, qint64(20));
    QCOMPARE(lines[0].vat.cents, qint64(7));
    QCOMPARE(lines[1].vat.cents, qint64(7));
    // Each line alone is 6.6, rounded to 7, together 21 against the group's 20. The last line of
    // the group takes the difference of -1.
    QCOMPARE(lines[2].vat.cents, qint64(6));
    // With an exchange rate of 0 the document has no foreign currency, and the currency amounts
    // stay 0.
    QCOMPARE(t.fxBase.cents, qint64(0));
    QCOMPARE(t.fxVat.cents, qint64(0));
    for (const DocLine &l : lines) {
        QCOMPARE(l.base.cents, qint64(33));
        QCOMPARE(l.fxBase.cents, qint64(0));
        QCOMPARE(l.fxVat.cents, qint64(0));
    }
}

void TestInvoiceLines::groupsByDealAndRate()
{
    // Lines of one group do not stand next to each other here, so grouping has to go by deal code
    // and rate together, not by neighbouring rows. The groups come in the order of their first
    // line.
    QList<DocLine> lines{
        goods(1'000'000, 330'000, 20'000'000, QStringLiteral("11")), // A
        goods(1'000'000, 1'050'000, 9'000'000, QStringLiteral("11")), // B: same deal, other rate
        goods(1'000'000, 330'000, 20'000'000, QStringLiteral("12")), // C: same rate, other deal
        goods(1'000'000, 330'000, 20'000'000, QStringLiteral("11")), // A
        goods(1'000'000, 1'050'000, 9'000'000, QStringLiteral("11")), // B
    };
    const LineTotals t = computeLines(lines, Decimal{0});
    QCOMPARE(t.error, QString());
    QCOMPARE(t.groups.size(), 3);

    QCOMPARE(t.groups[0].dealCode, QStringLiteral("11"));
    QCOMPARE(t.groups[0].vatRate.micros, qint64(20'000'000));
    QCOMPARE(t.groups[0].base.cents, qint64(66));
    QCOMPARE(t.groups[0].vat.cents, qint64(13)); // 13.2
    QCOMPARE(t.groups[1].vatRate.micros, qint64(9'000'000));
    QCOMPARE(t.groups[1].base.cents, qint64(210));
    QCOMPARE(t.groups[1].vat.cents, qint64(19)); // 18.9, while each line alone is 9.45 → 9
    QCOMPARE(t.groups[2].dealCode, QStringLiteral("12"));
    QCOMPARE(t.groups[2].vat.cents, qint64(7));

    QCOMPARE(lines[0].vat.cents, qint64(7));
    // Two lines of 6.6 round to 7 each, 14 against the group's 13, so the later line gives up one
    // cent.
    QCOMPARE(lines[3].vat.cents, qint64(6));
    QCOMPARE(lines[1].vat.cents, qint64(9));
    // The difference can also be added: 9 + 9 is one short of 19, so the last line gets 10.
    QCOMPARE(lines[4].vat.cents, qint64(10));
    QCOMPARE(lines[2].vat.cents, qint64(7));

    QCOMPARE(t.base.cents, qint64(66 + 210 + 33));
    QCOMPARE(t.vat.cents, qint64(13 + 19 + 7));
    qint64 lineVat = 0;
    for (const DocLine &l : lines)
        lineVat += l.vat.cents;
    // The lines must add up to the total to the cent, which is the purpose of spreading the
    // difference.
    QCOMPARE(lineVat, t.vat.cents);
}

void TestInvoiceLines::negativeQuantities()
{
    // A credit note: the VAT is negative and rounds away from zero.
    QList<DocLine> lines{goods(-1'000'000, 330'000), goods(-2'000'000, 330'000)};
    const LineTotals t = computeLines(lines, Decimal{0});
    QCOMPARE(t.error, QString());
    QCOMPARE(t.base.cents, qint64(-99));
    QCOMPARE(t.vat.cents, qint64(-20));
    // -6.6 and -13.2 round to -7 and -13, which already make the group's -20, so nothing is
    // spread.
    QCOMPARE(lines[0].vat.cents, qint64(-7));
    QCOMPARE(lines[1].vat.cents, qint64(-13));
}

void TestInvoiceLines::foreignCurrency()
{
    // USD at 1.08 per euro.
    QList<DocLine> lines{goods(1'000'000, 10'800'000), goods(1'000'000, 1'000'000), goods(3'000'000, 1'000'000)};
    const LineTotals t = computeLines(lines, Decimal{1'080'000});
    QCOMPARE(t.error, QString());
    // The price is in the foreign currency: 10.80 is kept as fxBase, and base is its value in
    // euro, 10.80 / 1.08 = 10.00.
    QCOMPARE(lines[0].fxBase.cents, qint64(1080));
    QCOMPARE(lines[0].base.cents, qint64(1000));
    QCOMPARE(lines[1].fxBase.cents, qint64(100));
    QCOMPARE(lines[1].base.cents, qint64(93)); // 92.59
    QCOMPARE(lines[2].base.cents, qint64(278)); // 277.78
    QCOMPARE(t.fxBase.cents, qint64(1480));
    // The sum of the converted lines, 1000 + 93 + 278. Converting the total of 14.80 at once would
    // give 1370 and no longer match the lines.
    QCOMPARE(t.base.cents, qint64(1371));
    // The VAT of each currency is computed on its own group total.
    QCOMPARE(t.vat.cents, qint64(274)); // 274.2
    QCOMPARE(t.fxVat.cents, qint64(296));
    QCOMPARE(lines[0].vat.cents + lines[1].vat.cents + lines[2].vat.cents, qint64(274));
    // Spread separately from the euro VAT: 216 + 20 + 60 already equals 296, while the euro
    // amounts need a cent taken off.
    QCOMPARE(lines[0].fxVat.cents + lines[1].fxVat.cents + lines[2].fxVat.cents, qint64(296));
    QCOMPARE(lines[0].fxVat.cents, qint64(216));
    QCOMPARE(lines[1].fxVat.cents, qint64(20));
    QCOMPARE(lines[2].fxVat.cents, qint64(60));
    QCOMPARE(lines[0].vat.cents, qint64(200));
    QCOMPARE(lines[1].vat.cents, qint64(19)); // 18.6
    QCOMPARE(lines[2].vat.cents, qint64(55)); // 55.6 → 56, less the group difference of 1
    QCOMPARE(t.groups.size(), 1);
    QCOMPARE(t.groups[0].fxBase.cents, qint64(1480));
    QCOMPARE(t.groups[0].fxVat.cents, qint64(296));
}

// Runs without an application object, which this pure arithmetic does not need.
QTEST_APPLESS_MAIN(TestInvoiceLines)
#include "tst_invoicelines.moc"
