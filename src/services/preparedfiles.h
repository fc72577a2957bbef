#pragma once

// The files the program places in the user's folder for persons outside a place the user chose (a document's PDF
// for the mail program, letters that no viewer opened), recorded in the company file with the hash of their bytes,
// so that the erasure of a person's data removes those that name the person.

#include "core/database.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tuvel {

// Records the file placed at the path with these bytes for the persons it names ("partner-7", as
// `PersonRef::key`), in a transaction of its own; one without persons is not recorded.
OpResult recordPreparedFile(const Database &db, const QString &path, const QByteArray &bytes,
                            const QStringList &persons);

// Inside the erasure's transaction: the recorded files of the person that still hold the bytes each was written with
// (a file changed or replaced since is the user's and stays, and its record goes). The caller removes them once the
// erasure stands; their records stay until then, so that a run killed before it removes them at the next opening.
QStringList takePreparedFiles(const Database &db, const QString &person);

// Removes the files `takePreparedFiles` gave and their records; those that cannot be removed stay recorded and come
// back.
QStringList removePreparedFiles(const Database &db, const QString &user, const QStringList &paths);

// At an opening: the recorded files of persons whose data are erased, left by a run killed before it removed them;
// those that cannot be removed come back.
QStringList removeErasedPreparedFiles(const Database &db);

// "Файловете … остават: …" of the paths that stay; empty for none.
QString preparedFilesLeft(const QStringList &paths);

} // namespace tuvel
