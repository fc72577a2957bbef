// AppController: the backups of the open company, their check and the restore from one.

#include "app/appcontroller.h"

#include "core/access.h"
#include "core/audit.h"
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

} // namespace

bool AppController::backupIfDue(const QDateTime &now)
{
    if (!db_ || companiesFolder.isEmpty() || !signedIn_ || backupWorker_)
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
    const auto finish = [this, companyPath, done](const OpResult &made) {
        if (db_ && db_->path() == companyPath)
            done(made);
        else if (!made.ok())
            qWarning("Backup failed: %s", qUtf8Printable(made.error));
        emit backupFinished(made.ok());
    };
    // A company in memory has no other connection to copy it through.
    if (companyPath == QLatin1String(":memory:")) {
        finish(CompanyRegistry(folder).autoBackup(*db_, BackupsKept));
        return true;
    }
    const auto made = std::make_shared<OpResult>();
    // The status bar keeps a job it already shows.
    if (jobText_.isEmpty())
        setJobText(BackupText);
    backupWorker_ = QThread::create([made, companyPath, folder] {
        try {
            // VACUUM INTO only reads the file.
            const std::unique_ptr<Database> db = Database::openReadOnly(companyPath);
            *made = CompanyRegistry(folder).autoBackup(*db, BackupsKept);
        } catch (const DbError &e) {
            *made = fail(e.message);
        }
    });
    connect(backupWorker_, &QThread::finished, backupWorker_, &QObject::deleteLater);
    connect(backupWorker_, &QThread::finished, this, [this, made, finish] {
        backupWorker_ = nullptr;
        if (jobText_ == BackupText)
            setJobText(QString());
        finish(*made);
    });
    backupWorker_->start();
    return true;
}

void AppController::backupOnClose() const
{
    if (!db_ || companiesFolder.isEmpty())
        return;
    // A backup still being written could bear the same name.
    if (backupWorker_)
        backupWorker_->wait();
    try {
        if (!SettingsService(*db_, userName_).isOn(QStringLiteral("backup_on_close"), false))
            return;
        const OpResult made = CompanyRegistry(companiesFolder).autoBackup(*db_, BackupsKept);
        if (!made.ok())
            qWarning("Backup failed: %s", qUtf8Printable(made.error));
    } catch (const DbError &e) {
        qWarning("Backup failed: %s", qUtf8Printable(e.message));
    }
}

bool AppController::backupNow()
{
    if (!db_ || companiesFolder.isEmpty())
        return false;
    if (backupWorker_) {
        notifyError(BackupRunning);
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

bool AppController::verifyBackups()
{
    if (!db_ || companiesFolder.isEmpty())
        return false;
    const QList<BackupEntry> copies = CompanyRegistry(companiesFolder).backups(db_->path());
    QStringList problems;
    for (const BackupEntry &entry : copies) {
        const OpResult checked = CompanyRegistry::verifyBackup(entry.path);
        if (!checked.ok())
            problems << QStringLiteral("%1: %2").arg(QFileInfo(entry.path).fileName(), checked.error);
    }
    if (!problems.isEmpty()) {
        notifyError(QStringLiteral("Неизправни архиви (%1 от %2): %3")
                        .arg(problems.size())
                        .arg(copies.size())
                        .arg(problems.join(QStringLiteral("; "))));
        return false;
    }
    notify(copies.isEmpty() ? QStringLiteral("Няма архиви за проверка.")
                            : QStringLiteral("Проверени са %1 архива: всички са изправни.").arg(copies.size()));
    return true;
}

bool AppController::restoreBackup(const QString &backupPath)
{
    if (!db_ || companiesFolder.isEmpty())
        return false;
    if (!can(rights::AdminBackup)) {
        notifyError(QStringLiteral("Нямате право да възстановявате от архив."));
        return false;
    }
    // The copy being made holds the file open.
    if (backupWorker_) {
        notifyError(BackupRunning);
        return false;
    }
    const QString file = db_->path();
    const QString user = userName_;
    const OpResult restored = CompanyRegistry(companiesFolder).restore(std::move(db_), backupPath);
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
    emit documentsChanged();
    return restored.ok() && db_;
}
