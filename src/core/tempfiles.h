#pragma once

#include <QString>

namespace tuvel {

// The folder of this run for the files the program writes only to hand them to a viewer (letters, prints):
// made once under the user's temporary folder, readable by the user alone, removed when the program ends. It holds
// the run's lock, by which a later start knows a folder whose run was killed. Empty when it cannot be made.
QString privateTempFolder();

// A path in that folder under `name` (without folders) that this run has not used yet: "name.pdf", then
// "name (2).pdf" and so on, so that a second batch never overwrites the first. Empty without the folder.
QString privateTempFile(const QString &name);

// Removes the folders of earlier runs that no longer live (killed, so that their folder stayed): each holds its run's
// lock, stale once its process is gone. The folders of live runs, of other users and of other programs stay. Run at
// start.
void removeStaleTempFolders();

} // namespace tuvel
