#pragma once

// The files for the authorities and for the people the company holds data on.
// Keeps nothing between calls: every operation works on the application controller's open company.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class DeclarationActions : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;

    // The file or files of a kind ("subject:employee-3", "cert:2026", ...) written into the folder; true on success.
    Q_INVOKABLE bool exportDeclaration(const QString &what, const QUrl &folder);
    // Whether the file of the request can be written, asked before its folder: a payroll declaration's own
    // refusal, the one its export gives, is shown and answers false.
    Q_INVOKABLE bool ready(const QString &what);
};
