// The restore of a company file from one of its backups: the archive's copy prepared beside the file, then put in
// the file's place once the current state is kept as one more backup.

#include "companyregistry.h"

#include "attachmentstore.h"
#include "companyfiles.h"
#include "core/access.h"
#include "core/statementcache.h"
#include "core/tempfiles.h"
#include "support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tuvel {

namespace {

// The archive by its path when it is a file of the backups folder.
QString archiveIn(const QString &backupsFolder, const QString &backupPath)
{
    const QFileInfo source(backupPath);
    if (!source.isFile() || source.canonicalPath() != QFileInfo(backupsFolder).canonicalFilePath())
        return {};
    return source.absoluteFilePath();
}

const QString ArchiveMissing = QStringLiteral("Архивът не е намерен.");
const QString PreparedGone = QStringLiteral("Копието, подготвено от архива, липсва. Фирмата не е заменена; опитайте "
                                            "възстановяването отново.");
const QString RestoringBeside =
    QStringLiteral("фирмата се възстановява от архив в друг прозорец на програмата. Отворете я отново, когато "
                   "възстановяването там приключи.");

const QString OpenElsewhere = QStringLiteral("Файлът на фирмата е отворен от друга програма.");
const QString WrittenMeanwhile =
    QStringLiteral("Докато се архивираше текущото състояние, във фирмата беше записано от друг прозорец на програмата "
                   "или от друга програма. Нищо не е заменено; опитайте отново, когато записването там приключи.");

// The file's data version on the connection: it changes whenever another connection commits to the file.
qint64 dataVersion(const Database &db)
{
    return db.scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
}
const QString PlacingPending =
    QStringLiteral("прикачените файлове на фирмата не могат да бъдат заменени с тези от архива. Докато "
                   "възстановяването не бъде довършено, фирмата остава затворена, за да не се загуби нищо, прикачено "
                   "междувременно; то се довършва при следващото ѝ отваряне или стартиране на програмата.");

// The folders of placings in a refusal: „/media/usb/Отчети“, „…“; empty when none is known.
QString placingFolders(const QStringList &folders, const QString &before)
{
    QStringList named;
    for (const QString &folder : folders) {
        if (!folder.isEmpty())
            named << QStringLiteral("„%1“").arg(QDir::toNativeSeparators(folder));
    }
    if (named.isEmpty())
        return {};
    constexpr qsizetype Shown = 5;
    QString list = named.mid(0, Shown).join(QStringLiteral(", "));
    if (named.size() > Shown)
        list += QStringLiteral(" и още %1").arg(named.size() - Shown);
    return before + list;
}

// Why the company file cannot be replaced now, after the words of the restore's refusal; empty when nothing keeps it.
QString placingsRefusal(const PlacingsInTheWay &found)
{
    if (!found.beside.isEmpty())
        return QStringLiteral("файлове, които програмата записва заедно със записите на фирмата, още не са уредени: "
                              "друг прозорец на програмата ги записва%1. Опитайте отново, когато записването приключи.")
            .arg(placingFolders(found.beside, QStringLiteral(" в ")));
    if (!found.own.isEmpty())
        return QStringLiteral("файлове, които този прозорец на програмата е записал заедно със записите на фирмата, още "
                              "не са уредени%1. Опитайте отново, когато записването приключи; ако нищо не се записва, "
                              "затворете програмата и я стартирайте отново: при стартирането те се уреждат.")
            .arg(placingFolders(found.own, QStringLiteral(" в ")));
    if (found.busy)
        return QStringLiteral("файлът на фирмата е зает (в него записва друга програма или друг прозорец на програмата) "
                              "и файловете, които програмата записва заедно със записите на фирмата, не могат да бъдат "
                              "уредени сега. Опитайте отново след малко.");
    if (found.failed)
        return QStringLiteral("файловете, които програмата записва заедно със записите на фирмата, не могат да бъдат "
                              "уредени: файлът на фирмата или данните от архива не могат да бъдат прочетени или записани. "
                              "Опитайте отново.");
    return {};
}

// Opens the copy of an archive, which upgrades it when older, and checks that it holds a company. The archive itself
// is the state before the upgrade: no copy of it is made.
OpResult checkedCopy(const QString &path)
{
    try {
        const auto opened = Database::open(path, Database::DamageCheck::Now, Database::UpgradeCopy::Skipped);
        if (!CompanyService(*opened).isInitialized())
            return fail(QStringLiteral("Архивът не съдържа фирма."));
    } catch (const DbError &e) {
        return fail(QStringLiteral("Архивът не може да бъде отворен: %1").arg(e.message));
    }
    return {};
}

} // namespace

OpResult CompanyRegistry::restore(std::unique_ptr<Database> db, const QString &user, const QString &backupPath) const
{
    if (!db)
        return fail(QStringLiteral("Няма отворена фирма."));
    QStringList erased;
    const OpResult prepared = prepareRestore(db->path(), user, backupPath, nullptr, &erased);
    if (!prepared.ok())
        return prepared;
    const OpResult finished = finishRestore(std::move(db), user, backupPath, &erased);
    return finished.ok() ? OpResult{qint64(erased.size()), {}} : finished;
}

OpResult CompanyRegistry::prepareRestore(const QString &companyPath, const QString &user, const QString &backupPath,
                                         QStringList *withoutContent, QStringList *erased,
                                         qsizetype *destroyedFiles) const
{
    // The right is read over a connection of its own: this half runs beside the company's connection.
    try {
        const auto company = Database::open(companyPath, Database::DamageCheck::Later);
        if (const QString refusal = access::denied(*company, user, rights::AdminBackup); !refusal.isEmpty())
            return fail(refusal);
    } catch (const DbError &e) {
        return fail(e.message);
    }
    if (const QString refusal = companyfiles::runFilesRefusal(); !refusal.isEmpty())
        return fail(refusal);
    const QString archive = archiveIn(backupsFolder(), backupPath);
    if (archive.isEmpty())
        return fail(ArchiveMissing);
    const QString file = QFileInfo(companyPath).absoluteFilePath();

    // The archive is only read: it is checked, and upgraded when older, as a temporary copy beside the company
    // file, which then takes the file's name in one step.
    const QString temp = companyfiles::restoreTemp(file);
    // A start beside leaves the run's prepared files while it holds its mark there.
    markRunIn(QFileInfo(file).absolutePath());
    dropRestore(file);
    if (!companyfiles::copyWhole(archive, temp)) {
        dropRestore(file);
        return fail(QStringLiteral("Архивът не може да бъде копиран."));
    }
    companyfiles::step("copied");
    const OpResult checked = checkedCopy(temp);
    if (!checked.ok()) {
        dropRestore(file);
        return checked;
    }
    companyfiles::step("checked");
    QStringList lacking;
    const OpResult files = prepareRestoredFiles(archive, file, &lacking);
    if (!files.ok()) {
        dropRestore(file);
        return files;
    }
    companyfiles::step("files prepared");
    // What the company erased since the backup does not come back with it.
    QStringList erasedNow;
    qsizetype destroyedNow = 0;
    try {
        const auto company = Database::openReadOnly(file);
        const OpResult carried = carryErasures(*company, temp, user, &erasedNow, &destroyedNow);
        if (!carried.ok()) {
            dropRestore(file);
            return carried;
        }
    } catch (const DbError &e) {
        dropRestore(file);
        return fail(e.message);
    }
    companyfiles::step("erasures carried");
    // The files of an erased card, and those destroyed since, no longer wait for their content.
    if (!lacking.isEmpty())
        lacking = filesWithoutContent(temp);
    if (withoutContent)
        *withoutContent = lacking;
    if (erased)
        *erased = erasedNow;
    if (destroyedFiles)
        *destroyedFiles = destroyedNow;
    return {};
}

OpResult CompanyRegistry::prepareRestoredFiles(const QString &archive, const QString &companyFile,
                                               QStringList *lacking)
{
    const QString temp = companyfiles::restoreTemp(companyFile);
    QSet<QString> needed;
    try {
        const auto restored = Database::openReadOnly(temp);
        restored->each(QStringLiteral("SELECT DISTINCT sha256 FROM attachments WHERE destroyed_at IS NULL"), {},
                       [&](const SqlRow &r) { needed.insert(r.text(0)); });
    } catch (const DbError &e) {
        return fail(QStringLiteral("Архивът не може да бъде отворен: %1").arg(e.message));
    }
    const QString source = AttachmentStore::pathFor(archive);
    const QString target = AttachmentStore::pathFor(temp);
    // A sound copy beside the archive comes back whole; a damaged one is left as it is.
    if (QFileInfo::exists(source) && AttachmentStore::verifyCopy(source, {}).isEmpty()
        && !companyfiles::copyWhole(source, target))
        return fail(QStringLiteral("Копието на прикачените файлове до архива не може да бъде копирано."));
    const AttachmentStore restored = AttachmentStore::ofFile(temp);
    // What the copy lacks is taken from the company's own store when that still holds it.
    const AttachmentStore live = AttachmentStore::ofFile(companyFile);
    needed -= restored.keys();
    for (const QString &key : std::as_const(needed)) {
        const std::optional<QByteArray> bytes = live.get(key);
        QString error;
        if (bytes && AttachmentStore::sha256(*bytes) == key && !restored.put(key, *bytes, live.textOf(key), &error))
            return fail(error);
    }
    *lacking = needed.isEmpty() ? QStringList() : filesWithoutContent(temp);
    return {};
}

OpResult CompanyRegistry::finishRestore(std::unique_ptr<Database> db, const QString &user,
                                        const QString &backupPath, QStringList *erased,
                                        qsizetype *destroyedFiles) const
{
    if (!db)
        return fail(QStringLiteral("Няма отворена фирма."));
    if (const QString refusal = companyfiles::runFilesRefusal(); !refusal.isEmpty())
        return fail(refusal);
    const QString file = QFileInfo(db->path()).absoluteFilePath();
    if (const QString refusal = access::denied(*db, user, rights::AdminBackup); !refusal.isEmpty()) {
        dropRestore(file);
        return fail(refusal);
    }
    const QString temp = companyfiles::restoreTemp(file);
    const QString archive = archiveIn(backupsFolder(), backupPath);
    if (archive.isEmpty() || !QFileInfo::exists(temp)) {
        dropRestore(file);
        return fail(ArchiveMissing);
    }

    // The placings of killed runs that the file records are settled first; one of a live run refuses the restore
    // before anything is written of it.
    if (const QString refusal = placingsRefusal(settlePlacingsBeforeReplacing(file, {})); !refusal.isEmpty()) {
        dropRestore(file);
        return fail(refusal);
    }
    // From here on the erasures carried and the backup are of the state this version stands for: what another
    // connection commits later changes it.
    qint64 version = 0;
    try {
        version = dataVersion(*db);
    } catch (const DbError &e) {
        dropRestore(file);
        return fail(e.message);
    }
    // An erasure made while the copy was prepared goes into it as well.
    if (const OpResult carried = carryErasures(*db, temp, user, erased, destroyedFiles); !carried.ok()) {
        dropRestore(file);
        return carried;
    }
    // The current state as one more backup, under a name of its own: never the archive's or another backup's; it
    // keeps its attached files beside it as every backup does.
    QString current;
    bool currentFiles = false;
    const OpResult saved = writeBackup(*db, backupsFolder(), backups(file), &current, nullptr, &currentFiles);
    if (!saved.ok()) {
        dropRestore(file);
        return saved;
    }
    companyfiles::step("saved");
    // A refusal from here on takes back that backup, the file and then the attached files it placed beside it (an
    // orphan side file a kill between the two leaves goes at the next start): the folder stays as it was. A name
    // beside it that this call did not place is not its to remove.
    const auto refuse = [&](const QString &refusal) {
        dropRestore(file);
        QFile::remove(current);
        if (currentFiles)
            QFile::remove(AttachmentStore::pathFor(current));
        return fail(refusal);
    };
    // Under the write lock, which the closing ends: what another window or program wrote meanwhile (a document, an
    // erasure) is in neither the backup nor the copy, and would be lost.
    try {
        db->exec(QStringLiteral("BEGIN IMMEDIATE"));
        if (dataVersion(*db) != version) {
            db->exec(QStringLiteral("ROLLBACK"));
            // A placing that a run beside recorded meanwhile is told with its folders.
            const QString placings = placingsRefusal(settlePlacingsBeforeReplacing(file, {}));
            return refuse(placings.isEmpty() ? WrittenMeanwhile : placings);
        }
    } catch (const DbError &e) {
        return refuse(e.message);
    }
    db.reset();
    // Closing wrote the log into the file; a log still there belongs to another program's open connection.
    const QString log = file + QStringLiteral("-wal");
    if (QFileInfo::exists(log))
        return refuse(OpenElsewhere);
    QFile::remove(file + QStringLiteral("-shm"));
    companyfiles::step("closed");
    // And again, closed, for the placings since, under its write lock: the archive's copy records none of them. The
    // rows of killed runs' placings that wait for their folder go into the copy, which settles them once it can; one
    // of a live run keeps the file.
    if (const QString refusal = placingsRefusal(settlePlacingsBeforeReplacing(file, temp)); !refusal.isEmpty())
        return refuse(refusal);
    companyfiles::step("placings settled");
    // The company file and its attached files take the prepared ones' names after a mark that the start reads:
    // a kill between the two leaves the restore for the start to finish. The prepared copy is asked for right
    // before it: a mark without one would pass for a restore already placed.
    if (!QFileInfo::exists(temp))
        return refuse(PreparedGone);
    const bool withFiles = QFileInfo::exists(AttachmentStore::pathFor(temp));
    const QString mark = companyfiles::restoreMark(file);
    if (!companyfiles::markRestore(file, withFiles))
        return refuse(QStringLiteral("Файлът на фирмата не може да бъде заменен."));
    // A program that opened the file after the look for its log and before the mark (this program's opening asks for
    // the mark first) has its log beside it by now: the restore gives way, and the company stays as it was.
    if (QFileInfo::exists(log) && QFile::remove(mark))
        return refuse(OpenElsewhere);
    if (!QFileInfo::exists(temp) && QFile::remove(mark))
        return refuse(PreparedGone);
    // A placing that fails may have removed the company file's logs, which the backup stands for: it stays. One
    // that finds no prepared copy places nothing and takes its mark back.
    if (!companyfiles::finishPlacing(file, companyfiles::Placing::OwnRestore)) {
        if (!QFileInfo::exists(mark) || (QFileInfo::exists(temp) && QFile::remove(mark))) {
            dropRestore(file);
            return fail(QStringLiteral("Файлът на фирмата не може да бъде заменен."));
        }
        return fail(PlacingPending);
    }
    return {};
}

bool CompanyRegistry::restorePending(const QString &companyPath)
{
    return tuvel::restorePending(companyPath);
}

QString CompanyRegistry::finishPendingRestore(const QString &companyPath)
{
    const QString file = QFileInfo(companyPath).absoluteFilePath();
    if (!restorePending(file))
        return {};
    if (companyfiles::restoreOfLiveRun(file))
        return RestoringBeside;
    if (!companyfiles::finishPlacing(file))
        return PlacingPending;
    // The logs the prepared copy left beside it.
    companyfiles::removeOrphanLogs(QFileInfo(file).absolutePath());
    return {};
}

QString CompanyRegistry::fileNode(const QString &companyPath)
{
    return tuvel::fileNode(companyPath);
}

QString CompanyRegistry::restoredBeside(const QString &companyPath, const QString &node)
{
    const QString file = QFileInfo(companyPath).absoluteFilePath();
    if (restorePending(file) || (!node.isEmpty() && fileNode(file) != node))
        return RestoringBeside;
    return {};
}

bool CompanyRegistry::restorePrepared(const QString &companyPath)
{
    const QString file = QFileInfo(companyPath).absoluteFilePath();
    return QFileInfo::exists(companyfiles::restoreTemp(file)) && !restorePending(file);
}

void CompanyRegistry::dropRestore(const QString &companyPath)
{
    const QString temp = companyfiles::restoreTemp(QFileInfo(companyPath).absoluteFilePath());
    companyfiles::removeWithCompanions(temp);
    companyfiles::removeWithCompanions(AttachmentStore::pathFor(temp));
    QFile::remove(AttachmentStore::pathFor(temp) + QStringLiteral("-journal"));
}

} // namespace tuvel
