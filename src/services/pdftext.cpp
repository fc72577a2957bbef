// The text of an attached file for search. Plain text is decoded and simplified, markup loses its tags, PDF files
// are read by the small reader below, Word documents and workbooks through the ZIP and XLSX readers.
//
// The PDF reader is textual: it finds objects by scanning for their headers, never reads the cross-reference
// table or the trailer, and keeps dictionaries as their raw bytes, in which the few keys it needs are looked up.
// Damaged and incrementally updated files are read the same way as clean ones.

#include "pdftext.h"

#include "core/xlsxreader.h"
#include "core/zip.h"
#include "services/bankfiles.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <limits>
#include <new>

namespace tuvel {

namespace {

// Larger files are not read at all.
constexpr qsizetype MaxPdfSize = 62'914'560;
// One decoded stream.
constexpr qint64 MaxStreamSize = 67'108'864;
// All streams decoded for one file together: a file of many small deflate bombs is read in bounded time.
constexpr qint64 MaxDecodedTotal = qint64(256) * 1024 * 1024;
// The codes that the ToUnicode maps of one file may map, all together.
constexpr qsizetype MaxMappedCodes = 1'000'000;
// Page-tree levels below the node the catalog names.
constexpr int MaxTreeDepth = 40;

bool isSpace(char c)
{
    return c == 0x00 || c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}

bool isDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '/' || c == '%';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool endsToken(const QByteArray &data, qsizetype at)
{
    return at >= data.size() || isSpace(data[at]) || isDelimiter(data[at]);
}

// A run of decimal digits as an int; 0 when it does not fit.
int toInt(QByteArrayView digits)
{
    qint64 value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
        if (value > INT_MAX)
            return 0;
    }
    return int(value);
}

struct Object {
    QByteArray dict;   // the object's text, or a stream's dictionary
    QByteArray stream; // still encoded
    bool isStream = false;
};

using Objects = QHash<int, Object>;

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

// The first occurrence of a word at or after a position, remembered: the scan asks with rising positions, and a
// file of many objects without streams must not be searched to its end for each of them.
class NextOf {
public:
    NextOf(const QByteArray &data, const char *word) : data(data), word(word) {}

    qsizetype from(qsizetype at)
    {
        if (found == Unsearched || (found >= 0 && found < at) || (found < 0 && at < searchedFrom)) {
            found = data.indexOf(word, at);
            searchedFrom = at;
        }
        return found;
    }

private:
    static constexpr qsizetype Unsearched = -2;
    const QByteArray &data;
    const char *word;
    qsizetype found = Unsearched;
    qsizetype searchedFrom = 0;
};

class Reader {
public:
    explicit Reader(const QByteArray &file) { read(file); }

    const Objects &objects() const { return table; }

    // The stream's decoded bytes in *out: Flate without predictor, or no filter at all.
    bool decoded(const Object &object, QByteArray *out)
    {
        out->clear();
        if (!object.isStream)
            return false;
        const qsizetype filter = keyEnd(object.dict, "/Filter");
        if (filter < 0) {
            *out = object.stream;
            return true;
        }
        const QByteArray names = object.dict.mid(filter, 40);
        if (!names.contains("/FlateDecode") || names.contains("/ASCII85Decode") || names.contains("/LZWDecode")
            || keyEnd(object.dict, "/Predictor") >= 0 || object.stream.size() <= 2)
            return false;
        const qint64 limit = std::min(MaxStreamSize, budget);
        if (limit <= 0)
            return false;
        // The zlib header is skipped unexamined and the checksum is not verified.
        const bool ok = ZipReader::inflate(object.stream.mid(2), out, limit);
        budget -= out->size();
        if (!ok || out->isEmpty()) {
            out->clear();
            return false;
        }
        return true;
    }

    bool decoded(int number, QByteArray *out)
    {
        const auto it = table.constFind(number);
        if (it == table.cend()) {
            out->clear();
            return false;
        }
        return decoded(*it, out);
    }

private:
    void read(const QByteArray &data)
    {
        NextOf header(data, " obj"), endObj(data, "endobj"), stream(data, "stream"), endStream(data, "endstream");
        qsizetype pos = 0;
        while (pos < data.size()) {
            const qsizetype match = header.from(pos);
            if (match < 0)
                break;
            // "N G obj": digits, white space, digits just before the space, and white space or the file's start
            // before the number.
            qsizetype i = match - 1;
            while (i >= 0 && isDigit(data[i]))
                --i;
            const bool generation = i < match - 1;
            const qsizetype afterSpace = i;
            while (i >= 0 && isSpace(data[i]))
                --i;
            const bool space = i < afterSpace;
            const qsizetype numberEnd = i + 1;
            while (i >= 0 && isDigit(data[i]))
                --i;
            const bool number = i + 1 < numberEnd;
            if (!generation || !space || !number || (i >= 0 && !isSpace(data[i]))) {
                pos = match + 4;
                continue;
            }
            const int id = toInt(QByteArrayView(data).sliced(i + 1, numberEnd - i - 1));
            const qsizetype start = match + 4;
            const qsizetype end = endObj.from(start);
            const qsizetype keyword = stream.from(start);
            const bool hasStream = keyword >= 0 && (end < 0 || keyword < end)
                                   && !(keyword >= 3 && QByteArrayView(data).sliced(keyword - 3, 3) == "end");
            Object object;
            if (!hasStream) {
                object.dict = end < 0 ? data.mid(start) : data.mid(start, end - start);
                table.insert(id, object);
                if (end < 0)
                    break;
                pos = end + 6;
                continue;
            }
            object.dict = data.mid(start, keyword - start);
            object.isStream = true;
            qsizetype dataStart = keyword + 6;
            if (QByteArrayView(data).sliced(std::min(dataStart, data.size())).startsWith("\r\n"))
                dataStart += 2;
            else if (dataStart < data.size() && (data[dataStart] == '\r' || data[dataStart] == '\n'))
                ++dataStart;
            qsizetype dataEnd = -1;
            const qsizetype lengthKey = keyEnd(object.dict, "/Length");
            if (lengthKey >= 0 && refOf(object.dict, "/Length") == 0) {
                const qsizetype digits = skipSpace(object.dict, lengthKey);
                const qsizetype digitsStop = digitsEnd(object.dict, digits);
                if (digitsStop > digits && digitsStop - digits < 12) {
                    const qint64 length = QByteArrayView(object.dict).sliced(digits, digitsStop - digits).toLongLong();
                    if (dataStart + length <= data.size()
                        && QByteArrayView(data).sliced(skipSpace(data, dataStart + length)).startsWith("endstream"))
                        dataEnd = dataStart + length;
                }
            }
            if (dataEnd < 0) {
                const qsizetype stop = endStream.from(dataStart);
                if (stop < 0)
                    break;
                dataEnd = stop;
                while (dataEnd > dataStart && (data[dataEnd - 1] == '\r' || data[dataEnd - 1] == '\n'))
                    --dataEnd;
            }
            object.stream = data.mid(dataStart, dataEnd - dataStart);
            table.insert(id, object);
            const qsizetype after = endObj.from(dataEnd);
            if (after < 0)
                break;
            pos = after + 6;
        }
        expandObjectStreams();
    }

    void expandObjectStreams()
    {
        QList<int> numbers = table.keys();
        std::sort(numbers.begin(), numbers.end());
        for (const int number : numbers) {
            const Object source = table.value(number);
            if (!source.isStream || !hasName(source.dict, "/Type", "/ObjStm"))
                continue;
            QByteArray content;
            if (!decoded(source, &content))
                continue;
            const qsizetype firstKey = keyEnd(source.dict, "/First");
            if (firstKey < 0)
                continue;
            QByteArray first = source.dict.mid(skipSpace(source.dict, firstKey), 12).trimmed();
            for (const char cut : {' ', '/', '>'}) {
                const qsizetype at = first.indexOf(cut);
                if (at >= 0)
                    first.truncate(at);
            }
            bool ok = false;
            const int offset = first.toInt(&ok);
            if (!ok || offset < 1 || offset > content.size())
                continue;
            QList<QByteArray> tokens;
            QByteArray token;
            for (qsizetype i = 0; i < offset; ++i) {
                if (isSpace(content[i])) {
                    if (!token.isEmpty())
                        tokens.append(std::exchange(token, {}));
                } else {
                    token.append(content[i]);
                }
            }
            if (!token.isEmpty())
                tokens.append(token);
            for (qsizetype k = 0; k + 1 < tokens.size(); k += 2) {
                const qint64 start = offset + tokens[k + 1].toLongLong();
                const qint64 end = k + 3 < tokens.size() ? offset + tokens[k + 3].toLongLong() : content.size();
                if (start < 0 || start > end || end > content.size())
                    continue;
                const int id = tokens[k].toInt();
                const auto it = table.constFind(id);
                if (it != table.cend() && it->isStream)
                    continue;
                table.insert(id, Object{content.mid(start, end - start), {}, false});
            }
        }
    }

    Objects table;
    qint64 budget = MaxDecodedTotal;
};

// Fonts and the content interpreter.

struct Font {
    QHash<quint32, QString> toUnicode;
    int codeBytes = 1;
    bool hasToUnicode = false;
};

using PageFonts = QHash<QByteArray, Font>;

QString hexText(QStringView digits)
{
    QString text;
    for (qsizetype i = 0; i + 4 <= digits.size(); i += 4) {
        bool ok = false;
        const ushort unit = digits.sliced(i, 4).toUShort(&ok, 16);
        text.append(QChar(ok ? unit : 0));
    }
    return text;
}

quint32 hexCode(QStringView digits)
{
    bool ok = false;
    const quint32 code = digits.toUInt(&ok, 16);
    return ok ? code : 0;
}

bool isRegexSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

bool isHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The text between each begin word and the first end word after it, in order.
QList<QStringView> blocks(QStringView text, QLatin1StringView begin, QLatin1StringView end)
{
    QList<QStringView> out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype b = text.indexOf(begin, from);
        if (b < 0)
            break;
        const qsizetype e = text.indexOf(end, b + begin.size());
        if (e < 0)
            break;
        out.append(text.sliced(b + begin.size(), e - b - begin.size()));
        from = e + end.size();
    }
    return out;
}

// One range entry "<lo> <hi> <dest>" or "<lo> <hi> [<d1> <d2> …]", read at a "<"; the scan is linear, so a
// hostile map of many unclosed arrays costs no more than its length.
struct RangeEntry {
    QStringView lo, hi, dest, items;
    bool array = false;
    qsizetype end = 0;
};

class RangeScanner {
public:
    explicit RangeScanner(QStringView block) : block(block) {}

    bool next(RangeEntry *entry)
    {
        for (qsizetype lt = block.indexOf(u'<', from); lt >= 0; lt = block.indexOf(u'<', lt + 1)) {
            if (entryAt(lt, entry)) {
                from = entry->end;
                return true;
            }
        }
        return false;
    }

private:
    // The hex digits from `at`, and *at just after them.
    QStringView hexRun(qsizetype *at) const
    {
        const qsizetype start = *at;
        while (*at < block.size() && isHex(block[*at]))
            ++*at;
        return block.sliced(start, *at - start);
    }

    bool expect(qsizetype *at, char16_t c) const
    {
        if (*at >= block.size() || block[*at] != c)
            return false;
        ++*at;
        return true;
    }

    void skipSpaces(qsizetype *at) const
    {
        while (*at < block.size() && isRegexSpace(block[*at]))
            ++*at;
    }

    qsizetype closingBracket(qsizetype at)
    {
        if (close == Unsearched || (close >= 0 && close < at) || (close < 0 && at < closeFrom)) {
            close = block.indexOf(u']', at);
            closeFrom = at;
        }
        return close;
    }

    bool entryAt(qsizetype lt, RangeEntry *entry)
    {
        qsizetype at = lt + 1;
        entry->lo = hexRun(&at);
        if (entry->lo.isEmpty() || !expect(&at, u'>'))
            return false;
        skipSpaces(&at);
        if (!expect(&at, u'<'))
            return false;
        entry->hi = hexRun(&at);
        if (entry->hi.isEmpty() || !expect(&at, u'>'))
            return false;
        skipSpaces(&at);
        if (expect(&at, u'<')) {
            entry->dest = hexRun(&at);
            entry->array = false;
            if (!expect(&at, u'>'))
                return false;
            entry->end = at;
            return true;
        }
        if (!expect(&at, u'['))
            return false;
        const qsizetype stop = closingBracket(at);
        if (stop < 0)
            return false;
        entry->items = block.sliced(at, stop - at);
        entry->array = true;
        entry->end = stop + 1;
        return true;
    }

    static constexpr qsizetype Unsearched = -2;
    QStringView block;
    qsizetype from = 0;
    qsizetype close = Unsearched;
    qsizetype closeFrom = 0;
};

// A font's code width and ToUnicode map. *work counts the codes mapped in the whole file, which bounds what a
// hostile map can cost.
Font readFont(Reader &reader, int number, qsizetype *work)
{
    Font font;
    const QByteArray dict = reader.objects().value(number).dict;
    if (hasName(dict, "/Subtype", "/Type0"))
        font.codeBytes = 2;
    const int map = refOf(dict, "/ToUnicode");
    QByteArray bytes;
    if (!map || !reader.decoded(map, &bytes))
        return font;
    font.hasToUnicode = true;
    const QString text = QString::fromLatin1(bytes);

    static const QRegularExpression space(QStringLiteral("begincodespacerange\\s*<([0-9A-Fa-f]+)>"));
    static const QRegularExpression pair(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]*)>"));
    static const QRegularExpression item(QStringLiteral("<([0-9A-Fa-f]*)>"));

    if (font.codeBytes == 2) {
        const QRegularExpressionMatch m = space.match(text);
        if (m.hasMatch())
            font.codeBytes = std::clamp(int(m.capturedLength(1) / 2), 1, 4);
    }
    const auto mapCode = [&](quint32 code, const QString &value) {
        if (++*work > MaxMappedCodes)
            return false;
        font.toUnicode.insert(code, value);
        return true;
    };
    for (const QStringView block : blocks(text, QLatin1StringView("beginbfchar"), QLatin1StringView("endbfchar"))) {
        for (auto it = pair.globalMatch(block); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (!mapCode(hexCode(m.capturedView(1)), hexText(m.capturedView(2))))
                return font;
        }
    }
    for (const QStringView block : blocks(text, QLatin1StringView("beginbfrange"), QLatin1StringView("endbfrange"))) {
        RangeScanner scanner(block);
        RangeEntry entry;
        while (scanner.next(&entry)) {
            const quint32 lo = hexCode(entry.lo);
            const quint32 hi = hexCode(entry.hi);
            if (hi < lo || hi - lo > 65'535)
                continue;
            if (entry.array) {
                quint64 code = lo;
                for (auto at = item.globalMatch(entry.items); at.hasNext() && code <= hi; ++code) {
                    if (!mapCode(quint32(code), hexText(at.next().capturedView(1))))
                        return font;
                }
                continue;
            }
            const QString first = hexText(entry.dest);
            if (first.isEmpty())
                continue;
            for (quint64 k = 0; k <= hi - lo; ++k) {
                QString value = first;
                value[value.size() - 1] = QChar(ushort((first.back().unicode() + k) % 65'536));
                if (!mapCode(quint32(lo + k), value))
                    return font;
            }
        }
    }
    return font;
}

QString decodeWith(const Font *font, const QByteArray &bytes)
{
    if (!font || (!font->hasToUnicode && font->codeBytes == 1))
        return QString::fromLatin1(bytes);
    if (!font->hasToUnicode)
        return {};
    const int width = std::max(1, font->codeBytes);
    QString text;
    for (qsizetype i = 0; i + width <= bytes.size(); i += width) {
        quint32 code = 0;
        for (int b = 0; b < width; ++b)
            code = (code << 8) | quint8(bytes[i + b]);
        const auto it = font->toUnicode.constFind(code);
        if (it != font->toUnicode.cend())
            text += *it;
    }
    return text;
}

constexpr char StringMark = 0x02;
constexpr char WordBreak = 0x01;

// The bytes of the literal string opened at *at; *at ends just after it.
QByteArray literalString(const QByteArray &data, qsizetype *at)
{
    QByteArray out;
    int depth = 1;
    qsizetype i = *at + 1;
    while (i < data.size()) {
        const char c = data[i];
        if (c == '\\') {
            if (i + 1 >= data.size()) {
                out.append(c);
                ++i;
                break;
            }
            const char next = data[i + 1];
            i += 2;
            switch (next) {
            case 'n': out.append('\n'); break;
            case 'r': out.append('\r'); break;
            case 't': out.append('\t'); break;
            case 'b': out.append('\b'); break;
            case 'f': out.append('\f'); break;
            case '\r':
                if (i < data.size() && data[i] == '\n')
                    ++i;
                break;
            case '\n': break;
            default:
                if (next >= '0' && next <= '7') {
                    int value = next - '0';
                    for (int n = 1; n < 3 && i < data.size() && data[i] >= '0' && data[i] <= '7'; ++n, ++i)
                        value = value * 8 + (data[i] - '0');
                    out.append(char(value % 256));
                } else {
                    out.append(next);
                }
            }
            continue;
        }
        if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            ++i;
            break;
        }
        out.append(c);
        ++i;
    }
    *at = i;
    return out;
}

class Interpreter {
public:
    explicit Interpreter(const PageFonts &fonts) : fonts(fonts) {}

    QString run(const QByteArray &data)
    {
        qsizetype i = 0;
        const qsizetype n = data.size();
        while (i < n) {
            const char c = data[i];
            if (isSpace(c)) {
                ++i;
            } else if (c == '%') {
                qsizetype end = i;
                while (end < n && data[end] != '\r' && data[end] != '\n')
                    ++end;
                if (end >= n)
                    break;
                i = end;
            } else if (c == '(') {
                add(StringMark + literalString(data, &i));
            } else if (c == '<' && i + 1 < n && data[i + 1] == '<') {
                i += 2;
            } else if (c == '>') {
                i += 2;
            } else if (c == '<') {
                const qsizetype end = data.indexOf('>', i + 1);
                if (end < 0)
                    break;
                QByteArray hex;
                for (qsizetype k = i + 1; k < end; ++k) {
                    if (!isSpace(data[k]))
                        hex.append(data[k]);
                }
                if (hex.size() % 2)
                    hex.append('0');
                add(StringMark + QByteArray::fromHex(hex));
                i = end + 1;
            } else if (c == '[') {
                items.clear();
                inArray = true;
                ++i;
            } else if (c == ']') {
                inArray = false;
                ++i;
            } else {
                qsizetype end = i + 1;
                while (end < n && !isSpace(data[end]) && !isDelimiter(data[end]))
                    ++end;
                const QByteArray token = data.mid(i, end - i);
                i = end;
                const char first = token[0];
                if (first == '/') {
                    if (!inArray)
                        operands.append(token);
                } else if (isDigit(first) || first == '-' || first == '+' || first == '.') {
                    if (inArray) {
                        if (token.toDouble() < -180)
                            items.append(QByteArray(1, WordBreak));
                    } else {
                        operands.append(token);
                    }
                } else if (!inArray) {
                    if (token == "BI") {
                        const qsizetype ei = data.indexOf("EI", i);
                        if (ei < 0)
                            break;
                        i = ei + 2;
                    } else {
                        act(token);
                    }
                    operands.clear();
                }
            }
        }
        return out;
    }

private:
    void add(const QByteArray &string)
    {
        if (inArray)
            items.append(string);
        else
            operands.append(string);
    }

    void lineBreak()
    {
        if (!out.isEmpty() && !out.endsWith(QLatin1Char('\n')))
            out.append(QLatin1Char('\n'));
    }

    void space()
    {
        if (!out.isEmpty() && !out.endsWith(QLatin1Char(' ')) && !out.endsWith(QLatin1Char('\n')))
            out.append(QLatin1Char(' '));
    }

    void show()
    {
        if (!operands.isEmpty() && operands.last().startsWith(StringMark))
            out += decodeWith(font, operands.last().mid(1));
    }

    void act(const QByteArray &op)
    {
        if (op == "Tf") {
            if (operands.size() >= 2) {
                const auto it = fonts.constFind(operands[operands.size() - 2].mid(1));
                font = it == fonts.cend() ? nullptr : &*it;
                fontSize = operands.last().toDouble();
            }
        } else if (op == "Tj") {
            show();
        } else if (op == "'" || op == "\"") {
            lineBreak();
            show();
        } else if (op == "TJ") {
            for (const QByteArray &item : std::as_const(items)) {
                if (item.size() == 1 && item[0] == WordBreak)
                    space();
                else
                    out += decodeWith(font, item.mid(1));
            }
            items.clear();
        } else if (op == "Td" || op == "TD") {
            if (operands.size() < 2) {
                if (fontSize <= 0)
                    space();
                return;
            }
            const double tx = operands[operands.size() - 2].toDouble();
            const double ty = operands.last().toDouble();
            if (ty != 0)
                lineBreak();
            else if (fontSize <= 0 || tx > fontSize || tx < 0)
                space();
        } else if (op == "T*" || op == "ET") {
            lineBreak();
        } else if (op == "Tm") {
            space();
        }
    }

    const PageFonts &fonts;
    QString out;
    QList<QByteArray> operands;
    QList<QByteArray> items;
    bool inArray = false;
    const Font *font = nullptr;
    double fontSize = 0.0;
};

struct Page {
    int number;
    QByteArray resources;
};

void collectPages(const Objects &objects, int number, const QByteArray &inherited, int depth, QSet<int> &visited,
                  QList<Page> &pages)
{
    if (depth > MaxTreeDepth || visited.contains(number))
        return;
    const auto it = objects.constFind(number);
    if (it == objects.cend())
        return;
    visited.insert(number);
    QByteArray resources = subDict(objects, it->dict, "/Resources");
    if (resources.isEmpty())
        resources = inherited;
    if (hasName(it->dict, "/Type", "/Pages") || keyEnd(it->dict, "/Kids") >= 0) {
        for (const int kid : refsOf(it->dict, "/Kids"))
            collectPages(objects, kid, resources, depth + 1, visited, pages);
    } else {
        pages.append({number, resources});
    }
}

QString pageText(Reader &reader, const Page &page, QHash<int, Font> &fontCache, qsizetype *work)
{
    static const QRegularExpression entry(QStringLiteral("/([^\\s/<>\\[\\]()]+)\\s+(\\d+)\\s+\\d+\\s+R"));
    const Objects &objects = reader.objects();
    PageFonts fonts;
    const QString fontDict = QString::fromLatin1(subDict(objects, page.resources, "/Font"));
    for (auto it = entry.globalMatch(fontDict); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int number = toInt(m.captured(2).toLatin1());
        auto cached = fontCache.constFind(number);
        if (cached == fontCache.cend())
            cached = fontCache.insert(number, readFont(reader, number, work));
        fonts.insert(m.captured(1).toLatin1(), *cached);
    }
    QByteArray content;
    QByteArray part;
    for (const int ref : refsOf(objects.value(page.number).dict, "/Contents")) {
        if (reader.decoded(ref, &part)) {
            content += part;
            content += '\n';
        }
    }
    QString text = Interpreter(fonts).run(content);
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text.trimmed();
}

const QStringList &plain()
{
    static const QStringList list = {QStringLiteral("txt"), QStringLiteral("csv"), QStringLiteral("json"),
                                     QStringLiteral("md"),  QStringLiteral("sta"), QStringLiteral("log"),
                                     QStringLiteral("tsv")};
    return list;
}

const QStringList &markup()
{
    static const QStringList list = {QStringLiteral("xml"), QStringLiteral("html"), QStringLiteral("htm"),
                                     QStringLiteral("xhtml")};
    return list;
}

// Every tag becomes a space, six named entities their characters ("&amp;" first), and white space is simplified.
QString stripTags(const QString &text)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString out = text;
    out.replace(tag, QStringLiteral(" "));
    out.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    out.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    out.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    out.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    out.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    out.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    return out.simplified();
}

QString wordText(const QByteArray &content, qsizetype limit, bool *cut)
{
    const ZipReader zip(content);
    if (!zip.isValid())
        return {};
    bool ok = false;
    QByteArray xml = zip.file(QStringLiteral("word/document.xml"), &ok);
    if (!ok)
        return {};
    // The markup of more text than is taken is not decoded whole.
    const qsizetype markup = limit > std::numeric_limits<qsizetype>::max() / 16 ? xml.size() : limit * 16;
    if (xml.size() > markup) {
        xml.truncate(markup);
        *cut = true;
    }
    QString text = QString::fromUtf8(xml);
    text.replace(QStringLiteral("</w:p>"), QStringLiteral(" </w:p>"));
    text.replace(QStringLiteral("<w:tab/>"), QStringLiteral(" "));
    return stripTags(text);
}

QString workbookText(const QByteArray &content, qsizetype limit, bool *cut)
{
    QStringList cells;
    for (const QStringList &row : XlsxReader::readCut(content, limit, cut)) {
        for (const QString &cell : row) {
            const QString value = cell.trimmed();
            if (!value.isEmpty())
                cells.append(value);
        }
    }
    return cells.join(QLatin1Char(' '));
}

// The text of the pages up to the one that passes `limit` characters; *cut set when a page was left.
QString pagesText(const QByteArray &file, qsizetype limit, bool *cut)
{
    if (file.size() > MaxPdfSize || !file.startsWith("%PDF"))
        return {};
    Reader reader(file);
    const Objects &objects = reader.objects();
    QList<int> numbers = objects.keys();
    std::sort(numbers.begin(), numbers.end());

    QSet<int> visited;
    QList<Page> pages;
    for (const int number : std::as_const(numbers)) {
        const QByteArray &dict = objects.value(number).dict;
        if (!hasName(dict, "/Type", "/Catalog"))
            continue;
        if (const int root = refOf(dict, "/Pages"))
            collectPages(objects, root, {}, 0, visited, pages);
    }
    if (pages.isEmpty()) {
        for (const int number : std::as_const(numbers)) {
            const QByteArray &dict = objects.value(number).dict;
            if (hasName(dict, "/Type", "/Page"))
                pages.append({number, subDict(objects, dict, "/Resources")});
        }
    }

    QHash<int, Font> fontCache;
    qsizetype work = 0;
    QString text;
    for (const Page &page : std::as_const(pages)) {
        if (text.size() > limit) {
            *cut = true;
            break;
        }
        const QString one = pageText(reader, page, fontCache, &work);
        if (!one.isEmpty())
            text += one + QStringLiteral("\n\n");
    }
    return text.trimmed();
}

// The text of the file by its extension.
QString textOf(const QString &fileName, const QByteArray &content, qsizetype limit, bool *cut)
{
    const QString extension = fileName.section(QLatin1Char('.'), -1).toLower();
    if (plain().contains(extension))
        return decodeBankText(content).simplified();
    if (markup().contains(extension))
        return stripTags(decodeBankText(content));
    if (extension == QLatin1String("pdf"))
        return pagesText(content, limit, cut);
    if (extension == QLatin1String("docx"))
        return wordText(content, limit, cut);
    if (extension == QLatin1String("xlsx"))
        return workbookText(content, limit, cut);
    return {};
}

} // namespace

QString pdfText(const QByteArray &file)
{
    bool cut = false;
    try {
        return pagesText(file, std::numeric_limits<qsizetype>::max(), &cut);
    } catch (const std::bad_alloc &) {
        return {};
    }
}

QString fileText(const QString &fileName, const QByteArray &content)
{
    bool cut = false;
    return fileText(fileName, content, std::numeric_limits<qsizetype>::max(), &cut);
}

QString fileText(const QString &fileName, const QByteArray &content, qsizetype limit, bool *cut)
{
    try {
        QString text = textOf(fileName, content, limit, cut);
        if (text.size() > limit) {
            text.truncate(limit);
            *cut = true;
        }
        return text;
    } catch (const std::bad_alloc &) {
        *cut = true;
        return {};
    }
}

} // namespace tuvel
