#pragma once

// Quotes, proformas and orders kept beside the books: their numbering, changes, conversions and status, the goods
// received against orders to suppliers, the advance and final invoices made from them as drafts, and the matching
// of ordered, delivered and invoiced quantities.

#include "core/database.h"
#include "core/recordkinds.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tuvel {

// One delivered quantity against the order line numbered `line`; 0 means nothing for that line.
struct TradeReceiptInput {
    int line = 0;
    Decimal quantity;
};

// What was ordered, delivered and invoiced of one trade line, with the notes of every mismatch.
struct TradeLineState {
    int lineNo = 0;
    qint64 lineId = 0;
    DocLine line;
    Decimal delivered;
    Decimal invoiced;
    QString note; // empty when the line matches
};

class TradeService {
public:
    TradeService(const Database &db, QString user);

    // "quote", "proforma", "sales_order", "purchase_order".
    static QStringList kinds();
    // The name of a kind key; any other text unchanged.
    static QString kindName(const QString &kind);
    // The name of a status key; any other text unchanged.
    static QString statusName(const QString &status);
    // The right to enter and change a document of the kind, and its invoices and delivery: a purchase order's side
    // is the purchases, the others' the sales.
    static QString enterRight(const QString &kind);

    std::optional<TradeDoc> load(qint64 id) const;
    // The documents of one kind, newest first, of one date the higher number first.
    QList<TradeDoc> list(const QString &kind) const;
    // Adds (id 0 or less) or changes an open document; result id the document's. Once the document has a delivery
    // or an invoice (`linesFixed`), only its term and note change: a save that changes its date, partner or lines
    // is refused.
    OpResult save(const TradeDoc &doc) const;
    // Whether the document has a delivery or an invoice.
    bool linesFixed(qint64 id) const;
    OpResult setStatus(qint64 id, const QString &status) const;
    // A copy of the document as the target kind, dated `day` (the source's date when that is later); result id the
    // new document's.
    OpResult convert(qint64 id, const QString &kind, const QDate &day) const;
    // The documents made from the trade document, advance and final invoices alike, by id.
    QList<qint64> invoices(qint64 id) const;
    // A step that the documents made one from another (by `sourceId`, at any depth, siblings of one source too) ask
    // of their chain, as `chainRefusal` reads it.
    enum class ChainStep { Convert, Bill };
    // The documents of one chain bill one deal, so one of them carries its advances and invoices: a document with an
    // advance or an invoice that stands (posted or a draft, not reversed) is not converted, and none is billed while
    // another document of its chain has one. The refusal's text, or empty.
    QString chainRefusal(qint64 id, ChainStep step) const;
    // The invoice that refuses the step, with the trade document that holds it and whether it is an advance.
    struct ChainInvoice {
        qint64 holder = 0;
        qint64 invoice = 0;
        bool advance = false;
    };
    std::optional<ChainInvoice> chainInvoice(qint64 id, ChainStep step) const;

    // Goods received against a purchase order; result id the order's.
    OpResult receive(qint64 id, const QDate &date, const QList<TradeReceiptInput> &inputs, const QString &note) const;
    // A draft invoice for an advance without VAT; result id the new draft's.
    OpResult invoiceAdvance(qint64 id, const QDate &date, Money amount, const QString &number) const;
    // A draft invoice for what is not yet invoiced, the posted advances taken off for what the final invoices leave
    // undeducted of them, each at its own rate, up to the goods it bills of all rates; result id the new draft's.
    OpResult invoice(qint64 id, const QDate &date, const QString &number) const;
    // The line-by-line state, in line order; empty for a missing document or one without lines.
    QList<TradeLineState> state(qint64 id) const;
    // "съвпада", "1 ред с разлика" or "%1 реда с разлики".
    QString matchSummary(qint64 id) const;

    // ---- The invoices of a trade document as its view shows them

    // An invoice made from a trade document.
    struct Invoice {
        QString typeCode;
        QString number; // empty for a draft
        QDate date;
        bool posted = false;
        Money total; // VAT included
        bool advance = false;
        QString reversal; // the type code of the storno or whole credit note that reverses it; empty when none does
    };
    // The invoice made from the trade document; nothing when the document is not one of its invoices.
    std::optional<Invoice> invoiceOf(qint64 id, qint64 documentId) const;

private:
    OpResult saveInTransaction(const TradeDoc &doc) const;
    QString checkLines(TradeDoc &doc) const;

    const Database &db_;
    QString user_;
};

} // namespace tuvel
