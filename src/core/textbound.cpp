#include "textbound.h"

#include <QLocale>

namespace tuvel {

namespace {

// The characters of the text: a surrogate pair is one.
qsizetype characters(QStringView text)
{
    qsizetype count = text.size();
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i].isLowSurrogate() && text[i - 1].isHighSurrogate())
            --count;
    }
    return count;
}

} // namespace

QString textBoundRefusal(const QString &field, QStringView text, qsizetype bound)
{
    // No text has more characters than code units.
    if (text.size() <= bound)
        return {};
    const qsizetype count = characters(text);
    if (count <= bound)
        return {};
    const QLocale bg(QLocale::Bulgarian);
    return QStringLiteral("%1 е до %2 знака, а тук са %3.")
        .arg(field, bg.toString(qint64(bound)), bg.toString(qint64(count)));
}

QString textBoundRefusal(std::initializer_list<BoundedText> texts)
{
    for (const BoundedText &t : texts) {
        QString refusal = textBoundRefusal(t.field, t.text, t.bound);
        if (!refusal.isEmpty())
            return refusal;
    }
    return {};
}

} // namespace tuvel
