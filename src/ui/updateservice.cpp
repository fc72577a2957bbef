#include "ui/updateservice.h"

#include "core/tempfiles.h"
#include "core/wholefile.h"
#include "ui/onlinereply.h"
#include "ui/serverssl.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>

namespace Update {

namespace {

const QString NoServer = QStringLiteral("Няма връзка със сървъра за обновления");
const QString Unreadable = QStringLiteral("Неразбираем манифест на сървъра");
const QString DownloadFailed =
    QStringLiteral("Изтеглянето не успя. Проверете връзката с интернет и опитайте отново по-късно.");
const QString Corrupt =
    QStringLiteral("Изтегленият файл е повреден и няма да бъде инсталиран. Опитайте отново по-късно.");
const QString TooLarge = QStringLiteral("Сървърът изпраща повече от обявения размер на инсталатора. Изтеглянето е "
                                        "спряно и нищо няма да бъде инсталирано.");
// The refusal of an installer past the program's own bound, when the manifest gave no size within it.
QString pastBound(qint64 bytes)
{
    return QStringLiteral("Сървърът изпраща инсталатор, по-голям от %1 MB, а по-голям програмата не изтегля. "
                          "Изтеглянето е спряно и нищо няма да бъде инсталирано.")
        .arg(QLocale(QLocale::Bulgarian).toString(bytes / (1024 * 1024)));
}
const QString TooSlow = QStringLiteral("Инсталаторът не се изтегли в срок. Опитайте отново по-късно.");
QString stalled(int stallMs)
{
    return QStringLiteral("Изтеглянето е спряно: за %1 секунди сървърът изпрати по-малко от %2 KB от инсталатора. "
                          "Опитайте отново по-късно.")
        .arg(QLocale(QLocale::Bulgarian).toString(stallMs / 1000.0))
        .arg(Service::StallBytes / 1024);
}
// Why the program takes no update from the address: updates come only over https from the update server.
QString notOurs(const QUrl &url)
{
    const QString address = QString::fromLatin1(url.toEncoded());
    return url.scheme() != QLatin1String("https")
               ? QStringLiteral("адресът „%1“ не е защитен (https)").arg(address)
               : QStringLiteral("адресът „%1“ не е на сървъра за обновления").arg(address);
}

// Every request of the service: no cache, a transfer time-out, redirects only within the same server, and the update
// server's roots.
QNetworkRequest request(const QUrl &url, int timeoutMs)
{
    QNetworkRequest r(url);
    r.setHeader(QNetworkRequest::UserAgentHeader,
                QByteArray("orvexa/") + QCoreApplication::applicationVersion().toLatin1());
    r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    r.setTransferTimeout(timeoutMs);
    ServerSsl::prepare(r);
    return r;
}

// What of the installer Qt keeps before it is written to the file.
constexpr qint64 DownloadBufferBytes = 256 * 1024;

int statusOf(const QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace

QString platform()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("win");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("mac");
#else
    return QStringLiteral("linux");
#endif
}

QUrl manifestUrl(const QUrl &base)
{
    const QUrl from = base.isValid() && !base.isEmpty() ? base : ServerSsl::builtInBase();
    return QUrl(from.toString() + QLatin1Char('/') + platform() + QStringLiteral("/manifest.txt"));
}

QString fileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

Service::Service(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<Update::Info>();
}

QNetworkAccessManager *Service::network()
{
    // Made by the first request: the network stack stays unloaded until then.
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    return network_;
}

Service::~Service()
{
    cancel();
}

void Service::whenRootsRead(const std::function<void()> &start)
{
    const QFuture<QList<QSslCertificate>> roots = ServerSsl::systemRoots();
    if (roots.isFinished()) {
        start();
        return;
    }
    auto *watcher = new QFutureWatcher<QList<QSslCertificate>>(this);
    waiting_ = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, start] {
        watcher->deleteLater();
        if (waiting_ != watcher)
            return;
        waiting_ = nullptr;
        start();
    });
    watcher->setFuture(roots);
}

void Service::check(const QString &currentVersion)
{
    cancel();
    const QUrl url = manifestUrl(QUrl());
    // The manifest comes only over https from the update server, as the installer does. The refusal comes as an
    // answer would, after the call.
    if (!ServerSsl::isOurServer(url)) {
        QTimer::singleShot(0, this, [this, run = run_, url] {
            if (run == run_)
                emit checked(false, Info{}, QStringLiteral("Обновленията не са проверени: %1.").arg(notOurs(url)));
        });
        return;
    }
    whenRootsRead([this, url, currentVersion] { startCheck(url, currentVersion); });
}

void Service::startCheck(const QUrl &url, const QString &currentVersion)
{
    QNetworkReply *reply = network()->get(request(url, stallMs));
    reply_ = reply;
    onlinereply::limitTime(reply, checkAnswerMs);
    onlinereply::watchCertificate(reply);
    onlinereply::bound(reply, MaxManifestBytes);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, url, currentVersion] { checkFinished(reply, url, currentVersion); });
}

void Service::checkFinished(QNetworkReply *reply, const QUrl &url, const QString &currentVersion)
{
    reply->deleteLater();
    if (reply != reply_)
        return;
    reply_ = nullptr;
    const int status = statusOf(reply);
    if (status != 200 || reply->error() != QNetworkReply::NoError) {
        // A manifest over the bound was aborted above: it is not a manifest.
        const bool tooLong = reply->property("pastBound").toLongLong() > 0;
        // An untrusted certificate or an answer that never ends says so.
        const bool told = !reply->property("certificateRefusal").toString().isEmpty() || reply->property("tooSlow").toBool();
        emit checked(false, Info{}, status == 404 ? QStringLiteral("Още няма публикувана версия")
                                    : tooLong     ? Unreadable
                                    : told        ? NoServer + QStringLiteral(": ") + onlinereply::failure(reply)
                                                  : NoServer);
        return;
    }
    const std::optional<QByteArray> bytes = onlinereply::readBounded(reply, MaxManifestBytes);
    const Info info = bytes ? parseManifest(*bytes, url) : Info{};
    if (info.usable())
        emit checked(isNewer(info.version, currentVersion), info, QString());
    else
        emit checked(false, Info{}, Unreadable);
}

void Service::download(const Info &info, const QString &folder)
{
    cancel();
    info_ = info;
    QString name = info.url.path(QUrl::FullyDecoded).section(QLatin1Char('/'), -1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('\\')))
        name = QStringLiteral("Orvexa-update");
    target_ = QDir(folder).filePath(name);
    // Written as it comes into a part beside its name, in a folder no other user may write into: nothing another
    // put there is run or replaced, and no file cut short or changed after its check takes the name.
    file_ = std::make_unique<tuvel::WholeFileWriter>(target_);
    if (!tuvel::makeOwnFolder(folder) || !file_->open()) {
        finishDownload(false, QStringLiteral("Файлът не може да се запише: ") + target_);
        return;
    }
    // Installers come only from the update server, over https.
    if (!ServerSsl::isOurServer(info.url)) {
        finishDownload(false, QStringLiteral("Инсталаторът не е изтеглен: %1.").arg(notOurs(info.url)));
        return;
    }
    hash_ = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
    writeFailed_ = false;
    received_ = 0;
    stallStart_ = 0;
    limit_ = info.size > 0 ? std::min(info.size, maxInstallerBytes) : maxInstallerBytes;
    whenRootsRead([this] { startDownload(limit_); });
}

void Service::startDownload(qint64 limit)
{
    QNetworkReply *reply = network()->get(request(info_.url, downloadTimeoutMs));
    reply_ = reply;
    // Read as it comes and written to its file: Qt keeps no more than this meanwhile, and the window never waits
    // on more than this at a time.
    onlinereply::limitReadBuffer(reply, DownloadBufferBytes);
    onlinereply::limitTime(reply, downloadAnswerMs);
    // The refusal names the size the manifest gave, or the program's bound when it gave none within it.
    reply->setProperty("tooLongText",
                       info_.size > 0 && info_.size <= maxInstallerBytes ? TooLarge : pastBound(limit));
    if (stallTimer) {
        auto *stall = new QTimer(reply);
        connect(stall, &QTimer::timeout, this, [this, reply] {
            if (reply == reply_)
                checkStall();
        });
        stall->start(stallMs);
    }
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { downloadRead(reply); });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply, limit](qint64 received, qint64 total) {
        if (reply != reply_)
            return;
        // More than the offer's installer is not the offer's installer: the rest is not fetched.
        if (received > limit || total > limit) {
            reply->setProperty("tooLong", true);
            reply->abort();
            return;
        }
        emit progress(received, total);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { downloadFinished(reply); });
}

void Service::checkStall()
{
    if (!reply_ || !file_)
        return;
    if (received_ - stallStart_ < StallBytes) {
        reply_->setProperty("stalled", true);
        reply_->abort();
        return;
    }
    stallStart_ = received_;
}

void Service::downloadRead(QNetworkReply *reply)
{
    if (reply != reply_ || !file_ || !reply->isOpen())
        return;
    // What passes the limit is refused here too: the reply may bring it before its progress is told.
    const QByteArray chunk = reply->read(limit_ - received_ + 1);
    if (received_ + chunk.size() > limit_) {
        reply->setProperty("tooLong", true);
        reply->abort();
        return;
    }
    received_ += chunk.size();
    hash_->addData(chunk);
    if (!file_->write(chunk) && !writeFailed_) {
        writeFailed_ = true;
        reply->abort();
    }
}

void Service::downloadFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply != reply_)
        return;
    downloadRead(reply);
    reply_ = nullptr;
    if (writeFailed_) {
        finishDownload(false, QStringLiteral("Файлът не може да се запише: ") + target_);
        return;
    }
    if (reply->property("tooLong").toBool()) {
        finishDownload(false, reply->property("tooLongText").toString());
        return;
    }
    if (reply->property("tooSlow").toBool()) {
        finishDownload(false, TooSlow);
        return;
    }
    if (reply->property("stalled").toBool()) {
        finishDownload(false, stalled(stallMs));
        return;
    }
    if (reply->error() != QNetworkReply::NoError || statusOf(reply) != 200) {
        finishDownload(false, DownloadFailed);
        return;
    }
    const QString got = QString::fromLatin1(hash_->result().toHex());
    if (got == info_.sha256)
        finishDownload(true, QString());
    else
        finishDownload(false, Corrupt);
}

void Service::finishDownload(bool ok, const QString &error)
{
    // The verified installer takes its name; any other part goes.
    const bool placed = ok && file_ && file_->commit();
    file_.reset();
    hash_.reset();
    if (ok && !placed)
        emit downloaded(false, QString(), QStringLiteral("Файлът не може да се запише: ") + target_);
    else
        emit downloaded(ok, ok ? target_ : QString(), error);
}

void Service::dropFile()
{
    file_.reset();
}

void Service::cancel()
{
    ++run_;
    if (waiting_) {
        waiting_->deleteLater();
        waiting_ = nullptr;
    }
    if (QNetworkReply *reply = reply_) {
        reply_ = nullptr;
        reply->abort();
        reply->deleteLater();
    }
    dropFile();
    hash_.reset();
}

} // namespace Update
