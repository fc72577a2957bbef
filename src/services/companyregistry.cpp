#include "companyregistry.h"

#include "companyadmin.h"
#include "companycopy.h"
#include "companyfiles.h"
#include "attachmentstore.h"
#include "core/access.h"
#include "core/audit.h"
#include "core/documentrepository.h"
#include "core/identifiers.h"
#include "core/periods.h"
#include "core/plural.h"
#include "core/statementcache.h"
#include "settingvalues.h"
#include "support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace tuvel {

namespace {

const QString Extension = QStringLiteral(".orx");
// The stamp of backup names: local date and time.
const QString StampFormat = QStringLiteral("yyyyMMdd-HHmmss");
const QString NoCompany = QStringLiteral("Файлът не съдържа фирма.");
// Copies made of a file that other connections keep changing before the backup gives up.
constexpr int CopyAttempts = 3;

// "<base>-<stamp>.orx" in the folder, stamped now.
QString backupFile(const QString &dir, const QString &baseName)
{
    return QDir(dir).filePath(
        QStringLiteral("%1-%2.orx").arg(baseName, QDateTime::currentDateTime().toString(StampFormat)));
}

// What the listing shows of one company file. Reads only and never migrates; every error of opening or reading
// becomes the entry's state, so a damaged, foreign or newer file never stops the listing.
CompanyEntry readEntry(const QString &path)
{
    const QFileInfo file(path);
    CompanyEntry entry;
    entry.path = file.absoluteFilePath();
    try {
        const auto db = Database::openReadOnly(entry.path);
        const int version = db->schemaVersion();
        if (version < 1
            || db->scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'company'"))
                       .toInt()
                   != 1) {
            entry.error = NoCompany;
        } else if (version < Database::latestSchemaVersion()) {
            QSqlQuery q = db->exec(
                QStringLiteral("SELECT name, COALESCE(eik, ''), accounting_basis FROM company WHERE id = 1"));
            if (q.next()) {
                entry.name = q.value(0).toString();
                entry.eik = q.value(1).toString();
                entry.basis = q.value(2).toString();
                entry.older = true;
            } else {
                entry.error = NoCompany;
            }
        } else {
            const CompanyService company(*db);
            if (!company.isInitialized()) {
                entry.error = NoCompany;
            } else {
                const CompanyInfo info = company.info();
                const QString period = PeriodService(*db, {}).currentPeriod(QDate::currentDate()).label();
                const int drafts = DocumentRepository(*db).draftCount(QDate(), QDate());
                entry.name = info.name;
                entry.eik = info.eik;
                entry.basis = info.accountingBasis;
                entry.period = period;
                entry.drafts = drafts;
            }
        }
    } catch (const DbError &e) {
        entry = CompanyEntry{};
        entry.path = file.absoluteFilePath();
        entry.error = openingError(entry.path, e.message);
    }
    if (entry.name.isEmpty())
        entry.name = file.completeBaseName();
    return entry;
}

// Opens the copy of an archive, which upgrades it when older, and checks that it holds a company.
OpResult checkedCopy(const QString &path)
{
    try {
        const auto opened = Database::open(path);
        if (!CompanyService(*opened).isInitialized())
            return fail(QStringLiteral("Архивът не съдържа фирма."));
    } catch (const DbError &e) {
        return fail(QStringLiteral("Архивът не може да бъде отворен: %1").arg(e.message));
    }
    return {};
}

} // namespace

QString CompanyRegistry::backupsFolder() const
{
    return QDir(folder_).absoluteFilePath(QStringLiteral("backups"));
}

QList<CompanyEntry> CompanyRegistry::companies() const
{
    QList<CompanyEntry> result;
    const QFileInfoList files =
        QDir(folder_).entryInfoList({QStringLiteral("*.orx")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &file : files)
        result.append(readEntry(file.absoluteFilePath()));
    std::stable_sort(result.begin(), result.end(), [](const CompanyEntry &a, const CompanyEntry &b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return result;
}

OpResult CompanyRegistry::create(const CompanyInfo &company, int year, const QString &user,
                                 QString *createdPath) const
{
    const QString problem = CompanyAdmin::validate(company);
    if (!problem.isEmpty())
        return fail(problem);
    if (year < 2000 || year > 2100)
        return fail(QStringLiteral("Невалидна финансова година."));
    const QString eik = company.eik.trimmed();
    for (const CompanyEntry &entry : companies()) {
        if (!entry.eik.isEmpty() && entry.eik == eik)
            return fail(QStringLiteral("Фирма с ЕИК %1 вече е в списъка: %2.").arg(entry.eik, entry.name));
    }

    QDir dir(folder_);
    if (!dir.mkpath(QStringLiteral(".")))
        return fail(QStringLiteral("Папката %1 не може да бъде създадена.").arg(QDir::toNativeSeparators(folder_)));
    // The folder with its links resolved; a name taken by a link, even one to nothing, is never written through.
    dir.setPath(dir.canonicalPath());
    const QString slug = ids::slug(company.name);
    QString candidate = dir.absoluteFilePath(slug + Extension);
    for (int counter = 2; companyfiles::occupied(candidate); ++counter) {
        if (QFileInfo(candidate).isSymLink())
            return fail(QStringLiteral("Името %1 в папката на фирмите е връзка към друг файл. Фирмата не е създадена.")
                            .arg(QFileInfo(candidate).fileName()));
        candidate = dir.absoluteFilePath(QStringLiteral("%1-%2.orx").arg(slug).arg(counter));
    }

    // The company is made whole in a temporary file that takes its name only at the end.
    const QString temp = companyfiles::creationTemp(candidate);
    companyfiles::removeWithCompanions(temp);
    CompanyInfo stored = company;
    stored.vatNumber = ids::normalizeVat(company.vatNumber);
    OpResult result;
    try {
        const auto db = Database::open(temp);
        companyfiles::step("created");
        result = CompanyService(*db).create(stored, PrototypeChart, year, user);
    } catch (const DbError &e) {
        result = fail(e.message);
    }
    companyfiles::step("filled");
    if (result.ok() && !companyfiles::placeNew(temp, candidate))
        result = fail(QStringLiteral("Файлът %1 не може да бъде създаден.").arg(QDir::toNativeSeparators(candidate)));
    companyfiles::removeWithCompanions(temp);
    if (!result.ok())
        return result;
    if (createdPath)
        *createdPath = candidate;
    return {};
}

OpResult CompanyRegistry::backup(const Database &db, const QString &target)
{
    return companycopy::write(db, target);
}

OpResult CompanyRegistry::verifyBackup(const QString &path, const Database *live)
{
    return companycopy::verify(path, live);
}

QList<BackupEntry> CompanyRegistry::backups(const QString &companyPath) const
{
    static const QRegularExpression upgrade(QStringLiteral("^schema(\\d+)-(.+)$"));
    const QString base = QFileInfo(companyPath).completeBaseName();
    QList<BackupEntry> result;
    const QFileInfoList files = QDir(backupsFolder()).entryInfoList({base + QStringLiteral("-*.orx")}, QDir::Files);
    for (const QFileInfo &file : files) {
        QString remainder = file.completeBaseName().mid(base.size() + 1);
        int schema = 0;
        const QRegularExpressionMatch m = upgrade.match(remainder);
        if (m.hasMatch()) {
            schema = m.captured(1).toInt(); // 0 when the digits do not fit
            remainder = m.captured(2);
        }
        const QDateTime created = QDateTime::fromString(remainder, StampFormat);
        if (!created.isValid())
            continue;
        result.append(BackupEntry{file.absoluteFilePath(), created, file.size(), schema,
                                  QFileInfo::exists(AttachmentStore::pathFor(file.absoluteFilePath()))});
    }
    std::sort(result.begin(), result.end(),
              [](const BackupEntry &a, const BackupEntry &b) { return a.created > b.created; });
    return result;
}

QString CompanyRegistry::verifyBackupFiles(const QString &backupPath, const QSet<QString> *liveKeys)
{
    QSet<QString> needed;
    try {
        const auto copy = Database::openReadOnly(backupPath);
        copy->each(QStringLiteral("SELECT DISTINCT sha256 FROM attachments WHERE destroyed_at IS NULL"), {},
                   [&](const SqlRow &r) {
                       if (!liveKeys || liveKeys->contains(r.text(0)))
                           needed.insert(r.text(0));
                   });
    } catch (const DbError &e) {
        return e.message;
    }
    const QString files = AttachmentStore::pathFor(backupPath);
    // A copy that is there is checked even when the backup asks nothing of it.
    if (needed.isEmpty() && !QFileInfo::exists(files))
        return {};
    return AttachmentStore::verifyCopy(files, needed);
}

OpResult CompanyRegistry::autoBackup(const Database &db, int keep, QString *filesError) const
{
    const QString target = backupFile(backupsFolder(), QFileInfo(db.path()).completeBaseName());
    // The copy is compared with the file as it is after the copying: a change that another connection saved
    // meanwhile is no fault of the copy, which is then made again.
    const auto dataVersion = [&db] { return db.scalar(QStringLiteral("PRAGMA data_version")).toLongLong(); };
    for (int attempt = 1;; ++attempt) {
        const qint64 before = dataVersion();
        const OpResult written = backup(db, target);
        if (!written.ok()) {
            // A copy broken off leaves nothing behind.
            QFile::remove(target);
            return written;
        }
        companyfiles::step("backup written");
        const OpResult checked = verifyBackup(target, &db);
        if (checked.ok())
            break;
        QFile::remove(target);
        if (attempt == CopyAttempts || dataVersion() == before)
            return fail(
                QStringLiteral("Архивът беше създаден, но не мина проверката и е изтрит: %1").arg(checked.error));
    }
    // The attached files beside it, under the name its own side file would have.
    const AttachmentStore store(db);
    const QString files = AttachmentStore::pathFor(target);
    QString filesProblem;
    // A copy left by an earlier backup of the same name is not this one's.
    QFile::remove(files);
    if (store.exists()) {
        if (!store.copyTo(files, &filesProblem)) {
            QFile::remove(files);
        } else if (QFileInfo::exists(files)) {
            const QSet<QString> stored = store.keys();
            const QString checked = verifyBackupFiles(target, &stored);
            if (!checked.isEmpty()) {
                QFile::remove(files);
                filesProblem = QStringLiteral("Копието на прикачените файлове до архива не мина проверката и е изтрито: %1")
                                   .arg(checked);
            }
        }
    }
    if (filesError)
        *filesError = filesProblem;
    int regular = 0;
    for (const BackupEntry &entry : backups(db.path())) {
        if (entry.schema != 0)
            continue;
        if (++regular > keep) {
            QFile::remove(entry.path);
            QFile::remove(AttachmentStore::pathFor(entry.path));
        }
    }
    // A copy of the attached files whose backup is gone, as an interruption between the two removals leaves it.
    const QString base = QFileInfo(db.path()).completeBaseName();
    const QFileInfoList sides =
        QDir(backupsFolder()).entryInfoList({base + QStringLiteral("-*.orx") + AttachmentStore::pathFor({})}, QDir::Files);
    for (const QFileInfo &side : sides) {
        const QString backup = side.absoluteFilePath().chopped(AttachmentStore::pathFor({}).size());
        if (!QFileInfo::exists(backup))
            QFile::remove(side.absoluteFilePath());
    }
    return {};
}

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

} // namespace

OpResult CompanyRegistry::restore(std::unique_ptr<Database> db, const QString &backupPath) const
{
    if (!db)
        return fail(QStringLiteral("Няма отворена фирма."));
    const OpResult prepared = prepareRestore(db->path(), backupPath);
    if (!prepared.ok())
        return prepared;
    return finishRestore(std::move(db), backupPath);
}

OpResult CompanyRegistry::prepareRestore(const QString &companyPath, const QString &backupPath,
                                         QStringList *withoutContent) const
{
    const QString archive = archiveIn(backupsFolder(), backupPath);
    if (archive.isEmpty())
        return fail(ArchiveMissing);
    const QString file = QFileInfo(companyPath).absoluteFilePath();

    // The archive is only read: it is checked, and upgraded when older, as a temporary copy beside the company
    // file, which then takes the file's name in one step.
    const QString temp = companyfiles::restoreTemp(file);
    dropRestore(file);
    if (!QFile::copy(archive, temp)) {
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
    if (withoutContent)
        *withoutContent = lacking;
    return {};
}

QStringList CompanyRegistry::filesWithoutContent(const QString &companyPath)
{
    const QSet<QString> present = AttachmentStore::ofFile(companyPath).keys();
    QStringList names;
    try {
        const auto company = Database::openReadOnly(companyPath);
        company->each(QStringLiteral("SELECT sha256, file_name FROM attachments WHERE destroyed_at IS NULL"), {},
                      [&](const SqlRow &r) {
                          if (!present.contains(r.text(0)))
                              names << r.text(1);
                      });
    } catch (const DbError &) {
        return {};
    }
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
    names.removeDuplicates();
    return names;
}

QString CompanyRegistry::namedFiles(const QStringList &names)
{
    constexpr qsizetype Shown = 10;
    QString list = names.mid(0, Shown).join(QStringLiteral(", "));
    if (names.size() > Shown)
        list += QStringLiteral(" и още %1").arg(names.size() - Shown);
    return QStringLiteral("%1: %2").arg(
        countOf(names.size(), QStringLiteral("прикачен файл"), QStringLiteral("прикачени файла")), list);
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
        && !QFile::copy(source, target))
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

OpResult CompanyRegistry::finishRestore(std::unique_ptr<Database> db, const QString &backupPath) const
{
    if (!db)
        return fail(QStringLiteral("Няма отворена фирма."));
    const QString file = QFileInfo(db->path()).absoluteFilePath();
    const QString temp = companyfiles::restoreTemp(file);
    const QString archive = archiveIn(backupsFolder(), backupPath);
    if (archive.isEmpty() || !QFileInfo::exists(temp)) {
        dropRestore(file);
        return fail(ArchiveMissing);
    }

    QString current = backupFile(backupsFolder(), QFileInfo(file).completeBaseName());
    if (current == archive || QFileInfo::exists(current))
        current = current.chopped(Extension.size()) + QStringLiteral("9.orx");
    OpResult saved = backup(*db, current);
    // The current state keeps its attached files beside it as every backup does: the side file goes next.
    QString filesError;
    if (saved.ok() && !AttachmentStore(*db).copyTo(AttachmentStore::pathFor(current), &filesError))
        saved = fail(filesError);
    if (!saved.ok()) {
        QFile::remove(current);
        dropRestore(file);
        return saved;
    }
    companyfiles::step("saved");
    db.reset();
    // Closing wrote the log into the file; a log still there belongs to another program's open connection.
    if (QFileInfo::exists(file + QStringLiteral("-wal"))) {
        dropRestore(file);
        return fail(QStringLiteral("Файлът на фирмата е отворен от друга програма."));
    }
    QFile::remove(file + QStringLiteral("-shm"));
    companyfiles::step("closed");
    // The company file and its attached files take the prepared ones' names after a mark that the start reads:
    // a kill between the two leaves the restore for the start to finish.
    const bool withFiles = QFileInfo::exists(AttachmentStore::pathFor(temp));
    if (!companyfiles::placeRestore(file, withFiles)) {
        const QString mark = companyfiles::restoreMark(file);
        if (QFileInfo::exists(temp) && (!QFileInfo::exists(mark) || QFile::remove(mark))) {
            dropRestore(file);
            return fail(QStringLiteral("Файлът на фирмата не може да бъде заменен."));
        }
        return fail(QStringLiteral("Прикачените файлове на фирмата не могат да бъдат заменени; възстановяването ще "
                                   "бъде довършено при следващото стартиране."));
    }
    return {};
}

void CompanyRegistry::dropRestore(const QString &companyPath)
{
    const QString temp = companyfiles::restoreTemp(QFileInfo(companyPath).absoluteFilePath());
    companyfiles::removeWithCompanions(temp);
    companyfiles::removeWithCompanions(AttachmentStore::pathFor(temp));
    QFile::remove(AttachmentStore::pathFor(temp) + QStringLiteral("-journal"));
}

QStringList CompanyRegistry::recoverInterrupted() const
{
    const QStringList recovered = companyfiles::recover(folder_);
    companyfiles::removeOrphanLogs(backupsFolder());
    return recovered;
}

int CompanyRegistry::backupIntervalHours(const Database &db)
{
    bool ok = false;
    const int hours = setting(db, QStringLiteral("backup_interval_hours")).toInt(&ok);
    return ok && hours >= 0 ? hours : 4;
}

OpResult CompanyRegistry::setBackupIntervalHours(const Database &db, const QString &user, int hours)
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::AdminSettings);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (hours < 0 || hours > 24)
            return fail(QStringLiteral("Въведете от 0 до 24 часа; 0 означава архив само при затваряне."));
        setSetting(db, QStringLiteral("backup_interval_hours"), QString::number(hours));
        writeAudit(db, user,
                   hours == 0 ? QStringLiteral("Архивът по график е изключен")
                              : QStringLiteral("Архив по график: на всеки %1 работа")
                                    .arg(countOf(hours, QStringLiteral("час"), QStringLiteral("часа"))),
                   QStringLiteral("settings"));
        return {};
    });
}

} // namespace tuvel
