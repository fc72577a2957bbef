#pragma once

// The files the program places in the user's folder for persons outside a place the user chose (a document's PDF
// for the mail program, letters that no viewer opened), recorded in the company file with the hash of their bytes,
// so that the erasure of a person's data removes those that name the person.

#include "core/database.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace tuvel {

// A recorded file an erasure takes: where it is and the hash of the bytes the program wrote there.
struct PreparedFile {
    QString path;
    QString sha256;
    bool operator==(const PreparedFile &) const = default;
};

// What the file system told of recorded files in one call, filled and read by the calls below: each folder and file
// is asked once, so that many files on one share or drive out of reach wait once, and a write can be kept free of
// the file system by asking before it.
struct PreparedFileChecks {
    QHash<QString, int> folders;
    QHash<QString, int> files;
};

// Records the file placed at the path with these bytes for the persons it names ("partner-7", as
// `PersonRef::key`), in a transaction of its own; `paintedAt` is when the caller began to paint it. A person whose
// data were erased in the file before then is left out: the file shows what the erasure left. One erased since may
// be named in it: the file is removed at once, as the erasure would have, and the refusal tells it. One without
// persons is not recorded.
OpResult recordPreparedFile(const Database &db, const QString &path, const QByteArray &bytes,
                            const QStringList &persons, const QDateTime &paintedAt);

// Places the bytes in the folder under a name no file there has (`placeNewFile`) and records them for the persons,
// as `recordPreparedFile` does; the path, or empty with the reason in *error. A file that is not recorded does not
// stay: the erasure that refuses it removes it, or else this call, while it is still the file it placed.
QString keepPreparedFile(const Database &db, const QString &folder, const QString &name, const QByteArray &bytes,
                         const QStringList &persons, const QDateTime &paintedAt, QString *error = nullptr);

// Inside the erasure's transaction: the recorded files of the person, their records marked as the erasure's to
// remove. No file is read in the write. The caller removes them once the erasure stands (`removePreparedFiles`, which
// drops the records of those the user changed, replaced or removed since); their records stay until then, so that a
// run killed before it removes them at the next opening.
QList<PreparedFile> takePreparedFiles(const Database &db, const QString &person);

// Before the write of `recordCarriedPreparedFile`: asks the file of the record if its person is erased here since it
// was made, so that the write asks no file but for an erasure committed meanwhile.
void askCarriedPreparedFile(const Database &db, const PreparedFile &file, const QString &person,
                            const QString &madeAt, PreparedFileChecks &checks);

// Inside a transaction: the record of a file prepared for the person in another file of the company (`madeAt` when
// it was made there). Made before this file's erasure of the person (as `recordPreparedFile` tells a painting from
// it), from data the other file still held, and still holding the bytes written, unread or out of reach (a path of
// another computer, whose drive or folders are not here), it is marked as that erasure's to remove, which
// `removePreparedFiles` then does, and true comes back; one out of reach is named once there and tried again at later
// openings. One made after it is of a run of the other file, which still holds the person and takes the erasure at
// its own opening: it stays unmarked, as one of a file gone or not the program's, so that later openings find it
// recorded and do not carry it again.
bool recordCarriedPreparedFile(const Database &db, const PreparedFile &file, const QString &person,
                               const QString &madeAt, PreparedFileChecks &checks);

// Removes the files `takePreparedFiles` gave that still hold those bytes, and their records; a file changed since
// stays and its record goes, as does the record of one gone: from a folder that can be listed, or with its own last
// folder from one that can (the user deleted the folder). Those that cannot be removed, or read, or reached (a
// deeper chain of folders missing, or none of the path here: a share offline, a drive taken out, a path of another
// computer) stay recorded, named once in a record of their own, and come back. The files are asked before the
// write that drops the records, each folder once.
QStringList removePreparedFiles(const Database &db, const QString &user, const QList<PreparedFile> &files);

// Whether an opening asks again the files named before as ones that cannot go: an opening on the interface's thread
// leaves them to one off it, as a share offline or a hard mount may keep the asker waiting long.
enum class NamedFiles { Asked, Left };

// At an opening: the files an erasure took and a run killed before it removed them left, and, when asked, those that
// could not be removed before; those asked that cannot be removed come back.
QStringList removeErasedPreparedFiles(const Database &db, NamedFiles named = NamedFiles::Asked);

// "Файловете … остават: …" of the paths that stay; empty for none.
QString preparedFilesLeft(const QStringList &paths);

} // namespace tuvel
