// The syntax of the PDF reader's dictionaries: keys, names, references and nested dictionaries.

#include "services/pdfreader.h"

#include <QRegularExpression>

namespace tuvel::pdf {

qsizetype skipSpace(const QByteArray &data, qsizetype at)
{
    while (at < data.size() && isSpace(data[at]))
        ++at;
    return at;
}

// Just after the first occurrence of the key that ends as a token; -1 when there is none.
qsizetype keyEnd(const QByteArray &data, const QByteArray &key)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = data.indexOf(key, from);
        if (at < 0)
            return -1;
        const qsizetype end = at + key.size();
        if (endsToken(data, end))
            return end;
        from = at + 1;
    }
}

bool hasName(const QByteArray &data, const QByteArray &key, const QByteArray &value)
{
    const qsizetype end = keyEnd(data, key);
    if (end < 0)
        return false;
    const qsizetype at = skipSpace(data, end);
    return QByteArrayView(data).sliced(at).startsWith(value) && endsToken(data, at + value.size());
}

qsizetype digitsEnd(const QByteArray &data, qsizetype at)
{
    while (at < data.size() && isDigit(data[at]))
        ++at;
    return at;
}

// The object number of "key N G R"; 0 when any part is missing.
int refOf(const QByteArray &data, const QByteArray &key)
{
    const qsizetype end = keyEnd(data, key);
    if (end < 0)
        return 0;
    const qsizetype number = skipSpace(data, end);
    const qsizetype numberEnd = digitsEnd(data, number);
    if (numberEnd == number)
        return 0;
    const qsizetype generation = skipSpace(data, numberEnd);
    const qsizetype generationEnd = digitsEnd(data, generation);
    if (generationEnd == generation)
        return 0;
    const qsizetype r = skipSpace(data, generationEnd);
    if (r >= data.size() || data[r] != 'R')
        return 0;
    return toInt(QByteArrayView(data).sliced(number, numberEnd - number));
}

QList<int> refsOf(const QByteArray &data, const QByteArray &key)
{
    const qsizetype end = keyEnd(data, key);
    if (end < 0)
        return {};
    const qsizetype at = skipSpace(data, end);
    if (at < data.size() && data[at] == '[') {
        static const QRegularExpression rx(QStringLiteral("(\\d+)\\s+\\d+\\s+R"));
        qsizetype close = data.indexOf(']', at);
        if (close < 0)
            close = data.size();
        const QString text = QString::fromLatin1(data.constData() + at, close - at);
        QList<int> refs;
        for (auto it = rx.globalMatch(text); it.hasNext();) {
            const QString digits = it.next().captured(1);
            refs.append(toInt(digits.toLatin1()));
        }
        return refs;
    }
    const int one = refOf(data, key);
    return one ? QList<int>{one} : QList<int>{};
}

// The end of the literal string opened at `at` (just after its closing parenthesis); -1 when it is not closed.
qsizetype stringEnd(const QByteArray &data, qsizetype at)
{
    int depth = 0;
    for (qsizetype i = at; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '\\')
            ++i;
        else if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0)
            return i + 1;
    }
    return -1;
}

// The position of the ">>" that closes the dictionary opened at `at`; -1 when it is not closed.
qsizetype dictionaryEnd(const QByteArray &data, qsizetype at)
{
    int depth = 0;
    qsizetype i = at;
    while (i < data.size()) {
        const char c = data[i];
        if (c == '(') {
            i = stringEnd(data, i);
            if (i < 0)
                return -1;
        } else if (c == '<' && i + 1 < data.size() && data[i + 1] == '<') {
            ++depth;
            i += 2;
        } else if (c == '>' && i + 1 < data.size() && data[i + 1] == '>') {
            if (--depth == 0)
                return i;
            i += 2;
        } else {
            ++i;
        }
    }
    return -1;
}

QByteArray subDict(const Objects &objects, const QByteArray &data, const QByteArray &key)
{
    const qsizetype end = keyEnd(data, key);
    if (end < 0)
        return {};
    const qsizetype at = skipSpace(data, end);
    if (QByteArrayView(data).sliced(at).startsWith("<<")) {
        const qsizetype close = dictionaryEnd(data, at);
        if (close >= 0)
            return data.mid(at, close + 2 - at);
    }
    const auto it = objects.constFind(refOf(data, key));
    return it == objects.cend() ? QByteArray() : it->dict;
}

} // namespace tuvel::pdf
