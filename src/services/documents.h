#pragma once

// The document service: the road of every document into the books. Its members live in documents.cpp
// (shared checks, clone, delete), documentsaving.cpp, documentlines.cpp, documentposting.cpp, documentnotes.cpp
// and receivednotes.cpp; what a document does to other services' books goes through postingeffects.h.

#include "core/access.h"
#include "core/database.h"
#include "core/document.h"
#include "core/documentrepository.h"
#include "core/posting.h"
#include "services/analytics.h"
#include "services/settlements.h"
#include "services/vat.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <QByteArrayView>

#include <functional>
#include <optional>
#include <utility>

namespace tuvel {

// The lines a reversal of the type writes to take `lines` back: a storno the company's way, the sides swapped by
// reverse entry or the amounts red; any other reversal (a whole credit note) red.
QList<EntryLine> takenBackLines(const Database &db, const QString &reversalType, const QList<EntryLine> &lines);
// The lines the reversal `reversalId` writes of those it worked out anew (the value its goods hold now), `lines`
// each written as the move back it makes, positive on the sides it moves to. A red storno, and a whole credit note,
// writes each on the sides of its own line on the same two accounts (that of the item first), so it reads as its
// copy there, the amount negated where those sides are the other way; with no such line, on the sides of the move
// it takes back, red. A storno by reverse entry, and a document that takes nothing back, as they are.
QList<EntryLine> workedOutLines(const Database &db, qint64 reversalId, const QList<EntryLine> &lines);

// What a copy of a document is made for: to enter the document again, or as a template's draft.
enum class CopyFor { Entry, Template };

// What an entry form or a generating service hands to the document service for one document.
struct DocumentInput {
    qint64 id = 0; // 0 or less: a new document, else the draft to overwrite
    QString typeCode;
    QDate date;
    QString number; // for types not numbered automatically; trimmed on saving
    qint64 partnerId = 0;
    QString partnerLabel; // counterparty text of a document without partner
    QString basis;
    qint64 rangeId = 0; // number range; 0 or less: the type's default series
    QString deal;       // VAT deal of the whole document; empty: automatic
    // The member state of consumption of a sale under OSS, which only the OSS sale gives; empty for another document.
    QString ossCountry;
    QDate dueDate;
    EntryLine line;       // template of the analytic fields spread over the journal lines
    QList<DocLine> lines; // goods and service lines (invoice kinds only)
    DocExtras extras;
    PostingInput posting; // the single-amount part
    // Open items settled by the journal lines (1-based line numbers).
    QList<SettlementInput> settlements;
    // A draft's journal lines saved again (saveLines): for each line given, the 1-based number of the stored line it
    // stands for, 0 for a line new (see followedLine); the files on the stored lines follow by it. Empty: each
    // keeps the files of its number.
    QList<int> lineSources;
    // The items of those rows as the caller read them inside the save's transaction, by key; the save takes them
    // as read instead of reading them again. Empty: the save reads them.
    SettlementService::ReadItems readItems;
};

// What a save has just written or read of the draft it posts, so that the posting does not read it again.
struct SavedDraft {
    std::optional<qint64> rangeId;                     // the number range; 0 or less: the type's default series
    std::optional<QList<VatEntry>> vatEntries;         // all the draft's VAT entries
    bool unsettled = false;                            // a new draft that settles nothing
    SettlementService::ReadItems *readItems = nullptr; // the items its settlement rows settle
    // Its settlement rows as the save stored and checked them against its lines; none: read and checked again.
    const QList<SettlementInput> *settlementRows = nullptr;
};

// What a save has written, as the books now hold it: the result, and for the form that saved it the document's
// reference ("ФА 42"; the type alone while it has no number), its date and whether it is posted.
struct SavedDocument : OpResult {
    SavedDocument(OpResult result = {}) : OpResult(std::move(result)) {}

    QString reference;
    QDate date;
    bool posted = false;
    // What the user should know of the saved document though it is no refusal; empty when nothing.
    QString note;
};

// A supplier's credit or debit note to a purchase invoice, entered by the change of its tax base.
struct ReceivedNote {
    bool credit = true; // a credit note lowers the base, a debit note raises it
    QString number;     // the supplier's
    QDate issued;       // the note's own date
    QDate received;     // the day it came: the document's date, whose month takes its VAT
    Money base;         // by how much the base changes, positive; in the invoice's currency
    Decimal rate{20'000'000};
    QString account;    // of the base; empty: the invoice's
    QString reason;
    // The asset of the register the note belongs to, when its account is one of assets (AssetLife::noteTarget): 0 for
    // the only one the purchase may have brought, AssetLife::NoAsset for none.
    qint64 asset = 0;
};

class DocumentService {
public:
    // What building the goods lines of an invoice gives.
    struct BuiltLines {
        QList<EntryLine> entryLines;
        std::optional<Money> vatBase;
        std::optional<Money> vatAmount;
        std::optional<Decimal> vatRate;
        Money deductibleVat; // the deductible parts travel in the VAT entries
        Money total;
        Money fxTotal; // left to the caller
        QString error; // when set, nothing else is to be used
        QList<DocLine> docLines;
        QList<VatEntry> vatEntries;
        Money fxBase;
        Money fxVat;
    };

    DocumentService(const Database &database, QString user, PostingAccounts accounts);

    const Database &database;
    QString user;
    // When set, the rights of every check of the service instead of those of the document's type and kind.
    std::optional<rights::EntryRights> guard;
    // Set by a caller that saves lines inside its own transaction and rolls that back whenever the save is
    // refused: saveLines then opens no savepoint, under which SQLite would journal every page it writes again.
    bool inCallersTransaction = false;
    // The refusals (empty: open) of the months whose drafts saveLines has checked inside the caller's
    // transaction: drafts close no month and no year, so each month of a file of drafts is checked once.
    QHash<qint32, QString> checkedMonths;
    // The characters a caller adds to the basis it was given (an import's reference of the source document before
    // the file's text), which the basis's bound does not count.
    qsizetype basisAdded = 0;
    // Set by the cash VAT regime, which stornoes its protocols only with the payment or invoice they belong to: the
    // storno of such a protocol by any other service is refused.
    bool withItsSource = false;
    // Set by a service that posts a document it worked out itself right after saving it as a draft (the cash VAT
    // regime's protocols, with the payment, invoice or storno they come from; a receivable's write-off): the rule
    // that who entered a document does not post it is not its, as for saveLines with post.
    bool postsWithItsSource = false;
    // Set by a service whose lines of an item without a quantity change only the value of its stock (a production
    // order's close, the parts of a change of value passed on): an account that requires a quantity on every line
    // does not ask it of them on these sides, as it still does of lines keyed by hand and of their other sides.
    QList<ValueOnlySide> valueOnlySides;
    DocumentRepository repository;
    PostingEngine engine;

    // The completed lines, journal lines with the VAT split, VAT entries and totals of an invoice's
    // goods lines; reads the company file and writes nothing. negate turns the quantities (credit notes).
    BuiltLines buildLines(const DocumentInput &input, DocKind kind, bool negate) const;

    // The journal lines and totals a save would give, and into `deals` the codes of the VAT deals it would take;
    // writes nothing.
    PostingResult preview(const DocumentInput &input, QStringList *deals = nullptr) const;
    // Validates and writes the draft in one transaction; with post, posts it in the same transaction.
    SavedDocument save(const DocumentInput &input, bool post);
    // Saves (and posts) a document of an automatically numbered type from journal lines the caller built.
    SavedDocument saveLines(const DocumentInput &input, const QList<EntryLine> &lines, bool post);
    // Posts a saved draft: its final number, the tax period of its VAT entries, its stock moves.
    OpResult post(qint64 documentId);
    // The same for a draft the caller has just made to post it (a run's document): who entered it being refused its
    // posting is told to save it as a draft instead, as from a form.
    OpResult postMade(qint64 documentId);
    // The posting inside the caller's transaction: the number the document is posted under; throws DbError with
    // the refusal.
    QString postInTransaction(const Document &doc, const DocType &type, const SavedDraft &saved = {});
    // Reverses a posted document with a posted "СТ" dated date: red storno or reverse entry by the setting
    // "storno_reverse", its VAT entries negated and its stock moves countered. A revaluation is reversed on its
    // own day only.
    OpResult storno(qint64 documentId, const QDate &date);
    // The refusal storno would give on any date, read without writing: asked before the date is. A revaluation,
    // reversed on its own day alone, is refused while that day's period is closed.
    QString stornoRefusal(qint64 documentId) const;
    // The day the storno asked for on `day` is proposed with: never before the document, a year's close is
    // reversed within the year it opens again, so a day outside that takes the close's own, and a revaluation of
    // currency positions on its own day; otherwise `day`.
    QDate stornoDay(qint64 documentId, const QDate &day) const;
    // A full credit note "КИ" to a posted sales invoice, numbered in the invoices' series, for the reason given.
    // Payments of the invoice stay: what was paid becomes the partner's credit on the invoice's item.
    OpResult creditNote(qint64 invoiceId, const QDate &date, const QString &reason);
    // The refusal creditNote would give dated date, read without writing; empty when it would issue the note.
    QString creditNoteRefusal(qint64 invoiceId, const QDate &date) const;
    // How creditNote dated date would go, found by issuing it in a transaction that is then rolled back, so that
    // what decides it decides: the refusal it would give, else its ledger code, the month of its entries and
    // whether they all enter the month's return (no code when it gets no VAT entry).
    struct NoteLedger {
        QString refusal;
        QString docCode;
        QString period; // "2026-03"
        bool inReturn = false;
    };
    NoteLedger creditNoteLedger(qint64 invoiceId, const QDate &date);
    // A note to a posted sales invoice for the chosen lines (quantities positive), numbered and posted at once.
    // `invoiceLines` names, for each line in turn, the invoice's line (numbered from 1) whose goods it returns or
    // adds to; 0, or no number, where it names none.
    OpResult creditNoteLines(qint64 invoiceId, const QDate &date, const QList<DocLine> &lines, const QString &reason,
                             const QList<int> &invoiceLines = {});
    OpResult debitNoteLines(qint64 invoiceId, const QDate &date, const QList<DocLine> &lines, const QString &reason,
                            const QList<int> &invoiceLines = {});
    OpResult noteLines(const QString &typeCode, qint64 invoiceId, const QDate &date, const QList<DocLine> &lines,
                       const QString &reason, const QList<int> &invoiceLines = {});
    // A supplier's note to a posted purchase invoice ("ПКИ", "ПДИ"), under the supplier's number, posted at once:
    // its VAT in the month it came (a debit note in the next open one after a filed month; a credit note, which lowers
    // the credit, is refused there), in the purchase ledger as a credit ("03") or debit note ("02") of its own date;
    // on goods taken in it changes their value (receivednotes.cpp).
    OpResult receivedNote(qint64 invoiceId, const ReceivedNote &note);
    // What remains of a posted invoice after its posted notes; 0 for an unknown id.
    Money invoiceBalance(qint64 invoiceId) const;
    // The same in the currency of an invoice in a foreign currency, in which its notes are; in euro otherwise.
    Money invoiceBalanceInItsCurrency(qint64 invoiceId) const;
    // Copies a document as a new draft dated date. A copy entered again of a reversed payment settles again what it
    // settled; a template's copy is a pattern, which settles nothing.
    OpResult clone(qint64 documentId, const QDate &date, CopyFor purpose = CopyFor::Entry);
    // Deletes a draft; a posted document is reversed instead.
    OpResult deleteDraft(qint64 documentId);
    OpResult setPaid(qint64 documentId, bool paid);
    // The VAT entries of the source written as the target's, in the period of date; negate turns their signs.
    void copyVatEntries(qint64 sourceId, qint64 targetId, const QDate &date, bool negate) const;

    // Empty, or the refusal of the rule that who entered a document does not post it.
    QString fourEyesError(qint64 documentId) const;
    // The same for a document being made, with the advice to save it as a draft for another user to post.
    QString fourEyesDraftError(qint64 documentId) const;

    // Applies the VAT deal to the single-amount part of an invoice; empty, or the refusal.
    QString applyVatDeal(const DocumentInput &input, const QString &kindKey, PostingInput &posting,
                         QString *dealCode) const;
    // Gives the partner lines of a document in a foreign currency their share of the currency total.
    static void markCurrency(Document &doc);
    // The partner of each settled open item goes to the journal line that pays it; throws DbError. The items
    // read are kept in readItems.
    void assignSettlementPartners(QList<EntryLine> &lines, const QList<SettlementInput> &settlements,
                                  SettlementService::ReadItems &readItems) const;

    // The right the operation on the document takes; empty for no such document.
    QString rightFor(qint64 documentId, rights::DocumentOp op) const;
    // Empty when the user holds the document right for the operation.
    QString deny(const QString &typeCode, const QString &kindKey, rights::DocumentOp op) const;
    // Empty, or the refusal of an invalid date, a date in a closed month or in a year closed by a closing entry other
    // than the one of id exceptClosing.
    QString checkDate(const QDate &date, qint64 exceptClosing = 0) const;
    // Whether numbers of documents not numbered automatically are checked for duplicates.
    bool duplicatesChecked() const;
    // The refusal of a second protocol for the same supplier's invoice, whose protocols' bases begin with `named`
    // (DocumentRepository::protocolNames), as a purchase invoice's number is refused; empty otherwise.
    QString protocolRepeat(qint64 partnerId, const QString &named) const;
    // Records the service's user as the creator of the document.
    void stampCreator(qint64 documentId) const;

    // ---- Reading the journal (documentjournal.cpp)

    // Where a step of the journal starts: from the date `lower` (never before the range's start), after the
    // document (`after`, `afterId`) the previous step ended with, up to the date `to` (empty: no end).
    struct JournalStep {
        QString lower;
        QString after;
        qint64 afterId = 0;
        QString to;
    };
    // A document of the journal as read; its texts are the stored UTF-8 bytes, valid only during the call.
    struct JournalDocument {
        qint64 id = 0;
        QByteArrayView type;
        QByteArrayView number;
        QByteArrayView date; // "yyyy-MM-dd"
        QByteArrayView partner; // the partner's name, else the document's partner text, else empty
        QByteArrayView basis;
        bool posted = false;
        qint64 stornoOf = 0;
        bool hasStorno = false; // a document reverses it
        bool credited = false;  // the document that reverses it is a credit note of the whole
        bool related = false;   // it names another document by related_doc_id (a note its invoice)
        std::optional<qint64> total; // in cents, VAT included; none: the sum of its lines
        QByteArrayView createdBy;
        QByteArrayView postedBy;
    };
    // A journal line of a document read by a step; texts as in JournalDocument.
    struct JournalLine {
        qint64 documentId = 0;
        QByteArrayView debit;
        QByteArrayView credit;
        qint64 amount = 0; // cents
        QByteArrayView note;
    };

    // How many documents are dated from `from` to `to` (empty: no end), and whether there is any.
    qint64 journalCount(const QString &from, const QString &to) const;
    bool journalHasAny(const QString &from, const QString &to) const;
    // The first `limit` documents of the step in the journal's order (date, id), one by one.
    void journalDocuments(const JournalStep &step, int limit,
                          const std::function<void(const JournalDocument &)> &document) const;
    // The lines of the step's documents up to its last one (`lastDate`, `lastId`), in the journal's order and
    // by line number.
    void journalLines(const JournalStep &step, const QString &lastDate, qint64 lastId,
                      const std::function<void(const JournalLine &)> &line) const;
    // The id of a document's journal line (numbered from 1); 0 when it has none.
    qint64 entryId(qint64 documentId, int lineNo) const;
    // The dates of the documents that the journal's search text matches (`DocumentQuery`), dated before `from` or
    // after `to`: the latest first, at most `limit`. None for a text that names its own period or searches nothing.
    QList<QDate> journalDatesOutside(const QString &search, const QDate &from, const QDate &to, int limit) const;

    // ---- The invoice lists' search (documentjournal.cpp)

    // Whether the text is in the invoice's partner, basis, number, type code, reference or date (dd.MM.yyyy), in any
    // case.
    static bool invoiceMatches(const Document &doc, const QString &search);
    // The dates of the invoices (documents with a VAT base) of the kinds that the search matches, dated before
    // `from` or after `to`: the latest first, at most `limit`.
    QList<QDate> invoiceDatesOutside(const QList<DocKind> &kinds, const QString &search, const QDate &from,
                                     const QDate &to, int limit) const;

private:
    // post, and postMade when `made`.
    OpResult postDraft(qint64 documentId, bool made);
};

} // namespace tuvel
