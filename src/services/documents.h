#pragma once

// The document service: the road of every document into the books.

#include "core/database.h"
#include "core/document.h"
#include "core/documentrepository.h"
#include "core/posting.h"
#include "services/vat.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace tuvel {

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
    QDate dueDate;
    EntryLine line;       // template of the analytic fields spread over the journal lines
    QList<DocLine> lines; // goods and service lines (invoice kinds only)
    DocExtras extras;
    PostingInput posting; // the single-amount part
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
    // When set, they replace the module and the operation of every right check of the service.
    QString rightModule;
    QString rightOperation;
    DocumentRepository repository;
    PostingEngine engine;

    // The completed lines, journal lines with the VAT split, VAT entries and totals of an invoice's
    // goods lines; reads the company file and writes nothing. negate turns the quantities (credit notes).
    BuiltLines buildLines(const DocumentInput &input, DocKind kind, bool negate) const;

    // Empty when the user holds the document right for the operation ("enter", "post", "delete").
    QString deny(const QString &typeCode, const QString &kindKey, const QString &operation) const;
    // Empty, or the refusal of an invalid date or a date in a closed month.
    QString checkDate(const QDate &date) const;
    // Whether numbers of documents not numbered automatically are checked for duplicates.
    bool duplicatesChecked() const;
    // Records the service's user as the creator of the document.
    void stampCreator(qint64 documentId) const;
};

} // namespace tuvel
