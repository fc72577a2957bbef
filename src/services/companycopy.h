#pragma once

// Compacted copies of an open company file and their check; backups and sealed archives are made from them.

#include "core/database.h"

#include <QString>

namespace tuvel::companycopy {

// Writes a compacted, consistent copy of the open database (changes still in its log included) into a file beside
// the target, which then takes the target's name, replacing a file of that name: a copy that fails leaves an earlier
// file as it was. The target's folder is created when missing; a target that `targetRefusal` (core/wholefile.h)
// refuses is not written.
OpResult write(const Database &db, const QString &target);
// The same copy into a new temporary file of the folder, whose path goes to *temp; the caller gives it its name
// (and then releases it as the run's leftover, core/tempfiles.h). Its name ends in `TempSuffix`, so that what a kill
// leaves behind is known.
OpResult writeTemp(const Database &db, const QString &folder, QString *temp);
// The same copy into `part`, a new empty file of the folder the caller made (a part of a placing, RecordedFiles of
// core/wholefile.h); a copy that fails leaves the part empty or gone.
OpResult writeInto(const Database &db, const QString &part, const QString &folder);
extern const QString TempSuffix;
// Takes out of a copy written by them the rows of the placings under way in the open file, before the copy is opened
// as a company of its own: its first opening would settle them as a killed run's and remove the open file's files.
// A backup keeps them for its restore. A copy that fails is removed.
OpResult dropPlacings(const QString &copy, const QString &folder);

// Checks that the copy opens as a sound company file; with the live database also that it holds the same data.
// The error is a lower-case fragment for the caller's own sentence.
OpResult verify(const QString &path, const Database *live = nullptr);

} // namespace tuvel::companycopy
