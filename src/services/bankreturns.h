#pragma once

// A statement's movement that sends back a payment made through the bank: a supplier returning what we paid, or
// a customer's receipt going back.

#include "core/document.h"
#include "services/bankmatcher.h"
#include "services/banktakebacks.h"

namespace tuvel::bankreturn {

// What a movement makes the partner's credit again: the amount its line `lineNo` books on `account`, taking back
// the refund of line `refund`.
struct Credited {
    qint32 lineNo = 0;
    QString account;
    Money amount;
    LineRef refund;
};

// The lines that book the known partner's movement, as far as `left` of it goes, as sending back what bank
// documents paid on the items of the other side its details name: each on the item's account with the partner,
// its rows lowering what the item has paid, numbered from `lineNo`. Takes what it books off `left`; none when the
// details name no such item. What an item overpaid is given back with it. An item that takes no payment sent back
// (SettlementService::returnProblem) is left, with a note of movement `movementNo` in `notes`. A movement the bank
// marks as a reversal that names no item of the partner sends back the one standing bank payment of the partner on
// the account `bank` of its amount, made by the statement's day, that may still be taken back whole, what it paid
// on each item: of a posted bank document or of this import's lines before it (`booked`, their rows among
// `settlements`); several of the same items and amounts take back the latest. A line that gave back what the partner
// overpaid on the movement's own side (a refund) is taken back on its account, the amount the partner's credit
// again (in `credited`, with the refund's line), unless a take-back of it stands already (of this import: the
// refunds of `takenNow`); of several such refunds, the latest. With none, several or an item that takes none,
// nothing is booked and `notes` say why, as they do when it names an item with nothing of the bank's to send back or
// one in a currency. A marked movement naming items gives back what the partner overpaid on them first, as a refund.
QList<EntryLine> linesOf(const Database &db, const StatementEntry &e, const QString &bank, const Partner &partner,
                         bankmatch::Matcher &matcher, const QList<EntryLine> &booked, qint32 lineNo, Money &left,
                         QList<SettlementInput> &settlements, SettlementService::ReadItems &items,
                         const QString &movementNo, QStringList &notes, QList<Credited> &credited,
                         const QList<LineRef> &takenNow);

} // namespace tuvel::bankreturn
