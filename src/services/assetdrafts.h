#pragma once

// The journal lines of the drafts the fixed assets make (a month's depreciation, a commissioning, a revaluation or
// impairment, a disposal), built by one code for the draft and for its posting: a draft changed in „Операции“ since
// would leave the register and the books apart.

#include "assets.h"
#include "core/database.h"
#include "core/document.h"
#include "core/money.h"

#include <QDate>
#include <QList>
#include <QString>

namespace tuvel {

// The date of a month's accrual: the month's last day.
QDate accrualDate(int year, int month);
// The month's accrual: a line for each pair of expense and depreciation accounts, of what the assets on it
// depreciate in the accounting book.
QList<EntryLine> accrualLines(const QList<AssetDue> &due);
// What a commissioning on the date carries off the account the asset was built on: its cost after the month's
// events.
Money commissionedCost(const AssetService &assets, const FixedAsset &asset, const QDate &date);
EntryLine commissionLine(const QString &from, const QString &to, Money amount);
// A positive amount revalues the asset against the account, a negative one impairs it.
EntryLine revaluationLine(const QString &assetAccount, Money amount, const QString &account);
// The depreciation a disposal on the date writes off: what the accruals before its month booked, less their reversals
// dated by then.
Money disposedDepreciation(const AssetService &assets, const FixedAsset &asset, const QDate &date);
// The disposal: the depreciation off the asset's account, and its book value to the account that takes it.
QList<EntryLine> disposalLines(const FixedAsset &asset, Money accumulated, Money book, const QString &account);

// Why the draft of a month's accrual or of an asset's event cannot be posted: its date, amounts or accounts are no
// longer those the accrual or the event gives it (the account that takes a book value, a revaluation or an impairment
// may be another). Empty when they are, and for any other document.
QString madeDraftProblem(const Database &db, const QString &user, const Document &doc);

} // namespace tuvel
