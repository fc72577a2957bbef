#pragma once

// The trade views of the sales and purchases tabs: quotes and proformas, orders from customers and to suppliers,
// one trade document with its matching and invoices, and the price lists with their prices.

#include "views/domain.h"

namespace tuvel::views {

// The builder of "sales.q", "sales.o", "buy.o", "sales.td" and "sales.pl"; empty for any other key.
Builder tradeBuilder(const QString &viewKey);

Table quotesView(const Context &ctx);
Table salesOrdersView(const Context &ctx);
Table purchaseOrdersView(const Context &ctx);
// The trade document whose id is the view parameter.
Table tradeDocView(const Context &ctx);
// The list of price lists, or with a list id as the parameter the prices of that list.
Table priceListsView(const Context &ctx);

// The trade domain: its view groups and verbs, listed in views/domains.cpp.
// "trade:convert:" and "trade:status:".
Domain tradeDomain();

} // namespace tuvel::views
