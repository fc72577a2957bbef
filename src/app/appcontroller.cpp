#include "app/appcontroller.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/documentrepository.h"
#include "core/ledger.h"
#include "core/money.h"
#include "core/periods.h"
#include "core/posting.h"
#include "services/company.h"
#include "services/companyregistry.h"
#include "services/documents.h"
#include "services/security.h"
#include "services/settings.h"
#include "services/support.h"
#include "services/users.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QQmlEngine>
#include <QScreen>
#include <QSettings>
#include <QUrl>

#include <algorithm>
#include <stdexcept>

using namespace tuvel;

namespace {

AppController *current = nullptr;

constexpr int IdleMs = 900000;
constexpr int IdleMinutes = IdleMs / 60000;
constexpr int HousekeepingMs = 300000;
// The notice count builds the whole notice list: it is recounted at most this often.
constexpr qint64 NoticeAgeSeconds = 19;
// Regular backups kept per company file.
constexpr int BackupsKept = 10;

QString zeroText()
{
    return Money{}.toString();
}

bool allowedZoom(int percent)
{
    return percent == 115 || percent == 130 || percent == 150;
}

} // namespace

AppController::AppController(QObject *parent)
    : QObject(parent)
    , turnover_(zeroText())
    , difference_(zeroText())
{
    if (!current)
        current = this;
    idleTimer_.setParent(this);
    idleTimer_.setSingleShot(true);
    idleTimer_.setInterval(IdleMs);
    connect(&idleTimer_, &QTimer::timeout, this, &AppController::idleExpired);
    housekeepingTimer_.setParent(this);
    housekeepingTimer_.setInterval(HousekeepingMs);
    connect(&housekeepingTimer_, &QTimer::timeout, this, &AppController::housekeeping);
    housekeepingTimer_.start();
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

AppController::~AppController()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
    db_.reset();
    if (current == this)
        current = nullptr;
}

AppController *AppController::instance()
{
    return current;
}

AppController *AppController::create(QQmlEngine *, QJSEngine *)
{
    AppController *app = instance();
    if (app)
        QQmlEngine::setObjectOwnership(app, QQmlEngine::CppOwnership);
    return app;
}

bool AppController::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        if (signedIn_)
            idleTimer_.start();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// --- company -----------------------------------------------------------------------------------------------

bool AppController::openCompany(const QString &path, bool createDemo)
{
    db_.reset();
    companyName_.clear();
    lastError_.clear();
    mailPassword_.clear();
    undoKind_.clear();
    undoLabel_.clear();
    undoDocumentId_ = 0;
    emit undoChanged();

    std::unique_ptr<Database> db;
    try {
        db = Database::open(path);
        const CompanyService company(*db);
        if (!company.isInitialized()) {
            if (!createDemo)
                throw DbError(QStringLiteral("Файлът не съдържа фирма."));
            const OpResult demo = company.createDemo();
            // Another instance may have filled the same new file meanwhile: its company is opened.
            if (!demo.ok() && !company.isInitialized())
                throw DbError(demo.error);
        }
        companyName_ = company.info().name;
        if (!db->upgradeBackupPath().isEmpty()) {
            writeAudit(*db, QStringLiteral("Orvexa"),
                       QStringLiteral("Данните са обновени от схема %1 до %2; копие отпреди обновяването: %3")
                           .arg(db->upgradedFrom())
                           .arg(db->schemaVersion())
                           .arg(QFileInfo(db->upgradeBackupPath()).fileName()));
        }
        db_ = std::move(db);
        if (!QCoreApplication::organizationName().isEmpty())
            QSettings().setValue(QStringLiteral("lastCompany"), QFileInfo(path).absoluteFilePath());
    } catch (const DbError &e) {
        db.reset();
        db_.reset();
        companyName_.clear();
        lastError_ = e.message;
        qWarning("Cannot open company %s: %s", qUtf8Printable(path), qUtf8Printable(e.message));
    }
    startSession();
    emit companyChanged();
    refresh();
    return db_ != nullptr;
}

bool AppController::switchCompany(const QString &path)
{
    if (db_ && QFileInfo(path) == QFileInfo(db_->path())) {
        notify(QStringLiteral("Фирмата вече е отворена."));
        return true;
    }
    if (openCompany(path, false)) {
        notify(QStringLiteral("Отворена е фирма %1.").arg(companyName_));
        emit documentsChanged();
        return true;
    }
    notifyError(QStringLiteral("Фирмата не може да бъде отворена: %1").arg(lastError_));
    return false;
}

QString AppController::lastCompanyFile(const QString &companiesFolder)
{
    const QString remembered = QSettings().value(QStringLiteral("lastCompany")).toString();
    const QString folder = QFileInfo(companiesFolder).absoluteFilePath() + QLatin1Char('/');
    if (!remembered.isEmpty() && QFileInfo::exists(remembered) && remembered.startsWith(folder, Qt::CaseSensitive))
        return remembered;
    return {};
}

QString AppController::companyFile() const
{
    return db_ ? QFileInfo(db_->path()).fileName() : QString();
}

// --- session -----------------------------------------------------------------------------------------------

void AppController::startSession()
{
    signedIn_ = false;
    userName_.clear();
    userLogin_.clear();
    userRole_.clear();
    if (db_) {
        try {
            const UserService users(*db_, QString());
            if (!users.passwordsRequired()) {
                const QList<User> list = users.users();
                auto chosen = std::find_if(list.cbegin(), list.cend(), [](const User &u) {
                    return u.active && u.role == QLatin1String("chief_accountant");
                });
                if (chosen == list.cend())
                    chosen = std::find_if(list.cbegin(), list.cend(), [](const User &u) { return u.active; });
                if (chosen != list.cend()) {
                    userName_ = chosen->fullName;
                    userLogin_ = chosen->login;
                    userRole_ = chosen->role;
                } else {
                    userName_ = QStringLiteral("Администратор");
                }
                signedIn_ = true;
            }
        } catch (const DbError &e) {
            signedIn_ = false;
            userName_.clear();
            userLogin_.clear();
            userRole_.clear();
            qWarning("Cannot read users: %s", qUtf8Printable(e.message));
        }
    }
    if (signedIn_)
        idleTimer_.start();
    updateRights();
    emit sessionChanged();
}

QString AppController::signIn(const QString &login, const QString &password, const QString &code)
{
    if (!db_)
        return QStringLiteral("Няма отворена фирма.");
    try {
        const SignInResult result =
            UserService(*db_, QString()).signInWith(login, password, code, QDateTime::currentDateTime());
        if (!result.user)
            return result.error;
        userName_ = result.user->fullName;
        userLogin_ = result.user->login;
        userRole_ = result.user->role;
        signedIn_ = true;
        idleTimer_.start();
        updateRights();
        emit sessionChanged();
        emit documentsChanged();
        return {};
    } catch (const DbError &e) {
        return e.message;
    }
}

void AppController::signOut()
{
    bool required = false;
    if (db_) {
        try {
            required = UserService(*db_, QString()).passwordsRequired();
        } catch (const DbError &e) {
            notifyError(e.message);
            return;
        }
    }
    if (!required) {
        notify(QStringLiteral("Без пароли няма вход и изход. Задайте пароли във Файл › Потребители и права."));
        return;
    }
    // The session ends only after its end is on record; a storage error keeps it open and is shown.
    try {
        writeAudit(*db_, userName_, QStringLiteral("Изход от програмата"), QStringLiteral("user"), 0);
    } catch (const DbError &e) {
        notifyError(e.message);
        return;
    }
    signedIn_ = false;
    userName_.clear();
    userLogin_.clear();
    userRole_.clear();
    updateRights();
    emit sessionChanged();
}

void AppController::idleExpired()
{
    if (!db_ || !signedIn_)
        return;
    try {
        if (!UserService(*db_, QString()).passwordsRequired()
            || !SettingsService(*db_, userName_).isOn(QStringLiteral("auto_signout"), false))
            return;
    } catch (const DbError &) {
        return;
    }
    signOut();
    if (!signedIn_)
        notify(QStringLiteral("Изход след %1 минути без действие.").arg(IdleMinutes));
}

void AppController::updateRights()
{
    QStringList next;
    if (db_ && signedIn_) {
        try {
            next = access::rightsOfUser(*db_, userName_);
        } catch (const DbError &e) {
            next.clear();
            qWarning("Cannot read rights: %s", qUtf8Printable(e.message));
        }
    }
    if (next != rights_) {
        rights_ = next;
        emit sessionChanged();
    }
}

QString AppController::userRoleName() const
{
    if (!db_ || userRole_.isEmpty())
        return {};
    try {
        return access::roleName(*db_, userRole_);
    } catch (const DbError &) {
        return userRole_;
    }
}

bool AppController::can(const QString &right) const
{
    return rights_.contains(right, Qt::CaseSensitive);
}

bool AppController::canEdit() const
{
    return std::any_of(rights_.cbegin(), rights_.cend(),
                       [](const QString &r) { return r.endsWith(QLatin1String(".enter"), Qt::CaseSensitive); });
}

bool AppController::canClose() const
{
    return can(QStringLiteral("fs.close"));
}

bool AppController::canAdmin() const
{
    return can(QStringLiteral("admin.users")) || can(QStringLiteral("admin.settings"))
           || can(QStringLiteral("admin.company")) || can(QStringLiteral("nom.manage"));
}

void AppController::documentsModified()
{
    updateRights();
    refresh();
    emit documentsChanged();
}

// --- messages and settings -----------------------------------------------------------------------------------

void AppController::notify(const QString &text)
{
    emit toastRequested(text, false);
}

void AppController::notifyError(const QString &text)
{
    emit toastRequested(text, true);
}

bool AppController::isMac() const
{
#ifdef Q_OS_MACOS
    return true;
#else
    return false;
#endif
}

double AppController::pointsPerPixel() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 0.0;
    return dpi > 0 ? 72.0 / dpi : 0.75;
}

bool AppController::highContrast() const
{
    return QSettings().value(QStringLiteral("ui/highContrast"), false).toBool();
}

int AppController::zoom() const
{
    const int stored = QSettings().value(QStringLiteral("ui/zoom"), 100).toInt();
    return allowedZoom(stored) ? stored : 100;
}

void AppController::setAccessibility(bool highContrast, int zoomPercent)
{
    QSettings settings;
    settings.setValue(QStringLiteral("ui/highContrast"), highContrast);
    settings.setValue(QStringLiteral("ui/zoom"), allowedZoom(zoomPercent) ? zoomPercent : 100);
    emit accessibilityChanged();
}

QString AppController::shortcutLabel(const QString &sequence) const
{
    return QKeySequence::fromString(sequence, QKeySequence::NativeText)
        .toString(QKeySequence::NativeText)
        .replace(QLatin1Char('+'), QLatin1Char(' '));
}

// --- status figures ----------------------------------------------------------------------------------------

void AppController::refresh()
{
    const QDate today = QDate::currentDate();
    if (!db_) {
        periodLabel_ = today.toString(QStringLiteral("MM.yyyy"));
        periodStart_ = QDate(today.year(), today.month(), 1);
        periodLocked_ = false;
        draftCount_ = 0;
        noticeCount_ = 0;
        turnover_ = zeroText();
        difference_ = zeroText();
        emit dataChanged();
        return;
    }
    try {
        const Period period = PeriodService(*db_, userName_).currentPeriod(today);
        periodLabel_ = QStringLiteral("%1.%2").arg(period.month, 2, 10, QLatin1Char('0')).arg(period.year);
        periodStart_ = QDate(period.year, period.month, 1);
        periodLocked_ = period.closed;
        draftCount_ = DocumentRepository(*db_).draftCount(QDate(), QDate());
        if (signedIn_) {
            const QDateTime now = QDateTime::currentDateTime();
            if (!noticesCountedAt_.isValid() || noticesCountedAt_.secsTo(now) > NoticeAgeSeconds) {
                // The notices of the automation services join this count when they come.
                int count = 0;
                if (SecurityService{*db_, userName_}.diskNotice()
                    && SecurityService::diskEncryptionCached(-1).state == QLatin1String("off"))
                    ++count;
                noticeCount_ = count;
                noticesCountedAt_ = now;
            }
        }
        const Money turnover = Ledger(*db_).periodTurnover(periodStart_, periodStart_.addMonths(1).addDays(-1));
        turnover_ = turnover.toString();
        showBgn_ = SettingsService(*db_, userName_).isOn(QStringLiteral("show_bgn"), false);
        turnoverBgn_ = (turnover * *Decimal::parse(QStringLiteral("1.95583"))).toString();
    } catch (const DbError &e) {
        qWarning("Cannot read totals: %s", qUtf8Printable(e.message));
    } catch (const std::overflow_error &e) {
        // A turnover beyond what an amount holds: the figures keep what they had.
        qWarning("Cannot read totals: %s", e.what());
    }
    difference_ = zeroText();
    emit dataChanged();
}

// --- undo --------------------------------------------------------------------------------------------------

void AppController::rememberUndo(const QString &kind, qint64 documentId, const QString &label)
{
    undoKind_ = kind;
    undoDocumentId_ = documentId;
    undoLabel_ = documentId > 0 ? label : QString();
    emit undoChanged();
}

QString AppController::undoQuestion() const
{
    if (undoKind_ == QLatin1String("posted"))
        return QStringLiteral("%1 е осчетоводен и не се изтрива. Ще бъде сторниран с обратна статия с днешна дата.")
            .arg(undoLabel_);
    return {};
}

bool AppController::undoLast()
{
    if (!db_ || undoDocumentId_ < 1)
        return false;
    const QString kind = undoKind_;
    const QString label = undoLabel_;
    const qint64 id = undoDocumentId_;
    undoKind_.clear();
    undoLabel_.clear();
    undoDocumentId_ = 0;
    emit undoChanged();
    try {
        DocumentService documents(*db_, userName_,
                                  PostingAccounts{QStringLiteral("411"), QStringLiteral("401"), QStringLiteral("4531"),
                                                  QStringLiteral("4532")});
        const std::optional<Document> doc = DocumentRepository(*db_).load(id);
        if (!doc) {
            notifyError(QStringLiteral("%1 вече не съществува.").arg(label));
            return false;
        }
        const bool draft = kind == QLatin1String("draft");
        OpResult result;
        if (draft) {
            if (doc->posted) {
                notifyError(QStringLiteral("%1 междувременно е осчетоводен: сторнирайте го от „Операции“.").arg(label));
                return false;
            }
            result = documents.deleteDraft(id);
        } else {
            result = documents.storno(id, QDate::currentDate());
        }
        if (!result.ok()) {
            notifyError(result.error);
            return false;
        }
        updateRights();
        refresh();
        emit documentsChanged();
        notify(draft ? QStringLiteral("Отменено: черновата %1 е изтрита.").arg(label)
                     : QStringLiteral("Отменено: %1 е сторниран.").arg(label));
        return true;
    } catch (const DbError &e) {
        notifyError(e.message);
        return false;
    }
}

// --- housekeeping ------------------------------------------------------------------------------------------

void AppController::housekeeping()
{
    backupIfDue(QDateTime::currentDateTime());
}

bool AppController::backupIfDue(const QDateTime &now)
{
    if (!db_ || companiesFolder.isEmpty() || !signedIn_)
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
        const OpResult made = registry.autoBackup(*db_, BackupsKept);
        if (!made.ok()) {
            notifyError(QStringLiteral("Архивът по график не беше създаден: %1").arg(made.error));
            return false;
        }
        lastBackupAuditId_ = auditId;
        emit documentsChanged();
        return true;
    } catch (const DbError &e) {
        qWarning("Scheduled backup failed: %s", qUtf8Printable(e.message));
        return false;
    }
}

void AppController::backupOnClose() const
{
    if (!db_ || companiesFolder.isEmpty())
        return;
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
    OpResult made;
    try {
        made = CompanyRegistry(companiesFolder).autoBackup(*db_, BackupsKept);
    } catch (const DbError &e) {
        made = fail(e.message);
    }
    if (!made.ok()) {
        notifyError(QStringLiteral("Архивът не е създаден: %1").arg(made.error));
        return false;
    }
    notify(QStringLiteral("Архивът е създаден."));
    emit documentsChanged();
    return true;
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
    if (!can(QStringLiteral("admin.backup"))) {
        notifyError(QStringLiteral("Нямате право да възстановявате от архив."));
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

bool AppController::runTask(const QString &, const QDateTime &)
{
    return false;
}

bool AppController::openLicense(const QString &file)
{
    // Only the file name counts: a path cannot reach outside the licence texts.
    const QString name = QFileInfo(file).fileName();
    QFile source(QStringLiteral(":/licenses/") + name);
    if (name.isEmpty() || !source.open(QIODevice::ReadOnly)) {
        notifyError(QStringLiteral("Лицензът не е намерен."));
        return false;
    }
    const QByteArray text = source.readAll();
    const QDir folder(QDir::temp().filePath(QStringLiteral("Orvexa-licenses")));
    QString targetName = name;
    if (targetName.endsWith(QLatin1String(".md"), Qt::CaseSensitive))
        targetName = targetName.chopped(3) + QStringLiteral(".txt");
    const QString target = folder.filePath(targetName);
    QFile out(target);
    if (!folder.mkpath(QStringLiteral(".")) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || out.write(text) != text.size()) {
        notifyError(QStringLiteral("Лицензът не може да бъде записан в %1.").arg(QDir::toNativeSeparators(target)));
        return false;
    }
    out.close();
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(target))) {
        notifyError(QStringLiteral("Файлът е записан в %1.").arg(QDir::toNativeSeparators(target)));
        return false;
    }
    return true;
}
