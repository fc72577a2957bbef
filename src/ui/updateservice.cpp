#include "ui/updateservice.h"

#include "ui/onlinereply.h"
#include "ui/serverssl.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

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

void Service::check(const QString &currentVersion)
{
    cancel();
    const QUrl url = manifestUrl(QUrl());
    QNetworkReply *reply = network()->get(request(url, checkTimeoutMs));
    reply_ = reply;
    onlinereply::limitTime(reply, checkAnswerMs);
    onlinereply::watchCertificate(reply);
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        if (reply == reply_ && (received > MaxManifestBytes || total > MaxManifestBytes)) {
            reply->setProperty("tooLong", true);
            reply->abort();
        }
    });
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
        const bool tooLong = reply->property("tooLong").toBool();
        // An untrusted certificate or an answer that never ends says so.
        const bool told = !reply->property("certificateRefusal").toString().isEmpty() || reply->property("tooSlow").toBool();
        emit checked(false, Info{}, status == 404 ? QStringLiteral("Още няма публикувана версия")
                                    : tooLong     ? Unreadable
                                    : told        ? NoServer + QStringLiteral(": ") + onlinereply::failure(reply)
                                                  : NoServer);
        return;
    }
    const QByteArray bytes = reply->read(MaxManifestBytes + 1);
    const Info info = bytes.size() > MaxManifestBytes ? Info{} : parseManifest(bytes, url);
    if (info.usable())
        emit checked(isNewer(info.version, currentVersion), info, QString());
    else
        emit checked(false, Info{}, Unreadable);
}

void Service::download(const Info &info, const QString &folder)
{
    cancel();
    info_ = info;
    QDir().mkpath(folder);
    QString name = info.url.path(QUrl::FullyDecoded).section(QLatin1Char('/'), -1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('\\')))
        name = QStringLiteral("Orvexa-update");
    target_ = QDir(folder).filePath(name);
    QFile::remove(target_);
    file_ = new QFile(target_, this);
    if (!file_->open(QIODevice::WriteOnly)) {
        finishDownload(false, QStringLiteral("Файлът не може да се запише: ") + target_);
        return;
    }
    // Installers come only from the update server, over https.
    if (!ServerSsl::isOurServer(info.url)) {
        finishDownload(false, DownloadFailed);
        return;
    }
    hash_ = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
    writeFailed_ = false;
    QNetworkReply *reply = network()->get(request(info.url, downloadTimeoutMs));
    reply_ = reply;
    onlinereply::limitTime(reply, downloadAnswerMs);
    const qint64 limit = info.size > 0 ? std::min(info.size, maxInstallerBytes) : maxInstallerBytes;
    // The refusal names the size the manifest gave, or the program's bound when it gave none within it.
    reply->setProperty("tooLongText", info.size > 0 && info.size <= maxInstallerBytes ? TooLarge : pastBound(limit));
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

void Service::downloadRead(QNetworkReply *reply)
{
    if (reply != reply_ || !file_ || !reply->isOpen())
        return;
    const QByteArray chunk = reply->readAll();
    hash_->addData(chunk);
    if (file_->write(chunk) != chunk.size() && !writeFailed_) {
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
    if (writeFailed_ || (file_ && !file_->flush())) {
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
    if (file_) {
        file_->close();
        if (!ok)
            file_->remove();
        delete file_;
        file_ = nullptr;
    }
    hash_.reset();
    emit downloaded(ok, ok ? target_ : QString(), error);
}

void Service::dropFile()
{
    if (!file_)
        return;
    file_->close();
    file_->remove();
    delete file_;
    file_ = nullptr;
}

void Service::cancel()
{
    if (QNetworkReply *reply = reply_) {
        reply_ = nullptr;
        reply->abort();
        reply->deleteLater();
    }
    dropFile();
    hash_.reset();
}

} // namespace Update
