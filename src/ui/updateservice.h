#pragma once

// Program updates from the maker's server: the manifest of the newest version and the download of its installer,
// accepted only when its SHA-256 is the one the manifest publishes.

#include "services/updatemanifest.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class QCryptographicHash;
class QFile;
class QNetworkAccessManager;
class QNetworkReply;

namespace Update {

// The platform folder on the server: "win", "mac" or "linux".
QString platform();
// The manifest of a base address; an invalid base selects the built-in one.
QUrl manifestUrl(const QUrl &base);
// The file's SHA-256 in lower-case hexadecimal, or empty when it cannot be read.
QString fileSha256(const QString &path);

// Replies longer than these are refused: no manifest is that long, no installer that large.
constexpr qint64 MaxManifestBytes = 64 * 1024;
constexpr qint64 MaxInstallerBytes = qint64(512) << 20;

class Service : public QObject {
    Q_OBJECT

public:
    explicit Service(QObject *parent);
    ~Service() override;

    // Transfer time-outs (no data moving for that long) of the manifest and of the installer, and the time the
    // whole of each may take.
    int checkTimeoutMs = 15000;
    int downloadTimeoutMs = 60000;
    int checkAnswerMs = 30000;
    int downloadAnswerMs = 60 * 60 * 1000;
    // The download stops as soon as it passes the size the manifest gives, and this bound in any case.
    qint64 maxInstallerBytes = MaxInstallerBytes;

    // Asks for the manifest; the answer comes as `checked`.
    void check(const QString &currentVersion);
    // Downloads the offer's installer into the folder; the outcome comes as `downloaded`.
    void download(const Info &info, const QString &folder);
    // Drops whatever runs, silently; a partly downloaded file is deleted.
    void cancel();

signals:
    void checked(bool hasUpdate, const Update::Info &info, const QString &error);
    void progress(qint64 received, qint64 total);
    void downloaded(bool ok, const QString &path, const QString &error);

private:
    void checkFinished(QNetworkReply *reply, const QUrl &url, const QString &currentVersion);
    void downloadRead(QNetworkReply *reply);
    void downloadFinished(QNetworkReply *reply);
    void finishDownload(bool ok, const QString &error);
    void dropFile();

    QNetworkAccessManager *network();

    QNetworkAccessManager *network_ = nullptr;
    QPointer<QNetworkReply> reply_;
    Info info_;
    QString target_;
    QFile *file_ = nullptr;
    std::unique_ptr<QCryptographicHash> hash_;
    bool writeFailed_ = false;
};

} // namespace Update
