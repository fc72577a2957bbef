// DeclarationActions: the files for the authorities and for the people the company holds data on.

#include "ui/declarationactions.h"
#include "app/desktoplinks.h"
#include "core/plural.h"
#include "ui/documentactions_p.h"

#include "app/appcontroller.h"
#include "core/database.h"
#include "services/declarations.h"
#include "services/gdpr.h"
#include "ui/session.h"
#include "views/keys.h"
#include "views/letters.h"
#include "views/statementviews.h"

#include <QDir>

using namespace tuvel;

namespace {

// One person's data as "Лични данни - NAME.json" in the folder, written and recorded by its service.
bool exportSubject(AppController &app, const Database &database, const QString &reference, const QString &folder)
{
    QString path;
    const OpResult r = GdprService{database, app.userName()}.exportSubject(reference, folder, &path);
    if (!r.ok()) {
        app.notifyError(r.error);
        return false;
    }
    app.notify(QStringLiteral("Данните за лицето са записани: %1").arg(QDir::toNativeSeparators(path)));
    return true;
}

// The year's statements into the folder "ГФО <year>" (PDF) or "Отчет за НСИ <year>" (XLSX), written and recorded by
// their service. The folder is named by the year as a number, so the request's text never reaches the path.
bool exportStatements(AppController &app, const Database &database, const QString &argument, const QString &folder,
                      bool package)
{
    bool ok = false;
    const int year = argument.toInt(&ok, 10);
    const QString target = QDir(folder).filePath(
        (package ? QStringLiteral("ГФО %1") : QStringLiteral("Отчет за НСИ %1")).arg(ok ? year : 0));
    QString error;
    const QStringList files = views::writeStatements(database, app.userName(), ok ? year : 0, target,
                                                     package ? QStringLiteral("pdf") : QStringLiteral("xlsx"), &error);
    if (files.isEmpty()) {
        app.notifyError(error);
        return false;
    }
    app.notify(QStringLiteral("Записани са %1 в %2")
                   .arg(countOf(files.size(), QStringLiteral("файл"), QStringLiteral("файла")),
                        QDir::toNativeSeparators(target)));
    return true;
}

bool exportPackage(AppController &app, const Database &database, const QString &argument, const QString &folder)
{
    return exportStatements(app, database, argument, folder, true);
}

bool exportStatistics(AppController &app, const Database &database, const QString &argument, const QString &folder)
{
    return exportStatements(app, database, argument, folder, false);
}

// The income certificates of a year as "Служебни бележки <year>.pdf", issued on the working date, written and recorded
// by their service (they hold personal data: only for those who see the staff); the file is named by the year as a
// number, so the request's text never reaches the path.
bool exportCertificates(AppController &app, const Database &database, const QString &argument, const QString &folder)
{
    bool ok = false;
    const int year = argument.toInt(&ok, 10);
    const QString path = QDir(folder).filePath(QStringLiteral("Служебни бележки %1.pdf").arg(ok ? year : 0));
    QString error;
    const int written =
        views::writeIncomeCertificates(database, app.userName(), ok ? year : 0, app.workingDate(), path, 0, &error);
    if (written < 0) {
        app.notifyError(error);
        return false;
    }
    if (written == 0) {
        app.notifyError(QStringLiteral("През %1 г. няма изплатени доходи по трудови правоотношения.").arg(argument));
        return false;
    }
    app.notify(QStringLiteral("Служебните бележки са записани: %1 · %2")
                   .arg(QString::number(written), QDir::toNativeSeparators(path)));
    openQuietly(QUrl::fromLocalFile(path));
    return true;
}

// A payroll declaration file of the kind into its subfolder of the chosen folder, logged by the service; the
// service answers any kind it does not write with its own refusal.
bool exportPayrollFile(AppController &app, const Database &database, const QString &kind, const QString &argument,
                       const QString &folder)
{
    const DeclarationExport out = DeclarationService{database, app.userName()}.exportTo(kind, argument, folder,
                                                                                        QDate::currentDate());
    if (!out.error.isEmpty()) {
        app.notifyError(out.error);
        return false;
    }
    app.notify(QStringLiteral("Файлът за НАП е записан: %1 · записи: %2")
                   .arg(QDir::toNativeSeparators(out.path), QString::number(out.records)));
    // The declarations' page shows the file just logged.
    app.documentsModified();
    return true;
}

struct DeclarationKind {
    const char *kind; // the part of the request before ":"
    docactions::DeclarationWriter write;
};

// The kinds of files other than the payroll declarations; a domain adds its own line. Any other kind is a payroll
// declaration file.
const DeclarationKind declarationKinds[] = {
    {"subject", exportSubject},
    {"gfo", exportPackage},
    {"nsi", exportStatistics},
    {"cert", exportCertificates},
};

} // namespace

bool DeclarationActions::ready(const QString &what)
{
    AppController *app = formsession::controller();
    if (!app || !app->database())
        return false;
    const auto [kind, argument] = views::keys::split(what);
    if (!DeclarationService::fileKinds().contains(kind))
        return true;
    try {
        const QString refusal = DeclarationService{*app->database(), app->userName()}.exportRefusal(kind, argument);
        if (refusal.isEmpty())
            return true;
        app->notifyError(refusal);
    } catch (const DbError &e) {
        app->notifyError(e.message);
    }
    return false;
}

bool DeclarationActions::exportDeclaration(const QString &what, const QUrl &folder)
{
    AppController *app = formsession::controller();
    if (!app || !app->database())
        return false;
    try {
        if (docactions::refuseExport(*app, *app->database(), what))
            return false;
    } catch (const DbError &e) {
        app->notifyError(e.message);
        return false;
    }
    const auto [kind, argument] = views::keys::split(what);
    for (const DeclarationKind &k : declarationKinds) {
        if (kind != QLatin1String(k.kind))
            continue;
        try {
            return k.write(*app, *app->database(), argument, docactions::pathOf(folder));
        } catch (const DbError &e) {
            app->notifyError(e.message);
            return false;
        }
    }
    try {
        return exportPayrollFile(*app, *app->database(), kind, argument, docactions::pathOf(folder));
    } catch (const DbError &e) {
        app->notifyError(e.message);
        return false;
    }
}
