#pragma once

// The demo company opened as the program opens it, and a disk that takes only so much: the fixture of the tests of
// the files the program writes for the user.

#include "filesizelimit.h"

#include "app/appcontroller.h"
#include "core/access.h"
#include "services/attachments.h"
#include "services/company.h"
#include "ui/forms/forms.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace tuvel::test {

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
