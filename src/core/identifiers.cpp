/*
 * Checks and normalises company and personal numbers, VAT numbers, IBANs and BICs, and turns names
 * into Latin slugs. The checks of Bulgarian numbers test the shape first and then compare a
 * weighted sum modulo 11 with a check digit. The VAT checks bring the text to one form through
 * `normalizeVat` and hand numbers that start with BG to the ЕИК and ЕГН checks. The error
 * functions call the validators and then pick the message for what failed. Lookup tables and
 * compiled patterns are function-local statics, built on first use and shared by later calls.
 */
#include "core/identifiers.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>

namespace tuvel::ids {

namespace {

// Digits of other scripts are refused, because `digitAt` subtracts the code of '0' and would give
// nonsense for them. An empty text passes, so callers test the length as well.
bool isAsciiDigits(const QString &text)
{
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

int digitAt(const QString &text, int i)
{
    return text.at(i).unicode() - '0';
}

// Weighted sum mod 11 over `count` digits starting at `first`; a result of 10 retries with the second
// weights, and a second 10 counts as 0.
int checkDigit(const QString &text, int first, const int *weights, const int *retryWeights, int count)
{
    int s = 0;
    for (int i = 0; i < count; ++i)
        s += digitAt(text, first + i) * weights[i];
    int c = s % 11;
    // For the digits 00000004 the last weight gives 4 × 8 = 32, remainder 10. The retry gives 4 ×
    // 10 = 40, remainder 7, so 7 is the check digit.
    if (c == 10) {
        s = 0;
        for (int i = 0; i < count; ++i)
            s += digitAt(text, first + i) * retryWeights[i];
        c = s % 11;
        if (c == 10)
            c = 0;
    }
    return c;
}

bool hasEikShape(const QString &t)
{
    return (t.size() == 9 || t.size() == 13) && isAsciiDigits(t);
}

} // namespace

bool isValidEik(const QString &text)
{
    const QString t = text.trimmed();
    if (!hasEikShape(t))
        return false;

    // The digits 1 to 8 in order give 1 + 4 + 9 + … + 64 = 204, remainder 6, so 123456786 passes.
    static const int w9[] = {1, 2, 3, 4, 5, 6, 7, 8};
    static const int r9[] = {3, 4, 5, 6, 7, 8, 9, 10};
    if (checkDigit(t, 0, w9, r9, 8) != digitAt(t, 8))
        return false;
    // The longer number must pass the nine-digit check first. The second sum runs over the four
    // digits from index 8, so it includes the first check digit, and is compared with the
    // thirteenth digit.
    if (t.size() == 13) {
        static const int w13[] = {2, 7, 3, 5};
        static const int r13[] = {4, 9, 5, 7};
        if (checkDigit(t, 8, w13, r13, 4) != digitAt(t, 12))
            return false;
    }
    return true;
}

QString eikError(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || isValidEik(t))
        return {};
    // Validity has already failed here, so a right shape leaves the check digit as the cause;
    // anything else has a wrong length or a character that is not a digit.
    if (hasEikShape(t))
        return QStringLiteral("Контролната цифра на ЕИК %1 не съвпада.").arg(t);
    return QStringLiteral("ЕИК трябва да има 9 или 13 цифри.");
}

bool isValidEgn(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() != 10 || !isAsciiDigits(t))
        return false;
    static const int w[] = {2, 4, 8, 5, 10, 9, 7, 3, 6};
    int s = 0;
    for (int i = 0; i < 9; ++i)
        s += digitAt(t, i) * w[i];
    // There are no second weights here: a remainder of 10 becomes 0 through the outer modulo.
    return (s % 11) % 10 == digitAt(t, 9);
}

QString normalizeVat(const QString &text)
{
    // With Unicode properties on, \s also matches the no-break space that often comes along with
    // pasted text.
    static const QRegularExpression separators(QStringLiteral("[\\s.\\-]"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    return text.toUpper().remove(separators);
}

QString vatPrefix(const QString &country)
{
    return country == QLatin1String("GR") ? QStringLiteral("EL") : country;
}

bool isValidVatNumber(const QString &text)
{
    const QString n = normalizeVat(text);
    if (n.size() <= 3)
        return false;
    // Ten digits after BG are taken as an ЕГН; any other length goes to the ЕИК check, which
    // accepts 9 or 13.
    if (n.startsWith(QLatin1String("BG"))) {
        const QString rest = n.mid(2);
        return rest.size() == 10 ? isValidEgn(rest) : isValidEik(rest);
    }
    // Other countries get a check of shape alone: two letters, then 2 to 13 characters.
    // `isEuVatNumber` is the stricter test, by the format of each state.
    static const QRegularExpression foreign(QStringLiteral("^[A-Z]{2}[0-9A-Z+*]{2,13}$"));
    return foreign.match(n).hasMatch();
}

bool isEuVatNumber(const QString &text)
{
    const QString n = normalizeVat(text);
    if (n.startsWith(QLatin1String("BG")))
        return isValidVatNumber(n);
    // What follows the prefix in each member state's numbers.
    static const QHash<QString, QRegularExpression> formats = [] {
        const std::pair<const char *, const char *> rows[] = {
            {"AT", "U[0-9]{8}"},        {"BE", "[01][0-9]{9}"},          {"CY", "[0-9]{8}[A-Z]"},
            {"CZ", "[0-9]{8,10}"},      {"DE", "[0-9]{9}"},              {"DK", "[0-9]{8}"},
            {"EE", "[0-9]{9}"},         {"EL", "[0-9]{9}"},              {"ES", "[0-9A-Z][0-9]{7}[0-9A-Z]"},
            {"FI", "[0-9]{8}"},         {"FR", "[0-9A-Z]{2}[0-9]{9}"},   {"HR", "[0-9]{11}"},
            {"HU", "[0-9]{8}"},         {"IE", "[0-9]{7}[A-Z]{1,2}|[0-9][A-Z+*][0-9]{5}[A-Z]"},
            {"IT", "[0-9]{11}"},        {"LT", "[0-9]{9}|[0-9]{12}"},    {"LU", "[0-9]{8}"},
            {"LV", "[0-9]{11}"},        {"MT", "[0-9]{8}"},              {"NL", "[0-9]{9}B[0-9]{2}"},
            {"PL", "[0-9]{10}"},        {"PT", "[0-9]{9}"},              {"RO", "[0-9]{2,10}"},
            {"SE", "[0-9]{12}"},        {"SI", "[0-9]{8}"},              {"SK", "[0-9]{10}"},
            // Northern Ireland's traders in goods, declared in VIES as a member state's.
            {"XI", "[0-9]{9}|[0-9]{12}|GD[0-9]{3}|HA[0-9]{3}"},
        };
        QHash<QString, QRegularExpression> byPrefix;
        // The group keeps ^ and $ around all the alternatives. Without it "^[0-9]{9}|[0-9]{12}$"
        // would accept nine digits followed by anything.
        for (const auto &[prefix, rest] : rows)
            byPrefix.insert(QLatin1String(prefix),
                            QRegularExpression(QStringLiteral("^(?:%1)$").arg(QLatin1String(rest))));
        return byPrefix;
    }();
    // An unknown prefix fails, and so does "GR", since the table holds Greece under "EL";
    // `vatPrefix` makes that change for a country code. A text shorter than two characters finds
    // no row, so the tail is taken from a long enough text.
    const auto format = formats.constFind(n.left(2));
    return format != formats.cend() && format->match(QStringView(n).mid(2)).hasMatch();
}

QString vatStateName(const QString &prefix)
{
    // The member states by the prefix of their VAT numbers, named in Bulgarian.
    static const QHash<QString, QString> names = [] {
        const std::pair<const char *, const char *> rows[] = {
            {"AT", "Австрия"},   {"BE", "Белгия"},    {"BG", "България"},  {"CY", "Кипър"},
            {"CZ", "Чехия"},     {"DE", "Германия"},  {"DK", "Дания"},     {"EE", "Естония"},
            {"EL", "Гърция"},    {"ES", "Испания"},   {"FI", "Финландия"}, {"FR", "Франция"},
            {"HR", "Хърватия"},  {"HU", "Унгария"},   {"IE", "Ирландия"},  {"IT", "Италия"},
            {"LT", "Литва"},     {"LU", "Люксембург"}, {"LV", "Латвия"},   {"MT", "Малта"},
            {"NL", "Нидерландия"}, {"PL", "Полша"},   {"PT", "Португалия"}, {"RO", "Румъния"},
            {"SE", "Швеция"},    {"SI", "Словения"},  {"SK", "Словакия"},  {"XI", "Северна Ирландия"},
        };
        QHash<QString, QString> byPrefix;
        // The names are UTF-8 literals and need `fromUtf8`; reading them as Latin-1, like the
        // prefixes, would garble the Cyrillic.
        for (const auto &[prefix, name] : rows)
            byPrefix.insert(QLatin1String(prefix), QString::fromUtf8(name));
        return byPrefix;
    }();
    return names.value(prefix);
}

QString vatError(const QString &text)
{
    const QString n = normalizeVat(text);
    if (n.isEmpty() || isValidVatNumber(n))
        return {};
    if (n.startsWith(QLatin1String("BG")))
        return QStringLiteral("ИН по ДДС %1 е невалиден: след BG се очакват ЕИК или ЕГН с вярна контролна цифра.")
            .arg(n);
    return QStringLiteral("ИН по ДДС %1 е невалиден: очаква се код на държава и номер.").arg(n);
}

QString slug(const QString &text)
{
    static const QHash<QChar, QString> latin = [] {
        // The two lists are matched by position, so a letter added to one needs its spelling at
        // the same place in the other.
        const QString letters = QStringLiteral("абвгдежзийклмнопрстуфхцчшщъьюя");
        const char *spelled[] = {"a", "b", "v", "g", "d", "e", "zh", "z", "i", "y", "k", "l", "m", "n", "o",
                                 "p", "r", "s", "t", "u", "f", "h", "ts", "ch", "sh", "sht", "a", "y", "yu", "ya"};
        QHash<QChar, QString> table;
        for (qsizetype i = 0; i < letters.size(); ++i)
            table.insert(letters.at(i), QString::fromLatin1(spelled[i]));
        return table;
    }();

    QString out;
    // A run of other characters becomes a single hyphen: "Щит & Син" gives "shtit-sin". The text
    // is lowered first because the table holds small letters alone.
    for (QChar c : text.toLower()) {
        const auto it = latin.constFind(c);
        if (it != latin.constEnd())
            out += *it;
        else if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            out += c;
        else if (!out.endsWith(QLatin1Char('-')))
            out += QLatin1Char('-');
    }
    while (out.endsWith(QLatin1Char('-')))
        out.chop(1);
    while (out.startsWith(QLatin1Char('-')))
        out.remove(0, 1);
    // A name with no usable character leaves nothing after the trimming, and the fixed word takes
    // its place.
    return out.isEmpty() ? QStringLiteral("firma") : out;
}

} // namespace tuvel::ids

namespace tuvel::iban {

QString normalize(const QString &text)
{
    QString out;
    // Going by whole code points keeps a letter outside the basic plane in one piece, where its
    // two surrogates would each fail the letter test.
    for (char32_t c : text.toUcs4()) {
        if (QChar::isLetterOrNumber(c))
            out += QString::fromUcs4(&c, 1).toUpper();
    }
    return out;
}

QString format(const QString &text)
{
    const QString n = normalize(text);
    QStringList groups;
    for (qsizetype i = 0; i < n.size(); i += 4)
        groups.append(n.mid(i, 4));
    return groups.join(QLatin1Char(' '));
}

bool isValid(const QString &text)
{
    const QString n = normalize(text);
    if (n.size() < 15 || n.size() > 34)
        return false;
    if (!n.at(0).isLetter() || !n.at(1).isLetter() || !n.at(2).isDigit() || !n.at(3).isDigit())
        return false;

    // The country code and check digits go to the end, and the whole is read as one long decimal
    // number whose remainder by 97 must be 1.
    const QString moved = n.mid(4) + n.left(4);
    int rest = 0;
    for (QChar c : moved) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            rest = (rest * 10 + (c.unicode() - '0')) % 97;
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            rest = (rest * 100 + (c.unicode() - 'A' + 10)) % 97;
        else
            return false;
    }
    return rest == 1;
}

} // namespace tuvel::iban

namespace tuvel::bic {

bool isValid(const QString &text)
{
    // The pattern of ISO 9362 as the credit-transfer schema states it, in Latin letters and digits only.
    static const QRegularExpression pattern(QStringLiteral("^[A-Z]{6}[A-Z2-9][A-NP-Z0-9]([A-Z0-9]{3})?$"));
    // The text is matched as given, with no change of case, so lower-case letters fail.
    return pattern.match(text).hasMatch();
}

} // namespace tuvel::bic
