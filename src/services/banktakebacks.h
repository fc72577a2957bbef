#pragma once

// The bank's take-backs of refunds of a partner's credit: which refund each standing take-back takes back. A
// take-back makes the credit stand again as an item of its own, and that item names the refund's line
// (`takes_back_doc_id`, `takes_back_line_no`); the take-backs of an older file name none and are known by their
// line's text.

#include "core/database.h"
#include "core/money.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

namespace tuvel::bankreturn {

// A line of a bank document: its document (0: the statement being imported) and its number.
struct LineRef {
    qint64 doc = 0;
    qint32 line = 0;

    friend bool operator==(const LineRef &, const LineRef &) = default;
};

// A posted refund that stands: its line, its day and the account it gave the partner's credit back on.
struct RefundLine {
    LineRef ref;
    QDate date;
    QString account;
};

// The text a take-back's line opens with: of money coming in (`credit`), a refund we sent coming back; else one we
// got taken back.
QString takeBackText(bool credit);

// The standing posted refunds of the partner of `amount` through the bank's account `bank` that a take-back bringing
// the money in (`credit`) or sending it out would take back, of any day, in the order of their days.
QList<RefundLine> postedRefunds(const Database &db, qint64 partnerId, Money amount, const QString &bank, bool credit);

// Of `refunds` (as postedRefunds gives them), those a standing posted take-back or one of the import's own
// (`takenNow`) takes back, by their place, with the take-back's document (0: the import's). A take-back that names
// its refund takes back that one; one known by its text alone, the latest refund on its account of its day or
// before that none takes back yet (else the earliest after).
QHash<qsizetype, qint64> takenBack(const Database &db, qint64 partnerId, Money amount, const QString &bank,
                                   bool credit, const QList<RefundLine> &refunds, const QList<LineRef> &takenNow);

// The refusal of reversing the bank document while a refund among its lines is taken back by a standing take-back
// of another document; empty when none is.
QString takenBackRefusal(const Database &db, qint64 documentId);

} // namespace tuvel::bankreturn
