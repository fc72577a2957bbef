#pragma once

// Hand-made ZIP archives and DEFLATE streams for the reader tests: deflated entries, sizes and
// CRCs that disagree, streams no compressor would write.

#include "core/zip.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace ziptest {

// Raw DEFLATE data of the bytes as zlib compresses them at the level (qCompress without its
// 4-byte length, 2-byte zlib header and 4-byte checksum).
inline QByteArray deflated(const QByteArray &bytes, int level = -1)
{
    const QByteArray z = qCompress(bytes, level);
    return z.mid(6, z.size() - 10);
}

// The block type of the first block of raw DEFLATE data.
inline int firstBlockType(const QByteArray &raw)
{
    return raw.isEmpty() ? -1 : (uchar(raw.at(0)) >> 1) & 3;
}

// Writes bits least-significant first, and Huffman codes most-significant first, as DEFLATE does.
struct BitWriter {
    QByteArray bytes;
    int used = 8;

    void bits(quint32 value, int n)
    {
        for (int i = 0; i < n; ++i) {
            if (used == 8) {
                bytes.append('\0');
                used = 0;
            }
            if (value >> i & 1)
                bytes.data()[bytes.size() - 1] |= char(1 << used);
            ++used;
        }
    }
    void code(quint32 value, int n)
    {
        for (int i = n - 1; i >= 0; --i)
            bits(value >> i & 1, 1);
    }
    // A symbol of the fixed literal/length code.
    void fixed(int symbol)
    {
        if (symbol < 144)
            code(0x30 + symbol, 8);
        else if (symbol < 256)
            code(0x190 + symbol - 144, 9);
        else if (symbol < 280)
            code(symbol - 256, 7);
        else
            code(0xC0 + symbol - 280, 8);
    }
    void header(bool last, int type)
    {
        bits(last ? 1 : 0, 1);
        bits(quint32(type), 2);
    }
    // A final dynamic block's header with 257 literal/length and 1 distance codes, and the
    // code-length code lengths of the symbols 16, 17, 18 and 0.
    void dynamicHeader(int for16, int for17, int for18, int for0)
    {
        header(true, 2);
        bits(0, 5);
        bits(0, 5);
        bits(0, 4);
        for (const int length : {for16, for17, for18, for0})
            bits(quint32(length), 3);
    }
};

// A fixed block: the literal byte, then `matches` copies of length 258 at distance 1.
inline QByteArray runOf(char byte, qint64 matches, bool last = true)
{
    BitWriter w;
    w.header(last, 1);
    w.fixed(uchar(byte));
    for (qint64 i = 0; i < matches; ++i) {
        w.fixed(285);
        w.code(0, 5);
    }
    w.fixed(256);
    return w.bytes;
}

struct RawEntry {
    QByteArray name;
    QByteArray data; // as stored
    quint16 method = 0;
    quint32 crc = 0;
    quint32 compressedSize = 0;
    quint32 size = 0;
};

// An entry whose directory tells the truth about its content.
inline RawEntry stored(const QByteArray &name, const QByteArray &content)
{
    return {name, content, 0, tuvel::ZipWriter::crc32(content), quint32(content.size()), quint32(content.size())};
}

inline RawEntry deflatedEntry(const QByteArray &name, const QByteArray &content)
{
    const QByteArray raw = deflated(content);
    return {name, raw, 8, tuvel::ZipWriter::crc32(content), quint32(raw.size()), quint32(content.size())};
}

inline void put16(QByteArray &out, quint32 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8 & 0xFF));
}

inline void put32(QByteArray &out, quint32 v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A ZIP archive of the entries exactly as given.
inline QByteArray archive(const QList<RawEntry> &entries)
{
    // From the flags to the extra field length, alike in the local and the directory header.
    const auto fields = [](QByteArray &out, const RawEntry &e) {
        put16(out, 0x0800);
        put16(out, e.method);
        put32(out, 0);
        put32(out, e.crc);
        put32(out, e.compressedSize);
        put32(out, e.size);
        put16(out, quint32(e.name.size()));
        put16(out, 0);
    };
    QByteArray out;
    QList<quint32> offsets;
    for (const RawEntry &e : entries) {
        offsets << quint32(out.size());
        put32(out, 0x04034B50);
        put16(out, 20);
        fields(out, e);
        out += e.name + e.data;
    }
    const quint32 directory = quint32(out.size());
    for (int i = 0; i < entries.size(); ++i) {
        const RawEntry &e = entries.at(i);
        put32(out, 0x02014B50);
        put16(out, 20);
        put16(out, 20);
        fields(out, e);
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        put32(out, 0);
        put32(out, offsets.at(i));
        out += e.name;
    }
    const quint32 size = quint32(out.size()) - directory;
    put32(out, 0x06054B50);
    put32(out, 0);
    put16(out, quint32(entries.size()));
    put16(out, quint32(entries.size()));
    put32(out, size);
    put32(out, directory);
    put16(out, 0);
    return out;
}

// Whether Python's zipfile module finds the archive sound; nothing when python3 is missing.
inline std::optional<bool> pythonAccepts(const QByteArray &zip)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return std::nullopt;
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("архив.zip")));
    if (!f.open(QIODevice::WriteOnly) || f.write(zip) != zip.size())
        return false;
    f.close();
    QProcess p;
    p.start(python, {QStringLiteral("-m"), QStringLiteral("zipfile"), QStringLiteral("-t"), f.fileName()});
    return p.waitForFinished() && p.exitCode() == 0 && p.readAllStandardOutput().contains("Done testing");
}

} // namespace ziptest
