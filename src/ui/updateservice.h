#pragma once

// Program updates from the maker's server: the manifest of the newest version and the download of its installer,
// accepted only when its SHA-256 is the one the manifest publishes.

#include "services/updatemanifest.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QCryptographicHash;
class QNetworkAccessManager;
class QNetworkReply;

namespace tuvel {
class WholeFileWriter;
}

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

    // The stall limit: a manifest that sends nothing for that long ends the check, and a download that brings fewer
    // than StallBytes in any such span of its own ends too, as a server trickling a byte now and then would keep it
    // open for the hour.
    int stallMs = 15000;
    static constexpr qint64 StallBytes = 4 * 1024;
    // Whether a timer of stallMs checks the download; without it the caller's clock calls checkStall.
    bool stallTimer = true;
    // The installer's transfer time-out (no data moving for that long), and the time the whole of each may take.
    int downloadTimeoutMs = 60000;
    int checkAnswerMs = 30000;
    int downloadAnswerMs = 60 * 60 * 1000;
    // The download stops as soon as it passes the size the manifest gives, and this bound in any case.
    qint64 maxInstallerBytes = MaxInstallerBytes;

    // Asks for the manifest; the answer comes as `checked`.
    void check(const QString &currentVersion);
    // Downloads the offer's installer into the folder, a folder of the user's own; the outcome comes as
    // `downloaded`. The installer takes its name only once it is whole and its SHA-256 is the offer's: until then an
    // earlier file of that name stays as it was.
    void download(const Info &info, const QString &folder);
    // Drops whatever runs or waits to start, silently; a partly downloaded file is deleted.
    void cancel();
    // One span of the stall limit has passed: a download that brought fewer than StallBytes in it is stopped.
    void checkStall();

signals:
    void checked(bool hasUpdate, const Update::Info &info, const QString &error);
    void progress(qint64 received, qint64 total);
    void downloaded(bool ok, const QString &path, const QString &error);

private:
    // Runs `start` once the system's roots are read, unless a cancel comes first: the requests trust them, and their
    // reading does not stop the window.
    void whenRootsRead(const std::function<void()> &start);
    void startCheck(const QUrl &url, const QString &currentVersion);
    void startDownload(qint64 limit);
    void checkFinished(QNetworkReply *reply, const QUrl &url, const QString &currentVersion);
    void downloadRead(QNetworkReply *reply);
    void downloadFinished(QNetworkReply *reply);
    void finishDownload(bool ok, const QString &error);
    void dropFile();

    QNetworkAccessManager *network();

    QNetworkAccessManager *network_ = nullptr;
    QPointer<QNetworkReply> reply_;
    QPointer<QObject> waiting_; // the wait for the system's roots before a request
    int run_ = 0;               // of check and download, so that a start or a refusal of a cancelled one does nothing
    Info info_;
    QString target_;
    std::unique_ptr<tuvel::WholeFileWriter> file_;
    std::unique_ptr<QCryptographicHash> hash_;
    bool writeFailed_ = false;
    qint64 limit_ = 0;        // the most of the installer taken
    qint64 received_ = 0;     // of the installer so far
    qint64 stallStart_ = 0;   // what had come when the current span of the stall limit began
};

} // namespace Update
