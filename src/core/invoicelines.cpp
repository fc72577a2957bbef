/*
 * Prices document lines in cents and sums them by deal code and VAT rate. `computeLines` checks
 * and prices each row through `rowError` and `lineBase`, converts it when there is an exchange
 * rate, and adds it to its group. A second pass works out the VAT, which needs the finished group
 * bases, and shares it among the group's lines. The VAT of the lines therefore adds up to that of
 * their group, and the groups' to the totals.
 */
#include "core/invoicelines.h"

#include "core/wideint.h"

namespace tuvel {

namespace {

constexpr qint64 Hundred = 100'000'000; // 100 % in millionths

// The message of the first failing check of a row, or an empty text.
QString rowError(const DocLine &line, Money *base)
{
    if (line.description.trimmed().isEmpty())
        return QStringLiteral("въведете какво се продава или купува.");
    // A negative quantity is allowed and gives a negative base; zero alone is refused.
    if (line.quantity.micros == 0)
        return QStringLiteral("въведете количество.");
    if (line.price.micros < 0)
        return QStringLiteral("цената не може да е отрицателна.");
    if (line.discount.micros < 0 || line.discount.micros > Hundred)
        return QStringLiteral("отстъпката е от 0 до 100 %.");
    if (line.vatRate.micros < 0 || line.vatRate.micros > Hundred)
        return QStringLiteral("невалидна ставка на ДДС.");
    bool ok = true;
    *base = lineBase(line.quantity, line.price, line.discount, &ok);
    if (!ok)
        return QStringLiteral("стойността е твърде голяма.");
    return {};
}

} // namespace

Money lineBase(const Decimal &quantity, const Decimal &price, const Decimal &discount, bool *ok)
{
    using wide::magnitude;
    // The three roundings work on exact 128-bit magnitudes, so only a base that does not fit is refused.
    bool fits = true;
    // Quantity × price in millionths of the currency, rounded to a millionth.
    wide::U128 gross = wide::divRound(wide::mul(magnitude(quantity.micros), magnitude(price.micros)), 1'000'000);
    // The magnitudes carry no sign, so it is kept apart and put back by `toSigned` at the end.
    bool negative = (quantity.micros < 0) != (price.micros < 0);
    if (discount.micros != 0) {
        // 100 % less the discount, as a magnitude and a sign.
        const bool above = discount.micros > Hundred;
        // A discount of 10 % leaves 90,000,000 and one of −10 % gives 110,000,000. Above 100 % the
        // excess is kept and the sign flips.
        const quint64 rest = above                  ? quint64(discount.micros) - quint64(Hundred)
                             : discount.micros >= 0 ? quint64(Hundred - discount.micros)
                                                    : quint64(Hundred) + magnitude(discount.micros);
        negative = negative != above;
        // gross = whole × 100 % + part: whole × rest is exact, only part × rest ÷ 100 % rounds.
        quint64 part = 0;
        // `part` is below 100 %, so its share is no larger than `rest` and fits the low half used
        // below. For 2.5 × 3.99 less 10 %, gross is 9,975,000, the share is 8,977,500, and the
        // base is 898 cents.
        const wide::U128 whole = wide::divMod(gross, quint64(Hundred), &part);
        const wide::U128 partShare = wide::divRound(wide::mul(part, rest), quint64(Hundred));
        fits = wide::mul(whole, rest, &gross) && wide::add(gross, partShare.lo, &gross);
    }
    qint64 cents = 0;
    if (fits)
        fits = wide::toSigned(wide::divRound(gross, 10'000), negative, &cents);
    if (ok)
        *ok = fits;
    return Money{fits ? cents : 0};
}

LineTotals computeLines(QList<DocLine> &lines, const Decimal &fxRate)
{
    LineTotals totals;
    if (lines.isEmpty()) {
        totals.error = QStringLiteral("Въведете поне един ред.");
        return totals;
    }

    // Which group each line belongs to.
    QList<qsizetype> groupOf;
    groupOf.reserve(lines.size());

    for (qsizetype i = 0; i < lines.size(); ++i) {
        DocLine &line = lines[i];
        Money amount;
        const QString message = rowError(line, &amount);
        // Earlier rows already hold their bases with zero VAT and `totals` holds partial sums, so
        // `error` has to be read before any figure.
        if (!message.isEmpty()) {
            totals.error = QStringLiteral("Ред %1: %2").arg(QString::number(i + 1), message);
            return totals;
        }
        // Each row is converted on its own and the euro totals add the converted cents, so they
        // match the lines shown, not one conversion of the foreign total.
        if (fxRate.micros > 0) {
            line.fxBase = amount;
            line.base = eurFromCurrency(amount, fxRate);
        } else {
            line.base = amount;
            line.fxBase = Money{0};
        }
        line.vat = Money{0};
        line.fxVat = Money{0};

        qsizetype g = 0;
        while (g < totals.groups.size()
               && !(totals.groups[g].dealCode == line.dealCode && totals.groups[g].vatRate == line.vatRate))
            ++g;
        if (g == totals.groups.size()) {
            LineTotals::Group group;
            group.dealCode = line.dealCode;
            group.vatRate = line.vatRate;
            totals.groups.append(group);
        }
        groupOf.append(g);
        LineTotals::Group &group = totals.groups[g];
        group.base += line.base;
        group.fxBase += line.fxBase;
        totals.base += line.base;
        totals.fxBase += line.fxBase;
    }

    for (qsizetype g = 0; g < totals.groups.size(); ++g) {
        LineTotals::Group &group = totals.groups[g];
        group.vat = group.base.percent(group.vatRate);
        group.fxVat = group.fxBase.percent(group.vatRate);

        // VAT is computed once on the group's base; the last line takes the rounding difference.
        Money vatSum;
        Money fxVatSum;
        // A group exists because some line opened it, so `last` is a valid index after the loop.
        qsizetype last = -1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (groupOf[i] != g)
                continue;
            DocLine &line = lines[i];
            line.vat = line.base.percent(group.vatRate);
            line.fxVat = line.fxBase.percent(group.vatRate);
            vatSum += line.vat;
            fxVatSum += line.fxVat;
            last = i;
        }
        // With rounding to the nearest cent, three bases of 0.33 at 20 % give 0.07 each, 0.21
        // together, while the group's 0.99 gives 0.20; the last line drops to 0.06.
        lines[last].vat += group.vat - vatSum;
        lines[last].fxVat += group.fxVat - fxVatSum;

        totals.vat += group.vat;
        totals.fxVat += group.fxVat;
    }
    return totals;
}

} // namespace tuvel
