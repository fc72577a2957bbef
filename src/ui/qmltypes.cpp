#include "ui/qmltypes.h"

#include "ui/tablemodel.h"

#include <QtQml/qqml.h>

namespace tuvel {

void registerUiTypes()
{
    qmlRegisterType<TableModel>("Tuvel", 1, 0, "TableModel");
}

} // namespace tuvel
