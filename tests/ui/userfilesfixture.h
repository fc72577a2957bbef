#pragma once

// The demo company opened as the program opens it, and a disk that takes only so much: the fixture of the tests of
// the files the program writes for the user.

#include "app/appcontroller.h"
#include "core/access.h"
#include "services/attachments.h"
#include "services/company.h"
#include "ui/forms/forms.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace tuvel::test {

// The process may write at most `bytes` to any file while it lives (a full disk, a quota): a write past it fails
// with EFBIG instead of stopping the process.
struct FileSizeLimit {
    struct rlimit saved {};
    void (*previous)(int) = nullptr;
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        struct rlimit small = saved;
        small.rlim_cur = bytes;
        previous = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
};

// The last toast as "text" or "! text" for an error; empty without any.
inline QString lastToast(const QSignalSpy &toasts)
{
    if (toasts.isEmpty())
        return {};
    return (toasts.last().at(1).toBool() ? QStringLiteral("! ") : QString()) + toasts.last().at(0).toString();
}

// The demo company without its users (every right is open), with one attached file, opened as the program opens it.
struct Demo {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("demo.orx"));
    AppController app;
    Forms forms;
    QSignalSpy toasts{&app, &AppController::toastRequested};

    Demo()
    {
        QStandardPaths::setTestModeEnabled(true);
        {
            const std::unique_ptr<Database> own = Database::open(path);
            if (!CompanyService(*own).createDemo().ok())
                qFatal("The demo company is not made");
            own->exec(QStringLiteral("UPDATE users SET active = 0"));
            if (!AttachmentService(*own, tuvel::access::System)
                     .add(QStringLiteral("фактура.pdf"), "%PDF-1.4 фактура", {}, 0, 0, {})
                     .ok())
                qFatal("The file is not attached");
        }
        app.companiesFolder = dir.path();
        if (!app.openCompany(path, false))
            qFatal("The demo company does not open: %s", qPrintable(app.lastError()));
    }
    const Database &db() const { return *app.database(); }
    QString user() const { return app.userName(); }
    qint64 first(const char *sql) const { return db().scalar(QString::fromUtf8(sql)).toLongLong(); }
    QString companyName() const { return CompanyService(db()).info().name; }
};

} // namespace tuvel::test
