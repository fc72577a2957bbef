// DocumentActions: the commands whose feature is not part of the program yet. Each shows a notice and writes
// nothing; the domain that builds a feature deletes its stand-in here.

#include "ui/documentactions.h"
#include "ui/documentactions_p.h"

#include "app/appcontroller.h"

using namespace tuvel;

namespace {

// The main window's notice for a command whose feature is not part of the program yet.
QString notBuilt(const QString &label)
{
    return QStringLiteral("„%1“ е предвидено за следваща версия.").arg(label);
}

} // namespace

// The other declaration kinds come with their services.
bool docactions::declarationPending(AppController &app)
{
    app.notifyNotice(notBuilt(QStringLiteral("Файл за НАП")));
    return false;
}
