/*
 * Makes the classes that QML works with known under the module "Tuvel" 1.0. QML can resolve these
 * names only after the one function here has run, so call it before loading any QML that imports
 * the module.
 */
#include "ui/qmltypes.h"

#include "app/appcontroller.h"
#include "ui/documentactions.h"
#include "ui/documentform.h"
#include "ui/forms.h"
#include "ui/journalmodel.h"
#include "ui/tablemodel.h"

#include <QtQml/qqml.h>

namespace tuvel {

void registerUiTypes()
{
    // The engine gets the instance from AppController::create instead of constructing one itself.
    qmlRegisterSingletonType<AppController>("Tuvel", 1, 0, "App", AppController::create);
    qmlRegisterType<TableModel>("Tuvel", 1, 0, "TableModel");
    qmlRegisterType<Forms>("Tuvel", 1, 0, "Forms");
    qmlRegisterType<JournalModel>("Tuvel", 1, 0, "JournalModel");
    qmlRegisterType<DocumentActions>("Tuvel", 1, 0, "DocumentActions");
    qmlRegisterType<DocumentForm>("Tuvel", 1, 0, "DocumentForm");
    // QML may name this type but not instantiate it; an attempt fails with the text given here.
    qmlRegisterUncreatableType<LineGridModel>("Tuvel", 1, 0, "LineGridModel", QStringLiteral("Created by DocumentForm"));
    qmlRegisterUncreatableType<InvoiceLinesModel>("Tuvel", 1, 0, "InvoiceLinesModel",
                                                  QStringLiteral("Created by DocumentForm"));
}

} // namespace tuvel
