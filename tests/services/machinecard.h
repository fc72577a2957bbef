#pragma once

// The asset tests' machine ДА-1: 12 000,00 commissioned on 15.12.2025, 20 % a year in the books (200,00 a month) and
// 30 % for tax (300,00), of tax category II.

#include "services/assets.h"

namespace tuvel::test {

inline FixedAsset machineCard()
{
    FixedAsset a;
    a.inventoryNo = QStringLiteral("ДА-1");
    a.name = QStringLiteral("Машина");
    a.taxCategory = QStringLiteral("II");
    a.commissionedOn = QDate(2025, 12, 15);
    a.cost = Money{1200000};
    a.rate = Decimal{20'000'000};
    a.taxRate = Decimal{30'000'000};
    return a;
}

} // namespace tuvel::test
