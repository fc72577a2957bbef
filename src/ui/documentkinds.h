#pragma once

// The kinds of document the new-document form enters, and what it does differently for each.

#include <QString>
#include <QStringList>

namespace tuvel {

// What the form does differently for one kind of document.
struct DocumentKindTraits {
    enum class TypeBy { Kind, CashAccount, Preset };
    enum class Funds { None, Bank, Cash };

    QString kind{};
    QStringList typeCodes{}; // the types the form writes for the kind; the first is the default
    TypeBy typeBy = TypeBy::Kind;
    bool invoice = false; // partner, VAT deal, currency and goods lines
    bool sale = false;
    bool showRate = false;
    bool numberEditable = false; // the number is the issuer's, not the company's
    bool cashLimit = false; // warns of a payment over the cash limit
    QString partnerRole{}; // the partner a new document starts with
    QString basis{};
    QString account{};
    QString debit{};
    QString credit{};
    Funds creditFunds = Funds::None; // the company's first bank or cash account as the credit
    QString partnerLabel{}; // counterparty text of a document without partner
    QString ledgerHint{};
    QStringList accounts{}; // the account choices of an invoice
};

// The traits of the kind key ("sell", "buy", "vop", "bank", "cash", "order" and the trade kinds "quote",
// "proforma", "sales_order", "purchase_order"); null for a kind the form does not enter.
const DocumentKindTraits *documentKindTraits(const QString &kind);

} // namespace tuvel
