#include "safetext.h"

namespace tuvel::safetext {

bool isHidden(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        break;
    }
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

QString replaceHidden(const QString &text, QChar replacement, int *replaced)
{
    int count = 0;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Every hidden character is in the basic plane, so a surrogate half is never one.
        if (isHidden(c.unicode())) {
            out += replacement;
            ++count;
        } else {
            out += c;
        }
    }
    if (replaced)
        *replaced = count;
    return count ? out : text;
}

} // namespace tuvel::safetext
