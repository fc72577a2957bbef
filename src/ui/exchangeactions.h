#pragma once

// The files for moving data to and from other programs: the exchange file, the BI tables and the import templates.
// Keeps nothing between calls: every operation works on the application controller's open company.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class ExchangeActions : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;

    // The exchange file of the year as "orx-obmen-<year>.json", and the BI views as CSV files into "Orvexa BI", in the
    // folder, each written beside the window; true once the writing has started. The import templates and the guide
    // to the exchange formats into "Образци за импорт" inside the folder.
    Q_INVOKABLE bool exportExchange(const QString &year, const QUrl &folder);
    Q_INVOKABLE bool exportBiViews(const QUrl &folder);
    Q_INVOKABLE bool exportTemplates(const QUrl &folder);
};
