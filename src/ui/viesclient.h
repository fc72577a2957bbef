#pragma once

// Checks a partner's VAT number with the EU's VIES service and records the answer on the partner.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QNetworkAccessManager;
class QNetworkReply;

class ViesClient : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit ViesClient(QObject *parent = nullptr);

    static constexpr qint64 MaxBytes = 64 * 1024;
    static QString checkPath();

    // Scheme and host of the service; the path is always the check's. A transfer time-out of its own (a silence
    // that long ends the check), and the time the whole answer may take.
    QUrl server{QStringLiteral("https://ec.europa.eu")};
    int timeoutMs = 15000;
    int answerMs = 30000;

    bool busy() const { return reply_ != nullptr; }

    // Starts the check of the partner's VAT number; nothing happens without an open company or while a check runs.
    // A user who may not record the answer is refused before anything is sent.
    Q_INVOKABLE void check(qint64 partnerId);

signals:
    void busyChanged();
    // The outcome as shown to the user; ok false for a failure.
    void finished(bool ok, const QString &message);

private:
    void handle(QNetworkReply *reply);

    // Made by the first check: the network stack stays unloaded until then.
    QNetworkAccessManager *network_ = nullptr;
    QNetworkReply *reply_ = nullptr;
    qint64 partnerId_ = 0;
    QString vatNumber_;
    QString companyPath_; // the company the check was started for
    quint64 session_ = 0; // and the session it was started in
};
