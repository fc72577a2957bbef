#pragma once

// The closed sets of the stock and the production: the stock moves' and adjustments' kinds, the valuations and
// trackings of an item, the production orders' entries and statuses.
// Like every closed set's, their codes are defined once, in stocksets.cpp (see core/doctypes.h).

#include <QString>

namespace tuvel {

// The kinds of `stock_moves.kind`: a transfer is a pair of moves whose kinds begin with "transfer".
namespace stockmove {
extern const QString Receipt;
extern const QString Issue;
extern const QString Scrap;
extern const QString Return;
extern const QString Surplus;
extern const QString Shortage;
extern const QString TransferIn;
extern const QString TransferOut;

// The condition that a move is no half of a transfer, on the kind column of the alias.
QString notTransfer(const QString &alias = {});
// Whether a move of the kind below nothing takes goods out: an issue, a scrap, a return to the supplier or a
// shortage. A return from a customer has the kind of a return too, above nothing.
bool takesOut(const QString &kind);
} // namespace stockmove

// The kinds of `stock_items.kind`: goods, kept in stock, and services, which are not.
namespace itemkind {
extern const QString Goods;
extern const QString Service;
} // namespace itemkind

// The kinds of `stock_adjustments.kind`: costs of a delivery added to its goods, and a write-down.
namespace stockadjust {
extern const QString Landed;
extern const QString Impairment;
} // namespace stockadjust

// The valuations of stock on issue (`stock_items.valuation`, the accounting policy's stock method).
namespace stockvaluation {
extern const QString Average;
extern const QString Fifo;
extern const QString Specific;

// The valuation's title; the average's for any other code.
QString title(const QString &valuation);
} // namespace stockvaluation

// How an item's stock is tracked (`stock_items.tracking`); empty for neither by lot nor by serial number.
namespace stocktracking {
extern const QString Lot;
extern const QString Serial;

// The tracking's title; the untracked one's for any other code.
QString title(const QString &tracking);
} // namespace stocktracking

// The kinds of `production_entries.kind`: a material issued to the order, a cost charged to it, its output.
namespace prodentry {
extern const QString Material;
extern const QString Cost;
extern const QString Output;

// The condition that an entry is of the kind, on the kind column of the alias, for a statement whose other values
// are bound elsewhere. The kind is one of the constants above, without quotes.
QString kindIs(const QString &kind, const QString &alias = {});
} // namespace prodentry

// The statuses of `production_orders.status`.
namespace prodstatus {
extern const QString Open;
extern const QString Done;
} // namespace prodstatus

} // namespace tuvel
