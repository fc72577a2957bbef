/*
 * Defines the codes of the money's closed sets and looks up their titles. Each title() hands its
 * own table to titleOf(), which falls back to the text it was given, so an unknown code shows as
 * itself.
 */
#include "cashsets.h"

#include "codeset.h"

namespace tuvel {

using codeset::Titled;
using codeset::titleOf;

const QString cashkind::Bank = QStringLiteral("bank");
const QString cashkind::Cash = QStringLiteral("cash");
const QString cashkind::Pos = QStringLiteral("pos");

QString cashkind::title(const QString &kind)
{
    static const Titled titles[] = {
        {Bank, QStringLiteral("Банкова сметка")},
        {Cash, QStringLiteral("Каса")},
        {Pos, QStringLiteral("Карти и ПОС")},
    };
    return titleOf(titles, kind, kind);
}

// These codes are Bulgarian words themselves: changing one would stop it from matching the rates
// already stored with it.
const QString ratesource::Ecb = QStringLiteral("ЕЦБ");
const QString ratesource::Manual = QStringLiteral("ръчно");
const QString ratesource::Euro = QStringLiteral("евро");
const QString ratesource::Fixed = QStringLiteral("фиксиран");

const QString approvallevels::None = QStringLiteral("0");
const QString approvallevels::One = QStringLiteral("1");
const QString approvallevels::Two = QStringLiteral("2");

QString approvallevels::title(const QString &levels)
{
    static const Titled titles[] = {
        {None, QStringLiteral("Без одобрение")},
        {One, QStringLiteral("Едно ниво: всяко плащане се одобрява от друг потребител")},
        {Two, QStringLiteral("Две нива: второ одобрение от трети потребител")},
    };
    return titleOf(titles, levels, levels);
}

const QStringList &approvallevels::all()
{
    // Copies the codes at the first call, so that call must not come from another file's static
    // initialisation, when they may not be built yet.
    static const QStringList list = {None, One, Two};
    return list;
}

// Two codes differ from their constants' names: WrittenOff is "writeoff" and Expensed is
// "expense".
const QString impairkind::Impairment = QStringLiteral("impairment");
const QString impairkind::Reversal = QStringLiteral("reversal");
const QString impairkind::WrittenOff = QStringLiteral("writeoff");
const QString impairkind::Expensed = QStringLiteral("expense");

QString impairkind::title(const QString &kind)
{
    static const Titled titles[] = {
        {Impairment, QStringLiteral("Обезценка")},
        {Reversal, QStringLiteral("Възстановена обезценка")},
        {WrittenOff, QStringLiteral("Отписване")},
        {Expensed, QStringLiteral("Отписан остатък в разход")},
    };
    return titleOf(titles, kind, kind);
}

} // namespace tuvel
