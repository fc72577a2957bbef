#pragma once

// A posted sales document written as a UBL e-invoice, and a supplier's UBL invoice taken in as a draft purchase.
// Keeps nothing between calls: every operation works on the application controller's open company.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class EInvoiceActions : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;

    // The e-invoice file name proposed for a document, in the documents folder.
    Q_INVOKABLE QUrl suggestedUblUrl(qint64 id) const;
    // A posted sales document written as a UBL e-invoice; false, with the rule broken in a toast, when not.
    Q_INVOKABLE bool exportUbl(qint64 id, const QUrl &file);
    // A supplier's UBL invoice entered as a draft purchase; its id, or 0.
    Q_INVOKABLE qint64 importUbl(const QUrl &file);
};
