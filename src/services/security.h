#pragma once

// Data protection of the company file: password-sealed archives and the disk-encryption status.

#include "core/database.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tuvel {

// Whether the system disk is encrypted: `state` is "on", "off" or "unknown"; `text` describes it for the user.
struct DiskEncryptionState {
    QString state;
    QString text;
};

// The last answer about the disk and when it was obtained.
struct DiskEncryptionCache {
    DiskEncryptionState last;
    QDateTime asked;

    // Asks anew when nothing was asked yet, or when the age is not negative and more than that many whole
    // seconds have passed since the last question.
    DiskEncryptionState get(int maxAgeSeconds, const QDateTime &now, const std::function<DiskEncryptionState()> &ask);
};

// What a copy of the company into a chosen file carries.
struct DataCopy {
    bool withFiles = false; // the copy of its attached files stands beside it
    QStringList lacking;    // the attached files whose content it does not carry, by the copy's records
    QString filesProblem;   // why the attached files are not beside it, when they are not
};

struct SecurityService {
    const Database &db;
    QString user;

    // A copy of the open company file into the chosen file (a data archive), with the copy of its attached files
    // beside it (AttachmentStore::pathFor of the path), checked as the backups' are; both are written beside their
    // names and take them with the record, so that a copy that fails, or whose record fails, leaves an earlier copy
    // of that name with its side file as they were. A side file beside an earlier copy goes when the company has no
    // attached files to copy. Right "admin.backup".
    OpResult copyTo(const QString &path, DataCopy *copy = nullptr) const;

    // Writes a sealed, verified copy of the open company file into the folder, and beside it, sealed with the same
    // password, the copy of its attached files (AttachmentStore::pathFor of the archive's path); the path goes to
    // `writtenPath`. When the attached files cannot be carried the archive stands without them and
    // *filesError says why; the names of the attached files whose content the archive lacks, by the records of the
    // company file, go to *withoutContent (sorted). Each file is written whole and read back before it takes its name,
    // "<company>-<yyyyMMdd-HHmm>.orx-enc", or "…-2.orx-enc" and on when that name is taken: no archive replaces
    // another.
    OpResult sealedBackup(const QString &folder, const QString &password, QString *writtenPath = nullptr,
                          QString *filesError = nullptr, QStringList *withoutContent = nullptr) const;
    // What `sealedBackup` refuses before it copies anything (the right, the password's length, the folder), empty
    // when nothing: a form asks it before the long work starts.
    QString sealingRefusal(const QString &folder, const QString &password) const;
    // The largest archive file sealed or opened, read and decrypted in memory at once: 1024 MB.
    static constexpr qint64 MaxArchiveBytes = qint64(1) << 30;
    // Turns an archive, with the sealed copy of its attached files beside it, into a new company file at the
    // target; never overwrites a file, nor opens beside a file under the name of the target's attached files. When
    // attached files would have no content it opens nothing unless `withoutContent`, and the refusal names them.
    // Checks no right and writes no audit record: `openAsCompany` does both.
    static OpResult openBackup(const QString &archivePath, const QString &password, const QString &target,
                               bool withoutContent = false);
    // The archive opened as a new company file at the target (`openBackup`), checked as a backup is; the file and
    // its attached files take their names with its record in the open company's trail (RecordedFiles), so that a
    // failure or a kill leaves neither. Before the file has its name it takes the erasures of persons' data made
    // since in the open company and in the company files of the target's folder that are the same company
    // (`CompanyRegistry::carrySameCompanyErasures`); the persons erased in it are appended to *erased. Right
    // "admin.backup".
    OpResult openAsCompany(const QString &archivePath, const QString &password, const QString &target,
                           bool withoutContent = false, QStringList *erased = nullptr) const;
    // What `openAsCompany` refuses before it reads the archive (the right, an archive that is not a file, a target
    // some file has, or whose attached files' name "<target>-files" some file has), empty when nothing.
    QString openingRefusal(const QString &archivePath, const QString &target) const;
    // The label of the choice that opens an archive without the attached files it does not carry.
    static const QString WithoutContentLabel;

    // Asks the operating system (or the TUVEL_DISK_ENCRYPTION override); blocks while it answers.
    static DiskEncryptionState diskEncryption();
    // The same through a cache shared by the whole run; a negative age asks once per run.
    static DiskEncryptionState diskEncryptionCached(int maxAgeSeconds);
    static DiskEncryptionState parseBitLocker(const QString &output);
    static DiskEncryptionState parseFileVault(const QString &text);
    // What to do for an encrypted disk, on the system the program runs on.
    static QString encryptionAdvice();

    // Whether the company wants the reminder about an unencrypted disk.
    bool diskNotice() const;
    OpResult setDiskNotice(bool on) const;
};

// ---- Reads of the sign-ins and the audit trail pages

// One attempt to sign in, its time stamp as stored.
struct SignInLine {
    QString ts;
    QString login;
    bool ok = false;
    QString reason;
};

// The latest attempts to sign in, newest first.
QList<SignInLine> recentSignIns(const Database &db, int limit);
// The failed attempts of the last 30 days.
qint64 failedSignInsOfMonth(const Database &db);

// One record of the audit trail; `details` is its JSON text, empty when it has none.
struct AuditLine {
    qint64 id = 0;
    QString ts;
    QString user;
    QString action;
    QString details;
};

qint64 auditLineCount(const Database &db);
// The latest records, newest first.
QList<AuditLine> recentAuditLines(const Database &db, int limit);
// The record of the id; none when there is no such record.
std::optional<AuditLine> auditLine(const Database &db, qint64 id);

} // namespace tuvel
