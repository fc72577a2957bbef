#pragma once

// The ZIP container of Office files, in memory: a writer of stored entries, a reader of stored and
// deflated entries, and a decoder of raw DEFLATE data.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace tuvel {

class ZipWriter {
public:
    struct Entry {
        QByteArray name; // UTF-8
        quint32 crc = 0;
        quint32 size = 0;
        quint32 offset = 0; // of the local header in `data`
    };

    // CRC-32 (reflected polynomial 0xEDB88320, as ZIP and zlib use); 0 for no bytes.
    static quint32 crc32(const QByteArray &bytes);

    // Appends one stored (uncompressed) entry. No ZIP64: the caller keeps contents and the
    // whole archive below 4 GiB, names below 64 KiB and at most 65,535 entries.
    void add(const QString &name, const QByteArray &bytes);

    // The complete archive; the writer stays as it was.
    QByteArray finish() const;

private:
    QList<Entry> entries;
    QByteArray data;
};

class ZipReader {
public:
    struct Entry {
        quint16 method = 0;
        quint32 crc = 0;
        quint32 compressedSize = 0;
        quint32 size = 0;
        quint32 offset = 0;
    };

    // The largest uncompressed entry handed out (256 MiB).
    static constexpr qint64 MaxEntrySize = qint64(256) * 1024 * 1024;

    // Reads the central directory; never throws. An archive holding an entry name that climbs out
    // of its folder ("../x"), starts at the root or names a drive is not valid.
    explicit ZipReader(const QByteArray &bytes);

    bool isValid() const { return valid; }

    // Why the archive is not valid, in Bulgarian; empty when it is.
    QString error() const { return fault; }

    // Whether the archive holds an entry of exactly this name, readable or not.
    bool contains(const QString &name) const { return entries.contains(name); }

    // The uncompressed content of the entry of exactly this name, checked against its length and
    // CRC-32; empty with *ok false on any failure.
    QByteArray file(const QString &name, bool *ok = nullptr) const;

    // At most the first `maxBytes` of the entry's content: the whole content, checked as `file` checks it, when it
    // is no longer; else its beginning, decoded no further, with *whole false. Empty with *ok false on a failure.
    QByteArray filePart(const QString &name, qint64 maxBytes, bool *whole, bool *ok = nullptr) const;

    // Decodes raw DEFLATE data (no zlib or gzip wrapper) into *out, producing at most `limit` bytes.
    // False on any error, on running out of input and on reaching the limit; *out then holds a part.
    static bool inflate(const QByteArray &in, QByteArray *out, qint64 limit);

private:
    // The entry's stored (compressed) bytes inside the archive; nothing when its local header or data lie outside it.
    std::optional<QByteArray> storedBytes(const Entry &e) const;

    QByteArray data;
    QHash<QString, Entry> entries;
    bool valid = false;
    QString fault;
};

} // namespace tuvel
