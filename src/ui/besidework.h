#pragma once

// Long work of the interface's commands beside the window: the imports of files and the attaching of files run on
// a thread of their own, one at a time in the whole program, with their line in the status bar; what the work
// answers is handled on the interface thread once it ends.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

class QThread;

class BesideWork : public QObject {
    Q_OBJECT

public:
    // Tells the status bar's new line from the worker thread; a line told after the work ended is dropped.
    using Tell = std::function<void(const QString &line)>;

    using QObject::QObject;
    // Waits for its work under way, so that the work ends whole before the program does.
    ~BesideWork() override;

    // The status bar's line of the work under way; empty when none runs.
    QString line() const { return line_; }

    // Runs `work` on a thread of its own with `line` in the status bar, then `done` on the interface thread with
    // what the work answered. While any work of the program runs, nothing starts: `busy` of the work under way
    // is shown as the refusal and the answer is false.
    template <typename Answer>
    bool start(const QString &line, const QString &busy, std::function<Answer(const Tell &)> work,
               std::function<void(const Answer &)> done)
    {
        auto answer = std::make_shared<Answer>();
        return run(line, busy, [answer, work = std::move(work)](const Tell &tell) { *answer = work(tell); },
                   [answer, done = std::move(done)] { done(*answer); });
    }

signals:
    void lineChanged();

private:
    bool run(const QString &line, const QString &busy, std::function<void(const Tell &)> work,
             std::function<void()> done);
    void setLine(const QString &text);

    QString line_;
    QString busy_;
    QPointer<QThread> worker_;
};
