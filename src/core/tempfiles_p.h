#pragma once

// What the run's folder and its kept folder share between core/tempfiles.cpp and core/runfiles.cpp.

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QStringView>

#include <optional>

namespace tuvel::runfiles {

// The run's folder in the temporary folder: "orvexa-<letters>", holding the run's lock.
QString folderPrefix();
// The run's files elsewhere that a kill would leave: a line each, its path (an earlier version's "path<TAB>kept by").
QString leftoversName();
// A placing of files: ".placing-<token>", the company file it is recorded in (an earlier version's also holds the
// files), or a group's places and whether it is recorded, in JSON.
QString placingPrefix();
// The run's lock in its folder.
QString lockName();
// Names the placing in the run's folder (`namePlacing`), remembered so that a folder made again names it again;
// `forgetPlacingName` once it is released.
bool namePlacingIn(const QString &folder, const QString &token, const QByteArray &text);
void forgetPlacingName(const QString &token);

// Whether the text is the six letters and digits of a run's folder, as mkdtemp makes them.
bool runLetters(QStringView letters);
// Whether the text is exactly the count of lowercase hexadecimal digits.
bool hexDigits(QStringView text, qsizetype count);
// Whether the text is what an earlier version put after its target's name in a part or second name:
// "-XXXXXX.orx-part" or "-XXXXXX.orx-old", six lowercase hexadecimal digits.
bool earlierBesideSuffix(QStringView text);

// The folder a run of the tag's letters has in the temporary folder.
QString runFolderOf(const QString &letters);

// Whether the run of the letters holds its mark in the folder (markRunIn): true while it does, false once the mark is
// free (the run is gone, and its mark goes), nothing without a mark there or where it cannot be asked.
std::optional<bool> markHeld(const QString &folder, const QString &letters);

// Whether the file or folder is this user's; elsewhere than on Unix the temporary folder is the user's own.
bool ours(const QFileInfo &file);
// An absolute path of a file of the user's own, no link.
bool ownFile(const QString &path);
// The file and its SQLite logs, each when it is this user's own file, never through a link.
void removeOwn(const QString &path, bool withLogs);
// A small file of the user's own, read whole: nothing for a link, another's file or one over the bound.
std::optional<QByteArray> ownBytes(const QString &path, qint64 bound);

// The identity of a file as Qt tells it on every system: its size and the time of its last write, which a rename
// keeps; `fileIdentity` gives it where the system tells none of its own. Empty without a regular file.
QString portableIdentity(const QString &path);
// What `fileIdentity` answers: the system's identity, else the portable one; tests put in another.
extern QString (*fileIdentityOf)(const QString &path);

// How long the settling of a company file's placings waits for the file's write lock, in milliseconds.
extern int placingsWait;

// The placings and groups a killed run named in the folder, each settled; false when one has to wait for a later
// start.
bool settlePlacingsOf(const QString &folder);
// The leftovers a killed run named in the folder, with their logs.
void removeLeftoversOf(const QString &folder);

} // namespace tuvel::runfiles
