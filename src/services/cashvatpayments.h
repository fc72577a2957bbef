#pragma once

// Cash-accounting VAT: the payments of an invoice under the regime, each with the part of the invoice it pays.

#include "core/database.h"
#include "core/money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

namespace tuvel::cashvat {

// One payment of an invoice under the regime: amount is what it settled of the item, share the part of the invoice's
// euro total it pays, which the tax follows.
struct CashPayment {
    qint64 id = 0;
    QDate date;
    QString label;
    Money amount;
    Money share;
    bool protocol = false;
};

// The credit notes of lines of the invoice that stand, over the alias n, with the values they bind: the invoice is
// ?1, the notes' types ?2 and ?3, posted ?4.
QString standingNotes();
QVariantList notesValues(qint64 invoiceId);

// The posted, not reversed payments settling the invoice, by date and id, and the payment alsoId as if it stood; one
// that gives back what was overpaid makes no tax fall due, nor a write-off: no money came or went for it. A payment of
// an invoice in a currency pays the share of its euro total, with its credit notes that stand, that it pays of its
// total in the currency, whatever a revaluation made of the item's euro value; the shares are cumulated, so that
// payments of all of it pay all of it. A euro invoice's payments pay what they settle: the share is the amount.
QList<CashPayment> paymentsOf(const Database &db, qint64 invoiceId, qint64 alsoId = 0);

} // namespace tuvel::cashvat
