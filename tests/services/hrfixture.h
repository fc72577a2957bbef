/*
 * Prepares a company in which personnel and payroll services can be run together, and shortens
 * what tests repeat: building an absence, posting a month's payroll, and finding one person's
 * record or leave balance.
 */
#pragma once

// A company with payroll's accounts and the personnel records' own, and the clerk who keeps them.

#include "payrollfixture.h"

#include "services/documents.h"
#include "services/hr.h"

namespace tuvel::test {

inline const QString Clerk = QStringLiteral("Иван Петров");

struct People : PayrollBooks {
    People()
    {
        // Added to the accounts that the base class has already set up by this point.
        for (const char *code : {"609", "4291", "499"})
            account(QString::fromLatin1(code), QStringLiteral("passive"));
        account(QStringLiteral("60"), QStringLiteral("group"));
    }
    HrService hr(const QString &user = Clerk) const { return HrService{d(), user}; }
    // Only fills the record; nothing is stored until the test hands it to a service.
    Absence absence(qint64 employee, const QString &kind, const QDate &from, const QDate &to) const
    {
        Absence a;
        a.employee_id = employee;
        a.kind = kind;
        a.from_date = from;
        a.to_date = to;
        return a;
    }
    // Posts a payroll of the month for the staff.
    void postMonth(int year, int month)
    {
        const OpResult made = PayrollService{d(), Clerk}.prepare(year, month);
        // A failed QVERIFY2 returns from this method only: the test is marked failed, but its
        // caller carries on without a posted payroll.
        QVERIFY2(made.ok(), qPrintable(made.error));
        DocumentService documents(d(), Clerk, PostingAccounts{});
        // Has to be set before `post`, on the same service object.
        documents.guard = rights::entry::Hr;
        QVERIFY2(documents.post(made.id).ok(), "post");
    }
    Employee employee(qint64 id) const
    {
        for (const Employee &e : PayrollService{d(), Clerk}.employees()) {
            if (e.id == id)
                return e;
        }
        // An unknown id gives a default-constructed record, not a failure.
        return {};
    }
    LeaveBalance balance(int year, const QDate &date, qint64 employee) const
    {
        for (const LeaveBalance &b : hr().leave(year, date)) {
            if (b.employee_id == employee)
                return b;
        }
        // As with `employee`, nobody found means an empty balance, which a test could mistake for
        // a real one.
        return {};
    }
};

} // namespace tuvel::test
