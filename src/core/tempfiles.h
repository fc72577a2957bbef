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
// start. The files a folder names as its run's leftovers go with it.
void removeStaleTempFolders();

// A file of this run outside its folder that a kill would leave (a part of a copy or an archive, an earlier file set
// aside): named in the run's folder while it lives, so that the start that removes the folder of the killed run
// removes the file too; unless `keptBy` is given and that file exists then (an archive's attached files, named just
// before the archive). Only names with ".orx" in them are taken. `releaseLeftover` drops the name once the file has
// its place or is gone.
void holdLeftover(const QString &path, const QString &keptBy = {});
void releaseLeftover(const QString &path);

} // namespace tuvel
