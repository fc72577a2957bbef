#pragma once

// The file operations behind creating and restoring a company file: the work happens on a temporary file beside
// the company, which takes the company's name in one atomic step, so that an interrupted operation never leaves
// a half file under that name.

#include <QString>

#include <functional>

namespace tuvel::companyfiles {

// The temporary file of a company file under restore and of a new company file by this run, named with its tag
// (core/tempfiles.h), so that a start beside it leaves them; neither is listed as a company.
QString restoreTemp(const QString &companyPath);
QString creationTemp(const QString &companyPath);
// Whether the restore marked ready for the company file is another run's that still lives: it places it itself.
bool restoreOfLiveRun(const QString &companyPath);
// The mark that a restore's prepared files are whole and are to take the company's names: written before the first
// of them is placed and removed after the last, so that the start finishes a restore that a kill broke off. It names
// the run that wrote it by its tag.
QString restoreMark(const QString &companyPath);

// Marks the prepared restore of the closed company file ready (with or without a prepared copy of the attached
// files), for `finishPlacing` to place: the prepared copy takes the company file's name and the prepared attached
// files the side file's (without them the side file goes). False when the mark cannot be written. The mark holds the
// side file's state (size, time of change, journal).
bool markRestore(const QString &companyPath, bool withFiles);
// Places a marked restore on as far as it had gone, with the prepared files of the run that marked it; true also when
// none is marked, false while that run lives. A side file that changed after the mark is never replaced nor removed:
// the prepared contents it lacks are added to it.
// The restore's own placing finds its prepared copy or places nothing: its mark then goes, and the answer is false.
enum class Placing { Any, OwnRestore };
bool finishPlacing(const QString &companyPath, Placing placing = Placing::Any);

// A company file with its write-ahead log and shared-memory index.
void removeWithCompanions(const QString &path);
// Whether there is an entry of that name, a dangling symbolic link included.
bool occupied(const QString &path);
// Whether a new company may not take the name: something has it, or has its attached files' name ("-files"), which
// the new company would read as its own.
bool nameTaken(const QString &companyPath);
// "<stem>.orx" in the folder for the first, "<stem>-<number>.orx" for a later one.
QString numberedName(const QString &folder, const QString &stem, int number);
// Gives the closed file `from` the name `to` in one step, replacing a file of that name; false on failure.
bool replace(const QString &from, const QString &to);
// Gives the closed file `from` the name `to` in one step when nothing has that name yet; false otherwise.
bool placeNew(const QString &from, const QString &to);

// Copies the file into `part`, an empty file the caller made as the run's leftover (core/tempfiles.h), handed to the
// disk with the source's permissions; false when a read or a write falls short. No file of another name is made on
// the way, as QFile::copy makes one where the file system has no unnamed files, which a kill would leave.
bool copyInto(const QString &source, const QString &part);
// A copy of the file that takes the target's name once whole, replacing a file of that name: made in such a part beside
// the target, so that a kill leaves only what the start removes once the run is gone. False on failure, the target
// as it was.
bool copyWhole(const QString &source, const QString &target);

// Cleans up after interrupted operations in the folder: a marked restore is placed to its end, other temporary
// files are removed (the company files beside them are whole) but those of a run that lives; last the logs that
// belong to no file go (removeOrphanLogs). A file of another name is the user's and stays, a copy "<name>.orx.old"
// too: no mark of the program's tells that it set it aside. Returns the company files whose restore it placed.
QStringList recover(const QString &folder);
// Removes the logs SQLite keeps beside a file ("-journal", "-wal", "-shm") whose file is gone, as an interrupted
// copy or restore leaves them; a log beside its file stays.
void removeOrphanLogs(const QString &folder);

// The tag of the run as runTag gives it (core/tempfiles.h), the upgrade's copy asking the same; tests set another.
extern std::function<QString()> &runTagSource;
// Why the run may not make files beside the company files now, empty when it may: without its temporary folder it
// has no tag to name them with, and a start beside it would take them for an earlier version's and remove them.
QString runFilesRefusal();

// Called between the file operations of creating and restoring a company with the name of the step just done;
// tests stop an operation there, as an interruption would.
extern std::function<void(const char *step)> stepDone;
void step(const char *name);

} // namespace tuvel::companyfiles
