#pragma once

// The one object of a working session: the open company file, the signed-in user with the user's rights, the
// figures of the status bar and the last document change that can be undone. QML reads it as the singleton `App`.
// The members live in one source file per domain; see appcontroller.cpp.

#include "core/database.h"
#include "services/preparedfiles.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

class QThread;

#include <functional>
#include <memory>

class QQmlEngine;
class QJSEngine;

// A company file opened and checked apart from the controller, on any thread; the controller adopts it.
struct OpenedCompany {
    QString path;
    // Null when the file could not be opened; `error` then says why.
    std::unique_ptr<tuvel::Database> db;
    QString name;
    QString error;
    // The persons erased as it opened, as they were in another file of the same company.
    QStringList erased;
};

class AppController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(bool isMac READ isMac CONSTANT)
    Q_PROPERTY(double pointsPerPixel READ pointsPerPixel CONSTANT)
    Q_PROPERTY(bool hasCompany READ hasCompany NOTIFY companyChanged)
    Q_PROPERTY(QString companyName READ companyName NOTIFY companyChanged)
    Q_PROPERTY(QString companyFile READ companyFile NOTIFY companyChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY companyChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY sessionChanged)
    Q_PROPERTY(QString userLogin READ userLogin NOTIFY sessionChanged)
    Q_PROPERTY(QString userRoleName READ userRoleName NOTIFY sessionChanged)
    Q_PROPERTY(bool needsSignIn READ needsSignIn NOTIFY sessionChanged)
    Q_PROPERTY(QStringList rights READ rights NOTIFY sessionChanged)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY sessionChanged)
    Q_PROPERTY(bool canClose READ canClose NOTIFY sessionChanged)
    Q_PROPERTY(bool canAdmin READ canAdmin NOTIFY sessionChanged)
    Q_PROPERTY(bool showBgn READ showBgn NOTIFY dataChanged)
    Q_PROPERTY(QString turnoverBgn READ turnoverBgn NOTIFY dataChanged)
    Q_PROPERTY(QString periodLabel READ periodLabel NOTIFY dataChanged)
    Q_PROPERTY(bool periodLocked READ periodLocked NOTIFY dataChanged)
    Q_PROPERTY(int draftCount READ draftCount NOTIFY dataChanged)
    // Whether the status bar shows the drafts and the period's turnovers: to a signed-in user who sees the journal.
    Q_PROPERTY(bool figuresShown READ figuresShown NOTIFY dataChanged)
    Q_PROPERTY(bool countsPending READ countsPending NOTIFY dataChanged)
    Q_PROPERTY(int noticeCount READ noticeCount NOTIFY dataChanged)
    Q_PROPERTY(QString undoLabel READ undoLabel NOTIFY undoChanged)
    Q_PROPERTY(bool highContrast READ highContrast NOTIFY accessibilityChanged)
    Q_PROPERTY(int zoom READ zoom NOTIFY accessibilityChanged)
    Q_PROPERTY(QUrl fileFolder READ fileFolder NOTIFY fileFolderChanged)
    Q_PROPERTY(QString turnoverDebit READ turnoverDebit NOTIFY dataChanged)
    Q_PROPERTY(QString turnoverCredit READ turnoverCredit NOTIFY dataChanged)
    Q_PROPERTY(QString difference READ difference NOTIFY dataChanged)
    Q_PROPERTY(bool mailBusy READ mailBusy NOTIFY mailBusyChanged)
    Q_PROPERTY(bool restoring READ restoring NOTIFY restoringChanged)
    // The progress of work running beside the window, shown in the status bar while it is not empty.
    Q_PROPERTY(QString jobText READ jobText WRITE setJobText NOTIFY jobTextChanged)

public:
    explicit AppController(QObject *parent = nullptr);
    ~AppController() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The single instance; null before the first construction and after its destruction.
    static AppController *instance();
    // The QML singleton factory: the instance stays owned by the program.
    static AppController *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // Null while no company is open.
    const tuvel::Database *database() const { return db_.get(); }
    // Opens a company file, filling an empty one with the demo company when asked; true when a company is open.
    bool openCompany(const QString &path, bool createDemo);
    // The opening itself, touching nothing of the controller: the start runs it on a thread of its own, and only
    // there asks again the prepared files named as out of reach.
    static OpenedCompany openCompanyFile(const QString &path, bool createDemo,
                                         tuvel::Database::DamageCheck check = tuvel::Database::DamageCheck::Now,
                                         tuvel::NamedFiles named = tuvel::NamedFiles::Left);
    // When the status bar's counts are read: the drafts and the period's turnover grow with the documents, and
    // the start reads them once the window has drawn the view it starts on.
    enum class Counting { Now, Later };
    // Makes an opened company the open one (on the controller's thread); true when a company is open. Counted
    // later, the drafts and the turnover are pending until `refresh`. The check of the file's pages, when its
    // opening left it for later, starts once the start has settled: `PageCheckDelayMs` after the counts are first
    // read.
    bool adoptCompany(OpenedCompany opened, Counting counting = Counting::Now);
    static constexpr int PageCheckDelayMs = 5000;
    // The milliseconds of a steady clock by which the check's delay is timed; a test sets its own.
    std::function<qint64()> clock;
    // The time of day the timers' own work is given (the housekeeping, the next look at the watched folder); a test
    // sets its own.
    std::function<QDateTime()> timeNow;
    // What the check's timer runs: starts the check left for later once its delay has passed on `clock`, else sets
    // the timer again for what is left of it; true when it started the check.
    bool startPageCheckWhenDue();
    // The remembered company file when it still exists inside the companies folder, else empty.
    static QString lastCompanyFile(const QString &companiesFolder);
    void startSession();
    void updateRights();
    // The session's name, login and role read again from the signed-in user's row: a save of the user's own row
    // (a new name, login or role) keeps the session that user's.
    void followUser();
    // After any change of data made through a service: the signed-in user, rights, status figures, then
    // `documentsChanged`.
    void documentsModified();
    // The last document change that can be undone: kind "draft" or "posted"; an id of 0 or less clears it.
    void rememberUndo(const QString &kind, qint64 documentId, const QString &label);
    void forgetUndo();
    // The backup the company asks for when the program quits.
    void backupOnClose() const;
    // Starts the scheduled backup of the housekeeping run beside the window when one is due; true when started.
    // `backupFinished` tells when it is over.
    bool backupIfDue(const QDateTime &now);
    // Starts taking the files of the company's watched folder into the inbox, as the user given (the system for the
    // timer's scan), at the moment given, beside the window; false when no folder is set or a scan still runs.
    // `folderScanned` tells when it is over, its outcome shown. A file is taken only once two looks a few seconds
    // apart found it the same: a scan that leaves files for the next look looks again `StillMs` later
    // (`folderLookDue`), up to `QuickLooks` times after a scan of the timer or the user; a file still changing
    // after that waits for the timer's next scan.
    bool scanWatchedFolder(const QString &user, const QDateTime &now = QDateTime::currentDateTime());
    // When the next look at the watched folder is due, on the clock its scan was given; invalid when none is.
    QDateTime folderLookDue() const { return folderLookTimer_.isActive() ? folderLookAt_ : QDateTime(); }
    static constexpr int QuickLooks = 12;
    // What that look's timer runs: the scan at `timeNow`, as the user of the scan before while signed in (else the
    // system). While a restore runs the look waits `StillMs` more. False when it does not start.
    bool lookAgainAtWatchedFolder();
    // Runs the housekeeping timer's jobs as they run at the moment given.
    void housekeep(const QDateTime &now);
    // Runs the housekeeping jobs of the program's end.
    void closing();
    // Empties the log of the company file of an erasure's values when one waits for it (`GdprService::emptyLog`),
    // waiting at most `waitMs` for other readers; while they keep it, tries again every few seconds without waiting.
    // Also when the company is opened and before it closes. True when none waits any more.
    bool emptyErasedLog(int waitMs = 0);
    // Starts mailing the report schedules due at the moment beside the window, each at most once a day in this run;
    // the number handed to the mailing, 0 while one still runs. `reportsMailed` tells when it is over.
    int sendDueReports(const QDateTime &now);
    // Runs the planned tasks due at the moment, each first marked as started; the number that succeeded.
    int runDueTasks(const QDateTime &now);
    // Waits for the backup, the check of the backups, the restore's copy, the mailing of the reports, the import
    // of the statement folder, the scan of the watched folder and the count of the notices when they run.
    void waitForTasks();
    // Starts the import of the statement folder beside the window; false while one still runs.
    bool importStatementFolder(const QDateTime &moment);
    // Work of the interface on a thread beside the window over a connection of its own to the company file (an
    // import, the attaching of files, a file written, the build of a heavy view), told before the thread starts;
    // `line` says what it does. A restore waits for a `brief` one (a read that ends by itself in a moment) and is
    // refused naming any other.
    void besideStarted(QThread *thread, const QString &line, bool brief);

    // The mail password of this run, held in memory only: set by a successful sending, dropped by a refused
    // sign-in, a change of the mail settings and the opening of a company.
    QString mailPassword() const { return mailPassword_; }
    void rememberMailPassword(const QString &password) { mailPassword_ = password; }
    // While a message is being sent the window paints but takes no input.
    bool mailBusy() const { return mailBusy_; }
    // While a backup is being restored the window paints but takes no input.
    bool restoring() const { return restoring_; }

    // The folder of company files, set by start-up.
    QString companiesFolder;

    QString version() const { return QStringLiteral("1.0.1"); }
    bool isMac() const;
    double pointsPerPixel() const;
    bool hasCompany() const { return db_ != nullptr; }
    QString companyName() const { return companyName_; }
    QString companyFile() const;
    QString lastError() const { return lastError_; }
    QString userName() const { return userName_; }
    QString userLogin() const { return userLogin_; }
    // Changes at every start of a session, sign-in and sign-out, not when the user's own row is saved: work
    // started in one session tells by it that the session has ended.
    quint64 sessionSerial() const { return sessionSerial_; }
    QString userRoleName() const;
    bool needsSignIn() const { return db_ && !signedIn_; }
    QStringList rights() const { return rights_; }
    bool canEdit() const;
    bool canClose() const;
    bool canAdmin() const;
    bool showBgn() const { return showBgn_; }
    QString turnoverBgn() const { return turnoverBgn_; }
    QString periodLabel() const { return periodLabel_; }
    // The first day of the current accounting period.
    QDate periodStart() const { return periodStart_; }
    // The last day of the current accounting period.
    QDate periodEnd() const { return periodStart_.addMonths(1).addDays(-1); }
    // The day a new document takes, made with a form or without: today, but never after the current period's last
    // day (`tuvel::workingDate` of core/periods.h). Every layer above asks it here.
    QDate workingDate() const;
    bool periodLocked() const { return periodLocked_; }
    int draftCount() const { return draftCount_; }
    bool figuresShown() const;
    bool countsPending() const { return countsPending_; }
    int noticeCount() const { return noticeCount_; }
    QString undoLabel() const { return undoLabel_; }
    bool highContrast() const;
    int zoom() const;
    QString turnoverDebit() const { return turnover_; }
    QString turnoverCredit() const { return turnover_; }
    QString difference() const { return difference_; }

    Q_INVOKABLE bool switchCompany(const QString &path);
    Q_INVOKABLE bool openLicense(const QString &file);
    // Starts the check of every backup of the company beside the window; false when refused. `backupsVerified`
    // tells when it is over, its outcome shown.
    Q_INVOKABLE bool verifyBackups();
    // Starts a backup beside the window; false when none could be started.
    Q_INVOKABLE bool backupNow();
    // Starts the restore of the company from one of its backups; false when refused. `restoreFinished` tells
    // when it is over, its outcome shown. A backup that would leave attached files without their content is
    // restored only `withoutContent`: else nothing changes and `restoreConsentNeeded` asks first, the archive's
    // prepared copy kept for the answer. Refused naming the work beside the window that keeps the file open.
    Q_INVOKABLE bool restoreBackup(const QString &backupPath, bool withoutContent = false);
    // Empty on success, else the refusal.
    Q_INVOKABLE QString signIn(const QString &login, const QString &password, const QString &code = QString());
    Q_INVOKABLE void signOut();
    Q_INVOKABLE bool can(const QString &right) const;
    // The user may enter documents in the module of the tab ("sales", "bank", …); false for a tab that enters none.
    Q_INVOKABLE bool canEnter(const QString &module) const;
    // Why the user may not enter documents in the module ("buy"): the refusal sentence of its entry right; empty
    // when the user may.
    Q_INVOKABLE QString enterRefusal(const QString &module) const;
    // Why the user may not do what needs every one of the rights: the refusal sentence naming each one the user
    // lacks; empty when the user holds them all.
    Q_INVOKABLE QString refusalOf(const QStringList &needed) const;
    Q_INVOKABLE QString undoQuestion() const;
    Q_INVOKABLE bool undoLast();
    Q_INVOKABLE void setAccessibility(bool highContrast, int zoomPercent);
    // Runs a planned task now, as the user asked it to.
    Q_INVOKABLE bool runTask(const QString &key, const QDateTime &when = QDateTime());
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void notify(const QString &text);
    Q_INVOKABLE void notifyError(const QString &text);
    // A notice that is neither a success nor an error: a feature still to come, nothing to do.
    Q_INVOKABLE void notifyNotice(const QString &text);
    Q_INVOKABLE QString shortcutLabel(const QString &sequence) const;
    // The folder the file dialogs start in: the last one used while it exists, else the home folder.
    QUrl fileFolder() const;
    // Remembers the folder of a chosen file, or a chosen folder itself.
    Q_INVOKABLE void rememberFile(const QUrl &file);
    // A file of that name in fileFolder; only the name counts, a path in it is dropped.
    Q_INVOKABLE QUrl fileInFolder(const QString &name) const;
    QString jobText() const { return jobText_; }
    // Sets the line over the works' own, until it is set empty.
    void setJobText(const QString &text);
    // The line of one work beside the window: the works' lines take turns, the one claimed first showing until it
    // ends, so that a work never takes another's line nor loses its own. The token changes (`updateJobLine`) or
    // clears (`releaseJobLine`) only its own line; 0 for an empty text.
    quint64 claimJobLine(const QString &text);
    void updateJobLine(quint64 token, const QString &text);
    void releaseJobLine(quint64 token) { updateJobLine(token, QString()); }

signals:
    void companyChanged();
    void sessionChanged();
    void dataChanged();
    void toastRequested(const QString &text, bool error);
    void noticeRequested(const QString &text);
    void documentsChanged();
    // The central bank's rates are to be downloaded for the task "rates": `planned` for its run on the schedule,
    // which stores them as the program itself; false for a run the user started, which takes the user's right.
    void ratesWanted(bool planned);
    // A planned task that ran beside the window ("statements") has recorded its run.
    void taskFinished(const QString &key, bool ok);
    // A backup started beside the window is over, its outcome shown.
    void backupFinished(bool made);
    // The check of the backups is over: whether every copy is sound.
    void backupsVerified(bool sound);
    // A restore from a backup is over: whether the company is the backup's now.
    void restoreFinished(bool restored);
    // The restore from the backup would leave the named attached files without content; the question tells which.
    void restoreConsentNeeded(const QString &backupPath, const QString &question);
    // The mailing of the due report schedules is over: the number sent.
    void reportsMailed(int sent);
    // A scan of the watched folder is over: the files that entered the inbox, new versions counted.
    void folderScanned(int taken);
    void undoChanged();
    void accessibilityChanged();
    void fileFolderChanged();
    void mailBusyChanged();
    void restoringChanged();
    void jobTextChanged();

private:
    // Shows the line set over the works', else the first work's still claimed.
    void showJobText();
    // A planned task run on its schedule (planned) or by the user.
    bool runTaskAs(const QString &key, const QDateTime &when, bool planned);
    void idleExpired();
    void startHousekeeping();
    // Makes every SMTP dialogue run off this thread while the window keeps painting.
    void installMailRunner();
    // The status figures, the counts among them when asked for; they are pending otherwise.
    void readFigures(Counting counting);
    // Runs `work` on a thread of its own, held in `slot` until it ends; `done` then runs on this thread, with
    // `slot` cleared first. `handOver` is given the thread before it starts (to hand it a connection).
    void runBeside(QThread *&slot, std::function<void()> work, std::function<void()> done,
                   const std::function<void(QThread *)> &handOver = {});
    // Starts the count of the notices on a thread of its own over a read-only connection; the status bar has it
    // when it comes. A company in memory is counted at once.
    void countNotices(const QDateTime &now);
    // Writes and checks a backup of the open company on a thread of its own over a read-only connection, with a
    // line in the status bar; `done` gets the outcome on this thread while the same company is open. False while
    // one runs.
    bool startBackup(const std::function<void(const tuvel::OpResult &)> &done);
    // Why the backups cannot be written, checked or restored now: a backup, a check or a restore runs. Empty
    // when they can.
    QString backupsBusy() const;
    // The end of a restore, the archive's copy prepared: the swap on the restore's thread with the company's
    // connection handed to it, then the reopening on this thread, the outcome shown. `ended` is told on this thread
    // whether the company is the backup's now.
    // What the company erased and destroyed since the backup, made in its copy: the persons erased, the number of
    // attached files destroyed.
    struct RestoreCarried {
        QStringList erased;
        qsizetype destroyedFiles = 0;
    };
    void finishRestore(const QString &file, const QString &backupPath, const tuvel::OpResult &prepared,
                       const QStringList &withoutContent, bool consented, const RestoreCarried &carried,
                       const std::function<void(bool)> &ended);
    // The reopening after the swap and its outcome shown: true when the company is the backup's now.
    bool reopenRestored(const QString &file, const QString &backupPath, const QString &user,
                        const tuvel::OpResult &restored, const RestoreCarried &carried);
    // Why a restore cannot swap the company file now: the work beside the window that still runs, named; empty when
    // none does. The brief ones are waited for.
    QString workBesideRestore();
    // Removes the archive's copy kept for the answer to the question before a restore, when there is one.
    void dropPreparedRestore();

    QTimer idleTimer_;
    QTimer housekeepingTimer_;
    QTimer pageCheckTimer_;
    // Tries again to empty the log of an erasure's values while other work reads the file.
    QTimer erasedLogTimer_;
    QTimer folderLookTimer_;
    // The next look at the watched folder: when, as whom, and in which company file.
    QDateTime folderLookAt_;
    QString folderLookUser_;
    QString folderLookCompany_;
    // The looks again since the last scan of the timer or the user, and whether the scan starting is one.
    int folderQuickLooks_ = 0;
    bool lookingAgain_ = false;

    // When the check of the file's pages is due on `clock`; -1 until the first counts of the company set it.
    qint64 pageCheckDue_ = -1;
    // The backup of the company while it is written on a thread of its own.
    QThread *backupWorker_ = nullptr;
    // The check of the backups while it runs on a thread of its own.
    QThread *verifyWorker_ = nullptr;
    // The copy and check of the archive being restored, then the swap of the company file, while they run on a
    // thread of their own.
    QThread *restoreWorker_ = nullptr;
    bool restoring_ = false;
    // The company file and the backup whose prepared copy waits for the answer to the question before the restore.
    QString preparedFile_;
    QString preparedBackup_;
    // What the company erased and destroyed since the backup, made in that copy.
    RestoreCarried preparedCarried_;
    // The work of the interface beside the window (`besideStarted`) while it runs.
    struct Beside {
        QPointer<QThread> thread;
        QString line;
        bool brief = false;
    };
    QList<Beside> beside_;
    // The mailing of the due report schedules while it runs on a thread of its own.
    QThread *reportsWorker_ = nullptr;
    // The import of the statement folder while it runs on a thread of its own.
    QThread *statementsWorker_ = nullptr;
    // The scan of the watched folder while it runs on a thread of its own.
    QThread *folderWorker_ = nullptr;
    // The count of the notices, worked out beside the window; a newer count or company drops what it gives.
    QThread *noticesWorker_ = nullptr;
    quint64 noticeRound_ = 0;
    // The day of the last mailing tried of each schedule, by the company file's path: every file numbers its
    // schedules from 1.
    QHash<QString, QHash<qint64, QDate>> reportDays_;
    qint64 lastBackupAuditId_ = -1;
    std::unique_ptr<tuvel::Database> db_;
    QString companyName_;
    QString lastError_;
    QString userName_;
    QString mailPassword_;
    bool mailBusy_ = false;
    QString userLogin_;
    QString userRole_;
    qint64 userId_ = 0; // the signed-in user's row; 0 for none
    quint64 sessionSerial_ = 0;
    QStringList rights_;
    bool signedIn_ = false;
    bool showBgn_ = false;
    QString turnoverBgn_;
    QString periodLabel_;
    QString jobText_;
    // The line set over the works' (`setJobText`), the works' lines in the order claimed, and the last token given.
    QString directJobText_;
    QList<QPair<quint64, QString>> jobLines_;
    quint64 jobLineTokens_ = 0;
    QDate periodStart_;
    bool periodLocked_ = false;
    int draftCount_ = 0;
    bool countsPending_ = false;
    int noticeCount_ = 0;
    QString undoKind_;
    QString undoLabel_;
    qint64 undoDocumentId_ = 0;
    QDateTime noticesCountedAt_;
    QString turnover_;
    QString difference_;
};
