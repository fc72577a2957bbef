#pragma once

// The late-interest tests' company: a partner with overdue receivables, the rate and day basis, and payments and
// revaluations of an item.

#include "ledgerfixture.h"

#include "services/receivables.h"

namespace tuvel::test {

inline const QString Actor = QStringLiteral("Иван Петров");

struct Interest : LedgerBooks {
    qint64 alfa = partner(QStringLiteral("Алфа"));

    ReceivablesService service() const { return ReceivablesService{d(), Actor}; }

    void param(const QString &key, const QString &from, const QString &value) const
    {
        db->exec(QStringLiteral("INSERT OR REPLACE INTO legal_params (key, valid_from, value) VALUES (?, ?, ?)"),
                 {key, from, value});
    }

    // Entries "yyyy-MM-dd=value".
    void params(const QString &key, const QStringList &entries) const
    {
        for (const QString &entry : entries)
            param(key, entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    }

    // A document's lines as "debit/credit cents; …" in their order.
    QString entries(qint64 id) const
    {
        return db->scalar(QStringLiteral("SELECT group_concat(debit_code || '/' || credit_code || ' ' || amount_cents, "
                                         "'; ') FROM (SELECT * FROM entries WHERE document_id = ? ORDER BY line_no)"),
                          {id})
            .toString();
    }
    // The lines of what a run made, or its refusal.
    QString entries(const OpResult &r) const { return r.ok() ? entries(r.id) : r.error; }

    // 10 % a year on 365 days from 2026, and ФА 1 000,00 (or USD at 1,25 for 1 €) of 01.01.2026 to Алфа due 31.01.
    QString overdueAtTenPercent(bool dollars = false)
    {
        param(QStringLiteral("interest.late_rate"), QStringLiteral("2026-01-01"), QStringLiteral("10"));
        param(QStringLiteral("interest.day_basis"), QStringLiteral("2026-01-01"), QStringLiteral("365"));
        if (!dollars)
            return docKey(sale(alfa, QDate(2026, 1, 1), 100000, 0, QDate(2026, 1, 31)));
        const qint64 id = invoice(QStringLiteral("ФА"), DocKind::Sell, alfa, QDate(2026, 1, 1), 80000, 0,
                                  QDate(2026, 1, 31), 0, false);
        inCurrency(id, QStringLiteral("USD"), 100000, 0);
        db->exec(QStringLiteral("UPDATE documents SET fx_rate_micros = 1250000 WHERE id = ?"), {id});
        post(id);
        return docKey(id);
    }

    // A posted bank payment of part of the item on the date, in euro and in the item's currency.
    qint64 payOn(const QString &key, const QDate &date, qint64 cents, qint64 fxCents = 0)
    {
        SettlementInput in;
        in.key = key;
        in.amount = Money{cents};
        in.fxAmount = Money{fxCents};
        return payment(date, {line(QStringLiteral("503"), QStringLiteral("411"), cents, alfa)}, {in});
    }

    // A posted revaluation of an item in a currency on the date, by the euro it adds.
    void revalue(const QString &key, const QDate &date, qint64 cents)
    {
        const qint64 id = document(date, {line(QStringLiteral("411"), QStringLiteral("702"), cents, alfa)});
        db->exec(QStringLiteral("INSERT INTO fx_revaluations (document_id, item_key, as_of, rate_micros, amount_cents) "
                                "VALUES (?, ?, ?, 1000000, ?)"),
                 {id, key, isoDate(date), cents});
    }
};

} // namespace tuvel::test
