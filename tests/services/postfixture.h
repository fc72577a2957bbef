/*
 * Fills inputs for posting documents, saves bank payments against open items, and reads back what
 * a posting left in the database. The static builders only fill a DocumentInput and write nothing.
 * Once the books are constructed, pay() is the one helper here that saves a document; the readers
 * then query entries and documents by document id. Amounts are whole cents throughout.
 */
#pragma once

// Books for posting documents: a bank account, builders of inputs and readers of what a posting wrote.

#include "docfixture.h"

#include "services/settlements.h"

#include <QSqlRecord>

namespace tuvel::test {

// The builders date their documents on this day, and pay() defaults to five days later, 15 March
// 2026, so a payment follows the invoices it settles.
inline const QDate Day(2026, 3, 10);

struct PostBooks : DocBooks {
    PostBooks()
    {
        // The base constructor has already run, so these two join the accounts it opened. pay()
        // debits 503 and relies on it being here.
        for (const char *code : {"501", "503"})
            account(QString::fromLatin1(code), QStringLiteral("active_passive"));
    }

    // A single-amount invoice: base in cents on the document's own account.
    static DocumentInput single(const QString &type, qint64 partnerId, const QString &account, qint64 base,
                                const QString &number = {})
    {
        DocumentInput in;
        in.typeCode = type;
        in.date = Day;
        in.partnerId = partnerId;
        in.number = number;
        in.posting.account = account;
        in.posting.base = Money{base};
        return in;
    }

    // An order of one line.
    static DocumentInput order(const QString &debit, const QString &credit, qint64 cents)
    {
        // An order names both sides of its entry, so it fills debit, credit and amount, where
        // single() fills one account and a base.
        DocumentInput in;
        in.typeCode = QStringLiteral("МО");
        in.date = Day;
        in.posting.debit = debit;
        in.posting.credit = credit;
        in.posting.amount = Money{cents};
        return in;
    }

    // A bank document paying open items through its one line.
    OpResult pay(qint64 cents, const QList<SettlementInput> &paid, bool post = true, const QDate &date = Day.addDays(5))
    {
        DocumentInput in;
        in.typeCode = QStringLiteral("БИ");
        in.date = date;
        // The settled amounts are not compared with cents here, so a test can pass sums that
        // differ from the line.
        in.settlements = paid;
        return service().saveLines(in, {posted(QStringLiteral("503"), QStringLiteral("411"), cents, QStringLiteral("Плащане"))},
                                   post);
    }

    // "debit/credit amount note" of each journal line.
    QStringList lines(qint64 documentId) const
    {
        QStringList out;
        QSqlQuery q = db->exec(QStringLiteral("SELECT debit_code, credit_code, amount_cents, note FROM entries "
                                              "WHERE document_id = ? ORDER BY line_no"),
                               {documentId});
        // One arg() call takes all four values at once, so a percent sign followed by a digit
        // inside a note is not taken for a placeholder.
        while (q.next())
            out << QStringLiteral("%1/%2 %3 %4").arg(q.value(0).toString(), q.value(1).toString(),
                                                     q.value(2).toString(), q.value(3).toString());
        return out;
    }
    // "debit/credit cents" of each journal line.
    QStringList codes(qint64 documentId) const
    {
        QStringList out;
        QSqlQuery q = db->exec(QStringLiteral("SELECT debit_code, credit_code, amount_cents FROM entries "
                                              "WHERE document_id = ? ORDER BY line_no"),
                               {documentId});
        while (q.next())
            out << QStringLiteral("%1/%2 %3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return out;
    }
    QString field(const QString &column, qint64 documentId) const
    {
        // A column name cannot be bound as a parameter, so it goes into the SQL text; the id is
        // bound. A NULL column reads as an empty string.
        return db->scalar(QStringLiteral("SELECT %1 FROM documents WHERE id = ?").arg(column), {documentId}).toString();
    }

    // Every row of every table of the file, to compare the whole content.
    QString content() const
    {
        QStringList tables;
        QSqlQuery t = db->exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
        while (t.next())
            tables << t.value(0).toString();
        QString out;
        for (const QString &table : std::as_const(tables)) {
            QSqlQuery q = db->exec(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
            const int columns = q.record().count();
            while (q.next()) {
                // Rows are joined by newlines with none at either end. A row reads as its table
                // and values, such as "entries|7|1", and a NULL looks the same as empty text.
                if (!out.isEmpty())
                    out += QLatin1Char('\n');
                out += table;
                for (int c = 0; c < columns; ++c) {
                    out += QLatin1Char('|');
                    out += q.value(c).toString();
                }
            }
        }
        return out;
    }

    // Posted debits less credits of an account.
    qint64 ledger(const QString &account) const
    {
        // An entry 503/411 of 14814 gives +14814 for 503 and -14814 for 411. Codes match exactly,
        // so sub-accounts are not added in, and COALESCE turns the NULL sum of no posted rows into
        // 0.
        return db
            ->scalar(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN e.debit_code = ? THEN e.amount_cents ELSE 0 END) - "
                                    "SUM(CASE WHEN e.credit_code = ? THEN e.amount_cents ELSE 0 END), 0) FROM entries e "
                                    "JOIN documents d ON d.id = e.document_id WHERE d.status = 'posted'"),
                     {account, account})
            .toLongLong();
    }
};

inline SettlementInput settle(qint64 invoiceId, qint64 cents, qint32 lineNo = 1)
{
    SettlementInput s;
    s.lineNo = lineNo;
    s.key = QStringLiteral("doc:%1").arg(invoiceId);
    s.amount = Money{cents};
    return s;
}

} // namespace tuvel::test
