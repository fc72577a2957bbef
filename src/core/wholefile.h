#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QPdfWriter;

namespace tuvel {

class Database;

// The bytes written to the path whole or not at all: into a file beside it that takes the path's place only once it
// is complete, so that an earlier file of that name stays as it was when writing fails. The reason of a failure
// (in Bulgarian, lower case) goes to `error` when one is given.
bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Files that belong together (a month's files for the revenue agency) whole, all or none: each is written beside its
// path, and they take their paths' places only once every one is written. The reason of a failure goes to `error`,
// the path of the file that failed to `failedPath`, when given.
bool writeWholeFiles(const QList<std::pair<QString, QByteArray>> &files, QString *error = nullptr,
                     QString *failedPath = nullptr);

// A PDF painted by `paint` on a writer into a file beside the path, which takes the path's place only when it is
// whole: `paint` answers that its painter ended, and the file is not empty and ends with "%%EOF". The PDF writer
// tells nothing of a write that failed (a full disk cuts its file short), hence the checks; the earlier file of that
// name keeps its bytes when one fails. The reason of a failure goes to `error` when one is given.
bool writeWholePdf(const QString &path, const std::function<bool(QPdfWriter &writer)> &paint,
                   QString *error = nullptr);

// Files for the user that take their names together with the record of their writing, so that a call told as failed
// leaves the earlier files as they were, and a run killed on the way leaves them as the record says. Each is written
// beside its path first (`write`); `place` then gives every one its path inside the transaction of the record, an
// earlier file of that name set aside, and leaves its token in the company file (`placed_files`) with the record;
// `keep`, once the record is committed, drops what was set aside. Unless kept, `giveBack` (and the end of the object)
// gives the paths back to the earlier files, removes the new ones that had none, and the files not yet placed. While
// the files move, the run's folder names them with the token (`holdPlacing` of core/tempfiles.h), so that the start
// after a kill keeps them all, or gives every earlier file back, by whether the company file holds the token.
class RecordedFiles {
public:
    RecordedFiles() = default;
    ~RecordedFiles();
    RecordedFiles(const RecordedFiles &) = delete;
    RecordedFiles &operator=(const RecordedFiles &) = delete;

    // False, with the reason in `failure`, when the path is refused (`targetRefusal`) or the file cannot be written.
    bool write(const QString &path, const QByteArray &bytes);
    // A file the caller wrote beside the path (a copy) that is to take its name; removed when it does not.
    bool take(const QString &written, const QString &path);
    // The same for a path no file may have yet (a sealed archive): its placing fails when one has it meanwhile.
    bool takeNew(const QString &written, const QString &path);
    // The earlier file of the path goes with the others' placing (a side file that belonged to an earlier copy).
    bool drop(const QString &path);
    // Inside the record's transaction on `db`, which it writes the token into; throws the DbError of that write.
    bool place(const Database &db);
    void keep();
    void giveBack();
    // "Файлът „…“ не може да бъде записан: <reason>." of the file that failed; empty while none did.
    QString failure() const { return failure_; }
    // The reason alone, lower case (or the whole refusal of the path).
    QString reason() const { return reason_; }
    QString failedPath() const { return failedPath_; }

private:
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
    // The placing named in the run's folder as it stands.
    void hold() const;
    void unhook();
    QList<Entry> entries_;
    QString failure_;
    QString reason_;
    QString failedPath_;
    QString token_;
    QString company_;
    // The tokens of this run's earlier placings into the company file that the record's transaction deletes.
    QStringList cleared_;
    void *hooked_ = nullptr;
};

// Why a file for the user may not take the path's place (the open company file, its attached files, another
// company of the list or a backup), or empty when it may. The program sets the rule (`setTargetGuard`) when it opens
// a company; without one every path may be written. `writeWholeFile`, `writeWholePdf` and the copies of the company
// ask it first.
QString targetRefusal(const QString &path);
void setTargetGuard(std::function<QString(const QString &path)> guard);

} // namespace tuvel
