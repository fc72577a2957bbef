#include "ui/qmltypes.h"

#include "app/appcontroller.h"
#include "ui/tablemodel.h"

#include <QtQml/qqml.h>

namespace tuvel {

void registerUiTypes()
{
    qmlRegisterSingletonType<AppController>("Tuvel", 1, 0, "App", AppController::create);
    qmlRegisterType<TableModel>("Tuvel", 1, 0, "TableModel");
}

} // namespace tuvel
