#pragma once

// The VAT files of the working month for the revenue agency and the check of the VAT ledgers.
// Keeps nothing between calls: every operation works on the application controller's open company.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class VatActions : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;

    // The month's VAT files for the revenue agency; true when all were written.
    Q_INVOKABLE bool exportNapFiles(const QUrl &folder);
    // The month's VAT ledgers held against the turnovers of 4532 and 4531, told in a toast.
    Q_INVOKABLE void checkVat();
};
