#include "core/tempfiles.h"

#include "core/database.h"
#include "core/tempfiles_p.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMap>
#include <QMutex>
#include <QDateTime>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QSysInfo>

#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tuvel {

namespace {

QMutex &folderLock()
{
    static QMutex lock;
    return lock;
}

const QString FolderPrefix = QStringLiteral("orvexa-");
// The lock of the run inside its folder.
const QString LockName = runfiles::lockName();
// A placing of files: ".placing-<token>".
const QString PlacingPrefix = QStringLiteral(".placing-");
// A placing's note beside its files: ".orvexa-<piece>.orx-placing".
const QString NotePrefix = QStringLiteral(".orvexa-");
const QString NoteSuffix = QStringLiteral(".orx-placing");
// A folder or a lock younger than this may be a run's that is making its lock.
constexpr qint64 MakingSeconds = 60;
// The most rows of placings one company file is settled for at a start.
constexpr int MostPlacings = 1000;
// The logs SQLite writes beside a file it writes.
const QString SqliteLogs[] = {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};

} // namespace

namespace runfiles {

int placingsWait = 5000;

QString folderPrefix()
{
    return FolderPrefix;
}

QString leftoversName()
{
    return QStringLiteral(".leftovers");
}

QString placingPrefix()
{
    return PlacingPrefix;
}

QString runFolderOf(const QString &letters)
{
    return QDir(QDir::tempPath()).filePath(FolderPrefix + letters);
}

bool ours(const QFileInfo &file)
{
#ifdef Q_OS_UNIX
    return file.ownerId() == uint(::geteuid());
#else
    Q_UNUSED(file);
    return true;
#endif
}

void removeOwn(const QString &path, bool withLogs)
{
    QStringList paths{path};
    if (withLogs) {
        for (const QString &log : SqliteLogs)
            paths << path + log;
    }
    for (const QString &each : std::as_const(paths)) {
        const QFileInfo file(each);
        if (file.isAbsolute() && !file.isSymLink() && file.isFile() && ours(file))
            QFile::remove(each);
    }
}

bool ownFile(const QString &path)
{
    const QFileInfo file(path);
    return !path.isEmpty() && file.isAbsolute() && !file.isSymLink() && file.isFile() && ours(file);
}

std::optional<QByteArray> ownBytes(const QString &path, qint64 bound)
{
    if (!ownFile(path) || QFileInfo(path).size() > bound)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(bound + 1);
    if (bytes.size() > bound)
        return std::nullopt;
    return bytes;
}

} // namespace runfiles

using runfiles::ours;
using runfiles::ownBytes;
using runfiles::ownFile;
using runfiles::removeOwn;

namespace {

// Empty, or a name the program gives its parts and earlier files set aside.
bool programsName(const QString &path)
{
    return path.isEmpty() || (QFileInfo(path).isAbsolute() && QFileInfo(path).fileName().contains(QLatin1String(".orx")));
}

std::filesystem::path native(const QString &path)
{
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdU16String());
}

// Whether the file at the target is the new file a placing wrote: one that took its place since (another program's,
// the user's) is never removed or replaced, nor is any file of a placing that recorded no identity.
bool isPlacedFile(const QString &target, const QString &identity)
{
    return ownFile(target) && !identity.isEmpty() && fileIdentity(target) == identity;
}

// Whether the company file holds the token of a placing: false without the file, or when it is no company file of
// this version; nothing while it cannot be asked (another program holds it, a disk that cannot be read).
std::optional<bool> placingRecorded(const QString &company, const QString &token)
{
    if (!QFileInfo::exists(company))
        return false;
    configureSqlite();
    sqlite3 *db = nullptr;
    std::optional<bool> answer;
    if (sqlite3_open_v2(QFile::encodeName(company).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, runfiles::placingsWait);
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT 1 FROM placed_files WHERE token = ?", -1, &stmt, nullptr) == SQLITE_OK) {
            const QByteArray key = token.toUtf8();
            sqlite3_bind_text(stmt, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW || rc == SQLITE_DONE)
                answer = rc == SQLITE_ROW;
        } else {
            const int code = sqlite3_errcode(db);
            // An older file or another program's: it holds no placing of this run.
            if (code == SQLITE_NOTADB || (code == SQLITE_ERROR && qstrncmp(sqlite3_errmsg(db), "no such table", 13) == 0))
                answer = false;
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close_v2(db);
    return answer;
}

// One file of a placing settled by its record: with it the new file stays and the earlier one goes; without it the
// earlier file has its name back, or, when there was none, the new file goes. A target is removed or replaced only
// while it is the file the placing wrote. False when the earlier file could not take its name back or the new one
// could not go: the placing is settled again later, as it stands.
bool settleFile(const PlacedFile &file, bool recorded)
{
    const QString &target = file.target;
    const QString &part = file.part;
    const QString &aside = file.aside;
    // Only the program's own names are removed or renamed back.
    if (!programsName(part) || !programsName(aside) || !QFileInfo(target).isAbsolute() || QFileInfo(target).isSymLink())
        return true;
    std::error_code error;
    if (file.fresh) {
        // A new name: the file stands with its record, else it goes, whether or not its part went yet.
        if (!recorded && isPlacedFile(target, file.identity)
            && (!ownFile(part) || std::filesystem::equivalent(native(part), native(target), error))
            && !QFile::remove(target))
            return false;
        removeOwn(part, true);
        return true;
    }
    if (recorded) {
        // The new files stand with their record.
        removeOwn(aside, false);
        removeOwn(part, true);
        return true;
    }
    if (!part.isEmpty() && !ownFile(part)) {
        // The new file took the path: the earlier one comes back, or, when there was none, the new one goes. An
        // earlier file set aside that is gone had its name back already.
        // A file that took the path since is left as it is.
        if (QFileInfo::exists(target) && !isPlacedFile(target, file.identity))
            return true;
        if (ownFile(aside))
            std::filesystem::rename(native(aside), native(target), error);
        else if (aside.isEmpty() && isPlacedFile(target, file.identity))
            return QFile::remove(target);
        return !error;
    }
    // Not placed: the earlier file keeps or takes back its name, then the part goes.
    if (ownFile(aside)) {
        if (!QFileInfo::exists(target))
            std::filesystem::rename(native(aside), native(target), error);
        else if (std::filesystem::equivalent(native(aside), native(target), error))
            QFile::remove(aside);
        if (error)
            return false;
    }
    removeOwn(part, true);
    return true;
}

// The files of a placing as JSON.
QJsonArray placedFilesJson(const QList<PlacedFile> &files)
{
    QJsonArray list;
    for (const PlacedFile &file : files) {
        list.append(QJsonObject{{QStringLiteral("target"), file.target},
                                {QStringLiteral("part"), file.part},
                                {QStringLiteral("aside"), file.aside},
                                {QStringLiteral("fresh"), file.fresh},
                                {QStringLiteral("identity"), file.identity}});
    }
    return list;
}

PlacedFile placedFileOf(const QJsonObject &entry)
{
    return {entry.value(QLatin1String("target")).toString(), entry.value(QLatin1String("part")).toString(),
            entry.value(QLatin1String("aside")).toString(), entry.value(QLatin1String("fresh")).toBool(),
            entry.value(QLatin1String("identity")).toString()};
}

// Whether the file of an earlier version's placing is one it could have made: its target a plain absolute path, its
// part and second name beside it under the names that version gave them ("<name>-XXXXXX.orx-part", ".orx-old").
bool earlierPlacedFile(const PlacedFile &file)
{
    const QFileInfo target(file.target);
    if (!target.isAbsolute() || QDir::cleanPath(file.target) != file.target || target.fileName().isEmpty())
        return false;
    for (const QString &beside : {file.part, file.aside}) {
        const QFileInfo other(beside);
        if (!beside.isEmpty()
            && (other.absolutePath() != target.absolutePath() || !other.fileName().startsWith(target.fileName())
                || !runfiles::earlierBesideSuffix(QStringView(other.fileName()).mid(target.fileName().size()))))
            return false;
    }
    return true;
}

// Settles a placing an earlier version named in its run's folder with its files, by the token in the company file;
// false, the placing left as it is, when the company file cannot be asked or a file of it cannot be settled now. A
// file it names that its version could not have made is left as it is.
bool settleEarlierPlacing(const QString &path, const QJsonObject &placing)
{
    const QString token = QFileInfo(path).fileName().mid(PlacingPrefix.size());
    const std::optional<bool> recorded = placingRecorded(placing.value(QLatin1String("company")).toString(), token);
    if (!recorded)
        return false;
    const QJsonArray files = placing.value(QLatin1String("files")).toArray();
    bool settled = true;
    for (qsizetype i = files.size() - 1; i >= 0; --i) {
        const PlacedFile file = placedFileOf(files.at(i).toObject());
        if (earlierPlacedFile(file))
            settled = settleFile(file, *recorded) && settled;
    }
    return settled;
}

QString cleanFolder(const QString &folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

bool processLives(qint64 pid)
{
#ifdef Q_OS_UNIX
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
#else
    Q_UNUSED(pid);
    return true;
#endif
}

bool young(const QFileInfo &file)
{
    const QDateTime changed = file.lastModified();
    return changed.isValid() && changed.secsTo(QDateTime::currentDateTime()) < MakingSeconds;
}

// The parts, notes and second names of a placing in the folder: the names that carry its piece.
bool placingsName(const QString &name, const QString &piece)
{
    return !piece.isEmpty() && name.contains(QLatin1Char('-') + piece) && name.contains(QLatin1String(".orx-"));
}

// Whether a folder of a placing that is missing went with the files in it: one the placing made (in `made`) whose
// folder above the made ones stands. Any other folder that is missing cannot be reached now (a drive that is not
// mounted), and its files wait for it.
bool madeAndGone(const QString &folder, const PlacingPlaces &places)
{
    QSet<QString> made;
    for (const QString &each : places.made)
        made.insert(cleanFolder(each));
    QString at = folder;
    while (made.contains(at)) {
        const QString up = QFileInfo(at).absolutePath();
        if (up == at)
            return false;
        at = up;
    }
    return at != folder && QFileInfo(at).isDir();
}

// Settles one placing of a run that no longer lives by the places of its row: each folder's note first (whether a
// part is still there tells how far its placing went), then the parts the note names not, and, unrecorded, the
// folders it made when they are empty. False when a folder cannot be reached or a file of it cannot be settled now:
// its note stays, and the placing is kept to be settled whole later.
bool settleRow(const QString &token, const PlacingPlaces &places, bool recorded)
{
    const QString piece = placingPiece(token);
    bool settled = true;
    for (const QString &given : places.folders) {
        const QString folder = cleanFolder(given);
        if (!QFileInfo(folder).isDir()) {
            settled = madeAndGone(folder, places) && settled;
            continue;
        }
        const QString note = QDir(folder).filePath(NotePrefix + piece + NoteSuffix);
        bool whole = true;
        if (const std::optional<QByteArray> bytes = ownBytes(note, MaxPlacingNote)) {
            if (const std::optional<QList<PlacedFile>> files = placingNote(*bytes, folder, piece)) {
                for (qsizetype i = files->size() - 1; i >= 0; --i)
                    whole = settleFile(files->at(i), recorded) && whole;
            }
        }
        if (!whole) {
            settled = false;
            continue;
        }
        removeOwn(note, false);
        const QFileInfoList left = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo &file : left) {
            if (placingsName(file.fileName(), piece) && file.fileName().contains(QLatin1String(".orx-part")))
                removeOwn(file.absoluteFilePath(), false);
        }
    }
    if (!recorded) {
        for (qsizetype i = places.made.size() - 1; i >= 0; --i) {
            const QFileInfo made(places.made.at(i));
            if (made.isAbsolute() && made.isDir() && !made.isSymLink() && ours(made))
                QDir().rmdir(made.absoluteFilePath());
        }
    }
    return settled;
}

struct PlacingRow {
    QString token;
    QString run;
    QByteArray places;
    bool recorded = false;
    QByteArray placedAt;
};

// What the restore asks of the company file it is to replace: the file to carry the waiting rows into, and what is
// in the way.
struct Replacing {
    QString replacement;
    PlacingsInTheWay found;
    QList<PlacingRow> waiting;
};

bool placingGoesOn(const PlacingRow &row, const QString &marks);

// What a row a backup kept leaves of a placing that has ended: its note and its parts, never a file at a target nor
// an earlier file under its second name, which are the user's now; a part of a run beside that lives stays.
void clearKeptRow(const QString &token, const QByteArray &placesText)
{
    const std::optional<PlacingPlaces> places = placesOf(placesText);
    if (!places || token.contains(QLatin1Char('/')))
        return;
    const QString piece = placingPiece(token);
    for (const QString &given : places->folders) {
        const QString folder = cleanFolder(given);
        if (!QFileInfo(folder).isDir())
            continue;
        const QFileInfoList left = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo &file : left) {
            const QString name = file.fileName();
            const bool part = placingsName(name, piece) && name.contains(QLatin1String(".orx-part"))
                              && !madeByRunBeside(name, folder);
            if (part || name == NotePrefix + piece + NoteSuffix)
                removeOwn(file.absoluteFilePath(), false);
        }
    }
}

// Another company file that a note of the row's placing names as the one it is recorded in: the row then came with
// a copy of that file taken while the files were being placed (a backup opened by hand), and is never this file's to
// settle. Empty while no note names a file there other than `company`. Where the note keeps the node of the file
// that wrote it, the file at the named path is that file only while it has that node, and `company` is not it while
// its own node has another number (the same on another device is the file seen through a second mount): a file
// renamed since, with another put at its path, settles its own placings. A note without one is an earlier build's.
QString placingsCompany(const QString &company, const QString &token, const PlacingPlaces &places)
{
    const QString name = NotePrefix + placingPiece(token) + NoteSuffix;
    const auto number = [](const QString &node) { return node.section(QLatin1Char(':'), -1); };
    for (const QString &folder : places.folders) {
        const std::optional<QByteArray> note = ownBytes(QDir(cleanFolder(folder)).filePath(name), MaxPlacingNote);
        const QJsonObject object = note ? QJsonDocument::fromJson(*note).object() : QJsonObject();
        const QString named = object.value(QLatin1String("company")).toString();
        const QString node = object.value(QLatin1String("node")).toString();
        std::error_code error;
        if (QFileInfo(named).isAbsolute() && QFileInfo(named).isFile()
            && !std::filesystem::equivalent(native(named), native(company), error) && !error
            && (node.isEmpty() || (fileNode(named) == node && number(fileNode(company)) != number(node))))
            return named;
    }
    return {};
}

// The rows written into the file that is to take the company file's name, in one transaction, in place of the rows
// it holds itself: those a backup taken while files were being placed kept. Each such placing has ended by now (its
// files recorded, or settled with the company file's own row, or carried here as it waits), and its files are the
// company file's, kept or given back by that file's record: a row from the backup would take them for a killed
// run's and remove a file saved since.
bool carryPlacings(const QString &replacement, const QList<PlacingRow> &rows, const QString &marks)
{
    // A copy gone holds no rows: the restore asks for it before it takes the name.
    if (rows.isEmpty() && !QFileInfo::exists(replacement))
        return true;
    sqlite3 *db = nullptr;
    bool carried =
        sqlite3_open_v2(QFile::encodeName(replacement).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (carried) {
        sqlite3_busy_timeout(db, runfiles::placingsWait);
        carried = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_stmt *stmt = nullptr;
    // The copy's own rows, their notes and parts cleared; an archive of a version before the placings names none.
    QSet<QString> carriedTokens;
    for (const PlacingRow &row : rows)
        carriedTokens.insert(row.token);
    if (carried && sqlite3_prepare_v2(db, "SELECT token, run, places FROM placed_files WHERE run IS NOT NULL", -1,
                                      &stmt, nullptr)
                       == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto text = [&](int column) {
                return QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                                  sqlite3_column_bytes(stmt, column));
            };
            PlacingRow row{QString::fromUtf8(text(0)), QString::fromUtf8(text(1)), text(2), false, {}};
            // A placing a live run beside still names keeps what it makes, though the company file no longer
            // records it.
            if (!carriedTokens.contains(row.token) && !placingGoesOn(row, marks))
                clearKeptRow(row.token, row.places);
        }
    }
    sqlite3_finalize(stmt);
    stmt = nullptr;
    if (carried
        && sqlite3_exec(db, "DELETE FROM placed_files WHERE run IS NOT NULL", nullptr, nullptr, nullptr) != SQLITE_OK)
        carried = rows.isEmpty() && qstrncmp(sqlite3_errmsg(db), "no such table", 13) == 0;
    const char *insert = "INSERT OR REPLACE INTO placed_files (token, run, places, recorded, placed_at) VALUES (?, ?, ?, "
                         "?, ?)";
    carried = carried && (rows.isEmpty() || sqlite3_prepare_v2(db, insert, -1, &stmt, nullptr) == SQLITE_OK);
    for (const PlacingRow &row : rows) {
        if (!carried)
            break;
        const QByteArray token = row.token.toUtf8();
        const QByteArray run = row.run.toUtf8();
        sqlite3_bind_text(stmt, 1, token.constData(), int(token.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, run.constData(), int(run.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 3, row.places.constData(), int(row.places.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, 4, row.recorded ? 1 : 0);
        sqlite3_bind_text(stmt, 5, row.placedAt.constData(), int(row.placedAt.size()), SQLITE_TRANSIENT);
        carried = sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    if (db && sqlite3_get_autocommit(db) == 0)
        carried = sqlite3_exec(db, carried ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && carried;
    sqlite3_close_v2(db);
    return carried;
}

// The folders a live run's placing makes files in, added to those in the way.
void inTheWay(PlacingsInTheWay &found, const PlacingRow &row)
{
    const QString own = privateTempFolder();
    QStringList &folders = !own.isEmpty() && cleanFolder(own) == cleanFolder(row.run) ? found.own : found.beside;
    const std::optional<PlacingPlaces> places = placesOf(row.places);
    for (const QString &folder : places ? places->folders : QStringList()) {
        if (!folders.contains(cleanFolder(folder)))
            folders.append(cleanFolder(folder));
    }
    // One whose places cannot be read is in the way all the same.
    if (!places && folders.isEmpty())
        folders.append(QString());
}

QSet<QString> &livePlacings()
{
    static QSet<QString> tokens;
    return tokens;
}

// Whether the row's placing goes on: this run's while it places it; a live run beside's while its folder names the
// placing (named before the row is written, unnamed before it is deleted), and always when that folder cannot be read
// here (another user's run, another computer's): a row a restored backup brought back names none.
bool placingGoesOn(const PlacingRow &row, const QString &marks)
{
    const QString own = privateTempFolder();
    if (!own.isEmpty() && cleanFolder(own) == cleanFolder(row.run)) {
        const QMutexLocker locker(&folderLock());
        return livePlacings().contains(row.token);
    }
    if (!runLives(row.run, marks))
        return false;
    const QDir folder(row.run);
    const QFileInfo lock(folder.filePath(LockName));
    if (!lock.isFile() || lock.isSymLink() || !runfiles::ours(lock) || row.token.contains(QLatin1Char('/')))
        return true;
    return QFileInfo::exists(folder.filePath(PlacingPrefix + row.token));
}

// The placings of the company file whose runs no longer live (`deadRun` one that has just been found gone), settled;
// `replacing`, when given, is told what keeps the file from being replaced, and takes the rows that wait.
bool settlePlacingsIn(const QString &company, const QString &deadRun, Replacing *replacing = nullptr)
{
    if (company.isEmpty() || !QFileInfo(company).isFile())
        return true;
    const auto notAsked = [&](bool busy) {
        if (replacing)
            (busy ? replacing->found.busy : replacing->found.failed) = true;
        return false;
    };
    // The file a restore is to replace is not opened: its placings wait for the file that takes its name.
    if (restorePending(company))
        return notAsked(false);
    configureSqlite();
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(company).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return notAsked(false);
    }
    sqlite3_busy_timeout(db, runfiles::placingsWait);
    // Under the write lock, so that two starts never settle one placing twice.
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const int code = sqlite3_errcode(db);
        sqlite3_close_v2(db);
        return code == SQLITE_NOTADB || notAsked(code == SQLITE_BUSY);
    }
    QList<PlacingRow> rows;
    bool asked = true;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT token, run, places, recorded, placed_at FROM placed_files WHERE run IS NOT NULL "
                           "LIMIT ?",
                           -1, &stmt, nullptr)
        == SQLITE_OK) {
        // A restore replaces the file with every row it names, so it reads them all.
        sqlite3_bind_int(stmt, 1, replacing ? -1 : MostPlacings);
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const auto text = [&](int column) {
                return QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                                  sqlite3_column_bytes(stmt, column));
            };
            rows.append({QString::fromUtf8(text(0)), QString::fromUtf8(text(1)), text(2),
                         sqlite3_column_int(stmt, 3) != 0, text(4)});
        }
        asked = rc == SQLITE_DONE;
    } else {
        // A file of an earlier version, or another program's: it names no placing.
        const int code = sqlite3_errcode(db);
        asked = code == SQLITE_NOTADB
                || (code == SQLITE_ERROR && qstrncmp(sqlite3_errmsg(db), "no such ", 8) == 0);
        rows.clear();
    }
    sqlite3_finalize(stmt);
    stmt = nullptr;
    bool settled = asked;
    // A row of the run asked for (of any, when none is) kept for a later start: a folder of it cannot be reached, or
    // a file of it cannot be settled now.
    bool waiting = false;
    // A run beside holds its mark in the company file's folder while it places files with the file's record.
    const QString companyFolder = QFileInfo(company).absolutePath();
    if (asked && sqlite3_prepare_v2(db, "DELETE FROM placed_files WHERE token = ?", -1, &stmt, nullptr) == SQLITE_OK) {
        for (const PlacingRow &row : std::as_const(rows)) {
            const bool dead = !deadRun.isEmpty() && cleanFolder(row.run) == cleanFolder(deadRun);
            if (!dead && placingGoesOn(row, companyFolder)) {
                if (replacing)
                    inTheWay(replacing->found, row);
                continue;
            }
            const std::optional<PlacingPlaces> places = placesOf(row.places);
            if (const QString other = places ? placingsCompany(company, row.token, *places) : QString();
                !other.isEmpty()) {
                // The row goes. Its note and parts are that file's to settle while it records the placing; once it
                // does not, they go as a restore clears a backup's rows.
                if (placingRecorded(other, row.token) == false)
                    clearKeptRow(row.token, row.places);
            } else if (places && !settleRow(row.token, *places, row.recorded)) {
                // Another dead run's placing that waits holds back neither this run's nor its folder.
                waiting = waiting || dead || deadRun.isEmpty();
                if (replacing)
                    replacing->waiting.append(row);
                continue;
            }
            const QByteArray key = row.token.toUtf8();
            sqlite3_bind_text(stmt, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            settled = sqlite3_step(stmt) == SQLITE_DONE && settled;
            sqlite3_reset(stmt);
        }
    } else if (asked && !rows.isEmpty()) {
        settled = false;
    }
    sqlite3_finalize(stmt);
    // The rows that wait go into the file that takes this one's name while this one's write lock is held.
    if (replacing && settled && replacing->found.none() && !replacing->replacement.isEmpty())
        settled = carryPlacings(replacing->replacement, replacing->waiting, companyFolder);
    settled = sqlite3_exec(db, settled ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && settled;
    // The mark goes once the file names no placing, of a live run neither.
    bool left = false;
    if (settled && sqlite3_prepare_v2(db, "SELECT 1 FROM placed_files WHERE run IS NOT NULL LIMIT 1", -1, &stmt, nullptr)
                       == SQLITE_OK)
        left = sqlite3_step(stmt) != SQLITE_DONE;
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    if (settled && !left)
        QFile::remove(placingsMark(company));
    if (replacing && !settled)
        replacing->found.failed = true;
    return settled && !waiting;
}

} // namespace

bool runfiles::settlePlacingsOf(const QString &folder)
{
    bool settled = true;
    const QFileInfoList placings = entriesNamed(folder, PlacingPrefix, {}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &placing : placings) {
        const std::optional<QByteArray> bytes = ownBytes(placing.absoluteFilePath(), MaxPlacingNote);
        const QJsonObject object = bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject();
        const QString token = placing.fileName().mid(PlacingPrefix.size());
        bool done = true;
        if (object.contains(QLatin1String("files"))) {
            done = settleEarlierPlacing(placing.absoluteFilePath(), object);
        } else if (object.contains(QLatin1String("folders"))) {
            // A group placed without a record, settled by whether all its files had their names.
            const std::optional<PlacingPlaces> places = placesOf(*bytes);
            // A group's token is the program's own: 32 hex digits.
            if (places && runfiles::hexDigits(token, 32))
                done = settleRow(token, *places, object.value(QLatin1String("recorded")).toBool());
        } else {
            done = settlePlacingsIn(object.value(QLatin1String("company")).toString(), folder);
        }
        if (done)
            QFile::remove(placing.absoluteFilePath());
        settled = done && settled;
    }
    return settled;
}

QString placingPiece(const QString &token)
{
    return token.left(12);
}

QByteArray placesText(const PlacingPlaces &places)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("folders"), QJsonArray::fromStringList(places.folders)},
                                     {QStringLiteral("made"), QJsonArray::fromStringList(places.made)}})
        .toJson(QJsonDocument::Compact);
}

std::optional<PlacingPlaces> placesOf(const QByteArray &text)
{
    if (text.size() > MaxPlacingNote)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    PlacingPlaces places;
    for (const auto &[key, list] : {std::pair{QStringLiteral("folders"), &places.folders},
                                    std::pair{QStringLiteral("made"), &places.made}}) {
        for (const QJsonValue &value : document.object().value(key).toArray()) {
            const QString folder = value.toString();
            if (!QFileInfo(folder).isAbsolute())
                return std::nullopt;
            list->append(folder);
        }
    }
    return places;
}

std::optional<QList<PlacedFile>> placingNote(const QByteArray &bytes, const QString &folder, const QString &piece)
{
    if (bytes.size() > MaxPlacingNote || piece.size() != 12)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QString here = cleanFolder(folder);
    // In the folder itself, under a name of its own, written plainly.
    const auto inFolder = [&](const QString &path) {
        const QFileInfo file(path);
        const QString name = file.fileName();
        return file.isAbsolute() && QDir::cleanPath(path) == path && !path.contains(QChar(0))
            && file.absolutePath() == here && !name.isEmpty() && name != QLatin1String(".")
            && name != QLatin1String("..");
    };
    QList<PlacedFile> files;
    for (const QJsonValue &value : document.object().value(QLatin1String("files")).toArray()) {
        if (!value.isObject())
            return std::nullopt;
        const PlacedFile file = placedFileOf(value.toObject());
        if (!inFolder(file.target))
            return std::nullopt;
        for (const QString &own : {file.part, file.aside}) {
            if (!own.isEmpty() && (!inFolder(own) || !placingsName(QFileInfo(own).fileName(), piece)))
                return std::nullopt;
        }
        files.append(file);
    }
    return files;
}

bool holdPlacing(const QString &token, const QString &company, const QList<PlacedFile> &files)
{
    if (token.isEmpty() || token.contains(QLatin1Char('/')))
        return false;
    const QString piece = placingPiece(token);
    // One note in each folder, of the files that take their names there.
    QMap<QString, QList<PlacedFile>> byFolder;
    for (const PlacedFile &file : files)
        byFolder[cleanFolder(QFileInfo(file.target).absolutePath())].append(file);
    for (auto it = byFolder.cbegin(); it != byFolder.cend(); ++it) {
        const QByteArray text =
            QJsonDocument(QJsonObject{{QStringLiteral("company"),
                                       company.isEmpty() ? QString() : QFileInfo(company).absoluteFilePath()},
                                      {QStringLiteral("node"), fileNode(company)},
                                      {QStringLiteral("files"), placedFilesJson(it.value())}})
                .toJson(QJsonDocument::Compact);
        // Written whole under a name of the placing, then renamed over the note.
        const QDir dir(it.key());
        QString part;
        for (int n = 1; part.isEmpty() && n < 100; ++n) {
            const QString candidate =
                dir.filePath(QStringLiteral("%1%2-%3%4.orx-part").arg(NotePrefix, piece, QString::number(n), runTag()));
            QFile out(candidate);
            if (out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                const bool written = out.write(text) == text.size() && out.flush()
#ifdef Q_OS_UNIX
                                     && ::fsync(out.handle()) == 0
#endif
                    ;
                out.close();
                if (!written || out.error() != QFileDevice::NoError) {
                    QFile::remove(candidate);
                    return false;
                }
                part = candidate;
            } else if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink()) {
                return false;
            }
        }
        std::error_code error;
        if (part.isEmpty())
            return false;
        std::filesystem::rename(native(part), native(dir.filePath(NotePrefix + piece + NoteSuffix)), error);
        if (error) {
            QFile::remove(part);
            return false;
        }
    }
    return true;
}

bool namePlacing(const QString &token, const QString &company)
{
    const QString folder = privateTempFolder();
    // A run without its folder would write a row of no run, which a start beside settles while it is placed.
    if (folder.isEmpty() || token.isEmpty() || token.contains(QLatin1Char('/')))
        return false;
    const QByteArray text = QJsonDocument(QJsonObject{{QStringLiteral("company"), QFileInfo(company).absoluteFilePath()}})
                                .toJson(QJsonDocument::Compact);
    return runfiles::namePlacingIn(folder, token, text);
}

void releasePlacing(const QString &token, const QList<PlacedFile> &files)
{
    if (token.isEmpty() || token.contains(QLatin1Char('/')))
        return;
    QSet<QString> folders;
    for (const PlacedFile &file : files)
        folders.insert(cleanFolder(QFileInfo(file.target).absolutePath()));
    for (const QString &folder : std::as_const(folders))
        removeOwn(QDir(folder).filePath(NotePrefix + placingPiece(token) + NoteSuffix), false);
    runfiles::forgetPlacingName(token);
    const QString folder = privateTempFolder();
    if (!folder.isEmpty())
        QFile::remove(QDir(folder).filePath(PlacingPrefix + token));
}

void placingBegun(const QString &token)
{
    const QMutexLocker locker(&folderLock());
    livePlacings().insert(token);
}

void placingEnded(const QString &token)
{
    const QMutexLocker locker(&folderLock());
    livePlacings().remove(token);
}

QString placingsMark(const QString &company)
{
    return QFileInfo(company).absoluteFilePath() + QLatin1String(PlacingsMarkSuffix);
}

bool restorePending(const QString &company)
{
    return QFileInfo::exists(QFileInfo(company).absoluteFilePath() + QLatin1String(RestoreMarkSuffix));
}

bool settlePlacings(const QString &company)
{
    return settlePlacingsIn(company, QString());
}

PlacingsInTheWay settlePlacingsBeforeReplacing(const QString &company, const QString &replacement)
{
    Replacing replacing{replacement, {}, {}};
    settlePlacingsIn(company, QString(), &replacing);
    return replacing.found;
}

bool settlePlacings(const Database &db)
{
    try {
        if (!db.scalar(QStringLiteral("SELECT 1 FROM placed_files WHERE run IS NOT NULL LIMIT 1")).isValid()) {
            QFile::remove(placingsMark(db.path()));
            return true;
        }
    } catch (const DbError &) {
        return false;
    }
    return settlePlacingsIn(db.path(), QString());
}

bool runLives(const QString &folder, const QString &marks)
{
    if (folder.isEmpty())
        return false;
    const QString own = privateTempFolder();
    if (!own.isEmpty() && cleanFolder(own) == cleanFolder(folder))
        return true;
    // The mark beside the run's files, which every start that shares the folder sees, whatever its temporary folder.
    const QString name = QFileInfo(folder).fileName();
    if (!marks.isEmpty() && name.startsWith(FolderPrefix)) {
        if (const std::optional<bool> held = runfiles::markHeld(marks, name.mid(FolderPrefix.size())))
            return *held;
    }
    const QFileInfo dir(folder);
    if (!dir.isDir())
        return false;
    const QFileInfo lock(QDir(folder).filePath(LockName));
    if (!lock.exists())
        return young(dir);
    qint64 pid = 0;
    QString host;
    QString program;
    if (!QLockFile(lock.absoluteFilePath()).getLockInfo(&pid, &host, &program))
        return young(lock);
    // A run on another computer sharing the folder cannot be asked.
    if (host != QSysInfo::machineHostName())
        return true;
    return processLives(pid);
}

QFileInfoList entriesNamed(const QString &folder, QStringView prefix, QStringView suffix, QDir::Filters filters)
{
    QFileInfoList entries = QDir(folder).entryInfoList(filters);
    entries.removeIf([&](const QFileInfo &entry) {
        const QString name = entry.fileName();
        return name.size() < prefix.size() + suffix.size() || !name.startsWith(prefix, Qt::CaseInsensitive)
            || !name.endsWith(suffix, Qt::CaseInsensitive);
    });
    return entries;
}

std::function<void(const char *)> fileStepDone;

void fileStep(const char *name)
{
    if (fileStepDone)
        fileStepDone(name);
}

QString privateTempFile(const QString &name)
{
    return newFileIn(privateTempFolder(), name);
}

QString numberedName(const QString &name, int n)
{
    QString base = QFileInfo(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        base = QStringLiteral("file");
    if (n <= 1)
        return base;
    const QFileInfo info(base);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString stem = base.left(base.size() - suffix.size());
    return QStringLiteral("%1 (%2)%3").arg(stem, QString::number(n), suffix);
}

QString newFileIn(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return QString();
    const QDir dir(folder);
    const QMutexLocker locker(&folderLock());
    QString candidate = dir.filePath(numberedName(name, 1));
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = dir.filePath(numberedName(name, n));
    // The name is taken at once, so that two callers never get the same one.
    QFile file(candidate);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return QString();
    return candidate;
}

bool makeOwnFolder(const QString &folder)
{
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat made {};
    return ::lstat(native.constData(), &made) == 0 && S_ISDIR(made.st_mode) && made.st_uid == ::geteuid()
           && (made.st_mode & (S_IWGRP | S_IWOTH)) == 0;
#else
    return QDir().mkpath(path);
#endif
}

QString userDocumentsFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(QStringLiteral("Orvexa"));
}

} // namespace tuvel
