#include "core/tempfiles.h"

#include "core/database.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#ifdef Q_OS_UNIX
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
const QString LockName = QStringLiteral(".run.lock");
// The run's files elsewhere that a kill would leave: a line each, its path (an earlier version's "path<TAB>kept by",
// which stays while the file that keeps it exists).
const QString LeftoversName = QStringLiteral(".leftovers");
// A placing of files with their record: ".placing-<token>", the company file and the files in JSON.
const QString PlacingPrefix = QStringLiteral(".placing-");
// The logs SQLite writes beside a file it writes.
const QString SqliteLogs[] = {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};

bool takenAsLeftover(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).fileName().contains(QLatin1String(".orx"))
        && !path.contains(QLatin1Char('\n')) && !path.contains(QLatin1Char('\t'));
}

// The run's folder with its lock, held while the run lives; the lock goes first, then the folder.
struct RunFolder {
    // mkdtemp makes the folder with the mode 0700 under a name no one else can foresee.
    QTemporaryDir dir{QDir(QDir::tempPath()).filePath(FolderPrefix + QStringLiteral("XXXXXX"))};
    QLockFile lock{dir.isValid() ? dir.filePath(LockName) : QString()};

    RunFolder()
    {
        if (!dir.isValid())
            return;
        // Stale only when its process is gone, however old.
        lock.setStaleLockTime(0);
        lock.tryLock(0);
    }
};

// Whether the folder is this user's; elsewhere than on Unix the temporary folder is the user's own.
bool ours(const QFileInfo &folder)
{
#ifdef Q_OS_UNIX
    return folder.ownerId() == uint(::geteuid());
#else
    Q_UNUSED(folder);
    return true;
#endif
}

} // namespace

QString privateTempFolder()
{
    static RunFolder folder;
    return folder.dir.isValid() ? folder.dir.path() : QString();
}

namespace {

QMutex &leftoversLock()
{
    static QMutex lock;
    return lock;
}

QStringList &leftovers()
{
    static QStringList held;
    return held;
}

// The list written whole into the run's folder; a run that cannot write it leaves what a kill leaves.
void writeLeftovers()
{
    const QString folder = privateTempFolder();
    if (folder.isEmpty())
        return;
    QByteArray text;
    for (const QString &path : std::as_const(leftovers()))
        text += (path + QLatin1Char('\n')).toUtf8();
    QSaveFile out(QDir(folder).filePath(LeftoversName));
    if (out.open(QIODevice::WriteOnly) && out.write(text) == text.size())
        out.commit();
}

// The file and its SQLite logs, each when it is this user's own file, never through a link.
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

// The leftovers a killed run named, with their logs.
void removeLeftoversOf(const QString &folder)
{
    QFile list(QDir(folder).filePath(LeftoversName));
    if (QFileInfo(list.fileName()).isSymLink() || !list.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : list.readAll().split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        const QString path = QString::fromUtf8(tab < 0 ? line : line.left(tab));
        const QString keptBy = tab < 0 ? QString() : QString::fromUtf8(line.mid(tab + 1));
        if (!takenAsLeftover(path))
            continue;
        if (!keptBy.isEmpty() && QFileInfo::exists(keptBy))
            continue;
        removeOwn(path, true);
    }
}

// Empty, or a name the program gives its parts and earlier files set aside.
bool programsName(const QString &path)
{
    return path.isEmpty() || (QFileInfo(path).isAbsolute() && QFileInfo(path).fileName().contains(QLatin1String(".orx")));
}

bool ownFile(const QString &path)
{
    const QFileInfo file(path);
    return !path.isEmpty() && file.isAbsolute() && !file.isSymLink() && file.isFile() && ours(file);
}

std::filesystem::path native(const QString &path)
{
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdU16String());
}

} // namespace

QString fileIdentity(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    if (!path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode))
        return QStringLiteral("%1:%2:%3:%4.%5")
            .arg(qulonglong(st.st_dev))
            .arg(qulonglong(st.st_ino))
            .arg(qlonglong(st.st_size))
            .arg(qlonglong(st.st_mtim.tv_sec))
            .arg(qlonglong(st.st_mtim.tv_nsec), 9, 10, QLatin1Char('0'));
#else
    Q_UNUSED(path);
#endif
    return {};
}

namespace {

// Whether the file at the target is the new file a placing wrote: one that took its place since (another program's,
// the user's) is never removed or replaced. A placing that could not tell its file's identity asks only the owner.
bool isPlacedFile(const QString &target, const QString &identity)
{
    return ownFile(target) && (identity.isEmpty() || fileIdentity(target) == identity);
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
        sqlite3_busy_timeout(db, 5000);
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

// Settles one placing of a killed run by its record; false, the placing left as it is, when the company file cannot
// be asked.
bool settlePlacing(const QString &path)
{
    QFile file(path);
    if (QFileInfo(path).isSymLink() || !file.open(QIODevice::ReadOnly))
        return true;
    const QJsonObject placing = QJsonDocument::fromJson(file.readAll()).object();
    const QString token = QFileInfo(path).fileName().mid(PlacingPrefix.size());
    const std::optional<bool> recorded = placingRecorded(placing.value(QLatin1String("company")).toString(), token);
    if (!recorded)
        return false;
    const QJsonArray files = placing.value(QLatin1String("files")).toArray();
    for (qsizetype i = files.size() - 1; i >= 0; --i) {
        const QJsonObject entry = files.at(i).toObject();
        const QString target = entry.value(QLatin1String("target")).toString();
        const QString part = entry.value(QLatin1String("part")).toString();
        const QString aside = entry.value(QLatin1String("aside")).toString();
        const QString identity = entry.value(QLatin1String("identity")).toString();
        // Only the program's own names are removed or renamed back.
        if (!programsName(part) || !programsName(aside) || !QFileInfo(target).isAbsolute()
            || QFileInfo(target).isSymLink())
            continue;
        std::error_code error;
        if (entry.value(QLatin1String("fresh")).toBool()) {
            // A new name: the file stands with its record, else it goes, whether or not its part went yet.
            if (!*recorded && isPlacedFile(target, identity)
                && (!ownFile(part) || std::filesystem::equivalent(native(part), native(target), error)))
                QFile::remove(target);
            removeOwn(part, true);
        } else if (*recorded) {
            // The new files stand with their record.
            removeOwn(aside, false);
            removeOwn(part, true);
        } else if (!part.isEmpty() && !ownFile(part)) {
            // The new file took the path: the earlier one comes back, or, when there was none, the new one goes. An
            // earlier file set aside that is gone had its name back already.
            // A file that took the path since is left as it is.
            if (QFileInfo::exists(target) && !isPlacedFile(target, identity))
                continue;
            if (ownFile(aside))
                std::filesystem::rename(native(aside), native(target), error);
            else if (aside.isEmpty() && isPlacedFile(target, identity))
                QFile::remove(target);
        } else {
            // Not placed: the part goes, and the earlier file keeps or takes back its name.
            removeOwn(part, true);
            if (ownFile(aside)) {
                if (!QFileInfo::exists(target))
                    std::filesystem::rename(native(aside), native(target), error);
                else if (std::filesystem::equivalent(native(aside), native(target), error))
                    QFile::remove(aside);
            }
        }
    }
    file.close();
    QFile::remove(path);
    return true;
}

// The placings a killed run left, each settled; false when one has to wait for a later start.
bool settlePlacingsOf(const QString &folder)
{
    bool settled = true;
    const QFileInfoList placings =
        QDir(folder).entryInfoList({PlacingPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &placing : placings)
        settled = settlePlacing(placing.absoluteFilePath()) && settled;
    return settled;
}

} // namespace

void holdLeftover(const QString &path)
{
    if (!takenAsLeftover(path))
        return;
    const QMutexLocker locker(&leftoversLock());
    leftovers().append(QFileInfo(path).absoluteFilePath());
    writeLeftovers();
}

void releaseLeftover(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QMutexLocker locker(&leftoversLock());
    const qsizetype before = leftovers().size();
    leftovers().removeIf([&](const QString &held) { return held == absolute; });
    if (leftovers().size() != before)
        writeLeftovers();
}

QString newLeftover(const QString &stem, const QString &suffix)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = QStringLiteral("%1-%2%3")
                                 .arg(stem)
                                 .arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16, QLatin1Char('0'))
                                 .arg(suffix);
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            continue;
        holdLeftover(path);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file.close();
            fileStep("leftover made");
            return path;
        }
        releaseLeftover(path);
        if (!file.exists())
            return {};
    }
    return {};
}

std::function<void(const char *)> fileStepDone;

void fileStep(const char *name)
{
    if (fileStepDone)
        fileStepDone(name);
}

void holdPlacing(const QString &token, const QString &company, const QList<PlacedFile> &files)
{
    const QString folder = privateTempFolder();
    if (folder.isEmpty() || token.isEmpty() || token.contains(QLatin1Char('/')))
        return;
    QJsonArray list;
    for (const PlacedFile &file : files) {
        list.append(QJsonObject{{QStringLiteral("target"), file.target},
                                {QStringLiteral("part"), file.part},
                                {QStringLiteral("aside"), file.aside},
                                {QStringLiteral("fresh"), file.fresh},
                                {QStringLiteral("identity"), file.identity}});
    }
    const QByteArray text =
        QJsonDocument(QJsonObject{{QStringLiteral("company"), QFileInfo(company).absoluteFilePath()},
                                  {QStringLiteral("files"), list}})
            .toJson(QJsonDocument::Compact);
    QSaveFile out(QDir(folder).filePath(PlacingPrefix + token));
    if (out.open(QIODevice::WriteOnly) && out.write(text) == text.size())
        out.commit();
}

void releasePlacing(const QString &token)
{
    const QString folder = privateTempFolder();
    if (!folder.isEmpty() && !token.isEmpty() && !token.contains(QLatin1Char('/')))
        QFile::remove(QDir(folder).filePath(PlacingPrefix + token));
}

void removeStaleTempFolders()
{
    const QFileInfoList folders =
        QDir(QDir::tempPath()).entryInfoList({FolderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &folder : folders) {
        // Only a folder of this user's, holding a run's lock: never a link, another's or another program's.
        if (folder.isSymLink() || !ours(folder))
            continue;
        const QString lockPath = QDir(folder.absoluteFilePath()).filePath(LockName);
        if (!QFileInfo(lockPath).isFile() || QFileInfo(lockPath).isSymLink())
            continue;
        QLockFile lock(lockPath);
        lock.setStaleLockTime(0);
        // Taken only when the run that held it is gone.
        if (!lock.tryLock(0))
            continue;
        lock.unlock();
        // The files placed with a record first: whether a part is still there tells how far its placing went.
        if (!settlePlacingsOf(folder.absoluteFilePath()))
            continue;
        removeLeftoversOf(folder.absoluteFilePath());
        QDir(folder.absoluteFilePath()).removeRecursively();
    }
}

QString privateTempFile(const QString &name)
{
    const QString folder = privateTempFolder();
    if (folder.isEmpty())
        return QString();
    QString base = QFileInfo(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        base = QStringLiteral("file");
    const QFileInfo info(base);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString stem = info.suffix().isEmpty() ? base : base.left(base.size() - suffix.size());
    const QDir dir(folder);
    const QMutexLocker locker(&folderLock());
    QString candidate = dir.filePath(base);
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = dir.filePath(QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix));
    // The name is taken at once, so that two callers never get the same one.
    QFile file(candidate);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return QString();
    return candidate;
}

} // namespace tuvel
