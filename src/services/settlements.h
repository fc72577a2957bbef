#pragma once

// Open items of partners (posted invoices and opening items) and the settlement rows that tie
// the journal lines of payment documents to them.

#include "core/database.h"
#include "core/money.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace tuvel {

struct Document;
struct EntryLine;

enum class SettlementSide : qint32 {
    Receivable = 0, // a customer owes the company ("R")
    Payable = 1,    // the company owes a supplier ("P")
};

// One open receivable or payable. The key is "doc:" and the invoice id, or "item:" and the opening item id.
struct OpenItem {
    QString key;
    qint64 docId = 0;
    qint64 itemId = 0;
    SettlementSide side = SettlementSide::Receivable;
    qint64 partnerId = 0;
    QString partnerName;
    QString partnerIban;
    QString typeCode;
    QString number;
    QDate docDate;
    QDate dueDate;
    // Euro: the invoice with its credit notes; for an item in a currency with its revaluations on top.
    Money amount;
    // Euro settled by posted payments that are not reversed.
    Money paid;
    // Euro settled by draft payments.
    Money pending;
    // Of `paid` (and `fxPaid`), what write-offs settled: no money came or went for it.
    Money writtenOff;
    Money fxWrittenOff;
    bool reversed = false;
    // Reversed by a credit note of the whole invoice, not by its storno.
    bool credited = false;
    // A credit note of the whole invoice stands, paid on or not: what was paid is left as the partner's credit.
    bool creditedWhole = false;
    // Some payment order of the item is not yet exported / was exported.
    bool ordered = false;
    bool exported = false;
    // Empty for a euro item; the currency fields are then 0.
    QString currency;
    Money fxAmount;
    Money fxPaid;
    Money revalued;
    // The account the item stands on, when the read took it along (SettlementService::readAhead does).
    std::optional<QString> account;

    // "ФА 45" for an invoice numbered 045, "БИ 3" for a payment kept as the partner's credit; the number as stored
    // for an opening item.
    QString reference() const;
    // A known partner's payment that settled no item, kept as its credit: an item of its own that owes nothing, which
    // the payment overpays.
    bool paymentCredit() const { return itemId > 0 && !typeCode.isEmpty(); }
    // The partner paid more than the item now asks (after a credit note, say): the rest is the partner's credit on
    // the item, given back by a payment the other way or set off against another of the partner's items.
    bool overpaid() const;
    // The item still asks something of the partner: it is not reversed and is paid less than it comes to (in its
    // currency for an item in a currency). Only such an item is late, written down or written off.
    bool unpaid() const;
};

// One settlement line of a payment document.
struct SettlementInput {
    qint32 lineNo = 1; // 1-based journal line of the payment document
    QString key;
    Money amount;      // euro, positive; stored and read back negative where it gives back a partner's credit
    Money fxAmount;    // cents of the item's currency; 0 for a euro item
    // A statement's movement above what the item has left: the row may pay past the remainder, and the excess
    // stays the partner's credit on the item.
    bool excess = false;
    // A write-off's row: it settles the item as a loss or an income, not as money paid.
    bool writeOff = false;
    // The day the money moved, where it is not the payment document's date (a statement's movement); else none.
    QDate paidOn{};
    // A set-off's row, the day it was made: it moves the amount (stored and read back signed, below zero off the
    // item) from one item of the line onto another, and is written as it is, beside the line's own rows, which
    // alone take of the line's amount. Invalid for every other row.
    QDate setOffOn{};
    // A statement's movement that sends back a payment: the row lowers what the item has paid, by no more than
    // payments of bank documents paid on it (`paidByBank`) and the document's other rows on it leave, overpaid or
    // not. Stored below zero with `excess` set, and read back so.
    bool returned = false;
};

// What a set-off moved of one payment onto the other item.
struct SetOffPart {
    qint64 paymentId = 0;
    Money amount;
};

// Reads open items and writes settlement rows. Checks no right and writes no audit record:
// its callers do both.
struct SettlementService {
    // The items read during one save of a payment, by key, so that its steps read each once: the save's own
    // rows change only what an item has pending, which none of them looks at.
    using ReadItems = QHash<QString, std::optional<OpenItem>>;

    const Database &db;
    ReadItems *readItems = nullptr; // the save's, or none: each look-up reads

    // The items of a side (both sides without one), or the one item of a non-empty key,
    // by due date (else document date), then document date, then key.
    // With a date, the items as of that day: revaluations dated later do not count.
    QList<OpenItem> load(std::optional<SettlementSide> side, const QString &key, const QDate &asOf = {}) const;
    // The items of one side; with openOnly only those neither reversed nor settled.
    QList<OpenItem> items(SettlementSide side, bool openOnly, const QDate &asOf = {}) const;
    // The items of one side neither reversed nor settled as the books stood at the end of the day: documents,
    // payments, write-offs, notes, revaluations and reversals dated after it do not count.
    QList<OpenItem> itemsOn(SettlementSide side, const QDate &day) const;
    // The items neither reversed nor settled: those left to pay, and those overpaid, which hold the partner's
    // credit; together they make the balance of the partners' accounts.
    static QList<OpenItem> unsettled(QList<OpenItem> items);
    // The one item of a key, kept in readItems when given.
    std::optional<OpenItem> item(const QString &key) const;
    // Reads the items of the rows' keys into readItems ahead of their look-ups, all in one statement. Only what a
    // save's steps look at is read: their pending sums, orders and dates are left empty.
    void readAhead(const QList<SettlementInput> &inputs) const;
    // The items in euro that are neither reversed nor fully paid, of both sides, in the order of `load`: what
    // a statement's payments are matched against. Only what counts for a payment is read (the amount, what
    // posted payments took, partner and number); their pending sums, orders and dates are left empty.
    QList<OpenItem> openInEuro() const;
    // Every invoice item of both sides by document id, paid and reversed ones included.
    QHash<qint64, OpenItem> invoiceItems() const;
    // The same of these documents only, each read by its own rows; a document that is no invoice item is missing.
    QHash<qint64, OpenItem> invoiceItems(const QList<qint64> &docIds) const;
    // Replaces the settlement rows of a draft payment document inside the caller's transaction;
    // throws DbError with the refusal of the first bad input.
    void replaceForDraft(qint64 paymentDocId, const QList<SettlementInput> &inputs) const;
    // Gives a draft copy of a payment document what each line of its source settled in the end on each item (its
    // set-offs included), each row giving back or paying as it did, and the partner's credits they left, each a new
    // item of the copy, dated `date`; throws DbError as replaceForDraft does, or when an item's state now turns a row
    // the other way. A set-off the source made after `date` stays a set-off of its own day where the items allow
    // (`setOffOn`): the books as of a day before it keep the credit where it stood.
    void copyForDraft(qint64 sourceDocId, qint64 copyDocId, const QDate &date) const;
    // The same for a payment document being saved, whose rows must also be carried by its journal lines
    // (lineProblem); throws DbError with the first refusal. Gives the rows as stored, in the order of forDocument.
    // `fresh`: the payment was inserted in this transaction, so it has no rows yet.
    QList<SettlementInput> replaceForDraft(const Document &payment, const QList<SettlementInput> &inputs,
                                           bool fresh = false) const;
    // Empty, or the refusal of a stored settlement row that its journal line cannot carry: a receivable is paid
    // by a line crediting the item's account, a payable by a line debiting it, a partner's credit given back by
    // a line the other way, in the item's partner and currency, and the rows of a line together stay within the
    // line's amount.
    QString lineProblem(const Document &payment) const;
    // The account each item stands on, by key, as lineProblem reads it: an opening item's own, else the partner
    // account its invoice posted to first (else 411 or 401). A line paying the item books that account.
    QHash<QString, QString> accountsOf(const QList<OpenItem> &items) const;
    // The partner account a document's own lines put its item on, as accountsOf reads it of a posted invoice: the
    // debit of its first line debiting a 41x account for a receivable, the credit of its first line crediting a 40x
    // one for a payable; else 411 or 401.
    static QString partnerAccountOf(const QList<EntryLine> &lines, SettlementSide side);
    // A note's partner lines on 411 (a receivable) or 401 (a payable) moved onto the account the item of the invoice
    // it is to stands on (partnerAccountOf of `invoiceLines`), so that the note lowers or adds to that item on its
    // own account, a sub-account included.
    static void standOnInvoicesAccount(QList<EntryLine> &noteLines, const QList<EntryLine> &invoiceLines,
                                       SettlementSide side);
    // Empty, or the refusal of posting the payment document: lineProblem, then what its rows pay of each item
    // against what is still open now, so that two drafts never pay one item twice. `checked`: the rows as the
    // same transaction stored them with replaceForDraft, whose line check then stands; none: read and checked.
    QString postingProblem(const Document &payment, const QList<SettlementInput> *checked = nullptr) const;
    // Empty, or the refusal of reversing a document whose open item has posted payments that still count, a
    // revaluation while it is open in its currency, or a credit or debit note that stands. A credit note of the whole invoice keeps the payments
    // (`keepPayments`): what was paid stays the partner's credit on the item; a write-off is no payment, and refuses
    // it; and it credits the invoice as issued beside a debit note, which keeps its own item.
    // Reversing a revaluation is refused too while a payment, a write-off or a later revaluation entered after it
    // took the value it gave one of its items.
    QString reversalProblem(qint64 documentId, bool keepPayments = false) const;
    // Empty, or the refusal of a credit note of lines dated `date` to an invoice in a currency while a revaluation of
    // its item stands dated on that day or later, which revalued the item without the note; or of one whose currency
    // amount `fxNote` (below zero) leaves nothing of the item in its currency while any revaluation of it stands: the
    // item would be closed with the revaluation's difference on it.
    QString noteRevaluationProblem(qint64 invoiceId, Money fxNote, const QDate &date) const;
    // Empty, or the refusal naming the item's latest standing revaluation, which is reversed first, then `then`.
    // Empty for an item already settled in its currency: its payment took the revaluation's difference.
    QString revaluedProblem(const OpenItem &item, const QString &then) const;
    // Empty, or the refusal of a credit note to the invoice whose item a standing write-off settled, or of one of
    // `credit` (what it lowers, in the invoice's currency) past what the invoice's own item and its debit notes
    // leave to pay while one of those notes stands written off: the note would turn what was written off into the
    // partner's credit. The write-off is reversed first, then the note issued and what is left written off again.
    // Without `credit` only the invoice's own write-off refuses, as before a note's amount is known.
    QString writtenOffProblem(qint64 invoiceId, Money credit = {}) const;
    QString writtenOffProblem(const OpenItem &item) const;
    // What posted payments of bank documents that stand settled on the euro item, net of what they gave back and
    // set off, and no more than the item has paid: what a returned transfer may take back of it.
    Money paidByBank(const OpenItem &item) const;
    // Empty, or why a returned transfer is not sent back onto the item: its invoice is under cash accounting of
    // VAT, or a payment took its impairment back.
    QString returnProblem(const OpenItem &item) const;
    // The settlement rows of a payment document by line number.
    QList<SettlementInput> forDocument(qint64 paymentDocId) const;
    // Sets off the partner's credit on an overpaid euro item against another item of the same partner, side and
    // account, by as much as both allow, inside the caller's transaction: the posted payments that overpaid it,
    // the latest first, are moved onto the other item. Gives the amount set off, and in `parts` what it moved of
    // each payment, in that order; throws DbError with the refusal. Its rows carry `day`, the set-off's own: a read
    // of the books as they stood on an earlier day leaves them out.
    Money setOff(const QString &creditKey, const QString &itemKey, const QDate &day,
                 QList<SetOffPart> *parts = nullptr) const;

    // Receivable for a code beginning "41", else payable.
    static SettlementSide sideOfAccount(const QString &accountCode);
};

// The payment status of a document in the invoice lists: a credit note's is its kind, of either side.
QString paymentStatusText(const Document &doc, const OpenItem &item);

// What a payment of `fxPaid` of an item in a currency closes of its value in euro: all of `euroLeft` when it pays
// all of `fxLeft`, else its share.
Money bookValueOf(Money euroLeft, Money fxPaid, Money fxLeft);

} // namespace tuvel
