#pragma once

// The receipts of an item as layers of quantity and value, oldest first, as first-in-first-out valuation takes
// them; and the part of a value added to a receipt that belongs to goods already gone. Quantities are thousandths,
// values cents; a move counts when it has no document, its document is posted, or it belongs to the document id
// passed in (the document being posted).

#include "core/database.h"
#include "core/document.h"
#include "core/recordkinds.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace tuvel {

// One receipt of an item and what of it is left.
struct StockLayer {
    qint64 moveId = 0;
    qint64 documentId = 0;
    qint64 received = 0; // the quantity taken in, less what a storno of the receipt took back
    qint64 quantity = 0; // left
    qint64 value = 0;    // of what is left

    friend bool operator==(const StockLayer &, const StockLayer &) = default;
};

// The layers left at the end of the date (every date when it is invalid), transfers excepted. A value added to a
// receipt belongs to its layer from the start; a change of value tied to no receipt (a write-down, a cost added to
// the item) is shared, on its date and after that day's moves, among the layers then left in proportion to their
// values (to their quantities when these have none), so that issuing oldest first stays issuing oldest first.
QList<StockLayer> stockLayers(const Database &db, qint64 itemId, const QDate &date, qint64 documentId = 0);

// The value an issue of the quantity takes when the oldest receipts leave first, at most the book value; nullopt
// when the receipts cannot explain the quantity.
std::optional<qint64> fifoValue(const Database &db, qint64 itemId, qint64 quantity, const QDate &date,
                                qint64 documentId, qint64 bookValue);

// A part of an amount added to the value of a receipt that goes with the goods of it already gone, to the
// account that took them.
struct SoldShare {
    qint64 cents = 0;
    qint64 issueMoveId = 0; // the latest issue to that account, which the part is tied to
    QString account;        // where the value of the goods taken out went
};

// The parts of an amount added to a receipt that go with its goods already gone, by the item's valuation. First in,
// first out: the amount times the receipt's quantity already taken out over its quantity, to the account of the
// latest issue. By the average (by the lot, of goods valued lot by lot) the part each later issue took of the
// quantity then held, of what the amount would still have had then, one part for each account the issues went to:
// for one receipt alone the amount times the quantity issued over the quantity received. The rest stays with the
// goods held. `refusal` is set when a part is due and no issue tells its account.
QList<SoldShare> soldShares(const Database &db, const StockItem &item, qint64 moveId, qint64 amount,
                            QString *refusal);

// A sold part of a value added to a receipt of the item, with the receipt's lot (0 for none).
struct SoldPart {
    StockItem item;
    qint64 lotId = 0;
    SoldShare share;
};

// Moves the parts from the items' accounts to the accounts that took their goods, and ties each part, taken off the
// item, to the issue: by lines added to the draft when one is given, else by one posted stock document of the date,
// which asks for the right to post stock. Inside the caller's transaction; empty, or the refusal.
QString bookSoldParts(const Database &db, const QString &user, const QList<SoldPart> &parts, const QDate &date,
                      const QString &basis, qint64 draftId = 0);

// Adds the amount (either sign) to the value of the goods the delivery took in, shared by their values or
// quantities (the last with a part of the base takes what the rounding leaves), each share tied to its receipt and
// to the carrier, the document whose journal lines move the amount on the stock accounts, dated as it is; the share
// of goods already gone goes with them (bookSoldParts), by lines of the carrier itself while it is a draft. Refused
// when what stays leaves goods of the delivery with a value below nothing. Inside the caller's transaction; empty,
// or the refusal. `receipts` gets how many receipts there were.
QString spreadOnDelivery(const Database &db, const QString &user, qint64 amount, const Document &carrier,
                         const Document &delivery, bool byQuantity, qint64 *receipts = nullptr);

} // namespace tuvel
