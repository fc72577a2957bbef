#include "doctypes.h"

namespace tuvel {

const QString doctype::SalesInvoice = QStringLiteral("ФА");
const QString doctype::PurchaseInvoice = QStringLiteral("ФП");
const QString doctype::ReverseCharge = QStringLiteral("ПР");
const QString doctype::CreditNote = QStringLiteral("КИ");
const QString doctype::DebitNote = QStringLiteral("ДИ");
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

} // namespace tuvel
