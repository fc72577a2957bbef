/*
 * Divides cash-accounting VAT among the rates of an invoice without losing a cent. ChargedShare
 * rounds running totals instead of single parts, splitBy uses it to divide an amount by weights,
 * and protocolEntries uses splitBy for the credit notes and again for the protocol itself.
 * protocolEntries nets the invoice by rate, reads what is already declared, then either takes a
 * proportional part or, for the protocol that completes the invoice, the exact remainder of each
 * rate. It only reads the database, and has to run before the new protocol is posted, or that
 * protocol would count among the earlier ones.
 */
#include "cashvatrates.h"

#include "core/doctypes.h"
#include "core/reversals.h"
#include "core/statementcache.h"

#include <QHash>

#include <algorithm>

namespace tuvel {

// Each call returns the growth of the rounded running share, so the object must be fed the amounts
// in order and not reused for another series. When charged equals whole the amounts pass through
// unchanged, even if both are zero; a zero whole with something charged gives 0 instead of a
// division by zero.
qint64 ChargedShare::next(qint64 amount)
{
    done += amount;
    const qint64 share = charged == whole ? done : whole == 0 ? 0 : mulDivRound(done, charged, whole);
    const qint64 result = share - doneShare;
    doneShare = share;
    return result;
}

// Ten split by weights 1, 1, 1 has running shares 3, 7 and 10, so the parts are 3, 4 and 3. The
// last running share is the whole amount, which is why no remainder needs handing out. An empty
// list of weights gives an empty list.
QList<qint64> splitBy(qint64 amount, const QList<qint64> &weights)
{
    qint64 whole = 0;
    for (const qint64 weight : weights)
        whole += weight;
    QList<qint64> parts(weights.size(), 0);
    if (whole == 0) {
        if (!parts.isEmpty())
            parts[0] = amount;
        return parts;
    }
    ChargedShare share{amount, whole};
    for (qsizetype i = 0; i < weights.size(); ++i)
        parts[i] = share.next(weights[i]);
    return parts;
}

QList<VatEntry> protocolEntries(const Database &db, qint64 invoiceId, const QList<VatEntry> &invoiceEntries,
                                Money baseNow, Money vatNow)
{
    struct Rate {
        // entry keeps the deal and, for a rate of the invoice, the invoice's own amounts; base and
        // vat below are net of the notes. Both are needed, because the net ones may come to zero
        // and then cannot serve as weights.
        VatEntry entry;
        qint64 base = 0; // with the credit notes that stand
        qint64 vat = 0;
    };
    QList<Rate> rates;
    // Entries are matched by rate alone, so two of the same rate merge under the deal of the
    // first. known marks the invoice's own entries; a note's amounts change just the net figures.
    // A rate found only on a note gets a place of its own.
    const auto add = [&](const VatEntry &e, qint64 base, qint64 vat, bool known) {
        const auto at = std::find_if(rates.begin(), rates.end(), [&](const Rate &r) { return r.entry.rate == e.rate; });
        if (at != rates.end()) {
            at->base += base;
            at->vat += vat;
            if (known) {
                at->entry.base += e.base;
                at->entry.vat += e.vat;
            }
            return;
        }
        rates << Rate{e, base, vat};
    };
    for (const VatEntry &e : invoiceEntries)
        add(e, e.base.cents, e.vat.cents, true);
    const auto whole = [&](const VatEntry &e) {
        VatEntry entry = e;
        entry.base = baseNow;
        entry.vat = vatNow;
        return QList<VatEntry>{entry};
    };
    // With one rate there is nothing to divide, so the notes and earlier protocols are not read.
    // An invoice with no entries takes this way too, with a default entry carrying the amounts.
    if (rates.size() <= 1)
        return whole(invoiceEntries.value(0));

    // The credit notes that stand, each at its whole base and VAT weighed by its own lines' rates: a note's entries
    // hold only the part declared once a payment had made part of the invoice due.
    struct Note {
        qint64 base = 0;
        qint64 vat = 0;
        QList<VatEntry> entries;
    };
    QHash<qint64, Note> notes;
    // QHash has no fixed order, so the ids are kept as read. The order in which notes are added
    // decides where a rate found only on notes lands, and with it the rounding.
    QList<qint64> order;
    const QString standingNotes = QStringLiteral("n.related_doc_id = ?1 AND n.type_code IN (?2, ?3) AND n.status = ?4");
    db.each(QStringLiteral("SELECT n.id, COALESCE(n.vat_base_cents, 0), COALESCE(n.vat_amount_cents, 0), v.rate_micros, "
                           "v.base_cents, v.vat_cents, v.deal_code FROM documents n JOIN vat_entries v ON v.document_id = "
                           "n.id WHERE %1 AND %2 ORDER BY n.id, v.id")
                .arg(standingNotes, reversal::notReversed(QStringLiteral("n.id"))),
            {invoiceId, doctype::CreditNote, doctype::ReceivedCreditNote, docstatus::Posted}, [&](const SqlRow &row) {
                const qint64 id = row.integer(0);
                if (!notes.contains(id))
                    order << id;
                Note &note = notes[id];
                // The note's totals repeat on each of its joined rows, so they are assigned, not
                // added.
                note.base = row.integer(1);
                note.vat = row.integer(2);
                VatEntry e;
                e.rate = Decimal{row.integer(3)};
                e.base = Money{row.integer(4)};
                e.vat = Money{row.integer(5)};
                e.dealCode = row.text(6);
                note.entries << e;
            });
    // Each note's own lines by rate, read once for all the notes.
    QHash<std::pair<qint64, qint64>, std::pair<qint64, qint64>> noteLines;
    db.each(QStringLiteral("SELECT l.document_id, l.vat_rate_micros, SUM(l.base_cents), SUM(l.vat_cents) FROM "
                           "document_lines l JOIN documents n ON n.id = l.document_id WHERE %1 AND %2 GROUP BY "
                           "l.document_id, l.vat_rate_micros")
                .arg(standingNotes, reversal::notReversed(QStringLiteral("n.id"))),
            {invoiceId, doctype::CreditNote, doctype::ReceivedCreditNote, docstatus::Posted}, [&](const SqlRow &row) {
                noteLines.insert({row.integer(0), row.integer(1)}, {row.integer(2), row.integer(3)});
            });
    for (const qint64 id : std::as_const(order)) {
        Note &note = notes[id];
        for (VatEntry &e : note.entries) {
            // The sums of the lines replace the entry's amounts as weights; an entry whose rate
            // has no lines keeps its own.
            const auto lines = noteLines.constFind({id, e.rate.micros});
            if (lines == noteLines.constEnd())
                continue;
            e.base = Money{lines->first};
            e.vat = Money{lines->second};
        }
        QList<qint64> bases;
        QList<qint64> vats;
        for (const VatEntry &e : std::as_const(note.entries)) {
            bases << e.base.cents;
            vats << e.vat.cents;
        }
        // The weights only set the proportion: the parts add up to the note's full base and VAT,
        // even when its entries hold less.
        const QList<qint64> noteBases = splitBy(note.base, bases);
        const QList<qint64> noteVats = splitBy(note.vat, vats);
        for (qsizetype i = 0; i < note.entries.size(); ++i)
            add(note.entries[i], noteBases[i], noteVats[i], false);
    }

    // What stands declared at each rate: the protocols' entries and the notes' (and their stornos') in the return.
    QHash<qint64, std::pair<qint64, qint64>> declared;
    qint64 declaredBase = 0;
    qint64 declaredVat = 0;
    const auto declare = [&](const SqlRow &row) {
        auto &[base, vat] = declared[row.integer(0)];
        base += row.integer(1);
        vat += row.integer(2);
        declaredBase += row.integer(1);
        declaredVat += row.integer(2);
    };
    db.each(QStringLiteral("SELECT v.rate_micros, v.base_cents, v.vat_cents FROM cash_vat_protocols c JOIN documents k "
                           "ON k.id = c.document_id JOIN vat_entries v ON v.document_id = k.id WHERE c.invoice_doc_id = "
                           "? AND k.status = ? AND v.in_return = 1 AND %1")
                .arg(reversal::notReversed(QStringLiteral("k.id"))),
            {invoiceId, docstatus::Posted}, declare);
    // This query does not leave out reversed notes as the ones above do: the note and its posted
    // storno are both summed, each with the sign it was stored with.
    db.each(QStringLiteral("SELECT v.rate_micros, v.base_cents, v.vat_cents FROM documents n JOIN documents d ON (d.id "
                           "= n.id OR d.storno_of = n.id) AND d.status = ?4 JOIN vat_entries v ON v.document_id = d.id "
                           "WHERE %1 AND v.in_return = 1")
                .arg(standingNotes),
            {invoiceId, doctype::CreditNote, doctype::ReceivedCreditNote, docstatus::Posted}, declare);

    // Each rate's protocols add up to its share of what they declare together; the protocols before stay as they
    // were issued, whatever rates they carry.
    qint64 standingBase = 0;
    qint64 standingVat = 0;
    db.each(QStringLiteral("SELECT COALESCE(SUM(c.base_cents), 0), COALESCE(SUM(c.vat_cents), 0) FROM "
                           "cash_vat_protocols c JOIN documents k ON k.id = c.document_id WHERE c.invoice_doc_id = ? "
                           "AND k.status = ? AND %1")
                .arg(reversal::notReversed(QStringLiteral("k.id"))),
            {invoiceId, docstatus::Posted}, [&](const SqlRow &row) {
                // These totals of the protocols alone are the starting point for the proportional
                // parts. The declared sums above also hold the notes' entries and serve the test
                // for the last protocol.
                standingBase = row.integer(0);
                standingVat = row.integer(1);
            });
    QList<qint64> bases;
    QList<qint64> vats;
    qint64 wholeBase = 0;
    qint64 wholeVat = 0;
    for (const Rate &r : std::as_const(rates)) {
        bases << r.base;
        vats << r.vat;
        wholeBase += r.base;
        wholeVat += r.vat;
    }
    // Notes that took the invoice to nothing leave no weight of their own: what is taken back goes by the invoice's.
    for (qsizetype i = 0; i < rates.size(); ++i) {
        if (wholeBase == 0)
            bases[i] = rates[i].entry.base.cents;
        if (wholeVat == 0)
            vats[i] = rates[i].entry.vat.cents;
    }
    // Takes the split of the total after this protocol less the split of the total before it, so
    // rounding does not build up over many protocols. With weights 1 and 2, 10 declared before and
    // 10 now, 20 splits into 7 and 13 and 10 into 3 and 7, which leaves 4 and 6.
    const auto part = [](qint64 before, qint64 now, const QList<qint64> &weights) {
        const QList<qint64> upTo = splitBy(before + now, weights);
        const QList<qint64> earlier = splitBy(before, weights);
        QList<qint64> parts;
        for (qsizetype i = 0; i < weights.size(); ++i)
            parts << upTo[i] - earlier[i];
        return parts;
    };
    // The protocol that makes the invoice fully declared gives each rate what is left of its own net amount, so
    // that every rate ends exact whatever the weights were when the protocols before were issued.
    const bool last = declaredBase + baseNow.cents == wholeBase && declaredVat + vatNow.cents == wholeVat;
    QList<qint64> baseParts = part(standingBase, baseNow.cents, bases);
    QList<qint64> vatParts = part(standingVat, vatNow.cents, vats);
    if (last) {
        for (qsizetype i = 0; i < rates.size(); ++i) {
            const auto &[base, vat] = declared.value(rates[i].entry.rate.micros);
            baseParts[i] = rates[i].base - base;
            vatParts[i] = rates[i].vat - vat;
        }
    }
    QList<VatEntry> result;
    for (qsizetype i = 0; i < rates.size(); ++i) {
        VatEntry entry = rates[i].entry;
        entry.base = Money{baseParts[i]};
        entry.vat = Money{vatParts[i]};
        // A rate is dropped only when both amounts are zero, since a cent of VAT may fall on a
        // rate with no base. If no rate is left, the first one is returned with the protocol's
        // amounts, so the list is never empty.
        if (entry.base.cents != 0 || entry.vat.cents != 0)
            result << entry;
    }
    return result.isEmpty() ? whole(rates.first().entry) : result;
}

} // namespace tuvel
