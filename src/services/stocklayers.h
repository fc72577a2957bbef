#pragma once

// The receipts of an item as layers of quantity and value, oldest first, as first-in-first-out valuation takes
// them; and the part of a value added to a receipt that belongs to goods already gone. Quantities are thousandths,
// values cents; a move counts when it has no document, its document is posted, or it belongs to the document id
// passed in (the document being posted).

#include "core/database.h"
#include "core/document.h"
#include "core/recordkinds.h"

#include <QDate>
#include <QHash>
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
// Of the goods reversals brought back into the item's layers, first in, first out, what the storno's moves (written,
// the storno not yet posted) would take out again and find no more there: issues since took them, dated before the
// storno or after it. 0 when all are there. `day` comes in as the storno's date and goes out as the day that shows
// the shortage: it, or the latest day of the other moves when only issues dated after it show it.
qint64 unfoundRetaken(const Database &db, qint64 itemId, qint64 stornoId, QDate &day);
// First in, first out, the documents of issues, other than the source, that would hold another quantity or value
// out of the item's layers with the reversal's moves (written, the reversal not yet posted) than without them: those
// dated after goods it brings back, which they would take first. `day` goes out as the latest date of their moves.
QList<qint64> redrawnIssues(const Database &db, qint64 itemId, qint64 sourceId, qint64 reversalId, QDate &day);
// The references of those issues, for a message.
QString issueReferences(const Database &db, const QList<qint64> &issues);
// The refusal of a reversal, or a credit note of lines, of the source (written, not yet posted) when it gives back
// the quantity of the item before such issues; empty when none is.
QString redrawnRefusal(const Database &db, qint64 itemId, qint64 sourceId, qint64 reversalId, const QDate &date,
                       qint64 quantity);
// The way out of such a refusal: a later date for `what` (the return, the sale), or the storno of those issues
// first, unless some are production orders' documents, which stay.
QString redrawnWay(const Database &db, const QList<qint64> &issues, const QString &what, const QDate &shown);
// Of the issues, those of production orders named as documents that are not stornoed; empty when none is one.
QString orderDocuments(const Database &db, const QList<qint64> &issues);
// The documents whose issues took goods of the receipts of the document `documentId` of the item, oldest receipts
// leaving first, in the order they took them.
QList<qint64> layerIssues(const Database &db, qint64 itemId, qint64 documentId);
// By move of the storno that finds all it takes there, the value the layers hold of those goods at its date.
QHash<qint64, qint64> retakenValues(const Database &db, qint64 itemId, qint64 stornoId);

// The value an issue of the quantity takes when the oldest receipts leave first, at most the book value; nullopt
// when the receipts cannot explain the quantity.
std::optional<qint64> fifoValue(const Database &db, qint64 itemId, qint64 quantity, const QDate &date,
                                qint64 documentId, qint64 bookValue);

// A part of an amount added to the value of a receipt that goes with the goods of it already gone, to the
// account that took them.
struct SoldShare {
    qint64 cents = 0;
    qint64 issueMoveId = 0; // the last move of the issue whose goods took the part
    QString account;        // where the value of the goods taken out went
};

// Of the item's change of value the document made not tied to a receipt (a write-down), the parts its storno gives
// to the goods issued since, one for each issue document that took them: first in, first out, what the issue holds
// out of the layers without the change less what it holds with it; by the average, of the storno's amount, what an
// amount of a receipt of that day would give (soldShares), of goods valued lot by lot within each lot. The change
// of `documentId`, a document being posted, counts too. With `until`, as the moves up to that day gave them.
QList<SoldShare> undoneChangeShares(const Database &db, const StockItem &item, qint64 changeId, QString *refusal,
                                    qint64 documentId = 0, const QDate &until = {});

// The parts of an amount added to a receipt that go with its goods already gone, one for each issue document that
// took them, by the item's valuation. First in, first out: the amount times the receipt's quantity already taken
// out over its quantity, shared by the quantities the issues took of it. By the average (by the lot, of goods valued
// lot by lot) the part each later issue took of the quantity then held, of what the amount would still have had
// then: for one receipt alone the amount times the quantity issued over the quantity received. The rest stays with
// the goods held. The part of an issue that tells no account (no document, or one reversed since) goes to the latest
// that does; `refusal` is set when none does. The moves of `documentId`, a document being posted, count too. First in,
// first out, with `held`, the part of the amount the receipt's changes of value now hold: each issue then takes what
// it carried with the goods, rounded as they left, so that the parts and the layers agree.
QList<SoldShare> soldShares(const Database &db, const StockItem &item, qint64 moveId, qint64 amount,
                            QString *refusal, qint64 documentId = 0, std::optional<qint64> held = std::nullopt);

// By the average, the part of an amount added to the receipt that the issue took out with its goods, as if the
// document `ignored` (a reversal of it) had not been made.
qint64 averageTakenBy(const Database &db, const StockItem &item, qint64 moveId, qint64 amount, qint64 issueId,
                      qint64 ignored);

// By the average, the value the goods a whole reversal brought back hold when its storno (`stornoId`, being written)
// takes them out again: what the reversal brought them back at, with the changes tied to its moves since, less the
// parts of costs spread before it and reversed since that the issue carried with its value. Lot by lot, of the lot
// `lot` alone (0 the goods of no lot); -1 for all.
qint64 averageRetaken(const Database &db, const StockItem &item, qint64 reversedId, qint64 stornoId,
                      qint64 lot = -1);

// The shares with those of the goods credit notes of lines gave back of the issues that take one: they came back at
// the value their issue took out, without the share, so each takes back of it what it gave back of the issue's goods,
// rounded as they go, on its own move, and what of that went on with the goods issued out of them since goes to those
// issues. One share for each document and account (and lot, lot by lot). The moves of `documentId`, a document being
// posted, count too. With `until`, a note counts as it stood that day: its storno dated later does not take it back.
// The shares of a change not tied to a receipt (`changeId`, a write-down): a note posted after it came back at a
// value that held the part still on the issue, and its goods hold what that value left them. Of several write-downs
// standing, each takes of such a note the value without it and those before it less the value without those before
// it, so that their parts add up to what the note's value left its goods.
QList<SoldShare> withReturns(const Database &db, const StockItem &item, QList<SoldShare> shares, QString *refusal,
                             qint64 documentId = 0, const QDate &until = {}, qint64 changeId = 0);

// A sold part of a value added to a receipt of the item, with the receipt's lot (0 for none).
struct SoldPart {
    StockItem item;
    qint64 lotId = 0;
    SoldShare share;
};

// What a change of value writes besides the change on the receipts: journal lines, changes tied to moves, and the
// shares of production orders.
struct ValueBooking {
    struct Change {
        qint64 itemId = 0;
        qint64 lotId = 0;
        qint64 moveId = 0;
        qint64 cents = 0;
    };
    struct OrderShare {
        qint64 orderId = 0;
        QString kind; // prodentry::
        qint64 itemId = 0;
        qint64 cents = 0;
    };
    QList<EntryLine> lines;
    QList<Change> changes;
    QList<OrderShare> orders;

    // A line that moves the amount from one account to the other, a negative amount the other way.
    void move(const QString &from, const QString &to, qint64 cents, const QString &note, const StockItem &item);
    bool isEmpty() const { return lines.isEmpty() && changes.isEmpty() && orders.isEmpty(); }
};

// Adds the parts: each moves from the item's account to the account of its issue and is taken off the issue. A part
// of a material issued to a production order goes on with the order: to its work in progress while it is open; once
// it is closed, on to the goods it made, and of those already gone to their issues. `what` begins the lines' notes.
QString addSoldParts(const Database &db, const QList<SoldPart> &parts, ValueBooking &booking,
                     const QString &what = QStringLiteral("Към изписаното"));

// A supplier's note (`draftId`) changing goods that were built into an asset commissioned off the account they were
// issued to changes the asset as a note to its purchase does: for a depreciated asset in use, its part goes onto the
// account the asset is on instead, and `costs` gets the asset, that account and the change, which its cost then
// takes. The part of an asset written off since goes to the result of its disposal, as a note to its purchase does,
// and `writtenOff` gets the asset. Inside the caller's transaction; empty, or the refusal.
struct AssetCostChange {
    qint64 assetId = 0;
    QString account;
    Money amount;
};
QString routeToAssets(const Database &db, const QString &user, ValueBooking &booking, qint64 draftId,
                      QList<AssetCostChange> *costs, QList<qint64> *writtenOff);

// The refusal of a change of value of the booking on goods in an asset whose disposal is a draft, which holds the
// value the asset had: goods built into it, or issued to the account it is on (a line of the booking moves that
// account); empty when none is. Reads only.
QString draftedDisposalOfGoods(const Database &db, const QString &user, const ValueBooking &booking);
// The same of what the reversal of a stock document made by a spread or a write-down's shares takes back: its lines
// and its changes of value.
QString draftedDisposalOfSpread(const Database &db, const QString &user, qint64 spreadId);
// The same of the storno of a supplier's note, whose spread wrote the lines of its goods onto the note itself; and, as
// the note met it, the refusal of those lines taken back past the register of an asset's account (registerRefusal).
// Empty for any other document. Reads only.
QString noteReversalRefusal(const Database &db, const QString &user, qint64 noteId);

// The refusal of a booking that moves an account of assets in use in the register past their value: the goods issued
// to it that take the change are then in an asset's cost, which the register keeps and the change would not follow.
// What the account holds beyond its register is of assets not registered yet, which take the change. `draftId`'s
// own lines count as held. A change that lowers the account of the assets is refused only while their cards may
// still be lowered (no depreciation accrued): a supplier's credit note is not held back by a cost the register no
// longer changes. An account an asset was commissioned off has no asset left to take the fall: there it is refused,
// and once the asset is depreciated the fall on the goods issued there until its commissioning is to be carried
// back first from the account the asset is on. What `costs` holds (routeToAssets) moves with its asset's cost and
// counts for nothing here; a supplier's note lowering the one depreciated asset on the account adds to it the part
// of the fall the account holds for the register. Inside the caller's transaction; empty, or the refusal.
QString registerRefusal(const Database &db, const QString &user, const ValueBooking &booking, qint64 draftId,
                        QList<AssetCostChange> *costs = nullptr);

// Writes the booking: its lines added to the draft when one is given, else as one posted stock document of the date,
// which asks for the right to post stock, its changes naming the posted cost they spread (`carrierId`, 0 for none);
// its changes and the orders' shares tied to that document, with the basis. Inside the caller's transaction; empty,
// or the refusal. `made` gets the stock document it made, when it made one.
QString writeBooking(const Database &db, const QString &user, const ValueBooking &booking, const QDate &date,
                     const QString &basis, qint64 draftId = 0, qint64 carrierId = 0, qint64 *made = nullptr);

// Both of the above; `made` gets the stock document it made, when it made one.
QString bookSoldParts(const Database &db, const QString &user, const QList<SoldPart> &parts, const QDate &date,
                      const QString &basis, qint64 draftId = 0, qint64 *made = nullptr);

// The posted stock documents that the spread of the posted cost made (their changes name it, or they moved its own
// shares, `spread_id`): they go with its reversal, not on their own.
QList<qint64> spreadDocuments(const Database &db, qint64 carrierId);
// The posted cost whose spread made the stock document, or 0.
qint64 spreadCarrier(const Database &db, qint64 documentId);

// What the reversal of a document adds to its counter-moves, on its lines and with its changes: the parts of later
// changes of value that went with the goods its issues took come back with the goods; and of its own parts on goods
// given back since (by the storno of their issue, or by a credit note returning them) what came back with those goods
// stays with them. The storno of a credit note of lines takes out with its goods the parts of later changes they took
// back, on its counter-moves; the reversal of such a part takes back what that storno took out of it. Inside the caller's transaction, before the reversal is posted; empty, or the refusal. With no
// reversal (0) it writes nothing and only tells the refusal, which no date changes.
QString reverseShares(const Database &db, const QString &user, qint64 sourceId, qint64 reversalId, const QDate &date);

// What the storno of a reversal adds to its counter-moves, which take the goods that reversal brought back out
// again: the parts those goods took, while back, of the changes of value spread onto their receipts since the
// reversal go out with them, to the account of the issue they count as again. First in, first out, the moves take out
// the value the layers hold of those goods at the storno's date, with the part of a change shared on the layers (a
// write-down) since. Inside the caller's transaction, before the storno is posted; empty, or the refusal.
QString retakenShares(const Database &db, const QString &user, qint64 reversedId, qint64 stornoId, const QDate &date);

// What the storno of a change of value not tied to a receipt (a write-down) adds to its counter-change: the parts of
// the change that went with the goods issued since go back to those issues (undoneChangeShares), so that the goods
// held and the goods gone alike stand as without it. Inside the caller's transaction, before the storno is posted;
// empty, or the refusal.
QString undoneShares(const Database &db, const QString &user, qint64 sourceId, qint64 stornoId, const QDate &date);

// What a write-down (a change of value of the document `changeId` not tied to a receipt) dated before later issues
// of the item adds: the goods issued since its date give their part of it (undoneChangeShares, the other way) from
// the accounts that took them, by one posted stock document for each day of those issues, whose changes name the
// write-down, so that its storno takes them back with it. Nothing for a storno. Inside the caller's transaction,
// the write-down's change written; empty, or the refusal.
QString writtenDownShares(const Database &db, const QString &user, qint64 changeId);

// What the reversal of a posted cost adds to the counter-changes of its spread (reverseStock): of its shares on the
// goods of other documents, what the issues and the credit notes of lines since the spread carried with their value,
// which nothing booked, comes back from where they took it, so that the whole cost leaves the goods held and the
// goods gone alike. That is, by issue and note, the part the spread would give it now (withReturns), less what the
// carrier and its spread booked to it and what their reversal leaves with goods given back since.
// Inside the caller's transaction, before the reversal is posted; empty, or the refusal. With no reversal (0), as
// reverseShares.
QString laterShares(const Database &db, const QString &user, qint64 carrierId, qint64 reversalId, const QDate &date);

// The value of the goods of the item a sale or issue has taken out and not given back: its moves and the parts of
// later changes of value tied to them, less what its credit notes returning goods took back with theirs, and with
// what the stornos of its reversals and notes took out again. With `lot` 0 or more, of that lot alone (0: no lot).
qint64 valueOut(const Database &db, qint64 documentId, qint64 itemId, qint64 lot = -1);
// The quantity of those goods.
qint64 quantityOut(const Database &db, qint64 documentId, qint64 itemId, qint64 lot = -1);

// The order's part of a change of value after its close: from its work in progress to the goods it made by their
// quantities, and of those already gone on to their issues.
QString addClosedOrderShare(const Database &db, qint64 orderId, qint64 cents, ValueBooking &booking);

// Adds the amount (either sign) to the value of the goods the delivery took in, shared by their values or
// quantities (the last with a part of the base takes what the rounding leaves), each share tied to its receipt and
// to the carrier, the document whose journal lines move the amount on the stock accounts, dated as it is. A share of
// goods kept on another stock account than the one the carrier holds the amount on moves to theirs; the share of
// goods already gone goes with them (addSoldParts), that of goods a credit note of lines gave back onto its move
// (withReturns); both by lines of the carrier itself while it is a draft, else of
// one posted stock document, which the carrier's shares name. Refused when what stays leaves goods of the delivery with a value below nothing, or when
// the carrier holds the amount on several stock accounts and goods of the delivery are on none of them. Inside the
// caller's transaction; empty, or the refusal. `receipts` gets how many receipts there were.
QString spreadOnDelivery(const Database &db, const QString &user, qint64 amount, const Document &carrier,
                         const Document &delivery, bool byQuantity, qint64 *receipts = nullptr);

// Whether the posted cost was spread onto goods of other documents.
bool spreadOntoGoods(const Database &db, qint64 costId);
// A correction of a cost spread onto goods (a supplier's note to a freight invoice) follows the cost: the amount is
// added to the receipts the cost went to, shared as the cost's own shares of them, as spreadOnDelivery adds it.
QString spreadAsCost(const Database &db, const QString &user, qint64 amount, const Document &carrier, qint64 costId);

// The refusal of the storno `newId` of the document `sourceId` that brought goods in, when goods issued since drew
// on their cost: taken back at their own value, they would leave the goods held at a value the item's method does
// not give. First in, first out the layers left give it, and the issues that took of the document's layers drew on
// it. By the average an issue since drew on it unless it took the document's price and the goods held without the
// document covered it; goods valued lot by lot, the same within the lot. Inside the caller's transaction, with the
// storno's moves written; empty when the storno may stand.
QString drawnOnRefusal(const Database &db, const QString &user, qint64 sourceId, qint64 newId);
// Of the issues a storno of the source would need taken back first, those of production orders stay: the sentence
// that names them and the way to correct the source instead; empty when none is one.
QString productionIssues(const Database &db, const QList<qint64> &issues, qint64 sourceId);
// The same for the storno `reversalId` of the source that leaves the item `lacking` short in the warehouse on the
// day, when what the issues there up to it that a storno can take back, other than production orders', still hold
// out (less what notes of lines gave back of them) cannot make that up. "There" is the warehouse and those its goods
// were transferred on to, each from the day they first came, and of each of those no more counts than the transfers
// from there carried to it.
QString productionShortage(const Database &db, qint64 itemId, qint64 sourceId, qint64 reversalId, const QDate &day,
                           qint64 warehouse, qint64 lacking);

} // namespace tuvel
