#pragma once

// Cash-accounting VAT over the rates of one invoice: the parts of an amount, and a protocol's entries by rate.

#include "core/database.h"
#include "core/money.h"
#include "vat.h"

#include <QList>

#include <functional>
#include <utility>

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
// given, with their deals). What stands declared with the protocol is split over the rates by each rate's own base
// and VAT; each entry is its rate's part less what stands declared at that rate: by the protocols that stand and,
// split the same way, the rest (declared: the base and VAT that stand declared in all, read only for an invoice of
// several rates). The entries add up to the protocol, and each rate's protocols to its share of what was paid.
QList<VatEntry> protocolEntries(const Database &db, qint64 invoiceId, const QList<VatEntry> &invoiceEntries,
                                const std::function<std::pair<qint64, qint64>()> &declared, Money baseNow,
                                Money vatNow);

} // namespace tuvel
