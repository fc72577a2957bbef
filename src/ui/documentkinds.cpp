#include "ui/documentkinds.h"

#include "core/doctypes.h"

namespace tuvel {

const DocumentKindTraits *documentKindTraits(const QString &kind)
{
    using Funds = DocumentKindTraits::Funds;
    using TypeBy = DocumentKindTraits::TypeBy;
    static const QString noLedger = QStringLiteral("Не участва в дневниците по ЗДДС");
    static const QStringList purchaseAccounts{QStringLiteral("304"), QStringLiteral("302"), QStringLiteral("601"),
                                       QStringLiteral("602")};
    static const DocumentKindTraits table[] = {
        {.kind = dockind::Sell,
         .typeCodes = {doctype::SalesInvoice},
         .invoice = true,
         .sale = true,
         .showRate = true,
         .partnerRole = QStringLiteral("Клиент"),
         .basis = QStringLiteral("Продажба на стоки"),
         .account = QStringLiteral("702"),
         .ledgerHint = QStringLiteral("Дневник за продажбите, колони 11 и 12"),
         .accounts = {QStringLiteral("702"), QStringLiteral("703")}},
        {.kind = dockind::Buy,
         .typeCodes = {doctype::PurchaseInvoice},
         .invoice = true,
         .showRate = true,
         .numberEditable = true,
         .partnerRole = QStringLiteral("Доставчик"),
         .basis = QStringLiteral("Доставка на стоки"),
         .account = QStringLiteral("304"),
         .ledgerHint = QStringLiteral("Дневник за покупките, колони 10 и 11"),
         .accounts = purchaseAccounts},
        {.kind = dockind::Vop,
         .typeCodes = {doctype::ReverseCharge},
         .invoice = true,
         .partnerRole = QStringLiteral("ЕС"),
         .basis = QStringLiteral("ВОП на стоки"),
         .account = QStringLiteral("304"),
         .ledgerHint = QStringLiteral("Продажби, колони 13 и 15 · покупки, колони 10 и 11"),
         .accounts = purchaseAccounts},
        {.kind = dockind::Bank,
         .typeCodes = {doctype::BankStatement},
         .basis = QStringLiteral("Плащане към доставчик"),
         .debit = QStringLiteral("401"),
         .creditFunds = Funds::Bank,
         .partnerLabel = QStringLiteral("Разплащателна сметка"),
         .ledgerHint = noLedger,
         .accounts = purchaseAccounts},
        {.kind = dockind::Cash,
         .typeCodes = {doctype::CashReceipt, doctype::CashPayment},
         .typeBy = TypeBy::CashAccount,
         .cashLimit = true,
         .basis = QStringLiteral("Разход в брой"),
         .debit = QStringLiteral("601"),
         .creditFunds = Funds::Cash,
         .partnerLabel = QStringLiteral("Каса"),
         .ledgerHint = noLedger,
         .accounts = purchaseAccounts},
        {.kind = dockind::Order,
         .typeCodes = {doctype::Memorial, doctype::AdvanceReport},
         .typeBy = TypeBy::Preset,
         .basis = QStringLiteral("Счетоводна операция"),
         .debit = QStringLiteral("602"),
         .credit = QStringLiteral("401"),
         .partnerLabel = QStringLiteral("Вътрешен документ"),
         .ledgerHint = noLedger,
         .accounts = purchaseAccounts},
        // Trade documents: goods lines, never posted; the type is that of the invoice they lead to.
        {.kind = QStringLiteral("quote"), .typeCodes = {doctype::SalesInvoice}, .sale = true,
         .partnerRole = QStringLiteral("Клиент")},
        {.kind = QStringLiteral("proforma"), .typeCodes = {doctype::SalesInvoice}, .sale = true,
         .partnerRole = QStringLiteral("Клиент")},
        {.kind = QStringLiteral("sales_order"), .typeCodes = {doctype::SalesInvoice}, .sale = true,
         .partnerRole = QStringLiteral("Клиент")},
        {.kind = QStringLiteral("purchase_order"), .typeCodes = {doctype::PurchaseInvoice},
         .partnerRole = QStringLiteral("Доставчик")},
    };
    for (const DocumentKindTraits &traits : table) {
        if (traits.kind == kind)
            return &traits;
    }
    return nullptr;
}

} // namespace tuvel
