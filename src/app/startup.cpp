#include "app/startup.h"

#include "app/appcontroller.h"
#include "services/companyregistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace tuvel {

bool openStartCompany(AppController &controller)
{
    if (!controller.companiesFolder.isEmpty())
        CompanyRegistry(controller.companiesFolder).recoverInterrupted();
    const QString last = AppController::lastCompanyFile(controller.companiesFolder);
    if (!last.isEmpty() && controller.openCompany(last, false))
        return true;
    return controller.openCompany(QDir(controller.companiesFolder).filePath(DemoCompanyFile), true);
}

int installQtTranslations(QCoreApplication &app)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    int installed = 0;
    // "qt_bg" gathers the base catalogue; the Qt Quick dialogs have theirs in "qtdeclarative_bg".
    for (const QString &name : {QStringLiteral("qt_bg"), QStringLiteral("qtdeclarative_bg")}) {
        auto *translator = new QTranslator(&app);
        if (translator->load(name, folder) && QCoreApplication::installTranslator(translator))
            ++installed;
        else
            delete translator;
    }
    if (installed == 0)
        qWarning("Qt's Bulgarian translations are missing from %s", qUtf8Printable(folder));
    return installed;
}

} // namespace tuvel
