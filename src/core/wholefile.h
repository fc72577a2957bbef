#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QFile;
class QPdfWriter;

namespace tuvel {

class Database;

// The bytes written to the path whole or not at all: into a part beside it ("<name>-XXXXXX<tag>.orx-part", named as
// the run's leftover before it is made, so that the start after a kill removes it, also after a reboot) that takes the path's place only once
// it is complete and on the disk, so that an earlier file of that name stays as it was when writing fails. The reason of a failure
// (in Bulgarian, lower case) goes to `error` when one is given.
bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Files that belong together (a month's files for the revenue agency) whole, all or none: each is written beside its
// path, and they take their paths' places only once every one is written. The reason of a failure goes to `error`,
// the path of the file that failed to `failedPath`, when given.
bool writeWholeFiles(const QList<std::pair<QString, QByteArray>> &files, QString *error = nullptr,
                     QString *failedPath = nullptr);

// The bytes as a new file in the folder that never takes the place of one there, a link included: written whole into
// a part beside and handed to the disk, then given the first free name of "name.pdf", "name (2).pdf", …
// (numberedName of core/tempfiles.h) at once, so that a kill at any step leaves no empty or partial file under a name
// of the user's, also after a reboot. The part and the folder, when missing, are made by a group without a record
// (as WholeFiles makes them), named before they are made: a failure or a kill leaves neither, nor an empty folder.
// The path it took; empty, with the reason (in Bulgarian, lower case) in `error` when one is given, and no file of
// it left, when it fails.
QString placeNewFile(const QString &folder, const QString &name, const QByteArray &bytes, QString *error = nullptr);

// The system's reason of a failed write (ENOSPC, EFBIG, EIO …), in Bulgarian, lower case; empty for one that the
// user cannot act on.
QString systemReason(int code);
// The same for any failure the system tells by its number: „системна грешка N“ for one systemReason names not.
inline QString systemFailure(int code)
{
    const QString reason = systemReason(code);
    return reason.isEmpty() ? QStringLiteral("системна грешка %1").arg(code) : reason;
}

// The part given the name only where no file has it (a link included, never followed): 0, or the system's error
// number, EEXIST when the name is taken. A file system that cannot rename without replacing takes a hard link,
// which never replaces, and the part's own name then goes. `step`: the placing's "file placed" is told.
int takeFreeName(const QString &part, const QString &name, bool step = true);

class WholeFiles;

// All the bytes into a file the caller opened (a part of `RecordedFiles::newPart`), handed to the disk: false, with
// the reason (lower case) in `error`, when the disk takes less. A write cut short is no success.
bool writeAllTo(QFile &file, const QByteArray &bytes, QString *error = nullptr);

// A file written as it comes (a download too large to hold in memory), whole or not at all: into a part beside the
// path, named as the run's leftover before it is made, that takes the path's place at `commit`, once handed to the
// disk; an earlier file of that name stays as it was until then. The part goes with the object unless committed.
class WholeFileWriter {
public:
    explicit WholeFileWriter(const QString &path);
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter &) = delete;
    WholeFileWriter &operator=(const WholeFileWriter &) = delete;

    // False, with the reason, when the path is refused or its part cannot be made.
    bool open();
    // False once any write failed.
    bool write(const QByteArray &bytes);
    bool commit();
    // The reason of the failure, lower case (or the whole refusal of the path); empty while none failed.
    QString error() const { return error_; }

private:
    struct Part;
    std::unique_ptr<Part> part_;
    QString path_;
    QString error_;
};

// A PDF painted by `paint` on a writer into a file beside the path, which takes the path's place only when it is
// whole: `paint` answers that its painter ended, and the file is not empty and ends with "%%EOF". The PDF writer
// tells nothing of a write that failed (a full disk cuts its file short), hence the checks; the earlier file of that
// name keeps its bytes when one fails. The reason of a failure goes to `error` when one is given.
bool writeWholePdf(const QString &path, const std::function<bool(QPdfWriter &writer)> &paint,
                   QString *error = nullptr);

// The same PDF painted into memory, for a file that its service writes: empty, with the reason in `error`, when it
// is not whole.
QByteArray wholePdf(const std::function<bool(QPdfWriter &writer)> &paint, QString *error = nullptr);

// Files for the user that take their names together with the record of their writing, so that a call told as failed
// leaves the earlier files as they were, and a run killed on the way leaves them as the record says, also after a
// reboot. Before the first of its files is made the placing is named in the company file (a row of `placed_files`
// with its token, its run and its folders, written on its own); each file is written beside its path first
// (`write`); `place` then marks the row recorded inside the transaction of the record and gives every file its path,
// an earlier file of that name set aside; `keep`, once the record is committed, drops what was set aside and the
// row. Unless kept, `giveBack` (and the end of the object) gives the paths back to the earlier files, removes the new
// ones that had none, the parts and the folders it made. Every file it makes carries the token's piece in its name,
// and while the files move each folder holds the placing's note (`holdPlacing` of core/tempfiles.h), so that the
// start after a kill keeps them all, or gives every earlier file back, by whether the row is recorded.
class RecordedFiles {
    friend class WholeFiles;
    friend QString placeNewFile(const QString &folder, const QString &name, const QByteArray &bytes, QString *error);

public:
    // The company file that records the files; its connection must not be in a transaction until `place`.
    explicit RecordedFiles(const Database &db);
    ~RecordedFiles();
    RecordedFiles(const RecordedFiles &) = delete;
    RecordedFiles &operator=(const RecordedFiles &) = delete;

    // False, with the reason in `failure`, when the path is refused (`targetRefusal`) or the file cannot be written.
    bool write(const QString &path, const QByteArray &bytes);
    // The same for a path no file may have yet (a new batch's file): its placing fails when one has it meanwhile.
    bool writeNew(const QString &path, const QByteArray &bytes);
    // A file the caller wrote beside the path (a copy, into a part of `newPart`) that is to take its name; removed
    // when it does not.
    bool take(const QString &written, const QString &path);
    // The same for a path no file may have yet (a sealed archive): its placing fails when one has it meanwhile.
    bool takeNew(const QString &written, const QString &path);
    // The earlier file of the path goes with the others' placing (a side file that belonged to an earlier copy).
    bool drop(const QString &path);
    // A new empty file "<stem>-<piece>-<n><suffix>" beside the stem for the caller to fill, named with the placing
    // before it is made; it goes with the placing unless it takes a name. Empty, with the failure told of `forPath`
    // (the file it is a part of; the stem when empty), when none can be made.
    QString newPart(const QString &stem, const QString &suffix, const QString &forPath = {});
    // The folder of a file that `write` is to make inside the record's transaction, where the company file cannot
    // name it: named beforehand.
    bool expect(const QString &path);
    // The folder the files go into, made with any folder missing above it once named with the placing; the folders
    // made go again, when empty, unless the files are kept. False, with the failure told, when it cannot be made.
    bool makeFolder(const QString &folder);
    // Inside the record's transaction on the company file; throws the DbError of its write there.
    bool place();
    void keep();
    void giveBack();
    // "Файлът „…“ не може да бъде записан: <reason>." of the file that failed (the company file's own refusal when
    // the placing cannot be named there); empty while none did.
    QString failure() const { return failure_; }
    // The reason alone, lower case (or the whole refusal of the path).
    QString reason() const { return reason_; }
    QString failedPath() const { return failedPath_; }
    // Whether the company file refused to name the placing: `failure` is then its own refusal, not the file's.
    bool namingFailed() const { return namingFailed_; }

private:
    // A group without a record (WholeFiles): named in the run's kept folder instead of a company file, and kept
    // once `recordGroup` marks it recorded there.
    RecordedFiles();
    bool recordGroup();
    struct Entry {
        QString path;   // as given
        QString target; // the file the path names, through a link
        QString part;   // written beside it; empty: the path goes
        QString aside;  // the earlier file's second name while the record is written
        QString identity; // the part's (fileIdentity)
        bool fresh = false; // takes a name no file has
        bool setAside = false;
        bool placed = false;
    };
    bool failed(const QString &path, const QString &reason);
    // The entry of the path, its refusal told when it has one.
    std::optional<Entry> entryFor(const QString &path);
    // The folder (and the folders made above it) named with the placing in the company file; false, told as the
    // failure of the path, when it cannot be.
    bool list(const QString &folder, const QString &path, const QStringList &made = {});
    // A name "<stem>-<piece>-<n><suffix>" that no file has.
    QString freeName(const QString &stem, const QString &suffix) const;
    // The placing's notes beside its files as it stands.
    bool hold() const;
    void unhook();
    // The row of the placing deleted once nothing of it is left to settle; kept for later inside a transaction.
    void forget();
    const Database *db_;
    QList<Entry> entries_;
    QStringList parts_; // made by newPart and not yet taken
    QStringList folders_;
    QStringList made_;
    bool rowWritten_ = false;
    bool groupNamed_ = false;
    bool namingFailed_ = false;
    QString failure_;
    QString reason_;
    QString failedPath_;
    QString token_;
    QString company_;
    void *hooked_ = nullptr;
};

// The same files added one by one, each written whole beside its path as it comes (its bytes need not stay in
// memory), all taking their paths' places at `commit`; those not placed go with the object. They are placed as the
// files of a record are (RecordedFiles), the group named in the run's kept folder instead of a company file: a run
// killed on the way leaves all the earlier files or all the new ones, also after a reboot.
class WholeFiles {
public:
    WholeFiles() = default;
    WholeFiles(const WholeFiles &) = delete;
    WholeFiles &operator=(const WholeFiles &) = delete;

    // The folder the files go into, made as `RecordedFiles::makeFolder` makes it: it goes again, when empty, unless
    // the files are committed.
    bool makeFolder(const QString &folder);
    // False, with the reason and the path, when the path is refused or the file cannot be written.
    bool add(const QString &path, const QByteArray &bytes);
    bool commit();
    QString error() const { return files_.reason(); }
    QString failedPath() const { return files_.failedPath(); }

private:
    RecordedFiles files_;
};

// Why a file for the user may not take the path's place (the open company file, its attached files, another
// company of the list or a backup), or empty when it may. The program sets the rule (`setTargetGuard`) when it opens
// a company; without one every path may be written. `writeWholeFile`, `writeWholePdf` and the copies of the company
// ask it first.
QString targetRefusal(const QString &path);
void setTargetGuard(std::function<QString(const QString &path)> guard);

} // namespace tuvel
