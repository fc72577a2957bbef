#pragma once

// The companies folder: its company files, a new company file, and the backups of the files.

#include "core/database.h"
#include "services/company.h"

#include <QDateTime>
#include <QFileInfo>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace tuvel {

// One company file of the folder as the listing shows it.
struct CompanyEntry {
    QString path;  // absolute
    QString name;  // the file's base name when no name could be read
    QString eik;   // empty when the file cannot be read
    QString basis; // "НСС" or "МСС"; empty when the file cannot be read
    QString period; // the current period as "MM.yyyy"; empty when not read
    int drafts = 0;
    QString error; // why the file cannot be read; empty for a readable company
    bool older = false; // an older schema, not yet upgraded
};

// One backup file of a company.
struct BackupEntry {
    QString path; // absolute
    QDateTime created; // local time, from the file name
    qint64 size = 0;
    int schema = 0; // the old schema of a copy made before an upgrade; 0 for a regular backup
    bool withFiles = false; // the copy of the attached files lies beside it
};

class CompanyRegistry {
public:
    explicit CompanyRegistry(QString folder)
        : folder_(std::move(folder))
    {
    }

    const QString &folder() const { return folder_; }
    // The folder "backups" of the companies folder.
    QString backupsFolder() const;

    // The company files of the folder, sorted by name; an unreadable file lists with its error.
    QList<CompanyEntry> companies() const;
    // Creates and fills a new company file named after the company ("<slug>.orx", or "<slug>-2.orx" and on while that
    // name or its attached files' name is taken); its path goes to `createdPath`.
    OpResult create(const CompanyInfo &company, int year, const QString &user, QString *createdPath = nullptr) const;

    // Writes a compacted copy of the open database to the target, replacing a file of that name once the copy is
    // whole (companycopy::write).
    static OpResult backup(const Database &db, const QString &target);
    // Checks a copy; with the live database also that the copy holds the same data. The error is a lower-case
    // fragment for the caller's sentence.
    static OpResult verifyBackup(const QString &path, const Database *live = nullptr);
    // Checks the copy of the attached files beside a backup (AttachmentStore::pathFor of its path): empty when
    // the copy is sound and holds each content the backup's live records name, or when there is no copy and they
    // name none; else a lower-case
    // fragment for the caller's sentence. With the keys of the live store, a content that it lacks as well is not
    // asked of the copy.
    static QString verifyBackupFiles(const QString &backupPath, const QSet<QString> *liveKeys = nullptr);
    // The names of the live attached files of the company file whose content its side file lacks, sorted.
    static QStringList filesWithoutContent(const QString &companyPath);
    // The same for the contents of those keys at hand.
    static QStringList filesWithoutContent(const QString &companyPath, const QSet<QString> &present);
    // Such names for a message: "3 прикачени файла: a, b, c", the first ten named and the rest counted.
    static QString namedFiles(const QStringList &names);
    // The backups of a company file, newest first.
    QList<BackupEntry> backups(const QString &companyPath) const;
    // A checked backup into the backups folder with the checked copy of the attached files beside it, keeping the
    // newest `keep` regular backups and their copies, itself among them; those stamped past the clock count last. Its name is stamped to the second, or with the first later
    // second whose name is free: it never replaces another backup. A copy of the attached files that fails leaves the backup
    // standing and says why in *filesError.
    OpResult autoBackup(const Database &db, int keep, QString *filesError = nullptr) const;
    // Replaces the company file by a backup of the backups folder, after copying the current state there; the
    // backup itself is only read.
    // The database is closed when the call returns, whatever the result; the caller reopens the file by its path.
    // The user needs the right to restore ("admin.backup"), asked by each half. The erasures of persons' data made
    // since the backup are made in what is restored before it takes the company's place; the id of the result is
    // the number of persons erased so.
    OpResult restore(std::unique_ptr<Database> db, const QString &user, const QString &backupPath) const;
    // The two halves of `restore`. The long one touches no open connection and runs on any thread: the archive
    // copied beside the company file, then checked and upgraded when older, and its attached files beside it from
    // the archive's copy of them, what that lacks from the company's own store. The names of the files whose
    // content neither holds go to *withoutContent (sorted; the caller asks before going on). Last, the erasures the
    // company made since the backup are made in the copy (`GdprService::takeErasuresFrom`): the persons erased in
    // it go to *erased, the number of attached files destroyed in it to *destroyedFiles.
    OpResult prepareRestore(const QString &companyPath, const QString &user, const QString &backupPath,
                            QStringList *withoutContent = nullptr, QStringList *erased = nullptr,
                            qsizetype *destroyedFiles = nullptr) const;
    // Then, with the company's connection: the current state kept as one more backup with its attached files, and
    // the company file and its side file replaced by the prepared ones, as one step that the start finishes when
    // a kill breaks it off. The prepared copy is gone and the database closed when it returns, whatever the result.
    // When the side file cannot be placed the restore stays marked (`restorePending`) and the error is a lower-case
    // fragment saying so. An erasure made since the copy was prepared goes into it first, its person appended to
    // *erased, and so does a destruction of an attached file, added to *destroyedFiles.
    OpResult finishRestore(std::unique_ptr<Database> db, const QString &user, const QString &backupPath,
                           QStringList *erased = nullptr, qsizetype *destroyedFiles = nullptr) const;
    // The erasures of persons' data made in the company since a copy of it was made (a backup's or an opened
    // archive's company file), made in the copy at the path too, its company file and attached files, before it
    // takes a name of its own (`GdprService::takeErasuresFrom`); the copy keeps no log of them beside it. The
    // persons erased in it are appended to *erased. The attached files the company destroyed since are destroyed in
    // the copy as well (`AttachmentService::takeDestructionsFrom`), their number added to *destroyedFiles.
    static OpResult carryErasures(const Database &company, const QString &copyPath, const QString &user,
                                  QStringList *erased = nullptr, qsizetype *destroyedFiles = nullptr);
    // The erasures of every company file of the folder and of the newest backup in its backups folder that is the same
    // company as the copy at the path (`sameCompany`), made in the copy by `carryErasures`: the open company's through
    // its connection, the other files read only, so that a company file that cannot be read leaves its erasures to
    // the backups made since. Another file that cannot be read is passed over; the open company's refusal is the
    // result.
    // The copy may be the open company file itself, as it is opened: it takes the others' erasures over its own
    // connection, and its log is emptied of the values (or left to `GdprService::emptyLog` while another reads it).
    // Nothing is written when it lacks none. The copy the open file's opening made before upgrading it is no backup
    // of the company here: the newest before it is read.
    OpResult carrySameCompanyErasures(const Database &open, const QString &copyPath, const QString &user,
                                      QStringList *erased = nullptr) const;
    // What the user is told of the persons that such a carry erased: empty for none.
    static QString erasedNotice(const QStringList &erased);
    // Whether the company file at the path is a copy of the company, earlier or later: the first record of its
    // trail, the company's creation, is the company's as well, by what no change of the trail touches. Throws
    // DbError.
    static bool sameCompany(const Database &company, const QString &copyPath);
    // Whether a restore of the company file was broken off after its mark, its files not all placed: the company is
    // not worked on meanwhile.
    static bool restorePending(const QString &companyPath);
    // Places such a restore on to its end: empty when none is pending or it is whole now, else why the company stays
    // closed (a lower-case fragment).
    static QString finishPendingRestore(const QString &companyPath);
    // The file the company's name stands for (its device and node), whatever is written in it; empty without one.
    static QString fileNode(const QString &companyPath);
    // Why a connection to the company file, opened after `fileNode` read `node` and before its first
    // write, is not worked on: a restore beside marked the file meanwhile or put another in its place, so that what
    // it saved would be lost. The restore looks for the connection's log after its mark, this for the mark after the
    // log, so one of the two gives way. Empty when neither happened; a new file (no `node`) is only asked the mark.
    static QString restoredBeside(const QString &companyPath, const QString &node);
    // Removes the prepared copy of a restore that does not go on.
    static void dropRestore(const QString &companyPath);
    // Whether the prepared copy of a restore (`prepareRestore`) is there, not yet placed: `finishRestore` can go on
    // with it.
    static bool restorePrepared(const QString &companyPath);
    // Cleans up after a creation or restore that was interrupted (see companyfiles::recover), the copies broken off
    // before they took their names, and the logs of the backups folder whose copy is gone; run at start.
    QStringList recoverInterrupted() const;

    // Why a file for the user may not take the path's place, or empty when it may: the open company file
    // (`openCompany`, empty for none) and its attached files, a company file of the folder or a backup of its
    // backups folder, each with the files beside it. The rule of `setTargetGuard` (core/wholefile.h) in the program.
    QString targetRefusal(const QString &path, const QString &openCompany) const;

    // The hours of work between timed backups; 4 when not set or not a number.
    static int backupIntervalHours(const Database &db);
    static OpResult setBackupIntervalHours(const Database &db, const QString &user, int hours);

private:
    // A compacted copy of the open database as a new backup of the folder, beside the backups there are, with its
    // attached files; its path goes to *written, and whether it placed the attached files beside it to
    // *writtenFiles. A copy of the attached files that fails is told in *filesProblem, or, without it, refuses the
    // backup.
    static OpResult writeBackup(const Database &db, const QString &dir, const QList<BackupEntry> &existing,
                                QString *written, QString *filesProblem = nullptr, bool *writtenFiles = nullptr);
    static OpResult carryIntoOpen(const Database &from, const Database &open, const QString &user,
                                  QStringList *erased);
    static OpResult prepareRestoredFiles(const QString &archive, const QString &companyFile, QStringList *lacking);

    QString folder_;
};

} // namespace tuvel
