#pragma once

#include "core/database.h"
#include "core/money.h"
#include "core/recordkinds.h"
#include "core/stocksets.h"

#include <QDate>
#include <QList>
#include <QString>

namespace tuvel {

struct Document;

struct Warehouse {
    qint64 id = 0; // 0: a new warehouse
    QString code;
    QString name;
    qint64 objectId = 0; // 0: none
    bool active = true;
};

// The warehouse data of a goods item.
struct ItemDetails {
    QString group;
    QString barcode;
    qint64 minQty = 0; // thousandths; 0: none
    qint64 maxQty = 0; // thousandths; 0: none
    QString valuation = stockvaluation::Average;
    QString tracking; // empty or stocktracking::
};

struct StockLot {
    qint64 id = 0;
    qint64 itemId = 0;
    QString lotNo;
    QDate expiry; // null: none
    qint64 quantity = 0; // thousandths
    qint64 value = 0;    // cents
};

struct StockReservation {
    qint64 id = 0;
    qint64 itemId = 0;
    QString itemName;
    QString unit;
    qint64 warehouseId = 0;
    QString warehouseName;
    qint64 quantity = 0; // thousandths
    QString purpose;
    QDate until; // null: open-ended
};

// An issue from a warehouse: quantity in thousandths; lot 0 lets the lots be chosen.
struct StockIssue {
    QDate date;
    qint64 itemId = 0;
    qint64 quantity = 0;
    qint64 warehouseId = 1;
    qint64 lotId = 0;
    QString account; // takes the book value (debit)
    QString note;
    QString kind = stockmove::Issue; // stockmove:: Issue, Scrap, Return or Shortage
};

// A receipt without a purchase: quantity in thousandths, value in cents.
struct StockReceipt {
    QDate date;
    qint64 itemId = 0;
    qint64 quantity = 0;
    qint64 value = 0;
    qint64 warehouseId = 1;
    QString lotNo;
    QDate expiry;
    QString account; // where the value comes from (credit)
    QString note;
    QString kind = stockmove::Return; // or stockmove::Surplus
};

// One item in one warehouse.
struct StockPlace {
    StockItem item;
    Warehouse warehouse;
    qint64 quantity = 0; // thousandths
    qint64 reserved = 0; // thousandths
};

// One row of an item's stock card; the first is the opening balance.
struct StockCardRow {
    QDate date;
    qint64 documentId = 0;
    QString text;
    QString kind;
    QString warehouse;
    QString lot;
    qint64 quantity = 0; // thousandths
    qint64 value = 0;    // cents
    qint64 quantityOnHand = 0;
    qint64 valueOnHand = 0;
    // The move or change of value stands on the side of issues, whatever its sign: a reversal on the side of what it
    // takes back, a note of lines on its invoice's, as the stock account has them; another change of value by its
    // sign.
    bool issue = false;
};

// A signal for the storekeeper: "low", "high", "expired" or "expiring".
struct StockSignal {
    StockItem item;
    QString kind;
    qint64 quantity = 0;
    QString text;
};

struct SlowItem {
    StockItem item;
    qint64 quantity = 0;
    qint64 value = 0;
    QDate lastIssue; // null: never issued
    qint32 idleDays = 0;
};

// One item of the turnover sheet; closing = opening + received - issued.
struct StockTurnover {
    StockItem item;
    qint64 openingQty = 0;
    qint64 receivedQty = 0;
    qint64 issuedQty = 0;
    qint64 openingValue = 0;
    qint64 receivedValue = 0;
    qint64 issuedValue = 0;
};

// Warehouses, lots, reservations and the movements between and out of them.
// Quantities are thousandths of the item's unit; values are cents. Only moves and value changes without a
// document or of a posted document count.
struct Warehousing {
    const Database &db;
    QString user;

    OpResult saveWarehouse(const Warehouse &warehouse) const;
    QList<Warehouse> warehouses(bool activeOnly) const;
    OpResult setItemDetails(qint64 itemId, const ItemDetails &details) const;
    // The item whose barcode, else whose code, is the text; 0 when none.
    qint64 itemByCode(const QString &text) const;
    // The lot of the item with that number, created when missing; in the caller's transaction.
    qint64 lotFor(qint64 itemId, const QString &lotNo, const QDate &expiry) const;
    // The item's lots at the end of the date in the warehouse (0: all), earliest expiry first; the value is
    // that of the whole lot.
    QList<StockLot> lots(qint64 itemId, const QDate &date, qint64 warehouseId, bool nonZeroOnly) const;
    OpResult reserve(qint64 itemId, qint64 warehouseId, qint64 quantity, const QString &purpose,
                     const QDate &until) const;
    OpResult release(qint64 reservationId) const;
    // The open reservations of the item in the warehouse (0: all).
    qint64 reserved(qint64 itemId, qint64 warehouseId) const;
    QList<StockReservation> reservations() const;

    static QString valuationTitle(const QString &key);
    static QString trackingTitle(const QString &key);
    static QString moveTitle(const QString &kind, qint64 quantity);

    // Movements.
    OpResult transfer(const QDate &date, qint64 itemId, qint64 quantity, qint64 from, qint64 to, qint64 lotId,
                      const QString &note) const;
    OpResult issue(const StockIssue &request) const;
    OpResult takeIn(const StockReceipt &request) const;
    OpResult count(const QDate &date, qint64 itemId, qint64 warehouseId, qint64 lotId, qint64 counted,
                   const QString &shortageAccount, const QString &surplusAccount) const;
    OpResult writeDown(const QDate &date, qint64 itemId, Money amount, const QString &account, bool post) const;
    // A write-down's draft saved again or being posted: its change of value is written anew from the lines and the
    // date of the document, within the book value of the goods at that date. Inside the caller's transaction; empty,
    // or the refusal; nothing for another document.
    QString renewWriteDown(const Document &doc) const;
    // A write-down being posted, its parts given to the goods issued since its date: the refusal when it leaves the
    // goods below nothing on a later day, a later write-down having taken what it counts on. Inside the caller's
    // transaction; empty when it fits, and for another document.
    QString laterShortfall(qint64 documentId) const;
    // Goods of a posted purchase into a warehouse and lot; the result's id is the new move.
    OpResult receive(qint64 documentId, qint64 itemId, qint64 quantity, Money value, qint64 warehouseId,
                     const QString &lotNo, const QDate &expiry) const;
    // Spreads what a posted cost document left on the stock accounts (StockService::spreadable) over the receipts of
    // a posted delivery, by value or by quantity; the result's id is the number of receipts.
    OpResult spreadCosts(qint64 costDocumentId, qint64 deliveryDocumentId, bool byQuantity) const;

    // Reports.
    QList<StockPlace> byWarehouse(const QDate &date) const;
    QList<StockCardRow> card(qint64 itemId, const QDate &from, const QDate &to) const;
    QList<StockSignal> alerts(const QDate &date, qint32 days) const;
    QList<SlowItem> slowMoving(const QDate &date, qint32 days) const;
    QList<StockTurnover> turnover(const QDate &from, const QDate &to) const;

    // ---- Reads of the stock forms

    // The item's lot with that number; 0 when it has none.
    qint64 lotOf(qint64 itemId, const QString &lotNo) const;
};

} // namespace tuvel
