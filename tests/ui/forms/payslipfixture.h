#pragma once

// The employees and the posted payroll of March 2026 the payslip mailings are tried on.

#include "core/database.h"

#include <QList>
#include <QString>

namespace tuvel::test {

// An employee under `contract` (labour or civil) at `salary` cents, mailed at `email`; its id.
inline qint64 mailedEmployee(const Database &db, const QString &name, const QString &email,
                             const QString &contract = QStringLiteral("labour"), qint64 salary = 100000)
{
    return db
        .exec(QStringLiteral("INSERT INTO employees (name, egn, hired_on, salary_cents, email, contract_kind, "
                             "insurance_profile) VALUES (?, '7001011234', '2020-01-01', ?, ?, ?, ?)"),
              {name, salary, email.isNull() ? QStringLiteral("") : email, contract,
               contract == QLatin1String("civil") ? QStringLiteral("CIV") : QStringLiteral("T3")})
        .lastInsertId()
        .toLongLong();
}

// A posted payroll of March 2026 with a line for each, reversing `reversed` when given; the document's id.
inline qint64 postedPayroll(const Database &db, const QList<qint64> &employees, qint64 reversed = 0)
{
    if (reversed > 0)
        db.exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, status, number, storno_of) "
                               "VALUES ('ВЗ', 'payroll', '2026-03-31', 'posted', 'С1', ?)"),
                {reversed});
    const qint64 doc = db.exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, status, number) "
                                              "VALUES ('ВЗ', 'payroll', '2026-03-31', 'posted', ?)"),
                               {QString::number(reversed + 1)})
                           .lastInsertId()
                           .toLongLong();
    for (qint64 e : employees)
        db.exec(QStringLiteral("INSERT INTO payroll_lines (document_id, employee_id, gross_cents, insurable_cents, "
                               "employee_cents, tax_cents, net_cents, employer_cents, profile) "
                               "VALUES (?, ?, 100000, 100000, 13780, 8622, 77598, 19420, 'T3')"),
                {doc, e});
    return doc;
}

} // namespace tuvel::test
