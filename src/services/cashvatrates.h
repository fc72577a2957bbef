#pragma once

// Cash-accounting VAT: the parts of an amount in proportion.

#include "core/database.h"
#include "core/money.h"

namespace tuvel {

// The part of the amount that the charged VAT is of the whole VAT, cumulated so that the parts add up.
struct ChargedShare {
    qint64 charged = 0;
    qint64 whole = 0;
    qint64 done = 0;
    qint64 doneShare = 0;

    qint64 next(qint64 amount);
};

} // namespace tuvel
