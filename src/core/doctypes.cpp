#include "doctypes.h"

namespace tuvel {

namespace {

// The column of the alias ("l.type_code" for "l"), or the bare column for none.
QString columnOf(const QString &alias, QLatin1String column)
{
    return alias.isEmpty() ? QString(column) : alias + QLatin1Char('.') + column;
}

// The condition that the column compares so with the code, written in: a constant of ours, without quotes.
QString compared(const QString &alias, QLatin1String column, QLatin1String op, const QString &code)
{
    return columnOf(alias, column) + op + QLatin1Char('\'') + code + QLatin1Char('\'');
}

} // namespace

const QString doctype::SalesInvoice = QStringLiteral("ФА");
const QString doctype::PurchaseInvoice = QStringLiteral("ФП");
const QString doctype::ReverseCharge = QStringLiteral("ПР");
const QString doctype::CreditNote = QStringLiteral("КИ");
const QString doctype::DebitNote = QStringLiteral("ДИ");
const QString doctype::ReceivedCreditNote = QStringLiteral("ПКИ");
const QString doctype::ReceivedDebitNote = QStringLiteral("ПДИ");
const QString doctype::BankStatement = QStringLiteral("БИ");
const QString doctype::CashReceipt = QStringLiteral("ПКО");
const QString doctype::CashPayment = QStringLiteral("РКО");
const QString doctype::Memorial = QStringLiteral("МО");
const QString doctype::Payroll = QStringLiteral("ВЗ");
const QString doctype::StockReceipt = QStringLiteral("СР");
const QString doctype::Storno = QStringLiteral("СТ");
const QString doctype::Closing = QStringLiteral("ПС");
const QString doctype::AdvanceReport = QStringLiteral("АО");
const QString doctype::CashVatProtocol = QStringLiteral("ПК");
const QString doctype::CustomsDeclaration = QStringLiteral("МД");

const QString dockind::Sell = QStringLiteral("sell");
const QString dockind::Buy = QStringLiteral("buy");
const QString dockind::Vop = QStringLiteral("vop");
const QString dockind::Bank = QStringLiteral("bank");
const QString dockind::Cash = QStringLiteral("cash");
const QString dockind::Order = QStringLiteral("order");
const QString dockind::Payroll = QStringLiteral("payroll");
const QString dockind::Stock = QStringLiteral("stock");

const QString docstatus::Draft = QStringLiteral("draft");
const QString docstatus::Posted = QStringLiteral("posted");

const QString tradestatus::Open = QStringLiteral("open");
const QString tradestatus::Accepted = QStringLiteral("accepted");
const QString tradestatus::Declined = QStringLiteral("declined");
const QString tradestatus::Closed = QStringLiteral("closed");
const QString tradestatus::Cancelled = QStringLiteral("cancelled");

const QString periodstatus::Open = QStringLiteral("open");
const QString periodstatus::Closed = QStringLiteral("closed");

const QString acckind::Active = QStringLiteral("active");
const QString acckind::Passive = QStringLiteral("passive");
const QString acckind::ActivePassive = QStringLiteral("active_passive");
const QString acckind::Expense = QStringLiteral("expense");
const QString acckind::Income = QStringLiteral("income");
const QString acckind::OffBalance = QStringLiteral("off_balance");
const QString acckind::Group = QStringLiteral("group");

const QString dealside::Sale = QStringLiteral("sale");
const QString dealside::Purchase = QStringLiteral("purchase");
const QString dealside::Both = QStringLiteral("both");

const QString prodentry::Material = QStringLiteral("material");
const QString prodentry::Cost = QStringLiteral("cost");
const QString prodentry::Output = QStringLiteral("output");

const QString prodstatus::Open = QStringLiteral("open");
const QString prodstatus::Done = QStringLiteral("done");

const QString stockmove::Receipt = QStringLiteral("receipt");
const QString stockmove::Issue = QStringLiteral("issue");
const QString stockmove::Scrap = QStringLiteral("scrap");
const QString stockmove::Return = QStringLiteral("return");
const QString stockmove::Surplus = QStringLiteral("surplus");
const QString stockmove::Shortage = QStringLiteral("shortage");
const QString stockmove::TransferIn = QStringLiteral("transfer_in");
const QString stockmove::TransferOut = QStringLiteral("transfer_out");

const QString stockadjust::Landed = QStringLiteral("landed");
const QString stockadjust::Impairment = QStringLiteral("impairment");

QString doctype::notClosing(const QString &alias)
{
    return compared(alias, QLatin1String("type_code"), QLatin1String(" <> "), Closing);
}

QString docstatus::draftsIndexed(const QString &alias)
{
    return compared(alias, QLatin1String("status"), QLatin1String(" IS "), Draft);
}

QString acckind::notGroup(const QString &alias)
{
    return compared(alias, QLatin1String("kind"), QLatin1String(" <> "), Group);
}

QString prodentry::kindIs(const QString &kind, const QString &alias)
{
    return compared(alias, QLatin1String("kind"), QLatin1String(" = "), kind);
}

QString stockmove::notTransfer(const QString &alias)
{
    return QStringLiteral("substr(") + columnOf(alias, QLatin1String("kind")) + QStringLiteral(", 1, 8) <> 'transfer'");
}

} // namespace tuvel
