/*
 * Rewrites text from outside one character at a time, with no state that changes between calls.
 * replaceHidden joins surrogate pairs into code points and asks isHidden about each, while
 * fileName and spreadsheetText test single UTF-16 units against short lists of their own.
 */
#include "safetext.h"

#include <QRegularExpression>

namespace tuvel::safetext {

bool isHidden(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        break;
    }
    // Unicode files these under marks and letters, so the category switch alone would let them
    // through.
    return c == 0x034F || c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0;
}

QString replaceHidden(const QString &text, QChar replacement, int *replaced)
{
    int count = 0;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // A whole surrogate pair is one character of the planes above the basic one (tags among them).
        const bool pair = c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate();
        // A lone surrogate keeps its own value, which isHidden catches by category. A hidden pair
        // gives one replacement and counts once.
        const char32_t code = pair ? QChar::surrogateToUcs4(c, text.at(i + 1)) : c.unicode();
        if (isHidden(code)) {
            out += replacement;
            ++count;
        } else {
            out += c;
            if (pair)
                out += text.at(i + 1);
        }
        // Without this step the low half would be read next as a lone surrogate and replaced.
        if (pair)
            ++i;
    }
    if (replaced)
        *replaced = count;
    return count ? out : text;
}

QString fileName(QString name)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (QChar &c : name) {
        if (forbidden.contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('-');
    }
    return name;
}

QString spreadsheetText(const QString &text)
{
    // "-12,50" matches and stays as it is; "-1+2" does not and gets the apostrophe, as does "+5",
    // since only a minus is accepted.
    static const QRegularExpression number(QStringLiteral("^-?\\d+([.,]\\d+)?$"));
    if (text.isEmpty() || !QStringLiteral("=+-@\t\r").contains(text.front()) || number.match(text).hasMatch())
        return text;
    return u'\'' + text;
}

} // namespace tuvel::safetext
