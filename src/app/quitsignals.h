#pragma once

// Ending the program on SIGTERM and SIGINT through its normal close: the handler only writes a byte to a pipe,
// whose reading end the event loop watches and then quits the application, so that its closing work runs (the
// controller's closing jobs on aboutToQuit, the files of the run removed as the program returns).

#include <QObject>

class QSocketNotifier;

namespace tuvel {

class QuitOnSignals : public QObject {
    Q_OBJECT

public:
    // Installs the handlers for the life of the object; one object at a time.
    explicit QuitOnSignals(QObject *parent = nullptr);
    ~QuitOnSignals() override;
    QuitOnSignals(const QuitOnSignals &) = delete;
    QuitOnSignals &operator=(const QuitOnSignals &) = delete;

    // Whether the handlers are in place (false on systems without these signals, or when the pipe fails).
    bool installed() const { return notifier_ != nullptr; }
    // Whether a signal came: a quit asked before the main event loop runs has no effect, so the caller quits
    // once it runs.
    bool requested() const { return requested_; }

signals:
    // A signal asked the program to end; the application quits after this.
    void quitRequested(int signal);

private:
    void readSignal();

    QSocketNotifier *notifier_ = nullptr;
    bool requested_ = false;
};

} // namespace tuvel
