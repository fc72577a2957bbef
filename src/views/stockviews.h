#pragma once

// The views of the stock tab: catalogue, balances, moves, receipts, stocktake, stock by warehouse, lots,
// reservations, alerts, the stock card and the turnover sheet.

#include "views/domain.h"

#include <QString>

namespace tuvel::views {

// The stock domain: its view groups and verbs, listed in views/domains.cpp.
// The views of the "inv" group ("inv.s").
// The verbs of the views: releasing a reservation.
Domain stockDomain();

Table catalogue(const Context &ctx);
Table stockBalances(const Context &ctx);
Table stockMoves(const Context &ctx);
Table toReceive(const Context &ctx);
Table stocktake(const Context &ctx);
Table stockByWarehouseView(const Context &ctx);
Table stockLotsView(const Context &ctx);
Table stockReservationsView(const Context &ctx);
Table stockAlertsView(const Context &ctx);
Table stockCardView(const Context &ctx);
Table stockTurnoverView(const Context &ctx);

} // namespace tuvel::views
