// AppController: the backups of the open company, their check and the restore from one.

#include "app/appcontroller.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/plural.h"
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
            if (entry.schema != 0)
                continue;
            // Newest first: the first regular copy is the latest.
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
    if (jobText_.isEmpty())
        setJobText(BackupText);
    runBeside(backupWorker_, [made, filesError, companyPath, folder] {
        try {
            // VACUUM INTO only reads the file.
            const std::unique_ptr<Database> db = Database::openReadOnly(companyPath);
            *made = CompanyRegistry(folder).autoBackup(*db, BackupsKept, filesError.get());
        } catch (const DbError &e) {
            *made = fail(e.message);
        }
    }, [this, made, filesError, finish] {
        if (jobText_ == BackupText)
            setJobText(QString());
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
    setJobText(VerifyText);
    runBeside(verifyWorker_, [this, copies, problems, total] {
        for (qsizetype i = 0; i < total; ++i) {
            QMetaObject::invokeMethod(
                this,
                [this, i, total] {
                    if (verifyWorker_)
                        setJobText(QStringLiteral("%1 %2 от %3").arg(VerifyText).arg(i + 1).arg(total));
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
    }, [this, problems, total, companyPath] {
        if (jobText_.startsWith(VerifyText))
            setJobText(QString());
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
// takes no input; the company file is swapped and reopened on this thread at the end.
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
    if (statementsWorker_) {
        notifyError(QStringLiteral("Извлеченията от папката още се внасят. Опитайте отново, когато приключи."));
        return false;
    }
    if (reportsWorker_) {
        notifyError(QStringLiteral("Справките по график още се изпращат. Опитайте отново, когато приключи."));
        return false;
    }
    const QString file = db_->path();
    const QString folder = companiesFolder;
    const auto prepared = std::make_shared<OpResult>();
    const auto lacking = std::make_shared<QStringList>();
    restoring_ = true;
    // Restoring is not idleness: the session does not end meanwhile.
    const bool counting = idleTimer_.isActive();
    idleTimer_.stop();
    emit restoringChanged();
    setJobText(RestoreText);
    runBeside(restoreWorker_, [prepared, lacking, file, folder, backupPath] {
        *prepared = CompanyRegistry(folder).prepareRestore(file, backupPath, lacking.get());
    }, [this, prepared, lacking, file, backupPath, counting, withoutContent] {
        const bool restored = finishRestore(file, backupPath, *prepared, *lacking, withoutContent);
        restoring_ = false;
        if (jobText_ == RestoreText)
            setJobText(QString());
        if (counting && signedIn_)
            idleTimer_.start();
        emit restoringChanged();
        emit documentsChanged();
        emit restoreFinished(restored);
    });
    return true;
}

bool AppController::finishRestore(const QString &file, const QString &backupPath, const OpResult &prepared,
                                  const QStringList &withoutContent, bool consented)
{
    if (!prepared.ok()) {
        // Nothing of the open company was touched.
        notifyError(QStringLiteral("Възстановяването не е извършено: %1").arg(prepared.error));
        return false;
    }
    if (!db_ || db_->path() != file) {
        CompanyRegistry::dropRestore(file);
        return false;
    }
    if (!withoutContent.isEmpty() && !consented) {
        CompanyRegistry::dropRestore(file);
        emit restoreConsentNeeded(backupPath, withoutContentQuestion(withoutContent));
        return false;
    }
    const CompanyRegistry registry(companiesFolder);
    // The count of the notices reads the file over a connection of its own.
    if (noticesWorker_)
        noticesWorker_->wait();
    const QString user = userName_;
    const OpResult restored = registry.finishRestore(std::move(db_), backupPath);
    openCompany(file, false);
    if (!restored.ok()) {
        notifyError(QStringLiteral("Възстановяването не е извършено: %1").arg(restored.error));
    } else if (db_) {
        try {
            writeAudit(*db_, user,
                       QStringLiteral("Възстановяване от архив %1").arg(QFileInfo(backupPath).fileName()), QString(),
                       0, QString());
        } catch (const DbError &e) {
            qWarning("Cannot write audit: %s", qUtf8Printable(e.message));
        }
        notify(QStringLiteral("Фирмата е възстановена от архива."));
    } else {
        notifyError(QStringLiteral("Фирмата не може да бъде отворена: %1").arg(lastError_));
    }
    return restored.ok() && db_;
}
