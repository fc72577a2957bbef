#include "settlements.h"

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

QString keyOf(qint64 invoiceDocId, qint64 openItemId)
{
    return invoiceDocId > 0 ? DocPrefix + QString::number(invoiceDocId) : ItemPrefix + QString::number(openItemId);
}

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

// A payment or revaluation document that counts: posted and not reversed. Binds docstatus::Posted.
const QString Effective =
    QStringLiteral("(d.status = ? AND ") + reversal::notReversed(QStringLiteral("d.id")) + QLatin1Char(')');

// Posted credit notes of the invoice d, of chosen lines (a supplier's to a purchase invoice among them, and the
// protocol of a supplier's credit note to a protocol) and of the whole invoice: their euro total and their currency
// total, of a protocol its base alone. A reversed note no longer lowers the invoice: its storno has put the amount
// back on the partner's account.
const QString LineNotes = QStringLiteral(
    "COALESCE((SELECT SUM(%1) FROM documents c WHERE c.related_doc_id = d.id AND (c.type_code IN (?, ?) "
    "OR (c.type_code = ? AND c.vat_base_cents < 0)) AND c.status = ? AND ")
    + reversal::notReversed(QStringLiteral("c.id")) + QStringLiteral("), 0)");
const QString CreditNotes = LineNotes + QStringLiteral(
    " + COALESCE((SELECT SUM(%1) FROM documents c WHERE c.storno_of = d.id AND c.type_code = ? AND c.status = ? AND ")
    + reversal::notReversed(QStringLiteral("c.id")) + QStringLiteral("), 0)");
// A note's amount, `%1` its base and `%2` its VAT, the base alone of a self-charged VAT (`%3` its kinds, made by
// `kindsIn`); binds the keys of the kinds of self-charged VAT.
const QString NoteAmount = QStringLiteral("COALESCE(%1, 0) + CASE WHEN %3 THEN 0 ELSE COALESCE(%2, 0) END");
QVariantList lineNotesValues()
{
    return docKindKeys(&DocumentKind::selfCharged)
        + QVariantList{doctype::CreditNote, doctype::ReceivedCreditNote, doctype::ReverseCharge, docstatus::Posted};
}
QVariantList creditNotesValues()
{
    return lineNotesValues() + docKindKeys(&DocumentKind::selfCharged)
        + QVariantList{doctype::CreditNote, docstatus::Posted};
}

// The reversal of the invoice d that stands: 0 none, 1 a storno, 2 a credit note of the whole invoice. The whole
// note reverses only an item nothing was paid on: what was paid stays the partner's credit on the item, as after a
// note of chosen lines. Binds doctype::CreditNote.
const QString Reversal = QStringLiteral("CASE COALESCE(") + reversal::standingType(QStringLiteral("d.id"))
    + QStringLiteral(", '') WHEN '' THEN 0 WHEN ? THEN 2 ELSE 1 END");
constexpr qint64 WholeCredit = 2;

// Each part of the items in two pieces, the select list readItem reads and the rows, so that a read can add a
// column of its own; each piece with the values it binds, in their order. The invoices' pieces are made at their
// first use, from the kinds' table: a sale is the customer's (R), a purchase the supplier's (P), and the partner is
// owed the base alone of a self-charged VAT.
const QString &invoiceColumns()
{
    static const QString text = [] {
        const QString sale = kindsIn(QStringLiteral("d.kind"), docKindKeys(&DocumentKind::isSale));
        const QString selfCharged = kindsIn(QStringLiteral("d.kind"), docKindKeys(&DocumentKind::selfCharged));
        const QString selfChargedNote = kindsIn(QStringLiteral("c.kind"), docKindKeys(&DocumentKind::selfCharged));
        const QString euroNotes = CreditNotes.arg(
            NoteAmount.arg(QStringLiteral("c.vat_base_cents"), QStringLiteral("c.vat_amount_cents"), selfChargedNote));
        const QString currencyNotes = CreditNotes.arg(
            NoteAmount.arg(QStringLiteral("c.fx_base_cents"), QStringLiteral("c.fx_vat_cents"), selfChargedNote));
        return QStringLiteral("SELECT 'doc:' || d.id, d.id, 0, CASE WHEN %4 THEN 'R' ELSE 'P' END, "
                              "COALESCE(d.partner_id, 0), COALESCE(p.name, ''), COALESCE(p.iban, ''), d.type_code, "
                              "COALESCE(d.number, ''), d.doc_date, d.due_date, "
                              "CASE WHEN %5 THEN d.vat_base_cents "
                              "ELSE d.vat_base_cents + COALESCE(d.vat_amount_cents, 0) END + %1, "
                              "%3, COALESCE(d.currency, ''), "
                              "CASE WHEN d.currency IS NULL THEN 0 WHEN %5 THEN COALESCE(d.fx_base_cents, 0) + %2 "
                              "ELSE COALESCE(d.fx_base_cents, 0) + COALESCE(d.fx_vat_cents, 0) + %2 END, "
                              "COALESCE(NULLIF(d.due_date, ''), d.doc_date), d.doc_date")
            .arg(euroNotes, currencyNotes, Reversal, sale, selfCharged);
    }();
    return text;
}
QVariantList invoiceColumnsValues()
{
    const QVariantList selfCharged = docKindKeys(&DocumentKind::selfCharged);
    return docKindKeys(&DocumentKind::isSale) + selfCharged + creditNotesValues() + QVariantList{doctype::CreditNote}
        + selfCharged + creditNotesValues() + creditNotesValues();
}
const QString &invoiceRows()
{
    static const QString text = QStringLiteral(
        " FROM documents d LEFT JOIN partners p ON p.id = d.partner_id "
        "WHERE d.status = ? AND d.storno_of IS NULL AND d.vat_base_cents IS NOT NULL "
        "AND %1 "
        "AND NOT ((d.type_code IN (?, ?) OR (d.type_code = ? AND d.vat_base_cents < 0)) "
        "AND d.related_doc_id IS NOT NULL)")
        .arg(kindsIn(QStringLiteral("d.kind"), docKindKeys(&DocumentKind::isInvoice)));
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
const QString OpeningRows = QStringLiteral(" FROM open_items o LEFT JOIN partners p ON p.id = o.partner_id "
                                           "LEFT JOIN documents pay ON pay.id = o.payment_doc_id WHERE 1 = 1");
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

namespace {

QList<OpenItem> loadOf(const SettlementService &service, std::optional<SettlementSide> side, const KeyFilter &filter)
{
    const Database &db = service.db;
    QStringList parts;
    QVariantList values;
    if (filter.all || !filter.invoices.isEmpty()) {
        QString sql = invoiceColumns() + invoiceRows();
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
    db.each(QStringLiteral("SELECT %1, "
                           "SUM(CASE WHEN %2 THEN s.amount_cents ELSE 0 END), "
                           "SUM(CASE WHEN d.status = ? THEN s.amount_cents ELSE 0 END), "
                           "SUM(CASE WHEN %2 THEN COALESCE(s.fx_amount_cents, 0) ELSE 0 END), "
                           "SUM(CASE WHEN s.write_off = 1 AND %2 THEN s.amount_cents ELSE 0 END), "
                           "SUM(CASE WHEN s.write_off = 1 AND %2 THEN COALESCE(s.fx_amount_cents, 0) ELSE 0 END) "
                           "FROM settlements s JOIN documents d ON d.id = s.payment_doc_id")
                    .arg(RowIds.arg(QStringLiteral("s")), Effective)
                + filter.rows(QStringLiteral("s")) + QStringLiteral(" GROUP BY 1, 2"),
            QVariantList{docstatus::Posted, docstatus::Draft, docstatus::Posted, docstatus::Posted, docstatus::Posted}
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
    QVariantList revaluationValues{docstatus::Posted};
    if (!filter.all)
        revaluationValues << QLatin1Char('[') + keys.join(QLatin1Char(',')) + QLatin1Char(']');
    if (filter.asOf.isValid())
        revaluationValues << isoDate(filter.asOf);
    db.each(QStringLiteral("SELECT v.item_key, SUM(v.amount_cents) FROM fx_revaluations v "
                           "JOIN documents d ON d.id = v.document_id WHERE ")
                + Effective
                + (filter.all ? QString() : QStringLiteral(" AND v.item_key IN (SELECT value FROM json_each(?))"))
                + (filter.asOf.isValid() ? QStringLiteral(" AND d.doc_date <= ?") : QString())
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
    db.each(parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY 16, 17, 1"), values,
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
                item.credited = q.integer(12) == WholeCredit && item.paid.cents == 0 && item.fxPaid.cents == 0;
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
// and as a payable (as itemAccounts finds it).
QString aheadColumns(const QString &rows, const QString &key, const QString &currency, const QString &accounts)
{
    return QStringLiteral(", %1, CASE WHEN %3 = '' THEN 0 ELSE %2 END, CASE WHEN %3 = '' THEN 0 ELSE %4 END, %5")
        .arg(PaidBy.arg(rows), FxPaidBy.arg(rows), currency, RevaluedBy.arg(key), accounts);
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

// `head` with `column` among 1 to ListedIds listed ids at those indexes, and among a JSON array of them at 0.
IdParts idParts(const QString &head, const QString &column)
{
    IdParts parts;
    parts[0] = head + column + QStringLiteral(" IN (SELECT value FROM json_each(?))");
    for (qsizetype n = 1; n <= ListedIds; ++n)
        parts[n] = head + marksIn(column, n);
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
    static const IdParts invoiceSql = [] {
        const QVariantList sale = docKindKeys(&DocumentKind::isSale);
        return idParts(withLiterals(invoiceColumns()
                                        + aheadColumns(QStringLiteral("s.invoice_doc_id = d.id"),
                                                       QStringLiteral("'doc:' || d.id"),
                                                       QStringLiteral("COALESCE(d.currency, '')"),
                                                       InvoiceAccounts.arg(kindsIn(QStringLiteral("d.kind"), sale)))
                                        + invoiceRows() + QStringLiteral(" AND "),
                                    invoiceColumnsValues() + sums + sale + sale + invoiceRowsValues()),
                       QStringLiteral("d.id"));
    }();
    static const IdParts openingSql = idParts(
        withLiterals(OpeningColumns
                         + aheadColumns(QStringLiteral("s.open_item_id = o.id AND s.invoice_doc_id IS NULL"),
                                        QStringLiteral("'item:' || o.id"), QStringLiteral("COALESCE(o.currency, '')"),
                                        QStringLiteral("COALESCE(o.account_code, ''), COALESCE(o.account_code, '')"))
                         + OpeningRows + QStringLiteral(" AND "),
                     sums),
        QStringLiteral("o.id"));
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
        item.credited = reversal == WholeCredit && item.paid.cents == 0 && item.fxPaid.cents == 0;
        item.reversed = item.credited || (reversal != 0 && reversal != WholeCredit);
        item.account = shared.text(q, item.side == SettlementSide::Receivable ? 20 : 21);
        if (wanted.remove(item.key)) {
            const QString key = item.key;
            readItems->insert(key, std::move(item));
        }
    });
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

namespace {

// The items a payment's rows settle, each read once.
using ItemsOf = QHash<QString, std::optional<OpenItem>>;

const std::optional<OpenItem> &itemOf(const SettlementService &service, ItemsOf &items, const QString &key)
{
    auto it = items.find(key);
    if (it == items.end())
        it = items.insert(key, service.item(key));
    return *it;
}

// Replaces the rows of a draft payment (a `fresh` one has none yet), reading each item once: the draft rows written
// meanwhile change only what an item has pending, which no check here looks at. Gives the rows as stored, in the
// order `SettlementService::forDocument` reads them back.
QList<SettlementInput> writeRows(const SettlementService &service, qint64 paymentDocId,
                                 const QList<SettlementInput> &inputs, ItemsOf &items, bool fresh = false)
{
    const Database &db = service.db;
    QList<SettlementInput> written;
    written.reserve(inputs.size());
    if (!fresh)
        db.exec(QStringLiteral("DELETE FROM settlements WHERE payment_doc_id = ?"), {paymentDocId});
    for (const SettlementInput &input : inputs) {
        const std::optional<OpenItem> &found = itemOf(service, items, input.key);
        if (!found)
            throw DbError(QStringLiteral("Фактурата за плащане не е намерена."));
        const OpenItem &it = *found;
        if (input.amount.cents < 1)
            throw DbError(QStringLiteral("Сумата на плащането трябва да е положителна."));
        // Drafts, this one included, do not lower what is left to pay. What the partner paid above the item is
        // given back: the row lowers what the item has paid.
        const bool back = it.overpaid();
        const bool inCurrency = !it.currency.isEmpty();
        const Money remaining = it.reversed ? Money{} : it.amount - it.paid;
        if (back && !inCurrency && input.amount > -remaining) {
            throw DbError(QStringLiteral("Сумата %1 е по-голяма от надплатеното по %2 (%3).")
                              .arg(input.amount.toString(), it.reference(), (-remaining).toString()));
        }
        // A statement's movement above the remainder pays it all: the excess is the partner's credit on the item.
        const bool excess =
            input.excess && !back && !inCurrency && !it.reversed && (remaining.cents > 0 || it.paymentCredit());
        if (!back && !excess && (it.reversed || input.amount > remaining)) {
            throw DbError(QStringLiteral("Сумата %1 е по-голяма от остатъка по %2 (%3).")
                              .arg(input.amount.toString(), it.reference(), remaining.toString()));
        }
        if (inCurrency) {
            if (input.fxAmount.cents < 1) {
                throw DbError(QStringLiteral("%1 е във валута (%2). Платете я с „Плащане във валута“ от списъка на "
                                             "вземанията или задълженията.")
                                  .arg(it.reference(), it.currency));
            }
            const Money fxRemaining = it.fxAmount - it.fxPaid;
            if (back ? input.fxAmount > -fxRemaining : input.fxAmount > fxRemaining) {
                throw DbError(QStringLiteral("Сумата %1 %2 е по-голяма от %5 по %3 (%4 %2).")
                                  .arg(input.fxAmount.toString(), it.currency, it.reference(),
                                       (back ? -fxRemaining : fxRemaining).toString(),
                                       back ? QStringLiteral("надплатеното") : QStringLiteral("остатъка")));
            }
        }
        const Money amount = back ? -input.amount : input.amount;
        const Money fxAmount = !inCurrency ? Money{} : back ? -input.fxAmount : input.fxAmount;
        db.exec(QStringLiteral("INSERT INTO settlements (payment_doc_id, line_no, invoice_doc_id, open_item_id, "
                               "amount_cents, fx_amount_cents, excess, write_off) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {paymentDocId, input.lineNo, idOrNull(it.docId), idOrNull(it.itemId), amount.cents,
                 inCurrency ? QVariant(fxAmount.cents) : QVariant(), excess ? 1 : 0, input.writeOff ? 1 : 0});
        written.append({input.lineNo, keyOf(it.docId, it.itemId), amount, fxAmount, excess, input.writeOff});
    }
    // By line, each line's rows in the order written (their ids).
    std::stable_sort(written.begin(), written.end(),
                     [](const SettlementInput &a, const SettlementInput &b) { return a.lineNo < b.lineNo; });
    return written;
}

} // namespace

void SettlementService::replaceForDraft(qint64 paymentDocId, const QList<SettlementInput> &inputs) const
{
    ItemsOf items;
    writeRows(*this, paymentDocId, inputs, items);
}

namespace {

bool isEuro(const QString &currency)
{
    return currency.isEmpty() || currency == QLatin1String("EUR");
}

// The accounts the items stand on, by key: an opening item's own, or the partner account its invoice posted to
// first (else 411 or 401); the invoices' accounts in one statement per side.
QHash<QString, QString> itemAccounts(const Database &db, const QList<OpenItem> &items)
{
    QHash<QString, QString> accounts;
    QHash<qint64, QString> receivableKeys;
    QHash<qint64, QString> payableKeys;
    for (const OpenItem &item : items) {
        const bool receivable = item.side == SettlementSide::Receivable;
        if (item.account) {
            accounts.insert(item.key, *item.account);
            continue;
        }
        if (item.itemId > 0) {
            accounts.insert(item.key, db.scalar(QStringLiteral("SELECT account_code FROM open_items WHERE id = ?"),
                                                {item.itemId})
                                          .toString());
            continue;
        }
        accounts.insert(item.key, receivable ? QStringLiteral("411") : QStringLiteral("401"));
        (receivable ? receivableKeys : payableKeys).insert(item.docId, item.key);
    }
    for (const bool receivable : {true, false}) {
        const QHash<qint64, QString> &keys = receivable ? receivableKeys : payableKeys;
        if (keys.isEmpty())
            continue;
        QStringList ids;
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            ids << QString::number(it.key());
        const QString ofDocuments = QStringLiteral("[") + ids.join(QLatin1Char(',')) + QLatin1Char(']');
        // The first line of each invoice on a partner account: the lowest line number of the document.
        const QString sql = receivable
            ? QStringLiteral("SELECT document_id, debit_code, MIN(line_no) FROM entries WHERE document_id IN "
                             "(SELECT value FROM json_each(?)) AND substr(debit_code, 1, 2) = '41' GROUP BY document_id")
            : QStringLiteral("SELECT document_id, credit_code, MIN(line_no) FROM entries WHERE document_id IN "
                             "(SELECT value FROM json_each(?)) AND substr(credit_code, 1, 2) = '40' GROUP BY document_id");
        db.each(sql, {ofDocuments}, [&](const SqlRow &q) {
            const auto key = keys.constFind(q.integer(0));
            if (key != keys.constEnd())
                accounts.insert(*key, q.text(1));
        });
    }
    return accounts;
}

// Empty, or why the journal line cannot pay the item at all, or give back what the partner overpaid on it (`back`).
QString lineRefusal(const Document &payment, qint32 lineNo, const OpenItem &item, const QString &account, bool back)
{
    const EntryLine &line = payment.lines.at(lineNo - 1);
    if (back && item.side == SettlementSide::Receivable && line.debit != account) {
        return QStringLiteral("Ред %1 не връща надплатеното по %2: връщането на клиента дебитира сметка %3, а редът "
                              "е Дт %4 Кт %5.")
            .arg(QString::number(lineNo), item.reference(), account, line.debit, line.credit);
    }
    if (back && item.side == SettlementSide::Payable && line.credit != account) {
        return QStringLiteral("Ред %1 не връща надплатеното по %2: връщането от доставчика кредитира сметка %3, а "
                              "редът е Дт %4 Кт %5.")
            .arg(QString::number(lineNo), item.reference(), account, line.debit, line.credit);
    }
    if (!back && item.side == SettlementSide::Receivable && line.credit != account) {
        return QStringLiteral("Ред %1 не плаща вземането по %2: плащането от клиента кредитира сметка %3, а редът "
                              "е Дт %4 Кт %5.")
            .arg(QString::number(lineNo), item.reference(), account, line.debit, line.credit);
    }
    if (!back && item.side == SettlementSide::Payable && line.debit != account) {
        return QStringLiteral("Ред %1 не плаща задължението по %2: плащането към доставчика дебитира сметка %3, а "
                              "редът е Дт %4 Кт %5.")
            .arg(QString::number(lineNo), item.reference(), account, line.debit, line.credit);
    }
    const qint64 partner = line.partnerId > 0 ? line.partnerId : payment.partnerId;
    if (item.partnerId > 0 && partner != item.partnerId) {
        return QStringLiteral("Ред %1 е на друг контрагент, а %2 е на %3.")
            .arg(QString::number(lineNo), item.reference(), item.partnerName);
    }
    const bool lineEuro = isEuro(line.currency);
    if (lineEuro != item.currency.isEmpty() || (!lineEuro && line.currency != item.currency)) {
        const QString euro = QStringLiteral("евро");
        return QStringLiteral("Ред %1 е в %2, а %3 е в %4.")
            .arg(QString::number(lineNo), lineEuro ? euro : line.currency, item.reference(),
                 item.currency.isEmpty() ? euro : item.currency);
    }
    return {};
}

// What the rows of one line or one item add up to.
struct Settled {
    Money amount;
    Money fxAmount;
};

QString lineProblemOf(const SettlementService &service, const Document &payment,
                      const QList<SettlementInput> &rows, ItemsOf &items);

} // namespace

QList<SettlementInput> SettlementService::replaceForDraft(const Document &payment,
                                                         const QList<SettlementInput> &inputs, bool fresh) const
{
    // The line check looks at no item's pending sum either: the items read for the rows serve it.
    ItemsOf items;
    QList<SettlementInput> written = writeRows(*this, payment.id, inputs, items, fresh);
    const QString refusal = lineProblemOf(*this, payment, written, items);
    if (!refusal.isEmpty())
        throw DbError(refusal);
    return written;
}

namespace {

QString lineProblemOf(const SettlementService &service, const Document &payment,
                      const QList<SettlementInput> &rows, ItemsOf &items)
{
    QMap<qint32, Settled> byLine;
    QMap<qint32, QString> currencyOf;
    // The items of the rows up to the first that is refused, and the accounts they stand on.
    QList<OpenItem> reached;
    for (const SettlementInput &row : rows) {
        if (row.lineNo < 1 || row.lineNo > payment.lines.size())
            break;
        const std::optional<OpenItem> &item = itemOf(service, items, row.key);
        if (!item)
            break;
        reached.append(*item);
    }
    const QHash<QString, QString> accounts = itemAccounts(service.db, reached);
    for (const SettlementInput &row : rows) {
        if (row.lineNo < 1 || row.lineNo > payment.lines.size())
            return QStringLiteral("Плащането сочи несъществуващ ред %1.").arg(row.lineNo);
        const std::optional<OpenItem> &found = itemOf(service, items, row.key);
        if (!found)
            return QStringLiteral("Фактурата за плащане не е намерена.");
        const QString refusal =
            lineRefusal(payment, row.lineNo, *found, accounts.value(found->key), row.amount.cents < 0);
        if (!refusal.isEmpty())
            return refusal;
        // What a line pays and what it gives back each take of its amount.
        Settled &sum = byLine[row.lineNo];
        sum.amount += row.amount.cents < 0 ? -row.amount : row.amount;
        sum.fxAmount += row.fxAmount.cents < 0 ? -row.fxAmount : row.fxAmount;
        currencyOf.insert(row.lineNo, found->currency);
    }
    for (auto it = byLine.cbegin(); it != byLine.cend(); ++it) {
        const EntryLine &line = payment.lines.at(it.key() - 1);
        const QString currency = currencyOf.value(it.key());
        if (currency.isEmpty() && it->amount > line.amount) {
            return QStringLiteral("Разплащанията по ред %1 са за %2 EUR, а редът е за %3 EUR.")
                .arg(QString::number(it.key()), it->amount.toString(), line.amount.toString());
        }
        if (!currency.isEmpty() && it->fxAmount > line.fxAmount) {
            return QStringLiteral("Разплащанията по ред %1 са за %2 %4, а редът е за %3 %4.")
                .arg(QString::number(it.key()), it->fxAmount.toString(), line.fxAmount.toString(), currency);
        }
    }
    return {};
}

} // namespace

QString SettlementService::lineProblem(const Document &payment) const
{
    ItemsOf items;
    return lineProblemOf(*this, payment, forDocument(payment.id), items);
}

QString SettlementService::postingProblem(const Document &payment, const QList<SettlementInput> *checked) const
{
    // The rows and their items are read once for both checks: nothing is written between them.
    const QList<SettlementInput> rows = checked ? *checked : forDocument(payment.id);
    ItemsOf items;
    if (const QString refusal = checked ? QString() : lineProblemOf(*this, payment, rows, items); !refusal.isEmpty())
        return refusal;
    // The rows of this draft count as pending, so paid is what other posted payments took.
    QStringList keys;
    QHash<QString, Settled> byItem;
    QSet<QString> excess; // items a statement's movement pays past their remainder
    for (const SettlementInput &row : rows) {
        if (!byItem.contains(row.key))
            keys << row.key;
        Settled &sum = byItem[row.key];
        sum.amount += row.amount;
        sum.fxAmount += row.fxAmount;
        if (row.excess)
            excess.insert(row.key);
    }
    for (const QString &key : std::as_const(keys)) {
        const std::optional<OpenItem> &found = itemOf(*this, items, key);
        if (!found)
            return QStringLiteral("Фактурата за плащане не е намерена.");
        const Settled &sum = byItem.value(key);
        const Money remaining = found->reversed ? Money{} : found->amount - found->paid;
        const Money fxRemaining = found->fxAmount - found->fxPaid;
        // Rows that give back may take no more than the partner overpaid, now.
        if (sum.amount.cents < 0 || sum.fxAmount.cents < 0) {
            const bool inCurrency = !found->currency.isEmpty();
            if (found->reversed || (!inCurrency && -sum.amount > -remaining)
                || (inCurrency && -sum.fxAmount > -fxRemaining)) {
                return QStringLiteral("Сумата %1 е по-голяма от надплатеното по %2 (%3).")
                    .arg((inCurrency ? -sum.fxAmount : -sum.amount).toString(), found->reference(),
                         (inCurrency ? -fxRemaining : -remaining).toString());
            }
            continue;
        }
        // What came in above the remainder stays the partner's credit on the item, while the item is open.
        const bool overpays = excess.contains(key) && found->currency.isEmpty()
            && (remaining.cents > 0 || found->paymentCredit());
        if (found->reversed || (sum.amount > remaining && !overpays)) {
            return QStringLiteral("Сумата %1 е по-голяма от остатъка по %2 (%3).")
                .arg(sum.amount.toString(), found->reference(), remaining.toString());
        }
        if (!found->currency.isEmpty() && sum.fxAmount > fxRemaining) {
            return QStringLiteral("Сумата %1 %2 е по-голяма от остатъка по %3 (%4 %2).")
                .arg(sum.fxAmount.toString(), found->currency, found->reference(), fxRemaining.toString());
        }
    }
    return {};
}

QList<SettlementInput> SettlementService::forDocument(qint64 paymentDocId) const
{
    QList<SettlementInput> result;
    QSqlQuery q = db.exec(QStringLiteral("SELECT line_no, COALESCE(invoice_doc_id, 0), COALESCE(open_item_id, 0), "
                                         "amount_cents, COALESCE(fx_amount_cents, 0), excess, write_off FROM settlements "
                                         "WHERE payment_doc_id = ? ORDER BY line_no, id"),
                          {paymentDocId});
    while (q.next()) {
        SettlementInput input;
        input.lineNo = q.value(0).toInt();
        input.key = keyOf(q.value(1).toLongLong(), q.value(2).toLongLong());
        input.amount = Money{q.value(3).toLongLong()};
        input.fxAmount = Money{q.value(4).toLongLong()};
        input.excess = q.value(5).toLongLong() != 0;
        input.writeOff = q.value(6).toLongLong() != 0;
        result.append(std::move(input));
    }
    return result;
}

Money SettlementService::setOff(const QString &creditKey, const QString &itemKey, QList<SetOffPart> *moves) const
{
    const std::optional<OpenItem> credit = item(creditKey);
    const std::optional<OpenItem> target = item(itemKey);
    if (!credit || !target)
        throw DbError(QStringLiteral("Позицията не е намерена."));
    if (!credit->overpaid() || !credit->currency.isEmpty())
        throw DbError(QStringLiteral("По %1 няма надплатена сума в евро.").arg(credit->reference()));
    if (target->key == credit->key || target->reversed || !target->currency.isEmpty() || target->paid >= target->amount)
        throw DbError(QStringLiteral("По %1 няма остатък в евро за плащане.").arg(target->reference()));
    if (target->side != credit->side || target->partnerId != credit->partnerId) {
        throw DbError(QStringLiteral("%1 не е %2 на %3.")
                          .arg(target->reference(),
                               credit->side == SettlementSide::Receivable ? QStringLiteral("вземане")
                                                                          : QStringLiteral("задължение"),
                               credit->partnerName));
    }
    const QHash<QString, QString> accounts = itemAccounts(db, {*credit, *target});
    if (accounts.value(credit->key) != accounts.value(target->key)) {
        throw DbError(QStringLiteral("%1 е по сметка %2, а %3 по сметка %4.")
                          .arg(credit->reference(), accounts.value(credit->key), target->reference(),
                               accounts.value(target->key)));
    }
    // Under cash accounting the tax of an invoice falls due with each payment's own date, which a set-off lacks.
    for (const OpenItem *item : {&*credit, &*target}) {
        if (item->docId > 0
            && db.scalar(QStringLiteral("SELECT cash_vat FROM documents WHERE id = ?"), {item->docId}).toInt() != 0)
            throw DbError(QStringLiteral("%1 е с касова отчетност на ДДС и не се прихваща: платете я или върнете "
                                         "надплатеното с плащане.")
                              .arg(item->reference()));
    }
    const Money total = std::min(credit->paid - credit->amount, target->amount - target->paid);
    // The payments that overpaid the item, each line with what it still pays of it, the latest first.
    const QString ofItem = credit->docId > 0 ? QStringLiteral("s.invoice_doc_id = ?")
                                             : QStringLiteral("s.invoice_doc_id IS NULL AND s.open_item_id = ?");
    struct Part {
        qint64 payment = 0;
        qint64 line = 0;
        Money amount;
    };
    QList<Part> parts;
    db.each(QStringLiteral("SELECT s.payment_doc_id, s.line_no, SUM(s.amount_cents) FROM settlements s "
                           "JOIN documents d ON d.id = s.payment_doc_id WHERE %1 AND ")
                    .arg(ofItem)
                + Effective
                + QStringLiteral(" GROUP BY s.payment_doc_id, s.line_no HAVING SUM(s.amount_cents) > 0 "
                                 "ORDER BY MAX(d.doc_date) DESC, s.payment_doc_id DESC, s.line_no DESC"),
            {credit->docId > 0 ? credit->docId : credit->itemId, docstatus::Posted},
            [&](const SqlRow &q) { parts.append(Part{q.integer(0), q.integer(1), Money{q.integer(2)}}); });
    // A credit note to no invoice is a credit of its own, which no payment made.
    if (parts.isEmpty())
        throw DbError(QStringLiteral("Надплатеното по %1 не идва от плащане и не се прихваща: върнете го с плащане към "
                                     "контрагента.")
                          .arg(credit->reference()));
    Money left = total;
    for (const Part &part : std::as_const(parts)) {
        if (left.cents <= 0)
            break;
        const Money moved = std::min(left, part.amount);
        for (const auto &[item, amount] : {std::pair{&*credit, -moved}, std::pair{&*target, moved}}) {
            db.exec(QStringLiteral("INSERT INTO settlements (payment_doc_id, line_no, invoice_doc_id, open_item_id, "
                                   "amount_cents, set_off) VALUES (?, ?, ?, ?, ?, 1)"),
                    {part.payment, part.line, idOrNull(item->docId), idOrNull(item->itemId), amount.cents});
        }
        left -= moved;
        if (moves)
            moves->append(SetOffPart{part.payment, moved});
    }
    if (readItems) {
        readItems->remove(credit->key);
        readItems->remove(target->key);
    }
    return total - left;
}

} // namespace tuvel
