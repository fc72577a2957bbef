#pragma once

// The monthly SAF-T file, written beside the window on a connection of its own, with its progress in the status bar.
// Keeps nothing between calls: every operation works on the application controller's open company.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class SaftActions : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;

    // The month's SAF-T file ("2026-3") into the folder, written beside the window; true once the writing has started.
    Q_INVOKABLE bool exportSaft(const QString &month, const QUrl &folder);
};
