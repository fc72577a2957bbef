#include "tabletext.h"

#include "core/xlsxreader.h"

namespace tuvel::tabletext {

namespace {

const QChar Quote = QLatin1Char('"');

// For each position p of the text: the index of the quote that closes a quoted field whose value
// starts at p, or -1 when none does (only doubled quotes follow). Such a quote opens no field.
QList<qsizetype> closingQuotes(const QString &text)
{
    const qsizetype n = text.size();
    QList<qsizetype> closing(n + 2, -1);
    for (qsizetype i = n - 1; i >= 0; --i) {
        if (text.at(i) != Quote)
            closing[i] = closing[i + 1];
        else if (i + 1 < n && text.at(i + 1) == Quote)
            closing[i] = closing[i + 2];
        else
            closing[i] = i;
    }
    return closing;
}

// Splits one line at the separator, honouring quoted fields; `outside` (if given) collects
// the characters that stand outside quotes.
QStringList split(const QString &line, QChar separator, QString *outside = nullptr)
{
    QStringList fields;
    QString field;
    qsizetype i = 0;
    const qsizetype n = line.size();
    const QList<qsizetype> closing = closingQuotes(line);
    while (true) {
        field.clear();
        // Leading blanks before an opening quote belong to no field value.
        qsizetype start = i;
        while (start < n && line.at(start) != separator && line.at(start).isSpace())
            ++start;
        if (start < n && line.at(start) == Quote && closing.at(start + 1) >= 0) {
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

bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Reads one record from `i` up to its line end (CR, LF or CR LF), which is consumed; line ends inside
// a quoted field belong to the record and come out as LF. `lines` counts the line ends passed;
// `closing` is `closingQuotes` of the text.
QString readRecord(const QString &text, const QList<qsizetype> &closing, qsizetype &i, int *lines)
{
    QString record;
    const qsizetype n = text.size();
    bool inQuotes = false;
    bool fieldStart = true; // nothing but blanks since the start of the field
    while (i < n) {
        const QChar c = text.at(i);
        if (isLineEnd(c)) {
            i += (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ? 2 : 1;
            ++*lines;
            if (!inQuotes)
                break;
            record += QLatin1Char('\n');
            continue;
        }
        ++i;
        record += c;
        if (inQuotes) {
            if (c == Quote) {
                if (i < n && text.at(i) == Quote)
                    record += text.at(i++);
                else
                    inQuotes = false;
            }
        } else if (c == Quote && fieldStart && closing.at(i) >= 0) {
            inQuotes = true;
            fieldStart = false;
        } else if (c == QLatin1Char(';') || c == QLatin1Char('\t')) {
            fieldStart = true;
        } else if (!c.isSpace()) {
            fieldStart = false;
        }
    }
    return record;
}

} // namespace

QList<Row> rows(const QString &text)
{
    QList<Row> result;
    const QList<qsizetype> closing = closingQuotes(text);
    // Only a byte-order mark at the very start is no part of the text.
    qsizetype i = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    int number = 1;
    while (i < text.size()) {
        const int first = number;
        QString record = readRecord(text, closing, i, &number);
        if (record.trimmed().isEmpty())
            continue;
        record = trimmedKeepingTabs(record);
        // ";" separates when the record has one outside quoted fields; else TAB does.
        QString outside;
        QStringList fields = split(record, QLatin1Char('\t'), &outside);
        if (outside.contains(QLatin1Char(';')))
            fields = split(record, QLatin1Char(';'));
        result << Row{first, fields};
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

bool startsWithDigit(const QString &text)
{
    if (text.isEmpty())
        return false;
    // A digit outside the basic plane stands as a surrogate pair.
    if (text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate())
        return QChar::isDigit(QChar::surrogateToUcs4(text.at(0), text.at(1)));
    return text.at(0).isDigit();
}

bool fromFile(const QByteArray &bytes, QString *text, QString *error)
{
    if (!bytes.startsWith(QByteArray("PK\x03\x04", 4))) {
        *text = QString::fromUtf8(bytes);
        return true;
    }
    QString message;
    QList<QStringList> sheet = XlsxReader::read(bytes, &message);
    if (sheet.isEmpty()) {
        *error = message.isEmpty() ? QStringLiteral("Първият лист на работната книга е празен.") : message;
        return false;
    }
    // A workbook stores no empty trailing cells; every row that has cells gets the columns of the
    // widest one, as a spreadsheet's own CSV holds them, so that an empty last column still counts.
    qsizetype width = 0;
    qint64 filled = 0;
    for (const QStringList &row : std::as_const(sheet)) {
        width = qMax(width, row.size());
        filled += row.isEmpty() ? 0 : 1;
    }
    // One wide row does not widen a million short ones past the reader's bound.
    if (filled * width > XlsxReader::MaxCells) {
        *error = QStringLiteral("Листът е твърде голям: над 2 000 000 клетки.");
        return false;
    }
    for (QStringList &row : sheet)
        if (!row.isEmpty())
            row.resize(width);
    *text = XlsxReader::toCsv(sheet);
    return true;
}

} // namespace tuvel::tabletext
