#pragma once

// Partial tax credit: the coefficient of a year by which the deductible part of mixed-use purchases is booked.

#include "core/database.h"
#include "core/money.h"

#include <QString>

#include <optional>

namespace tuvel {

struct PartialCreditService {
    const Database &db;
    QString user;

    // The coefficient entered for the year; empty when the year has none.
    std::optional<Decimal> coefficient(int year) const;
};

} // namespace tuvel
