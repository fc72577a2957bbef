// The run's folder, made again when a cleaner takes it, and its files outside it: the tag their names carry, the list
// of its leftovers and its groups placed without a record, kept where a reboot does not empty them, and what the
// start removes of a run that is gone.

#include "core/tempfiles.h"
#include "core/database.h"
#include "core/tempfiles_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMap>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <utility>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tuvel {

namespace {

// What the run's folder is on disk: the user's own folder, no link, and the one the run
// made (its device and inode); `Gone` when nothing has its name.
enum class FolderState { Ours, Gone, Other };

struct FolderIdentity {
#ifdef Q_OS_UNIX
    dev_t device = 0;
    ino_t inode = 0;
#endif
    bool known = false;

    void take(const QString &path)
    {
#ifdef Q_OS_UNIX
        struct stat st {};
        known = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
        device = st.st_dev;
        inode = st.st_ino;
#else
        known = QFileInfo(path).isDir();
#endif
    }

    FolderState of(const QString &path) const
    {
#ifdef Q_OS_UNIX
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return errno == ENOENT ? FolderState::Gone : FolderState::Other;
        // The one made (its device and inode), not its mode: a file system without modes shows every folder open.
        const bool ours = known && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && st.st_dev == device
                          && st.st_ino == inode;
        return ours ? FolderState::Ours : FolderState::Other;
#else
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink())
            return FolderState::Gone;
        return known && info.isDir() && !info.isSymLink() ? FolderState::Ours : FolderState::Other;
#endif
    }
};

// The run's folder with its lock, held while the run lives; the lock goes first, then the folder.
struct RunFolder {
    // mkdtemp makes the folder with the mode 0700 under a name no one else can foresee.
    QTemporaryDir dir{QDir(QDir::tempPath()).filePath(runfiles::folderPrefix() + QStringLiteral("XXXXXX"))};
    QLockFile lock{dir.isValid() ? dir.filePath(runfiles::lockName()) : QString()};
    FolderIdentity made;

    RunFolder()
    {
        if (!dir.isValid())
            return;
        made.take(dir.path());
        // Stale only when its process is gone, however old.
        lock.setStaleLockTime(0);
        lock.tryLock(0);
    }
};

QMutex &namesLock()
{
    static QMutex lock;
    return lock;
}

// The placings this run named in its folder, with the text of each name: written again when the folder is made again.
QHash<QString, QByteArray> &namedPlacings()
{
    static QHash<QString, QByteArray> names;
    return names;
}

bool writePlacingName(const QString &folder, const QString &token, const QByteArray &text)
{
    QSaveFile out(QDir(folder).filePath(runfiles::placingPrefix() + token));
    return out.open(QIODevice::WriteOnly) && out.write(text) == text.size() && out.commit();
}

} // namespace

namespace runfiles {

QString lockName()
{
    return QStringLiteral(".run.lock");
}

bool namePlacingIn(const QString &folder, const QString &token, const QByteArray &text)
{
    if (!writePlacingName(folder, token, text))
        return false;
    const QMutexLocker locker(&namesLock());
    namedPlacings().insert(token, text);
    return true;
}

void forgetPlacingName(const QString &token)
{
    const QMutexLocker locker(&namesLock());
    namedPlacings().remove(token);
}

} // namespace runfiles

QString privateTempFolder()
{
    static RunFolder folder;
    if (!folder.dir.isValid())
        return QString();
    const QString path = folder.dir.path();
    static QMutex remaking;
    const QMutexLocker locker(&remaking);
    const FolderState state = folder.made.of(path);
    // Whatever took the name of a folder gone (another's folder, a link, the user's own made by another program) is
    // left, and the run has no folder; nor does its end remove what is there.
    if (state == FolderState::Other) {
        folder.dir.setAutoRemove(false);
        return QString();
    }
    const QString lockPath = folder.dir.filePath(runfiles::lockName());
    if (state == FolderState::Ours && QFileInfo::exists(lockPath))
        return path;
    // A cleaner of the temporary folder took the folder, or only its lock, while the run lives: made again as at
    // start, the user's alone, with its lock, so that the run goes on placing files and a start beside leaves it.
    if (state == FolderState::Gone) {
        if (!QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return QString();
        folder.made.take(path);
        if (folder.made.of(path) != FolderState::Ours)
            return QString();
        folder.dir.setAutoRemove(true);
    }
    // The earlier lock removes the name it was given as it lets go: an empty file there for it, then a lock anew.
    if (folder.lock.isLocked()) {
        QFile gone(lockPath);
        if (gone.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            gone.close();
        folder.lock.unlock();
    }
    folder.lock.tryLock(0);
    // The placings that go on are named again.
    QHash<QString, QByteArray> names;
    {
        const QMutexLocker named(&namesLock());
        names = namedPlacings();
    }
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        writePlacingName(path, it.key(), it.value());
    return path;
}

bool dropPlacingRows(const QString &copy)
{
    configureSqlite();
    sqlite3 *db = nullptr;
    bool dropped =
        sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (dropped
        && sqlite3_exec(db, "DELETE FROM placed_files WHERE run IS NOT NULL", nullptr, nullptr, nullptr) != SQLITE_OK)
        dropped = qstrncmp(sqlite3_errmsg(db), "no such ", 8) == 0;
    sqlite3_close_v2(db);
    return dropped;
}

namespace {

// The kept folder of a run: ".orvexa-<letters>" in the folder the program keeps them in.
const QString KeptPrefix = QStringLiteral(".orvexa-");

bool asciiLetterOrDigit(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// Whether the name carries a run's tag at the position of its "@": six letters and digits, then the end of the name,
// a "-" or ".orx-".
bool tagAt(QStringView name, qsizetype at)
{
    if (!isRunTag(name.mid(at, qMin(name.size() - at, qsizetype(7)))))
        return false;
    const QStringView after = name.mid(at + 7);
    return after.isEmpty() || after.startsWith(QLatin1Char('-')) || after.startsWith(QLatin1String(".orx-"));
}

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

// The folder that this run keeps its files in (empty: its own folder only), and the kept folder once made. The kept
// folder goes when the run ends, once it is empty.
struct Kept {
    QMutex lock;
    QString in;
    QString made;
    ~Kept()
    {
        if (!made.isEmpty())
            QDir().rmdir(made);
    }
};

Kept &kept()
{
    static Kept folder;
    return folder;
}

// Where the run keeps its leftovers' names and its groups: its kept folder, made when first needed, else its own
// folder; empty without either.
QString runFilesFolder()
{
    Kept &k = kept();
    const QMutexLocker locker(&k.lock);
    if (!k.made.isEmpty() && QFileInfo(k.made).isDir())
        return k.made;
    const QString tag = runTag();
    if (!k.in.isEmpty() && !tag.isEmpty()) {
        const QString folder = QDir(k.in).filePath(KeptPrefix + tag.mid(1));
        // Made inside a folder that stands, never through a link; the user's alone.
        if (QFileInfo(k.in).isDir() && (QDir().mkdir(folder) || QFileInfo(folder).isDir())
            && !QFileInfo(folder).isSymLink()) {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            k.made = folder;
            // The folder may have been made since the start.
            markRunIn(k.in);
            return folder;
        }
    }
    return privateTempFolder();
}

// The list written whole where the run keeps it, removed once empty; a run that cannot write it leaves what a kill
// leaves.
void writeLeftovers()
{
    const QString folder = runFilesFolder();
    if (folder.isEmpty())
        return;
    const QString path = QDir(folder).filePath(runfiles::leftoversName());
    if (leftovers().isEmpty()) {
        QFile::remove(path);
        return;
    }
    QByteArray text;
    for (const QString &each : std::as_const(leftovers()))
        text += (each + QLatin1Char('\n')).toUtf8();
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly) && out.write(text) == text.size())
        out.commit();
}

// The mark of a run in a folder: ".orvexa@<letters>.lock".
const QString MarkPrefix = QStringLiteral(".orvexa@");
const QString MarkSuffix = QStringLiteral(".lock");

QString markOf(const QString &folder, const QString &letters)
{
    return QDir(folder).filePath(MarkPrefix + letters + MarkSuffix);
}

// The marks this run holds, by folder: each open with its lock, which the kernel releases when the process ends,
// however it ends; removed when the run ends.
struct Marks {
    QMutex lock;
    QMap<QString, std::pair<QByteArray, int>> held; // the path and the open file
    ~Marks()
    {
#ifdef Q_OS_UNIX
        for (const auto &[path, fd] : std::as_const(held)) {
            ::unlink(path.constData());
            ::close(fd);
        }
#endif
    }
};

Marks &marks()
{
    static Marks held;
    return held;
}

bool takenAsLeftover(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isAbsolute() && isLeftoverName(QFileInfo(path).fileName())
        && !path.contains(QLatin1Char('\n')) && !path.contains(QLatin1Char('\t'));
}

} // namespace

std::function<QString()> runTagSource = [] { return runTag(); };

QString runTag()
{
    static const QString tag = [] {
        const QString folder = privateTempFolder();
        const QString letters = QFileInfo(folder).fileName().mid(runfiles::folderPrefix().size());
        return !folder.isEmpty() && runfiles::runLetters(letters) ? QLatin1Char('@') + letters : QString();
    }();
    return tag;
}

bool runfiles::runLetters(QStringView letters)
{
    return letters.size() == 6 && std::all_of(letters.begin(), letters.end(), asciiLetterOrDigit);
}

bool isRunTag(QStringView text)
{
    return text.size() == 7 && text.front() == QLatin1Char('@') && runfiles::runLetters(text.mid(1));
}

bool runfiles::hexDigits(QStringView text, qsizetype count)
{
    return text.size() == count && std::all_of(text.begin(), text.end(), [](QChar c) {
               return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
           });
}

bool runfiles::earlierBesideSuffix(QStringView text)
{
    const QStringView kind = text.mid(qMin(text.size(), qsizetype(12)));
    return text.size() > 12 && text.startsWith(QLatin1Char('-')) && hexDigits(text.mid(1, 6), 6)
        && text.mid(7, 5) == QLatin1String(".orx-") && (kind == QLatin1String("part") || kind == QLatin1String("old"));
}

QString runTagOf(const QString &name)
{
    // The last tag the name carries.
    for (qsizetype at = name.lastIndexOf(QLatin1Char('@')); at >= 0;
         at = at > 0 ? name.lastIndexOf(QLatin1Char('@'), at - 1) : -1) {
        if (tagAt(name, at))
            return name.mid(at, 7);
    }
    return {};
}

bool madeByRunBeside(const QString &name, const QString &folder)
{
    const QString tag = runTagOf(name);
    return !tag.isEmpty() && tag != runTag() && runLives(runfiles::runFolderOf(tag.mid(1)), folder);
}

bool isLeftoverName(const QString &name)
{
    // "-XXXXXX", six lowercase hexadecimal digits, a run's tag perhaps, then ".orx-part" or ".orx-part-files".
    QStringView rest(name);
    if (rest.endsWith(QLatin1String("-files")))
        rest.chop(6);
    if (!rest.endsWith(QLatin1String(".orx-part")))
        return false;
    rest.chop(9);
    const auto endsWithNumber = [](QStringView text) {
        return text.size() >= 7 && text[text.size() - 7] == QLatin1Char('-') && runfiles::hexDigits(text.last(6), 6);
    };
    if (rest.size() >= 7 && isRunTag(rest.last(7)) && endsWithNumber(rest.first(rest.size() - 7)))
        return true;
    return endsWithNumber(rest);
}

void keepRunFilesIn(const QString &folder)
{
    {
        Kept &k = kept();
        const QMutexLocker locker(&k.lock);
        k.in = folder.isEmpty() ? QString() : QFileInfo(folder).absoluteFilePath();
    }
    markRunIn(folder);
}

void markRunIn(const QString &folder)
{
#ifdef Q_OS_UNIX
    const QString tag = runTag();
    if (folder.isEmpty() || tag.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const QString place = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    Marks &m = marks();
    const QMutexLocker locker(&m.lock);
    if (m.held.contains(place))
        return;
    const QByteArray path = QFile::encodeName(markOf(place, tag.mid(1)));
    // A start that found the mark free a moment after it was made removes it: then it is made again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        struct stat opened {};
        struct stat named {};
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        const int lockError = errno;
        const bool same = ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0
            && S_ISREG(opened.st_mode) && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
        if (locked && same) {
            // Readable by every user that shares the folder, so that each can ask it.
            ::fchmod(fd, 0644);
            m.held.insert(place, {path, fd});
            return;
        }
        // A file system that takes no lock: no mark, and the start asks the run's folder as before.
        if (!locked && lockError != EWOULDBLOCK) {
            if (same)
                ::unlink(path.constData());
            ::close(fd);
            return;
        }
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

std::optional<bool> runfiles::markHeld(const QString &folder, const QString &letters)
{
#ifdef Q_OS_UNIX
    if (folder.isEmpty() || !runLetters(letters))
        return std::nullopt;
    const QByteArray path = QFile::encodeName(markOf(folder, letters));
    // Read only, so that another user's mark can be asked too; a shared lock is refused while the run holds its own.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<bool> held;
    struct stat mark {};
    if (::fstat(fd, &mark) == 0 && S_ISREG(mark.st_mode)) {
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
            held = false;
            // The mark of a run that is gone is left over: it goes.
            if (mark.st_uid == ::geteuid())
                ::unlink(path.constData());
        } else if (errno == EWOULDBLOCK) {
            held = true;
        }
    }
    ::close(fd);
    return held;
#else
    Q_UNUSED(folder);
    Q_UNUSED(letters);
    return std::nullopt;
#endif
}

void removeStaleMarks(const QString &folder)
{
    if (folder.isEmpty())
        return;
    const QFileInfoList found = entriesNamed(folder, MarkPrefix, MarkSuffix, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &mark : found) {
        const QString letters = mark.fileName().mid(MarkPrefix.size()).chopped(MarkSuffix.size());
        if (QLatin1Char('@') + letters != runTag())
            runfiles::markHeld(folder, letters);
    }
}

void runfiles::removeLeftoversOf(const QString &folder)
{
    const QString path = QDir(folder).filePath(leftoversName());
    const std::optional<QByteArray> bytes = ownBytes(path, 4 * 1024 * 1024);
    if (!bytes)
        return;
    for (const QByteArray &line : bytes->split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        const QString each = QString::fromUtf8(tab < 0 ? line : line.left(tab));
        const QString keptBy = tab < 0 ? QString() : QString::fromUtf8(line.mid(tab + 1));
        // Only a part of the program's own, under its name: a list never removes a file of the user's.
        if (!takenAsLeftover(each) || QDir::cleanPath(each) != each)
            continue;
        if (!keptBy.isEmpty() && QFileInfo::exists(keptBy))
            continue;
        removeOwn(each, true);
    }
    QFile::remove(path);
}

void removeStaleRunFiles(const QString &folder)
{
    if (folder.isEmpty())
        return;
    const QFileInfoList folders = entriesNamed(folder, KeptPrefix, {}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &each : folders) {
        const QString letters = each.fileName().mid(KeptPrefix.size());
        if (each.isSymLink() || !runfiles::ours(each) || !runfiles::runLetters(letters)
            || QLatin1Char('@') + letters == runTag() || runLives(runfiles::runFolderOf(letters), folder))
            continue;
        const QString path = each.absoluteFilePath();
        if (!runfiles::settlePlacingsOf(path))
            continue;
        runfiles::removeLeftoversOf(path);
        QDir().rmdir(path);
    }
    removeStaleMarks(folder);
}

void removeStaleTempFolders()
{
    // Only the folders runs are made as ("orvexa-" and the six letters or digits of mkdtemp), in that case: never
    // "Orvexa-update", "Orvexa-licenses" or a temporary folder named by the application.
    static const QRegularExpression runName(
        QStringLiteral("^%1[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(runfiles::folderPrefix())));
    const QFileInfoList folders = QDir(QDir::tempPath()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &folder : folders) {
        // Only a folder of this user's: never a link, another's or another program's.
        if (!runName.match(folder.fileName()).hasMatch() || folder.isSymLink() || !runfiles::ours(folder))
            continue;
        const QString path = folder.absoluteFilePath();
        const QFileInfo lockFile(QDir(path).filePath(runfiles::lockName()));
        if (lockFile.isSymLink())
            continue;
        if (!lockFile.isFile() || lockFile.size() == 0) {
            // Killed while it was made: no lock yet, or one that was never written. A run making its lock is younger.
            if (runLives(path))
                continue;
        } else {
            QLockFile lock(lockFile.absoluteFilePath());
            lock.setStaleLockTime(0);
            // Taken only when the run that held it is gone.
            if (!lock.tryLock(0))
                continue;
            lock.unlock();
        }
        // The files placed with a record first: whether a part is still there tells how far its placing went.
        if (!runfiles::settlePlacingsOf(path))
            continue;
        runfiles::removeLeftoversOf(path);
        QDir(path).removeRecursively();
    }
}

void holdLeftover(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!takenAsLeftover(absolute))
        return;
    const QMutexLocker locker(&leftoversLock());
    leftovers().append(absolute);
    writeLeftovers();
}

void releaseLeftover(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QMutexLocker locker(&leftoversLock());
    const qsizetype before = leftovers().size();
    leftovers().removeIf([&](const QString &held) { return held == absolute; });
    if (leftovers().size() != before)
        writeLeftovers();
}

QString newLeftover(const QString &stem, const QString &suffix)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        // In one pass: a later arg() would fill a "%1" of the stem's folders too.
        const QString number =
            QStringLiteral("%1").arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16, QLatin1Char('0'));
        const QString path = QStringLiteral("%1-%2%3%4").arg(stem, number, runTag(), suffix);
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

bool nameGroup(const QString &token, const PlacingPlaces &places, bool recorded)
{
    const QString folder = runFilesFolder();
    if (folder.isEmpty() || token.isEmpty() || token.contains(QLatin1Char('/')))
        return false;
    QJsonObject object = QJsonDocument::fromJson(placesText(places)).object();
    object.insert(QStringLiteral("recorded"), recorded);
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    QSaveFile out(QDir(folder).filePath(runfiles::placingPrefix() + token));
    return out.open(QIODevice::WriteOnly) && out.write(text) == text.size() && out.commit();
}

void releaseGroup(const QString &token)
{
    const QString folder = runFilesFolder();
    if (!folder.isEmpty() && !token.isEmpty() && !token.contains(QLatin1Char('/')))
        QFile::remove(QDir(folder).filePath(runfiles::placingPrefix() + token));
}

} // namespace tuvel
