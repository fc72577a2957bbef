#pragma once

// The table of document kinds, one row each: the key stored in `kind`, its enumerator, its title, the types of the
// kind, the rights of its operations, the VAT deals it takes and how the new-document window enters it. What tells
// one kind from another reads its row: `docKindKey`, `isInvoiceKind`, `rights::forDocument`, `rights::forEntry`, the
// window's form and its list of kinds. A new kind is a `dockind::` key, an enumerator and a row here (and its type
// in a migration, its posting effect).

#include "core/access.h"
#include "core/document.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tuvel {

// How the new-document window enters a kind: which of its types it writes and what a new document starts with.
struct DocumentEntry {
    // Which of the written types a document takes: the first; the first for a debit to a cash register, else the
    // second; the type a preset names, else the first.
    enum class TypeBy { Kind, CashAccount, Preset };
    enum class Funds { None, Bank, Cash };

    int types = 1; // the window writes the first ones of the kind's types
    TypeBy typeBy = TypeBy::Kind;
    bool showRate = false;
    bool numberEditable = false; // the number is the issuer's, not the company's
    bool cashLimit = false;      // warns of a payment over the cash limit
    QString partnerRole{};       // the partner a new document starts with
    QString basis{};
    QString account{};
    QString debit{};
    QString credit{};
    Funds creditFunds = Funds::None; // the company's first bank or cash account as the credit
    QString partnerLabel{};          // counterparty text of a document without partner
    QString ledgerHint{};
    QStringList accounts{}; // the account choices of an invoice
};

// One kind of document.
struct DocumentKind {
    DocKind value;
    QString code; // dockind::
    QString title;
    QStringList types; // the `doc_types` of the kind, as the migrations seed them
    // Seeing a document (its preview, PDF, printing, mail and files): the view right of the view that lists it.
    const char *view;
    // Entering, deleting and posting: the rights of the module that enters it.
    rights::EntryRights entry;
    // The entry rights go by the document's type: a type of this row takes them, wherever its kind; a type of no
    // such row, of a kind whose rights go by type, takes the journal's.
    bool entryByType = false;
    QString dealSide{}; // the side of the VAT deals it takes (dealside::); empty for a kind without VAT
    std::optional<DocumentEntry> window{}; // none: the window does not enter it, its own service makes it

    // Sell, buy and vop: a partner, a VAT deal and goods lines.
    bool isInvoice() const { return !dealSide.isEmpty(); }
    bool isSale() const;
    // The types the window writes; empty for a kind it does not enter.
    QStringList windowTypes() const;
};

// Every kind, in the order of the enumeration.
const QList<DocumentKind> &documentKinds();
// The row of the key (exact, case-sensitive); null for a key that is no kind ("storno", a trade document's kind).
const DocumentKind *documentKind(const QString &code);
// The row of the enumerator; null for a value outside the enumeration.
const DocumentKind *documentKind(DocKind kind);

} // namespace tuvel
