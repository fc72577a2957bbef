#pragma once

// Employees, their salaries and the monthly payroll calculation.

#include "core/database.h"
#include "core/money.h"
#include "core/payrollsets.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace tuvel {

// The employee file: what `HrService::setFile` writes besides the employee's basic data.
struct EmployeeFile {
    QString contract_kind = contractkind::Labour;
    QString insurance_profile = insprofile::General;
    QDate birth_date;
    QString contract_no;
    QDate contract_date;
    Decimal seniority_micros; // years of service before hiring
    int leave_days = 20;
    qint64 centre_value_id = 0;
    bool disability = false;
    int hours_per_day = 8;
    QString email;
    QString phone;
    QString address;
};

// One row of `employees`: the basic data and the employee file, without the insured-person data.
struct Employee : EmployeeFile {
    qint64 id = 0;
    QString name;
    QString egn;
    QString position;
    QDate hired_on;
    QDate left_on; // invalid while employed
    Money salary_cents;
    QString iban;
};

// What Declaration 1 reads of the person's file besides the working day, as it was when a payroll row was worked out.
struct RowInsured {
    bool management = false;
    QString insured_code; // typed on the card; empty: the one of the profile
    int qual_group = 0;
    QString kid; // empty: the company's
};

// One employee's payroll line of a month.
struct PayrollRow {
    qint64 employee_id = 0;
    QString name;
    Money gross_cents;
    Money insurable_cents;
    Money employee_cents;
    Money tax_cents;
    Money net_cents;
    Money employer_cents;
    Money base_cents;
    Money seniority_cents;
    Money extras_cents;
    Money leave_cents;
    Money sick_cents;
    Money deductions_cents;
    Money relief_cents;
    int working_days = 0;
    int worked_days = 0;
    int leave_days = 0;
    int sick_days = 0;
    QString profile = insprofile::General;
    qint64 centre_value_id = 0;
    Decimal employee_rate;
    Decimal employer_rate;
    int employer_sick_days = 0;
    int benefit_days = 0;
    int unpaid_days = 0;
    Money health_base_cents;
    Money health_extra_cents;
    // The contributions by fund, both parts: ДОО with ТЗПБ, УПФ, ППФ, and health with the health contribution on
    // benefit days; together the employee's and the employer's part.
    Money doo_cents;
    Money upf_cents;
    Money ppf_cents;
    Money health_cents;
    // The hours of the working day the row was worked out with; 0 on a line kept without them.
    int day_hours = 0;
    // None on a line kept without it.
    std::optional<RowInsured> insured;
    // Whether the person was born before 1960 as the row's contributions were split by fund; none on a line kept
    // without it.
    std::optional<bool> born_before_1960;
    // Of a row worked out from the data (not stored): its deductions by pay element code.
    QMap<QString, Money> deductions_by_element;
};

// The contribution rates of one kind of insured person by fund, in percent.
struct FundRates {
    Decimal doo_employer;
    Decimal doo_employee;
    Decimal health_employer;
    Decimal health_employee;
    Decimal ppf;
    Decimal upf_employer;
    Decimal upf_employee;
};

// The company's data that Declaration 1 reads, as they were when a payroll was worked out.
struct PayrollActivity {
    QString kid; // the company's activity code (КИД); empty: none was entered
    int activity_row = 0; // the number of its main activity; 0: none was entered
};

// A month's payroll.
struct Payroll {
    int year = 0;
    int month = 0;
    qint64 document_id = 0;
    bool posted = false;
    QList<PayrollRow> rows;
    Decimal employee_rate;
    Decimal employer_rate; // TZPB included
    Decimal income_tax;
    Decimal tzpb_rate;
    Decimal civil_expenses; // the costs a civil contract's fee is taken less, in percent
    // None on lines kept without them.
    std::optional<PayrollActivity> activity;

    // The sums of the money columns, labelled "Общо".
    PayrollRow total() const;
    // The income the row's tax is worked out on, before reliefs: the gross less the personal contributions and,
    // for a civil contract, less its costs.
    Money taxable(const PayrollRow &row) const;
    // Whether the row is of a civil contract.
    static bool civil(const PayrollRow &row);
};

// The percentage of an amount, the rate as a percent (13.78 % = 13,780,000).
Money percentOf(const Money &amount, const Decimal &rate);

// The row's contributions by fund where they were worked out as one sum per part: УПФ, ППФ and health from the
// split on the insurable income, ДОО what remains; all in ДОО without a split.
void fundsByRemainder(PayrollRow &row, const std::optional<FundRates> &split);

// The daily pay that paid leave in the month beginning `first` is worked out at: that of the employee's last posted,
// unreversed month with at least ten worked days among the twelve calendar months before it (its pay without leave
// and sick pay over its worked days), with that month's first day. Without one the leave takes the pay agreed for
// its own month.
inline constexpr int LeaveBaseMonths = 12;
struct LeaveBase {
    QDate month;
    Money daily;
};
// Of each employee that has such a month. Throws DbError.
QHash<qint64, LeaveBase> leaveBases(const Database &db, const QDate &first);

// Paid leave of a month at the month's own full pay: the daily pay of the salary on its last day, the days of leave
// and their pay, each day at the salary agreed for it.
struct OwnLeave {
    Money daily;
    int days = 0;
    Money pay;
};

// The first day of the sickness that each sick absence begun by `until` is part of, by absence id: an absence that
// begins the calendar day after another sick absence of the same employee ends continues that sickness (a
// continuation sick note); one after a gap, even of non-working days alone, begins a new one. Throws DbError.
QHash<qint64, QDate> sicknessStarts(const Database &db, const QDate &until);
// Of the working days from `from` to `to` of a sickness begun on `start`, those among its first `employerDays`
// working days, which the employer pays.
int employerSickDays(const QDate &start, const QDate &from, const QDate &to, int employerDays);

// Employees and the monthly payroll.
struct PayrollService {
    const Database &db;
    QString user;

    // Every employee, by hire date and id.
    QList<Employee> employees() const;
    // Adds (id 0) or changes an employee's basic data; the result id is the employee's.
    OpResult saveEmployee(const Employee &employee) const;
    // What to tell when the employee's salary is below the minimum wage valid on the date, prorated to the hours of
    // the working day (a part-time contract may pay less); empty for a civil contract and a salary not below it.
    // Throws DbError.
    QString salaryNote(const Employee &employee, const QDate &date) const;
    // The monthly salary valid on the date: the latest agreement, else the employee's own.
    Money salaryAt(const Employee &employee, const QDate &date) const;
    // The position held on the date: that of the latest agreement naming one, else the employee's own.
    QString positionAt(const Employee &employee, const QDate &date) const;
    // Whole years of service on the date, prior service included, in millionths.
    static Decimal yearsOfService(const Employee &employee, const QDate &date);

    // Of the months whose payroll stands posted, from the month whose first day is `from` or the next one on and
    // whose first day is before `until` (invalid: no end), the first day of the last that `change` (a write of legal
    // parameters or of a split by fund, made here) makes work out otherwise: as its reprint shows the posted lines
    // (their figures or the rates printed with them), as its Declaration 1 writes them, or from the data now, where
    // the data works out a line as it stands stored or the month has no stored lines; invalid when none does. The change stays made, and a caller refusing it rolls its
    // transaction back. Throws DbError.
    QDate alteredPostedMonth(const QDate &from, const QDate &until, const std::function<void()> &change) const;
    // The payroll of a month from the current data; saves nothing. Throws DbError.
    Payroll calculate(int year, int month) const;
    // The pay of paid leave in the month without an earlier month for it (leaveBases), of each employee on an
    // employment contract in the month: each day at the full salary agreed for it with its seniority over the
    // month's working days. Throws DbError.
    QHash<qint64, OwnLeave> ownMonthLeave(int year, int month) const;
    // The month's payroll as stored in its current payroll document, else as computed now; a stored one carries
    // the rate of the work-accident fund its lines were worked out with (the employer's rate with it), the other
    // rates as computed now. Throws DbError.
    Payroll payroll(int year, int month) const;
    // Computes the month and saves it as a draft payroll document, replacing an earlier draft; the id is the new
    // document's.
    OpResult prepare(int year, int month) const;
    // The payroll's lines under its document, with what they were worked out with; joins the caller's transaction.
    // Throws DbError.
    void storeLines(qint64 documentId, const Payroll &payroll) const;
    // Writes the bank file that pays the net pays of the month's posted payroll, less what the month's earlier files
    // paid (told in notes); the id is the number of transfers.
    OpResult salaryFile(int year, int month, const QString &path, QStringList *notes = nullptr) const;
    // What keeps that file from being written (no posted payroll, no bank account with an IBAN, the employees
    // without one, nothing to pay), or empty when it can be. Throws DbError.
    QString salaryFileMissing(int year, int month) const;
    // The payslips of the month painted by `make` from its payroll (the employee of each page into its argument)
    // once the staff's view right is held, written to the path and recorded; the id is the number of pages, 0 when
    // there is none (nothing is written then). A failure leaves an earlier file of that name as it was.
    OpResult exportPayslips(int year, int month, const QString &path,
                            const std::function<QByteArray(const Payroll &payroll, QList<qint64> *persons)> &make) const;
    // The company's rate for the work-accident fund; throws DbError when it is not set.
    Decimal tzpbRate() const;
    OpResult setTzpbRate(const QString &text) const;
    // Days from `from` to `to`, both included, that are neither weekend days nor official holidays.
    static int workingDays(const QDate &from, const QDate &to);
};

} // namespace tuvel
