#pragma once

// How far an event may lower an asset's value: never below the depreciation its accruals hold through the event's
// month, the month's own amount on the value before the event included, nor at the end of the month of a later event
// changing the value that stands, the months between depreciating the lowered value.

#include "assets.h"
#include "core/database.h"
#include "core/money.h"

#include <QDate>
#include <QString>

namespace tuvel {

// The accounting depreciation through the date's month as its accruals hold it once made: what the posted accruals
// standing hold, and for a month of the asset's life that none holds, what is due on the value at its first day.
Money depreciatedThrough(const Database &db, const AssetService &assets, const FixedAsset &asset, const QDate &date);

// Why an impairment dated on the date cannot lower the asset's value by the amount: the value at the end of its
// month, with the events that stand, less the depreciation through that month (the month itself depreciates the
// value before the event), may not go below zero; nor at the end of the month of each later event that stands, the
// months between depreciating the lowered value as their accruals would take it. Empty when it may.
QString impairmentRefusal(const Database &db, const AssetService &assets, const FixedAsset &asset, const QDate &date,
                          Money amount);

// Why the supplier's note (named by its reference) dated on the date cannot change the asset's cost by the amount: in
// both books the cost after it stays above zero and not below the depreciation through the note's month, the month's
// own due on the value before, nor below it at the end of the month of each later event that stands. Empty when it
// may.
QString noteCostRefusal(const Database &db, const AssetService &assets, const FixedAsset &a, const QString &note,
                        const QDate &date, Money amount);

} // namespace tuvel
