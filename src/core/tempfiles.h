#pragma once

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringView>
#include <QStringList>

#include <functional>
#include <optional>

namespace tuvel {

class Database;

// The folder of this run for the files the program writes only to hand them to a viewer (letters, prints):
// made once under the user's temporary folder, readable by the user alone, removed when the program ends. It holds
// the run's lock, by which a later start knows a folder whose run was killed. Made again, with its lock, when a cleaner
// takes it or its lock; empty when it cannot be made, or when what has its name is not the folder the run made.
QString privateTempFolder();

// A path in that folder under `name` (without folders) that this run has not used yet: "name.pdf", then
// "name (2).pdf" and so on, so that a second batch never overwrites the first. Empty without the folder.
QString privateTempFile(const QString &name);
// The same in another folder: a new empty file of a name no file there has. Empty when none can be made.
QString newFileIn(const QString &folder, const QString &name);
// The n-th of those names of `name` without its folders: "name.pdf" for the first, "name (n).pdf" after it.
QString numberedName(const QString &name, int n);
// A folder of a fixed name that the program keeps its own files in, in the shared temporary folder (the licence
// texts, the update's installer): made readable by the user alone when missing. False when it cannot be made, or when
// what stands there is no folder of the user's own that only they may write into (a link, another's, one open to
// others), in which another could change or replace the program's files.
bool makeOwnFolder(const QString &folder);
// The user's folder of the files the program keeps for them outside a chosen place (a document's PDF for the mail
// program, letters no program opened): "Orvexa" in the documents folder. Made by `placeNewFile` when it writes.
QString userDocumentsFolder();

// The entries of a folder whose names start with `prefix` and end with `suffix`, letter case aside, as QDir's name
// filter "prefix*suffix" finds them but without the regular expression that it compiles: the start lists its
// folders this way.
QFileInfoList entriesNamed(const QString &folder, QStringView prefix, QStringView suffix, QDir::Filters filters);

// Removes the folders of earlier runs that no longer live (killed, so that their folder stayed): each holds its run's
// lock, stale once its process is gone; a folder killed while it was made (empty, or holding an empty lock) goes once
// it is older than a run takes to make its lock. The folders of live runs, of other users and of other programs stay.
// Run at start. The files a folder names as its run's leftovers go with it, and the placings of the company files it
// names are settled (settlePlacings).
void removeStaleTempFolders();

// The tag that the names of this run's files outside its folder carry: "@" and the letters of its folder's name
// ("@AbCdEf"), so that a start beside the live run knows them as its own and leaves them; empty without the folder.
QString runTag();
// The tag as runTag gives it, asked by what refuses to make files beside the company files without one; tests set
// another.
extern std::function<QString()> runTagSource;
// Whether the text is a run's tag: "@" and six letters and digits.
bool isRunTag(QStringView text);
// The last run tag in the name ("@AbCdEf" before ".orx-", "-" or the end), empty for a name without one.
QString runTagOf(const QString &name);
// Whether the name of a file in the folder carries the tag of another run that may still live (runLives of its
// folder, asked first by the run's mark in the folder): false for this run's own (a start never meets its own) and
// for a name without one, as an earlier version named its parts.
bool madeByRunBeside(const QString &name, const QString &folder);

// The mark of this run in a folder where it makes files that a start beside it must leave (the companies folder, the
// backups folder, a company file's folder for its placings): ".orvexa@<letters>.lock", locked (flock) while the run
// lives, which the kernel releases when its process ends, however it ends. A start that cannot see the run's temporary
// folder (another temporary folder, another user's run, another computer's sharing the folder) asks the mark there
// (runLives). Made once a folder, removed when the run ends; none where the file system takes no lock, nor elsewhere
// than on Unix: then the run's temporary folder is asked as before.
void markRunIn(const QString &folder);
// The marks in the folder of runs that are gone, removed.
void removeStaleMarks(const QString &folder);

// Where the run keeps, besides its folder, what a reboot must not empty: the names of its leftovers and its groups of
// files placed without a record (WholeFiles), in a folder of its own inside `folder` (".orvexa-<letters>", made when
// first needed, removed when the run ends). The program keeps them in its companies folder, which holds the run's mark
// (markRunIn); without one they are kept in the run's folder, which a reboot empties.
void keepRunFilesIn(const QString &folder);
// The start: the kept folders of runs that no longer live in `folder`, their groups settled and their leftovers
// removed, each then removed; then the marks there of runs that are gone.
void removeStaleRunFiles(const QString &folder);

// A file of this run outside its folder that a kill would leave (a part of a copy or an archive): named in the run's
// kept folder while it lives, so that the start that finds the run killed removes the file too, also after a reboot,
// with the logs SQLite keeps beside a file it writes ("-journal", "-wal", "-shm"). Only the program's names of parts
// are taken and removed ("<name>-XXXXXX<tag>.orx-part", with "-files" for the attached files beside one), so that a
// list of an earlier version or another's never removes a file of the user's. `releaseLeftover` drops the name once
// the file has its place or is gone.
void holdLeftover(const QString &path);
void releaseLeftover(const QString &path);
// Whether the file's name is such a name of a part.
bool isLeftoverName(const QString &name);

// A new empty file "<stem>-XXXXXX<tag><suffix>" (six random hex digits and the run's tag), named as the run's leftover
// before it is made, so that no kill leaves it behind unnamed; empty when none can be made. The caller releases it
// once it has its place.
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

// The identity of a file, which a rename or a hard link keeps and a file made at its name since does not, even on a
// freed inode: on Unix its device, inode, size and time of its last write; on Windows its volume, its number where
// the file system keeps it across a rename, size and time of its last write; elsewhere, or where the system cannot
// be asked, what Qt tells (core/fileidentity.cpp). Empty without a regular file. The start removes or
// replaces a placing's target only while it is still the file the placing wrote.
QString fileIdentity(const QString &path);
// The place of a file on its file system, which a rename keeps and a write does not change: "<device>:<inode>" on
// Unix, its volume and number on Windows where the file system keeps the number across a rename. Empty where the
// system tells none, or without the file.
QString fileNode(const QString &path);

// A placing of files with their record (RecordedFiles of core/wholefile.h) is kept where it lasts as long as its
// files do. Its row in the company file (`placed_files`), written before the first of its files is made, names its
// token, the run that makes it (the run's folder; its mark beside the company file, else the folder's lock, tells
// whether it lives) and its places: the folders it makes files in and those it made; the record's transaction marks
// the row recorded. Every file it makes there carries the token's piece and the run's tag in its name
// ("<name>-<piece>-<n><tag>.orx-part", the earlier file's second name "<name>-<piece>-<n><tag>.orx-old"), and before
// the first file moves each folder holds its note, ".orvexa-<piece>.orx-placing": the company file and its node
// (fileNode), the files, their parts, second names and identities. The start (and the opening of the company file)
// settles the row of a run that no longer lives, also after a reboot that emptied the temporary
// folder: recorded, the new files stay and the earlier ones go; else every earlier file has its name back, a new file
// that had no earlier one goes, and so do the parts and the folders it made, when empty.
struct PlacingPlaces {
    QStringList folders;
    QStringList made; // outermost first
};
QString placingPiece(const QString &token);
QByteArray placesText(const PlacingPlaces &places);
std::optional<PlacingPlaces> placesOf(const QByteArray &text);
// The note of a placing in the folder, each file of it that stays in the folder under names of the placing (a note
// that names another folder's file or another's name is none); nothing for bytes that are no note, or over
// MaxPlacingNote. Read at the start from the user's folder: its fuzz target is fuzz_placingnote.
constexpr qsizetype MaxPlacingNote = 256 * 1024;
std::optional<QList<PlacedFile>> placingNote(const QByteArray &bytes, const QString &folder, const QString &piece);

// The run's folder names the company file of a placing before its row is written there, for a start that finds the
// run killed and its folder still there (of a company file outside the companies folder), and for a start beside that
// finds the run alive: a row its folder does not name is no placing that goes on. False when it cannot be named.
bool namePlacing(const QString &token, const QString &company);
// A group of files placed without a record (WholeFiles of core/wholefile.h) is named with its token and places in
// the run's kept folder before its first part is made, and again as recorded once every file has its name; the start
// settles the group of a killed run as a placing by it. False when it cannot be named.
bool nameGroup(const QString &token, const PlacingPlaces &places, bool recorded);
void releaseGroup(const QString &token);
// The notes of the placing written beside its files, whole; false when a note cannot be written, and then no file
// may move. `releasePlacing` removes them and the name in the run's folder.
bool holdPlacing(const QString &token, const QString &company, const QList<PlacedFile> &files);
void releasePlacing(const QString &token, const QList<PlacedFile> &files);

// The placings of this run that go on, by token: from before their row is written until it is deleted. A row of this
// run's that names none of them (a restored backup brought it back) is a leftover, settled as a killed run's.
void placingBegun(const QString &token);
void placingEnded(const QString &token);

// The mark beside a company file ("<company>-placings") while it names placings, so that the start asks only the
// company files of its folder that may name one: made with a placing's row, removed once the file names none.
inline constexpr char PlacingsMarkSuffix[] = "-placings";
QString placingsMark(const QString &company);
// The mark beside a company file whose restore's prepared files are to take its names ("<company>-restore-ready",
// written and removed by the restore): while it stands, nothing settles a placing in the file the restore replaces.
inline constexpr char RestoreMarkSuffix[] = "-restore-ready";
bool restorePending(const QString &company);
// Settles the placings of killed runs that the company file names, each by its record, and deletes their rows; false
// when the file cannot be asked now (another program holds it, or its restore is pending): a later start or opening
// settles them. A placing keeps its row, and false is told, while a folder of it cannot be reached (a drive that is
// not mounted) or a file of it cannot take its name back: it is settled whole once it can be. A row whose placing's
// note names another company file (a backup's, kept from while that file's files were being placed) is never settled
// here: it goes, and no file the placing names at its path or under its second name is touched.
bool settlePlacings(const QString &company);
// What keeps a company file from being replaced by another (a restore's copy) once the placings of killed runs it
// names are settled: a placing that goes on, of a run beside or of this run, with the folders it makes files in; or the
// file itself, which could not be asked (busy past the wait) or written.
struct PlacingsInTheWay {
    bool busy = false;
    bool failed = false;
    QStringList beside; // folders of the placings of runs beside
    QStringList own;    // folders of this run's
    bool none() const { return !busy && !failed && beside.isEmpty() && own.isEmpty(); }
};
// The same for the company file that `replacement` is to replace, which would take the placings' rows with it. A
// killed run's placing that waits (its folder out of reach, a file that cannot take its name back now) keeps its row,
// and the row is written into `replacement` as well inside the same write, unless something is in the way: the file
// that takes the company file's name settles it once it can. Nothing is written there for an empty `replacement`.
PlacingsInTheWay settlePlacingsBeforeReplacing(const QString &company, const QString &replacement);
// The same for the company file open on the connection, asked there first: nothing to settle costs one read.
bool settlePlacings(const Database &db);
// Deletes the placings' rows of a copy of a company file before it is first opened: they are the source file's, whose
// files the copy must never settle. Touches no file but the copy; true also for a file that names no placing.
bool dropPlacingRows(const QString &copy);

// Whether the run of the temporary folder may still live: this run; by its mark in `marks` when there is one (held: it
// lives; free: it is gone); else a run whose lock names a live process, or a folder or lock just made (a run
// starting). A folder that is gone, with no mark held, is a run that ended.
bool runLives(const QString &folder, const QString &marks = {});

// Called at the steps of the run's files outside its folder with the step's name: "leftover made" once a file named
// as a leftover or a placing's part is made (newLeftover, RecordedFiles::newPart), "part written" once a file written
// whole is all in its part, before it takes its name (writeWholeFile and the others, RecordedFiles::write), and the
// steps of a placing (RecordedFiles of core/wholefile.h): "file placed" after each file took its name, "commit"
// inside the commit of the record, "committed" after it. Tests stop a run
// there, as a kill would; nothing else sets it.
extern std::function<void(const char *step)> fileStepDone;
void fileStep(const char *name);

} // namespace tuvel
