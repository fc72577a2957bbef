#pragma once

// The contents of attached files, kept apart from the company file: one row per distinct content in the side
// file "<company file>-files", found by the SHA-256 of the bytes and carrying the file's search text. A company
// held in memory keeps its contents in a registry of the process instead.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace tuvel {

class Database;

class AttachmentStore {
public:
    explicit AttachmentStore(const Database &db);

    // 64 lower-case hexadecimal digits of the SHA-256 of the bytes: the content key.
    static QString sha256(const QByteArray &bytes);
    // The side file of a company file: its path followed by "-files".
    static QString pathFor(const QString &companyPath);

    bool exists() const;
    // Stores the content under the key, or only its new text when the key is already stored; on failure false
    // and the message in *error.
    bool put(const QString &key, const QByteArray &data, const QString &text, QString *error = nullptr) const;
    bool has(const QString &key) const;
    // True also when nothing was stored under the key or there is no side file.
    bool remove(const QString &key, QString *error = nullptr) const;
    std::optional<QByteArray> get(const QString &key) const;
    // The keys of the contents whose search text holds every term (case-sensitive); none for no terms.
    QStringList search(const QStringList &terms) const;
    // Copies the side file to the path; true also when there is none to copy.
    bool copyTo(const QString &target, QString *error = nullptr) const;

private:
    QString path_;      // the side file; empty for a company held in memory
    QString memoryKey_; // the company connection's name when held in memory
};

} // namespace tuvel
