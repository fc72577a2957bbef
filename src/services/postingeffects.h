#pragma once

// What a document does to the books of other services when it is saved, posted or reversed: stock moves,
// credit and cash limits, cash VAT, partial tax credit. The document service applies them through this list
// and includes none of their headers, so that a service which posts through it adds its own effect here.

#include "core/database.h"
#include "core/document.h"
#include "core/money.h"
#include "services/settlements.h"
#include "services/vat.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace tuvel {

struct PostingContext {
    const Database &database;
    const QString &user;
    bool unsettled = false; // the document is known to have no settlement rows
    // The reversal is a credit note of the whole invoice: the invoice's payments stay, as the partner's credit.
    bool keepPayments = false;
    // That note's date: a cash VAT payment up to it must have its protocol first.
    QDate noteDate = {};
    // The reversal is that of a cash VAT protocol, made by the regime with the payment or invoice it belongs to.
    bool withItsSource = false;
    // The items a save read for the document's settlement rows; none: read again.
    SettlementService::ReadItems *readItems = nullptr;
    // The document's settlement rows as the save stored and checked them against its lines in this transaction;
    // none: read and checked again.
    const QList<SettlementInput> *settlementRows = nullptr;
};

// A default VAT deal being chosen for a document that names none.
struct DealChoice {
    DocKind kind = DocKind::Order;
    QDate date;
    qint64 partnerId = 0;
    QString country; // the partner's
};

// A draft about to be written, with its VAT entries and the member state of consumption its save gave for OSS.
struct DraftChange {
    const QString &typeCode;
    Document &doc;
    QList<VatEntry> &entries;
    const QString &ossCountry;
};

// One effect: each hook is optional. The hooks that write run inside the caller's transaction and throw
// DbError with the refusal.
struct PostingEffect {
    // The default deal code as the effect changes it.
    QString (*defaultDeal)(const PostingContext &, const DealChoice &, const QString &code) = nullptr;
    // The deductible share of input VAT in the year for deals with partial credit; empty when none is entered.
    std::optional<Decimal> (*creditShare)(const PostingContext &, int year) = nullptr;
    // The refusal of partial credit entering the year's returns; empty when it may.
    QString (*creditYearCheck)(const PostingContext &, int year) = nullptr;
    // Changes the journal lines and VAT entries of a draft before it is written; empty, or the refusal.
    QString (*draft)(const PostingContext &, DraftChange &) = nullptr;
    // Checks the journal lines a stored draft is saved with again, before they replace its stored lines, and keeps
    // what the effect wrote of those lines in step; `lineSources` names the stored line each new one stands for
    // (none: the line of its number). Empty, or the refusal.
    QString (*rewrite)(const PostingContext &, const Document &draft, const QList<int> &lineSources) = nullptr;
    // The refusal of posting the document; empty when the effect allows it.
    QString (*check)(const PostingContext &, const Document &) = nullptr;
    // Writes what posting the document means for the effect.
    void (*post)(const PostingContext &, const Document &) = nullptr;
    // Writes what follows the document once it is posted and numbered: documents of its own that come after it.
    void (*posted)(const PostingContext &, const Document &) = nullptr;
    // The refusal of reversing the posted source document; empty when the effect allows it.
    QString (*reversalCheck)(const PostingContext &, const Document &source) = nullptr;
    // Counters the effect of the source document in its reversal dated date.
    void (*reverse)(const PostingContext &, qint64 sourceId, qint64 reversalId, const QDate &date) = nullptr;
    // Takes back what a credit note of lines returns of the invoice.
    void (*returnLines)(const PostingContext &, const Document &note, qint64 invoiceId) = nullptr;
    // Writes what a note to the invoice means for the effect: a credit or debit note of lines, issued or received,
    // with its lines and VAT entries written, before it is posted.
    void (*note)(const PostingContext &, qint64 noteId, qint64 invoiceId) = nullptr;
    // Takes back what the draft wrote for the effect, before the draft is deleted.
    void (*discard)(const PostingContext &, const Document &draft) = nullptr;
};

// The hooks of every effect, in the order of the list.
namespace postingeffects {

QString defaultDeal(const PostingContext &context, const DealChoice &choice, const QString &code);
std::optional<Decimal> creditShare(const PostingContext &context, int year);
QString creditYearCheck(const PostingContext &context, int year);
QString draft(const PostingContext &context, DraftChange &change);
QString rewrite(const PostingContext &context, const Document &draft, const QList<int> &lineSources);
QString check(const PostingContext &context, const Document &doc);
void post(const PostingContext &context, const Document &doc);
void posted(const PostingContext &context, const Document &doc);
QString reversalCheck(const PostingContext &context, const Document &source);
void reverse(const PostingContext &context, qint64 sourceId, qint64 reversalId, const QDate &date);
void returnLines(const PostingContext &context, const Document &note, qint64 invoiceId);
void note(const PostingContext &context, qint64 noteId, qint64 invoiceId);
void discard(const PostingContext &context, const Document &draft);

} // namespace postingeffects

} // namespace tuvel
