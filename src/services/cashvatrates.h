#pragma once

// Cash-accounting VAT over the rates of one invoice: the parts of an amount, and a protocol's entries by rate.

#include "core/database.h"
#include "core/money.h"
#include "vat.h"

#include <QList>

namespace tuvel {

// The part of the amount that the charged VAT is of the whole VAT, cumulated so that the parts add up.
struct ChargedShare {
    qint64 charged = 0;
    qint64 whole = 0;
    qint64 done = 0;
    qint64 doneShare = 0;

    qint64 next(qint64 amount);
};

// The parts of the amount in the proportion of the weights, cumulated so that they add up to it; with no weight at
// all, the first takes it whole.
QList<qint64> splitBy(qint64 amount, const QList<qint64> &weights);

// The VAT entries of a protocol declaring baseNow and vatNow of the invoice, one for each of its rates (its entries
// given, with their deals). The rates weigh by the invoice's base and VAT with its credit notes that stand; with P what
// the protocols that stand declared before this one, each rate takes its part of P and the protocol less its part of
// P, cumulated so that the entries add up to the protocol and each rate's protocols to its share. An invoice of one
// rate takes the protocol whole.
QList<VatEntry> protocolEntries(const Database &db, qint64 invoiceId, const QList<VatEntry> &invoiceEntries,
                                Money baseNow, Money vatNow);

} // namespace tuvel
