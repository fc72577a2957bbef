#pragma once

// The doubtful receivables tests' company: the customers Алфа and Бета, their invoices and payments, impairments
// and write-offs of their items, and the balances and allowances they leave.

#include "ledgerfixture.h"

#include "services/documents.h"
#include "services/profittax.h"
#include "services/receivables.h"

namespace tuvel::test {

inline const QString Actor = QStringLiteral("Иван Петров");
inline const QDate AsOf(2026, 3, 15);

struct Doubtful : LedgerBooks {
    qint64 alfa = partner(QStringLiteral("Алфа"));
    qint64 beta = partner(QStringLiteral("Бета"));

    Doubtful()
    {
        account(QStringLiteral("491"), QStringLiteral("passive"), QStringLiteral("4"));
        account(QStringLiteral("699"), QStringLiteral("expense"), QStringLiteral("6"));
        account(QStringLiteral("709"), QStringLiteral("income"), QStringLiteral("7"));
    }

    ReceivablesService service(const QString &user = Actor) const { return ReceivablesService{d(), user}; }
    DocumentService documents() const { return DocumentService(d(), Actor, PostingAccounts{}); }

    // Impaired through 699/491, taken back into 709; posted.
    void impair(const QString &key, qint64 cents, const QDate &date)
    {
        const OpResult r = service().impair(key, Money{cents}, date, QStringLiteral("699"), QStringLiteral("491"),
                                            QStringLiteral("709"), true);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
    }

    // A bank payment of Алфа posted through the document service, as the bank's statements are.
    qint64 bankPay(const QString &key, qint64 cents, const QDate &date)
    {
        const OpResult r = bankPayment(key, cents, date);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return r.id;
    }
    OpResult bankPayment(const QString &key, qint64 cents, const QDate &date)
    {
        DocumentInput in;
        in.typeCode = QStringLiteral("БИ");
        in.date = date;
        in.partnerId = alfa;
        SettlementInput paid;
        paid.key = key;
        paid.amount = Money{cents};
        in.settlements = {paid};
        return documents().saveLines(in, {line(QStringLiteral("503"), QStringLiteral("411"), cents, alfa)}, true);
    }

    // The posted balance of the account, debit positive.
    qint64 balance(const QString &code) const
    {
        return db->scalar(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN debit_code = ?1 THEN amount_cents ELSE 0 END) "
                                         "- SUM(CASE WHEN credit_code = ?1 THEN amount_cents ELSE 0 END), 0) "
                                         "FROM ledger_lines WHERE debit_code = ?1 OR credit_code = ?1"),
                          {code})
            .toLongLong();
    }

    QStringList lines(qint64 documentId) const
    {
        QStringList list;
        QSqlQuery q = db->exec(QStringLiteral("SELECT debit_code, credit_code, amount_cents FROM entries "
                                              "WHERE document_id = ? ORDER BY line_no"),
                               {documentId});
        while (q.next())
            list << QStringLiteral("%1/%2 %3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return list;
    }

    Money held(const QString &key) const
    {
        Money sum;
        for (const HeldImpairment &h : service().heldImpairments(key))
            sum += h.amount;
        return sum;
    }

    qint64 balance411(qint64 partnerId) const
    {
        return db->scalar(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN debit_code = '411' THEN amount_cents ELSE 0 END)"
                                         " - SUM(CASE WHEN credit_code = '411' THEN amount_cents ELSE 0 END), 0) "
                                         "FROM ledger_lines WHERE partner_id = ? AND doc_date <= ?"),
                          {partnerId, isoDate(AsOf)})
            .toLongLong();
    }

    bool isOpen(const QString &key) const
    {
        for (const OpenItem &item : settlements().items(SettlementSide::Receivable, true)) {
            if (item.key == key)
                return true;
        }
        return false;
    }

    // A bank payment of the item by the customer Алфа, posted or left a draft.
    qint64 payByAlfa(const QString &key, qint64 cents, bool posted = true)
    {
        SettlementInput in;
        in.key = key;
        in.amount = Money{cents};
        return payment(QDate(2026, 3, 1), {line(QStringLiteral("503"), QStringLiteral("411"), cents, alfa)}, {in},
                       posted);
    }

    // ФА to Алфа or ФП from Бета of 15.01.2026 for 1 000,00 USD at 1,08: 925,93 EUR; its item's key.
    QString dollarInvoice(bool sale)
    {
        const qint64 id = invoice(sale ? QStringLiteral("ФА") : QStringLiteral("ФП"), sale ? DocKind::Sell : DocKind::Buy,
                                  sale ? alfa : beta, QDate(2026, 1, 15), 92593, 0, QDate(2026, 2, 14), 0, false);
        inCurrency(id, QStringLiteral("USD"), 100000, 0);
        db->exec(QStringLiteral("UPDATE documents SET fx_rate_micros = 1080000 WHERE id = ?"), {id});
        post(id);
        return docKey(id);
    }

    // A posted bank receipt from Алфа of dollars, closing the given euro of the item.
    void payInDollars(const QString &key, qint64 euro, qint64 fx, const QDate &date)
    {
        EntryLine paid = line(QStringLiteral("503"), QStringLiteral("411"), euro, alfa);
        paid.currency = QStringLiteral("USD");
        paid.fxAmount = Money{fx};
        payment(date, {paid}, {SettlementInput{1, key, paid.amount, paid.fxAmount}});
    }

    // What is left of the item in euro and in its currency.
    QList<qint64> remainders(const QString &key) const
    {
        const OpenItem item = *settlements().item(key);
        return {(item.amount - item.paid).cents, (item.fxAmount - item.fxPaid).cents};
    }

    qint64 order(qint64 invoiceId, qint64 cents, const QString &createdBy) const
    {
        return db->exec(QStringLiteral("INSERT INTO payment_orders (invoice_doc_id, amount_cents, created_by) "
                                       "VALUES (?, ?, ?)"),
                        {invoiceId, cents, createdBy})
            .lastInsertId()
            .toLongLong();
    }
};

// The profit tax's rows as „+cents title · basis“; a row that is not an automatic, temporary one of the
// receivables is marked so, to fail the comparison.
inline QStringList receivableTaxRows(const ProfitTaxComputation &c)
{
    QStringList rows;
    for (const TaxAdjustment &a : c.adjustments) {
        const bool receivable =
            a.automatic && a.source == TaxSource::Receivables && a.kind == QLatin1String("temporary");
        rows << QStringLiteral("%1%2%3 %4 · %5")
                    .arg(receivable ? QString() : QStringLiteral("not a temporary receivables row: "))
                    .arg(a.increase ? QLatin1Char('+') : QLatin1Char('-'))
                    .arg(a.amount.cents)
                    .arg(a.title, a.basis);
    }
    return rows;
}

} // namespace tuvel::test
