#include "companyfiles.h"

#include "attachmentstore.h"
#include "core/tempfiles.h"
#include "core/wholefile.h"

#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <system_error>

namespace tuvel::companyfiles {

std::function<void(const char *)> stepDone;
std::function<QString()> &runTagSource = tuvel::runTagSource;

namespace {

const QString Wal = QStringLiteral("-wal");
const QString Shm = QStringLiteral("-shm");
const QString Journal = QStringLiteral("-journal");
const QByteArray WithFiles = QByteArrayLiteral("files");
const QByteArray WithoutFiles = QByteArrayLiteral("none");

std::filesystem::path native(const QString &path)
{
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdU16String());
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

// The prepared copy of a restore by the run whose tag it carries (none: an earlier version's).
QString restoreTempOf(const QString &companyPath, const QString &tag)
{
    return companyPath + QStringLiteral("-restore") + tag;
}

// The tag of the run that marked the company file's restore ready, from the mark's third line; empty for a mark of
// an earlier version.
QString markTag(const QList<QByteArray> &lines)
{
    return runTagOf(QString::fromUtf8(lines.value(2).trimmed()));
}

QList<QByteArray> markLines(const QString &companyPath)
{
    QFile mark(restoreMark(companyPath));
    if (!mark.open(QIODevice::ReadOnly))
        return {};
    return mark.read(4096).split('\n');
}

// The state of a side file that a write to it changes: its size and time of change, and its journal's; "none"
// without one.
QByteArray sideState(const QString &side)
{
    const QFileInfo file(side);
    if (!file.exists())
        return QByteArrayLiteral("none");
    const QFileInfo journal(side + Journal);
    return QByteArray::number(file.size()) + ' ' + QByteArray::number(file.lastModified().toMSecsSinceEpoch()) + ' '
        + QByteArray::number(journal.exists() ? journal.size() : -1);
}

// Adds to the side file every content of the prepared one that it lacks; false when one cannot be added.
bool mergeInto(const QString &prepared, const QString &side)
{
    if (!AttachmentStore::verifyCopy(prepared, {}).isEmpty())
        return false;
    const AttachmentStore from = AttachmentStore::ofFile(prepared.chopped(AttachmentStore::pathFor({}).size()));
    const AttachmentStore to = AttachmentStore::ofFile(side.chopped(AttachmentStore::pathFor({}).size()));
    const QSet<QString> present = to.keys();
    for (const QString &key : from.keys()) {
        if (present.contains(key))
            continue;
        const std::optional<QByteArray> bytes = from.get(key);
        if (!bytes || !to.put(key, *bytes, from.textOf(key)))
            return false;
    }
    return true;
}

// A prepared file of a restore or a creation, by its name "<company>.orx-restore" or "-new" (any case), the tag of
// the run that made it perhaps, "-files" for its attached files.
struct Prepared {
    QString company;
    bool restore = false;
    QString tag;
};

std::optional<Prepared> preparedFileOf(const QString &name)
{
    QStringView rest(name);
    if (rest.endsWith(QLatin1String("-files"), Qt::CaseInsensitive))
        rest.chop(6);
    Prepared prepared;
    if (rest.size() >= 7 && isRunTag(rest.last(7))) {
        prepared.tag = rest.last(7).toString();
        rest.chop(7);
    }
    prepared.restore = rest.endsWith(QLatin1String("-restore"), Qt::CaseInsensitive);
    if (prepared.restore)
        rest.chop(8);
    else if (rest.endsWith(QLatin1String("-new"), Qt::CaseInsensitive))
        rest.chop(4);
    else
        return std::nullopt;
    // The company file's name: something before ".orx", on one line.
    if (rest.size() < 5 || !rest.endsWith(QLatin1String(".orx"), Qt::CaseInsensitive) || rest.contains(QLatin1Char('\n')))
        return std::nullopt;
    prepared.company = rest.toString();
    return prepared;
}

} // namespace

QString runFilesRefusal()
{
    if (!runTagSource().isEmpty())
        return {};
    return QStringLiteral("Програмата не може да създаде временната си папка (дискът за временни файлове е пълен или в "
                          "него не може да се записва). Нищо не е променено: освободете място на диска и стартирайте "
                          "програмата отново.");
}

void step(const char *name)
{
    if (stepDone)
        stepDone(name);
}

QString restoreTemp(const QString &companyPath)
{
    return restoreTempOf(companyPath, runTag());
}

QString creationTemp(const QString &companyPath)
{
    return companyPath + QStringLiteral("-new") + runTag();
}

bool restoreOfLiveRun(const QString &companyPath)
{
    return madeByRunBeside(markTag(markLines(companyPath)), QFileInfo(companyPath).absolutePath());
}

QString restoreMark(const QString &companyPath)
{
    return companyPath + QLatin1String(RestoreMarkSuffix);
}

bool markRestore(const QString &companyPath, bool withFiles)
{
    // The mark holds the state of the side file it is to replace, so that a side file changed after it is kept.
    const QByteArray mark = (withFiles ? WithFiles : WithoutFiles) + '\n' + sideState(AttachmentStore::pathFor(companyPath))
        + '\n' + runTag().toUtf8();
    if (!writeWholeFile(restoreMark(companyPath), mark))
        return false;
    step("marked");
    return true;
}

bool finishPlacing(const QString &companyPath, Placing placing)
{
    const QString markPath = restoreMark(companyPath);
    if (!QFileInfo::exists(markPath))
        return true;
    const QList<QByteArray> lines = markLines(companyPath);
    if (lines.isEmpty())
        return false;
    // A restore that another run, still alive, is placing is left to it.
    if (restoreOfLiveRun(companyPath))
        return false;
    const QByteArray kind = lines.value(0).trimmed();
    // A mark of an earlier version holds no state: its side file is taken as unchanged.
    const QByteArray markedSide = lines.size() > 1 ? lines.at(1).trimmed() : QByteArray();
    const QString temp = restoreTempOf(companyPath, markTag(lines));
    if (placing == Placing::OwnRestore && !QFileInfo::exists(temp)) {
        QFile::remove(markPath);
        return false;
    }
    // Logs beside a file being replaced belong to the file that goes, whose state a backup already holds.
    if (QFileInfo::exists(temp)) {
        QFile::remove(companyPath + Wal);
        QFile::remove(companyPath + Shm);
        if (!replace(temp, companyPath)) {
            if (placing == Placing::OwnRestore && !QFileInfo::exists(temp))
                QFile::remove(markPath);
            return false;
        }
    }
    step("replaced");
    const QString side = AttachmentStore::pathFor(companyPath);
    const QString tempSide = AttachmentStore::pathFor(temp);
    // A side file written after the mark holds contents of files attached meanwhile: it is never replaced, the
    // prepared contents are added to it instead.
    const bool changed = !markedSide.isEmpty() && QFileInfo::exists(side) && sideState(side) != markedSide;
    if (kind == WithFiles) {
        if (QFileInfo::exists(tempSide)) {
            if (changed) {
                if (!mergeInto(tempSide, side))
                    return false;
                removeWithCompanions(tempSide);
                QFile::remove(tempSide + Journal);
            } else {
                QFile::remove(side + Journal);
                QFile::remove(side + Wal);
                QFile::remove(side + Shm);
                if (!replace(tempSide, side))
                    return false;
            }
        }
    } else if (kind == WithoutFiles && !changed) {
        removeWithCompanions(side);
        QFile::remove(side + Journal);
        if (QFileInfo::exists(side))
            return false;
    }
    step("files placed");
    return QFile::remove(markPath);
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

bool nameTaken(const QString &companyPath)
{
    return occupied(companyPath) || occupied(AttachmentStore::pathFor(companyPath));
}

QString numberedName(const QString &folder, const QString &stem, int number)
{
    const QDir dir(folder);
    return dir.absoluteFilePath(number <= 1 ? stem + QStringLiteral(".orx")
                                            : QStringLiteral("%1-%2.orx").arg(stem).arg(number));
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

bool copyInto(const QString &source, const QString &part)
{
    // Pieces of a few megabytes: an archive is read whole without holding it all.
    constexpr qint64 Piece = 4 * 1024 * 1024;
    QFile in(source);
    QFile out(part);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (QByteArray bytes = in.read(Piece); !bytes.isEmpty(); bytes = in.read(Piece)) {
        if (out.write(bytes) != bytes.size())
            return false;
    }
    // Handed to the disk before it takes its name.
    if (in.error() != QFileDevice::NoError || !writeAllTo(out, {}))
        return false;
    out.close();
    return out.error() == QFileDevice::NoError && QFile::setPermissions(part, QFile::permissions(source));
}

bool copyWhole(const QString &source, const QString &target)
{
    const QString part = newLeftover(target, QStringLiteral(".orx-part"));
    if (part.isEmpty())
        return false;
    step("copy part made");
    const bool copied = copyInto(source, part) && replace(part, target);
    if (!copied)
        QFile::remove(part);
    releaseLeftover(part);
    return copied;
}

QStringList recover(const QString &folder)
{
    const QDir dir(folder);
    const QString markSuffix = restoreMark(QString());
    const QFileInfoList marks = withSuffix(dir.entryInfoList(QDir::Files | QDir::Hidden), {QStringLiteral(".orx") + markSuffix});
    // A restore that a live run is placing is left to it (finishPlacing).
    QStringList placed;
    for (const QFileInfo &mark : marks) {
        const QString company = mark.absoluteFilePath().chopped(markSuffix.size());
        if (finishPlacing(company))
            placed << company;
    }
    for (const QFileInfo &temp : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        const std::optional<Prepared> prepared = preparedFileOf(temp.fileName());
        // A live run's stay, and so do those of a restore whose placing failed, for the next start.
        if (!prepared || madeByRunBeside(temp.fileName(), folder))
            continue;
        const QString company = dir.filePath(prepared->company);
        if (prepared->restore && QFileInfo::exists(restoreMark(company)) && markTag(markLines(company)) == prepared->tag)
            continue;
        removeWithCompanions(temp.absoluteFilePath());
    }

    removeOrphanLogs(folder);
    return placed;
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
