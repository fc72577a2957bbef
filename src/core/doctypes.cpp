#include "doctypes.h"

#include <cstddef>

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

// A code of a set and its title.
struct Titled {
    const QString &code;
    QString title;
};

// The title of the code in a table of a set's codes; the fallback for a code of none.
template <std::size_t N>
QString titleOf(const Titled (&titles)[N], const QString &code, const QString &fallback)
{
    for (const Titled &t : titles) {
        if (t.code == code)
            return t.title;
    }
    return fallback;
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

const QString tradekind::Quote = QStringLiteral("quote");
const QString tradekind::Proforma = QStringLiteral("proforma");
const QString tradekind::SalesOrder = QStringLiteral("sales_order");
const QString tradekind::PurchaseOrder = QStringLiteral("purchase_order");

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

const QString contractkind::Labour = QStringLiteral("labour");
const QString contractkind::Civil = QStringLiteral("civil");
const QString contractkind::Management = QStringLiteral("management");

const QString insprofile::General = QStringLiteral("T3");
const QString insprofile::FirstCategory = QStringLiteral("T1");
const QString insprofile::Civil = QStringLiteral("CIV");

const QString paykind::Earning = QStringLiteral("earning");
const QString paykind::Deduction = QStringLiteral("deduction");

const QString paycalc::Fixed = QStringLiteral("fixed");
const QString paycalc::Overtime = QStringLiteral("overtime");
const QString paycalc::Hourly = QStringLiteral("hourly");

const QString absencekind::PaidLeave = QStringLiteral("paid_leave");
const QString absencekind::UnpaidLeave = QStringLiteral("unpaid_leave");
const QString absencekind::Sick = QStringLiteral("sick");
const QString absencekind::Maternity = QStringLiteral("maternity");

const QString cashkind::Bank = QStringLiteral("bank");
const QString cashkind::Cash = QStringLiteral("cash");
const QString cashkind::Pos = QStringLiteral("pos");

const QString ratesource::Ecb = QStringLiteral("ЕЦБ");
const QString ratesource::Manual = QStringLiteral("ръчно");
const QString ratesource::Euro = QStringLiteral("евро");
const QString ratesource::Fixed = QStringLiteral("фиксиран");

const QString projectstatus::Active = QStringLiteral("active");
const QString projectstatus::Closed = QStringLiteral("closed");

const QString projectkind::Project = QStringLiteral("project");
const QString projectkind::Contract = QStringLiteral("contract");
const QString projectkind::Construction = QStringLiteral("construction");
const QString projectkind::Grant = QStringLiteral("grant");

const QString stockvaluation::Average = QStringLiteral("average");
const QString stockvaluation::Fifo = QStringLiteral("fifo");
const QString stockvaluation::Specific = QStringLiteral("specific");

const QString stocktracking::Lot = QStringLiteral("lot");
const QString stocktracking::Serial = QStringLiteral("serial");

const QString assetkind::Tangible = QStringLiteral("tangible");
const QString assetkind::Intangible = QStringLiteral("intangible");
const QString assetkind::Construction = QStringLiteral("construction");
const QString assetkind::RightOfUse = QStringLiteral("right_of_use");

const QString assetmethod::Linear = QStringLiteral("linear");
const QString assetmethod::Declining = QStringLiteral("declining");
const QString assetmethod::Units = QStringLiteral("units");
const QString assetmethod::None = QStringLiteral("none");

const QString assetdisposal::Sale = QStringLiteral("sale");
const QString assetdisposal::Loss = QStringLiteral("loss");
const QString assetdisposal::Scrap = QStringLiteral("scrap");

const QString assetevent::Improvement = QStringLiteral("improvement");
const QString assetevent::Revaluation = QStringLiteral("revaluation");
const QString assetevent::Impairment = QStringLiteral("impairment");
const QString assetevent::Commission = QStringLiteral("commission");
const QString assetevent::Transfer = QStringLiteral("transfer");
const QString assetevent::Disposal = QStringLiteral("disposal");
const QString assetevent::Suspension = QStringLiteral("suspension");

QString contractkind::title(const QString &kind)
{
    static const Titled titles[] = {
        {Civil, QStringLiteral("Граждански договор")},
        {Management, QStringLiteral("Договор за управление и контрол")},
    };
    return titleOf(titles, kind, QStringLiteral("Трудов договор"));
}

const QStringList &contractkind::all()
{
    static const QStringList kinds = {Labour, Management, Civil};
    return kinds;
}

bool contractkind::isKnown(const QString &kind)
{
    return all().contains(kind);
}

QString contractkind::payTitle(const QString &kind)
{
    static const Titled titles[] = {
        {Civil, QStringLiteral("Възнаграждение по договора, EUR")},
        {Management, QStringLiteral("Месечно възнаграждение, EUR")},
    };
    return titleOf(titles, kind, QStringLiteral("Основна заплата, EUR"));
}

const QString mailsecurity::StartTls = QStringLiteral("starttls");
const QString mailsecurity::Tls = QStringLiteral("ssl");
const QString mailsecurity::None = QStringLiteral("none");

QString mailsecurity::title(const QString &security)
{
    static const Titled titles[] = {
        {StartTls, QStringLiteral("STARTTLS (обикновено порт 587)")},
        {Tls, QStringLiteral("SSL/TLS (обикновено порт 465)")},
        {None, QStringLiteral("без шифроване (само без парола)")},
    };
    return titleOf(titles, security, security);
}

const QStringList &mailsecurity::all()
{
    static const QStringList list = {StartTls, Tls, None};
    return list;
}

const QString saftbasis::Commercial = QStringLiteral("A");
const QString saftbasis::Budget = QStringLiteral("P");
const QString saftbasis::Bank = QStringLiteral("BANK");
const QString saftbasis::Insurance = QStringLiteral("INSURANCE");

QString saftbasis::title(const QString &basis)
{
    static const Titled titles[] = {
        {Commercial, QStringLiteral("Търговско предприятие")},
        {Budget, QStringLiteral("Бюджетно предприятие")},
        {Bank, QStringLiteral("Кредитна или финансова институция")},
        {Insurance, QStringLiteral("Застраховател")},
    };
    return titleOf(titles, basis, basis);
}

const QStringList &saftbasis::all()
{
    static const QStringList list = {Commercial, Budget, Bank, Insurance};
    return list;
}

const QString saftgroup::None = QStringLiteral("5");
const QString saftgroup::LocalHead = QStringLiteral("1");
const QString saftgroup::MultinationalHead = QStringLiteral("2");
const QString saftgroup::LocalMember = QStringLiteral("3");
const QString saftgroup::MultinationalMember = QStringLiteral("4");

QString saftgroup::title(const QString &group)
{
    static const Titled titles[] = {
        {None, QStringLiteral("Не")},
        {LocalHead, QStringLiteral("Централа на местна група")},
        {MultinationalHead, QStringLiteral("Централа на мултинационална група")},
        {LocalMember, QStringLiteral("Част от местна група")},
        {MultinationalMember, QStringLiteral("Част от мултинационална група")},
    };
    return titleOf(titles, group, group);
}

const QStringList &saftgroup::all()
{
    static const QStringList list = {None, LocalHead, MultinationalHead, LocalMember, MultinationalMember};
    return list;
}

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
    static const QStringList list = {None, One, Two};
    return list;
}

QString absencekind::title(const QString &kind)
{
    static const Titled titles[] = {
        {PaidLeave, QStringLiteral("Платен отпуск")},
        {UnpaidLeave, QStringLiteral("Неплатен отпуск")},
        {Sick, QStringLiteral("Болничен")},
    };
    return titleOf(titles, kind, QStringLiteral("Майчинство"));
}

QString stockvaluation::title(const QString &valuation)
{
    static const Titled titles[] = {
        {Fifo, QStringLiteral("Първа входяща – първа изходяща (FIFO)")},
        {Specific, QStringLiteral("Конкретно определена стойност (по партида)")},
    };
    return titleOf(titles, valuation, QStringLiteral("Средно претеглена цена"));
}

QString stocktracking::title(const QString &tracking)
{
    static const Titled titles[] = {
        {Lot, QStringLiteral("По партиди")},
        {Serial, QStringLiteral("По серийни номера")},
    };
    return titleOf(titles, tracking, QStringLiteral("Без партиди"));
}

QString assetkind::title(const QString &kind)
{
    static const Titled titles[] = {
        {Intangible, QStringLiteral("Нематериален актив")},
        {Construction, QStringLiteral("Актив в процес на изграждане")},
        {RightOfUse, QStringLiteral("Актив с право на ползване")},
    };
    return titleOf(titles, kind, QStringLiteral("Материален актив"));
}

QString assetmethod::title(const QString &method)
{
    static const Titled titles[] = {
        {Declining, QStringLiteral("Намаляващ остатък")},
        {Units, QStringLiteral("Според производителността")},
        {None, QStringLiteral("Не се амортизира")},
    };
    return titleOf(titles, method, QStringLiteral("Линеен"));
}

QString assetdisposal::title(const QString &reason)
{
    static const Titled titles[] = {
        {Sale, QStringLiteral("продажба")},
        {Loss, QStringLiteral("липса")},
        {Scrap, QStringLiteral("брак")},
    };
    return titleOf(titles, reason, {});
}

QString assetevent::title(const QString &kind)
{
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
    return columnOf(alias, QLatin1String("kind")) + QStringLiteral(" IN ('") + Improvement + QStringLiteral("', '")
        + Revaluation + QStringLiteral("', '") + Impairment + QStringLiteral("')");
}

QString docstatus::title(const QString &status)
{
    static const Titled titles[] = {
        {Draft, QStringLiteral("Чернова")},
        {Posted, QStringLiteral("Осчетоводен")},
    };
    return titleOf(titles, status, status);
}

QString periodstatus::title(const QString &status)
{
    static const Titled titles[] = {
        {Open, QStringLiteral("Отворен")},
        {Closed, QStringLiteral("Приключен")},
    };
    return titleOf(titles, status, status);
}

QString paykind::title(const QString &kind)
{
    static const Titled titles[] = {
        {Earning, QStringLiteral("Начисление")},
        {Deduction, QStringLiteral("Удръжка")},
    };
    return titleOf(titles, kind, kind);
}

QString paycalc::title(const QString &calc)
{
    static const Titled titles[] = {
        {Fixed, QStringLiteral("Сума")},
        {Overtime, QStringLiteral("Часове по часовата заплата с увеличение")},
        {Hourly, QStringLiteral("Часове по сума за час")},
    };
    return titleOf(titles, calc, calc);
}

QString tradekind::title(const QString &kind)
{
    static const Titled titles[] = {
        {Quote, QStringLiteral("Оферта")},
        {Proforma, QStringLiteral("Проформа фактура")},
        {SalesOrder, QStringLiteral("Поръчка от клиент")},
        {PurchaseOrder, QStringLiteral("Поръчка към доставчик")},
    };
    return titleOf(titles, kind, kind);
}

QString doctype::closing(const QString &alias)
{
    // The storno of a closing entry only takes the year's result back to sections 6 and 7, as the entry moved it.
    return QStringLiteral("(%1 OR (%2 AND %3 IN (SELECT cs.id FROM documents cs JOIN documents cc ON cc.id = "
                          "cs.storno_of WHERE %4)))")
        .arg(compared(alias, QLatin1String("type_code"), QLatin1String(" = "), Closing),
             compared(alias, QLatin1String("type_code"), QLatin1String(" = "), Storno),
             columnOf(alias, QLatin1String("document_id")),
             compared(QStringLiteral("cc"), QLatin1String("type_code"), QLatin1String(" = "), Closing));
}

QString doctype::notClosing(const QString &alias)
{
    return QStringLiteral("NOT ") + closing(alias);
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

// ---- The kinds of loans, their repayments and interest bases, posting rules, tax adjustments, deferrals and the second
// book's rows; the titles of the account kinds, the cash accounts' kinds and the trade documents' statuses.

const QString loankind::Taken = QStringLiteral("taken");
const QString loankind::Given = QStringLiteral("given");
const QString loankind::Lease = QStringLiteral("lease");
const QString loankind::Deposit = QStringLiteral("deposit");

const QString stmtmeasure::Balance = QStringLiteral("balance");
const QString stmtmeasure::CreditMinus = QStringLiteral("credit_minus");
const QString stmtmeasure::DebitBalance = QStringLiteral("debit_balance");
const QString stmtmeasure::CreditBalance = QStringLiteral("credit_balance");
const QString stmtmeasure::Depreciation = QStringLiteral("depreciation");
const QString stmtmeasure::Result = QStringLiteral("result");
const QString stmtmeasure::YearResult = QStringLiteral("year_result");
const QString stmtmeasure::EarlierProfit = QStringLiteral("earlier_profit");
const QString stmtmeasure::EarlierLoss = QStringLiteral("earlier_loss");
const QString stmtmeasure::DueAfterYear = QStringLiteral("due_after_year");
const QString stmtmeasure::DueWithinYear = QStringLiteral("due_within_year");
const QString stmtmeasure::ClaimAfterYear = QStringLiteral("claim_after_year");
const QString stmtmeasure::ClaimWithinYear = QStringLiteral("claim_within_year");
const QString stmtmeasure::NetDebit = QStringLiteral("net_debit");
const QString stmtmeasure::NetCredit = QStringLiteral("net_credit");
const QString stmtmeasure::DebitTurnover = QStringLiteral("debit_turnover");
const QString stmtmeasure::CreditTurnover = QStringLiteral("credit_turnover");
const QString stmtmeasure::StockGrowth = QStringLiteral("stock_growth");
const QString stmtmeasure::StockFall = QStringLiteral("stock_fall");
const QString stmtmeasure::Consumed = QStringLiteral("consumed");
const QString stmtmeasure::Invoiced = QStringLiteral("invoiced");
const QString stmtmeasure::SoldAssets = QStringLiteral("sold_assets");
const QString stmtmeasure::Flow = QStringLiteral("flow");
const QString stmtmeasure::Cash = QStringLiteral("cash");

const QString loanmethod::Annuity = QStringLiteral("annuity");
const QString loanmethod::Linear = QStringLiteral("linear");
const QString loanmethod::Bullet = QStringLiteral("bullet");

const QString loanbasis::Month = QStringLiteral("month");
const QString loanbasis::Act360 = QStringLiteral("act360");
const QString loanbasis::Act365 = QStringLiteral("act365");

const QString loanrow::Due = QStringLiteral("due");
const QString loanrow::Paid = QStringLiteral("paid");
const QString loanrow::Draft = QStringLiteral("draft");

const QString withholdkind::Dividend = QStringLiteral("dividend");
const QString withholdkind::Other = QStringLiteral("other");

const QString rulekind::Partner = QStringLiteral("partner");
const QString rulekind::BankText = QStringLiteral("bank_text");

const QString taxadjust::Permanent = QStringLiteral("permanent");
const QString taxadjust::Temporary = QStringLiteral("temporary");
const QString taxadjust::Loss = QStringLiteral("loss");
const QString taxadjust::Other = QStringLiteral("other");

const QString taxexpense::Representative = QStringLiteral("representative");
const QString taxexpense::Social = QStringLiteral("social");
const QString taxexpense::PersonalUse = QStringLiteral("personal_use");

const QString taxrelief::Voluntary = QStringLiteral("voluntary");
const QString taxrelief::Life = QStringLiteral("life");
const QString taxrelief::Retire = QStringLiteral("retire");
const QString taxrelief::Donation01 = QStringLiteral("donation01");
const QString taxrelief::Donation02 = QStringLiteral("donation02");
const QString taxrelief::Donation03 = QStringLiteral("donation03");
const QString taxrelief::Children = QStringLiteral("children");
const QString taxrelief::ChildrenDisabled = QStringLiteral("children_disabled");

const QString deferralkind::Expense = QStringLiteral("expense");
const QString deferralkind::Income = QStringLiteral("income");

const QString docnumbering::Auto = QStringLiteral("auto");
const QString docnumbering::External = QStringLiteral("external");
const QString docnumbering::Original = QStringLiteral("original");

const QString allockey::Fixed = QStringLiteral("fixed");
const QString allockey::ByRevenue = QStringLiteral("revenue");
const QString allockey::Direct = QStringLiteral("direct");

const QString impairkind::Impairment = QStringLiteral("impairment");
const QString impairkind::Reversal = QStringLiteral("reversal");
const QString impairkind::WrittenOff = QStringLiteral("writeoff");
const QString impairkind::Expensed = QStringLiteral("expense");

const QString objectkind::Office = QStringLiteral("office");
const QString objectkind::Store = QStringLiteral("store");
const QString objectkind::Warehouse = QStringLiteral("warehouse");
const QString objectkind::Site = QStringLiteral("site");
const QString objectkind::Other = QStringLiteral("other");

const QString schedulefreq::Daily = QStringLiteral("daily");
const QString schedulefreq::Weekly = QStringLiteral("weekly");
const QString schedulefreq::Monthly = QStringLiteral("monthly");

const QString reportperiod::PreviousMonth = QStringLiteral("prev_month");
const QString reportperiod::Month = QStringLiteral("month");
const QString reportperiod::YearToDate = QStringLiteral("ytd");

const QString reportformat::Xlsx = QStringLiteral("xlsx");
const QString reportformat::Pdf = QStringLiteral("pdf");
const QString reportformat::Csv = QStringLiteral("csv");

const QString bookadjust::Adjust = QStringLiteral("adjust");
const QString bookadjust::Closing = QStringLiteral("closing");

QString loankind::title(const QString &kind)
{
    static const Titled titles[] = {
        {Taken, QStringLiteral("Получен кредит")},
        {Given, QStringLiteral("Предоставен заем")},
        {Lease, QStringLiteral("Лизинг")},
        {Deposit, QStringLiteral("Депозит")},
    };
    return titleOf(titles, kind, kind);
}

const QStringList &loankind::all()
{
    static const QStringList kinds = {Taken, Lease, Given, Deposit};
    return kinds;
}

bool loankind::isDebt(const QString &kind)
{
    return kind == Taken || kind == Lease;
}

QString stmtmeasure::title(const QString &measure)
{
    static const Titled titles[] = {
        {Balance, QStringLiteral("салдо (дебитно с плюс)")},
        {CreditMinus, QStringLiteral("салдо (кредитно с плюс)")},
        {DebitBalance, QStringLiteral("само дебитни салда")},
        {CreditBalance, QStringLiteral("само кредитни салда")},
        {Depreciation, QStringLiteral("амортизация: намалява редовете на активите")},
        {Result, QStringLiteral("неприключен резултат")},
        {YearResult, QStringLiteral("резултат на текущата година")},
        {EarlierProfit, QStringLiteral("печалба от минали години")},
        {EarlierLoss, QStringLiteral("загуба от минали години")},
        {DueAfterYear, QStringLiteral("с падеж над 1 година (по плана)")},
        {DueWithinYear, QStringLiteral("с падеж до 1 година (по плана)")},
        {ClaimAfterYear, QStringLiteral("предоставен заем с падеж над 1 година (по плана)")},
        {ClaimWithinYear, QStringLiteral("предоставен заем с падеж до 1 година (по плана)")},
        {NetDebit, QStringLiteral("дебитен оборот минус кредитен")},
        {NetCredit, QStringLiteral("кредитен оборот минус дебитен")},
        {DebitTurnover, QStringLiteral("дебитен оборот")},
        {CreditTurnover, QStringLiteral("кредитен оборот")},
        {StockGrowth, QStringLiteral("увеличение на запасите през периода")},
        {StockFall, QStringLiteral("намаление на запасите през периода")},
        {Consumed, QStringLiteral("вложено в продукцията и производството")},
        {Invoiced, QStringLiteral("кредитен оборот по фактури за продажба")},
        {SoldAssets, QStringLiteral("балансова стойност на продадени активи")},
        {Flow, QStringLiteral("насрещна сметка на паричното движение")},
        {Cash, QStringLiteral("парична сметка")},
    };
    return titleOf(titles, measure, measure);
}

QString loanmethod::title(const QString &method)
{
    static const Titled titles[] = {
        {Annuity, QStringLiteral("Равни вноски")},
        {Linear, QStringLiteral("Равни главници")},
        {Bullet, QStringLiteral("Главницата накрая")},
    };
    return titleOf(titles, method, method);
}

const QStringList &loanmethod::all()
{
    static const QStringList methods = {Annuity, Linear, Bullet};
    return methods;
}

QString loanbasis::title(const QString &basis)
{
    static const Titled titles[] = {
        {Month, QStringLiteral("1/12 от годишната")},
        {Act360, QStringLiteral("действителни дни / 360")},
        {Act365, QStringLiteral("действителни дни / 365")},
    };
    return titleOf(titles, basis, basis);
}

const QStringList &loanbasis::all()
{
    static const QStringList bases = {Month, Act360, Act365};
    return bases;
}

QString projectkind::title(const QString &kind)
{
    static const Titled titles[] = {
        {Project, QStringLiteral("Проект")},
        {Contract, QStringLiteral("Договор")},
        {Construction, QStringLiteral("Строителен договор")},
        {Grant, QStringLiteral("Финансиране")},
    };
    return titleOf(titles, kind, QStringLiteral("Проект"));
}

const QStringList &projectkind::all()
{
    static const QStringList kinds = {Project, Contract, Construction, Grant};
    return kinds;
}

QString rulekind::title(const QString &kind)
{
    static const Titled titles[] = {
        {BankText, QStringLiteral("Банково движение с текст")},
        {Partner, QStringLiteral("Фактура от доставчик")},
    };
    return titleOf(titles, kind, kind);
}

const QStringList &rulekind::all()
{
    static const QStringList kinds = {BankText, Partner};
    return kinds;
}

QString withholdkind::title(const QString &kind)
{
    static const Titled titles[] = {
        {Dividend, QStringLiteral("Дивидент или ликвидационен дял")},
        {Other, QStringLiteral("Друг доход на чуждестранно лице")},
    };
    return titleOf(titles, kind, kind);
}

const QStringList &withholdkind::all()
{
    static const QStringList kinds = {Dividend, Other};
    return kinds;
}

QString taxadjust::title(const QString &kind)
{
    static const Titled titles[] = {
        {Permanent, QStringLiteral("Постоянна разлика")},
        {Temporary, QStringLiteral("Временна разлика")},
        {Loss, QStringLiteral("Пренесена данъчна загуба")},
    };
    return titleOf(titles, kind, QStringLiteral("Друго"));
}

const QStringList &taxadjust::all()
{
    static const QStringList kinds = {Permanent, Temporary, Loss, Other};
    return kinds;
}

QString taxexpense::title(const QString &kind)
{
    static const Titled titles[] = {
        {Representative, QStringLiteral("Представителни разходи")},
        {Social, QStringLiteral("Социални разходи в натура")},
        {PersonalUse, QStringLiteral("Разходи в натура за лично ползване")},
    };
    return titleOf(titles, kind, kind);
}

const QStringList &taxexpense::all()
{
    static const QStringList kinds = {Representative, Social, PersonalUse};
    return kinds;
}

QString taxrelief::title(const QString &kind)
{
    static const Titled titles[] = {
        {Voluntary, QStringLiteral("Лични вноски за доброволно осигуряване (чл. 19)")},
        {Life, QStringLiteral("Доброволно здравно осигуряване и застраховки „Живот“ (чл. 19)")},
        {Retire, QStringLiteral("Вноски за осигурителен стаж при пенсиониране (чл. 20)")},
        {Donation01, QStringLiteral("Дарения в полза на лица с код 01 (чл. 22)")},
        {Donation02, QStringLiteral("Дарения в полза на лица с код 02 (чл. 22)")},
        {Donation03, QStringLiteral("Дарения в полза на лица с код 03 (чл. 22)")},
        {Children, QStringLiteral("За деца (чл. 22в)")},
        {ChildrenDisabled, QStringLiteral("За деца с увреждания (чл. 22г)")},
    };
    return titleOf(titles, kind, kind);
}

const QStringList &taxrelief::all()
{
    static const QStringList kinds = {Voluntary,  Life,       Retire,   Donation01,
                                      Donation02, Donation03, Children, ChildrenDisabled};
    return kinds;
}

QString deferralkind::title(const QString &kind)
{
    static const Titled titles[] = {
        {Expense, QStringLiteral("Разход за бъдещи периоди")},
        {Income, QStringLiteral("Приход за бъдещи периоди")},
    };
    return titleOf(titles, kind, kind);
}

const QStringList &deferralkind::all()
{
    static const QStringList kinds = {Expense, Income};
    return kinds;
}

QString docnumbering::title(const QString &numbering)
{
    static const Titled titles[] = {
        {Auto, QStringLiteral("Автоматична")},
        {External, QStringLiteral("По документа")},
        {Original, QStringLiteral("По оригинала")},
    };
    return titleOf(titles, numbering, numbering);
}

QString allockey::title(const QString &key)
{
    static const Titled titles[] = {
        {Fixed, QStringLiteral("По зададени тегла")},
        {ByRevenue, QStringLiteral("По приходите за периода")},
        {Direct, QStringLiteral("По собствените разходи за периода")},
    };
    return titleOf(titles, key, titles[0].title);
}

const QStringList &allockey::all()
{
    static const QStringList keys = {Fixed, ByRevenue, Direct};
    return keys;
}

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

QString objectkind::title(const QString &kind)
{
    static const Titled titles[] = {
        {Office, QStringLiteral("Офис")},
        {Store, QStringLiteral("Търговски обект")},
        {Warehouse, QStringLiteral("Склад")},
        {Site, QStringLiteral("Обект на изпълнение")},
        {Other, QStringLiteral("Друг")},
    };
    return titleOf(titles, kind, kind);
}

const QStringList &objectkind::all()
{
    static const QStringList kinds = {Office, Store, Warehouse, Site, Other};
    return kinds;
}

QString schedulefreq::title(const QString &frequency)
{
    static const Titled titles[] = {
        {Daily, QStringLiteral("Всеки ден")},
        {Weekly, QStringLiteral("Всяка седмица")},
        {Monthly, QStringLiteral("Всеки месец")},
    };
    return titleOf(titles, frequency, frequency);
}

const QStringList &schedulefreq::all()
{
    static const QStringList frequencies = {Daily, Weekly, Monthly};
    return frequencies;
}

QString reportperiod::title(const QString &period)
{
    static const Titled titles[] = {
        {PreviousMonth, QStringLiteral("Предходния месец")},
        {Month, QStringLiteral("Текущия месец до деня")},
        {YearToDate, QStringLiteral("От началото на годината")},
    };
    return titleOf(titles, period, period);
}

const QStringList &reportperiod::all()
{
    static const QStringList periods = {PreviousMonth, Month, YearToDate};
    return periods;
}

QString reportformat::title(const QString &format)
{
    static const Titled titles[] = {
        {Xlsx, QStringLiteral("Excel")},
        {Pdf, QStringLiteral("PDF")},
        {Csv, QStringLiteral("CSV")},
    };
    return titleOf(titles, format, format);
}

const QStringList &reportformat::all()
{
    static const QStringList formats = {Xlsx, Pdf, Csv};
    return formats;
}

QString bookadjust::kindIs(const QString &kind, const QString &alias)
{
    return compared(alias, QLatin1String("kind"), QLatin1String(" = "), kind);
}

QString acckind::title(const QString &kind)
{
    static const Titled titles[] = {
        {Active, QStringLiteral("Активна")},
        {Passive, QStringLiteral("Пасивна")},
        {ActivePassive, QStringLiteral("Активно-пасивна")},
        {Expense, QStringLiteral("Разходна")},
        {Income, QStringLiteral("Приходна")},
        {OffBalance, QStringLiteral("Задбалансова")},
        {Group, QStringLiteral("Групова")},
    };
    return titleOf(titles, kind, kind);
}

QString cashkind::title(const QString &kind)
{
    static const Titled titles[] = {
        {Bank, QStringLiteral("Банкова сметка")},
        {Cash, QStringLiteral("Каса")},
        {Pos, QStringLiteral("Карти и ПОС")},
    };
    return titleOf(titles, kind, kind);
}

QString tradestatus::title(const QString &status)
{
    static const Titled titles[] = {
        {Open, QStringLiteral("отворена")},
        {Accepted, QStringLiteral("приета")},
        {Declined, QStringLiteral("отказана")},
        {Closed, QStringLiteral("приключена")},
        {Cancelled, QStringLiteral("анулирана")},
    };
    return titleOf(titles, status, status);
}

} // namespace tuvel
