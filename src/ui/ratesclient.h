#pragma once

// Downloads the euro reference rates of the European Central Bank and stores them as the open company's
// exchange rates: the daily file, and the file of 90 days when bank days are missing before the daily file's day.

#include <QDate>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppController;
class QNetworkAccessManager;
class QNetworkReply;

class RatesClient : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // Scheme and host of the feed; the paths are always the bank's files'.
    Q_PROPERTY(QUrl server READ server WRITE setServer NOTIFY serverChanged)

public:
    explicit RatesClient(QObject *parent = nullptr);

    // A silence that long ends the download, and so does a whole answer that takes longer than AnswerMs.
    static constexpr int TimeoutMs = 15000;
    static constexpr int AnswerMs = 60000;
    static constexpr qint64 MaxBytes = 1 << 20;
    static QString feedPath();
    // The file of the last 90 days, read for the days missing before the daily file's.
    static QString gapPath();

    bool busy() const { return reply_ != nullptr; }
    QUrl server() const { return server_; }
    void setServer(const QUrl &server);

    // Starts the download, whose rates are stored as the signed-in user's; nothing happens without an open
    // company or while a download is under way, and a user who may not store rates is refused before it starts.
    Q_INVOKABLE void fetch();
    // The same for the planned task "rates", whose run the download's end records. The planned run on its
    // schedule stores as the program itself; one the user starts (planned false) as fetch does.
    Q_INVOKABLE void fetchForTask(bool planned = true);

signals:
    void busyChanged();
    void serverChanged();
    // The outcome as shown to the user; ok false for a failure.
    void finished(bool ok, const QString &message);

private:
    void start(bool forTask, bool asProgram);
    void request(const QString &path);
    QString actor(AppController *app) const;
    void handle(QNetworkReply *reply);
    void handleGap(QNetworkReply *reply);
    // The company the download was for, or null, the download dropped, when it has been closed since; a user's
    // download is dropped too once that user's session has ended.
    AppController *stillOpen();
    // Ends the download: records the task's run, tells the outcome; `failure` empty when all went well.
    void finish(AppController *app, const QString &failure);

    // Made by the first download: the network stack stays unloaded until then.
    QNetworkAccessManager *network_ = nullptr;
    QNetworkReply *reply_ = nullptr;
    QUrl server_;
    QString companyPath_; // the company the download was started for
    quint64 session_ = 0; // and the session it was started in
    bool forTask_ = false; // the download is the planned task's
    bool asProgram_ = false; // its rates are stored by the program's own actor
    // What the daily file stored, when it was read.
    struct Stored {
        QDate day;
        qsizetype rates = 0;
        qint64 written = 0;
        qint64 filled = 0; // rates of the missed days
    };
    std::optional<Stored> stored_;
};
