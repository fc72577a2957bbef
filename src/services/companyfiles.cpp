#include "companyfiles.h"

#include "core/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <system_error>

namespace tuvel::companyfiles {

std::function<void(const char *)> stepDone;

namespace {

const QString Wal = QStringLiteral("-wal");
const QString Shm = QStringLiteral("-shm");
const QString Old = QStringLiteral(".old");

std::filesystem::path native(const QString &path)
{
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdU16String());
}

// Whether the company file opens and holds a company; reads only.
bool whole(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return false;
    try {
        const auto db = Database::openReadOnly(path);
        return db->scalar(QStringLiteral("PRAGMA quick_check")).toString() == QLatin1String("ok")
            && db->scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'company'"))
                       .toInt()
                   == 1
            && db->scalar(QStringLiteral("SELECT COUNT(*) FROM company")).toInt() > 0;
    } catch (const DbError &) {
        return false;
    }
}

// The files whose names end in one of the suffixes, in any case, as a name filter "*suffix" picks them; compared
// here rather than by the filter, which would compile a regular expression.
QFileInfoList withSuffix(const QFileInfoList &files, std::initializer_list<QString> suffixes)
{
    QFileInfoList picked;
    for (const QFileInfo &file : files) {
        const QString name = file.fileName();
        if (std::any_of(suffixes.begin(), suffixes.end(),
                        [&](const QString &suffix) { return name.endsWith(suffix, Qt::CaseInsensitive); }))
            picked << file;
    }
    return picked;
}

} // namespace

void step(const char *name)
{
    if (stepDone)
        stepDone(name);
}

QString restoreTemp(const QString &companyPath)
{
    return companyPath + QStringLiteral("-restore");
}

QString creationTemp(const QString &companyPath)
{
    return companyPath + QStringLiteral("-new");
}

void removeWithCompanions(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + Wal);
    QFile::remove(path + Shm);
}

bool occupied(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool replace(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::rename(native(from), native(to), error);
    return !error;
}

bool placeNew(const QString &from, const QString &to)
{
    // A hard link is made only where nothing has the name, a dangling link included, and never follows one.
    std::error_code error;
    std::filesystem::create_hard_link(native(from), native(to), error);
    if (!error) {
        QFile::remove(from);
        return true;
    }
    if (error == std::errc::file_exists || occupied(to))
        return false;
    // A file system without hard links: the name was free a moment ago.
    return replace(from, to);
}

QStringList recover(const QString &folder)
{
    const QDir dir(folder);
    const QFileInfoList temps = withSuffix(dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System),
                                           {QStringLiteral(".orx-restore"), QStringLiteral(".orx-new")});
    for (const QFileInfo &temp : temps)
        removeWithCompanions(temp.absoluteFilePath());

    QStringList recovered;
    const QFileInfoList olds = withSuffix(dir.entryInfoList(QDir::Files | QDir::Hidden), {QStringLiteral(".orx.old")});
    for (const QFileInfo &old : olds) {
        const QString company = old.absoluteFilePath().chopped(Old.size());
        if (whole(company)) {
            removeWithCompanions(old.absoluteFilePath());
            continue;
        }
        // The file first, then its log: a log never stands beside a file it does not belong to.
        removeWithCompanions(company);
        QFile::remove(old.absoluteFilePath() + Shm);
        if (!replace(old.absoluteFilePath(), company))
            continue;
        if (QFileInfo::exists(old.absoluteFilePath() + Wal))
            replace(old.absoluteFilePath() + Wal, company + Wal);
        recovered << company;
    }
    removeOrphanLogs(folder);
    return recovered;
}

void removeOrphanLogs(const QString &folder)
{
    const QFileInfoList logs = withSuffix(QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System),
                                          {QStringLiteral("-journal"), Wal, Shm});
    for (const QFileInfo &log : logs) {
        const QString path = log.absoluteFilePath();
        if (!occupied(path.left(path.lastIndexOf(QLatin1Char('-')))))
            QFile::remove(path);
    }
}

} // namespace tuvel::companyfiles
