#pragma once

// Personnel records: insurance profiles, pay elements, the employee file, agreements, pay entries, absences,
// leave balances, the timesheet, termination figures and the leave provision.

#include "core/database.h"
#include "core/money.h"
#include "core/payrollsets.h"
#include "payroll.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace tuvel {

// A kind of insured person and its contribution rates on a date.
struct InsuranceProfile {
    QString code;
    QString name;
    Decimal employee_rate; // percent, 0 without rates
    Decimal employer_rate; // percent, without the accident fund
    bool has_rates = false;
};

// Something the pay is made of besides the salary.
struct PayElement {
    QString code;
    QString name;
    QString kind = paykind::Earning; // paykind::
    QString calc = paycalc::Fixed;   // paycalc::
    Decimal rate_micros;
    QString account;
    QString basis;
    bool active = true;
};

// A supplementary agreement: the position and the pay from a date on.
struct Agreement {
    qint64 id = 0;
    qint64 employee_id = 0;
    QDate change_date;
    QString position;
    Money salary_cents;
    QString note;
};

// Hours or an amount of a pay element for an employee in a month.
struct PayEntry {
    qint64 id = 0;
    qint64 employee_id = 0;
    QString employee_name;
    int year = 0;
    int month = 0;
    QString element_code;
    QString element_name;
    QString calc;
    Decimal qty_micros; // hours
    Money amount_cents;
    QString note;
};

// Days away from work.
struct Absence {
    qint64 id = 0;
    qint64 employee_id = 0;
    QString employee_name;
    QString kind;
    QDate from_date;
    QDate to_date;
    int working_days = 0;
    QString note;
};

// An employee's paid leave of a year.
struct LeaveBalance {
    qint64 employee_id = 0;
    QString name;
    int entitled_days = 0;
    int used_days = 0;
    // Unused days of the two years before that have not lapsed (Labour Code art. 176a); leave taken in the year uses
    // them first. The days left are these, plus entitled, less used.
    int carried_days = 0;
    QDate left_on; // the leaving date on or before the balance's date: the unused days went with the termination
    Money daily_pay;
    Money provision;
    Money contributions;
};

// One employee's month in day codes.
struct TimesheetRow {
    qint64 employee_id = 0;
    QString name;
    QStringList days;
    int worked_days = 0;
    int leave_days = 0;
    int sick_days = 0;
    int other_days = 0;
    int hours = 0;
};

// What is due to an employee who leaves.
struct TerminationPay {
    Money month_gross;
    int unused_leave_days = 0;
    Money unused_leave_pay;
    Money notice_pay;
    Money other_pay;
};

struct HrService {
    const Database &db;
    QString user;

    OpResult saveProfile(const QString &code, const QString &name, const Decimal &employeeRate,
                         const Decimal &employerRate, const QDate &validFrom) const;
    QList<InsuranceProfile> profiles(const QDate &date) const;
    // The profile's name ("Без трудово правоотношение (граждански договор)"); empty for a code of none.
    QString profileName(const QString &code) const;
    // The employee's contract (contractkind::); empty for an id of none.
    QString contractKind(qint64 employeeId) const;
    OpResult saveElement(const PayElement &element) const;
    QList<PayElement> elements(bool activeOnly) const;

    static QString contractTitle(const QString &kind);
    // A posted payroll document of the month stands, neither a reversal nor reversed.
    bool monthPosted(int year, int month) const;
    // Why no pay entry may be added to the month: its payroll is posted or stands in draft; empty when one may.
    QString entryRefusal(int year, int month, const QString &entry) const;
    // A change of the paid leave days a year holds from `fromYear` on (the working date's year); the years before
    // keep theirs.
    OpResult setFile(qint64 employeeId, const EmployeeFile &file, int fromYear) const;
    // The paid leave days a year the employee is due in the year; 0 for an id of none.
    int leaveDaysIn(qint64 employeeId, int year) const;
    OpResult addAgreement(const Agreement &agreement) const;
    QList<Agreement> agreements(qint64 employeeId) const;
    OpResult addEntry(const PayEntry &entry) const;
    QList<PayEntry> entries(int year, int month) const;
    OpResult removeEntry(qint64 id) const;

    static QString absenceTitle(const QString &kind);
    OpResult addAbsence(const Absence &absence) const;
    // Every absence touching the year; employeeId 0 for all employees.
    QList<Absence> absences(int year, qint64 employeeId) const;
    OpResult removeAbsence(qint64 id) const;
    // The paid-leave balances of the year on the date. Throws DbError.
    QList<LeaveBalance> leave(int year, const QDate &date) const;

    QList<TimesheetRow> timesheet(int year, int month) const;
    // The months in millionths (1.5 months is 1,500,000). Throws DbError.
    TerminationPay termination(qint64 employeeId, const QDate &leaving, const Decimal &noticeMonths,
                               const Decimal &otherMonths) const;
    OpResult accrueLeaveProvision(int year, const QDate &date, const QString &payAccount,
                                  const QString &contributionsAccount, const QString &provisionAccount, bool post) const;

    // ---- The employees a form offers

    // The id and name of every employee, those who left included, by name.
    QList<std::pair<qint64, QString>> employeeNames() const;
};

} // namespace tuvel
