#include "ui/besidework.h"

#include "app/appcontroller.h"
#include "ui/session.h"

#include <QThread>

namespace {

// The work under way in the program; touched on the interface thread only.
BesideWork *underWay = nullptr;

} // namespace

BesideWork::~BesideWork()
{
    if (worker_)
        worker_->wait();
    if (underWay == this)
        underWay = nullptr;
}

void BesideWork::setLine(const QString &text)
{
    if (line_ == text)
        return;
    line_ = text;
    emit lineChanged();
}

bool BesideWork::run(const QString &line, const QString &busy, std::function<void(const Tell &)> work,
                     std::function<void()> done)
{
    if (underWay) {
        if (AppController *app = formsession::controller())
            app->notifyError(underWay->busy_);
        return false;
    }
    underWay = this;
    busy_ = busy;
    setLine(line);
    // False once the work ended; read and written on the interface thread only.
    const auto live = std::make_shared<bool>(true);
    // The destructor waits for the worker, so the work never tells a line to a destroyed object.
    const Tell tell = [this, live](const QString &text) {
        QMetaObject::invokeMethod(this, [this, live, text] {
            if (*live)
                setLine(text);
        }, Qt::QueuedConnection);
    };
    QThread *worker = QThread::create([work = std::move(work), tell] { work(tell); });
    worker_ = worker;
    // A restore does not swap the file under it.
    if (AppController *app = formsession::controller())
        app->besideStarted(worker, line, false);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // Queued behind every line the work told.
    connect(worker, &QThread::finished, this, [this, live, done = std::move(done)] {
        *live = false;
        if (underWay == this)
            underWay = nullptr;
        busy_.clear();
        setLine(QString());
        done();
    });
    worker->start();
    return true;
}
