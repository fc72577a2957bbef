#pragma once

// Document records: header, journal lines, goods lines, requisites and document types.

#include "core/doctypes.h"
#include "core/money.h"

#include <QDate>
#include <QList>
#include <QString>

#include <map>
#include <optional>

namespace tuvel {

enum class DocKind : qint32 {
    Sell = 0,
    Buy = 1,
    Vop = 2,
    Bank = 3,
    Cash = 4,
    Order = 5,
    Payroll = 6,
    Stock = 7,
};

// The kinds' keys, titles and traits are the rows of `documentKinds()` (core/dockinds.h), in this order.
// The key stored in `kind`; empty for a value outside the enumeration.
QString docKindKey(DocKind kind);
// Exact, case-sensitive match against the kinds' keys.
std::optional<DocKind> docKindFromKey(const QString &key);
// An invoice's kind: a partner, a VAT deal and goods lines.
bool isInvoiceKind(DocKind kind);
// The kind of a stored key the table does not place: no row describes it, so every reader refuses it.
inline constexpr DocKind UnplacedKind = static_cast<DocKind>(-1);
// The kind of a key read from the file: its enumerator, else `UnplacedKind`.
DocKind storedDocKind(const QString &key);

// One journal line: debit, credit, amount and optional analytics.
struct EntryLine {
    QString debit;
    QString credit;
    Money amount;
    QString note;
    qint64 partnerId = 0;
    Decimal quantity;
    QString unit;
    QString currency;
    Money fxAmount;
    Decimal fxRate;
    qint64 itemId = 0;
    qint64 employeeId = 0;
    // Dimension id to dimension value id.
    std::map<qint64, qint64> dims;

    friend bool operator==(const EntryLine &, const EntryLine &) = default;
};

// One goods or service line of a document entered line by line.
struct DocLine {
    qint64 itemId = 0;
    QString description;
    Decimal quantity{1'000'000};
    QString unit;
    Decimal price;
    Decimal discount;
    Decimal vatRate{20'000'000};
    QString dealCode;
    QString account;
    Money base;
    Money vat;
    Money fxBase;
    Money fxVat;
    // The advance invoice whose deduction a final invoice's draft made of the line; 0 for any other line.
    qint64 deductsDocId = 0;

    friend bool operator==(const DocLine &, const DocLine &) = default;
};

// The requisites of invoices and notes besides the header.
struct DocExtras {
    QDate taxEventDate;
    QString vatBasis;
    qint64 relatedDocId = 0;
    QString noteReason;
    QString place;
    QString paymentMethod;
    QString composer;
    QString recipient;
    QString currency;
    Decimal fxRate;
    Money fxBase;
    Money fxVat;
    bool cashVat = false;

    // A currency other than the euro.
    bool inCurrency() const;

    friend bool operator==(const DocExtras &, const DocExtras &) = default;
};

// One party of a document as its print names it.
struct DocParty {
    QString name;
    QString eik;
    QString vatNumber;
    QString address;
    QString city;           // the partner's
    QString country;        // the partner's ISO code as stored; empty when it has no card
    QString email;          // the partner's
    QString representative; // the company's
    QString iban;           // the company's account as stored; empty when it has none

    friend bool operator==(const DocParty &, const DocParty &) = default;
};

// The company and the partner of a document and the language of the partner's documents: as they were when the
// document was posted, or, for a draft or a document posted before they were kept, as they are now.
struct DocParties {
    DocParty company;
    DocParty partner;                        // the card, or only the name a document without a card carries
    QString language = doclanguage::Bulgarian; // as stored: English prints a sales invoice in both languages
    bool issued = false;                     // kept when the document was posted

    friend bool operator==(const DocParties &, const DocParties &) = default;
};

struct Document {
    qint64 id = 0;
    QString typeCode;
    DocKind kind = DocKind::Order;
    QString number;
    QDate date;
    qint64 partnerId = 0;
    QString partnerName;
    QString basis;
    bool posted = false;
    qint64 stornoOf = 0;    // the document this one reverses: a storno's, or a whole invoice's credit note's
    bool hasStorno = false; // a reversal of it stands (DocumentRepository::reversalType tells which)
    bool paid = false;
    QDate dueDate;
    std::optional<Money> vatBase;
    std::optional<Money> vatAmount;
    std::optional<Decimal> vatRate;
    QString createdBy;
    QString postedBy;
    QList<EntryLine> lines;
    QList<DocLine> docLines;
    DocExtras extras;

    // Sum of the journal line amounts.
    Money linesTotal() const;
    // VAT base plus VAT (the base alone for a self-charged VAT), else the lines total.
    Money total() const;
    // Total in the document currency; 0 for euro.
    Money fxTotal() const;
    // Type code and number without leading zeros, as "ФА 42".
    QString reference() const;
    // A storno, which nothing reverses; a credit note of a whole invoice names its invoice by `stornoOf` too.
    bool isStorno() const;
    bool isWholeCreditNote() const;
    // The invoice or protocol a note corrects: a note's of chosen lines, a whole credit note's; 0 for another.
    qint64 noteOf() const;

    friend bool operator==(const Document &, const Document &) = default;
};

// A row of `doc_types`.
struct DocType {
    QString code;
    QString name;
    QString kind;
    QString journal;
    QString numbering; // one of the docnumbering:: codes
    qint32 padWidth = 0;

    bool isAuto() const;

    friend bool operator==(const DocType &, const DocType &) = default;
};

// Printable title of a document type; the code itself when it has none.
QString documentTitle(const QString &typeCode);
// A document's reference by its type and number ("ФА 45"), a draft's, which has no number, its type with
// "(чернова)".
QString referenceOrDraft(const QString &typeCode, const QString &number);

// The number text of an automatically numbered document: the decimal number padded on the left
// with zeros to the width; a longer number is kept whole, a width of 0 pads nothing.
QString paddedNumber(qint64 number, qint32 padWidth);

// The number a draft's stored line takes among the lines written again in its place, `sources` naming for each of
// those, in order, the 1-based number of the stored line it stands for (0: a line new); 0 when the line is gone.
qint32 followedLine(const QList<int> &sources, qint64 storedNo);

// "yyyy-MM-dd"; empty for the invalid date.
QString isoDate(const QDate &date);
// Parses "yyyy-MM-dd"; the invalid date when the text does not match.
QDate fromIsoDate(const QString &text);

} // namespace tuvel
