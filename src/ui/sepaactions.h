#pragma once

// The SEPA credit-transfer file of the pending payment orders and budget payments.
// Keeps nothing between calls: every operation works on the application controller's open company.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class SepaActions : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;

    // Payments that wait for the SEPA file: payment orders not yet exported and pending budget payments.
    Q_INVOKABLE int pendingPaymentOrders() const;
    // "SEPA-yyyy-MM-dd.xml" in the documents folder.
    Q_INVOKABLE QUrl suggestedSepaUrl() const;
    // The SEPA file of the pending payments from the default bank account, executed today; true when one was written.
    Q_INVOKABLE bool exportSepa(const QUrl &file);
};
