#include "app/startup.h"

#include "app/appcontroller.h"
#include "services/companyregistry.h"

#include <QDir>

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

} // namespace tuvel
