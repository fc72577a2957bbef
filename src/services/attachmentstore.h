#pragma once

// The contents of attached files, kept apart from the company file: one row per distinct content in the side
// file "<company file>-files", found by the SHA-256 of the bytes, and the file's search text in a table of its own
// so that a search never reads the bytes. A company held in memory keeps its contents in a registry of the process
// instead.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tuvel {

class Database;

class AttachmentStore {
public:
    explicit AttachmentStore(const Database &db);
    // The store of a company file by its path, with no connection to the company file.
    static AttachmentStore ofFile(const QString &companyPath);

    // 64 lower-case hexadecimal digits of the SHA-256 of the bytes: the content key.
    static QString sha256(const QByteArray &bytes);
    // The side file of a company file: its path followed by "-files".
    static QString pathFor(const QString &companyPath);

    bool exists() const;
    // True when there is no side file or it opens; otherwise false and why in *error.
    bool readable(QString *error = nullptr) const;
    // Stores the content under the key, or only its new text when the key is already stored; on failure false
    // and the message in *error.
    bool put(const QString &key, const QByteArray &data, const QString &text, QString *error = nullptr) const;
    bool has(const QString &key) const;
    // True also when nothing was stored under the key or there is no side file; false when the side file cannot be
    // opened.
    bool remove(const QString &key, QString *error = nullptr) const;
    // The keys removed together, in one transaction of the side file.
    bool remove(const QStringList &keys, QString *error = nullptr) const;
    std::optional<QByteArray> get(const QString &key) const;
    // The search text stored with the content; empty when there is none.
    QString textOf(const QString &key) const;
    // Every stored key, in one read; none when there is no side file or it cannot be read.
    QSet<QString> keys() const;
    // The keys of the contents whose search text holds every term (case-sensitive); none for no terms.
    QStringList search(const QStringList &terms) const;
    // Writes a consistent copy of the side file into a file beside the path, which then takes the path's name,
    // replacing a file there (one that `targetRefusal` refuses is not written); true also when there is none to copy.
    // A copy that fails leaves an earlier file as it was.
    bool copyTo(const QString &target, QString *error = nullptr) const;

    // Checks a copy made by `copyTo` without changing it: it is a sound store and holds every one of the keys.
    // The error is a lower-case fragment for the caller's sentence.
    static QString verifyCopy(const QString &path, const QSet<QString> &keys);

private:
    AttachmentStore() = default;

    QString path_;      // the side file; empty for a company held in memory
    QString memoryKey_; // the company connection's name when held in memory
};

// Called between the writes of adding and destroying an attached file with the name of the step just done; tests
// stop an operation there, as an interruption would.
namespace attachmentsteps {
extern std::function<void(const char *step)> stepDone;
void step(const char *name);
} // namespace attachmentsteps

} // namespace tuvel
