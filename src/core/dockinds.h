#pragma once

// The table of document kinds, one row each: the key stored in `kind`, its enumerator, its title, the types of the
// kind, the rights of its operations, the VAT deals it takes, how it posts, where the SAF-T file lists it and how the
// new-document window enters it. Whatever tells one kind from another reads its row; a kind the table does not
// place is refused (`unplacedKind`), never taken for another. A new kind is a `dockind::` key, an enumerator and a
// row here, and its types in a migration.

#include "core/access.h"
#include "core/document.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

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

// How a document of the kind posts: one debit and credit pair of its own, or an invoice's base and VAT against the
// partner, sold, bought, or bought with the VAT self-charged (charged and deducted at once, owed to nobody).
enum class KindPosting { Journal, Sale, Purchase, SelfCharged };

// The part of the monthly SAF-T file that lists a document of the kind.
enum class SaftSection { None, SalesInvoices, PurchaseInvoices, Payments };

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
    KindPosting posting = KindPosting::Journal;
    SaftSection saft = SaftSection::None;
    std::optional<DocumentEntry> window{}; // none: the window does not enter it, its own service makes it

    // An invoice: a partner, a VAT deal and goods lines.
    bool isInvoice() const { return posting != KindPosting::Journal; }
    // Issued to a customer: the customers' account, sale prices, a stock issue, the sales' lists.
    bool isSale() const { return posting == KindPosting::Sale; }
    // Received from a supplier: the suppliers' account, purchase prices, a stock receipt, the purchases' lists.
    bool isPurchase() const { return posting == KindPosting::Purchase || posting == KindPosting::SelfCharged; }
    // The VAT is self-charged: the protocol's, which the company issues; the partner is owed the base alone.
    bool selfCharged() const { return posting == KindPosting::SelfCharged; }
    // The company makes out the document itself (a sale, a protocol), it does not receive it.
    bool issuedByCompany() const { return isSale() || selfCharged(); }
    // The types the window writes; empty for a kind it does not enter.
    QStringList windowTypes() const;
};

// Every kind, in the order of the enumeration.
const QList<DocumentKind> &documentKinds();
// The row of the key (exact, case-sensitive); null for a key that is no kind ("storno", a trade document's kind).
const DocumentKind *documentKind(const QString &code);
// The row of the enumerator; null for a value outside the enumeration.
const DocumentKind *documentKind(DocKind kind);
// The refusal of a kind the table does not place, by its key or, where the key is gone, by its enumerator.
QString unplacedKind(const QString &key);
QString unplacedKind(DocKind kind);
// The refusal of an invoice's kind whose row names no side of the VAT deals.
QString noDealSide(const QString &key);

// Whether the kind's row has the fact; false for a kind the table does not place.
bool kindHas(DocKind kind, bool (DocumentKind::*fact)() const);
bool kindHas(const QString &key, bool (DocumentKind::*fact)() const);
// The keys of the kinds whose row has the fact, in the table's order, as values to bind.
QVariantList docKindKeys(bool (DocumentKind::*fact)() const);
// "column IN (?, ?)": one placeholder a key; false ("0") for no key.
QString kindsIn(const QString &column, const QVariantList &keys);
// The same test as equalities, "(column = ? OR column = ?)", for a statement run often: a list of more than two
// values builds a temporary table at each run.
QString kindsAmong(const QString &column, const QVariantList &keys);

// For a test: appends a row, whose enumerator follows the table's last, before anything has read the table.
void addDocumentKindForTest(DocumentKind row);

} // namespace tuvel
