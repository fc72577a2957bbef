#pragma once

// The schema objects of a company file compared with the program's own, so that a crafted file cannot bring
// code of its own (a trigger or a view) that runs when the program writes or reads.

#include <QSet>
#include <QString>

#include <functional>

namespace tuvel {

class Database;

namespace schemacheck {

// The refusal of a file at schema `version` whose triggers or views differ from the ones the program's scripts
// give that version, or whose audit capture triggers do more than capture; empty when they match. The capture
// triggers themselves are renewed by the opening. Reads only, so that a refused file stays as it was.
QString foreignObjects(const Database &db, int version);

// The triggers and views that the scripts 1 … `version` create, each as its type, name and text joined by
// U+001F: from a private in-memory database run through the scripts.
QSet<QString> scriptObjects(int version);
// Those of every version 1 … `last` in turn, from one such database that runs one script after another, handed to
// `each` until it answers false.
void scriptObjectsInTurn(int last, const std::function<bool(int version, const QSet<QString> &objects)> &each);
// The same, as the program checks files against them: as the build wrote them down for every version.
QSet<QString> ownObjects(int version);

} // namespace schemacheck

} // namespace tuvel
