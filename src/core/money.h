#pragma once

#include <QString>
#include <QtGlobal>

#include <compare>
#include <optional>

namespace tuvel {

// numerator ÷ divisor rounded half away from zero, for every sign of either. Throws std::domain_error ("Money
// division by zero") for a divisor of 0, and std::overflow_error ("Money multiplication overflow") for the one
// quotient past 64 bits, −2^63 ÷ −1.
qint64 roundedDivide(qint64 numerator, qint64 divisor);

// value × multiplier ÷ divisor rounded half away from zero, without forming the full product, for every sign of
// each. Throws std::domain_error ("Money division by zero") for a divisor of 0, and std::overflow_error ("Money
// multiplication overflow") for a result past 64 bits (−2^63 included).
qint64 mulDivRound(qint64 value, qint64 multiplier, qint64 divisor);

// A count of millionths: quantities, prices, coefficients and rates (1 = 1,000,000),
// percentages as the percentage itself (20 % = 20,000,000), exchange rates as units per 1 €.
struct Decimal {
    qint64 micros = 0;

    friend constexpr bool operator==(Decimal, Decimal) = default;
    friend constexpr auto operator<=>(Decimal, Decimal) = default;

    // "1,95583", "−1,5", "20": decimal comma, no grouping, no trailing zeros.
    QString toString() const;
    // Accepts up to 6 decimals with a comma or a point; never throws.
    static std::optional<Decimal> parse(const QString &text);
};

// An amount as a count of euro cents.
struct Money {
    qint64 cents = 0;

    friend constexpr bool operator==(Money, Money) = default;
    friend constexpr auto operator<=>(Money, Money) = default;

    constexpr Money operator+(Money other) const { return Money{cents + other.cents}; }
    constexpr Money operator-(Money other) const { return Money{cents - other.cents}; }
    constexpr Money operator-() const { return Money{-cents}; }
    constexpr Money &operator+=(Money other) { cents += other.cents; return *this; }
    constexpr Money &operator-=(Money other) { cents -= other.cents; return *this; }

    // Multiplied by a plain number; throws std::overflow_error.
    Money operator*(Decimal factor) const;
    // The given percentage of the amount (20 % = 20,000,000); throws std::overflow_error.
    Money percent(Decimal percentage) const;

    // "1 234 567,89" with no-break spaces, a decimal comma and the minus sign U+2212.
    QString toString() const;
    // "-1234567.89" for files read by other programs.
    QString toPlainString() const;
    // Accepts up to 2 decimals with a comma or a point and common thousand separators; never throws.
    static std::optional<Money> parse(QStringView text);
};

// A price with at least two decimals and every finer place it has: "150,00", "1 742,50", "0,125".
QString priceText(Decimal price);
// An exchange rate with at least four decimals: "1,1000", "1,95583".
QString rateText(Decimal rate);

// The largest amount, in cents, that a document line, an imported line or a stock value may carry: eleven whole
// digits (99 999 999 999,99 EUR), past any real sum of a company's year. Totals of a year then stay within the
// fifteen digits that spreadsheets hold exactly, and over 900,000 such amounts sum within 64 bits.
inline constexpr qint64 MaxAmountCents = 9'999'999'999'999;
// Whether the amount is within MaxAmountCents either way.
constexpr bool withinAmountBound(qint64 cents)
{
    return cents <= MaxAmountCents && cents >= -MaxAmountCents;
}
// The refusal of an amount past the bound: "Сумата 1 000 000 000 000,00 EUR е твърде голяма: най-много
// 99 999 999 999,99 EUR."
QString amountBoundRefusal(Money amount);
// Why a sum cannot be had: it passes 64 bits, which amounts within the bound never do.
QString sumOutOfRange();

// Leva cents to euro cents at the fixed rate 1.95583.
Money eurFromBgn(Money bgn);
// Euro cents to leva cents at the fixed rate 1.95583, rounded half away from zero.
Money toBgn(Money eur);

// Cents of a foreign currency to euro cents; rate = units per 1 €; 0 for a rate of 0 or below.
Money eurFromCurrency(Money amount, Decimal rate);
// Euro cents to cents of a foreign currency; rate = units per 1 €; 0 for a rate of 0 or below.
Money currencyFromEur(Money amount, Decimal rate);

} // namespace tuvel
