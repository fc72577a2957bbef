#include "tabletext.h"

namespace tuvel::tabletext {

namespace {

const QChar Quote = QLatin1Char('"');

// Splits one line at the separator, honouring quoted fields; `outside` (if given) collects
// the characters that stand outside quotes.
QStringList split(const QString &line, QChar separator, QString *outside = nullptr)
{
    QStringList fields;
    QString field;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (true) {
        field.clear();
        // Leading blanks before an opening quote belong to no field value.
        qsizetype start = i;
        while (start < n && line.at(start) != separator && line.at(start).isSpace())
            ++start;
        if (start < n && line.at(start) == Quote) {
            i = start + 1;
            while (i < n) {
                const QChar c = line.at(i);
                if (c == Quote) {
                    if (i + 1 < n && line.at(i + 1) == Quote) {
                        field += Quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += c;
                ++i;
            }
            // Whatever follows the closing quote up to the separator is kept as written.
            while (i < n && line.at(i) != separator) {
                if (outside)
                    *outside += line.at(i);
                field += line.at(i++);
            }
        } else {
            while (i < n && line.at(i) != separator) {
                if (outside)
                    *outside += line.at(i);
                field += line.at(i++);
            }
        }
        fields << field.trimmed();
        if (i >= n)
            break;
        ++i; // the separator
    }
    return fields;
}

// Trimmed of white space other than TAB, so that empty first or last columns of a TAB file stay.
QString trimmedKeepingTabs(const QString &line)
{
    auto blank = [](QChar c) { return c.isSpace() && c != QLatin1Char('\t'); };
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && blank(line.at(begin)))
        ++begin;
    while (end > begin && blank(line.at(end - 1)))
        --end;
    return line.mid(begin, end - begin);
}

} // namespace

QList<Row> rows(const QString &text)
{
    QList<Row> result;
    const QStringList lines = text.split(QLatin1Char('\n'));
    int number = 0;
    for (QString line : lines) {
        ++number;
        line.remove(QChar(0xFEFF));
        if (line.trimmed().isEmpty())
            continue;
        line = trimmedKeepingTabs(line);
        // ";" separates when the line has one outside quoted fields; else TAB does.
        QString outside;
        QStringList fields = split(line, QLatin1Char('\t'), &outside);
        if (outside.contains(QLatin1Char(';')))
            fields = split(line, QLatin1Char(';'));
        result << Row{number, fields};
    }
    return result;
}

bool isText(const QString &text)
{
    return !text.contains(QChar(0)) && !text.contains(QChar(QChar::ReplacementCharacter));
}

QString notTextMessage()
{
    return QStringLiteral("Файлът не е текст в UTF-8. Запишете таблицата като CSV (UTF-8) и опитайте отново.");
}

QString unquoted(const QString &field)
{
    QString result = field;
    result.remove(Quote);
    return result;
}

bool startsWithDigit(const QString &text)
{
    if (text.isEmpty())
        return false;
    // A digit outside the basic plane stands as a surrogate pair.
    if (text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate())
        return QChar::isDigit(QChar::surrogateToUcs4(text.at(0), text.at(1)));
    return text.at(0).isDigit();
}

} // namespace tuvel::tabletext
