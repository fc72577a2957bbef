/*
 * Defines the text codes stored for fixed assets and turns them into Bulgarian titles for display
 * and SQL conditions for queries. Each title function looks its code up in a small local table and
 * falls back to a default given at the call. The two condition builders return only SQL text,
 * which the caller places in a WHERE or a similar clause; they run no query themselves.
 */
#include "assetsets.h"

#include "codeset.h"
#include "doctypes.h"

namespace tuvel {

using codeset::columnOf;
using codeset::Titled;
using codeset::titleOf;

const QString assetkind::Tangible = QStringLiteral("tangible");
const QString assetkind::Intangible = QStringLiteral("intangible");
const QString assetkind::Construction = QStringLiteral("construction");
const QString assetkind::RightOfUse = QStringLiteral("right_of_use");

QString assetkind::title(const QString &kind)
{
    // Tangible has no row here, as its title is the fallback below. A new kind without a row would
    // therefore read as a tangible asset instead of failing.
    static const Titled titles[] = {
        {Intangible, QStringLiteral("Нематериален актив")},
        {Construction, QStringLiteral("Актив в процес на изграждане")},
        {RightOfUse, QStringLiteral("Актив с право на ползване")},
    };
    return titleOf(titles, kind, QStringLiteral("Материален актив"));
}

const QStringList &assetkind::all()
{
    // Built at the first call and shared by reference afterwards. A new kind has to be added here
    // as well as to the titles.
    static const QStringList kinds = {Tangible, Intangible, Construction, RightOfUse};
    return kinds;
}

const QString assetmethod::Linear = QStringLiteral("linear");
const QString assetmethod::Declining = QStringLiteral("declining");
const QString assetmethod::Units = QStringLiteral("units");
const QString assetmethod::None = QStringLiteral("none");

QString assetmethod::title(const QString &method)
{
    static const Titled titles[] = {
        {Declining, QStringLiteral("Намаляващ остатък")},
        {Units, QStringLiteral("Според производителността")},
        {None, QStringLiteral("Не се амортизира")},
    };
    return titleOf(titles, method, QStringLiteral("Линеен"));
}

const QString assetdisposal::Sale = QStringLiteral("sale");
const QString assetdisposal::Loss = QStringLiteral("loss");
const QString assetdisposal::Scrap = QStringLiteral("scrap");

QString assetdisposal::title(const QString &reason)
{
    static const Titled titles[] = {
        {Sale, QStringLiteral("продажба")},
        {Loss, QStringLiteral("липса")},
        {Scrap, QStringLiteral("брак")},
    };
    // No default title here, unlike the other sets: an unknown reason gives an empty text, so all
    // three codes need a row.
    return titleOf(titles, reason, {});
}

const QString assetevent::Improvement = QStringLiteral("improvement");
const QString assetevent::Revaluation = QStringLiteral("revaluation");
const QString assetevent::Impairment = QStringLiteral("impairment");
const QString assetevent::Commission = QStringLiteral("commission");
const QString assetevent::Transfer = QStringLiteral("transfer");
const QString assetevent::Disposal = QStringLiteral("disposal");
const QString assetevent::Suspension = QStringLiteral("suspension");

QString assetevent::title(const QString &kind)
{
    // Suspension is left to the fallback, so its title also appears for a mistyped code.
    static const Titled titles[] = {
        {Improvement, QStringLiteral("Подобрение")},
        {Revaluation, QStringLiteral("Преоценка")},
        {Impairment, QStringLiteral("Обезценка")},
        {Commission, QStringLiteral("Въвеждане в експлоатация")},
        {Transfer, QStringLiteral("Преместване")},
        {Disposal, QStringLiteral("Отписване")},
    };
    return titleOf(titles, kind, QStringLiteral("Консервация"));
}

QString assetevent::changesCost(const QString &alias)
{
    // Gives kind IN ('improvement', 'revaluation', 'impairment') on the alias's column. A new
    // event that alters the cost must join this list.
    return columnOf(alias, QLatin1String("kind")) + QStringLiteral(" IN ('") + Improvement + QStringLiteral("', '")
        + Revaluation + QStringLiteral("', '") + Impairment + QStringLiteral("')");
}

QString assetevent::standing(const QString &alias)
{
    // The column is qualified even without an alias, because a bare name inside the subquery would
    // be looked up in documents first. With no alias, the caller's query must therefore read
    // asset_events under its own name.
    const QString document = columnOf(alias.isEmpty() ? QStringLiteral("asset_events") : alias,
                                      QLatin1String("document_id"));
    // The outer parentheses keep the OR together when the caller adds further conditions with AND.
    // The subquery calls documents sd, so the caller's alias must not be sd, or the comparison
    // would no longer reach the event's row.
    return QStringLiteral("(") + document + QStringLiteral(" IS NULL OR EXISTS (SELECT 1 FROM documents sd WHERE sd.id = ")
        + document + QStringLiteral(" AND sd.status = '") + docstatus::Posted + QStringLiteral("'))");
}

} // namespace tuvel
