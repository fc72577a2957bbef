#pragma once

#include <QList>
#include <QString>

#include <functional>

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

// A file of this run outside its folder that a kill would leave (a part of a copy or an archive): named in the run's
// folder while it lives, so that the start that removes the folder of the killed run removes the file too, with the
// logs SQLite keeps beside a file it writes ("-journal", "-wal", "-shm"). Only names with ".orx" in them are taken.
// `releaseLeftover` drops the name once the file has its place or is gone.
void holdLeftover(const QString &path);
void releaseLeftover(const QString &path);

// A new empty file "<stem>-XXXXXX<suffix>" (six random hex digits), named as the run's leftover before it is made, so
// that no kill leaves it behind unnamed; empty when none can be made. The caller releases it once it has its place.
QString newLeftover(const QString &stem, const QString &suffix);

// One file of a placing: the file its path names, the new file written beside it (empty: the earlier file only goes),
// and the earlier file's second name while the record is written (empty: the path had no file); `fresh` for a new
// file that takes a name no file had, as a hard link to the part before the part goes.
struct PlacedFile {
    QString target;
    QString part;
    QString aside;
    bool fresh = false;
    QString identity; // the part's (fileIdentity), which the file keeps once it has the target's name
};

// The identity of a file (its device, inode, size and time of its last write), which a rename or a hard link keeps
// and a file made at its name since does not, even on a freed inode; empty without one. The start removes or
// replaces a placing's target only while it is still the file the placing wrote.
QString fileIdentity(const QString &path);

// Files that take their names with the record of a write (RecordedFiles): named in the run's folder, before the first
// of them takes its name, with the company file and the token that the record's transaction leaves there
// (`placed_files`). The start that finds a killed run's placing asks the company file for its token: with it the new
// files stay and the earlier ones go; without it every earlier file has its name back, a new file that had no earlier
// one goes, and so do the parts. A placing whose company file cannot be asked (held by another program) waits for a
// later start, with the rest of its run's folder.
void holdPlacing(const QString &token, const QString &company, const QList<PlacedFile> &files);
void releasePlacing(const QString &token);

// Called at the steps of the run's files outside its folder with the step's name: "leftover made" once a file named
// as a leftover is made (newLeftover), and the steps of a placing (RecordedFiles of core/wholefile.h): "file placed"
// after each file took its name, "commit" inside the commit of the record, "committed" after it. Tests stop a run
// there, as a kill would; nothing else sets it.
extern std::function<void(const char *step)> fileStepDone;
void fileStep(const char *name);

} // namespace tuvel
