#pragma once

// The item-model base class of the module's list models, declared for the QML tools: Qt 6.4 ships no description
// of QAbstractItemModel, so the models' properties and methods would be unknown to them. Anonymous: QML cannot
// create one.

#include <QtCore/QAbstractItemModel>
#include <QtQml/qqml.h>

struct AbstractItemModelForeign {
    Q_GADGET
    QML_FOREIGN(QAbstractItemModel)
    QML_ANONYMOUS
};
