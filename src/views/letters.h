#pragma once

// Letters to partners, one per partner and all in one PDF: balance confirmations and payment reminders; the payslips
// and income certificates of the staff.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace tuvel {
class Database;
struct Payroll;
}

namespace tuvel::views {

// The number of letters written; 0 when there is none to write (no file then), -1 when the PDF cannot be written.
// The partners the letters go to into *addressees, when given.
// The balances rest on the openings of the year of `asOf`: where they were never carried, nothing is written and
// -1 comes back with the reason into *error.
int writeBalanceConfirmations(const Database &db, const QDate &asOf, const QString &path,
                              QList<qint64> *addressees = nullptr, QString *error = nullptr);
int writePaymentReminders(const Database &db, const QDate &asOf, const QString &path,
                          QList<qint64> *addressees = nullptr);
// The payslips of the payroll, one page each, as one PDF in memory; employeeId 0 or less for every employee. Their
// number into *count; empty when there is none or the PDF is not whole.
QByteArray payslipsPdf(const Database &db, const Payroll &payroll, qint64 employeeId, int *count);
// The payslips of the month's payroll, one page per employee. They carry the staff's pay: written and recorded by
// PayrollService::exportPayslips for a user who may see the staff, the refusal or the failure into *error with -1.
int writePayslips(const Database &db, const QString &user, int year, int month, const QString &path,
                  QString *error = nullptr);
// The income certificates of the year, one page per person of its annual tax; employeeId 0 or less for every person.
// They hold the staff's personal data: written and recorded by DeclarationService::exportCertificates for a user who
// may see the staff, the refusal or the failure into *error with -1.
int writeIncomeCertificates(const Database &db, const QString &user, int year, const QDate &issued, const QString &path,
                            qint64 employeeId, QString *error = nullptr);

} // namespace tuvel::views
