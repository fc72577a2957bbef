#pragma once

// Records of other subsystems' tables that several services pass around, with the predicates
// that read their stored kind texts. Every comparison is exact and case-sensitive.

#include "core/cashsets.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/loansets.h"
#include "core/money.h"
#include "core/stocksets.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace tuvel {

// A row of cash_accounts: a bank account, a cash register or a card-payment clearing account.
struct CashAccount {
    qint64 id = 0;
    QString kind;
    QString name;
    QString accountCode;
    QString currency = QStringLiteral("EUR");
    QString iban;
    QString bic;
    QString bankName;
    std::optional<Money> cashLimit;
    QString feeAccount;
    qint64 settleAccountId = 0;
    bool isDefault = false;
    bool active = true;

    bool isPos() const { return kind == cashkind::Pos; }
    bool isBank() const { return kind == cashkind::Bank; }
    bool isCash() const { return kind == cashkind::Cash; }
};

// A row of trade_docs with its lines: a quote, a proforma or an order.
struct TradeDoc {
    qint64 id = 0;
    QString kind;
    qint64 number = 0;
    QDate docDate;
    qint64 partnerId = 0;
    QString partnerName; // filled by loading
    QDate validUntil;
    QString status = tradestatus::Open;
    QString note;
    qint64 sourceId = 0;
    QList<DocLine> lines;
    Money base; // filled by loading
    Money vat;  // filled by loading
    QString createdBy;

    bool isSale() const { return kind != tradekind::PurchaseOrder; }
    // Declined or cancelled: nothing more is made, delivered or billed on it.
    bool isStopped() const { return status == tradestatus::Declined || status == tradestatus::Cancelled; }
    // The kind's name and the number: "Оферта 12".
    QString reference() const { return QStringLiteral("%1 %2").arg(tradeKindName(kind)).arg(number); }

    // The name of a trade kind key; any other text unchanged.
    static QString tradeKindName(const QString &kind) { return tradekind::title(kind); }
};

// A row of stock_items: goods or a service.
struct StockItem {
    qint64 id = 0;
    QString code;
    QString name;
    QString unit = QStringLiteral("бр");
    QString accountCode = QStringLiteral("304");
    bool active = true;
    QString kind = itemkind::Goods;
    qint64 salePriceMicros = 0;
    qint64 purchasePriceMicros = 0;
    qint64 vatRateMicros = 20'000'000;
    QString vatDeal;
    QString incomeAccount;
    QString expenseAccount;
    QString description;
    QString groupName;
    QString barcode;
    qint64 minQtyMilli = 0;
    qint64 maxQtyMilli = 0;
    QString valuation = stockvaluation::Average;
    QString tracking;

    bool isGoods() const { return kind != itemkind::Service; }
};

// A row of loans: a loan taken or given, a lease or a deposit.
struct Loan {
    qint64 id = 0;
    QString kind = loankind::Taken;
    QString name;
    qint64 partnerId = 0;
    Money principal;
    Decimal rate;
    QDate start;
    QDate firstDue;
    int instalments = 12;
    QString method = loanmethod::Annuity;
    QString dayBasis = loanbasis::Month;
    QString principalAccount;
    QString interestAccount;
    qint64 cashAccountId = 0;
    qint64 drawdownDocId = 0;
    bool active = true;
    QString note;
    // The first day a stopped contract no longer runs; invalid while it runs, and for one stopped with no day kept.
    QDate stoppedOn;

    // The company owes the money.
    bool isDebt() const { return loankind::isDebt(kind); }
};

} // namespace tuvel
