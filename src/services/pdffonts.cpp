// The PDF reader's fonts: their code widths and ToUnicode maps.

#include "services/pdfreader.h"

#include <QRegularExpression>

#include <algorithm>

namespace tuvel::pdf {

namespace {

// Takes the digits four at a time, each group one UTF-16 unit, so "00410042" gives "AB" and a
// surrogate pair is simply two groups. A tail of fewer than four digits is dropped: "41" gives an
// empty string, which readFont tests for.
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

// More than 32 bits of digits do not fit and give 0, as does an empty view.
quint32 hexCode(QStringView digits)
{
    bool ok = false;
    const quint32 code = digits.toUInt(&ok, 16);
    return ok ? code : 0;
}

// The same characters as \s in the patterns of readFont, so that both kinds of map entry accept
// the same gaps. It differs from isSpace of the header, which takes the null byte and not the
// vertical tab.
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
    // The views point into the caller's text, which has to outlive the list.
    QList<QStringView> out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype b = text.indexOf(begin, from);
        if (b < 0)
            break;
        const qsizetype e = text.indexOf(end, b + begin.size());
        // With no end word left, no later block can be closed either, so the search stops and the
        // open block is dropped.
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
    // Views into the scanner's block. Only one of dest and items belongs to the current entry, as
    // array tells; the other may still hold the value of an earlier one, since readFont reuses the
    // struct.
    QStringView lo, hi, dest, items;
    bool array = false;
    qsizetype end = 0;
};

class RangeScanner {
public:
    explicit RangeScanner(QStringView block) : block(block) {}

    // A "<" that starts no whole entry is passed over and the next one tried, so junk between
    // entries costs only itself. On false the entry may be half filled.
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
        // The run may be empty: entryAt refuses that for lo and hi but accepts it for dest.
        const qsizetype start = *at;
        while (*at < block.size() && isHex(block[*at]))
            ++*at;
        return block.sliced(start, *at - start);
    }

    bool expect(qsizetype *at, char16_t c) const
    {
        // The position moves only on a match, so entryAt can try "<" and then "[" at the same
        // place.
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
        // Searches again only if nothing was searched yet, the remembered bracket lies behind, or
        // a miss began later than `at`. A miss from position 10 also answers for position 50.
        // Reusing a hit relies on positions that rise from call to call.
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
        // The next search starts after the bracket, so the items are not taken for entries of
        // their own.
        entry->end = stop + 1;
        return true;
    }

    // Distinct from -1, which indexOf returns for a miss and which is worth remembering.
    static constexpr qsizetype Unsearched = -2;
    QStringView block;
    qsizetype from = 0;
    qsizetype close = Unsearched;
    qsizetype closeFrom = 0;
};

} // namespace

Font readFont(Reader &reader, int number, qsizetype *work)
{
    Font font;
    const QByteArray dict = reader.objects().value(number).dict;
    // Two bytes is the starting width of a composite font; the code space of its map may change it
    // below.
    if (hasName(dict, "/Subtype", "/Type0"))
        font.codeBytes = 2;
    const int map = refOf(dict, "/ToUnicode");
    QByteArray bytes;
    // Without a readable map hasToUnicode stays false, and decodeWith falls back on the code width
    // alone.
    if (!map || !reader.decoded(map, &bytes))
        return font;
    font.hasToUnicode = true;
    const QString text = QString::fromLatin1(bytes);

    static const QRegularExpression space(QStringLiteral("begincodespacerange\\s*<([0-9A-Fa-f]+)>"));
    static const QRegularExpression pair(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]*)>"));
    static const QRegularExpression item(QStringLiteral("<([0-9A-Fa-f]*)>"));

    // The width comes from the digits of the first low bound: "<0000>" has four, so two bytes.
    // Four bytes is the most that a quint32 code holds. Simple fonts keep one byte whatever their
    // map says.
    if (font.codeBytes == 2) {
        const QRegularExpressionMatch m = space.match(text);
        if (m.hasMatch())
            font.codeBytes = std::clamp(int(m.capturedLength(1) / 2), 1, 4);
    }
    // Counts repeated codes too, and a later value replaces an earlier one, so ranges win over
    // single characters. Once the bound is passed the counter stays there, and readFont returns
    // with the codes mapped so far.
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
            // The order is tested first because the subtraction is unsigned. One range maps at
            // most 65,536 codes.
            if (hi < lo || hi - lo > 65'535)
                continue;
            if (entry.array) {
                // 64 bits, so that stepping past the code 0xFFFFFFFF ends the loop instead of
                // wrapping to 0. For "<05> <07> [<0041> <0042>]" code 5 becomes A, 6 becomes B and
                // 7 stays unmapped; surplus items are ignored.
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
                // Only the last unit counts up, wrapping at 65,536; units before it are kept.
                // "<20> <22> <0041>" maps 0x20 to A, 0x21 to B and 0x22 to C.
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
    // Codes of several bytes mean nothing as characters without a map, so they give no text rather
    // than noise.
    if (!font->hasToUnicode)
        return {};
    const int width = std::max(1, font->codeBytes);
    QString text;
    // An incomplete code at the end of the string is dropped.
    for (qsizetype i = 0; i + width <= bytes.size(); i += width) {
        quint32 code = 0;
        // The high byte comes first: the bytes 01 02 make code 258. The cast to quint8 keeps bytes
        // from 0x80 up from being sign-extended over the higher bits.
        for (int b = 0; b < width; ++b)
            code = (code << 8) | quint8(bytes[i + b]);
        // A code that the map lacks adds nothing to the text.
        const auto it = font->toUnicode.constFind(code);
        if (it != font->toUnicode.cend())
            text += *it;
    }
    return text;
}

} // namespace tuvel::pdf
