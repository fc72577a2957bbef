/*
 * Converts amounts and decimals between text and 64-bit counts of hundredths or millionths, and
 * multiplies and divides those counts in whole numbers, with no floating point. Both parse
 * functions go through parseFixed and report failure as an empty optional. Products, percentages
 * and currency conversions go through mulDivRound, which holds the product in 128 bits and throws
 * when the rounded result does not fit. Formatting works on the unsigned magnitude and takes the
 * sign from the original value.
 */
#include "core/money.h"

#include "core/wideint.h"

#include <QChar>
#include <QList>

#include <limits>
#include <stdexcept>

namespace tuvel {

namespace {

[[noreturn]] void overflow()
{
    throw std::overflow_error("Money multiplication overflow");
}

[[noreturn]] void divisionByZero()
{
    throw std::domain_error("Money division by zero");
}

using wide::magnitude;

// Negates in unsigned arithmetic, where wrapping is defined, so that a magnitude of 2^63 becomes
// −2^63. The caller must have checked the range first: up to 2^63 for a negative result, one less
// for a positive one.
qint64 withSign(quint64 mag, bool negative)
{
    return negative ? qint64(quint64(0) - mag) : qint64(mag);
}

// Parses a fixed-point text into a count of 10^-decimals units; empty when the text is not such a number.
std::optional<qint64> parseFixed(QStringView text, int decimals)
{
    // Must equal 10^decimals, because unit is divided by 10 once per fraction digit; the callers
    // pass 2 and 6.
    const qint64 scale = decimals == 2 ? 100 : decimals == 6 ? 1000000 : 100000;
    // The largest whole part that may still take another digit, so that the later multiplication
    // by scale plus a full fraction stays within 64 bits. With two decimals the whole part can
    // reach 92233720368547749.
    const qint64 limit = (std::numeric_limits<qint64>::max() / scale - 9) / 10;

    // ASCII digits with at most one comma or point, the usual form, read in place; anything else below.
    {
        qint64 whole = 0;
        qint64 fraction = 0;
        qint64 unit = scale;
        int separators = 0;
        int decimalsRead = 0;
        bool plain = !text.isEmpty();
        for (qsizetype i = 0; plain && i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c == u',' || c == u'.') {
                // A second separator leaves this path; the general one below then refuses the
                // text.
                plain = ++separators == 1;
            } else if (c < u'0' || c > u'9') {
                plain = false;
            } else if (separators == 0) {
                if (whole > limit)
                    return std::nullopt;
                whole = whole * 10 + (c - u'0');
            } else {
                // Excess decimals are refused, not rounded, even when they are zeros: "1,000" read
                // with two decimals gives nothing instead of being taken for a thousand.
                if (++decimalsRead > decimals)
                    return std::nullopt;
                // With two decimals "12,5" gives whole 12, unit 10 and fraction 50, hence 1250.
                unit /= 10;
                fraction += (c - u'0') * unit;
            }
        }
        // The sizes are equal only for a lone comma or point, which is no number; "5," and ",5"
        // are accepted as 500 and 50 cents.
        if (plain)
            return text.size() == separators ? std::nullopt : std::optional<qint64>(whole * scale + fraction);
    }

    QList<uint> chars;
    // Working on code points keeps a digit outside the 16-bit range in one element. Spaces and
    // apostrophes are dropped wherever they stand, without checking that they group by three.
    for (char32_t c : text.trimmed().toUcs4()) {
        if (c == 0x0020 || c == 0x00A0 || c == 0x202F || c == 0x0027)
            continue;
        chars.append(c);
    }
    if (chars.isEmpty())
        return std::nullopt;

    bool negative = false;
    // Accepts the hyphen and also U+2212, which toString() writes, so displayed amounts can be
    // read back. One sign is taken; a second fails later as a non-digit.
    if (chars.first() == 0x002D || chars.first() == 0x2212) {
        negative = true;
        chars.removeFirst();
    } else if (chars.first() == 0x002B) {
        chars.removeFirst();
    }
    if (chars.isEmpty())
        return std::nullopt;

    const qsizetype comma = chars.indexOf(uint(','));
    const qsizetype point = chars.indexOf(uint('.'));
    // "1.234,56" is refused, since neither separator is accepted as a grouping mark.
    if (comma >= 0 && point >= 0)
        return std::nullopt;
    const qsizetype sep = comma >= 0 ? comma : point;
    const QList<uint> whole = sep >= 0 ? chars.mid(0, sep) : chars;
    const QList<uint> fraction = sep >= 0 ? chars.mid(sep + 1) : QList<uint>();

    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    if (fraction.size() > decimals)
        return std::nullopt;

    auto digit = [](uint c) -> int {
        if (c >= '0' && c <= '9')
            return int(c - '0');
        // Decimal digits of other scripts count as well.
        if (QChar::category(char32_t(c)) == QChar::Number_DecimalDigit)
            return QChar::digitValue(char32_t(c));
        return -1;
    };

    qint64 value = 0;
    for (uint c : whole) {
        const int d = digit(c);
        if (d < 0 || value > limit)
            return std::nullopt;
        value = value * 10 + d;
    }
    value *= scale;

    qint64 unit = scale;
    for (uint c : fraction) {
        const int d = digit(c);
        if (d < 0)
            return std::nullopt;
        unit /= 10;
        value += d * unit;
    }
    // The value is built as a positive number within the limit, so negating it cannot overflow.
    return negative ? -value : value;
}

} // namespace

qint64 roundedDivide(qint64 numerator, qint64 divisor)
{
    if (divisor == 0)
        divisionByZero();
    // The division runs on magnitudes and the sign comes back last, which rounds both sides alike:
    // −7 ÷ 2 gives 3 with 1 left over, 1 >= 2 − 1 raises it to 4, and the result is −4.
    const quint64 n = magnitude(numerator);
    const quint64 d = magnitude(divisor);
    quint64 q = n / d;
    const quint64 rest = n % d;
    // Half or more of the divisor left over rounds away from zero; written so that it cannot overflow.
    if (rest >= d - rest)
        ++q;
    const bool negative = (numerator < 0) != (divisor < 0);
    // Only the smallest value divided by −1 passes 64 bits; −2^63 itself is a quotient by 1.
    if (q > quint64(std::numeric_limits<qint64>::max()) + (negative ? 1u : 0u))
        overflow();
    return withSign(q, negative);
}

qint64 mulDivRound(qint64 value, qint64 multiplier, qint64 divisor)
{
    if (divisor == 0)
        divisionByZero();
    // The exact product in 128 bits; only a result beyond 64 bits is refused.
    const wide::U128 product = wide::mul(magnitude(value), magnitude(multiplier));
    const bool negative = ((value < 0) != (multiplier < 0)) != (divisor < 0);
    qint64 result = 0;
    if (!wide::toSigned(wide::divRound(product, magnitude(divisor)), negative, &result))
        overflow();
    return result;
}

Money Money::operator*(Decimal factor) const
{
    // The factor counts millionths, so the product is scaled back: 1050 cents × 2.5 is 1050 ×
    // 2500000 ÷ 1000000 = 2625.
    return Money{mulDivRound(cents, factor.micros, 1000000)};
}

Money Money::percent(Decimal percentage) const
{
    // The divisor is 100 for the percent times 1000000 for the millionths: 20 % of 1234 cents is
    // 246.8, rounded to 247.
    return Money{mulDivRound(cents, percentage.micros, 100000000)};
}

QString Money::toString() const
{
    // Written digit by digit from the right: long reports show several amounts on every row.
    const quint64 m = magnitude(cents);
    // The longest text takes 26 places: 17 whole digits, 5 spaces, the comma, 2 decimals and the
    // sign.
    char16_t text[32];
    qsizetype pos = 32;
    text[--pos] = char16_t(u'0' + m % 10);
    text[--pos] = char16_t(u'0' + m / 10 % 10);
    text[--pos] = u',';
    quint64 whole = m / 100;
    int digits = 0;
    // The body runs at least once, so 5 cents become "0,05".
    do {
        if (digits > 0 && digits % 3 == 0)
            text[--pos] = u'\u00A0';
        text[--pos] = char16_t(u'0' + whole % 10);
        whole /= 10;
        ++digits;
    } while (whole > 0);
    if (cents < 0)
        text[--pos] = u'\u2212';
    return QString(reinterpret_cast<const QChar *>(text + pos), 32 - pos);
}

QString Money::toPlainString() const
{
    // The sign is taken from cents, not from the whole part, which is 0 for −5 cents: "-0.05".
    const quint64 m = magnitude(cents);
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(m / 100)
        .arg(m % 100, 2, 10, QLatin1Char('0'));
}

std::optional<Money> Money::parse(QStringView text)
{
    if (const auto v = parseFixed(text, 2))
        return Money{*v};
    return std::nullopt;
}

QString Decimal::toString() const
{
    const quint64 m = magnitude(micros);
    QString text = QString::number(m / 1000000);
    if (const quint64 frac = m % 1000000) {
        // Padded to six places before the zeros are cut, or 1050000 would read "1,5" instead of
        // "1,05". The fraction is not zero here, so the loop stops at a digit.
        QString digits = QStringLiteral("%1").arg(frac, 6, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char(',') + digits;
    }
    if (micros < 0)
        text.prepend(QChar(0x2212));
    return text;
}

namespace {

// Grouped by thousands with no-break spaces, a decimal comma, at least `places` decimals and no trailing zeros
// beyond them.
QString fixedText(Decimal value, int places)
{
    const quint64 m = magnitude(value.micros);
    const QString digits = QString::number(m / 1000000);
    QString text;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += QChar(0x00A0);
        text += digits.at(i);
    }
    QString fraction = QStringLiteral("%1").arg(m % 1000000, 6, 10, QLatin1Char('0'));
    // places is a minimum, not a cut: with 2, "000000" shrinks to "00" while "125000" keeps "125".
    while (fraction.size() > places && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += QLatin1Char(',') + fraction;
    if (value.micros < 0)
        text.prepend(QChar(0x2212));
    return text;
}

} // namespace

QString priceText(Decimal price)
{
    return fixedText(price, 2);
}

QString rateText(Decimal rate)
{
    return fixedText(rate, 4);
}

std::optional<Decimal> Decimal::parse(const QString &text)
{
    if (const auto v = parseFixed(text, 6))
        return Decimal{*v};
    return std::nullopt;
}

QString amountBoundRefusal(Money amount)
{
    return QStringLiteral("Сумата %1 EUR е твърде голяма: най-много %2 EUR.")
        .arg(amount.toString(), Money{MaxAmountCents}.toString());
}

QString sumOutOfRange()
{
    return QStringLiteral("Сборът на сумите излиза извън обхвата на числата: във файла има суми над %1 EUR, "
                          "най-голямата, която програмата приема.")
        .arg(Money{MaxAmountCents}.toString());
}

Money eurFromBgn(Money bgn)
{
    // The rate is the exact ratio 195583 ÷ 100000. A round trip may not return the same amount: 1
    // leva cent becomes 1 euro cent, which toBgn() turns into 2.
    return Money{mulDivRound(bgn.cents, 100000, 195583)};
}

Money toBgn(Money eur)
{
    return Money{mulDivRound(eur.cents, 195583, 100000)};
}

Money eurFromCurrency(Money amount, Decimal rate)
{
    // Returns before a zero rate can reach mulDivRound as a divisor and throw.
    if (rate.micros <= 0)
        return Money{};
    return Money{mulDivRound(amount.cents, 1000000, rate.micros)};
}

Money currencyFromEur(Money amount, Decimal rate)
{
    if (rate.micros <= 0)
        return Money{};
    return Money{mulDivRound(amount.cents, rate.micros, 1000000)};
}

} // namespace tuvel
