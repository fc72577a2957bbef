#pragma once

// Compacted copies of an open company file and their check; backups and sealed archives are made from them.

#include "core/database.h"

#include <QString>

namespace tuvel::companycopy {

// Writes a compacted, consistent copy of the open database (changes still in its log included) to the target,
// replacing a file of that name; the target's folder is created when missing.
OpResult write(const Database &db, const QString &target);

// Checks that the copy opens as a sound company file; with the live database also that it holds the same data.
// The error is a lower-case fragment for the caller's own sentence.
OpResult verify(const QString &path, const Database *live = nullptr);

} // namespace tuvel::companycopy
