/*
 * Defines the text codes that the stock and production tables hold, and builds on them the SQL
 * conditions, a direction test and Bulgarian titles. The title tables are static inside their
 * functions, so they are built from the constants at the first call and reused afterwards. The
 * functions share no state beyond these constants.
 */
#include "stocksets.h"

#include "codeset.h"

namespace tuvel {

using codeset::columnOf;
using codeset::compared;
using codeset::Titled;
using codeset::titleOf;

const QString stockmove::Receipt = QStringLiteral("receipt");
const QString stockmove::Issue = QStringLiteral("issue");
const QString stockmove::Scrap = QStringLiteral("scrap");
const QString stockmove::Return = QStringLiteral("return");
const QString stockmove::Surplus = QStringLiteral("surplus");
const QString stockmove::Shortage = QStringLiteral("shortage");
const QString stockmove::TransferIn = QStringLiteral("transfer_in");
const QString stockmove::TransferOut = QStringLiteral("transfer_out");

// One prefix test covers both halves: 'transfer_in' cut to 8 characters is 'transfer' and fails,
// while 'receipt', only 7 long, is compared whole and passes. A new kind beginning with those
// letters would be excluded too.
QString stockmove::notTransfer(const QString &alias)
{
    return QStringLiteral("substr(") + columnOf(alias, QLatin1String("kind")) + QStringLiteral(", 1, 8) <> 'transfer'");
}

// Receipt, Surplus, both transfer kinds and an unknown code give false, so a false answer does not
// prove that goods came in.
bool stockmove::takesOut(const QString &kind)
{
    return kind == Issue || kind == Scrap || kind == Return || kind == Shortage;
}

const QString itemkind::Goods = QStringLiteral("goods");
const QString itemkind::Service = QStringLiteral("service");

const QString stockadjust::Landed = QStringLiteral("landed");
const QString stockadjust::Impairment = QStringLiteral("impairment");

const QString stockvaluation::Average = QStringLiteral("average");
const QString stockvaluation::Fifo = QStringLiteral("fifo");
const QString stockvaluation::Specific = QStringLiteral("specific");

// Average has no row in the table: it gets its title from the fallback, as an empty or unknown
// code does.
QString stockvaluation::title(const QString &valuation)
{
    static const Titled titles[] = {
        {Fifo, QStringLiteral("Първа входяща – първа изходяща (FIFO)")},
        {Specific, QStringLiteral("Конкретно определена стойност (по партида)")},
    };
    return titleOf(titles, valuation, QStringLiteral("Средно претеглена цена"));
}

const QString stocktracking::Lot = QStringLiteral("lot");
const QString stocktracking::Serial = QStringLiteral("serial");

// An untracked item's empty code matches neither row and so takes the fallback title.
QString stocktracking::title(const QString &tracking)
{
    static const Titled titles[] = {
        {Lot, QStringLiteral("По партиди")},
        {Serial, QStringLiteral("По серийни номера")},
    };
    return titleOf(titles, tracking, QStringLiteral("Без партиди"));
}

const QString prodentry::Material = QStringLiteral("material");
const QString prodentry::Cost = QStringLiteral("cost");
const QString prodentry::Output = QStringLiteral("output");

QString prodentry::kindIs(const QString &kind, const QString &alias)
{
    return compared(alias, QLatin1String("kind"), QLatin1String(" = "), kind);
}

const QString prodstatus::Open = QStringLiteral("open");
const QString prodstatus::Done = QStringLiteral("done");

} // namespace tuvel
