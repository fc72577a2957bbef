#pragma once

// A company file with a small chart, for the tests of the administration services.

#include "testsupport.h"

#include "services/chart.h"

namespace tuvel::test {

struct Books : TempCompany {
    Books() { laterSchema(); }

    // Tables and columns of later schema scripts, added here while those scripts are not in this tree.
    void laterSchema()
    {
        db->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS account_features (account_code TEXT NOT NULL "
                                "REFERENCES accounts (code) ON DELETE CASCADE, feature TEXT NOT NULL, "
                                "required INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (account_code, feature)) WITHOUT ROWID"));
        const QStringList columns = {QStringLiteral("vies_status"), QStringLiteral("vies_name"),
                                     QStringLiteral("vies_checked_at"), QStringLiteral("email"),
                                     QStringLiteral("address")};
        for (const QString &column : columns) {
            if (!db->scalar(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('partners') WHERE name = ?"), {column})
                     .toBool())
                db->exec(QStringLiteral("ALTER TABLE partners ADD COLUMN %1 TEXT").arg(column));
        }
    }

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

    int count(const QString &sql, const QVariantList &values = {}) const
    {
        return db->scalar(sql, values).toInt();
    }
    int audits() const { return count(QStringLiteral("SELECT COUNT(*) FROM audit_log")); }
    QString lastAction() const
    {
        return db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString();
    }
};

} // namespace tuvel::test
