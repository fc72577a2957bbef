#include "xlsxreader.h"

#include "datetext.h"
#include "zip.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace tuvel::XlsxReader {

namespace {

constexpr int MaxPaddedRows = 1000000;
constexpr int MaxColumn = 16383; // XFD
constexpr qint64 MaxRow = 1048576;
constexpr double LastSerial = 2958465; // 31.12.9999
// The markup read for each character of text taken, when only a part of the text is taken.
constexpr qint64 MarkupPerCharacter = 16;
constexpr qint64 MinMarkup = 1024 * 1024;

QString tooLarge()
{
    return QStringLiteral("Листът е твърде голям: над 2 000 000 клетки.");
}

QString tooMuchText()
{
    return QStringLiteral("Листът е твърде голям: клетките му имат над 20 000 000 знака текст.");
}

void fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

// The visible text of a shared or inline string: its `t` runs joined, phonetic runs skipped.
QString richText(QXmlStreamReader &x)
{
    const QString element = x.name().toString();
    QString text;
    int phonetic = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isEndElement() && x.name() == element)
            break;
        if (x.isStartElement() && x.name() == QLatin1String("rPh"))
            ++phonetic;
        else if (x.isEndElement() && x.name() == QLatin1String("rPh"))
            --phonetic;
        else if (x.isStartElement() && x.name() == QLatin1String("t") && phonetic == 0)
            text += x.readElementText();
    }
    return text;
}

// How a cell format shows its number, as far as the cell's text depends on it.
enum class Shown { Number, Date, Percent };

// The cell formats of a workbook, and the day its date serials count from.
struct Formats {
    QList<Shown> styles; // for every cell format of cellXfs in order
    QDate epoch;
};

const QDate Epoch1900(1899, 12, 30);
const QDate Epoch1904(1904, 1, 1);
const QDate LastDay(9999, 12, 31);

Shown shownAs(int id, const QHash<int, QString> &custom)
{
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47))
        return Shown::Date;
    if (id == 9 || id == 10)
        return Shown::Percent;
    const QString code = custom.value(id);
    QString stripped;
    bool quoted = false;
    bool bracketed = false;
    bool escaped = false;
    for (const QChar c : code) {
        if (escaped)
            escaped = false;
        else if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == QLatin1Char('\\'))
            escaped = true;
        else if (c == QLatin1Char('['))
            bracketed = true;
        else if (c == QLatin1Char(']'))
            bracketed = false;
        else if (!bracketed)
            stripped += c.toLower();
    }
    if (stripped.contains(QLatin1Char('y')) || stripped.contains(QLatin1Char('d')))
        return Shown::Date;
    if (stripped.contains(QLatin1Char('m')) && !stripped.contains(QLatin1Char('0'))
        && !stripped.contains(QLatin1Char('#')))
        return Shown::Date;
    // A percent sign shows the number times a hundred.
    return stripped.contains(QLatin1Char('%')) ? Shown::Percent : Shown::Number;
}

int attributeInt(const QXmlStreamReader &x, QLatin1String name)
{
    return x.attributes().value(name).toInt();
}

// A number cell as its CSV export holds it, a percentage without its sign: 0.2 shown as 20 % is "20".
QString numberText(const QString &text, int style, const Formats &formats)
{
    bool isNumber = false;
    double v = text.toDouble(&isNumber);
    const Shown shown = style >= 0 && style < formats.styles.size() ? formats.styles.at(style) : Shown::Number;
    if (shown == Shown::Date && isNumber && v >= 1 && v <= LastSerial) {
        const QDate day = formats.epoch.addDays(qint64(v));
        if (day <= LastDay)
            return dateText(day);
    }
    if (!isNumber)
        return text;
    if (shown == Shown::Percent)
        v *= 100;
    if (std::fabs(v) < 1e15 && v == std::floor(v))
        return QString::number(qint64(v));
    QString fixed = QString::number(v, 'f', 6);
    if (fixed.contains(QLatin1Char('.'))) {
        while (fixed.endsWith(QLatin1Char('0')))
            fixed.chop(1);
        if (fixed.endsWith(QLatin1Char('.')))
            fixed.chop(1);
    }
    return fixed;
}

// The text of a cell that is not a shared string.
QString cellText(const QString &text, const QString &type, int style, const Formats &formats)
{
    if (type == QLatin1String("str") || type == QLatin1String("e"))
        return text;
    if (type == QLatin1String("b"))
        return text == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
    return numberText(text, style, formats);
}

QString unreadableStrings()
{
    return QStringLiteral("Текстовете на работната книга не могат да бъдат прочетени.");
}

// The refusal of a shared-string cell whose text the workbook does not hold; its reference when it is one.
QString missingString(const QString &reference)
{
    static const QRegularExpression cell(QStringLiteral("^[A-Za-z]{1,3}[0-9]{1,7}$"));
    if (cell.match(reference).hasMatch())
        return QStringLiteral("Клетка %1 сочи текст, който работната книга няма.").arg(reference.toUpper());
    return QStringLiteral("Клетка на листа сочи текст, който работната книга няма.");
}

// 0-based column of a reference such as "C7"; -1 without leading letters; above MaxColumn when too far.
int columnIndex(const QString &reference)
{
    qint64 n = 0;
    int letters = 0;
    for (const QChar c : reference) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            break;
        ++letters;
        n = n * 26 + (u - u'A' + 1);
        if (n > MaxColumn + 1)
            return MaxColumn + 1;
    }
    return letters ? int(n - 1) : -1;
}

// The relationship id of the first sheet in the workbook part, if any.
QString firstSheetRelation(const QByteArray &workbook)
{
    QXmlStreamReader x(workbook);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("sheet")) {
            QString id;
            for (const QXmlStreamAttribute &a : x.attributes())
                if (a.name() == QLatin1String("id") && a.qualifiedName().size() > 3)
                    id = a.value().toString();
            return id;
        }
    }
    return {};
}

// The part named by the relationship, or empty when there is none.
QString relationTarget(const QByteArray &relations, const QString &id)
{
    QXmlStreamReader x(relations);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("Relationship")
            && x.attributes().value(QLatin1String("Id")) == id) {
            const QString target = x.attributes().value(QLatin1String("Target")).toString();
            return target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
        }
    }
    return {};
}

// The shared strings, at most `maxText` characters of them together: the string that passes the bound is cut and
// the reading stops there. *firstCut is the index of the first string that is not whole; *stopped is set when
// strings after the last one kept were left unread (by the text bound, or past `maxStrings`); *damaged when the
// markup is not well formed, the strings before the fault kept.
QStringList sharedStrings(const QByteArray &part, qint64 maxText, qsizetype maxStrings, qsizetype *firstCut,
                          bool *stopped, bool *damaged)
{
    QStringList strings;
    qint64 total = 0;
    *firstCut = -1;
    QXmlStreamReader x(part);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("si")) {
            if (strings.size() >= maxStrings) {
                *stopped = true;
                break;
            }
            QString text = richText(x);
            if (x.hasError())
                continue;
            if (total + text.size() > maxText) {
                *firstCut = strings.size();
                text.truncate(qMax<qint64>(0, maxText - total));
                strings << text;
                *stopped = true;
                break;
            }
            total += text.size();
            strings << text;
        }
    }
    if (*firstCut < 0)
        *firstCut = strings.size();
    *damaged = x.hasError();
    return strings;
}

// The number of `c` elements of the sheet, with or without a prefix, counted over its bytes before any is read
// (a comment or CDATA that looks like one counts too).
qint64 cellTags(const QByteArray &sheet)
{
    qint64 count = 0;
    const char *p = sheet.constData();
    const char *const end = p + sheet.size();
    while (p < end && (p = static_cast<const char *>(std::memchr(p, '<', size_t(end - p))))) {
        const char *local = ++p;
        while (p < end && *p != '>' && *p != '/' && *p != '<' && *p != ' ' && *p != '\t' && *p != '\n'
               && *p != '\r') {
            if (*p == ':')
                local = p + 1;
            ++p;
        }
        if (p - local == 1 && *local == 'c')
            ++count;
    }
    return count;
}

// Column (1-based) and row of one end of a dimension such as "XFD1048576"; 0 for a part that is missing.
std::pair<qint64, qint64> corner(const QString &reference)
{
    const int column = columnIndex(reference);
    qsizetype digits = 0;
    while (digits < reference.size() && !reference.at(digits).isDigit())
        ++digits;
    const qint64 row = qMin(reference.mid(digits).toLongLong(), MaxRow);
    return {qMin(column, MaxColumn) + 1, row};
}

// The number of cells that the sheet's `dimension` spans; 0 when it has none before its cells.
qint64 dimensionCells(const QByteArray &sheet)
{
    QXmlStreamReader x(sheet);
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == QLatin1String("sheetData"))
            return 0;
        if (x.name() != QLatin1String("dimension"))
            continue;
        const QString ref = x.attributes().value(QLatin1String("ref")).toString();
        const auto [left, top] = corner(ref.section(QLatin1Char(':'), 0, 0));
        const auto [right, bottom] = corner(ref.section(QLatin1Char(':'), 1, 1));
        if (left == 0 || right == 0 || top == 0 || bottom == 0)
            return 0;
        return (std::abs(right - left) + 1) * (std::abs(bottom - top) + 1);
    }
    return 0;
}

// For every cell format of cellXfs in order, how it shows its number.
QList<Shown> cellFormats(const QByteArray &part)
{
    QList<Shown> shown;
    QHash<int, QString> custom;
    // Each format's answer is worked out once: a long format code named by many cell formats is read once.
    QHash<int, Shown> known;
    bool inCellXfs = false;
    QXmlStreamReader x(part);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("numFmt")) {
                const int id = attributeInt(x, QLatin1String("numFmtId"));
                custom.insert(id, x.attributes().value(QLatin1String("formatCode")).toString());
                known.remove(id);
            } else if (x.name() == QLatin1String("cellXfs")) {
                inCellXfs = true;
            } else if (x.name() == QLatin1String("xf") && inCellXfs) {
                const int id = attributeInt(x, QLatin1String("numFmtId"));
                auto answer = known.constFind(id);
                if (answer == known.cend())
                    answer = known.insert(id, shownAs(id, custom));
                shown << *answer;
            }
        } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    return shown;
}

// Whether the workbook part counts its date serials from 1904 rather than 1900.
bool dates1904(const QByteArray &workbook)
{
    QXmlStreamReader x(workbook);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("workbookPr")) {
            const QStringView flag = x.attributes().value(QLatin1String("date1904"));
            return flag == QLatin1String("1") || flag == QLatin1String("true");
        }
        if (x.isStartElement() && x.name() == QLatin1String("sheets"))
            return false;
    }
    return false;
}

// The reading itself; `cut` null: a sheet of more text than `maxText` is refused.
QList<QStringList> readSheet(const QByteArray &bytes, QString *error, qint64 maxText, bool *cut)
{
    const ZipReader zip(bytes);
    if (!zip.isValid()) {
        fail(error, QStringLiteral("Файлът не е .xlsx работна книга."));
        return {};
    }
    QString sheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
    const QByteArray workbook = zip.file(QStringLiteral("xl/workbook.xml"));
    const QString relation = firstSheetRelation(workbook);
    if (!relation.isEmpty()) {
        const QString target = relationTarget(zip.file(QStringLiteral("xl/_rels/workbook.xml.rels")), relation);
        if (!target.isEmpty())
            sheetPart = target;
    }
    // Taken only in part, the text is read from no more of the sheet's and the strings' markup than its bound
    // can need, however large they are.
    const qint64 markup =
        qBound<qint64>(MinMarkup, qMax<qint64>(maxText, 0) * MarkupPerCharacter, ZipReader::MaxEntrySize);
    bool ok = false;
    bool sheetWhole = true;
    const QByteArray sheet = cut ? zip.filePart(sheetPart, markup, &sheetWhole, &ok) : zip.file(sheetPart, &ok);
    if (!ok) {
        fail(error, QStringLiteral("Работната книга няма четим лист."));
        return {};
    }
    // What the sheet says of its size is believed before a cell is built.
    if (dimensionCells(sheet) > MaxCells || cellTags(sheet) > MaxCells) {
        fail(error, tooLarge());
        if (cut)
            *cut = true;
        return {};
    }
    // A workbook without shared strings needs none; one whose strings are there but cannot be read is refused.
    qsizetype firstCut = 0;
    bool sharedWhole = true;
    bool stopped = false;
    QStringList shared;
    const QString sharedPart = QStringLiteral("xl/sharedStrings.xml");
    if (zip.contains(sharedPart)) {
        bool readable = false;
        const QByteArray part =
            cut ? zip.filePart(sharedPart, markup, &sharedWhole, &readable) : zip.file(sharedPart, &readable);
        bool damaged = false;
        if (readable)
            shared = sharedStrings(part, maxText, cut ? qsizetype(MaxCells) : std::numeric_limits<qsizetype>::max(),
                                   &firstCut, &stopped, &damaged);
        // The markup of a part taken only in part ends anywhere.
        if (!readable || (damaged && sharedWhole)) {
            fail(error, unreadableStrings());
            return {};
        }
    }
    stopped = stopped || !sharedWhole;
    const Formats formats{cellFormats(zip.file(QStringLiteral("xl/styles.xml"))),
                          dates1904(workbook) ? Epoch1904 : Epoch1900};

    QList<QStringList> result;
    QStringList row;
    qint64 expected = 1;
    qint64 cells = 0; // in `result`, each row counting at least one
    qint64 text = 0;  // characters of the cells taken
    QXmlStreamReader x(sheet);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("row")) {
            const qint64 number = attributeInt(x, QLatin1String("r"));
            while (expected < number && result.size() < MaxPaddedRows) {
                result << QStringList();
                ++cells;
                ++expected;
            }
            row.clear();
        } else if (x.isStartElement() && x.name() == QLatin1String("c")) {
            const QString type = x.attributes().value(QLatin1String("t")).toString();
            const int style = attributeInt(x, QLatin1String("s"));
            const QString reference = x.attributes().value(QLatin1String("r")).toString();
            QString value;
            bool whole = true;
            while (!x.atEnd()) {
                x.readNext();
                if (x.isEndElement() && x.name() == QLatin1String("c"))
                    break;
                if (x.isStartElement() && x.name() == QLatin1String("v")) {
                    const QString v = x.readElementText();
                    bool isIndex = false;
                    const int index = type == QLatin1String("s") ? v.toInt(&isIndex) : -1;
                    if (type != QLatin1String("s")) {
                        value = cellText(v, type, style, formats);
                        whole = true;
                    } else if (isIndex && index >= 0 && index < firstCut) {
                        value = shared.at(index);
                        whole = true;
                    } else if (isIndex && index >= 0 && stopped) {
                        // Past the strings kept: the one cut at the bound, or one left unread.
                        value = index < shared.size() ? shared.at(index) : QString();
                        whole = false;
                    } else {
                        fail(error, missingString(reference));
                        return {};
                    }
                } else if (x.isStartElement() && x.name() == QLatin1String("is")) {
                    value = richText(x);
                    whole = true;
                }
            }
            const int index = columnIndex(reference);
            if (index > MaxColumn)
                continue;
            if (!whole || text + value.size() > maxText) {
                if (!cut) {
                    fail(error, tooMuchText());
                    return {};
                }
                value.truncate(qMax<qint64>(0, maxText - text));
                whole = false;
            }
            text += value.size();
            if (index < 0) {
                row << value;
            } else {
                while (row.size() < index)
                    row << QString();
                if (index < row.size())
                    row[index] = value;
                else
                    row << value;
            }
            if (cells + row.size() > MaxCells) {
                fail(error, tooLarge());
                if (cut)
                    *cut = true;
                return {};
            }
            if (!whole) {
                result << row;
                *cut = true;
                return result;
            }
        } else if (x.isEndElement() && x.name() == QLatin1String("row")) {
            cells += qMax<qsizetype>(row.size(), 1);
            if (cells > MaxCells) {
                fail(error, tooLarge());
                if (cut)
                    *cut = true;
                return {};
            }
            result << row;
            ++expected;
        }
    }
    // The beginning of a larger sheet ends where its markup was cut.
    if (!sheetWhole) {
        if (!row.isEmpty())
            result << row;
        *cut = true;
        return result;
    }
    if (x.hasError()) {
        fail(error, QStringLiteral("Листът не може да бъде прочетен: %1").arg(x.errorString()));
        return {};
    }
    return result;
}

// The reading, an allocation failure refusing the workbook.
QList<QStringList> guarded(const QByteArray &bytes, QString *error, qint64 maxText, bool *cut)
{
    try {
        return readSheet(bytes, error, maxText, cut);
    } catch (const std::bad_alloc &) {
        fail(error, QStringLiteral("Работната книга е твърде голяма, за да бъде прочетена."));
        if (cut)
            *cut = true;
        return {};
    }
}

} // namespace

QList<QStringList> read(const QByteArray &bytes, QString *error)
{
    return guarded(bytes, error, MaxText, nullptr);
}

QList<QStringList> readCut(const QByteArray &bytes, qint64 maxText, bool *cut, QString *error)
{
    bool local = false;
    const QList<QStringList> rows = guarded(bytes, error, qBound<qint64>(0, maxText, MaxText), &local);
    if (local && cut)
        *cut = true;
    return rows;
}

QString toCsv(const QList<QStringList> &rows)
{
    QStringList lines;
    lines.reserve(rows.size());
    for (const QStringList &row : rows) {
        QStringList cells;
        cells.reserve(row.size());
        for (QString cell : row) {
            cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
            cell.remove(QLatin1Char('\r'));
            if (cell.contains(QLatin1Char(';')) || cell.contains(QLatin1Char('"')))
                cell = QLatin1Char('"') + cell.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
            cells << cell;
        }
        lines << cells.join(QLatin1Char(';'));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace tuvel::XlsxReader
