#include "services/banktext.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace tuvel::banktext {

namespace {

// ASCII digits only, as a number in a bank's text is written.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

bool allDigits(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), isDigit);
}

QString withoutZeros(QStringView number)
{
    while (number.size() > 1 && number.front() == u'0')
        number = number.sliced(1);
    return number.toString();
}

bool holdsNumber(QStringView text, QStringView number)
{
    if (number.isEmpty())
        return false;
    for (qsizetype at = text.indexOf(number); at >= 0; at = text.indexOf(number, at + 1)) {
        qsizetype start = at;
        while (start > 0 && text.at(start - 1) == u'0')
            --start;
        const qsizetype end = at + number.size();
        if ((start == 0 || !isDigit(text.at(start - 1))) && (end == text.size() || !isDigit(text.at(end))))
            return true;
    }
    return false;
}

QList<QStringView> digitRuns(QStringView text)
{
    QList<QStringView> runs;
    for (qsizetype i = 0; i < text.size();) {
        if (!isDigit(text.at(i))) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && isDigit(text.at(end)))
            ++end;
        runs << text.sliced(i, end - i);
        i = end;
    }
    return runs;
}

QStringList rangeOf(QStringView token)
{
    const qsizetype dash = token.indexOf(u'-');
    if (dash < 0 || !allDigits(token.first(dash)) || !allDigits(token.sliced(dash + 1)))
        return {};
    const QString from = withoutZeros(token.first(dash));
    const QString to = withoutZeros(token.sliced(dash + 1));
    if (from.size() > 9 || to.size() > 9)
        return {};
    const qint64 first = from.toLongLong();
    const qint64 last = to.toLongLong();
    if (last <= first || last - first >= MaxRange)
        return {};
    QStringList numbers;
    for (qint64 n = first; n <= last; ++n)
        numbers << QString::number(n);
    return numbers;
}

QStringView sought(QStringView number)
{
    const qsizetype slash = number.indexOf(u'/');
    if (slash > 0)
        number = number.first(slash);
    const qsizetype dash = number.indexOf(u'-');
    if (dash > 0 && allDigits(number.first(dash)) && allDigits(number.sliced(dash + 1)) && rangeOf(number).isEmpty())
        return {};
    return number;
}

QStringView lastRun(QStringView number)
{
    if (number.isEmpty() || !isDigit(number.back()))
        return {};
    qsizetype start = number.size();
    while (start > 0 && isDigit(number.at(start - 1)))
        --start;
    return number.sliced(start);
}

namespace {

// A word without the punctuation that closes a sentence or a bracket after it.
QString trimmed(QString word)
{
    while (!word.isEmpty() && QStringView(u".:)!?/").contains(word.back()))
        word.chop(1);
    return word;
}

} // namespace

QString foldedName(const QString &name)
{
    QString folded;
    folded.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            const char32_t u = QChar::toCaseFolded(QChar::surrogateToUcs4(c, name.at(i + 1)));
            folded.append(QChar(QChar::highSurrogate(u))).append(QChar(QChar::lowSurrogate(u)));
            ++i;
        } else {
            folded.append(c.toCaseFolded());
        }
    }
    return folded;
}

namespace {

// The places [start, end) of the amounts a text writes: a figure with two decimals after a comma or a point
// ("500,00", "12.50"), one with its thousands apart by spaces ("1 250"), or one beside a currency ("500 лв.",
// "EUR 500", "€500").
struct Amount {
    qsizetype start = 0, end = 0;
    bool bare = false; // whole figures apart by spaces alone ("101 102"), no currency and no decimals
    qint64 euroCents = -1; // in euro, without a currency or with the euro's, not bare; else -1
};

// The cents of an amount's whole figures (apart by spaces perhaps) and its decimals with their comma, or -1 past
// the amounts a document holds.
qint64 centsOf(QStringView figures, QStringView decimals)
{
    QString whole;
    for (const QChar c : figures) {
        if (isDigit(c))
            whole += c;
    }
    whole = withoutZeros(whole);
    if (whole.size() > 11)
        return -1;
    return whole.toLongLong() * 100 + (decimals.isEmpty() ? 0 : decimals.sliced(1).toInt());
}

QList<Amount> amountsIn(const QString &text)
{
    static const QRegularExpression amount(
        QStringLiteral("(?<![\\p{L}\\p{N}])((?:лв\\.?|bgn|eur|евро|usd|€)\\s*)?(?<!\\p{N})"
                       "([0-9]{1,3}(?:[ \\x{00A0}\\x{202F}][0-9]{3})+(?!\\p{N})|[0-9]+)([.,][0-9]{2}(?!\\p{N}|[.,][0-9]))?"
                       "(\\s*(?:(?:лв|bgn|eur|евро|usd)(?![\\p{L}\\p{N}])\\.?|€))?"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QList<Amount> spans;
    for (auto it = amount.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const bool marked = m.hasCaptured(1) || m.hasCaptured(3) || m.hasCaptured(4);
        if (!marked && allDigits(m.capturedView(2)))
            continue;
        static const QRegularExpression euro(QStringLiteral("^\\s*(?:eur|евро|€)?\\s*$"),
                                             QRegularExpression::CaseInsensitiveOption);
        const bool inEuro = euro.match(m.captured(1)).hasMatch() && euro.match(m.captured(4)).hasMatch();
        spans.append({m.capturedStart(), m.capturedEnd(), !marked,
                      marked && inEuro ? centsOf(m.capturedView(2), m.capturedView(3)) : -1});
    }
    return spans;
}

// Four figures that read as the year of a number the movement pays: its own year or one of the three before it. A
// later year, or an older one, is an invoice's number rather ("2049/2050", "101/2028" paid in 2027).
constexpr int YearsBack = 3;
bool nearYear(QStringView figures, const QDate &day)
{
    if (figures.size() != 4 || !allDigits(figures) || !day.isValid())
        return false;
    const int year = figures.toInt();
    return year >= day.year() - YearsBack && year <= day.year();
}

// A year of the number before it: four figures directly after the number's slash, a near year ("101/2025" paid in
// 2027), unless the number before is four figures of such a year too ("ф-ри 2023/2024": two invoices).
bool yearOf(QStringView before, QStringView part, const QDate &day)
{
    // "101/2026г.": the year with its mark glued on.
    if (part.size() == 5 && (part.back() == u'г' || part.back() == u'Г'))
        part.chop(1);
    return !before.isEmpty() && isDigit(before.back()) && !nearYear(lastRun(before), day) && nearYear(part, day);
}

// The year of a number written after it and a dash ("1187-2026", "1187-26": 2026): a near year, in full or its last
// two figures; else 0.
int yearAfterDash(QStringView figures, const QDate &day)
{
    QString year;
    if (figures.size() == 2)
        year = QStringLiteral("20");
    year += figures;
    return nearYear(year, day) ? year.toInt() : 0;
}

// The year of an invoice list's number written after it and a dash in two figures older than the near years
// ("1130-25" paid in 2029: 2025), read so only when another pair of the list joins a number to it; else 0. A year
// more than ten before the payment is none ("1010-12" paid in 2026).
constexpr int OldestYearBack = 10;
int olderYear(QStringView number, QStringView figures, const QDate &day)
{
    if (figures.size() != 2 || withoutZeros(number).size() <= figures.size() || !day.isValid())
        return 0;
    const int year = 2000 + figures.toInt();
    return year < day.year() - YearsBack && year >= day.year() - OldestYearBack ? year : 0;
}

// The short range two figures joined by a dash complete when the second is the shorter: the first's leading figures
// before it ("1123-25": "1123-1125", "101-3": "101-103"), or empty when that makes no short range above the first or
// the first is a year's figures ("2026-27": the number 27 of that year).
QString completedRange(QStringView first, QStringView second, const QDate &day)
{
    const QString from = withoutZeros(first);
    if (second.isEmpty() || second.size() >= from.size() || nearYear(from, day))
        return {};
    QString range = from;
    range += u'-';
    range += QStringView(from).first(from.size() - second.size());
    range += second;
    return rangeOf(range).isEmpty() ? QString() : range;
}

// Whether a whole word before a "№" is an invoice's, or a short one that joins it to the number.
bool invoicesWord(QStringView word)
{
    static const QRegularExpression invoices(
        QStringLiteral("^(?:ф|фа|фак|факт|ф-ра|ф-ри|фра|ра|дф|фактура|фактури|фактурата|фактурите|ди|ки|известие|"
                       "известия|номер|номера|inv\\p{L}*|f|fa|f-ra|fra|fakt|faktura|fakturi|no|nr|и|по|за|на|към|от|с|"
                       "със|срещу)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return invoices.match(word).hasMatch();
}

} // namespace

Named namedIn(QString details, const QStringList &names, const QDate &movedOn)
{
    // The figures of a name ("Електра 13 ЕАД") and of a day ("05.03.2026", "2026-03-05", "05-03-2026") are no
    // invoice's number.
    for (const QString &name : names) {
        if (!name.trimmed().isEmpty())
            details.replace(name, QStringLiteral(" "), Qt::CaseInsensitive);
    }
    static const QRegularExpression day(QStringLiteral(
        "(?<!\\d)(?:(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4}|\\d{2})|(\\d{1,2})/(\\d{1,2})/(\\d{4})|(\\d{4})-(\\d{2})-(\\d{2})"
        "|(\\d{1,2})-(\\d{1,2})-(\\d{4}))(?!\\d)"));
    QString rest;
    QList<qsizetype> days; // where in `rest` a day stood, now a space
    qsizetype from = 0;
    for (auto it = day.globalMatch(details); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const auto part = [&m](int k) { return m.captured(k).toInt(); };
        const int year = m.hasCaptured(3)   ? part(3)
                         : m.hasCaptured(6) ? part(6)
                         : m.hasCaptured(7) ? part(7)
                                            : part(12);
        const QDate date = m.hasCaptured(1)   ? QDate(year < 100 ? 2000 + year : year, part(2), part(1))
                           : m.hasCaptured(4) ? QDate(year, part(5), part(4))
                           : m.hasCaptured(7) ? QDate(year, part(8), part(9))
                                              : QDate(year, part(11), part(10));
        if (!date.isValid())
            continue;
        rest += QStringView(details).sliced(from, m.capturedStart() - from);
        days << rest.size();
        rest += QLatin1Char(' ');
        from = m.capturedEnd();
    }
    rest += QStringView(details).sliced(from);

    static const QRegularExpression mark(
        QStringLiteral(
            "(?<![\\p{L}\\p{N}])(?:ф-ра|ф-ри|фактура|фактури|№)(?:[\\s.:#№]+|(?=\\p{N}))(\\(?[^\\s,;(]+)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    // The next number of a list, after "№" or a short form of "фактура" ("и факт.№102", "и No.102": 102).
    static const QRegularExpression more(
        QStringLiteral("(?:\\s*[,;&+]\\s*|\\s+(?i:и)\\s+)"
                       "(?:(?i:ф|фа|фак|факт|ф-ра|ф-ри|фактура|фактури|no|nr)(?=[.:#№])[.:#№\\s]*+|№\\s*)?"
                       "([^\\s,;\\d]*\\d[^\\s,;(]*)"),
        QRegularExpression::UseUnicodePropertiesOption);
    // An amount is no number, after a marked one ("ф-ра 101, 500,00 лв.") or bare: the list after a mark ends at one.
    const QList<Amount> amounts = amountsIn(rest);
    const auto within = [&amounts](qsizetype from, qsizetype to, bool bareToo) {
        return std::any_of(amounts.cbegin(), amounts.cend(), [&](const Amount &a) {
            return (bareToo || !a.bare) && a.start < to && from < a.end;
        });
    };
    // Within a plural list a number's own tail, "от" and its day (its "г." too, its year perhaps left out), an amount
    // in brackets, is skipped, as many as follow: "ф-ри 101 от 24.02.2026 г. (600,00) и 102" goes on at "и".
    static const QRegularExpression since(
        QStringLiteral("(?:\\s+от)?(\\s+)(г\\.?(?![\\p{L}\\p{N}]))?"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    // "от 24.02.", "от 24.02 г." or "от 24.02": the number's day without its year; "от 24-02-2026": its day with
    // dashes.
    static const QRegularExpression sinceDay(
        QStringLiteral("\\s+от\\s+(\\d{1,2})(?:\\.(\\d{1,2})"
                       "(?:\\.(?!\\d)(?:\\s*г\\.?(?![\\p{L}\\p{N}]))?|\\s*г\\.?(?![\\p{L}\\p{N}])"
                       "|(?!\\p{N}|[.,]\\p{N}))"
                       "|-(\\d{1,2})-(\\d{4}|\\d{2})(?!\\p{N})(?:\\s*г\\.?(?![\\p{L}\\p{N}]))?)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const auto pastSpaces = [&rest](qsizetype from) {
        while (from < rest.size() && rest.at(from).isSpace())
            ++from;
        return from;
    };
    constexpr qsizetype LongestBracket = 32;
    // `stated`: the euro cents of each amount in brackets skipped, -1 for one in another currency. After a number's
    // year (`year`: "101/2026 г.") its "г." is skipped too.
    const auto pastTail = [&](qsizetype at, bool year, QList<qint64> &stated) {
        const qsizetype numberEnd = at;
        const auto anchored = [&rest, &at](const QRegularExpression &tail) {
            return tail.match(rest, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        };
        for (bool skipped = true; skipped;) {
            skipped = false;
            const QRegularExpressionMatch s = anchored(since);
            const qsizetype past = s.hasCaptured(2) ? s.capturedEnd(2) : s.capturedStart(1);
            const bool ofYear = year && at == numberEnd && s.capturedStart(1) == at && s.hasCaptured(2);
            if (s.hasMatch() && past > at && (ofYear || std::any_of(days.cbegin(), days.cend(), [&s](qsizetype d) {
                    return s.capturedStart(1) <= d && d < s.capturedEnd(1);
                }))) {
                at = past;
                skipped = true;
            }
            const QRegularExpressionMatch d = anchored(sinceDay);
            const bool dashes = d.hasCaptured(3);
            const int year = dashes ? d.captured(4).toInt() : 2000;
            if (d.hasMatch()
                && QDate(year < 100 ? 2000 + year : year, d.captured(dashes ? 3 : 2).toInt(), d.captured(1).toInt())
                       .isValid()) {
                at = d.capturedEnd();
                skipped = true;
            }
            // An amount in brackets, spaces around it perhaps: " (500,00 лв.)".
            const qsizetype open = pastSpaces(at);
            if (open < rest.size() && rest.at(open) == u'(') {
                const qsizetype inner = pastSpaces(open + 1);
                const auto a = std::lower_bound(amounts.cbegin(), amounts.cend(), inner,
                                                [](const Amount &a, qsizetype start) { return a.start < start; });
                const qsizetype close = a != amounts.cend() && a->start == inner ? pastSpaces(a->end) : rest.size();
                if (close < rest.size() && rest.at(close) == u')') {
                    stated << a->euroCents;
                    at = close + 1;
                    skipped = true;
                } else if (open == at) {
                    // A few words in brackets glued to the number, no amount nor an invoice's mark among them:
                    // "101(м.03)", "101(10%)".
                    qsizetype shut = open + 1;
                    while (shut < rest.size() && shut - open <= LongestBracket && rest.at(shut) != u')'
                           && rest.at(shut) != u'(')
                        ++shut;
                    if (shut > open + 1 && shut < rest.size() && rest.at(shut) == u')' && !within(open, shut, true)
                        && !mark.match(rest.sliced(open + 1, shut - open - 1)).hasMatch()) {
                        at = shut + 1;
                        skipped = true;
                    }
                }
            }
        }
        return at;
    };
    // "ф-ри 101/24.11": a day without its year after a slash is the number's, in a plural list.
    static const QRegularExpression dayAfter(QStringLiteral("^(.*\\d)/(\\d{1,2})\\.(\\d{1,2})[.:)!?]*$"));
    const auto withoutDay = [](const QString &number) {
        const QRegularExpressionMatch d = dayAfter.match(number);
        const bool day = d.hasMatch() && QDate(2000, d.captured(3).toInt(), d.captured(2).toInt()).isValid();
        return day ? d.captured(1) : number;
    };
    // A comma glued to figures that are no next number of a list: the decimals of a share or of an amount
    // ("2,5%", "14,5 лв.", "1,200.00", "1,200,50"); "103,105,107" lists.
    static const QString decimalComma = QStringLiteral(
        ",(?=\\d)(?!\\d++(?![\\p{N}%]|\\.\\d|,\\d{1,2}(?!\\p{N})|\\s*+(?i:лв|bgn|eur|евро|usd|€)))");
    static const QRegularExpression decimals(decimalComma);
    // "ф-ри 101-103", "ф-ри 101 - 103": a range of numbers, as the one token "101-103", a list going on after its
    // comma ("ф-ри 101 - 103,105"); not a dash before a month ("ф-ри 101 - 01.2026"), a share or an amount
    // ("ф-ра 1234 - 2,5%", "ф-ра 12 - 14,5 лв."), nor one of three figures or more ("12 - 101 - 103").
    static const QRegularExpression range(
        QStringLiteral("(\\d+)\\s*[-\\x{2013}]\\s*(\\d+)(?!(?!г\\.?(?![\\p{L}\\p{N}]))[\\p{L}\\p{N}]|\\.\\d|") + decimalComma
        + QStringLiteral("|\\s*[-\\x{2013}]\\s*\\d)"));
    // What follows the second figure of a pair apart by spaces: a "%" or a word, "и" or "от" aside, makes it a share,
    // a count or an instalment of the number before the dash ("1234 - 50% аванс", "101 - 2 бр.", "1234 - 1 вноска").
    static const QRegularExpression countAfter(QStringLiteral("\\s*(?:%|(\\p{L}+))"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    // Whether a pair apart by spaces, `first` - `second` and `past` where the second ends, names its first figure
    // alone: one before a share, a count or an instalment, or a year ("101 - 2026"), or the figures of a year before
    // a figure that makes no range with them ("2026 - 3"). A year and its number are written joined: "2026-1187".
    // A short range before a word stays a range ("101 - 103 за март", "245 - 247 месец януари", "101 - 103 част от
    // задължение") unless the word counts or prices its second figure ("3 - 5 вноски", "101 - 103 лв."). After one
    // invoice's mark (not `plural`) months and parts count too: "ф-ра 2 - 3 месеца наем", "ф-ра 1 - 2 част".
    static const QRegularExpression countWord(
        QStringLiteral("^(?:вноск[аи]|бр|брой|броя|части|ден|дни|пъти|лв|лева|евро|eur|bgn)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression singularCountWord(QStringLiteral("^(?:част|месец|месеца|мес)$"),
                                                      QRegularExpression::CaseInsensitiveOption
                                                          | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression gluedYear(QStringLiteral("г\\.?(?![\\p{L}\\p{N}])"),
                                              QRegularExpression::CaseInsensitiveOption
                                                  | QRegularExpression::UseUnicodePropertiesOption);
    const auto firstAlone = [&rest, &movedOn](QStringView first, QStringView second, qsizetype past, bool plural) {
        QString pair = first.toString();
        pair += u'-';
        pair += second;
        const bool isRange = !rangeOf(pair).isEmpty();
        // A year then a number of four figures or with its zeros is that year's invoice ("2026 - 0042").
        const bool yearsNumber = second.size() >= 4 || second.startsWith(u'0');
        if (nearYear(second, movedOn) || (!isRange && nearYear(first, movedOn) && !yearsNumber))
            return true;
        const QRegularExpressionMatch w = countAfter.match(rest, past, QRegularExpression::NormalMatch,
                                                           QRegularExpression::AnchorAtOffsetMatchOption);
        if (!w.hasMatch())
            return false;
        if (!w.hasCaptured(1))
            return true;
        const QStringView word = w.capturedView(1);
        if (word.compare(u"и", Qt::CaseInsensitive) == 0 || word.compare(u"от", Qt::CaseInsensitive) == 0)
            return false;
        return !isRange || countWord.match(word).hasMatch() || (!plural && singularCountWord.match(word).hasMatch());
    };
    // The words of other documents a number follows: "и дог.№5", "и сч.5", "по дог. №5", "по договор №5" end a list
    // or mark no invoice; any other word ("и факт.№102", "и INV.102", "Д.И.№105", the "г." of a date) goes on with it.
    // A place's or a subscription's number is no invoice's either: "за ап. №12", "ф-ра за апартамент №5".
    static const QString placesWords = QStringLiteral(
        "гараж(?:а|ът|и)?|ап|апартамент(?:а|ът|и)?|бл|блок(?:а|ът)?|офис(?:а|ът|и)?|обект(?:а|ът|и)?|имот(?:а|ът|и)?|"
        "магазин(?:а|ът|и)?|склад(?:а|ът|ове)?|помещени(?:е|ето|я)|паркомяст(?:о|ото|а)|абонамент(?:а|ът|и)?");
    static const QRegularExpression othersWord(
        QStringLiteral("^(?:дог|договор(?:а|ът|и|ите)?|сч|сметк(?:а|ата|и|ите)|с-ка|кл|клиент(?:а|ът)?|"
                       "клиентски(?:я|ят)?|аб|абонат(?:а|ът)?|абонатен|абонатния|абонатният|парт|партид(?:а|ата|и)|"
                       "пор|поръчк(?:а|ата|и|ите)|заявк(?:а|ата|и|ите)|споразумени(?:е|ето|я)|разписк(?:а|ата)|"
                       "квитанци(?:я|ята)|полиц(?:а|ата)|пр|прот|протокол(?:а|ът|и)?|ордер(?:а|ът)?|офер(?:та|тата)|"
                       "решени(?:е|ето|я)|")
            + placesWords
            + QStringLiteral(
                "|тел|еик|булстат|егн|ин|ддс|iban|изх|вх|рег|ид|кв|зап|нар|акт|dog|dogovor|contract|order)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression placesWord(QStringLiteral("^(?:") + placesWords + QStringLiteral(")$"),
                                               QRegularExpression::CaseInsensitiveOption
                                                   | QRegularExpression::UseUnicodePropertiesOption);
    const auto wordChar = [](QChar c) { return c.isLetter() || c == u'-'; };
    // Whether the text before a "№" ends in another document's word, read back from the "№" alone, its point and
    // spaces aside: a short one cut by a point on the list above ("по дог. №5", "рег.№"), or a whole word but an
    // invoice's ("поръчката №12", "по договор №5", "гараж №2"; "фактурата №12", "ф/ра №12", "ДФ №12", "F-RA №12",
    // "номер №12", "по №12" mark theirs). A word this long is no short one nor an invoice's, and is not read further.
    constexpr qsizetype LongestWord = 16;
    const auto othersBefore = [&wordChar](QStringView text) {
        qsizetype at = text.size();
        for (qsizetype spaces = 0; at > 0 && text.at(at - 1).isSpace() && spaces < LongestWord; ++spaces)
            --at;
        const bool cut = at > 0 && text.at(at - 1) == u'.';
        if (cut)
            --at;
        const qsizetype end = at;
        while (at > 0 && wordChar(text.at(at - 1)) && end - at <= LongestWord)
            --at;
        const QStringView word = text.sliced(at, end - at);
        if (std::none_of(word.cbegin(), word.cend(), [](QChar c) { return c.isLetter(); }))
            return false;
        if (at > 0 && wordChar(text.at(at - 1)))
            return true;
        return cut ? othersWord.match(word).hasMatch() : !invoicesWord(word);
    };
    // A list's next token of another document: after its word ("дог.№5", "сч.5"), a "№" after a whole word
    // ("заявката№12"), or a short word but an invoice's cut by a point, its figure glued ("м.03", "ап.12": a month,
    // a flat).
    constexpr qsizetype ShortWord = 4;
    const auto otherDocument = [&wordChar, &othersBefore](QStringView token) {
        const QStringView before = token.first(std::find_if(token.cbegin(), token.cend(), isDigit) - token.cbegin());
        const qsizetype word = std::find_if_not(before.cbegin(), before.cend(), wordChar) - before.cbegin();
        const qsizetype mark = before.indexOf(u'№');
        const bool cut = word > 0 && word <= ShortWord && before.size() == word + 1 && before.back() == u'.'
                         && !invoicesWord(before.first(word));
        return cut || othersWord.match(before.first(word)).hasMatch()
               || (mark > 0 && othersBefore(before.first(mark)));
    };
    // Whether the text before a "№" ends in an invoice's mark and a few words after it, none of another document
    // nor a number: the mark's own ("ф-ра за ел.енергия №1002"; not "ф-ра 123 по решение №12", nor "ф-ра 101 за
    // апартамент №5", of what 101 is for). A word this long is none of them.
    constexpr int FewWords = 3;
    constexpr qsizetype LongestToken = 32;
    static const QRegularExpression invoiceMark(QStringLiteral("^(?:ф-ра|ф-ри|фактур(?:а|и|ата|ите))[.:#]*$"),
                                                QRegularExpression::CaseInsensitiveOption
                                                    | QRegularExpression::UseUnicodePropertiesOption);
    // A month after an invoice's mark ("ф-ра м.03.2026 №1002", "ф-ра за м.03 наем №1002") is what the invoice is for,
    // no number of it: the "№" after it is still the invoice's.
    static const QRegularExpression monthMark(
        QStringLiteral("^(?:м|мес)\\.\\d{1,2}(?:[./-](?:\\d{4}|\\d{2}))?(?:г\\.?)?[.,:]*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    // "месец 03", "м. 03": a month's figure after its word.
    static const QRegularExpression monthFigure(
        QStringLiteral("^(?:0?[1-9]|1[0-2])(?:[./-](?:\\d{4}|\\d{2}))?(?:г\\.?)?[.,:]*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression monthWord(QStringLiteral("^(?:месец|м\\.|мес\\.?)$"),
                                              QRegularExpression::CaseInsensitiveOption
                                                  | QRegularExpression::UseUnicodePropertiesOption);
    // `placeToo`: the word directly before the "№" may be a place's, whole ("ф-ра за офис №1002").
    const auto afterInvoiceMark = [&wordChar](QStringView text, bool placeToo) {
        qsizetype at = text.size();
        const auto tokenBefore = [&text, &at]() -> QStringView {
            while (at > 0 && text.at(at - 1).isSpace())
                --at;
            const qsizetype end = at;
            while (at > 0 && !text.at(at - 1).isSpace() && end - at <= LongestToken)
                --at;
            if (at == end || (at > 0 && !text.at(at - 1).isSpace()))
                return {};
            return text.sliced(at, end - at);
        };
        for (int words = 0; words <= FewWords; ++words) {
            const QStringView token = tokenBefore();
            if (token.isEmpty())
                return false;
            if (invoiceMark.match(token).hasMatch())
                return true;
            if (monthMark.match(token).hasMatch() || (words == 0 && placeToo && placesWord.match(token).hasMatch()))
                continue;
            if (monthFigure.match(token).hasMatch() && monthWord.match(tokenBefore()).hasMatch())
                continue;
            if (std::any_of(token.cbegin(), token.cend(), isDigit))
                return false;
            for (qsizetype k = 0; k < token.size();) {
                qsizetype to = k;
                while (to < token.size() && wordChar(token.at(to)))
                    ++to;
                if (to > k && othersWord.match(token.sliced(k, to - k)).hasMatch())
                    return false;
                k = std::max(to, k + 1);
            }
        }
        return false;
    };
    // A "№" after a place's word, whole, a few words after an invoice's mark without a number of its own, is that
    // invoice's when the text writes another invoice's number so, after its mark and a "№", with as many figures:
    // "ф-ра за офис №1002 и ф-ра №1003" marks 1002 and 1003; "ф-ра за гараж №2 и ф-ра №1003" and "ф-ра за апартамент
    // №5 и ф-ра 101" mark 1003 and 101 alone.
    static const QRegularExpression numberedMark(
        QStringLiteral("(?<![\\p{L}\\p{N}])(?:ф-ра|ф-ри|фактура|фактури)[\\s.:#]*№\\s*(\\d+)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QSet<qsizetype> numberedFigures; // the counts of figures of the numbers written so
    for (auto it = numberedMark.globalMatch(rest); it.hasNext();)
        numberedFigures.insert(it.next().capturedLength(1));
    const auto othersMark = [&rest, &othersBefore, &afterInvoiceMark,
                             &numberedFigures](const QRegularExpressionMatch &m) {
        const QStringView before = QStringView(rest).first(m.capturedStart());
        const QStringView token = m.capturedView(1);
        const qsizetype figures = std::find_if_not(token.cbegin(), token.cend(), isDigit) - token.cbegin();
        return m.capturedView(0).startsWith(u'№') && othersBefore(before)
               && !afterInvoiceMark(before, figures > 0 && numberedFigures.contains(figures));
    };
    Named named;
    QList<std::pair<qsizetype, qsizetype>> blanks; // the places [start, end) of `rest` out of `named.rest`
    for (const Amount &a : amounts)
        blanks.append({a.start, a.end});
    // A month ("Наем м.03", "за месец 03.2026", "м.03-2026") or months ("м.01-03") are no invoice's number.
    static const QRegularExpression monthOf(
        QStringLiteral("(?<![\\p{L}\\p{N}])(?:м\\.|мес\\.|месец(?=\\s))\\s*(?:0?[1-9]|1[0-2])(?:[./-](?:\\d{4}|\\d{2}))?"
                       "(?!\\p{N})"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    for (auto it = monthOf.globalMatch(rest); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        blanks.append({m.capturedStart(), m.capturedEnd()});
    }
    bool allStated = true;
    static const QRegularExpression pluralMark(QStringLiteral("^(?:ф-ри|фактури)"),
                                               QRegularExpression::CaseInsensitiveOption);
    qsizetype read = 0; // where the numbers a list went on with end: a "№" before them is read ("и №102")
    // The pairs of the lists that read as a number and its year ("1130-26", "1130 - 2026"), to tell once the lists
    // are read whether another pair joins a number to the same year. `markedAt`: where the number of one apart by
    // spaces goes in `marked` then; -1 for a pair of a list apart by spaces, its token and number `listed`. `older`:
    // two figures of a year before the near ones ("1130-25" paid in 2029), `ranged` when they end a short range.
    struct YearPair {
        QString written, number;
        int year = 0;
        bool spaced = false;
        qsizetype markedAt = 0;
        bool older = false;
        bool ranged = false;
    };
    QList<YearPair> yearPairs;
    for (auto it = mark.globalMatch(rest); it.hasNext();) {
        QRegularExpressionMatch m = it.next();
        if (m.capturedStart() < read || othersMark(m))
            continue;
        const bool plural = pluralMark.match(m.capturedView(0)).hasMatch();
        // "фактура 1 250,00 лв." names no invoice 1, nor "ф-ра 500,00" invoice 500.
        for (bool first = true;; first = false) {
            QString written = plural ? withoutDay(m.captured(1)) : m.captured(1);
            qsizetype end = m.capturedEnd(1);
            // "ф-ра 101, 5% отстъпка": a share is no number.
            if (within(m.capturedStart(1), m.capturedStart(1) + written.size(), true)
                || trimmed(written).endsWith(u'%') || monthMark.match(written).hasMatch())
                break;
            const QRegularExpressionMatch r = range.match(rest, m.capturedStart(1), QRegularExpression::NormalMatch,
                                                          QRegularExpression::AnchorAtOffsetMatchOption);
            // The whole token, its closing punctuation or its year ("101-103/2026") aside, or the number and what
            // follows it; a range written with spaces ("101 - 103/2026") takes its year along.
            qsizetype tokenEnd = r.hasMatch() ? r.capturedEnd() : end;
            while (tokenEnd < rest.size() && !rest.at(tokenEnd).isSpace() && rest.at(tokenEnd) != u','
                   && rest.at(tokenEnd) != u';' && rest.at(tokenEnd) != u'(')
                ++tokenEnd;
            const QString after = r.hasMatch() ? trimmed(rest.sliced(r.capturedEnd(), tokenEnd - r.capturedEnd()))
                                               : QString();
            const bool ofYear = after.startsWith(u'/') && yearOf(r.capturedView(2), after.sliced(1), movedOn);
            const bool spaced = r.hasMatch() && r.capturedLength() > r.capturedLength(1) + 1 + r.capturedLength(2);
            bool rangeYear = false; // a year after the range's slash, its "г." skipped with it
            QString ofYearToo; // the number of a year and a number ("2026-1187"), or of a number and its year
            if (r.hasMatch() && (after.isEmpty() || ofYear || r.capturedEnd() > end)
                && !within(r.capturedStart(), r.capturedEnd(), true)
                && !(spaced && firstAlone(r.capturedView(1), r.capturedView(2), r.capturedEnd(), plural))) {
                // A range, or two figures that make none: the year of a number and the number ("2026-1187",
                // "1187-2026": its number 1187 named too) or a dash pair naming neither end ("103-101", "101-125").
                // None is read in `rest`.
                written = r.captured(1) + QLatin1Char('-') + r.captured(2);
                end = std::max(end, ofYear ? tokenEnd : r.capturedEnd());
                rangeYear = ofYear;
                blanks.append({r.capturedStart(), r.capturedEnd()});
                const bool noRange = rangeOf(written).isEmpty();
                const bool yearFirst = noRange && nearYear(r.capturedView(1), movedOn);
                const int year = noRange && !yearFirst ? yearAfterDash(r.capturedView(2), movedOn) : 0;
                if (yearFirst)
                    ofYearToo = r.captured(2);
                else if (year > 0 && !spaced)
                    ofYearToo = r.captured(1);
                const QString span =
                    plural && noRange ? completedRange(r.capturedView(1), r.capturedView(2), movedOn) : QString();
                if (!span.isEmpty())
                    named.completed.insert(written, span);
                // "1123-2026 г.": the year's "г." is skipped with it.
                rangeYear = rangeYear || year > 0;
                if (year > 0)
                    yearPairs.append({written, r.captured(1), year, spaced, named.marked.size() + 1});
                else if (const int older = plural && noRange && !yearFirst
                                               ? olderYear(r.capturedView(1), r.capturedView(2), movedOn)
                                               : 0;
                         older > 0)
                    yearPairs.append(
                        {written, r.captured(1), older, spaced, named.marked.size() + 1, true, !span.isEmpty()});
            } else if (r.hasMatch() && spaced && r.capturedEnd() > end && !within(r.capturedStart(), r.capturedEnd(), true)
                       && nearYear(r.capturedView(2), movedOn) && !nearYear(r.capturedView(1), movedOn)) {
                // "1130 - 2026": the number alone, its year in full after it, is a pair of that year too. The year
                // is the number's tail: the list goes on after it ("ф-ри 1123 - 2026 (40,00) и 1130-2026").
                yearPairs.append({r.captured(1) + QLatin1Char('-') + r.captured(2), {}, r.captured(2).toInt(), false, 0});
                end = r.capturedEnd();
                // "1123 - 2026г.": its mark glued to the year.
                const QRegularExpressionMatch g = gluedYear.match(rest, end, QRegularExpression::NormalMatch,
                                                                  QRegularExpression::AnchorAtOffsetMatchOption);
                if (g.hasMatch())
                    end = g.capturedEnd();
                blanks.append({r.capturedEnd(1), end});
                rangeYear = true;
            }
            if (!first)
                read = std::max(read, end);
            const QString number = trimmed(written);
            if (!number.isEmpty())
                named.marked << number;
            if (!ofYearToo.isEmpty())
                named.marked << ofYearToo;
            QString statedOf = number; // the number an amount in brackets after it pays
            bool years = false; // the parts after its slashes are years
            // After "ф-ри" the numbers apart by "/" are invoices each ("ф-ри 101/№102"); the whole stays first, as
            // a number of its own ("12/2026"). A day after a slash is out of the text by now.
            if (plural && number.contains(QLatin1Char('/'))) {
                const QStringList parts = number.split(QLatin1Char('/'));
                static const QRegularExpression shortDay(QStringLiteral("^\\d{1,2}\\.\\d{1,2}$"));
                years = true;
                for (qsizetype k = 1; k < parts.size(); ++k) {
                    QString part = trimmed(parts.at(k).trimmed());
                    // "ф-ри 101/2026": the year of the number before it.
                    if (yearOf(parts.at(k - 1), trimmed(parts.at(k)), movedOn))
                        continue;
                    years = false;
                    while (part.startsWith(u'№'))
                        part = part.sliced(1).trimmed();
                    // "ф-ри 101/24.11" gives a day without its year.
                    // "ф-ри 1002/м.02": a month is no number.
                    if (!part.isEmpty() && !shortDay.match(part).hasMatch() && !monthMark.match(part).hasMatch())
                        named.marked << part;
                }
                if (years)
                    statedOf = parts.first();
            }
            QList<qint64> stated;
            const qsizetype next = plural ? pastTail(end, years || rangeYear, stated) : end;
            if (stated.size() == 1 && stated.first() > 0 && !number.isEmpty())
                named.stated.append({statedOf, stated.first(), ofYearToo});
            else if (!number.isEmpty())
                allStated = false;
            m = more.match(rest, next, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (!m.hasMatch() || otherDocument(m.capturedView(1)))
                break;
        }
    }
    std::sort(blanks.begin(), blanks.end());
    qsizetype kept = 0;
    for (const auto &[start, end] : std::as_const(blanks)) {
        if (start >= kept) {
            named.rest += QStringView(rest).sliced(kept, start - kept);
            named.rest += QLatin1Char(' ');
        }
        kept = std::max(kept, end);
    }
    named.rest += QStringView(rest).sliced(kept);
    // A plural mark's numbers apart by "/" or spaces, up to a figure with decimals or a currency: "ф-ри 101 102"
    // reads as no amount of 101 102 here, "ф-ри 101/102, 900,00 лв." names 101 and 102. A range among them
    // ("ф-ри 100 101-102") is listed as one token, unless a mark named it; a dash before an amount or a date
    // ("ф-ри 101 102 - 900,00", "ф-ри 101 - 01.2026") ends the list after the number before it.
    static const QRegularExpression plural(
        QStringLiteral("(?<![\\p{L}\\p{N}])(?:ф-ри|фактури)(?:[\\s.:#№]+|(?=\\p{N}))"
                       "(\\d++(?:\\s*+[-\\x{2013}]\\s*+\\d++)?(?![\\p{L}\\p{N}%])"
                       "(?:(?:\\s*[,;&+/]\\s*|\\s+и\\s+|\\s+)(?:№\\s*)?"
                       "\\d++(?:\\s*+[-\\x{2013}]\\s*+\\d++)?(?![\\p{L}\\p{N}%]|\\.\\d))*)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression figure(QStringLiteral("\\d+"));
    static const QRegularExpression dash(QStringLiteral("\\s*[-\\x{2013}]\\s*"));
    for (auto it = plural.globalMatch(rest); it.hasNext();) {
        const QRegularExpressionMatch list = it.next();
        for (auto n = figure.globalMatch(rest, list.capturedStart(1)); n.hasNext();) {
            const QRegularExpressionMatch number = n.next();
            if (number.capturedEnd() > list.capturedEnd(1) || within(number.capturedStart(), number.capturedEnd(), false))
                break;
            const qsizetype at = number.capturedStart();
            if (at > 1 && rest.at(at - 1) == u'/'
                && yearOf(QStringView(rest).first(at - 1), number.capturedView(), movedOn))
                continue;
            const QRegularExpressionMatch to = dash.match(rest, number.capturedEnd(), QRegularExpression::NormalMatch,
                                                          QRegularExpression::AnchorAtOffsetMatchOption);
            if (to.hasMatch() && to.capturedEnd() < list.capturedEnd(1)) {
                const QRegularExpressionMatch last = n.peekNext();
                const QString span = number.captured() + QLatin1Char('-') + last.captured();
                const qsizetype past = last.capturedEnd();
                const bool dated = (past + 1 < rest.size() && rest.at(past) == u'.' && isDigit(rest.at(past + 1)))
                                   || decimals
                                          .match(rest, past, QRegularExpression::NormalMatch,
                                                 QRegularExpression::AnchorAtOffsetMatchOption)
                                          .hasMatch();
                const bool spaced = to.capturedLength() > 1;
                if (last.capturedStart() != to.capturedEnd() || past > list.capturedEnd(1) || dated
                    || within(last.capturedStart(), past, false)
                    || (spaced && firstAlone(number.capturedView(), last.capturedView(), past, true))) {
                    named.listed << number.captured();
                    break;
                }
                // Two figures joined by a dash and no range of numbers ("24-02-2026", "2026-1187") name none; a
                // number and its year ("300 1187-26") its number, and the end of a short range ("300 1123-25") that
                // range when its numbers are all items there, as after a mark.
                if (rangeOf(span).isEmpty()) {
                    const QStringView first = number.capturedView();
                    const QStringView second = last.capturedView();
                    // Not a month and its year: "12-2026", "03-26".
                    const int year = !nearYear(first, movedOn) && withoutZeros(first).size() > 2
                                         ? yearAfterDash(second, movedOn)
                                         : 0;
                    const QString toRange = completedRange(first, second, movedOn);
                    const int older = year == 0 && !nearYear(first, movedOn) ? olderYear(first, second, movedOn) : 0;
                    if (year == 0 && toRange.isEmpty() && older == 0)
                        break;
                    n.next();
                    if (named.marked.contains(span))
                        continue;
                    named.listed << span;
                    if (!toRange.isEmpty())
                        named.completed.insert(span, toRange);
                    if (year > 0 && !spaced)
                        named.listed << number.captured();
                    if (year > 0)
                        yearPairs.append({span, number.captured(), year, spaced, -1});
                    else if (older > 0)
                        yearPairs.append({span, number.captured(), older, spaced, -1, true, !toRange.isEmpty()});
                    continue;
                }
                n.next();
                if (!named.marked.contains(span))
                    named.listed << span;
                continue;
            }
            named.listed << number.captured();
        }
    }
    // Numbers the lists join to one year twice or more ("ф-ри 1123-26, 1130-26", "ф-ри 1123 - 26, 1130 - 2026") are
    // that year's and end in no short range: "1123-26" is 1123 of 2026. Pairs of other years each ("ф-ри 1121-23 и
    // 1124-26") stay short ranges. So are the numbers joined to an older year's two figures when one of them ends no
    // short range: "ф-ри 1123-25 и 1130-25" paid in 2029 names 1123 and 1130.
    QHash<int, QStringList> pairsOfYear;
    QSet<int> unranged; // the older years a pair of which ends no short range
    for (const YearPair &p : std::as_const(yearPairs)) {
        if (!pairsOfYear.value(p.year).contains(p.written))
            pairsOfYear[p.year] << p.written;
        if (p.older && !p.ranged)
            unranged.insert(p.year);
    }
    for (qsizetype k = yearPairs.size(); k-- > 0;) {
        const YearPair &p = yearPairs.at(k);
        const bool ofYear = pairsOfYear.value(p.year).size() >= 2 && (!p.older || unranged.contains(p.year));
        if (ofYear)
            named.completed.remove(p.written);
        if (p.markedAt < 0) {
            // A list's token stays while it may end a short range; else its number stands for it (joined, the
            // number follows it already; apart by spaces, it names its number only as one of that year's).
            const qsizetype at = named.listed.indexOf(p.written);
            if (at < 0 || named.completed.contains(p.written))
                continue;
            if (ofYear && (p.spaced || p.older))
                named.listed[at] = p.number;
            else
                named.listed.removeAt(at);
            continue;
        }
        if (!ofYear || (!p.spaced && !p.older))
            continue;
        named.marked.insert(p.markedAt, p.number);
        for (Stated &s : named.stated) {
            if (s.number == p.written && s.withoutYear.isEmpty())
                s.withoutYear = p.number;
        }
    }
    if (!allStated)
        named.stated.clear();
    return named;
}

} // namespace tuvel::banktext
