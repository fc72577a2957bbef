/*
 * Carries an update from the version check to the start of the installer as a small state machine,
 * publishing its state and texts to the interface through change signals. Checks and downloads are
 * handed to the service, whose answers come back to the handlers connected in the constructor. The
 * offer kept from a successful check is what a later install downloads and what the finished file
 * is compared with. A counter raised by every install and every postponement lets the result of an
 * abandoned attempt be recognised and dropped.
 */
#include "ui/updater.h"

#include "app/desktoplinks.h"
#include "ui/serverssl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJSEngine>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <memory>

Updater::Updater(QObject *parent)
    : QObject(parent)
    , service_(new Update::Service(this))
{
    connect(service_, &Update::Service::checked, this, &Updater::onChecked);
    connect(service_, &Update::Service::progress, this, &Updater::onProgress);
    connect(service_, &Update::Service::downloaded, this, &Updater::onDownloaded);
}

Updater *Updater::instance()
{
    static Updater *one = new Updater(nullptr);
    return one;
}

Updater *Updater::create(QQmlEngine *, QJSEngine *)
{
    Updater *one = instance();
    // The one instance has no parent and is also handed out to C++ callers, so the QML engine must
    // not delete it.
    QJSEngine::setObjectOwnership(one, QJSEngine::CppOwnership);
    return one;
}

QString Updater::currentVersion() const
{
    return QCoreApplication::applicationVersion();
}

void Updater::setState(const QString &state, const QString &message)
{
    // Both fields are set before the signal, so a reader woken by it sees a matching pair; leaving
    // out the message clears an earlier error text.
    state_ = state;
    message_ = message;
    emit changed();
}

void Updater::setProgress(double progress, const QString &text)
{
    progress_ = progress;
    progressText_ = text;
    emit progressChanged();
}

void Updater::check(bool manual)
{
    // The service begins every check by cancelling what it runs, so a check let through here would
    // silently end a download.
    if (state_ == QLatin1String("checking") || state_ == QLatin1String("downloading"))
        return;
    // Set only past the guard: a silent check that comes during a manual one cannot mute its
    // answer.
    manual_ = manual;
    setState(QStringLiteral("checking"));
    service_->check(currentVersion());
}

void Updater::checkAtStart()
{
    QTimer::singleShot(startDelayMs, this, [this] { check(false); });
}

void Updater::install()
{
    // The offer outlives a failed download, so install can be called again from the error state
    // without a new check.
    if (!offer_.usable() || state_ == QLatin1String("downloading"))
        return;
    ++attempt_;
    setProgress(0, QStringLiteral("Свързване…"));
    setState(QStringLiteral("downloading"));
    service_->download(offer_, QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                                   .filePath(QStringLiteral("Orvexa-update")));
}

void Updater::later()
{
    // Cancelling the service does not reach a hash already being computed in the worker thread;
    // the raised counter makes its result be ignored.
    ++attempt_;
    service_->cancel();
    setState(offer_.usable() ? QStringLiteral("available") : QStringLiteral("idle"));
}

void Updater::onChecked(bool hasUpdate, const Update::Info &info, const QString &error)
{
    if (hasUpdate) {
        offer_ = info;
        setState(QStringLiteral("available"));
        emit updateAvailable();
        return;
    }
    setState(QStringLiteral("idle"));
    if (manual_)
        emit checkFinished(
            !error.isEmpty() ? error : QStringLiteral("Използвате най-новата версия (%1).").arg(currentVersion()),
            error.isEmpty());
}

void Updater::onProgress(qint64 received, qint64 total)
{
    // Qt gives -1 when the size is not known; zero is caught as well, since the code below divides
    // by the total.
    if (total <= 0) {
        setProgress(0, QStringLiteral("Изтегляне…"));
        return;
    }
    constexpr double Mib = 1048576.0;
    // For 5242880 of 20971520 bytes this gives 0.25 and the text shows 25%, 5.0 MB and 20.0 MB.
    // The percentage is an integer division, so it rounds down and reaches 100 only with the last
    // byte.
    setProgress(double(received) / double(total),
                QStringLiteral("Изтегляне: %1% (%2 MB от %3 MB)")
                    .arg(received * 100 / total)
                    .arg(double(received) / Mib, 0, 'f', 1)
                    .arg(double(total) / Mib, 0, 'f', 1));
}

void Updater::onDownloaded(bool ok, const QString &path, const QString &error)
{
    if (!ok) {
        setState(QStringLiteral("error"), error);
        return;
    }
    // The file on disk is checked once more just before it starts, off the interface thread: nothing that differs
    // from the offer ever runs.
    setProgress(progress_, QStringLiteral("Стартиране на инсталатора…"));
    // Shared by the worker, which writes it, and the finished handler, which reads it after the
    // work is done, so no lock is needed.
    auto hash = std::make_shared<QString>();
    QThread *worker = QThread::create([path, hash] { *hash = Update::fileSha256(path); });
    // The hash and the attempt number are copied now, so the comparison uses the offer this file
    // came from. The state stays "downloading" while hashing, which keeps check and install out;
    // only later can abandon it.
    connect(worker, &QThread::finished, this, [this, worker, path, hash, expected = offer_.sha256, attempt = attempt_] {
        worker->deleteLater();
        if (attempt != attempt_)
            return; // given up meanwhile; a new attempt owns the file
        // An unreadable file gives an empty hash, which differs from any real one and is refused
        // in the same way.
        if (*hash != expected)
            QFile::remove(path);
        if (*hash != expected) {
            setState(QStringLiteral("error"),
                     QStringLiteral("Изтегленият файл е повреден и няма да бъде инсталиран. Опитайте отново по-късно."));
            return;
        }
        launch(path);
    });
    worker->start();
}

void Updater::launch(const QString &path)
{
    if (tuvel::openQuietly(QUrl::fromLocalFile(path))) {
        // The function is copied into the timer, whose context is the application, so the quit
        // does not depend on this object.
        QTimer::singleShot(500, QCoreApplication::instance(), [quit = quitProgram] { quit(); });
        return;
    }
    setState(QStringLiteral("error"), QStringLiteral("Инсталаторът не се стартира: ") + path);
}

#ifdef TUVEL_UPDATE_TEST_HOOK
void Updater::showForTest(const QString &state, const QString &version, const QString &notes, const QString &message,
                          double progress, const QString &progressText)
{
    // The interface reads the version and notes from the offer, so that is filled along with the
    // state.
    offer_.version = version;
    offer_.notes = notes;
    offer_.url = QUrl(ServerSsl::builtInBase().toString() + QStringLiteral("/setup.exe"));
    offer_.sha256 = QString(64, QLatin1Char('0'));
    setProgress(progress, progressText);
    setState(state, message);
}
#endif
