#include "tabletext.h"

#include "core/xlsxreader.h"
#include "services/bankfiles.h"

namespace tuvel::tabletext {

namespace {

const QChar Quote = QLatin1Char('"');

bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// The line ends (CR, LF or CR LF) inside a record, which only its quoted fields hold.
qint32 lineEnds(QStringView text)
{
    qint32 count = 0;
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        const bool crAlone = text[i] == QLatin1Char('\r') && (i + 1 == n || text[i + 1] != QLatin1Char('\n'));
        if (text[i] == QLatin1Char('\n') || crAlone)
            ++count;
    }
    return count;
}

} // namespace

Reader::Reader(QStringView text, Separators separators) : text_(text), separators_(separators)
{
    if (text_.startsWith(QChar(0xFEFF)))
        at_ = 1;
}

// Walks one record from `from` to its line end outside quoted fields. A quote opens a quoted field where a field
// begins: at the start, or after one of `starts`, blanks aside.
Reader::Walk Reader::walk(qsizetype from, QStringView starts) const
{
    Walk w;
    const QStringView candidates = separators_.candidates;
    qsizetype best = candidates.size();
    bool quoted = false;
    bool fieldStart = true;
    const qsizetype n = text_.size();
    qsizetype i = from;
    for (; i < n; ++i) {
        const QChar c = text_[i];
        if (quoted) {
            if (c == Quote) {
                if (i + 1 < n && text_[i + 1] == Quote)
                    ++i;
                else
                    quoted = false;
            }
            continue;
        }
        if (isLineEnd(c))
            break;
        if (c == Quote && fieldStart) {
            quoted = true;
            w.quotes = true;
            fieldStart = false;
        } else if (starts.contains(c)) {
            fieldStart = true;
            const qsizetype k = candidates.indexOf(c);
            if (k >= 0 && k < best)
                best = k;
        } else if (!c.isSpace()) {
            fieldStart = false;
        }
    }
    w.end = i;
    w.open = quoted;
    w.separator = best < candidates.size() ? candidates[best] : candidates.front();
    return w;
}

// The fields of a record at the separator, each trimmed; a quoted one is copied to take its quotes out.
void Reader::split(QStringView record, QChar separator)
{
    fields_.clear();
    owned_.clear();
    const qsizetype n = record.size();
    for (qsizetype i = 0;;) {
        qsizetype start = i;
        while (start < n && record[start] != separator && record[start].isSpace())
            ++start;
        if (start < n && record[start] == Quote) {
            QString value;
            for (i = start + 1; i < n; ++i) {
                const QChar c = record[i];
                if (c == Quote) {
                    if (i + 1 < n && record[i + 1] == Quote) {
                        value += Quote;
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (c == QLatin1Char('\r')) {
                    value += QLatin1Char('\n');
                    if (i + 1 < n && record[i + 1] == QLatin1Char('\n'))
                        ++i;
                    continue;
                }
                value += c;
            }
            qsizetype to = record.indexOf(separator, i);
            if (to < 0)
                to = n;
            value += record.sliced(i, to - i);
            owned_.append(value.trimmed());
            fields_.append(owned_.last());
            i = to;
        } else {
            qsizetype to = record.indexOf(separator, i);
            if (to < 0)
                to = n;
            fields_.append(record.sliced(i, to - i).trimmed());
            i = to;
        }
        if (i >= n)
            return;
        ++i; // the separator
    }
}

bool Reader::next()
{
    const qsizetype n = text_.size();
    while (at_ < n) {
        const qsizetype start = at_;
        line_ = nextLine_;
        const bool chosen = !chosen_.isNull();
        Walk w = walk(start, chosen ? QStringView(&chosen_, 1) : separators_.candidates);
        QChar separator = chosen ? chosen_ : w.separator;
        // A quote the walk over every candidate took to open a field may stand inside one of the separator's.
        if (w.quotes && !chosen && separators_.candidates.size() > 1) {
            const QChar sep = separator;
            w = walk(start, QStringView(&sep, 1));
        }
        const QStringView record = text_.sliced(start, w.end - start);
        if (w.open) {
            error_ = unclosedQuote(line_);
            fields_.clear();
            owned_.clear();
            at_ = n;
            return false;
        }
        nextLine_ += (w.quotes ? lineEnds(record) : 0) + 1;
        const bool crLf = w.end + 1 < n && text_[w.end] == QLatin1Char('\r') && text_[w.end + 1] == QLatin1Char('\n');
        at_ = w.end + (crLf ? 2 : 1);
        if (record.trimmed().isEmpty())
            continue;
        if (!separators_.eachRecord && !chosen)
            chosen_ = separator;
        split(record, separator);
        return true;
    }
    fields_.clear();
    owned_.clear();
    return false;
}

QStringList Reader::fields() const
{
    QStringList list;
    list.reserve(fields_.size());
    for (const QStringView field : fields_)
        list << field.toString();
    return list;
}

QString unclosedQuote(qint32 line)
{
    return QStringLiteral("Ред %1: кавичките на поле не са затворени.").arg(line);
}

Rows rows(const QString &text, Separators separators)
{
    Rows out;
    Reader reader(text, separators);
    while (reader.next())
        out.rows << Row{reader.line(), reader.fields()};
    if (!reader.error().isEmpty()) {
        out.rows.clear();
        out.error = reader.error();
    }
    return out;
}

bool isText(const QString &text)
{
    return !text.contains(QChar(0)) && !text.contains(QChar(QChar::ReplacementCharacter));
}

QString notTextMessage()
{
    return QStringLiteral("Файлът не е текст в UTF-8. Запишете таблицата като CSV (UTF-8) и опитайте отново.");
}

QString strayByteMessage(qint32 line)
{
    return QStringLiteral("Файлът не е текст в UTF-8: на ред %1 има байт, който не е част от знак в UTF-8. Запишете "
                          "таблицата като CSV (UTF-8) и опитайте отново.")
        .arg(line);
}

bool startsWithDigit(QStringView text)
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
        if (const qint32 line = strayByteLine(bytes); line >= 1) {
            *error = strayByteMessage(line);
            return false;
        }
        *text = decodeBankText(bytes);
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
