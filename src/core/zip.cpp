/*
 * Writes ZIP archives with stored entries and reads archives whose entries are stored or deflated,
 * all in memory. The writer appends a local header and the content for each entry, remembers where
 * it began, and finish() adds the central directory built from those notes. The reader goes the
 * other way: its constructor finds the end record and indexes the directory, and file() or
 * filePart() later follow an entry's offset to its bytes. Deflated content goes through inflate(),
 * which hands one BitReader and one growing output from block to block, since bits and back
 * references run across block borders. Failures travel up as false or an empty result, not as
 * exceptions thrown here.
 */
#include "zip.h"

#include <algorithm>
#include <array>

namespace tuvel {

namespace {

// Written low byte first by put32(), so each signature begins with the letters PK in the file.
constexpr quint32 LocalSignature = 0x04034B50;
constexpr quint32 CentralSignature = 0x02014B50;
constexpr quint32 EndSignature = 0x06054B50;
constexpr quint16 Version = 20;
constexpr quint16 Utf8Names = 0x0800;
// Bits 15-9 hold the years since 1980, bits 8-5 the month and bits 4-0 the day: 46, 1, 1. A fixed
// date makes equal input give equal bytes.
constexpr quint16 DosDate = 0x5C21; // 1 January 2026; every entry carries it, whatever the clock says
constexpr int LocalHeaderSize = 30;
constexpr int CentralHeaderSize = 46;
constexpr int EndRecordSize = 22;

constexpr std::array<quint32, 256> makeCrcTable()
{
    // Entry n is the effect of eight single-bit CRC steps on the byte n, so crc32() can take a
    // whole byte at once. The bits run low to high, hence the shifts to the right and the mirrored
    // polynomial.
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<quint32, 256> CrcTable = makeCrcTable();

// ZIP numbers are little-endian; writing them byte by byte keeps that on any machine.
void put16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void put32(QByteArray &out, quint32 v)
{
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

// Callers check that the bytes lie inside the array.
quint16 get16(const QByteArray &in, qint64 at)
{
    // Read as unsigned, since a plain char above 0x7F could be negative and would spoil the higher
    // bits.
    const auto *p = reinterpret_cast<const uchar *>(in.constData()) + at;
    return quint16(p[0] | (p[1] << 8));
}

quint32 get32(const QByteArray &in, qint64 at)
{
    return quint32(get16(in, at)) | (quint32(get16(in, at + 2)) << 16);
}

// A name that would land outside the folder it is unpacked into: "..", a leading slash or a drive.
bool unsafeName(QString name)
{
    // Backslashes count as separators too. Only a whole segment ".." is refused: "a/../b" and
    // "a\..\b" are, "a..b" is not.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.startsWith(QLatin1Char('/')))
        return true;
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return true;
    const QStringList parts = name.split(QLatin1Char('/'));
    return parts.contains(QStringLiteral(".."));
}

// ---- DEFLATE (RFC 1951) ----

constexpr std::array<quint16, 29> LengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
// A match length is the base plus the value of this many extra bits. Symbol 265 has index 8: base
// 11 and one extra bit, so 11 or 12. The last symbol means exactly 258.
constexpr std::array<quint8, 29> LengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Distances work the same way: symbol 4 has base 5 and one extra bit, so 5 or 6. The last symbol
// reaches 24577 + 8191 = 32768, the size of the window.
constexpr std::array<quint16, 30> DistBase = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                              33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                              1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<quint8, 30> DistExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                              6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block lists the lengths of the code-length code.
constexpr std::array<quint8, 19> Order = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

constexpr int MaxBits = 15;
constexpr int LiteralCodes = 288;
constexpr int DistanceCodes = 30;

// Bits least-significant first; a byte is loaded only when the bits on hand do not suffice.
struct BitReader {
    // Borrowed, not owned: the input must outlive the reader.
    const uchar *in;
    qint64 size;
    qint64 pos = 0;
    quint32 buffer = 0;
    int count = 0;

    bool take(int n, quint32 *value)
    {
        // For n = 0 nothing is loaded and the value is 0, which symbols without extra bits rely
        // on. From a first byte 0x0D (binary 00001101), take(1) gives 1 and take(2) then gives 2:
        // a last block with dynamic codes.
        while (count < n) {
            if (pos >= size)
                return false;
            buffer |= quint32(in[pos++]) << count;
            count += 8;
        }
        *value = buffer & ((1u << n) - 1);
        buffer >>= n;
        count -= n;
        return true;
    }

    // Fewer than 8 bits are ever on hand, so they are the rest of the current byte.
    void toByteBoundary()
    {
        buffer = 0;
        count = 0;
    }
};

// A canonical Huffman code: the number of codes of each length and the symbols ordered by code.
struct Huffman {
    // counts[0] holds the symbols that have no code; the loops below start at length 1 and pass
    // over it.
    std::array<quint16, MaxBits + 1> counts{};
    std::array<quint16, LiteralCodes> symbols{};

    // False when the lengths ask for more codes than exist; an incomplete code is accepted.
    bool build(const quint8 *lengths, int n)
    {
        counts.fill(0);
        for (int s = 0; s < n; ++s)
            ++counts[lengths[s]];
        // left is the number of codes still free at the current length; it doubles with each added
        // bit. Three codes of length 1 give 2 - 3 = -1 and are refused.
        int left = 1;
        for (int len = 1; len <= MaxBits; ++len) {
            left <<= 1;
            left -= counts[len];
            if (left < 0)
                return false;
        }
        // offsets[len] is where the symbols of that length begin, so symbols ends up ordered by
        // length and then by value. Lengths {2, 1, 0, 2} give symbols {1, 0, 3} with the codes 0,
        // 10 and 11.
        std::array<quint16, MaxBits + 2> offsets{};
        for (int len = 1; len <= MaxBits; ++len)
            offsets[len + 1] = quint16(offsets[len] + counts[len]);
        for (int s = 0; s < n; ++s)
            if (lengths[s] != 0)
                symbols[offsets[lengths[s]]++] = quint16(s);
        return true;
    }

    // Reads a code one bit at a time; false when the input ends or no code matches.
    bool decode(BitReader &bits, int *symbol) const
    {
        // first is the lowest code of the current length and index its place in symbols. With the
        // lengths {2, 1, 0, 2} and the bits 1, 1: at length 1 code 1 is not below the count 1, so
        // index becomes 1 and first 2; at length 2 code 3 gives symbols[1 + 3 - 2] = 3. Code bits
        // arrive highest first, unlike the values read by take().
        int code = 0;
        int first = 0;
        int index = 0;
        for (int len = 1; len <= MaxBits; ++len) {
            quint32 bit = 0;
            if (!bits.take(1, &bit))
                return false;
            code |= int(bit);
            const int count = counts[len];
            if (code - first < count) {
                *symbol = symbols[index + code - first];
                return true;
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return false;
    }
};

bool storedBlock(BitReader &bits, QByteArray *out, qint64 limit)
{
    bits.toByteBoundary();
    if (bits.size - bits.pos < 4)
        return false;
    // The length is followed by its complement, which must match before any content is copied.
    const quint32 len = quint32(bits.in[bits.pos]) | (quint32(bits.in[bits.pos + 1]) << 8);
    const quint32 nlen = quint32(bits.in[bits.pos + 2]) | (quint32(bits.in[bits.pos + 3]) << 8);
    bits.pos += 4;
    if (len != (~nlen & 0xFFFF))
        return false;
    // The block is appended whole or not at all, so a refused one leaves the output as it was.
    if (bits.size - bits.pos < qint64(len) || out->size() + qint64(len) > limit)
        return false;
    out->append(reinterpret_cast<const char *>(bits.in + bits.pos), qsizetype(len));
    bits.pos += len;
    return true;
}

bool codes(BitReader &bits, const Huffman &literals, const Huffman &distances, QByteArray *out, qint64 limit)
{
    while (true) {
        int symbol = 0;
        if (!literals.decode(bits, &symbol))
            return false;
        if (symbol < 256) {
            if (out->size() >= limit)
                return false;
            out->append(char(symbol));
            continue;
        }
        if (symbol == 256)
            return true;
        symbol -= 257;
        // The fixed code also has symbols 286 and 287, which stand for no length; they give 29 and
        // 30 here and would index past the tables.
        if (symbol >= int(LengthBase.size()))
            return false;
        quint32 extra = 0;
        if (!bits.take(LengthExtra[symbol], &extra))
            return false;
        const qint64 length = LengthBase[symbol] + extra;
        int d = 0;
        if (!distances.decode(bits, &d) || d >= int(DistBase.size()))
            return false;
        if (!bits.take(DistExtra[d], &extra))
            return false;
        const qint64 distance = DistBase[d] + extra;
        // The distance counts back from the end of the whole output, so a match may reach into
        // earlier blocks but not before the first byte. A match that would pass the limit is not
        // split.
        if (distance > out->size() || out->size() + length > limit)
            return false;
        // Byte by byte, so an overlapping match repeats its bytes.
        for (qint64 i = 0; i < length; ++i)
            out->append(out->at(out->size() - distance));
    }
}

bool fixedBlock(BitReader &bits, QByteArray *out, qint64 limit)
{
    // These lengths are constants that fill the code exactly, so the results of build() need no
    // check. The 30 distance codes of five bits leave two patterns unused, and decode() fails on
    // those.
    std::array<quint8, LiteralCodes> lengths{};
    for (int s = 0; s < LiteralCodes; ++s)
        lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    Huffman literals;
    literals.build(lengths.data(), LiteralCodes);
    std::array<quint8, DistanceCodes> distanceLengths{};
    distanceLengths.fill(5);
    Huffman distances;
    distances.build(distanceLengths.data(), DistanceCodes);
    return codes(bits, literals, distances, out, limit);
}

bool dynamicBlock(BitReader &bits, QByteArray *out, qint64 limit)
{
    quint32 hlit = 0, hdist = 0, hclen = 0;
    if (!bits.take(5, &hlit) || !bits.take(5, &hdist) || !bits.take(4, &hclen))
        return false;
    const int nlen = int(hlit) + 257;
    const int ndist = int(hdist) + 1;
    const int ncode = int(hclen) + 4;
    // Five bits can express up to 288 and 32, more than the format defines and more than the
    // lengths array below holds.
    if (nlen > 286 || ndist > 30)
        return false;

    // Lengths that the block does not list stay 0, meaning no code.
    std::array<quint8, 19> codeLengths{};
    for (int i = 0; i < ncode; ++i) {
        quint32 v = 0;
        if (!bits.take(3, &v))
            return false;
        codeLengths[Order[i]] = quint8(v);
    }
    Huffman lengthCode;
    if (!lengthCode.build(codeLengths.data(), 19))
        return false;

    // Literal and distance lengths form one run, because a repeat may cross from the first list
    // into the second. They are split only when the two codes are built.
    std::array<quint8, 286 + 30> lengths{};
    int index = 0;
    while (index < nlen + ndist) {
        int symbol = 0;
        if (!lengthCode.decode(bits, &symbol))
            return false;
        if (symbol < 16) {
            lengths[index++] = quint8(symbol);
            continue;
        }
        quint8 value = 0;
        quint32 repeat = 0;
        // 16 repeats the previous length 3 to 6 times, so it cannot come first; 17 gives 3 to 10
        // zeros and 18 gives 11 to 138.
        if (symbol == 16) {
            if (index == 0 || !bits.take(2, &repeat))
                return false;
            value = lengths[index - 1];
            repeat += 3;
        } else if (symbol == 17) {
            if (!bits.take(3, &repeat))
                return false;
            repeat += 3;
        } else {
            if (!bits.take(7, &repeat))
                return false;
            repeat += 11;
        }
        // Checked before the copy, which keeps index within the array.
        if (index + int(repeat) > nlen + ndist)
            return false;
        while (repeat--)
            lengths[index++] = value;
    }
    // Symbol 256 ends the block; without a code for it codes() could not finish normally.
    if (lengths[256] == 0)
        return false;

    Huffman literals;
    Huffman distances;
    if (!literals.build(lengths.data(), nlen) || !distances.build(lengths.data() + nlen, ndist))
        return false;
    return codes(bits, literals, distances, out, limit);
}

} // namespace

quint32 ZipWriter::crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes)
        crc = CrcTable[(crc ^ uchar(c)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void ZipWriter::add(const QString &name, const QByteArray &bytes)
{
    Entry entry;
    entry.name = name.toUtf8();
    entry.crc = crc32(bytes);
    entry.size = quint32(bytes.size());
    // Taken before the header is appended, so it points at the local header, as the directory
    // requires.
    entry.offset = quint32(data.size());

    put32(data, LocalSignature);
    put16(data, Version);
    put16(data, Utf8Names);
    put16(data, 0); // stored
    put16(data, 0); // 00:00:00
    put16(data, DosDate);
    put32(data, entry.crc);
    // Compressed and plain size are equal, because the content is stored.
    put32(data, entry.size);
    put32(data, entry.size);
    put16(data, quint16(entry.name.size()));
    put16(data, 0);
    data.append(entry.name);
    data.append(bytes);
    entries.append(entry);
}

QByteArray ZipWriter::finish() const
{
    // Works on a copy, so data stays free of the directory and entries can still be added after a
    // call.
    QByteArray out = data;
    for (const Entry &e : entries) {
        put32(out, CentralSignature);
        put16(out, Version); // made by MS-DOS
        put16(out, Version);
        put16(out, Utf8Names);
        put16(out, 0);
        put16(out, 0);
        put16(out, DosDate);
        put32(out, e.crc);
        put32(out, e.size);
        put32(out, e.size);
        put16(out, quint16(e.name.size()));
        put16(out, 0); // extra field
        put16(out, 0); // comment
        put16(out, 0); // disk
        put16(out, 0); // internal attributes
        put32(out, 0); // external attributes
        put32(out, e.offset);
        out.append(e.name);
    }
    const quint32 directorySize = quint32(out.size() - data.size());
    put32(out, EndSignature);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(entries.size()));
    put16(out, quint16(entries.size()));
    put32(out, directorySize);
    // The directory starts right where the entry data ends.
    put32(out, quint32(data.size()));
    put16(out, 0);
    return out;
}

ZipReader::ZipReader(const QByteArray &bytes)
    : data(bytes)
{
    const QString broken = QStringLiteral("Файлът не е ZIP архив или е повреден.");
    // The last match is taken, since the same four bytes may also occur inside an entry's content.
    const qint64 end = data.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + EndRecordSize > data.size()) {
        fault = broken;
        return;
    }
    const int count = get16(data, end + 10);
    // Held in 64 bits so that the sums with header sizes and lengths below cannot wrap.
    qint64 at = get32(data, end + 16);
    for (int i = 0; i < count; ++i) {
        if (at + CentralHeaderSize > data.size() || get32(data, at) != CentralSignature) {
            fault = broken;
            return;
        }
        const int nameLength = get16(data, at + 28);
        if (at + CentralHeaderSize + nameLength > data.size()) {
            fault = broken;
            return;
        }
        const QString name = QString::fromUtf8(data.constData() + at + CentralHeaderSize, nameLength);
        if (unsafeName(name)) {
            fault = QStringLiteral("Архивът съдържа недопустим път „%1“ и не се приема.").arg(name);
            return;
        }
        Entry entry;
        entry.method = get16(data, at + 10);
        entry.crc = get32(data, at + 16);
        entry.compressedSize = get32(data, at + 20);
        entry.size = get32(data, at + 24);
        entry.offset = get32(data, at + 42);
        entries.insert(name, entry); // a later entry of the same name wins
        // The extra field and the comment follow the name and are skipped by their lengths.
        at += CentralHeaderSize + nameLength + get16(data, at + 30) + get16(data, at + 32);
    }
    // Reached only when every directory entry has been read; the returns above set fault instead.
    valid = true;
}

std::optional<QByteArray> ZipReader::storedBytes(const Entry &e) const
{
    const qint64 at = e.offset;
    if (at + LocalHeaderSize > data.size() || get32(data, at) != LocalSignature)
        return std::nullopt;
    // The name and extra lengths come from the local header, as its extra field may differ in size
    // from the one in the directory.
    const qint64 start = at + LocalHeaderSize + get16(data, at + 26) + get16(data, at + 28);
    if (start + qint64(e.compressedSize) > data.size())
        return std::nullopt;
    // A view into data without a copy, usable only while data lives unchanged. Callers copy or
    // decode it before returning.
    return QByteArray::fromRawData(data.constData() + start, qsizetype(e.compressedSize));
}

QByteArray ZipReader::file(const QString &name, bool *ok) const
{
    // An entry may be empty, so only *ok tells an empty content from a failure.
    if (ok)
        *ok = false;
    const auto it = entries.constFind(name);
    if (it == entries.constEnd())
        return {};
    const Entry &e = *it;
    if (qint64(e.size) > MaxEntrySize)
        return {};
    const std::optional<QByteArray> raw = storedBytes(e);
    if (!raw)
        return {};
    const QByteArray &stored = *raw;
    QByteArray result;
    if (e.method == 0) {
        result = QByteArray(stored.constData(), stored.size());
    } else if (e.method == 8) {
        // The claimed size is the limit, so decoding stops as soon as the content would exceed it.
        if (!inflate(stored, &result, e.size))
            return {};
    } else {
        return {};
    }
    if (result.size() != qint64(e.size) || ZipWriter::crc32(result) != e.crc)
        return {};
    if (ok)
        *ok = true;
    return result;
}

QByteArray ZipReader::filePart(const QString &name, qint64 maxBytes, bool *whole, bool *ok) const
{
    *whole = true;
    if (ok)
        *ok = false;
    const auto it = entries.constFind(name);
    if (it == entries.constEnd())
        return {};
    // An entry that fits takes the full path with its size and checksum tests. The checksum covers
    // the whole content, so a cut part is not compared with it.
    if (qint64(it->size) <= maxBytes)
        return file(name, ok);
    *whole = false;
    const std::optional<QByteArray> raw = storedBytes(*it);
    if (!raw)
        return {};
    const Entry &e = *it;
    const QByteArray &stored = *raw;
    QByteArray result;
    if (e.method == 0) {
        result = QByteArray(stored.constData(), qsizetype(std::min<qint64>(stored.size(), maxBytes)));
    } else if (e.method == 8) {
        // A content that ends within the limit is not the size the entry claims. The decoder stops short of its
        // limit by at most a block it does not split; a failure earlier is a damaged entry.
        if (inflate(stored, &result, maxBytes) || result.size() <= maxBytes - 65'536)
            return {};
    } else {
        return {};
    }
    if (ok)
        *ok = true;
    return result;
}

bool ZipReader::inflate(const QByteArray &in, QByteArray *out, qint64 limit)
{
    // On failure the output keeps what was decoded so far; filePart() uses this to get the
    // beginning of a large entry.
    out->clear();
    BitReader bits{reinterpret_cast<const uchar *>(in.constData()), in.size()};
    while (true) {
        quint32 last = 0;
        quint32 type = 0;
        if (!bits.take(1, &last) || !bits.take(2, &type))
            return false;
        bool done = false;
        switch (type) {
        case 0:
            done = storedBlock(bits, out, limit);
            break;
        case 1:
            done = fixedBlock(bits, out, limit);
            break;
        case 2:
            done = dynamicBlock(bits, out, limit);
            break;
        default:
            return false;
        }
        if (!done)
            return false;
        if (last)
            return true;
    }
}

} // namespace tuvel
