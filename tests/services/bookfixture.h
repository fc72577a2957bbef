#pragma once

// A company file with a small chart, for the tests of the administration services.

#include "testsupport.h"

#include "core/xlsxwriter.h"
#include "services/chart.h"
#include "services/tabletext.h"

namespace tuvel::test {

struct Books : TempCompany {
    const Database &d() const { return *db; }

    // Writes an account row directly, bypassing the service's rules.
    void account(const QString &code, const QString &kind, const QString &parent = {}, const QString &name = {},
                 const QString &analytics = {}, bool active = true)
    {
        db->exec(QStringLiteral("INSERT INTO accounts (code, parent_code, name, kind, analytics, active) "
                                "VALUES (?, ?, ?, ?, ?, ?)"),
                 {code, parent.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(parent),
                  name.isEmpty() ? QStringLiteral("Сметка %1").arg(code) : name,
                  kind, analytics.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(analytics),
                  active ? 1 : 0});
    }

    // Sections 1 to 7 and the groups 40, 41, 60 and 70.
    void smallChart()
    {
        for (int s = 1; s <= 7; ++s)
            account(QString::number(s), QStringLiteral("group"));
        account(QStringLiteral("40"), QStringLiteral("group"), QStringLiteral("4"));
        account(QStringLiteral("41"), QStringLiteral("group"), QStringLiteral("4"));
        account(QStringLiteral("60"), QStringLiteral("group"), QStringLiteral("6"));
        account(QStringLiteral("70"), QStringLiteral("group"), QStringLiteral("7"));
    }

    // A draft invoice's partner lines moved onto `party`, as an exchange file brings an invoice on a sub-account.
    void standOn(qint64 id, bool sale, const QString &party) const
    {
        db->exec(sale ? QStringLiteral("UPDATE entries SET debit_code = ? WHERE document_id = ?")
                      : QStringLiteral("UPDATE entries SET credit_code = ? WHERE document_id = ?"),
                 {party, id});
    }

    // An active user of a role that may only look; returns the user's full name.
    QString auditor()
    {
        db->exec(QStringLiteral("INSERT INTO users (login, full_name, role, active) "
                                "VALUES ('maria', 'Мария Одиторова', 'auditor', 1)"));
        return QStringLiteral("Мария Одиторова");
    }

    qint64 partner(const QString &name, const QString &eik = {})
    {
        return db->exec(QStringLiteral("INSERT INTO partners (name, eik) VALUES (?, ?)"),
                        {name, eik.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(eik)})
            .lastInsertId()
            .toLongLong();
    }

    void closeMonth(int year, int month)
    {
        db->exec(QStringLiteral("INSERT INTO periods (year, month, status) VALUES (?, ?, 'closed')"), {year, month});
    }

    // A draft document with one line, debit to credit.
    void draftLine(const QString &debit, const QString &credit)
    {
        db->exec(QStringLiteral("INSERT OR IGNORE INTO doc_types (code, name, kind, journal, numbering) "
                                "VALUES ('ТС', 'Тест', 'order', 'Общ', 'auto')"));
        const qint64 doc = db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) "
                                                   "VALUES ('ТС', 'order', '2025-03-01')"))
                               .lastInsertId()
                               .toLongLong();
        db->exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) "
                                "VALUES (?, 1, ?, ?, 100)"),
                 {doc, debit, credit});
    }

    // A document of one line of 1,00, debit to credit; a posted one takes its id as its number.
    qint64 oneLineDocument(const QString &type, const QString &kind, const QString &date, const QString &debit,
                           const QString &credit, bool posted, qint64 stornoOf = 0)
    {
        const qint64 doc = db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, storno_of) "
                                                   "VALUES (?, ?, ?, ?)"),
                                    {type, kind, date, stornoOf > 0 ? QVariant(stornoOf) : QVariant()})
                               .lastInsertId()
                               .toLongLong();
        db->exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) "
                                "VALUES (?, 1, ?, ?, 100)"),
                 {doc, debit, credit});
        if (posted)
            db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = ? WHERE id = ?"),
                     {QString::number(doc), doc});
        return doc;
    }

    int count(const QString &sql, const QVariantList &values = {}) const
    {
        return db->scalar(sql, values).toInt();
    }
    // Records of the services; the fixture's own direct writes are filed without an entity.
    int audits() const { return count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE entity IS NOT NULL")); }
    QString lastAction() const
    {
        return db->scalar(QStringLiteral("SELECT action FROM audit_log WHERE entity IS NOT NULL ORDER BY id DESC LIMIT 1"))
            .toString();
    }
};

// The text an import gets from a one-sheet workbook of these rows (the reader's error when it fails).
inline QString workbookText(const QList<QList<XlsxWriter::Cell>> &rows)
{
    XlsxWriter sheet;
    sheet.rows = rows;
    QString text;
    QString error;
    return tabletext::fromFile(sheet.toBytes(), &text, &error) ? text : error;
}

} // namespace tuvel::test
