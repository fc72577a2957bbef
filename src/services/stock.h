#pragma once

#include "core/database.h"
#include "core/document.h"
#include "core/money.h"
#include "core/recordkinds.h"
#include "services/analytics.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tuvel {

// The quantity (thousandths) and value of one goods item at a date.
struct StockBalance {
    StockItem item;
    qint64 quantity = 0;
    Money value;

    // The value of one whole unit; 0 without stock.
    Money averagePrice() const;
};

// One counted stock move as the move list shows it.
struct StockMove {
    qint64 id = 0;
    QDate date;
    qint64 documentId = 0;
    QString reference;
    QString itemName;
    QString note;
    qint64 quantity = 0; // thousandths
    qint64 value = 0;    // cents
};

// One part of a planned issue: the lot (0 = none), the quantity (thousandths) and the value that leaves (cents).
struct IssuePart {
    qint64 lotId = 0;
    qint64 quantity = 0;
    qint64 value = 0;

    friend bool operator==(const IssuePart &, const IssuePart &) = default;
};

// The item catalogue, the stock on hand and its value, and the valuation of issues.
// Quantities are thousandths of the item's unit; values are cents.
// A move counts when it has no document, its document is posted, or it belongs to the
// document id passed in (the document being posted).
struct StockService {
    const Database &db;
    QString user;

    // All items for an empty kind, else the items of that kind; by name.
    QList<StockItem> items(const QString &kind = {}) const;
    std::optional<StockItem> item(qint64 id) const;
    // What a sale credits for goods kept on the stock account when neither the line nor the item names an income
    // account: 701 for a product (303) and 706 for a material (302) where the chart has them, else 702.
    QString salesAccount(const QString &stockAccount) const;
    // Adds (id 0 or below) or changes an item; the id of the result is the item's id.
    OpResult saveItem(const StockItem &item) const;
    // The refusal of goods kept on the work-in-progress account of a production order, which its close empties into
    // its product and the statements read as work in progress; empty when no order keeps it there, or goods already
    // stand on it (an older file).
    QString workInProgressRefusal(const QString &account) const;
    // The refusal of the account a goods card is saved with: one of an order's work in progress, or another than the
    // card's own while stock or posted movements of the card stand on that one, unless an older build moved it off
    // the account they all stand on and it goes back; empty when the card may keep it.
    QString cardAccountRefusal(const StockItem &item) const;
    // The refusal of a card saved as a service while stock or posted movements of its goods stand; empty if none do.
    QString keptAsGoodsRefusal(qint64 itemId, const QString &name) const;
    // Whether stock of the item, or a posted movement of it on the account, stands.
    bool standsOn(qint64 itemId, const QString &account) const;
    // The customs data of a goods item: its code of the combined nomenclature, the net mass of one unit in
    // millionths (0: none) and its country of origin; empty ones are cleared.
    OpResult setCustoms(qint64 itemId, const QString &cnCode, qint64 netMassMicros, const QString &origin) const;

    // Whether selling goods by invoice lines issues them from the stock.
    bool saleIssues() const;
    OpResult setSaleIssues(bool on) const;

    // "15", "1,5", "-0,25": up to three decimals, a decimal comma, no grouping.
    static QString formatQty(qint64 thousandths);
    // A decimal text with at most three significant decimals, as thousandths.
    static std::optional<qint64> parseQty(const QString &text);

    // Quantity at the end of the date; warehouse 0 and lot 0 mean all.
    qint64 onHand(qint64 itemId, const QDate &date, qint64 warehouse, qint64 lot, qint64 documentId = 0) const;
    // Value at the end of the date over all warehouses; lot 0 means all.
    qint64 bookValue(qint64 itemId, const QDate &date, qint64 lot, qint64 documentId = 0) const;
    // Every goods item, active or not, by name, with what was on hand at the end of the date.
    QList<StockBalance> balances(const QDate &date) const;
    qint64 totalValue(const QDate &date) const;
    // The counted moves dated in the range, by date and id.
    QList<StockMove> moves(const QDate &from, const QDate &to) const;
    // What a purchase posted on stock accounts, less what it took off them, and is not yet received or spread as
    // delivery costs. The accounts items are kept on count; another account of section 3 (save the work in progress
    // of production orders) once the document, or the invoice it corrects, was spread onto goods.
    qint64 unassigned(qint64 documentId) const;
    // What of that the goods kept on the account may take in: what the document holds on the account, less the
    // receipts of the items kept on it and the delivery costs spread from it.
    qint64 unassignedOn(qint64 documentId, const QString &account) const;
    // Why a purchase's goods line booked to another account than the item's is refused, after its row's number.
    static QString keptOnRefusal(const QString &name, const QString &account);
    // What of the document a spread may take onto goods: what it posted on the accounts items are kept on and on the
    // other accounts of section 3, less what it took off them, less what is received or spread.
    qint64 spreadable(qint64 documentId) const;
    // The condition that the account code in the column is a stock account, one a spread takes value from.
    static QString stockAccount(const QString &column);

    // Chooses the lots and values an issue; writes nothing. An empty plan is a refusal, its reason in *error.
    // Warehouse 0 or below means the main warehouse; lot 0 lets tracked items' lots be chosen.
    QList<IssuePart> planIssue(qint64 itemId, qint64 quantity, const QDate &date, qint64 warehouse, qint64 lot,
                               QString *error, qint64 documentId = 0) const;

    // Takes a quantity of goods out of the main warehouse at its book value by a posted stock document that
    // debits the account; the result's id is the document.
    OpResult issue(const QDate &date, qint64 itemId, qint64 quantity, const QString &note,
                   const QString &account) const;
    // Takes goods into the main warehouse against a posted purchase, for a part of the value it posted on stock
    // accounts; the result's id is the purchase.
    OpResult receive(qint64 documentId, qint64 itemId, qint64 quantity, Money value) const;

    // The stock moves of a document's goods lines, written while the document is being posted (still a
    // draft): purchases receive at cost, sales issue at the valued cost and get a cost-of-sales line each.
    // Throws DbError when a sale cannot be covered, so that the whole posting rolls back.
    void applyStock(const Document &doc) const;
    // The last move written (0 for none): what an operation writes after it is its own.
    qint64 lastMove() const;
    // The refusal of the moves written after `since` when one of them is of goods a stock count (its shortage or
    // surplus by a posted document that stands, other than `undone`) weighed: of its item and warehouse (and lot,
    // where both tell one), dated on or before the count's day. The count took the book quantity of the end of its
    // day without them. `what` names the operation („Продажбата“). Empty when none is (stockcounts.cpp).
    QString laterCountRefusal(qint64 since, const QString &what, qint64 undone = 0) const;
    // Counter-moves and counter-changes of value on the reversing document for every move and change of value of the
    // source document.
    void reverseStock(qint64 sourceId, qint64 newId, const QDate &date) const;

    // ---- The purchases the stock forms and views offer

    // A posted purchase and how it is named.
    struct Purchase {
        qint64 id = 0;
        QString typeCode;
        QString number;  // empty when it has none
        QDate date;
        QString partner; // the partner's name, else the document's partner text, else empty
        QString basis;
        QString label; // "type number · partner" (the partner's name only)
    };
    // The latest 200 posted purchase invoices, ordinary or reverse-charge, that reverse nothing: the latest
    // first; only the id and the label are read.
    QList<Purchase> latestPurchaseInvoices() const;
    // The posted purchases and reverse-charge purchases that reverse nothing and no document reverses, with a
    // line that debits an item's account: the latest first; the label is not read.
    QList<Purchase> purchasesOfGoods() const;
    // Whether goods were taken in against the document.
    bool receivedAgainst(qint64 documentId) const;
    // Goods of a document's lines not all taken in against it yet: what of them its lines hold beyond its receipts.
    struct Awaiting {
        qint64 itemId = 0;
        qint64 quantity = 0; // thousandths
        qint64 value = 0;    // cents, the lines' base less the receipts' value
    };
    // The goods of the document's lines not all taken in against it yet, in the order of its lines.
    QList<Awaiting> awaitingReceipt(qint64 documentId) const;
    // Whether an item is kept on the account.
    bool keepsItems(const QString &account) const;
};

// Saves a stock document with one journal line in the caller's transaction, every right it asks for being
// "inv.post", and posts it when asked; the result's id is the document. `valueOnly`: the sides on which the line, of
// an item without a quantity, changes only the value of its stock (a write-down's on the item's account).
OpResult saveStockDocument(const Database &db, const QString &user, const QString &typeCode, const QDate &date,
                           const QString &partnerLabel, const QString &basis, const EntryLine &line, bool post,
                           const QList<ValueOnlySide> &valueOnly = {});

// Posts a stock document without journal lines that carries the moves `carried` writes under its id before it is
// posted: a count, a scrapping or a return of goods of no value, which later moves go by and its storno takes back.
// In the caller's transaction; the result is the document; throws DbError with the refusal.
qint64 postStockCarrier(const Database &db, const QString &user, const QDate &date, const QString &basis,
                        const std::function<void(qint64 documentId)> &carried);

} // namespace tuvel
