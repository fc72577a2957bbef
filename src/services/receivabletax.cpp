// What the impairments and write-offs of receivables give the profit tax of a year.
//
// An impairment is added back when booked and taken off when its receivable is paid, written off on the conditions
// of ЗКПО, чл. 37, or its limitation runs out, whichever comes first. A write-off without those conditions counts
// in the year the limitation runs out, or in its own year when that has come. Once the limitation's year is over,
// nothing of the receivable's impairments or write-offs is adjusted any more: all of it has counted.

#include "receivables.h"

#include "core/cashsets.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/reversals.h"
#include "core/statementcache.h"

namespace tuvel {

namespace {

using impairkind::Expensed;
using impairkind::Impairment;
using impairkind::Reversal;
using impairkind::WrittenOff;

// The year each receivable's limitation runs out in, read once a key, its payments counted; 0 when it never does
// for want of dates.
struct LimitationYears {
    const Database &db;
    QHash<QString, int> years;

    int of(const QString &key)
    {
        const auto found = years.constFind(key);
        if (found != years.cend())
            return *found;
        const std::optional<OpenItem> item = SettlementService{db}.item(key);
        const QDate from =
            item ? ReceivablesService::limitationFrom(*item, ReceivablesService::paidDays(db, *item)) : QDate();
        // The year of the term's last day: barred from 01.01 means it ran out on 31.12 before.
        const int year = from.isValid() ? from.addDays(-1).year() : 0;
        years.insert(key, year);
        return year;
    }
};

// A write-off without the conditions made before the limitation's year counts then, when no storno of it stands at
// that year's end; so does the impairment such a write-off took out in that year itself. What it wrote to expense
// in the limitation's year or later was never added back.
void lapsedWriteOffs(const Database &db, int year, ImpairmentYear &sums, LimitationYears &limitation)
{
    db.each(QStringLiteral("SELECT r.item_key, r.kind, substr(d.doc_date, 1, 4), SUM(r.amount_cents) "
                           "FROM receivable_impairments r JOIN documents d ON d.id = r.document_id "
                           "WHERE r.kind IN (?1, ?2) AND r.tax_conditions = 0 AND d.status = ?3 AND "
                           "d.storno_of IS NULL AND d.doc_date <= ?4 AND ")
                + reversal::notReversedBy(QStringLiteral("d.id"), QStringLiteral("?4"))
                + QStringLiteral(" GROUP BY r.item_key, r.kind, d.id"),
            {Expensed, WrittenOff, docstatus::Posted, isoDate(QDate(year, 12, 31))}, [&](const SqlRow &q) {
                if (limitation.of(q.text(0)) != year)
                    return;
                if (q.text(1) == Expensed && q.integer(2) >= year)
                    return;
                sums.lapsed += Money{q.integer(3)};
            });
}

// What the receivables whose limitation runs out in the year still hold of impairments at its end.
void barredImpairments(const Database &db, int year, ImpairmentYear &sums, LimitationYears &limitation)
{
    db.each(QStringLiteral("SELECT r.item_key, SUM(CASE WHEN r.kind = ?1 THEN r.amount_cents ELSE -r.amount_cents END) "
                           "FROM receivable_impairments r JOIN documents d ON d.id = r.document_id "
                           "WHERE r.kind <> ?2 AND d.status = ?3 AND d.doc_date <= ?4 AND ")
                + reversal::notReversedBy(QStringLiteral("d.id"), QStringLiteral("?4")) + QStringLiteral(" AND ")
                + reversal::notReversedBy(QStringLiteral("r.set_off_payment_id"), QStringLiteral("?4"))
                + QStringLiteral(" GROUP BY r.item_key"),
            {Impairment, Expensed, docstatus::Posted, isoDate(QDate(year, 12, 31))}, [&](const SqlRow &q) {
                const Money held{q.integer(1)};
                if (held.cents > 0 && limitation.of(q.text(0)) == year)
                    sums.barred += held;
            });
}

} // namespace

ImpairmentYear ReceivablesService::impairmentYear(int year) const
{
    ImpairmentYear sums;
    LimitationYears limitation{db, {}};
    // Each read gives the kind, the conditions, the receivable, the year of the row's own document and the amount.
    const auto add = [&](const SqlRow &q) {
        const QString kind = q.text(0);
        const bool lawful = q.integer(1) != 0;
        const int barred = limitation.of(q.text(2));
        const Money amount{q.integer(4)};
        if (barred != 0 && year > barred)
            return;
        if (kind == Expensed && !lawful && barred != 0 && q.integer(3) >= barred)
            return;
        if (kind == Impairment)
            sums.impaired += amount;
        else if (kind == Reversal)
            sums.reversed += amount;
        else if (kind == WrittenOff && lawful)
            sums.writtenOff += amount;
        else if (kind == Expensed && !lawful)
            sums.expensedWithout += amount;
    };
    const QVariantList values{docstatus::Posted, isoDate(QDate(year, 1, 1)), isoDate(QDate(year, 12, 31))};
    // A row counts in the year of its document; a reversal takes it back in the year of the storno. The storno or
    // credit note of an impaired invoice carries rows of its own: the allowance it took back.
    db.each(QStringLiteral("SELECT r.kind, r.tax_conditions, r.item_key, substr(d.doc_date, 1, 4), SUM(r.amount_cents) "
                           "FROM receivable_impairments r JOIN documents d ON d.id = r.document_id WHERE d.status = ?1 "
                           "AND d.doc_date BETWEEN ?2 AND ?3 GROUP BY 1, 2, 3, 4"),
            values, add);
    db.each(QStringLiteral("SELECT r.kind, r.tax_conditions, r.item_key, substr(o.doc_date, 1, 4), "
                           "-SUM(r.amount_cents) FROM documents s JOIN documents o ON o.id = s.storno_of "
                           "JOIN receivable_impairments r ON r.document_id = o.id WHERE s.status = ?1 "
                           "AND s.doc_date BETWEEN ?2 AND ?3 GROUP BY 1, 2, 3, 4"),
            values, add);
    // A set-off's reversal goes with the storno of the payment whose part the set-off moved.
    db.each(QStringLiteral("SELECT r.kind, r.tax_conditions, r.item_key, substr(m.doc_date, 1, 4), "
                           "-SUM(r.amount_cents) FROM documents s "
                           "JOIN receivable_impairments r ON r.set_off_payment_id = s.storno_of "
                           "JOIN documents m ON m.id = r.document_id WHERE s.status = ?1 AND m.status = ?1 "
                           "AND s.doc_date BETWEEN ?2 AND ?3 GROUP BY 1, 2, 3, 4"),
            values, add);
    lapsedWriteOffs(db, year, sums, limitation);
    barredImpairments(db, year, sums, limitation);
    return sums;
}

} // namespace tuvel
