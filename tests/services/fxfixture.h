#pragma once

// The books of the tests of payments and revaluations in a currency.

#include "ledgerfixture.h"

#include "services/currencies.h"

namespace tuvel::test {

// A company with a euro bank account on 503 (id 1) and one on 504 in USD (id 2).
struct FxBooks : LedgerBooks {
    FxBooks()
    {
        db->exec(QStringLiteral("INSERT INTO cash_accounts (id, kind, name, account_code, currency) VALUES "
                                "(1, 'bank', 'Банка EUR', '503', 'EUR'), (2, 'bank', 'Банка USD', '504', 'USD'), "
                                "(3, 'bank', 'Банка GBP', '502', 'GBP'), (4, 'pos', 'ПОС', '501', 'USD')"));
    }

    CurrencyService currencies() const { return CurrencyService(*db, QStringLiteral("Тест")); }

    // USD 1 000,00 put on the dollar account 504 for 909,09 EUR on 05.11.2026.
    void dollarsOn504()
    {
        EntryLine in = LedgerBooks::line(QStringLiteral("504"), QStringLiteral("503"), 90909);
        in.currency = QStringLiteral("USD");
        in.fxAmount = Money{100000};
        document(QDate(2026, 11, 5), {in});
    }

    // The register of 501 made a cash register in dollars, „Каса USD“.
    void cashInDollars() const
    {
        db->exec(QStringLiteral("UPDATE cash_accounts SET kind = 'cash', name = 'Каса USD' WHERE id = 4"));
    }

    // A posted invoice in a currency: its euro total booked at the document's rate, its currency total. `party`:
    // the partner account it stands on instead of 411 or 401.
    qint64 fxInvoice(bool sale, qint64 partner, const QString &currency, qint64 euro, qint64 fx,
                     const QDate &date = QDate(2026, 3, 2), const QString &party = {})
    {
        const qint64 id = invoice(sale ? QStringLiteral("ФА") : QStringLiteral("ФП"), sale ? DocKind::Sell : DocKind::Buy,
                                  partner, date, euro, 0, {}, 0, false);
        inCurrency(id, currency, fx, 0);
        if (!party.isEmpty())
            standOn(id, sale, party);
        post(id);
        return id;
    }

    // The draft of a revaluation as an earlier version made it, recorded as the revaluation's.
    qint64 olderRevaluation(const Document &made)
    {
        const qint64 id = repo().insertDraft(made);
        db->exec(QStringLiteral("INSERT INTO fx_revaluation_documents (document_id) VALUES (?)"), {id});
        return id;
    }

    // "debit/credit cents" of each journal line of a document.
    QStringList lines(qint64 doc) const
    {
        QStringList out;
        QSqlQuery q = db->exec(QStringLiteral("SELECT debit_code, credit_code, amount_cents FROM entries "
                                              "WHERE document_id = ? ORDER BY line_no"),
                               {doc});
        while (q.next())
            out << QStringLiteral("%1/%2 %3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return out;
    }

    qint64 count(const QString &sql) const { return db->scalar(sql).toLongLong(); }
};

} // namespace tuvel::test
