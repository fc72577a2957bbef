/*
 * Finds the payments that count for an invoice's cash-accounting VAT and the part of its euro
 * total each one pays. paymentsOf first asks currencyTotalOf whether the invoice has a usable
 * total in a currency, then reads the settlements by date and turns each amount into a share.
 * standingNotes and notesValues go together as a condition and its values. Nothing is written to
 * the database.
 */
#include "cashvatpayments.h"

#include "core/document.h"
#include "core/doctypes.h"
#include "core/reversals.h"
#include "core/statementcache.h"

#include <optional>

namespace tuvel::cashvat {

QString standingNotes()
{
    return QStringLiteral("n.related_doc_id = ?1 AND n.type_code IN (?2, ?3) AND n.status = ?4 AND ")
        + reversal::notReversed(QStringLiteral("n.id"));
}
// The order must follow the numbers ?1 to ?4 in standingNotes; a query may repeat ?1 without
// binding the invoice again.
QVariantList notesValues(qint64 invoiceId)
{
    return {invoiceId, doctype::CreditNote, doctype::ReceivedCreditNote, docstatus::Posted};
}

namespace {

// An invoice in a currency with its credit notes that stand: its euro total and its total in the currency.
struct CurrencyTotal {
    qint64 euro = 0;
    qint64 fx = 0;
};

std::optional<CurrencyTotal> currencyTotalOf(const Database &db, qint64 invoiceId)
{
    std::optional<CurrencyTotal> total;
    db.each(QStringLiteral("SELECT (SELECT COALESCE(currency, '') FROM documents WHERE id = ?1), "
                           "COALESCE(SUM(COALESCE(n.vat_base_cents, 0) + COALESCE(n.vat_amount_cents, 0)), 0), "
                           "COALESCE(SUM(COALESCE(n.fx_base_cents, 0) + COALESCE(n.fx_vat_cents, 0)), 0) FROM "
                           "documents n WHERE n.id = ?1 OR (")
                + standingNotes() + QLatin1Char(')'),
            notesValues(invoiceId), [&](const SqlRow &row) {
                DocExtras extras;
                extras.currency = row.text(0);
                // Without a positive total in the currency there is nothing to divide by, so the
                // result stays empty and paymentsOf takes the settled amounts as shares.
                if (extras.inCurrency() && row.integer(2) > 0)
                    total = CurrencyTotal{row.integer(1), row.integer(2)};
            });
    return total;
}

} // namespace

QList<CashPayment> paymentsOf(const Database &db, qint64 invoiceId, qint64 alsoId)
{
    QList<CashPayment> result;
    const std::optional<CurrencyTotal> currency = currencyTotalOf(db, invoiceId);
    qint64 fxBefore = 0;
    // Settlements of one payment are summed before the sign is tested, in the currency when there
    // is a total in it. The payment alsoId skips only the test for a reversal; it must still be
    // posted. A draft protocol counts as a protocol too.
    QSqlQuery q = db.exec(
        QStringLiteral(
            "SELECT p.id, p.doc_date, p.type_code || ' ' || COALESCE(p.number, ''), SUM(s.amount_cents), "
            "EXISTS (SELECT 1 FROM cash_vat_protocols c JOIN documents k ON k.id = c.document_id WHERE "
            "c.invoice_doc_id = s.invoice_doc_id AND c.payment_doc_id = p.id AND (k.status = ? OR %1)), "
            "SUM(COALESCE(s.fx_amount_cents, 0)) FROM settlements s JOIN documents p ON p.id = s.payment_doc_id "
            "WHERE s.invoice_doc_id = ? AND s.write_off = 0 AND p.status = ? AND (%2 OR p.id = ?) GROUP BY p.id "
            "HAVING SUM(CASE WHEN ? THEN COALESCE(s.fx_amount_cents, 0) ELSE s.amount_cents END) > 0 ORDER BY "
            "p.doc_date, p.id")
            .arg(reversal::notReversed(QStringLiteral("k.id")), reversal::notReversed(QStringLiteral("p.id"))),
        {docstatus::Draft, invoiceId, docstatus::Posted, alsoId, currency ? 1 : 0});
    while (q.next()) {
        const qint64 amount = q.value(3).toLongLong();
        qint64 share = amount;
        if (currency) {
            const qint64 fx = q.value(5).toLongLong();
            // The share is the difference of two rounded running totals. With 100 cents euro for
            // 300 in the currency, three payments of 100 get 33, 67 - 33 = 34 and 100 - 67 = 33,
            // together exactly 100.
            share = mulDivRound(fxBefore + fx, currency->euro, currency->fx)
                - mulDivRound(fxBefore, currency->euro, currency->fx);
            fxBefore += fx;
        }
        result.append(CashPayment{q.value(0).toLongLong(), fromIsoDate(q.value(1).toString()), q.value(2).toString(),
                                  Money{amount}, Money{share}, q.value(4).toLongLong() != 0});
    }
    return result;
}

} // namespace tuvel::cashvat
