// AppController: the backups of the open company, their check and the restore from one.

#include "app/appcontroller.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/plural.h"
#include "services/backupstamps.h"
#include "services/companyregistry.h"
#include "services/settings.h"
#include "services/support.h"

#include <QFileInfo>
#include <QThread>

using namespace tuvel;

namespace {

// Regular backups kept per company file.
constexpr int BackupsKept = 10;

const QString BackupText = QStringLiteral("Архивиране на фирмата…");
const QString BackupRunning = QStringLiteral("Архивът на фирмата още се създава. Опитайте отново, когато приключи.");
const QString VerifyText = QStringLiteral("Проверка на архивите…");
const QString VerifyRunning = QStringLiteral("Архивите още се проверяват. Опитайте отново, когато проверката приключи.");
const QString RestoreText = QStringLiteral("Възстановяване от архив…");
const QString RestoreRunning = QStringLiteral("Фирмата още се възстановява от архив. Опитайте отново, когато приключи.");

// The question before a restore that leaves the files without their content.
QString withoutContentQuestion(const QStringList &names)
{
    // "N прикачени файла: names" split at its colon, the count in the sentence and the names after it.
    const QString named = CompanyRegistry::namedFiles(names);
    const qsizetype colon = named.indexOf(QStringLiteral(": "));
    return QStringLiteral("Архивът няма годно копие на съдържанието на %1, а сегашната фирма също не го пази: %2. "
                          "Записите им ще бъдат възстановени, но самите файлове няма да се отварят. Да бъде ли "
                          "възстановен архивът без тях?")
        .arg(named.left(colon), named.mid(colon + 2));
}

} // namespace

bool AppController::backupIfDue(const QDateTime &now)
{
    // A check would read a copy while it is written, a restore swaps the file.
    if (!db_ || companiesFolder.isEmpty() || !signedIn_ || backupWorker_ || verifyWorker_ || restoring_)
        return false;
    try {
        const int hours = CompanyRegistry::backupIntervalHours(*db_);
        if (hours < 1)
            return false;
        const qint64 auditId = db_->scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM audit_log")).toLongLong();
        if (auditId == lastBackupAuditId_)
            return false;
        const CompanyRegistry registry(companiesFolder);
        for (const BackupEntry &entry : registry.backups(db_->path())) {
            // Newest first: the first regular copy is the latest; one stamped past the clock (a clock set ahead
            // when it was made) tells nothing of when.
            if (entry.schema != 0 || !backupstamps::accepted(QFileInfo(entry.path), now).isValid())
                continue;
            if (entry.created.secsTo(now) < qint64(hours) * 3600)
                return false;
            break;
        }
        return startBackup([this, auditId](const OpResult &made) {
            if (!made.ok()) {
                notifyError(QStringLiteral("Архивът по график не беше създаден: %1").arg(made.error));
                return;
            }
            lastBackupAuditId_ = auditId;
            emit documentsChanged();
        });
    } catch (const DbError &e) {
        qWarning("Scheduled backup failed: %s", qUtf8Printable(e.message));
        return false;
    }
}

bool AppController::startBackup(const std::function<void(const OpResult &)> &done)
{
    if (backupWorker_)
        return false;
    const QString companyPath = db_->path();
    const QString folder = companiesFolder;
    const auto finish = [this, companyPath, done](const OpResult &made, const QString &filesError) {
        if (db_ && db_->path() == companyPath) {
            done(made);
            if (made.ok() && !filesError.isEmpty())
                notifyError(QStringLiteral("Архивът е създаден без прикачените файлове: %1").arg(filesError));
        } else if (!made.ok()) {
            qWarning("Backup failed: %s", qUtf8Printable(made.error));
        }
        emit backupFinished(made.ok());
    };
    // A company in memory has no other connection to copy it through.
    if (companyPath == QLatin1String(":memory:")) {
        QString filesError;
        const OpResult made = CompanyRegistry(folder).autoBackup(*db_, BackupsKept, &filesError);
        finish(made, filesError);
        return true;
    }
    const auto made = std::make_shared<OpResult>();
    const auto filesError = std::make_shared<QString>();
    // The status bar keeps a job it already shows.
    const quint64 line = claimJobLine(BackupText);
    runBeside(backupWorker_, [made, filesError, companyPath, folder] {
        try {
            // VACUUM INTO only reads the file.
            const std::unique_ptr<Database> db = Database::openReadOnly(companyPath);
            *made = CompanyRegistry(folder).autoBackup(*db, BackupsKept, filesError.get());
        } catch (const DbError &e) {
            *made = fail(e.message);
        }
    }, [this, made, filesError, finish, line] {
        releaseJobLine(line);
        finish(*made, *filesError);
    });
    return true;
}

void AppController::backupOnClose() const
{
    if (!db_ || companiesFolder.isEmpty())
        return;
    // A backup still being written could bear the same name; a check still running reads the copies it may drop.
    if (backupWorker_)
        backupWorker_->wait();
    if (verifyWorker_)
        verifyWorker_->wait();
    try {
        if (!SettingsService(*db_, userName_).isOn(QStringLiteral("backup_on_close"), false))
            return;
        QString filesError;
        const OpResult made = CompanyRegistry(companiesFolder).autoBackup(*db_, BackupsKept, &filesError);
        if (!made.ok())
            qWarning("Backup failed: %s", qUtf8Printable(made.error));
        else if (!filesError.isEmpty())
            qWarning("Backup without the attached files: %s", qUtf8Printable(filesError));
    } catch (const DbError &e) {
        qWarning("Backup failed: %s", qUtf8Printable(e.message));
    }
}

bool AppController::backupNow()
{
    if (!db_ || companiesFolder.isEmpty())
        return false;
    // A copy of the whole company file, as the sealed archive: only for those who may restore one.
    if (const QString refusal = access::denied(*db_, userName_, rights::AdminBackup); !refusal.isEmpty()) {
        notifyError(refusal);
        return false;
    }
    const QString busy = backupsBusy();
    if (!busy.isEmpty()) {
        notifyError(busy);
        return false;
    }
    return startBackup([this](const OpResult &made) {
        if (!made.ok()) {
            notifyError(QStringLiteral("Архивът не е създаден: %1").arg(made.error));
            return;
        }
        notify(QStringLiteral("Архивът е създаден."));
        emit documentsChanged();
    });
}

QString AppController::backupsBusy() const
{
    if (restoring_)
        return RestoreRunning;
    if (backupWorker_)
        return BackupRunning;
    if (verifyWorker_)
        return VerifyRunning;
    return {};
}

// Each copy is checked read-only on a thread of its own, with its number in the status bar.
bool AppController::verifyBackups()
{
    if (!db_ || companiesFolder.isEmpty())
        return false;
    // A copy still being written would show as damaged.
    const QString busy = backupsBusy();
    if (!busy.isEmpty()) {
        notifyError(busy);
        return false;
    }
    const QList<BackupEntry> copies = CompanyRegistry(companiesFolder).backups(db_->path());
    if (copies.isEmpty()) {
        notify(QStringLiteral("Няма архиви за проверка."));
        emit backupsVerified(true);
        return true;
    }
    const QString companyPath = db_->path();
    const auto problems = std::make_shared<QStringList>();
    const qsizetype total = copies.size();
    const quint64 line = claimJobLine(VerifyText);
    runBeside(verifyWorker_, [this, copies, problems, total, line] {
        for (qsizetype i = 0; i < total; ++i) {
            QMetaObject::invokeMethod(
                this,
                [this, i, total, line] {
                    updateJobLine(line, QStringLiteral("%1 %2 от %3").arg(VerifyText).arg(i + 1).arg(total));
                },
                Qt::QueuedConnection);
            const BackupEntry &entry = copies.at(i);
            const OpResult checked = CompanyRegistry::verifyBackup(entry.path);
            // A regular backup is whole with the attached files that its records name; the copy kept from before an
            // upgrade goes with the side file as it is.
            const QString files =
                checked.ok() && entry.schema == 0 ? CompanyRegistry::verifyBackupFiles(entry.path) : QString();
            if (!checked.ok() || !files.isEmpty())
                *problems << QStringLiteral("%1: %2").arg(QFileInfo(entry.path).fileName(),
                                                          checked.ok() ? files : checked.error);
        }
    }, [this, problems, total, companyPath, line] {
        releaseJobLine(line);
        const bool sound = problems->isEmpty();
        // The outcome belongs to the company whose copies were checked.
        if (db_ && db_->path() == companyPath) {
            if (!sound)
                notifyError(QStringLiteral("Неизправни архиви (%1 от %2): %3")
                                .arg(problems->size())
                                .arg(total)
                                .arg(problems->join(QStringLiteral("; "))));
            else
                notify(nounFor(total, QStringLiteral("Проверен е 1 архив: изправен е."),
                               QStringLiteral("Проверени са %1 архива: всички са изправни.").arg(total)));
        }
        emit backupsVerified(sound);
    });
    return true;
}

// The archive is copied and checked (and upgraded when older) on a thread of its own while the window paints but
// takes no input; then the company file is swapped on that thread too and reopened on this one.
bool AppController::restoreBackup(const QString &backupPath, bool withoutContent)
{
    if (!db_ || companiesFolder.isEmpty())
        return false;
    if (!can(rights::AdminBackup)) {
        notifyError(QStringLiteral("Нямате право да възстановявате от архив."));
        return false;
    }
    // The copy being made holds the file open; a check reads the copies the restore adds to.
    const QString busy = backupsBusy();
    if (!busy.isEmpty()) {
        notifyError(busy);
        return false;
    }
    // Their connections to the file would keep it from being swapped.
    if (const QString working = workBesideRestore(); !working.isEmpty()) {
        notifyError(working);
        return false;
    }
    const QString file = db_->path();
    const QString folder = companiesFolder;
    const QString user = userName_;
    // The answer to the question goes on with the copy prepared before it.
    const bool kept = withoutContent && preparedFile_ == file && preparedBackup_ == backupPath
        && CompanyRegistry::restorePrepared(file);
    preparedFile_.clear();
    preparedBackup_.clear();
    const auto prepared = std::make_shared<OpResult>();
    const auto lacking = std::make_shared<QStringList>();
    const auto carried = std::make_shared<RestoreCarried>(kept ? preparedCarried_ : RestoreCarried());
    preparedCarried_ = {};
    restoring_ = true;
    // Restoring is not idleness: the session does not end meanwhile.
    const bool counting = idleTimer_.isActive();
    idleTimer_.stop();
    emit restoringChanged();
    setJobText(RestoreText);
    runBeside(restoreWorker_, [prepared, lacking, carried, file, folder, user, backupPath, kept] {
        if (!kept)
            *prepared = CompanyRegistry(folder).prepareRestore(file, user, backupPath, lacking.get(), &carried->erased,
                                                               &carried->destroyedFiles);
    }, [this, prepared, lacking, carried, file, backupPath, counting, withoutContent] {
        finishRestore(file, backupPath, *prepared, *lacking, withoutContent, *carried, [this, counting](bool restored) {
            restoring_ = false;
            if (jobText_ == RestoreText)
                setJobText(QString());
            if (counting && signedIn_)
                idleTimer_.start();
            emit restoringChanged();
            emit documentsChanged();
            emit restoreFinished(restored);
        });
    });
    return true;
}

// The backup of the current state, the checks and the swap of the company file run on the restore's thread with
// the company's connection, while the window still takes no input and holds no connection to write through.
void AppController::finishRestore(const QString &file, const QString &backupPath, const OpResult &prepared,
                                  const QStringList &withoutContent, bool consented, const RestoreCarried &carried,
                                  const std::function<void(bool)> &ended)
{
    if (!prepared.ok()) {
        // Nothing of the open company was touched.
        notifyError(QStringLiteral("Възстановяването не е извършено: %1").arg(prepared.error));
        ended(false);
        return;
    }
    if (!db_ || db_->path() != file) {
        CompanyRegistry::dropRestore(file);
        ended(false);
        return;
    }
    if (!withoutContent.isEmpty() && !consented) {
        // The prepared copy waits for the answer.
        preparedFile_ = file;
        preparedBackup_ = backupPath;
        preparedCarried_ = carried;
        emit restoreConsentNeeded(backupPath, withoutContentQuestion(withoutContent));
        ended(false);
        return;
    }
    // A work that began meanwhile holds the file open.
    if (const QString working = workBesideRestore(); !working.isEmpty()) {
        CompanyRegistry::dropRestore(file);
        notifyError(QStringLiteral("Възстановяването не е извършено: %1").arg(working));
        ended(false);
        return;
    }
    // The count of the notices reads the file over a connection of its own.
    if (noticesWorker_)
        noticesWorker_->wait();
    struct Swap {
        std::unique_ptr<Database> db;
        OpResult result;
        RestoreCarried carried;
    };
    const auto swap = std::make_shared<Swap>();
    swap->db = std::move(db_);
    swap->carried = carried;
    const QString user = userName_;
    const QString folder = companiesFolder;
    runBeside(restoreWorker_, [swap, folder, user, backupPath] {
        swap->result = CompanyRegistry(folder).finishRestore(std::move(swap->db), user, backupPath,
                                                             &swap->carried.erased, &swap->carried.destroyedFiles);
    }, [this, swap, file, backupPath, user, ended] {
        ended(reopenRestored(file, backupPath, user, swap->result, swap->carried));
    }, [swap](QThread *thread) { swap->db->moveToThread(thread); });
}

bool AppController::reopenRestored(const QString &file, const QString &backupPath, const QString &user,
                                   const OpResult &restored, const RestoreCarried &carried)
{
    // A restore whose side file could not be placed stays marked: the opening places it first, or keeps the
    // company closed and says why.
    const bool pending = !restored.ok() && CompanyRegistry::restorePending(file);
    openCompany(file, false);
    if (!restored.ok() && !(pending && db_)) {
        notifyError(pending ? QStringLiteral("Възстановяването не е довършено: %1").arg(lastError_)
                            : QStringLiteral("Възстановяването не е извършено: %1").arg(restored.error));
        return false;
    }
    if (!db_) {
        notifyError(QStringLiteral("Фирмата не може да бъде отворена: %1").arg(lastError_));
        return false;
    }
    try {
        writeAudit(*db_, user, QStringLiteral("Възстановяване от архив %1").arg(QFileInfo(backupPath).fileName()),
                   QString(), 0, QString());
    } catch (const DbError &e) {
        qWarning("Cannot write audit: %s", qUtf8Printable(e.message));
    }
    QString told = QStringLiteral("Фирмата е възстановена от архива.");
    if (!carried.erased.isEmpty())
        told += QStringLiteral(" Личните данни, заличени след създаването му, са заличени и във възстановените данни: "
                               "%1.")
                    .arg(carried.erased.join(QStringLiteral(", ")));
    if (carried.destroyedFiles > 0)
        told += QStringLiteral(" Прикачените файлове, унищожени след създаването му, са унищожени и във "
                               "възстановените данни: %1 %2.")
                    .arg(carried.destroyedFiles)
                    .arg(carried.destroyedFiles == 1 ? QStringLiteral("файл") : QStringLiteral("файла"));
    notify(told);
    return true;
}

QString AppController::workBesideRestore()
{
    if (statementsWorker_)
        return QStringLiteral("Извлеченията от папката още се внасят. Опитайте отново, когато приключи.");
    if (reportsWorker_)
        return QStringLiteral("Справките по график още се изпращат. Опитайте отново, когато приключи.");
    if (folderWorker_)
        return QStringLiteral("Наблюдаваната папка още се проверява. Опитайте отново, когато проверката приключи.");
    beside_.removeIf([](const Beside &work) { return !work.thread || work.thread->isFinished(); });
    for (const Beside &work : std::as_const(beside_)) {
        if (!work.brief) {
            QString line = work.line.trimmed();
            if (line.endsWith(QChar(0x2026)))
                line.chop(1);
            return QStringLiteral("Докато тече „%1“, фирмата не може да бъде възстановена. Опитайте отново, когато "
                                  "приключи.")
                .arg(line);
        }
    }
    // A view's build ends by itself in a moment.
    for (const Beside &work : std::as_const(beside_)) {
        if (work.thread)
            work.thread->wait();
    }
    beside_.clear();
    return {};
}

void AppController::besideStarted(QThread *thread, const QString &line, bool brief)
{
    beside_.removeIf([](const Beside &work) { return !work.thread || work.thread->isFinished(); });
    beside_.append(Beside{thread, line, brief});
}

void AppController::dropPreparedRestore()
{
    if (preparedFile_.isEmpty())
        return;
    CompanyRegistry::dropRestore(preparedFile_);
    preparedFile_.clear();
    preparedBackup_.clear();
    preparedCarried_ = {};
}
