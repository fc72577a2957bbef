#pragma once

// The interface's face of program updates: a silent check shortly after start, checks on request, and the download,
// verification and start of the offered installer.

#include "ui/updateservice.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QJSEngine;
class QQmlEngine;

class Updater : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString currentVersion READ currentVersion CONSTANT)
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString newVersion READ newVersion NOTIFY changed)
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)

public:
    // Not default-constructible, so that QML takes the one instance from `create`.
    explicit Updater(QObject *parent);

    static Updater *instance();
    static Updater *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // How long after start the silent check runs.
    int startDelayMs = 8000;
    // What ends the program once the installer has started.
    std::function<void()> quitProgram = [] { QCoreApplication::quit(); };

    QString currentVersion() const;
    QString state() const { return state_; }
    QString newVersion() const { return offer_.version; }
    QString notes() const { return offer_.notes; }
    QString message() const { return message_; }
    double progress() const { return progress_; }
    QString progressText() const { return progressText_; }
    Update::Service *service() const { return service_; }

    Q_INVOKABLE void check(bool manual = true);
    Q_INVOKABLE void checkAtStart();
    Q_INVOKABLE void install();
    Q_INVOKABLE void later();

    // Starts a downloaded installer through the system and quits the program shortly after.
    void launch(const QString &path);

#ifdef TUVEL_UPDATE_TEST_HOOK
    // Builds with the test hook only: shows a state without a server (the update dialog's pictures).
    Q_INVOKABLE void showForTest(const QString &state, const QString &version, const QString &notes,
                                 const QString &message, double progress, const QString &progressText);
#endif

signals:
    void changed();
    void progressChanged();
    void updateAvailable();
    // The answer of a check asked for by hand; `ok` false when the check failed.
    void checkFinished(const QString &message, bool ok);

private:
    void setState(const QString &state, const QString &message = QString());
    void setProgress(double progress, const QString &text);
    void onChecked(bool hasUpdate, const Update::Info &info, const QString &error);
    void onProgress(qint64 received, qint64 total);
    void onDownloaded(bool ok, const QString &path, const QString &error);

    Update::Service *service_;
    Update::Info offer_;
    bool manual_ = false;
    int attempt_ = 0; // of install, so that a check of an abandoned download does nothing
    QString state_ = QStringLiteral("idle");
    QString message_;
    double progress_ = 0;
    QString progressText_;
};
