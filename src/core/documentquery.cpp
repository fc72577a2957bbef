/*
 * Turns a line of search text into a set of conditions and tests documents against them. parse()
 * splits the text at whitespace and offers each token to a fixed series of readings: user, period,
 * period range, amount range, compared amount, plain decimal amount. A token that no reading
 * accepts becomes a word, so no input is refused. matches() then checks the stored conditions one
 * group after another and stops at the first that fails.
 */
#include "core/documentquery.h"

#include <QRegularExpression>

#include <array>

namespace tuvel {

namespace {

struct Patterns {
    QRegularExpression month{QStringLiteral("^(\\d{1,2})\\.(\\d{4})$")};
    QRegularExpression day{QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$")};
    QRegularExpression year{QStringLiteral("^(\\d{4})\\s*г\\.?$")};
    // The fraction is required: "12,50" is an amount at once, while "1250" stays a word that
    // matches() tries first as text and then as an amount. One or two decimals also keep "3.20"
    // apart from the month "3.2024".
    QRegularExpression decimalAmount{QStringLiteral("^\\d+[,.]\\d{1,2}$")};
    QRegularExpression digits{QStringLiteral("^\\d+$")};
};

// Built once, on first use; \d stays ASCII because the Unicode option is not set.
const Patterns &patterns()
{
    static const Patterns p;
    return p;
}

// The op numbers are those of DocumentQuery::Amount and of the switch in holds(); parse() also
// writes 1 and 2 directly for a range, so all of these must change together.
struct Prefix {
    QLatin1String text;
    qint32 op;
};

// The two-character signs must stand first, because parse() stops at the first prefix that fits:
// with ">" ahead of ">=", the token ">=50" would leave "=50" to be read as the amount.
constexpr std::array<Prefix, 5> Prefixes{{{QLatin1String(">="), 1},
                                           {QLatin1String("<="), 2},
                                           {QLatin1String(">"), 3},
                                           {QLatin1String("<"), 4},
                                           {QLatin1String("="), 0}}};

bool anyLineEquals(const Document &document, Money amount)
{
    for (const EntryLine &line : document.lines) {
        if (line.amount == amount)
            return true;
    }
    return false;
}

bool holds(const DocumentQuery::Amount &condition, const Document &document, Money total)
{
    // Only equality looks at the entry lines as well; the other comparisons concern the total
    // alone. An unknown op fails its condition, and with it the document.
    switch (condition.op) {
    case 0:
        return total == condition.value || anyLineEquals(document, condition.value);
    case 1:
        return total >= condition.value;
    case 2:
        return total <= condition.value;
    case 3:
        return total > condition.value;
    case 4:
        return total < condition.value;
    default:
        return false;
    }
}

} // namespace

// On false, first and last keep their former values, as they are set only once the date has proved
// valid.
bool DocumentQuery::period(const QString &token, QDate &first, QDate &last)
{
    const Patterns &p = patterns();
    QRegularExpressionMatch m = p.month.match(token);
    if (m.hasMatch()) {
        const QDate start(m.captured(2).toInt(), m.captured(1).toInt(), 1);
        if (!start.isValid())
            return false;
        first = start;
        // Going a month on and a day back finds the month's length: "2.2024" gives 1 March, then
        // 29 February 2024.
        last = start.addMonths(1).addDays(-1);
        return true;
    }
    m = p.day.match(token);
    if (m.hasMatch()) {
        const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        if (!date.isValid())
            return false;
        first = last = date;
        return true;
    }
    m = p.year.match(token);
    if (m.hasMatch()) {
        const int year = m.captured(1).toInt();
        // QDate has no year 0, so "0000г" is not a period.
        if (year == 0)
            return false;
        first = QDate(year, 1, 1);
        last = QDate(year, 12, 31);
        return true;
    }
    return false;
}

DocumentQuery DocumentQuery::parse(const QString &text)
{
    DocumentQuery query;
    const QStringList tokens = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &token : tokens) {
        if (token.startsWith(QLatin1Char('@')) && token.size() >= 2) {
            query.users << token.mid(1);
            continue;
        }
        QDate first;
        QDate last;
        if (period(token, first, last)) {
            query.from = first;
            query.to = last;
            continue;
        }
        const qsizetype dash = token.indexOf(QLatin1Char('-'));
        // A dash at the very start does not make a range. The start comes from the left period and
        // the end from the right one: "1.2024-3.2024" runs from 1 January to 31 March 2024. A
        // reversed range is not swapped but falls through to the later readings.
        if (dash >= 1) {
            QDate ignored;
            if (period(token.left(dash), first, ignored) && period(token.mid(dash + 1), ignored, last)
                && last >= first) {
                // A later period in the text replaces an earlier one, whereas users, amounts and
                // words add up.
                query.from = first;
                query.to = last;
                continue;
            }
        }
        const qsizetype dots = token.indexOf(QLatin1String(".."));
        if (dots >= 1) {
            const std::optional<Money> low = Money::parse(token.left(dots));
            const std::optional<Money> high = Money::parse(token.mid(dots + 2));
            if (low && high) {
                // Both bounds are inclusive: "100..200" becomes at least 100 and at most 200, two
                // separate conditions on the total.
                query.amounts << Amount{1, *low} << Amount{2, *high};
                continue;
            }
        }
        bool taken = false;
        for (const Prefix &prefix : Prefixes) {
            if (!token.startsWith(prefix.text))
                continue;
            if (const std::optional<Money> value = Money::parse(token.mid(prefix.text.size()))) {
                query.amounts << Amount{prefix.op, *value};
                taken = true;
            }
            // Leaves the loop even when the rest is no amount; the token then ends up among the
            // words with its sign.
            break;
        }
        if (taken)
            continue;
        if (patterns().decimalAmount.match(token).hasMatch()) {
            if (const std::optional<Money> value = Money::parse(token)) {
                query.amounts << Amount{0, *value};
                continue;
            }
        }
        query.words << token;
    }
    return query;
}

bool DocumentQuery::matches(const Document &document) const
{
    if (from.isValid() && to.isValid() && (document.date < from || document.date > to))
        return false;
    for (const QString &user : users) {
        // Each user term may be met by either name, so two terms can fit the creator and the
        // poster respectively.
        if (!document.createdBy.contains(user, Qt::CaseInsensitive)
            && !document.postedBy.contains(user, Qt::CaseInsensitive))
            return false;
    }
    const Money total = document.total();
    for (const Amount &condition : amounts) {
        if (!holds(condition, document, total))
            return false;
    }
    if (words.isEmpty())
        return true;
    QStringList parts{document.partnerName, document.basis, document.number, document.typeCode,
                      documentTitle(document.typeCode), document.reference()};
    for (const EntryLine &line : document.lines)
        parts << line.debit + QLatin1Char(' ') + line.credit + QLatin1Char(' ') + line.note;
    // The spaces between the parts keep a word from matching across two fields, since parsed words
    // contain no space themselves.
    const QString haystack = parts.join(QLatin1Char(' '));
    for (const QString &word : words) {
        if (haystack.contains(word, Qt::CaseInsensitive))
            continue;
        // A word missing from the text can still match as an amount, but only when it is all
        // digits: "1250" finds a document whose total or one of whose lines equals that sum.
        if (!patterns().digits.match(word).hasMatch())
            return false;
        const std::optional<Money> value = Money::parse(word);
        if (!value || (total != *value && !anyLineEquals(document, *value)))
            return false;
    }
    return true;
}

} // namespace tuvel
