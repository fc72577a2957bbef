#pragma once

// A company with the accounts of the payroll's journal, and employees and absences written straight into its file.

#include "bookfixture.h"

namespace tuvel::test {

struct PayrollBooks : Books {
    PayrollBooks()
    {
        for (const char *code : {"604", "605"})
            account(QString::fromLatin1(code), QStringLiteral("expense"));
        for (const char *code : {"421", "454", "461"})
            account(QString::fromLatin1(code), QStringLiteral("passive"));
    }

    // An employee written directly, with the columns of the employee file given as SQL assignments.
    qint64 hire(const QString &hired, qint64 salary, const QString &fileColumns = {}, const QString &left = {})
    {
        const qint64 id = db->exec(QStringLiteral("INSERT INTO employees (name, hired_on, left_on, salary_cents) "
                                                  "VALUES ('Служител', ?, ?, ?)"),
                                   {hired, left.isEmpty() ? QVariant() : QVariant(left), salary})
                              .lastInsertId()
                              .toLongLong();
        if (!fileColumns.isEmpty())
            db->exec(QStringLiteral("UPDATE employees SET %1 WHERE id = ?").arg(fileColumns), {id});
        return id;
    }
    void absence(qint64 employee, const QString &kind, const QString &from, const QString &to)
    {
        db->exec(QStringLiteral("INSERT INTO absences (employee_id, kind, from_date, to_date) VALUES (?, ?, ?, ?)"),
                 {employee, kind, from, to});
    }
};

} // namespace tuvel::test
