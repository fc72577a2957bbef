#include "core/tempfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QSaveFile>
#include <QTemporaryDir>

#include <utility>

#ifdef Q_OS_UNIX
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
// The run's files elsewhere that a kill would leave: a line "path<TAB>kept by" each.
const QString LeftoversName = QStringLiteral(".leftovers");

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

QList<std::pair<QString, QString>> &leftovers()
{
    static QList<std::pair<QString, QString>> held;
    return held;
}

// The list written whole into the run's folder; a run that cannot write it leaves what a kill leaves.
void writeLeftovers()
{
    const QString folder = privateTempFolder();
    if (folder.isEmpty())
        return;
    QByteArray text;
    for (const auto &[path, keptBy] : std::as_const(leftovers()))
        text += (path + QLatin1Char('\t') + keptBy + QLatin1Char('\n')).toUtf8();
    QSaveFile out(QDir(folder).filePath(LeftoversName));
    if (out.open(QIODevice::WriteOnly) && out.write(text) == text.size())
        out.commit();
}

// The leftovers a killed run named: each of this user's own files, never through a link.
void removeLeftoversOf(const QString &folder)
{
    QFile list(QDir(folder).filePath(LeftoversName));
    if (QFileInfo(list.fileName()).isSymLink() || !list.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : list.readAll().split('\n')) {
        const QString path = QString::fromUtf8(line.left(line.indexOf('\t')));
        const QString keptBy = line.contains('\t') ? QString::fromUtf8(line.mid(line.indexOf('\t') + 1)) : QString();
        const QFileInfo file(path);
        if (!takenAsLeftover(path) || !file.isAbsolute() || file.isSymLink() || !file.isFile() || !ours(file))
            continue;
        if (!keptBy.isEmpty() && QFileInfo::exists(keptBy))
            continue;
        QFile::remove(path);
    }
}

} // namespace

void holdLeftover(const QString &path, const QString &keptBy)
{
    if (!takenAsLeftover(path) || keptBy.contains(QLatin1Char('\n')))
        return;
    const QMutexLocker locker(&leftoversLock());
    leftovers().append(
        {QFileInfo(path).absoluteFilePath(), keptBy.isEmpty() ? QString() : QFileInfo(keptBy).absoluteFilePath()});
    writeLeftovers();
}

void releaseLeftover(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QMutexLocker locker(&leftoversLock());
    const qsizetype before = leftovers().size();
    leftovers().removeIf([&](const std::pair<QString, QString> &held) { return held.first == absolute; });
    if (leftovers().size() != before)
        writeLeftovers();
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
