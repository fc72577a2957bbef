#pragma once

// The letters to partners: balance confirmations and payment reminders.
// Keeps nothing between calls: every operation works on the application controller's open company.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class LetterActions : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;

    // The balance confirmations as of the end of the working month, and the payment reminders as of today, each as
    // one PDF that is then opened; the number of letters, 0 when there were none or they could not be written.
    Q_INVOKABLE int balanceConfirmations();
    Q_INVOKABLE int paymentReminders();
};
