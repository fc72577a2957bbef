// The PDF reader's pages: the page tree, and the text that a page's content shows.

#include "services/pdfreader.h"

#include <QRegularExpression>

#include <array>
#include <utility>

namespace tuvel::pdf {

namespace {

// Put before the bytes of a string, so that show() can tell a string operand from a name or a
// number. It also keeps a one-byte string apart from a WordBreak item: with the mark it is two
// bytes long.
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
            // A backslash as the very last byte has nothing to escape and is kept as it is.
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
                // A backslash before a line end continues the string and adds nothing; CR LF
                // counts as one line end.
                if (i < data.size() && data[i] == '\n')
                    ++i;
                break;
            case '\n': break;
            default:
                if (next >= '0' && next <= '7') {
                    // One to three octal digits make a byte: \053 gives 5, then 5 * 8 + 3 = 43, a
                    // plus sign. A value above 255 keeps its low eight bits.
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
        // Balanced inner parentheses belong to the text, so (a(b)c) yields a(b)c; only the one
        // that brings the depth back to 0 ends the string and is left out.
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

// The operands an operator may read; older ones are dropped, so that a run of numbers without an operator holds no
// more than this.
constexpr qsizetype MaxOperands = 16;

// The latest operands, the oldest dropped first: a ring, so that a run of millions of numbers moves nothing.
class Operands {
public:
    void push(QByteArray value)
    {
        // When the ring is full, this slot is the oldest operand's: it is overwritten, and first
        // then moves on to the next oldest.
        kept[size_t((first + count) % MaxOperands)] = std::move(value);
        if (count < MaxOperands)
            ++count;
        else
            first = (first + 1) % MaxOperands;
    }
    qsizetype size() const { return count; }
    bool isEmpty() const { return count == 0; }
    void clear()
    {
        first = 0;
        count = 0;
    }
    // The operand `back` places before the last one: 0 the last.
    const QByteArray &fromEnd(qsizetype back) const { return kept[size_t((first + count - 1 - back) % MaxOperands)]; }
    // Like fromEnd(), this needs an operand to be there; callers test isEmpty() or size() first.
    const QByteArray &last() const { return fromEnd(0); }

private:
    std::array<QByteArray, MaxOperands> kept;
    qsizetype first = 0;
    qsizetype count = 0;
};

// Walks a page's content once: run() splits it into tokens, keeps operands until an operator
// comes, and act() turns the text operators into characters, spaces and line breaks. The text, the
// font and the token count are not reset, so an instance serves one run. Operands may point into
// the content's bytes, and font points into the fonts passed in, so both must outlive the run.
class Interpreter {
public:
    // Takes at most `tokens` tokens (operators, their operands and the items of arrays) and stops once the text
    // passes `limit` characters.
    Interpreter(const PageFonts &fonts, qint64 tokens, qsizetype limit)
        : fonts(fonts)
        , tokensLeft(tokens)
        , limit(limit)
    {
    }

    // The tokens taken.
    qint64 ran() const { return tokensRun; }
    // True when a bound stopped the run before the end of the content.
    bool stopped() const { return stoppedEarly; }

    QString run(const QByteArray &content)
    {
        qsizetype i = 0;
        const qsizetype n = content.size();
        // The bytes by pointer: millions of tokens are taken in a loop that does little else.
        const char *const data = content.constData();
        while (i < n) {
            // Tested ahead of a step, not within it, so the text may pass the limit by what the
            // last operator showed; nothing is cut off here.
            if (tokensRun >= tokensLeft || out.size() > limit) {
                stoppedEarly = true;
                break;
            }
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
                add(StringMark + literalString(content, &i));
            } else if (c == '<' && i + 1 < n && data[i + 1] == '<') {
                // Only the brackets are skipped: what a dictionary holds is then read as ordinary
                // tokens, and its names and numbers go with the next operator's clear().
                i += 2;
            } else if (c == '>') {
                i += 2;
            } else if (c == '<') {
                const qsizetype end = content.indexOf('>', i + 1);
                if (end < 0)
                    break;
                QByteArray hex;
                for (qsizetype k = i + 1; k < end; ++k) {
                    if (!isSpace(data[k]))
                        hex.append(data[k]);
                }
                // A missing last digit counts as 0: <414> is read as 4140, the bytes 0x41 and
                // 0x40.
                if (hex.size() % 2)
                    hex.append('0');
                add(StringMark + QByteArray::fromHex(hex));
                i = end + 1;
            } else if (c == '[') {
                // The items stand apart from the operands, so they outlast the array's end until
                // TJ reads them; a new array drops any that no TJ took.
                items.clear();
                inArray = true;
                ++i;
            } else if (c == ']') {
                inArray = false;
                ++i;
            } else {
                // The search starts one past the token's first byte, so a token has at least one
                // byte and the loop moves on whatever that byte is.
                qsizetype end = i + 1;
                while (end < n && !isBreak(data[end]))
                    ++end;
                const QByteArrayView token(data + i, end - i);
                i = end;
                ++tokensRun;
                const char first = token[0];
                // A name or a number refers to the content's own bytes, which outlive the run: no copy is made.
                if (first == '/') {
                    if (!inArray)
                        operand(QByteArray::fromRawData(token.data(), token.size()));
                } else if (isDigit(first) || first == '-' || first == '+' || first == '.') {
                    if (inArray) {
                        // In a TJ array a negative number widens the gap before the next string,
                        // in thousandths of the text unit. Small ones are kerning, large ones
                        // stand for a space: [(Hel) -20 (lo) -250 (you)] gives "Hello you".
                        if (token.toDouble() < -180)
                            items.append(QByteArray(1, WordBreak));
                    } else {
                        operand(QByteArray::fromRawData(token.data(), token.size()));
                    }
                } else if (!inArray) {
                    if (token == "BI") {
                        // An inline image holds raw bytes that would otherwise be read as tokens,
                        // so the run jumps past its end mark. Without one the run ends here, and
                        // stopped() stays false.
                        const qsizetype ei = content.indexOf("EI", i);
                        if (ei < 0)
                            break;
                        i = ei + 2;
                    } else if (first == 'T' || first == 'E' || first == '\'' || first == '"') {
                        // Only the text operators show or place text; the paths' and the rest are counted only.
                        act(token);
                    }
                    // Done after operators that act() never sees as well, so that one operator's
                    // operands are not taken for the next one's.
                    operands.clear();
                }
            }
        }
        return out;
    }

private:
    void operand(const QByteArray &value)
    {
        operands.push(value);
    }

    void add(const QByteArray &string)
    {
        // Strings are counted here, since they do not pass through the count that names, numbers
        // and operators share in run().
        ++tokensRun;
        if (inArray)
            items.append(string);
        else
            operand(string);
    }

    void lineBreak()
    {
        // Adds no break at the start of the text or after another, so several moves in a row make
        // one new line.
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

    void act(QByteArrayView op)
    {
        if (op == "Tf") {
            if (operands.size() >= 2) {
                // For "/F1 12 Tf" the name is next to last; without its slash it is the key that
                // pageText() filled in. A name the page lacks leaves font null, and decodeWith()
                // is then given that.
                const auto it = fonts.constFind(operands.fromEnd(1).mid(1));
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
            // A further TJ without an array of its own thus shows nothing twice.
            items.clear();
        } else if (op == "Td" || op == "TD") {
            if (operands.size() < 2) {
                if (fontSize <= 0)
                    space();
                return;
            }
            const double tx = operands.fromEnd(1).toDouble();
            const double ty = operands.last().toDouble();
            // Any vertical move starts a line; a move along the line makes a space only if it goes
            // back or further than the font size. At size 12, "0 -14 Td" breaks the line, "30 0
            // Td" adds a space and "5 0 Td" adds nothing.
            if (ty != 0)
                lineBreak();
            else if (fontSize <= 0 || tx > fontSize || tx < 0)
                space();
        } else if (op == "T*" || op == "ET") {
            lineBreak();
        } else if (op == "Tm") {
            // The matrix is not read: wherever it places the text, the words before and after are
            // only kept apart.
            space();
        }
    }

    const PageFonts &fonts;
    QString out;
    Operands operands;
    QList<QByteArray> items;
    bool inArray = false;
    const Font *font = nullptr;
    double fontSize = 0.0;
    qint64 tokensLeft;
    qint64 tokensRun = 0;
    qsizetype limit;
    bool stoppedEarly = false;
};

} // namespace

// Walks the page tree depth first, so pages are appended in the order the /Kids name them. The
// visited set and the depth bound end a tree that loops or nests too deep; a page named twice is
// listed once.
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
    // A node's own resources replace the inherited ones whole; the two are not merged.
    if (resources.isEmpty())
        resources = inherited;
    // A node with /Kids is taken for a branch even if its /Type does not say so, and whatever else
    // is reached counts as a page.
    if (hasName(it->dict, "/Type", "/Pages") || keyEnd(it->dict, "/Kids") >= 0) {
        for (const int kid : refsOf(it->dict, "/Kids"))
            collectPages(objects, kid, resources, depth + 1, visited, pages);
    } else {
        pages.append({number, resources});
    }
}

// Reads the page's fonts, joins its content streams and runs an Interpreter over them. The bounds
// on content and tokens are shared through work by the calls that pass it, and work->cut tells
// that some text may be missing; limit holds for this page alone. The font cache is keyed by
// object number, so pages sharing a font read it once.
QString pageText(Reader &reader, const Page &page, QHash<int, Font> &fontCache, qsizetype *mapped, qsizetype limit,
                 Work *work)
{
    // Matches a reference such as "/F1 12 0 R": the name F1 and the object number 12.
    static const QRegularExpression entry(QStringLiteral("/([^\\s/<>\\[\\]()]+)\\s+(\\d+)\\s+\\d+\\s+R"));
    const Objects &objects = reader.objects();
    PageFonts fonts;
    const QString fontDict = QString::fromLatin1(subDict(objects, page.resources, "/Font"));
    for (auto it = entry.globalMatch(fontDict); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int number = toInt(m.captured(2).toLatin1());
        auto cached = fontCache.constFind(number);
        if (cached == fontCache.cend())
            cached = fontCache.insert(number, readFont(reader, number, mapped));
        // Copied at once, as a later insert into the cache may invalidate the iterator.
        fonts.insert(m.captured(1).toLatin1(), *cached);
    }
    // Each content stream once, however often the page names it, and no more of them than the file's bound on
    // content leaves.
    QByteArray content;
    QByteArray part;
    QSet<int> named;
    for (const int ref : refsOf(objects.value(page.number).dict, "/Contents")) {
        if (named.contains(ref))
            continue;
        named.insert(ref);
        // What earlier pages and this page's earlier streams leave: of a bound of 100 with 60 and
        // 25 taken, 15.
        const qint64 left = MaxContentBytes - work->content - content.size();
        if (left <= 0) {
            work->cut = true;
            break;
        }
        bool partial = false;
        if (reader.decoded(ref, &part, left, &partial)) {
            content += part;
            // Keeps the last token of one stream from running into the first of the next.
            content += '\n';
        }
        // Looked at even when decoded() gave nothing, so that a stream cut short is still
        // reported.
        if (partial)
            work->cut = true;
    }
    work->content += content.size();
    // Once earlier pages have used up the tokens, the run stops at the first byte of any content,
    // and the page gives no text but sets cut.
    Interpreter interpreter(fonts, MaxTokens - work->tokens, limit);
    QString text = interpreter.run(content);
    work->tokens += interpreter.ran();
    if (interpreter.stopped())
        work->cut = true;
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text.trimmed();
}

} // namespace tuvel::pdf
