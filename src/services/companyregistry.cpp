#include "companyregistry.h"

#include "companyadmin.h"
#include "company.h"
#include "companycopy.h"
#include "companyfiles.h"
#include "attachmentstore.h"
#include "backupstamps.h"
#include "attachments.h"
#include "gdpr.h"
#include "core/access.h"
#include "core/audit.h"
#include "core/documentrepository.h"
#include "core/identifiers.h"
#include "core/periods.h"
#include "core/plural.h"
#include "core/schemacheck.h"
#include "core/statementcache.h"
#include "core/tempfiles.h"
#include "settingvalues.h"
#include "support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

#include <sys/stat.h>

namespace tuvel {

namespace {

const QString Extension = QStringLiteral(".orx");
const QString NoCompany = QStringLiteral("Файлът не съдържа фирма.");
// Copies made of a file that other connections keep changing before the backup gives up.
constexpr int CopyAttempts = 3;

// How long the opening of a company file waits for other readers of its log after it took erasures.
constexpr int OpenLogWaitMs = 500;

// The later seconds tried for a backup's name before the backup gives up.
constexpr int NameAttempts = 1000;

// Gives the temporary copy its name in the folder "<base>-yyyyMMdd-HHmmss.orx", this second's or, when that name or
// its side file's is taken, with the first later second whose names are free: a backup never takes another's name, and a
// name is taken in one step that fails when it is no longer free. A backup stamped a moment ahead (one more of the
// same second) is passed, so that the newest backup keeps the latest stamp. The copy of the attached files beside the
// temporary copy, when there is one, takes the side file's name first: a backup has its name only with its attached
// files beside it. The name goes to *placed.
bool placeBackup(const QString &temp, const QString &dir, const QString &baseName, const QList<BackupEntry> &existing,
                 QString *placed, bool *placedFiles = nullptr)
{
    const QString sideTemp = AttachmentStore::pathFor(temp);
    const bool withFiles = QFileInfo::exists(sideTemp);
    QDateTime now = backupClock();
    now = now.addMSecs(-now.time().msec());
    QDateTime start = now;
    for (const BackupEntry &e : existing) {
        if (e.created >= start && e.created < now.addSecs(NameAttempts))
            start = e.created.addSecs(1);
    }
    for (int later = 0; later < NameAttempts; ++later) {
        const QString stamp = start.addSecs(later).toString(backupstamps::Format);
        const QString candidate = QDir(dir).filePath(QStringLiteral("%1-%2.orx").arg(baseName, stamp));
        const QString side = AttachmentStore::pathFor(candidate);
        if (companyfiles::occupied(candidate) || companyfiles::occupied(side))
            continue;
        if (withFiles) {
            if (!companyfiles::placeNew(sideTemp, side)) {
                if (companyfiles::occupied(side))
                    continue;
                return false;
            }
            companyfiles::step("backup files named");
        }
        if (companyfiles::placeNew(temp, candidate)) {
            releaseLeftover(temp);
            *placed = candidate;
            if (placedFiles)
                *placedFiles = withFiles;
            return true;
        }
        if (withFiles)
            companyfiles::replace(side, sideTemp);
        if (!companyfiles::occupied(candidate))
            return false;
    }
    return false;
}

// The temporary copy of a backup and the copy of its attached files beside it, removed.
void removeBackupTemp(const QString &temp)
{
    QFile::remove(AttachmentStore::pathFor(temp));
    QFile::remove(temp);
    releaseLeftover(temp);
}

// The attached files of the open database copied beside the temporary copy of a backup and checked against the
// copy's records: empty when they are sound or the company keeps none, else the problem, and no copy stays.
QString copyFilesBeside(const Database &db, const QString &temp)
{
    const AttachmentStore store(db);
    const QString side = AttachmentStore::pathFor(temp);
    QString problem;
    if (store.exists() && store.copyTo(side, &problem) && QFileInfo::exists(side)) {
        const QSet<QString> stored = store.keys();
        const QString checked = CompanyRegistry::verifyBackupFiles(temp, &stored);
        if (!checked.isEmpty()) {
            QFile::remove(side);
            problem = QStringLiteral("Копието на прикачените файлове до архива не мина проверката и е изтрито: %1")
                          .arg(checked);
        }
    }
    return problem;
}

// The copies of attached files in the folder whose backup is gone, as an interruption between the two removals of a
// backup, or between the naming of a new one's two files, leaves them. While a live run has a copy there, its
// attached files may have their name before the backup has its own: they stay until a later start.
void removeOrphanSides(const QString &dir)
{
    const QString suffix = AttachmentStore::pathFor({});
    const QFileInfoList files = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden);
    if (std::any_of(files.cbegin(), files.cend(), [&dir](const QFileInfo &file) {
            return file.fileName().contains(QLatin1String(".orx-part")) && madeByRunBeside(file.fileName(), dir);
        }))
        return;
    const QString sideEnd = QStringLiteral(".orx") + suffix;
    for (const QFileInfo &side : files) {
        if (side.fileName().endsWith(sideEnd, Qt::CaseInsensitive)
            && !QFileInfo::exists(side.absoluteFilePath().chopped(suffix.size())))
            QFile::remove(side.absoluteFilePath());
    }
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

} // namespace

OpResult CompanyRegistry::writeBackup(const Database &db, const QString &dir, const QList<BackupEntry> &existing,
                                      QString *written, QString *filesProblem, bool *writtenFiles)
{
    QString temp;
    const OpResult copied = companycopy::writeTemp(db, dir, &temp);
    if (!copied.ok())
        return copied;
    const QString problem = copyFilesBeside(db, temp);
    if (!problem.isEmpty() && !filesProblem) {
        removeBackupTemp(temp);
        return fail(problem);
    }
    if (filesProblem)
        *filesProblem = problem;
    companyfiles::step("backup files copied");
    if (!placeBackup(temp, dir, QFileInfo(db.path()).completeBaseName(), existing, written, writtenFiles)) {
        removeBackupTemp(temp);
        return fail(QStringLiteral("Архивът не може да получи име в папката %1.").arg(QDir::toNativeSeparators(dir)));
    }
    return {};
}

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
    if (const QString refusal = CompanyService::firstUserRefusal(user); !refusal.isEmpty())
        return fail(refusal);
    if (year < 2000 || year > 2100)
        return fail(QStringLiteral("Невалидна финансова година."));
    if (const QString refusal = companyfiles::runFilesRefusal(); !refusal.isEmpty())
        return fail(refusal);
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
    QString candidate = companyfiles::numberedName(dir.absolutePath(), slug, 1);
    for (int counter = 2; companyfiles::nameTaken(candidate); ++counter) {
        if (QFileInfo(candidate).isSymLink())
            return fail(QStringLiteral("Името %1 в папката на фирмите е връзка към друг файл. Фирмата не е създадена.")
                            .arg(QFileInfo(candidate).fileName()));
        candidate = companyfiles::numberedName(dir.absolutePath(), slug, counter);
    }

    // The company is made whole in a temporary file that takes its name only at the end.
    const QString temp = companyfiles::creationTemp(candidate);
    // A start beside leaves the run's prepared files while it holds its mark there.
    markRunIn(dir.absolutePath());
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
    // Matched by its literal name: a wildcard would read brackets in the name as a set of letters and
    // ignore case, so another file's backups could be taken for this one's.
#if defined(Q_OS_WIN)
    constexpr Qt::CaseSensitivity nameCase = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity nameCase = Qt::CaseSensitive;
#endif
    const QString prefix = base + QLatin1Char('-');
    const QFileInfoList files = QDir(backupsFolder()).entryInfoList({QStringLiteral("*.orx")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &file : files) {
        if (!file.fileName().startsWith(prefix, nameCase) || !file.fileName().endsWith(QStringLiteral(".orx"), nameCase))
            continue;
        QString remainder = file.completeBaseName().mid(base.size() + 1);
        int schema = 0;
        const QRegularExpressionMatch m = upgrade.match(remainder);
        if (m.hasMatch()) {
            schema = m.captured(1).toInt(); // 0 when the digits do not fit
            remainder = m.captured(2);
        }
        const QDateTime created = QDateTime::fromString(remainder, backupstamps::Format);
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
    // The copy is checked before it is named, against the file as it is after the copying: a change that another
    // connection saved meanwhile is no fault of the copy, which is then made again.
    const auto dataVersion = [&db] { return db.scalar(QStringLiteral("PRAGMA data_version")).toLongLong(); };
    const QString dir = backupsFolder();
    QString temp;
    for (int attempt = 1;; ++attempt) {
        const qint64 before = dataVersion();
        const OpResult written = companycopy::writeTemp(db, dir, &temp);
        if (!written.ok())
            return written;
        companyfiles::step("backup written");
        const OpResult checked = verifyBackup(temp, &db);
        if (checked.ok())
            break;
        removeBackupTemp(temp);
        if (attempt == CopyAttempts || dataVersion() == before)
            return fail(
                QStringLiteral("Архивът беше създаден, но не мина проверката и е изтрит: %1").arg(checked.error));
    }
    // The attached files beside it, under the name its own side file has, which its naming finds free with its own.
    const QString filesProblem = copyFilesBeside(db, temp);
    companyfiles::step("backup files copied");
    QString target;
    if (!placeBackup(temp, dir, QFileInfo(db.path()).completeBaseName(), backups(db.path()), &target)) {
        removeBackupTemp(temp);
        return fail(QStringLiteral("Архивът не може да получи име в папката %1.").arg(QDir::toNativeSeparators(dir)));
    }
    if (filesError)
        *filesError = filesProblem;
    // The new backup stays; those stamped past the clock (set ahead when they were made) count after the others.
    QList<BackupEntry> kept = backups(db.path());
    backupstamps::newestFirst(kept, backupClock());
    int regular = 1;
    for (const BackupEntry &entry : std::as_const(kept)) {
        if (entry.schema != 0 || entry.path == target || ++regular <= keep)
            continue;
        QFile::remove(entry.path);
        companyfiles::step("old backup removed");
        QFile::remove(AttachmentStore::pathFor(entry.path));
    }
    removeOrphanSides(dir);
    return {};
}

OpResult CompanyRegistry::carryErasures(const Database &company, const QString &copyPath, const QString &user,
                                        QStringList *erased, qsizetype *destroyedFiles)
{
    try {
        const auto copy = Database::open(copyPath, Database::DamageCheck::Later, Database::UpgradeCopy::Skipped);
        const OpResult carried = GdprService{*copy, user}.takeErasuresFrom(company, erased);
        if (!carried.ok())
            return fail(QStringLiteral("Личните данни, заличени след архива, не могат да бъдат заличени и в данните от "
                                       "него: %1")
                            .arg(carried.error));
        // Nor do the attached files destroyed since at the end of their keeping.
        const OpResult destroyed = AttachmentService{*copy, user}.takeDestructionsFrom(company);
        if (!destroyed.ok())
            return fail(QStringLiteral("Прикачените файлове, унищожени след архива, не могат да бъдат унищожени и в "
                                       "данните от него: %1")
                            .arg(destroyed.error));
        if (destroyedFiles)
            *destroyedFiles += destroyed.id;
        if (!GdprService::truncateLog(*copy, 0))
            return fail(QStringLiteral("Данните от архива не могат да бъдат подготвени: журналът на копието се чете "
                                       "от друга програма."));
    } catch (const DbError &e) {
        return fail(QStringLiteral("Архивът не може да бъде отворен: %1").arg(e.message));
    }
    return {};
}

OpResult CompanyRegistry::carrySameCompanyErasures(const Database &open, const QString &copyPath, const QString &user,
                                                   QStringList *erased) const
{
    const QString openFile = QFileInfo(open.path()).canonicalFilePath();
    // The company file being opened takes them over its own connection.
    const bool intoOpen = QFileInfo(copyPath).canonicalFilePath() == openFile;
    const auto carry = [&](const Database &from) {
        return intoOpen ? carryIntoOpen(from, open, user, erased) : carryErasures(from, copyPath, user, erased);
    };
    try {
        if (!intoOpen && sameCompany(open, copyPath)) {
            const OpResult carried = carry(open);
            if (!carried.ok())
                return carried;
        }
    } catch (const DbError &e) {
        return fail(e.message);
    }
    // The folder's company files, and the company's newest backup, which keeps the erasures made before it also when
    // the company file cannot be read (an older one keeps no more): a run's parts (".orx-part", "-restore…") are not
    // named so. The newest is the one whose name bears the latest stamp of its making: a file's time tells when it
    // was copied there, and an old backup copied back by hand would pass for the newest. With every stamp past the
    // clock (a clock set back since), still the latest stamp.
    const QFileInfoList files =
        QDir(folder_).entryInfoList({QStringLiteral("*.orx")}, QDir::Files | QDir::Hidden, QDir::Name);
    QFileInfoList backups =
        QDir(backupsFolder()).entryInfoList({QStringLiteral("*.orx")}, QDir::Files | QDir::Hidden, QDir::Name);
    backupstamps::newestFirst(backups, backupClock());
    const QFileInfoList all = files + backups;
    // The copy the opening made before upgrading the file is the file as it was, not the newest backup; an earlier
    // opening's copy is the file it upgraded, an older one put back maybe, so the search goes on to a regular backup.
    const QString ownCopy = QFileInfo(open.upgradeBackupPath()).canonicalFilePath();
    static const QRegularExpression upgradeCopyName(QStringLiteral("-schema\\d+-\\d{8}-\\d{6}$"));
    bool backupRead = false;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QFileInfo &file = all.at(i);
        const bool backup = i >= files.size();
        if (file.canonicalFilePath() == openFile || (backup && (backupRead || file.canonicalFilePath() == ownCopy)))
            continue;
        std::unique_ptr<Database> other;
        try {
            other = Database::openReadOnly(file.absoluteFilePath());
            // Read only as a file the program would open: no view or trigger of its own runs on the reading.
            const int version = other->schemaVersion();
            if (const QString refusal = version > 0 ? schemacheck::foreignObjects(*other, version) : QString();
                !refusal.isEmpty()) {
                qWarning("The erasures of %s are not read: %s", qUtf8Printable(file.absoluteFilePath()),
                         qUtf8Printable(refusal));
                continue;
            }
            if (backup) {
                if (!sameCompany(*other, copyPath))
                    continue;
                backupRead = !upgradeCopyName.match(file.completeBaseName()).hasMatch();
            }
            if (!other->scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM erasures)")).toBool()
                || (!backup && !sameCompany(*other, copyPath)))
                continue;
        } catch (const DbError &) {
            continue;
        }
        const OpResult carried = carry(*other);
        if (!carried.ok())
            return carried;
    }
    return {};
}

OpResult CompanyRegistry::carryIntoOpen(const Database &from, const Database &open, const QString &user,
                                        QStringList *erased)
{
    const GdprService gdpr{open, user};
    const OpResult carried = gdpr.takeErasuresFrom(from, erased, GdprService::CarriedLog::ByEmptyLog);
    if (!carried.ok())
        return fail(QStringLiteral("Личните данни, заличени в друг файл на фирмата, не могат да бъдат заличени и в "
                                   "този: %1")
                        .arg(carried.error));
    // The values overwritten leave the log at once; while another program reads it, once it is next emptied.
    if (carried.id > 0 && !gdpr.emptyLog(OpenLogWaitMs).ok())
        qWarning("The log of %s keeps erased values for a later emptying", qUtf8Printable(open.path()));
    return {};
}

QString CompanyRegistry::erasedNotice(const QStringList &erased)
{
    if (erased.isEmpty())
        return {};
    return QStringLiteral("Личните данни, заличени след създаването му, са заличени и в него: %1.")
        .arg(erased.join(QStringLiteral(", ")));
}

bool CompanyRegistry::sameCompany(const Database &company, const QString &copyPath)
{
    const auto copy = Database::openReadOnly(copyPath);
    // The columns that nothing changes, an erasure neither.
    QVariantList first;
    copy->each(QStringLiteral("SELECT id, ts, user_name, COALESCE(entity, ''), COALESCE(entity_id, 0) FROM audit_log "
                              "ORDER BY id LIMIT 1"),
               {}, [&](const SqlRow &r) { first = {r.integer(0), r.text(1), r.text(2), r.text(3), r.integer(4)}; });
    return !first.isEmpty()
           && company
                  .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM audit_log WHERE id = ? AND ts = ? AND user_name "
                                         "= ? AND COALESCE(entity, '') = ? AND COALESCE(entity_id, 0) = ?)"),
                          first)
                  .toBool();
}

QStringList CompanyRegistry::filesWithoutContent(const QString &companyPath)
{
    return filesWithoutContent(companyPath, AttachmentStore::ofFile(companyPath).keys());
}

QStringList CompanyRegistry::filesWithoutContent(const QString &companyPath, const QSet<QString> &present)
{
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

QStringList CompanyRegistry::recoverInterrupted() const
{
    const QStringList recovered = companyfiles::recover(folder_);
    // The files for the user that killed runs placed with a company's record, settled by it: the company file keeps
    // what a start needs, also after a reboot emptied the temporary folder. Only a company file marked as naming a
    // placing is opened, and none while a restore of a live run is to take its name; a mark whose company file is
    // gone goes.
    const QString markSuffix = QLatin1String(PlacingsMarkSuffix);
    for (const QFileInfo &mark : entriesNamed(folder_, {}, QStringLiteral(".orx") + markSuffix, QDir::Files | QDir::Hidden)) {
        const QString company = mark.absoluteFilePath().chopped(markSuffix.size());
        if (restorePending(company))
            continue;
        if (QFileInfo::exists(company))
            settlePlacings(company);
        else
            QFile::remove(mark.absoluteFilePath());
    }
    // A copy broken off before it took its name, with the copy of its attached files; a live run's copies and parts
    // stay, known by the tag in their names.
    const QString sideSuffix = companycopy::TempSuffix + AttachmentStore::pathFor({});
    for (const QString &dir : {folder_, backupsFolder()}) {
        const QFileInfoList parts = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden);
        for (const QFileInfo &part : parts) {
            if ((part.fileName().endsWith(companycopy::TempSuffix) || part.fileName().endsWith(sideSuffix))
                && !madeByRunBeside(part.fileName(), dir))
                QFile::remove(part.absoluteFilePath());
        }
    }
    // The attached files of a backup broken off before it took its name, or while it was removed.
    removeOrphanSides(backupsFolder());
    companyfiles::removeOrphanLogs(backupsFolder());
    // The marks there of runs that are gone (the companies folder's go with its kept folders: removeStaleRunFiles).
    removeStaleMarks(backupsFolder());
    return recovered;
}

QString CompanyRegistry::targetRefusal(const QString &path, const QString &openCompany) const
{
    const QFileInfo target(path);
    // A name nothing has yet replaces nothing.
    if (path.isEmpty() || !target.exists())
        return {};
    // The name itself and, for a link, what it leads to: a writer may replace either.
    QStringList forms{target.canonicalFilePath()};
    const QString located = QDir(QFileInfo(target.absolutePath()).canonicalFilePath()).filePath(target.fileName());
    if (!forms.contains(located))
        forms << located;
    const QString shown = QDir::toNativeSeparators(path);
    const auto is = [&](const QString &other) {
        const QFileInfo file(other);
        return file.exists() && (forms.contains(file.canonicalFilePath()) || forms.contains(file.absoluteFilePath()));
    };
    const QStringList companions{QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};
    if (!openCompany.isEmpty()) {
        const QString company = QFileInfo(openCompany).absoluteFilePath();
        const QString side = AttachmentStore::pathFor(company);
        for (const QString &companion : companions) {
            if (is(company + companion))
                return QStringLiteral("„%1“ е файлът на отворената фирма и не може да бъде заменен. Изберете друго име "
                                      "или друга папка.")
                    .arg(shown);
            if (is(side + companion))
                return QStringLiteral("„%1“ пази прикачените файлове на отворената фирма и не може да бъде заменен. "
                                      "Изберете друго име или друга папка.")
                    .arg(shown);
        }
    }
    // The company files of the list and the backups, each with the files beside it ("-files", logs, a restore's).
    const QString companies = QFileInfo(folder_).canonicalFilePath();
    const QString backups = QFileInfo(backupsFolder()).canonicalFilePath();
    for (const QString &form : std::as_const(forms)) {
        const QFileInfo file(form);
        if (!file.fileName().contains(Extension, Qt::CaseInsensitive))
            continue;
        if (!companies.isEmpty() && file.path() == companies)
            return QStringLiteral("„%1“ е фирмен файл от списъка с фирми и не може да бъде заменен. Изберете друго "
                                  "име или друга папка.")
                .arg(shown);
        if (!backups.isEmpty() && file.path() == backups)
            return QStringLiteral("„%1“ е архив на фирма и не може да бъде заменен. Изберете друго име или друга папка.")
                .arg(shown);
    }
    return {};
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
