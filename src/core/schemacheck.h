#pragma once

// The schema objects of a company file compared with the program's own, so that a crafted file cannot bring
// code of its own (a trigger or a view) that runs when the program writes or reads.

#include <QString>

namespace tuvel {

class Database;

namespace schemacheck {

// The refusal of a file at schema `version` whose triggers or views differ from the ones the program's scripts
// give that version; empty when they match. The audit capture triggers are left to `dropStaleCapture`.
// Reads only, so that a refused file stays as it was.
QString foreignObjects(const Database &db, int version);
// Drops the audit capture triggers that are not the ones the program installs for the file's columns; they are
// installed again when the file has been opened.
void dropStaleCapture(const Database &db);

} // namespace schemacheck

} // namespace tuvel
