// AppController: the instance, the open company and the input that keeps a session alive.
// The other members live in one source file per domain: appsession.cpp, appstatus.cpp, appsettings.cpp,
// appundo.cpp, appbackup.cpp and appjobs.cpp (the housekeeping).

#include "app/appcontroller.h"
#include "core/tempfiles.h"
#include "app/appcontroller_p.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/wholefile.h"
#include "services/attachments.h"
#include "services/company.h"
#include "services/companyregistry.h"
#include "services/preparedfiles.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QQmlEngine>
#include <QSettings>

#include <algorithm>
#include <chrono>
#include <utility>

using namespace tuvel;
using namespace tuvel::appcontrol;

namespace {

AppController *current = nullptr;

// How long closing a company waits for other readers of its log, when an erasure's values are still in it.
constexpr int CloseLogWaitMs = 500;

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
    clock = [] {
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count());
    };
    timeNow = [] { return QDateTime::currentDateTime(); };
    pageCheckTimer_.setSingleShot(true);
    connect(&pageCheckTimer_, &QTimer::timeout, this, &AppController::startPageCheckWhenDue);
    startHousekeeping();
    installMailRunner();
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

AppController::~AppController()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
    waitForTasks();
    // A thread that ended after the last turn of the loop is still held: its end, queued to this object, goes with it.
    for (QThread **worker : {&backupWorker_, &verifyWorker_, &restoreWorker_, &reportsWorker_, &statementsWorker_,
                             &folderWorker_, &noticesWorker_})
        delete std::exchange(*worker, nullptr);
    dropPreparedRestore();
    // The log of an erasure's values goes, and is recorded, before the company closes.
    emptyErasedLog(CloseLogWaitMs);
    db_.reset();
    if (current == this) {
        current = nullptr;
        setTargetGuard(nullptr);
    }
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
    if ((mailBusy_ || restoring_) && inputWhileSending(event))
        return true;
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

bool AppController::openCompany(const QString &path, bool createDemo)
{
    dropPreparedRestore();
    emptyErasedLog(CloseLogWaitMs);
    db_.reset();
    companyName_.clear();
    lastError_.clear();
    mailPassword_.clear();
    forgetUndo();
    return adoptCompany(openCompanyFile(path, createDemo));
}

OpenedCompany AppController::openCompanyFile(const QString &path, bool createDemo, Database::DamageCheck check,
                                             NamedFiles named)
{
    OpenedCompany opened;
    opened.path = path;
    try {
        // A restore broken off after its mark is placed to its end first: the company is not worked on before.
        if (const QString pending = CompanyRegistry::finishPendingRestore(path); !pending.isEmpty())
            throw DbError(pending);
        const QString node = CompanyRegistry::fileNode(path);
        opened.db = Database::open(path, check);
        if (const QString beside = CompanyRegistry::restoredBeside(path, node); !beside.isEmpty())
            throw DbError(beside);
        // What a killed run left of files placed with this company's records is settled by them first.
        if (!settlePlacings(*opened.db))
            qWarning("The placings of %s wait for a later opening", qUtf8Printable(path));
        const Database &db = *opened.db;
        const CompanyService company(db);
        if (!company.isInitialized()) {
            if (!createDemo)
                throw DbError(QStringLiteral("Файлът не съдържа фирма."));
            const OpResult demo = company.createDemo();
            // Another instance may have filled the same new file meanwhile: its company is opened.
            if (!demo.ok() && !company.isInitialized())
                throw DbError(demo.error);
        }
        opened.name = company.info().name;
        // A person erased in another file of the company in the folder does not come back with this one.
        const OpResult carried = CompanyRegistry(QFileInfo(path).absolutePath())
                                     .carrySameCompanyErasures(db, path, access::System, &opened.erased);
        if (!carried.ok())
            throw DbError(carried.error);
        // A destruction broken off after it was recorded left its content in the store.
        const OpResult leftovers = AttachmentService(db, {}).removeLeftovers();
        if (!leftovers.ok())
            qWarning("Cannot remove destroyed attachments: %s", qUtf8Printable(leftovers.error));
        // So did an erasure killed before it removed the files prepared for the person.
        for (const QString &left : removeErasedPreparedFiles(db, named))
            qWarning("Cannot remove a file prepared for an erased person: %s", qUtf8Printable(left));
        if (!db.upgradeBackupPath().isEmpty()) {
            writeAudit(db, QStringLiteral("Orvexa"),
                       QStringLiteral("Данните са обновени от схема %1 до %2; копие отпреди обновяването: %3")
                           .arg(db.upgradedFrom())
                           .arg(db.schemaVersion())
                           .arg(QFileInfo(db.upgradeBackupPath()).fileName()));
        }
    } catch (const DbError &e) {
        opened.db.reset();
        opened.name.clear();
        opened.error = e.message;
        qWarning("Cannot open company %s: %s", qUtf8Printable(path), qUtf8Printable(e.message));
    }
    return opened;
}

bool AppController::adoptCompany(OpenedCompany opened, Counting counting)
{
    pageCheckTimer_.stop();
    pageCheckDue_ = -1;
    db_ = std::move(opened.db);
    // The notices of the company before are not this one's.
    ++noticeRound_;
    noticesCountedAt_ = QDateTime();
    companyName_ = db_ ? opened.name : QString();
    lastError_ = opened.error;
    // No file written for the user takes the place of the company's files or of a backup.
    setTargetGuard([registry = CompanyRegistry(companiesFolder), company = db_ ? db_->path() : QString()](
                       const QString &path) { return registry.targetRefusal(path, company); });
    if (db_ && !QCoreApplication::organizationName().isEmpty()) {
        // Written only when it changes: every write syncs the settings file to the disk.
        QSettings settings;
        const QString file = QFileInfo(opened.path).absoluteFilePath();
        if (settings.value(QStringLiteral("lastCompany")).toString() != file)
            settings.setValue(QStringLiteral("lastCompany"), file);
    }
    // Told once the window shows: the start adopts its company before.
    if (db_ && !opened.erased.isEmpty()) {
        const QString told = QStringLiteral("Файлът „%1“ е отворен. %2")
                                 .arg(QFileInfo(opened.path).fileName(), CompanyRegistry::erasedNotice(opened.erased));
        QMetaObject::invokeMethod(this, [this, told] { notifyNotice(told); }, Qt::QueuedConnection);
    }
    startSession();
    // An erasure of a run before may have left its values in the log, when another program kept reading it.
    emptyErasedLog();
    emit companyChanged();
    readFigures(counting);
    return db_ != nullptr;
}

bool AppController::startPageCheckWhenDue()
{
    if (!db_ || pageCheckDue_ < 0)
        return false;
    const qint64 left = pageCheckDue_ - clock();
    if (left > 0) {
        pageCheckTimer_.start(int(std::min<qint64>(left, PageCheckDelayMs)));
        return false;
    }
    pageCheckTimer_.stop();
    db_->startDamageCheck();
    return true;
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
