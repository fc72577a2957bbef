#pragma once

// A company with the accounts of the payroll's journal, and employees and absences written straight into its file.

#include "bookfixture.h"

#include "core/access.h"
#include "services/declarations.h"
#include "services/documents.h"
#include "services/payroll.h"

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

// The payroll's, the declarations' and the documents' services of one clerk, the documents under the HR guard.
struct PayrollDesk : PayrollBooks {
    QString clerk;

    explicit PayrollDesk(const QString &user) : clerk(user) {}
    PayrollService payroll() const { return PayrollService{d(), clerk}; }
    DeclarationService declarations() const { return DeclarationService(d(), clerk); }
    DocumentService documents() const
    {
        DocumentService service(d(), clerk, PostingAccounts{});
        service.guard = rights::entry::Hr;
        return service;
    }
    // Prepares and posts the month of 2026; the payroll document's id, 0 (the refusal told) when refused.
    qint64 prepareAndPost(int month) const
    {
        const OpResult made = payroll().prepare(2026, month);
        if (!made.ok()) {
            qWarning() << made.error;
            return 0;
        }
        if (const OpResult posted = documents().post(made.id); !posted.ok()) {
            qWarning() << posted.error;
            return 0;
        }
        return made.id;
    }
};

} // namespace tuvel::test
