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

inline bool isSpace(char c)
{
    return c == 0x00 || c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}

inline bool isDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '/' || c == '%';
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

    // The stream's decoded bytes in *out: Flate without predictor, or no filter at all.
    bool decoded(const Object &object, QByteArray *out);
    bool decoded(int number, QByteArray *out);

private:
    void read(const QByteArray &data);
    void expandObjectStreams();

    Objects table;
    qint64 budget = MaxDecodedTotal;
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
// The text of one page; fonts read once per file go to fontCache.
QString pageText(Reader &reader, const Page &page, QHash<int, Font> &fontCache, qsizetype *work);

} // namespace tuvel::pdf
