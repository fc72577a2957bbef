#include "core/tempfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>

namespace tuvel {

namespace {

QMutex &folderLock()
{
    static QMutex lock;
    return lock;
}

} // namespace

QString privateTempFolder()
{
    // mkdtemp makes the folder with the mode 0700 under a name no one else can foresee.
    static QTemporaryDir folder(QDir(QDir::tempPath()).filePath(QStringLiteral("orvexa-XXXXXX")));
    return folder.isValid() ? folder.path() : QString();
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
