#pragma once

// The payslips and the salary-transfer file of the working month.
// Keeps nothing between calls: every operation works on the application controller's open company.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class PayrollActions : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;

    // The payslips of the working month as one PDF, written and recorded by their service; true when written.
    Q_INVOKABLE bool payslips(const QUrl &file);
    // The bank file that pays the net pays of the working month's posted payroll; true when written.
    Q_INVOKABLE bool exportSalaryFile(const QUrl &file);
    // The names the two are offered under, with the working month: "Фишове 11.2026.pdf", "Заплати 11.2026.xml".
    Q_INVOKABLE QUrl suggestedPayslipsUrl() const;
    Q_INVOKABLE QUrl suggestedSalaryFileUrl() const;
};
