#pragma once

// The application controller as the module's singleton `App`.
// The other C++ types name themselves with QML_ELEMENT in their own headers. The controller is declared here
// instead: Qt 6.4 builds the singleton of a default-constructible class with `new`, ignoring the class's own
// `create()`, while QML must see the one instance that holds the open company. A foreign declaration with its
// own `create()` is the form that Qt 6.4 calls.

#include "app/appcontroller.h"

#include <QtQml/qqml.h>

struct AppSingleton {
    Q_GADGET
    QML_FOREIGN(AppController)
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON

public:
    static AppController *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine)
    {
        return AppController::create(qmlEngine, jsEngine);
    }
};
