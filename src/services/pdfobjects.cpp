// The PDF reader's objects, found by their headers, and their streams, decoded.

#include "services/pdfreader.h"

#include "core/zip.h"

#include <algorithm>
#include <utility>

namespace tuvel::pdf {

namespace {

// The first occurrence of a word at or after a position, remembered: the scan asks with rising positions, and a
// file of many objects without streams must not be searched to its end for each of them.
class NextOf {
public:
    // Keeps a reference to the data, not a copy: the bytes must outlive the object and stay
    // unchanged while it is used.
    NextOf(const QByteArray &data, const char *word) : data(data), word(word) {}

    qsizetype from(qsizetype at)
    {
        // A remembered hit serves until the position passes it. A miss holds for every later
        // start, but not for one before searchedFrom, where the word could still occur.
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

} // namespace

bool Reader::decoded(const Object &object, QByteArray *out, qint64 limit, bool *partial)
{
    // On every false return *out is empty. *partial is only ever set to true, so the caller has to
    // start it at false.
    out->clear();
    if (!object.isStream)
        return false;
    limit = std::min(limit, MaxStreamSize);
    const qsizetype filter = keyEnd(object.dict, "/Filter");
    // Without a filter the bytes are already in memory, so they are not charged to the budget. The
    // limit is applied only for a caller that passes `partial`.
    if (filter < 0) {
        if (!partial) {
            *out = object.stream;
            return true;
        }
        *out = object.stream.left(qsizetype(std::max<qint64>(limit, 0)));
        if (out->size() < object.stream.size())
            *partial = true;
        return !out->isEmpty();
    }
    // A short window after the key serves both "/Filter /FlateDecode" and "/Filter [/FlateDecode]"
    // without parsing the array.
    const QByteArray names = object.dict.mid(filter, 40);
    // A second filter would have to be undone as well, and a predictor would leave the rows still
    // encoded, so such streams are refused. More than two bytes are needed because the zlib header
    // takes two.
    if (!names.contains("/FlateDecode") || names.contains("/ASCII85Decode") || names.contains("/LZWDecode")
        || keyEnd(object.dict, "/Predictor") >= 0 || object.stream.size() <= 2)
        return false;
    // Remembers which bound is the tighter: with a budget of 1,000 and a limit of 5,000, 1,000
    // bytes are allowed, and stopping there marks the file's budget as spent. A stop at the
    // caller's own limit does not.
    const bool byBudget = budget < limit;
    const qint64 allowed = byBudget ? budget : limit;
    if (allowed <= 0) {
        spent = spent || byBudget;
        if (partial)
            *partial = true;
        return false;
    }
    // The zlib header is skipped unexamined and the checksum is not verified.
    const bool ok = ZipReader::inflate(object.stream.mid(2), out, allowed);
    // Charged before success is known, so a stream that fails halfway still pays for what it
    // produced.
    budget -= out->size();
    // A stream longer than what may be decoded: only a caller that asked for a part gets its beginning. The
    // decoder stops short of the limit by at most a stored block, which it does not split.
    const bool reached = !ok && !out->isEmpty() && out->size() > allowed - 65'536;
    // With 100,000 bytes allowed, a failure after 40,000 counts as reaching the bound, since that
    // is above 34,464; a failure after 20,000 counts as damage. When 65,536 or fewer are allowed,
    // any output before a failure counts as reaching it.
    if (reached) {
        spent = spent || byBudget;
        if (partial)
            *partial = true;
    }
    if (!(ok || (reached && partial)) || out->isEmpty()) {
        out->clear();
        return false;
    }
    return true;
}

bool Reader::decoded(int number, QByteArray *out, qint64 limit, bool *partial)
{
    const auto it = table.constFind(number);
    if (it == table.cend()) {
        out->clear();
        return false;
    }
    return decoded(*it, out, limit, partial);
}

void Reader::read(const QByteArray &data)
{
    // Each word has its own finder, because each is asked with its own rising positions.
    NextOf header(data, " obj"), endObj(data, "endobj"), stream(data, "stream"), endStream(data, "endstream");
    qsizetype pos = 0;
    while (pos < data.size()) {
        const qsizetype match = header.from(pos);
        if (match < 0)
            break;
        // "N G obj": digits, white space, digits just before the space, and white space or the file's start
        // before the number.
        qsizetype i = match - 1;
        // Walks backwards from the space before "obj". In "\n12 0 obj" the match is at 5: the
        // generation is at 4, the gap at 3 and the number at 1 to 2, which leaves i on the line
        // break at 0.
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
        // A header glued to other text, such as "x12 0 obj", is refused, and the scan resumes just
        // after the word.
        if (!generation || !space || !number || (i >= 0 && !isSpace(data[i]))) {
            pos = match + 4;
            continue;
        }
        // A number too large for an int becomes 0, the value that refOf uses for no reference.
        const int id = toInt(QByteArrayView(data).sliced(i + 1, numberEnd - i - 1));
        const qsizetype start = match + 4;
        const qsizetype end = endObj.from(start);
        const qsizetype keyword = stream.from(start);
        // The keyword belongs to this object only when it comes before the object's end. The
        // finder also hits the tail of "endstream", which the test of the three bytes before it
        // excludes.
        const bool hasStream = keyword >= 0 && (end < 0 || keyword < end)
                               && !(keyword >= 3 && QByteArrayView(data).sliced(keyword - 3, 3) == "end");
        Object object;
        if (!hasStream) {
            object.dict = end < 0 ? data.mid(start) : data.mid(start, end - start);
            // Objects are inserted in file order, so a later one replaces an earlier one of the
            // same number; this is how appended updates take effect.
            table.insert(id, object);
            if (end < 0)
                break;
            pos = end + 6;
            continue;
        }
        object.dict = data.mid(start, keyword - start);
        object.isStream = true;
        qsizetype dataStart = keyword + 6;
        // Just one line end after the keyword is skipped, with CR LF as one; any further such
        // bytes belong to the data.
        if (QByteArrayView(data).sliced(std::min(dataStart, data.size())).startsWith("\r\n"))
            dataStart += 2;
        else if (dataStart < data.size() && (data[dataStart] == '\r' || data[dataStart] == '\n'))
            ++dataStart;
        qsizetype dataEnd = -1;
        const qsizetype lengthKey = keyEnd(object.dict, "/Length");
        // A length given by reference is not followed, as its object may come later in the file;
        // the search for "endstream" below serves instead.
        if (lengthKey >= 0 && refOf(object.dict, "/Length") == 0) {
            const qsizetype digits = skipSpace(object.dict, lengthKey);
            const qsizetype digitsStop = digitsEnd(object.dict, digits);
            // Fewer than twelve digits keep the sum with dataStart far from overflowing.
            if (digitsStop > digits && digitsStop - digits < 12) {
                const qint64 length = QByteArrayView(object.dict).sliced(digits, digitsStop - digits).toLongLong();
                // The length counts only if "endstream" really follows it, after optional white
                // space. When it does, the same word inside binary data cannot cut the stream
                // short.
                if (dataStart + length <= data.size()
                    && QByteArrayView(data).sliced(skipSpace(data, dataStart + length)).startsWith("endstream"))
                    dataEnd = dataStart + length;
            }
        }
        if (dataEnd < 0) {
            const qsizetype stop = endStream.from(dataStart);
            // A stream without an end is not stored, and the scan stops there.
            if (stop < 0)
                break;
            dataEnd = stop;
            while (dataEnd > dataStart && (data[dataEnd - 1] == '\r' || data[dataEnd - 1] == '\n'))
                --dataEnd;
        }
        object.stream = data.mid(dataStart, dataEnd - dataStart);
        table.insert(id, object);
        // Searching from the end of the data keeps bytes inside the stream from being read as an
        // object's end or as a new header.
        const qsizetype after = endObj.from(dataEnd);
        if (after < 0)
            break;
        pos = after + 6;
    }
    // Comes last, since it works through the finished table, and it runs also when the scan broke
    // off early.
    expandObjectStreams();
}

void Reader::expandObjectStreams()
{
    // A copy of the keys, because the loop inserts into the table. Sorting makes the result
    // independent of hash order: when two object streams hold the same number, the one in the
    // higher numbered stream stays.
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
        // Cuts the number out of what follows it: "/First 45/Length 900" gives "45/Length 90",
        // then "45/Length", then "45".
        QByteArray first = source.dict.mid(skipSpace(source.dict, firstKey), 12).trimmed();
        for (const char cut : {' ', '/', '>'}) {
            const qsizetype at = first.indexOf(cut);
            if (at >= 0)
                first.truncate(at);
        }
        bool ok = false;
        const int offset = first.toInt(&ok);
        // The offset has to lie within the content, as the loop below reads every byte before it.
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
        // The tokens are pairs of object number and offset, counted from /First. With "11 0 12 35
        // " and /First 11, object 11 takes bytes 11 to 45 and object 12 the rest from 46.
        for (qsizetype k = 0; k + 1 < tokens.size(); k += 2) {
            const qint64 start = offset + tokens[k + 1].toLongLong();
            const qint64 end = k + 3 < tokens.size() ? offset + tokens[k + 3].toLongLong() : content.size();
            // An entry whose offsets run backwards or past the content is skipped alone; the
            // others are still read.
            if (start < 0 || start > end || end > content.size())
                continue;
            const int id = tokens[k].toInt();
            const auto it = table.constFind(id);
            // An object stream cannot hold streams, so an entry with the number of a known stream
            // does not displace it. A plain object of that number is replaced.
            if (it != table.cend() && it->isStream)
                continue;
            table.insert(id, Object{content.mid(start, end - start), {}, false});
        }
    }
}

} // namespace tuvel::pdf
