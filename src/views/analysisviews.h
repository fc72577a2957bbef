#pragma once

// The analysis views of the reports tab: the report builder ("rep.q", "rep.q:7"), the dashboard ("rep.kpi"), the
// comparison of periods ("rep.cmp", "rep.cmp:y"), the cash forecast ("rep.cff") and the result by segment
// ("rep.seg", "rep.seg:partner", "rep.seg:item", "rep.seg:prj", "rep.seg:dim:3").

#include "core/money.h"
#include "views/domain.h"

namespace tuvel::views {

// The analysis domain: its view groups and verbs, listed in views/domains.cpp.
Domain analysisDomain();
// The builder of an analysis view name ("q", "kpi", …), empty for any other name.
Builder analysisBuilder(const QString &name);

Table reportBuilderView(const Context &ctx);
Table dashboardView(const Context &ctx);
Table comparisonView(const Context &ctx);
Table cashForecastView(const Context &ctx);
Table segmentsView(const Context &ctx);

// The cell style of a share bar: "right bar:NN style", NN the share of |amount| in |scale|, 0 to 100.
QString bar(Money amount, Money scale, const QString &style);

} // namespace tuvel::views
