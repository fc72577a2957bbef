#pragma once

// What the files of the PDF text reader share; not for use outside them. The reader is textual: it finds objects
// by scanning for their headers, never reads the cross-reference table or the trailer, and keeps dictionaries as
// their raw bytes, in which the few keys it needs are looked up. Damaged and incrementally updated files are read
// the same way as clean ones. Its stages: the syntax of dictionaries (pdfsyntax.cpp), the file's objects and
// streams (pdfobjects.cpp), fonts and their ToUnicode maps (pdffonts.cpp), and the pages' content (pdfcontent.cpp).

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <climits>

namespace tuvel::pdf {

// Larger files are not read at all.
inline constexpr qsizetype MaxPdfSize = 62'914'560;
// One decoded stream.
inline constexpr qint64 MaxStreamSize = 67'108'864;
// All streams decoded for one file together: a file of many small deflate bombs is read in bounded time.
inline constexpr qint64 MaxDecodedTotal = qint64(256) * 1024 * 1024;
// The codes that the ToUnicode maps of one file may map, all together.
inline constexpr qsizetype MaxMappedCodes = 1'000'000;
// Page-tree levels below the node the catalog names.
inline constexpr int MaxTreeDepth = 40;
// The work of one file's text, all its pages together: the bytes of page content read (decoded as far as that)
// and the tokens taken (operators, their operands, the items of arrays). A page that draws millions of paths, or
// holds millions of numbers, reaches them long before any character bound: the reading stops there, keeps the text
// found, and the text counts as cut. Well over a thousand pages of dense text fit in them.
inline constexpr qint64 MaxContentBytes = qint64(16) * 1024 * 1024;
inline constexpr qint64 MaxTokens = 4'000'000;

// What the reading of one file's text has done so far, and whether a bound stopped it.
struct Work {
    qint64 decoded = 0;   // bytes decoded from the file's streams
    qint64 content = 0;   // bytes of page content read
    qint64 tokens = 0;    // content tokens taken
    bool cut = false;
};

// The class of each byte, looked up in one step: the content loop asks it of every byte of millions.
enum : unsigned char { SpaceClass = 1, DelimiterClass = 2 };
inline constexpr std::array<unsigned char, 256> ByteClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (const unsigned char c : {0x00, 0x09, 0x0A, 0x0C, 0x0D, 0x20})
        classes[c] = SpaceClass;
    for (const char c : {'(', ')', '<', '>', '[', ']', '/', '%'})
        classes[static_cast<unsigned char>(c)] = DelimiterClass;
    return classes;
}();

inline bool isSpace(char c)
{
    return ByteClasses[static_cast<unsigned char>(c)] == SpaceClass;
}

inline bool isDelimiter(char c)
{
    return ByteClasses[static_cast<unsigned char>(c)] == DelimiterClass;
}

// A space or a delimiter: the end of a token.
inline bool isBreak(char c)
{
    return ByteClasses[static_cast<unsigned char>(c)] != 0;
}

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

inline bool endsToken(const QByteArray &data, qsizetype at)
{
    return at >= data.size() || isSpace(data[at]) || isDelimiter(data[at]);
}

// A run of decimal digits as an int; 0 when it does not fit.
inline int toInt(QByteArrayView digits)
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

qsizetype skipSpace(const QByteArray &data, qsizetype at);
// Just after the first occurrence of the key that ends as a token; -1 when there is none.
qsizetype keyEnd(const QByteArray &data, const QByteArray &key);
bool hasName(const QByteArray &data, const QByteArray &key, const QByteArray &value);
qsizetype digitsEnd(const QByteArray &data, qsizetype at);
// The object number of "key N G R"; 0 when any part is missing.
int refOf(const QByteArray &data, const QByteArray &key);
QList<int> refsOf(const QByteArray &data, const QByteArray &key);
// The end of the literal string opened at `at` (just after its closing parenthesis); -1 when it is not closed.
qsizetype stringEnd(const QByteArray &data, qsizetype at);
// The position of the ">>" that closes the dictionary opened at `at`; -1 when it is not closed.
qsizetype dictionaryEnd(const QByteArray &data, qsizetype at);
// The dictionary of the key, written in place or referred to.
QByteArray subDict(const Objects &objects, const QByteArray &data, const QByteArray &key);

// The objects of a file, object streams expanded, and their streams decoded within the file's budget.
class Reader {
public:
    explicit Reader(const QByteArray &file) { read(file); }

    const Objects &objects() const { return table; }

    // The stream's decoded bytes in *out: Flate without predictor, or no filter at all. At most `limit` bytes of
    // it: a longer stream gives its first `limit` bytes and sets *partial.
    bool decoded(const Object &object, QByteArray *out, qint64 limit = MaxStreamSize, bool *partial = nullptr);
    bool decoded(int number, QByteArray *out, qint64 limit = MaxStreamSize, bool *partial = nullptr);
    // The bytes decoded so far from the file's streams.
    qint64 decodedBytes() const { return MaxDecodedTotal - budget; }
    // True once a stream was left undecoded, or decoded only in part, because the file's budget ran out.
    bool budgetSpent() const { return spent; }

private:
    void read(const QByteArray &data);
    void expandObjectStreams();

    Objects table;
    qint64 budget = MaxDecodedTotal;
    bool spent = false;
};

struct Font {
    QHash<quint32, QString> toUnicode;
    int codeBytes = 1;
    bool hasToUnicode = false;
};

using PageFonts = QHash<QByteArray, Font>;

// A font's code width and ToUnicode map. *work counts the codes mapped in the whole file, which bounds what a
// hostile map can cost.
Font readFont(Reader &reader, int number, qsizetype *work);
QString decodeWith(const Font *font, const QByteArray &bytes);

struct Page {
    int number;
    QByteArray resources;
};

// The pages under the page-tree node `number`, each with the resources it has or inherits.
void collectPages(const Objects &objects, int number, const QByteArray &inherited, int depth, QSet<int> &visited,
                  QList<Page> &pages);
// The text of one page, at most `limit` characters of it; fonts read once per file go to fontCache. *work counts
// what the file's pages have read so far and says when a bound stopped this page.
QString pageText(Reader &reader, const Page &page, QHash<int, Font> &fontCache, qsizetype *mapped, qsizetype limit,
                 Work *work);

} // namespace tuvel::pdf
