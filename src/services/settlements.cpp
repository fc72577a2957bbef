#include "settlements.h"
#include "receivables.h"
#include "settlementsql.h"

#include "core/datetext.h"
#include "core/dockinds.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/reversals.h"
#include "core/sharedtexts.h"
#include "core/sqltext.h"
#include "core/sqlvalues.h"
#include "core/statementcache.h"

#include <QMap>
#include <QSet>

#include <algorithm>
#include <array>
#include <utility>

namespace tuvel {

using settlementsql::Effective;
using settlementsql::keyOf;

namespace {

const QString DocPrefix = QStringLiteral("doc:");
const QString ItemPrefix = QStringLiteral("item:");

// The item a key names: the invoice (true) or the opening item (false) and its id.
struct KeyRef {
    bool invoice = false;
    qint64 id = 0;
};

// Only keys written exactly as the service builds them name an item.
std::optional<KeyRef> parseKey(const QString &key)
{
    for (const bool invoice : {true, false}) {
        const QString &prefix = invoice ? DocPrefix : ItemPrefix;
        if (!key.startsWith(prefix))
            continue;
        bool ok = false;
        const qint64 id = key.mid(prefix.size()).toLongLong(&ok);
        if (ok && id > 0 && key == prefix + QString::number(id))
            return KeyRef{invoice, id};
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

QString settlementsql::keyOf(qint64 invoiceDocId, qint64 openItemId)
{
    return invoiceDocId > 0 ? DocPrefix + QString::number(invoiceDocId) : ItemPrefix + QString::number(openItemId);
}

const QString settlementsql::Effective =
    QStringLiteral("(d.status = ? AND ") + reversal::notReversed(QStringLiteral("d.id")) + QLatin1Char(')');

namespace {

// The item of a row holding invoice_doc_id and open_item_id, as its two ids: the invoice's and 0, or 0 and
// the opening item's (NULL reads as 0).
const QString RowIds = QStringLiteral(
    "%1.invoice_doc_id, CASE WHEN %1.invoice_doc_id IS NULL THEN %1.open_item_id END");

// An item by the ids of its invoice and its opening item, as OpenItem holds them.
struct ItemIds {
    qint64 invoice = 0;
    qint64 item = 0;
    bool operator==(const ItemIds &) const = default;
};

size_t qHash(const ItemIds &ids, size_t seed = 0)
{
    return qHashMulti(seed, ids.invoice, ids.item);
}


// Posted credit notes of the invoice d, of chosen lines (a supplier's to a purchase invoice among them, and the
// protocol of a supplier's credit note to a protocol) and of the whole invoice: their euro total and their currency
// total, of a protocol its base alone, `%1` a note's amount over `c` and `%2` over the notes of the whole. A reversed
// note no longer lowers the invoice: its storno has put the amount back on the partner's account.
// With a day `by` (an SQL expression of an ISO date), the notes as they stand on it: those dated through it that
// nothing dated through it reverses.
QString standingNote(const QString &by)
{
    return by.isEmpty() ? reversal::notReversed(QStringLiteral("c.id"))
                        : QStringLiteral("c.doc_date <= %1 AND ").arg(by)
                              + reversal::notReversedBy(QStringLiteral("c.id"), by);
}
QString lineNotes(const QString &by = {})
{
    return QStringLiteral("COALESCE((SELECT SUM(%1) FROM documents c WHERE c.related_doc_id = d.id AND (c.type_code "
                          "IN (?, ?) OR (c.type_code = ? AND c.vat_base_cents < 0)) AND c.status = ? AND ")
        + standingNote(by) + QStringLiteral("), 0)");
}
QString creditNotes(const QString &by = {})
{
    return lineNotes(by)
        + QStringLiteral(" + COALESCE((SELECT SUM(%2) FROM documents c WHERE c.storno_of = d.id AND c.type_code = ? "
                         "AND c.status = ? AND ")
        + standingNote(by) + QStringLiteral("), 0)");
}
const QString LineNotes = lineNotes();
const QString CreditNotes = creditNotes();
// The same, the notes of lines summed only where the invoice has a related document (their index alone tells
// that), the note of the whole read from the standing reversal `sr` that the rows join (standingJoin): the reversal
// that stands counts while it is a posted note of the whole.
const QString StandingNotes =
    QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM documents c WHERE c.related_doc_id = d.id) THEN ") + LineNotes
    + QStringLiteral(" ELSE 0 END + CASE WHEN sr.type_code = ? AND sr.status = ? THEN %2 ELSE 0 END");
// A note's amount, `%1` its base and `%2` its VAT, the base alone of a self-charged VAT (`%3` its kinds, made by
// `kindsIn`); binds the keys of the kinds of self-charged VAT.
const QString NoteAmount = QStringLiteral("COALESCE(%1, 0) + CASE WHEN %3 THEN 0 ELSE COALESCE(%2, 0) END");
// The values of lineNotes itself, and of the part creditNotes adds, beside what the note's amount binds.
QVariantList lineNoteMarks()
{
    return {doctype::CreditNote, doctype::ReceivedCreditNote, doctype::ReverseCharge, docstatus::Posted};
}
QVariantList wholeNoteMarks()
{
    return {doctype::CreditNote, docstatus::Posted};
}
QVariantList lineNotesValues()
{
    return docKindKeys(&DocumentKind::selfCharged) + lineNoteMarks();
}
QVariantList creditNotesValues()
{
    return lineNotesValues() + docKindKeys(&DocumentKind::selfCharged) + wholeNoteMarks();
}

} // namespace

QString settlementsql::creditNotesOf(const QString &amount)
{
    return withLiterals(creditNotes().arg(amount, amount), lineNoteMarks() + wholeNoteMarks());
}

QString settlementsql::debitNoteIn(const QString &alias)
{
    return withLiterals(QStringLiteral("(%1.type_code IN (?, ?) OR (%1.type_code = ? AND %1.vat_base_cents > 0))").arg(alias),
                        {doctype::DebitNote, doctype::ReceivedDebitNote, doctype::ReverseCharge});
}

namespace {

QVariantList standingNotesValues()
{
    return lineNotesValues() + wholeNoteMarks() + docKindKeys(&DocumentKind::selfCharged);
}

// The reversal of the invoice d that stands, `%1` its type: 0 none, 1 a storno, 2 a credit note of the whole
// invoice. The whole note reverses only an item nothing was paid on: what was paid stays the partner's credit on the
// item, as after a note of chosen lines. Binds doctype::CreditNote.
const QString Reversal = QStringLiteral("CASE COALESCE(%1, '') WHEN '' THEN 0 WHEN ? THEN 2 ELSE 1 END");
constexpr qint64 WholeCredit = 2;

// Each part of the items in two pieces, the select list readItem reads and the rows, so that a read can add a
// column of its own; each piece with the values it binds, in their order. The invoices' pieces are made at their
// first use, from the kinds' table: a sale is the customer's (R), a purchase the supplier's (P), and the partner is
// owed the base alone of a self-charged VAT.
//
// The invoices' select list: `notes` takes off the credit notes (CreditNotes, or StandingNotes where the rows join
// the standing reversal), the notes of the whole over the alias `whole`; `reversal` is the standing reversal's type.
// Without `dates` the four date columns are NULL. Where `owesNothing` holds, the invoice comes to nothing: what was
// paid on it is the partner's credit.
QString invoiceSelect(const QString &notes, const QString &whole, const QString &reversal, bool dates,
                      const QString &owesNothing = QStringLiteral("0"))
{
    const QString sale = kindsIn(QStringLiteral("d.kind"), docKindKeys(&DocumentKind::isSale));
    const QString selfCharged = kindsIn(QStringLiteral("d.kind"), docKindKeys(&DocumentKind::selfCharged));
    const auto amount = [&](const QString &base, const QString &vat) {
        const auto of = [&](const QString &alias) {
            return NoteAmount.arg(alias + base, alias + vat,
                                  kindsIn(alias + QStringLiteral("kind"), docKindKeys(&DocumentKind::selfCharged)));
        };
        return notes.arg(of(QStringLiteral("c.")), of(whole + QLatin1Char('.')));
    };
    return QStringLiteral("SELECT 'doc:' || d.id, d.id, 0, CASE WHEN %4 THEN 'R' ELSE 'P' END, "
                          "COALESCE(d.partner_id, 0), COALESCE(p.name, ''), COALESCE(p.iban, ''), d.type_code, "
                          "COALESCE(d.number, ''), %6, "
                          "CASE WHEN %8 THEN 0 ELSE CASE WHEN %5 THEN d.vat_base_cents "
                          "ELSE d.vat_base_cents + COALESCE(d.vat_amount_cents, 0) END + %1 END, "
                          "%3, COALESCE(d.currency, ''), "
                          "CASE WHEN %8 OR d.currency IS NULL THEN 0 WHEN %5 THEN COALESCE(d.fx_base_cents, 0) + %2 "
                          "ELSE COALESCE(d.fx_base_cents, 0) + COALESCE(d.fx_vat_cents, 0) + %2 END, %7")
        .arg(amount(QStringLiteral("vat_base_cents"), QStringLiteral("vat_amount_cents")),
             amount(QStringLiteral("fx_base_cents"), QStringLiteral("fx_vat_cents")), Reversal.arg(reversal), sale,
             selfCharged, dates ? QStringLiteral("d.doc_date, d.due_date") : QStringLiteral("NULL, NULL"),
             dates ? QStringLiteral("COALESCE(NULLIF(d.due_date, ''), d.doc_date), d.doc_date")
                   : QStringLiteral("NULL, NULL"),
             owesNothing);
}
// The values of an invoiceSelect whose notes bind `notes`.
QVariantList invoiceSelectValues(const QVariantList &notes)
{
    const QVariantList selfCharged = docKindKeys(&DocumentKind::selfCharged);
    return docKindKeys(&DocumentKind::isSale) + selfCharged + notes + QVariantList{doctype::CreditNote} + selfCharged
        + notes + notes;
}
const QString &invoiceColumns()
{
    static const QString text =
        invoiceSelect(CreditNotes, QStringLiteral("c"), reversal::standingType(QStringLiteral("d.id")), true);
    return text;
}
QVariantList invoiceColumnsValues()
{
    return invoiceSelectValues(creditNotesValues());
}
// The invoices' rows in two pieces, their tables and the condition that makes a document an item, whose test of
// the invoices' kinds `kinds` makes (kindsIn or kindsAmong).
const QString InvoiceTables = QStringLiteral("documents d LEFT JOIN partners p ON p.id = d.partner_id");
QString invoiceWhere(QString (*kinds)(const QString &, const QVariantList &))
{
    return QStringLiteral("d.status = ? AND d.storno_of IS NULL AND d.vat_base_cents IS NOT NULL AND %1 "
                          "AND NOT ((d.type_code IN (?, ?) OR (d.type_code = ? AND d.vat_base_cents < 0)) "
                          "AND d.related_doc_id IS NOT NULL)")
        .arg(kinds(QStringLiteral("d.kind"), docKindKeys(&DocumentKind::isInvoice)));
}
const QString &invoiceRows()
{
    static const QString text = QStringLiteral(" FROM ") + InvoiceTables + QStringLiteral(" WHERE ")
        + invoiceWhere(&kindsIn);
    return text;
}
QVariantList invoiceRowsValues()
{
    return QVariantList{docstatus::Posted} + docKindKeys(&DocumentKind::isInvoice)
        + QVariantList{doctype::CreditNote, doctype::ReceivedCreditNote, doctype::ReverseCharge};
}
QVariantList invoiceItemsValues()
{
    return invoiceColumnsValues() + invoiceRowsValues();
}

// An item of open_items: carried over from before the books, or a payment kept as the partner's credit (pay), named
// by its payment and owing nothing.
const QString OpeningColumns = QStringLiteral(
    "SELECT 'item:' || o.id, 0, o.id, CASE WHEN substr(o.account_code, 1, 2) = '41' THEN 'R' ELSE 'P' END, "
    "o.partner_id, COALESCE(p.name, ''), COALESCE(p.iban, ''), COALESCE(pay.type_code, ''), "
    "CASE WHEN pay.id IS NULL THEN o.number ELSE COALESCE(pay.number, '') END, o.doc_date, o.due_date, "
    "CASE WHEN pay.id IS NULL THEN o.amount_cents ELSE 0 END, 0, COALESCE(o.currency, ''), "
    "COALESCE(o.fx_amount_cents, 0), COALESCE(NULLIF(o.due_date, ''), o.doc_date), o.doc_date");
const QString OpeningTables = QStringLiteral("open_items o LEFT JOIN partners p ON p.id = o.partner_id "
                                             "LEFT JOIN documents pay ON pay.id = o.payment_doc_id");
const QString OpeningRows = QStringLiteral(" FROM ") + OpeningTables + QStringLiteral(" WHERE 1 = 1");
const QString OpeningItems = OpeningColumns + OpeningRows;

// What the payments that count took of an item, its settlement rows chosen by `%1` (rows of alias s). Binds
// docstatus::Posted.
const QString PaidBy = QStringLiteral(
    "COALESCE((SELECT SUM(s.amount_cents) FROM settlements s JOIN documents pd ON pd.id = s.payment_doc_id "
    "WHERE %1 AND pd.status = ? AND ") + reversal::notReversed(QStringLiteral("pd.id")) + QStringLiteral("), 0)");

// An item's key, document, side, partner, type, number and amount.
OpenItem readHead(const SqlRow &q, SharedTexts &shared)
{
    OpenItem item;
    item.key = q.text(0);
    item.docId = q.integer(1);
    item.itemId = q.integer(2);
    item.side = q.utf8(3) == QByteArrayView("R") ? SettlementSide::Receivable : SettlementSide::Payable;
    item.partnerId = q.integer(4);
    item.partnerName = shared.text(q, 5);
    item.partnerIban = shared.text(q, 6);
    item.typeCode = shared.text(q, 7);
    item.number = q.text(8);
    item.amount = Money{q.integer(11)};
    return item;
}

OpenItem readItem(const SqlRow &q, SharedTexts &shared)
{
    OpenItem item = readHead(q, shared);
    item.docDate = fromIsoDate(shared.text(q, 9));
    item.dueDate = fromIsoDate(shared.text(q, 10));
    item.reversed = q.integer(12) != 0;
    item.currency = shared.text(q, 13);
    item.fxAmount = Money{q.integer(14)};
    return item;
}

struct Sums {
    Money paid;
    Money pending;
    Money fxPaid;
    Money writtenOff;
    Money fxWrittenOff;
};

struct Orders {
    bool ordered = false;
    bool exported = false;
};

// The items one read is limited to, by the ids of their invoices and opening items; none: every item.
struct KeyFilter {
    bool all = true;
    QList<qint64> invoices;
    QList<qint64> items;
    QStringList keys;
    QDate asOf; // revaluations dated after it do not count; invalid: all do
    // With asOf, the books as they stood at its end: no document dated after it counts, and a reversal counts only
    // when it and what reverses it are dated through it.
    bool dated = false;

    static QString json(const QList<qint64> &ids)
    {
        QStringList texts;
        for (const qint64 id : ids)
            texts << QString::number(id);
        return QLatin1Char('[') + texts.join(QLatin1Char(',')) + QLatin1Char(']');
    }

    // The condition on a table's two id columns, or none for every item.
    QString rows(const QString &alias) const
    {
        if (all)
            return {};
        return QStringLiteral(" WHERE %1.invoice_doc_id IN (SELECT value FROM json_each(?)) "
                              "OR %1.open_item_id IN (SELECT value FROM json_each(?))")
            .arg(alias);
    }

    QVariantList rowValues() const
    {
        return all ? QVariantList{} : QVariantList{json(invoices), json(items)};
    }
};

} // namespace

namespace {
QList<OpenItem> loadOf(const SettlementService &service, std::optional<SettlementSide> side, const KeyFilter &filter);
} // namespace

QList<OpenItem> SettlementService::load(std::optional<SettlementSide> side, const QString &key,
                                        const QDate &asOf) const
{
    // One key reads only its own rows; the result is the same as filtering the whole tables.
    KeyFilter filter;
    if (!key.isEmpty()) {
        const std::optional<KeyRef> ref = parseKey(key);
        if (!ref)
            return {};
        filter.all = false;
        (ref->invoice ? filter.invoices : filter.items) << ref->id;
        filter.keys << key;
    }
    filter.asOf = asOf;
    return loadOf(*this, side, filter);
}

QList<OpenItem> SettlementService::itemsOn(SettlementSide side, const QDate &day) const
{
    KeyFilter filter;
    filter.asOf = day;
    filter.dated = day.isValid();
    return unsettled(loadOf(*this, side, filter));
}

namespace {

// The day of a dated read, which its statements bind first as the table as_of.
const QString AsOfDay = QStringLiteral("(SELECT day FROM as_of)");

// The items as their rows read them: a note of lines still lowers its invoice's item alone.
QList<OpenItem> loadRows(const SettlementService &service, std::optional<SettlementSide> side, const KeyFilter &filter)
{
    const Database &db = service.db;
    const QString with = filter.dated ? QStringLiteral("WITH as_of(day) AS (SELECT ?) ") : QString();
    const QVariantList day = filter.dated ? QVariantList{isoDate(filter.asOf)} : QVariantList{};
    // A payment, write-off or revaluation that counts; in a dated read, as it stood on the day.
    const QString effective = filter.dated
        ? QStringLiteral("(d.status = ? AND d.doc_date <= %1 AND ").arg(AsOfDay)
              + reversal::notReversedBy(QStringLiteral("d.id"), AsOfDay) + QLatin1Char(')')
        : Effective;
    // A settlement row that counts: its payment counts and, of a set-off, the set-off was made through the day. A
    // set-off written before its day was kept counts as its payment does.
    const QString counted = filter.dated
        ? effective + QStringLiteral(" AND (s.set_off_on IS NULL OR s.set_off_on <= %1)").arg(AsOfDay)
        : effective;
    QStringList parts;
    QVariantList values = day;
    if (filter.all || !filter.invoices.isEmpty()) {
        // In a dated read an invoice dated after the day owes nothing yet, while a payment on it dated through the
        // day (an advance matched to it later) is the partner's credit.
        QString sql = filter.dated ? invoiceSelect(creditNotes(AsOfDay), QStringLiteral("c"),
                                                   reversal::standingType(QStringLiteral("d.id"), AsOfDay), true,
                                                   QStringLiteral("d.doc_date > ") + AsOfDay)
                                         + invoiceRows()
                                   : invoiceColumns() + invoiceRows();
        values << invoiceItemsValues();
        if (side) {
            const QVariantList kinds = docKindKeys(*side == SettlementSide::Receivable ? &DocumentKind::isSale
                                                                                      : &DocumentKind::isPurchase);
            sql += QStringLiteral(" AND ") + kindsIn(QStringLiteral("d.kind"), kinds);
            values << kinds;
        }
        if (!filter.all) {
            sql += QStringLiteral(" AND d.id IN (SELECT value FROM json_each(?))");
            values << KeyFilter::json(filter.invoices);
        }
        parts << sql;
    }
    if (filter.all || !filter.items.isEmpty()) {
        QString sql = OpeningItems;
        if (side)
            sql += *side == SettlementSide::Receivable ? QStringLiteral(" AND substr(o.account_code, 1, 2) = '41'")
                                                       : QStringLiteral(" AND substr(o.account_code, 1, 2) <> '41'");
        if (!filter.all) {
            sql += QStringLiteral(" AND o.id IN (SELECT value FROM json_each(?))");
            values << KeyFilter::json(filter.items);
        }
        parts << sql;
    }

    QHash<ItemIds, Sums> sums;
    db.each(with
                + QStringLiteral("SELECT %1, "
                                 "SUM(CASE WHEN %2 THEN s.amount_cents ELSE 0 END), "
                                 "SUM(CASE WHEN d.status = ? THEN s.amount_cents ELSE 0 END), "
                                 "SUM(CASE WHEN %2 THEN COALESCE(s.fx_amount_cents, 0) ELSE 0 END), "
                                 "SUM(CASE WHEN s.write_off = 1 AND %2 THEN s.amount_cents ELSE 0 END), "
                                 "SUM(CASE WHEN s.write_off = 1 AND %2 THEN COALESCE(s.fx_amount_cents, 0) ELSE 0 "
                                 "END) FROM settlements s JOIN documents d ON d.id = s.payment_doc_id")
                      .arg(RowIds.arg(QStringLiteral("s")), QLatin1Char('(') + counted + QLatin1Char(')'))
                + filter.rows(QStringLiteral("s")) + QStringLiteral(" GROUP BY 1, 2"),
            day
                + QVariantList{docstatus::Posted, docstatus::Draft, docstatus::Posted, docstatus::Posted,
                               docstatus::Posted}
                + filter.rowValues(),
            [&](const SqlRow &q) {
                sums.insert(ItemIds{q.integer(0), q.integer(1)},
                            Sums{Money{q.integer(2)}, Money{q.integer(3)}, Money{q.integer(4)}, Money{q.integer(5)},
                                 Money{q.integer(6)}});
            });

    QHash<QString, Money> revaluations;
    QStringList keys = filter.keys;
    for (QString &k : keys)
        k = QStringLiteral("\"%1\"").arg(k);
    QVariantList revaluationValues = day + QVariantList{docstatus::Posted};
    if (!filter.all)
        revaluationValues << QLatin1Char('[') + keys.join(QLatin1Char(',')) + QLatin1Char(']');
    const bool revaluedBy = filter.asOf.isValid() && !filter.dated;
    if (revaluedBy)
        revaluationValues << isoDate(filter.asOf);
    db.each(with
                + QStringLiteral("SELECT v.item_key, SUM(v.amount_cents) FROM fx_revaluations v "
                                 "JOIN documents d ON d.id = v.document_id WHERE ")
                + effective
                + (filter.all ? QString() : QStringLiteral(" AND v.item_key IN (SELECT value FROM json_each(?))"))
                + (revaluedBy ? QStringLiteral(" AND d.doc_date <= ?") : QString())
                + QStringLiteral(" GROUP BY v.item_key"),
            revaluationValues, [&](const SqlRow &q) { revaluations.insert(q.text(0), Money{q.integer(1)}); });

    QHash<ItemIds, Orders> orders;
    db.each(QStringLiteral("SELECT %1, MAX(o.exported_at IS NULL), MAX(o.exported_at IS NOT NULL) "
                           "FROM payment_orders o")
                    .arg(RowIds.arg(QStringLiteral("o")))
                + filter.rows(QStringLiteral("o")) + QStringLiteral(" GROUP BY 1, 2"),
            filter.rowValues(), [&](const SqlRow &q) {
                orders.insert(ItemIds{q.integer(0), q.integer(1)}, Orders{q.integer(2) != 0, q.integer(3) != 0});
            });

    QList<OpenItem> result;
    SharedTexts shared;
    db.each(with + parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY 16, 17, 1"), values,
            [&](const SqlRow &q) {
                OpenItem item = readItem(q, shared);
                const ItemIds ids{item.docId, item.itemId};
                const auto s = sums.constFind(ids);
                if (s != sums.constEnd()) {
                    item.paid = s->paid;
                    item.pending = s->pending;
                    item.writtenOff = s->writtenOff;
                }
                if (!item.currency.isEmpty()) {
                    if (s != sums.constEnd()) {
                        item.fxPaid = s->fxPaid;
                        item.fxWrittenOff = s->fxWrittenOff;
                    }
                    item.revalued = revaluations.value(item.key);
                    item.amount += item.revalued;
                }
                item.creditedWhole = q.integer(12) == WholeCredit;
                item.credited = item.creditedWhole && item.paid.cents == 0 && item.fxPaid.cents == 0;
                item.reversed = item.credited || (item.reversed && q.integer(12) != WholeCredit);
                const auto o = orders.constFind(ids);
                if (o != orders.constEnd()) {
                    item.ordered = o->ordered;
                    item.exported = o->exported;
                }
                result.append(std::move(item));
            });
    return result;
}

// Notes of chosen lines lower their euro invoice's item by what it leaves to pay; what they take past that falls on
// the invoice's debit notes' items, the earliest first, each as far as it is left to pay, and only what is left
// after them stays on the invoice's item as the partner's credit: no note makes one item of an invoice a credit while
// another stays owed. An invoice in a currency keeps its notes on its own item: a debit note's item there carries
// what its revaluations added, which no note in the currency takes. A debit note's item that holds an impairment
// keeps its amount too: a note that took it would leave the allowance with nothing to give it back. Changes the
// `items` of such an invoice; its other items are read as `filter` reads them (its day), to tell what each is left to
// pay. `every`: the items are of a read of every item, so every invoice counts.
void spreadLineNotes(const SettlementService &service, QList<OpenItem> &items, const KeyFilter &filter, bool every)
{
    QList<qint64> ids;
    for (const OpenItem &item : std::as_const(items)) {
        if (item.docId > 0)
            ids << item.docId;
    }
    if (ids.isEmpty())
        return;
    const Database &db = service.db;
    // The debit notes that are items, by their invoice, the earliest first: of every invoice, or of the invoices
    // the items are, as themselves or as their debit notes.
    QMap<qint64, QList<qint64>> debitNotes;
    QVariantList values;
    if (!every)
        values << KeyFilter::json(ids);
    values << invoiceRowsValues();
    db.each(QStringLiteral("SELECT d.related_doc_id, d.id FROM documents d WHERE ")
                + (every ? QStringLiteral("d.related_doc_id IS NOT NULL")
                         : QStringLiteral("d.related_doc_id IN (SELECT COALESCE(x.related_doc_id, x.id) FROM "
                                          "documents x WHERE x.id IN (SELECT value FROM json_each(?)))"))
                + QStringLiteral(" AND ") + settlementsql::debitNoteIn(QStringLiteral("d"))
                + QStringLiteral(" AND ") + invoiceWhere(&kindsIn) + QStringLiteral(" ORDER BY d.related_doc_id, d.doc_date, d.id"),
            values, [&](const SqlRow &q) { debitNotes[q.integer(0)] << q.integer(1); });
    if (debitNotes.isEmpty())
        return;

    // What the notes of chosen lines that stand took of each such euro invoice.
    QHash<qint64, qint64> credits;
    const QString by = filter.dated ? AsOfDay : QString();
    const QString amount = NoteAmount.arg(QStringLiteral("c.vat_base_cents"), QStringLiteral("c.vat_amount_cents"),
                                          kindsIn(QStringLiteral("c.kind"), docKindKeys(&DocumentKind::selfCharged)));
    db.each((filter.dated ? QStringLiteral("WITH as_of(day) AS (SELECT ?) ") : QString())
                + QStringLiteral("SELECT d.id, ") + lineNotes(by).arg(amount)
                + QStringLiteral(" FROM documents d WHERE d.id IN (SELECT value FROM json_each(?)) AND "
                                 "COALESCE(d.currency, '') = ''"),
            (filter.dated ? QVariantList{isoDate(filter.asOf)} : QVariantList{}) + lineNotesValues()
                + QVariantList{KeyFilter::json(debitNotes.keys())},
            [&](const SqlRow &q) {
                if (q.integer(1) < 0)
                    credits.insert(q.integer(0), -q.integer(1));
            });
    if (credits.isEmpty())
        return;

    // The invoices' items and their debit notes', those the read left out read as it would.
    QHash<qint64, OpenItem *> byId;
    for (OpenItem &item : items) {
        if (item.docId > 0)
            byId.insert(item.docId, &item);
    }
    KeyFilter others;
    others.all = false;
    others.asOf = filter.asOf;
    others.dated = filter.dated;
    for (auto c = credits.cbegin(); c != credits.cend(); ++c) {
        for (const qint64 id : QList<qint64>{c.key()} + debitNotes.value(c.key())) {
            if (!byId.contains(id) && !others.invoices.contains(id)) {
                others.invoices << id;
                others.keys << keyOf(id, 0);
            }
        }
    }
    QList<OpenItem> read = others.invoices.isEmpty() ? QList<OpenItem>{} : loadRows(service, std::nullopt, others);
    for (OpenItem &item : read)
        byId.insert(item.docId, &item);

    const ReceivablesService receivables{db, {}};
    const auto left = [](const OpenItem &item) { return (item.amount - item.paid).cents; };
    for (auto c = credits.cbegin(); c != credits.cend(); ++c) {
        OpenItem *invoice = byId.value(c.key());
        if (!invoice || invoice->reversed || invoice->creditedWhole || !invoice->currency.isEmpty())
            continue;
        const qint64 credit = c.value();
        // What the invoice's own item, before the notes, leaves to pay takes them first.
        qint64 rest = credit - std::clamp<qint64>(left(*invoice) + credit, 0, credit);
        for (const qint64 id : debitNotes.value(c.key())) {
            if (rest <= 0)
                break;
            OpenItem *note = byId.value(id);
            if (!note || note->reversed || !note->currency.isEmpty())
                continue;
            const qint64 moved = std::min(rest, left(*note));
            if (moved <= 0 || !receivables.heldImpairments(note->key).isEmpty())
                continue;
            rest -= moved;
            note->amount -= Money{moved};
            invoice->amount += Money{moved};
        }
    }
}

QList<OpenItem> loadOf(const SettlementService &service, std::optional<SettlementSide> side, const KeyFilter &filter)
{
    QList<OpenItem> result = loadRows(service, side, filter);
    spreadLineNotes(service, result, filter, filter.all && !side);
    return result;
}

} // namespace

std::optional<OpenItem> SettlementService::item(const QString &key) const
{
    if (key.isEmpty())
        return std::nullopt;
    if (readItems) {
        const auto kept = readItems->constFind(key);
        if (kept != readItems->constEnd())
            return *kept;
    }
    QList<OpenItem> found = load(std::nullopt, key);
    std::optional<OpenItem> result;
    if (!found.isEmpty())
        result = std::move(found.first());
    if (readItems)
        readItems->insert(key, result);
    return result;
}

namespace {

// What the payments that count took of an item in its currency, and what its revaluations add; `%1` chooses its
// settlement rows (alias s), `%2` is its key. Each binds docstatus::Posted.
const QString FxPaidBy = QStringLiteral(
    "COALESCE((SELECT SUM(COALESCE(s.fx_amount_cents, 0)) FROM settlements s JOIN documents pd "
    "ON pd.id = s.payment_doc_id WHERE %1 AND pd.status = ? AND ") + reversal::notReversed(QStringLiteral("pd.id"))
    + QStringLiteral("), 0)");
const QString RevaluedBy = QStringLiteral(
    "COALESCE((SELECT SUM(v.amount_cents) FROM fx_revaluations v JOIN documents vd ON vd.id = v.document_id "
    "WHERE v.item_key = %1 AND vd.status = ? AND ") + reversal::notReversed(QStringLiteral("vd.id"))
    + QStringLiteral("), 0)");

// The columns a look-ahead read adds to an item's: what posted payments took, in euro and in its currency, and
// its revaluations, the last two only for an item in a currency; then `accounts`, its account as a receivable
// and as a payable (as itemAccounts finds it). The payments are summed only where the item has settlement rows:
// their index alone tells that.
QString aheadColumns(const QString &rows, const QString &key, const QString &currency, const QString &accounts)
{
    return QStringLiteral(", CASE WHEN EXISTS (SELECT 1 FROM settlements s WHERE %6) THEN %1 ELSE 0 END, "
                          "CASE WHEN %3 = '' THEN 0 ELSE %2 END, CASE WHEN %3 = '' THEN 0 ELSE %4 END, %5")
        .arg(PaidBy.arg(rows), FxPaidBy.arg(rows), currency, RevaluedBy.arg(key), accounts, rows);
}
// An invoice's account of its own side alone (`%1` chooses a sale): the other one is NULL. The payable's look-up
// walks every line of a sale, which never asks for it. Binds the kinds of a sale twice.
const QString InvoiceAccounts = QStringLiteral(
    "CASE WHEN %1 THEN COALESCE((SELECT e.debit_code FROM entries e WHERE e.document_id = d.id "
    "AND substr(e.debit_code, 1, 2) = '41' ORDER BY e.line_no LIMIT 1), '411') END, CASE WHEN %1 THEN NULL ELSE "
    "COALESCE((SELECT e.credit_code FROM entries e WHERE e.document_id = d.id AND substr(e.credit_code, 1, 2) = '40' "
    "ORDER BY e.line_no LIMIT 1), '401') END");

// Up to this many ids a read lists them as marks: json_each costs more than the rest of a short read.
constexpr qsizetype ListedIds = 8;
using IdParts = std::array<QString, ListedIds + 1>;

// `select` from `tables` (their first the items' own) where `where` holds and `column` is one of 1 to ListedIds
// listed ids at those indexes, or of a JSON array of them at 0. The ids, each once, are rows the join starts from,
// one look-up each: a list after IN would build a temporary table at each run.
IdParts idParts(const QString &select, const QString &tables, const QString &where, const QString &column)
{
    const auto from = [&](const QString &ids, const QString &id) {
        return select + QStringLiteral(" FROM ") + ids + QStringLiteral(" ids CROSS JOIN ") + tables
            + QStringLiteral(" WHERE ") + column + QStringLiteral(" = ids.") + id + QStringLiteral(" AND ") + where;
    };
    IdParts parts;
    parts[0] = from(QStringLiteral("json_each(?)"), QStringLiteral("value"));
    for (qsizetype n = 1; n <= ListedIds; ++n) {
        const QStringList rows(n, QStringLiteral("(?)"));
        parts[n] = from(QStringLiteral("(VALUES ") + rows.join(QStringLiteral(", ")) + QLatin1Char(')'),
                        QStringLiteral("column1"));
    }
    return parts;
}

} // namespace

void SettlementService::readAhead(const QList<SettlementInput> &inputs) const
{
    if (!readItems)
        return;
    QList<qint64> invoices;
    QList<qint64> items;
    QSet<QString> wanted;
    for (const SettlementInput &input : inputs) {
        if (input.key.isEmpty() || readItems->contains(input.key) || wanted.contains(input.key))
            continue;
        const std::optional<KeyRef> ref = parseKey(input.key);
        if (!ref)
            continue;
        wanted.insert(input.key);
        (ref->invoice ? invoices : items) << ref->id;
    }
    if (wanted.isEmpty())
        return;
    // One statement, each item's sums read by its own rows. What `load` reads and no step of a save looks at is
    // left empty: the pending sums, the orders and the dates.
    // Each part with its constants written in: only the ids are bound.
    static const QVariantList sums{docstatus::Posted, docstatus::Posted, docstatus::Posted};
    // An invoice's whole note and reversal are read from the reversal that stands, joined once; no date is read.
    static const IdParts invoiceSql = [] {
        const QVariantList sale = docKindKeys(&DocumentKind::isSale);
        return idParts(withLiterals(invoiceSelect(StandingNotes, QStringLiteral("sr"), QStringLiteral("sr.type_code"),
                                                  false)
                                        + aheadColumns(QStringLiteral("s.invoice_doc_id = d.id"),
                                                       QStringLiteral("'doc:' || d.id"),
                                                       QStringLiteral("COALESCE(d.currency, '')"),
                                                       InvoiceAccounts.arg(kindsIn(QStringLiteral("d.kind"), sale))),
                                    invoiceSelectValues(standingNotesValues()) + sums + sale + sale),
                       InvoiceTables + QStringLiteral(" LEFT JOIN ")
                           + reversal::standingJoin(QStringLiteral("sr"), QStringLiteral("d.id")),
                       withLiterals(invoiceWhere(&kindsAmong), invoiceRowsValues()), QStringLiteral("d.id"));
    }();
    static const IdParts openingSql = idParts(
        withLiterals(OpeningColumns
                         + aheadColumns(QStringLiteral("s.open_item_id = o.id AND s.invoice_doc_id IS NULL"),
                                        QStringLiteral("'item:' || o.id"), QStringLiteral("COALESCE(o.currency, '')"),
                                        QStringLiteral("COALESCE(o.account_code, ''), COALESCE(o.account_code, '')")),
                     sums),
        OpeningTables, QStringLiteral("1 = 1"), QStringLiteral("o.id"));
    QVariantList values;
    const auto part = [&](const IdParts &parts, const QList<qint64> &ids) -> const QString & {
        if (ids.size() > ListedIds)
            values << KeyFilter::json(ids);
        else
            for (const qint64 id : ids)
                values << id;
        return parts[ids.size() > ListedIds ? 0 : ids.size()];
    };
    SharedTexts shared;
    QList<OpenItem> found;
    QString sql = invoices.isEmpty() ? QString() : part(invoiceSql, invoices);
    if (!items.isEmpty())
        sql += (sql.isEmpty() ? QString() : QStringLiteral(" UNION ALL ")) + part(openingSql, items);
    db.each(sql, values, [&](const SqlRow &q) {
        OpenItem item = readHead(q, shared);
        item.currency = shared.text(q, 13);
        item.fxAmount = Money{q.integer(14)};
        item.paid = Money{q.integer(17)};
        item.fxPaid = Money{q.integer(18)};
        item.revalued = Money{q.integer(19)};
        item.amount += item.revalued;
        const qint64 reversal = q.integer(12);
        item.creditedWhole = reversal == WholeCredit;
        item.credited = item.creditedWhole && item.paid.cents == 0 && item.fxPaid.cents == 0;
        item.reversed = item.credited || (reversal != 0 && reversal != WholeCredit);
        item.account = shared.text(q, item.side == SettlementSide::Receivable ? 20 : 21);
        if (wanted.remove(item.key))
            found.append(std::move(item));
    });
    spreadLineNotes(*this, found, KeyFilter{}, false);
    for (OpenItem &item : found) {
        const QString key = item.key;
        readItems->insert(key, std::move(item));
    }
    for (const QString &key : std::as_const(wanted))
        readItems->insert(key, std::nullopt);
}

QList<OpenItem> SettlementService::openInEuro() const
{
    // The items `unsettled(load(...))` keeps in euro, each with its paid sum read by its own index: no pass
    // over every settlement row.
    // A reversed invoice (a storno or a credit note of the whole) is left out by its rows: its amount, which the
    // whole note would lower, and its reversal are not read.
    static const QString invoiceHead = [] {
        const QString sale = kindsIn(QStringLiteral("d.kind"), docKindKeys(&DocumentKind::isSale));
        const QString selfCharged = kindsIn(QStringLiteral("d.kind"), docKindKeys(&DocumentKind::selfCharged));
        const QString selfChargedNote = kindsIn(QStringLiteral("c.kind"), docKindKeys(&DocumentKind::selfCharged));
        return QStringLiteral("SELECT 'doc:' || d.id, d.id, 0, CASE WHEN %2 THEN 'R' ELSE 'P' END, "
                              "COALESCE(d.partner_id, 0), COALESCE(p.name, ''), COALESCE(p.iban, ''), d.type_code, "
                              "COALESCE(d.number, ''), d.doc_date, d.due_date, "
                              "CASE WHEN %3 THEN d.vat_base_cents "
                              "ELSE d.vat_base_cents + COALESCE(d.vat_amount_cents, 0) END + %1, "
                              "0, '', 0, COALESCE(NULLIF(d.due_date, ''), d.doc_date), d.doc_date, ")
            .arg(LineNotes.arg(NoteAmount.arg(QStringLiteral("c.vat_base_cents"), QStringLiteral("c.vat_amount_cents"),
                                              selfChargedNote)),
                 sale, selfCharged);
    }();
    const QString invoices = invoiceHead + PaidBy.arg(QStringLiteral("s.invoice_doc_id = d.id")) + invoiceRows()
        + QStringLiteral(" AND COALESCE(d.currency, '') = '' AND ") + reversal::notReversed(QStringLiteral("d.id"));
    const QString opening = OpeningColumns + QStringLiteral(", ")
        + PaidBy.arg(QStringLiteral("s.open_item_id = o.id AND s.invoice_doc_id IS NULL")) + OpeningRows
        + QStringLiteral(" AND COALESCE(o.currency, '') = ''");
    QList<OpenItem> result;
    SharedTexts shared;
    const QVariantList values = docKindKeys(&DocumentKind::isSale) + docKindKeys(&DocumentKind::selfCharged)
        + lineNotesValues() + QVariantList{docstatus::Posted} + invoiceRowsValues() + QVariantList{docstatus::Posted};
    db.each(invoices + QStringLiteral(" UNION ALL ") + opening + QStringLiteral(" ORDER BY 16, 17, 1"), values,
            [&](const SqlRow &q) {
                const Money amount{q.integer(11)};
                const Money paid{q.integer(17)};
                if (q.integer(12) != 0 || paid >= amount)
                    return;
                OpenItem item = readHead(q, shared);
                item.paid = paid;
                result.append(std::move(item));
            });
    // A debit note's item that its invoice's notes of lines took becomes settled: it leaves the list. Its invoice's
    // item owes no more for it than it is paid, so none joins it.
    spreadLineNotes(*this, result, KeyFilter{}, false);
    result.removeIf([](const OpenItem &item) { return item.paid >= item.amount; });
    return result;
}

QHash<qint64, OpenItem> SettlementService::invoiceItems(const QList<qint64> &docIds) const
{
    QHash<qint64, OpenItem> result;
    if (docIds.isEmpty())
        return result;
    KeyFilter filter;
    filter.all = false;
    for (const qint64 id : docIds) {
        filter.invoices << id;
        filter.keys << keyOf(id, 0);
    }
    for (OpenItem &item : loadOf(*this, std::nullopt, filter)) {
        if (item.docId != 0)
            result.insert(item.docId, std::move(item));
    }
    return result;
}

} // namespace tuvel
