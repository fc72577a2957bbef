#pragma once

// What the source files of the document service share; not for use outside them.

#include "core/dockinds.h"
#include "services/documents.h"
#include "services/postingeffects.h"

#include <QString>

#include <optional>

namespace tuvel::documentparts {

inline const QString UnknownType = QStringLiteral("Непознат вид документ.");
inline const QString DuplicateNumber = QStringLiteral("Вече има фактура с този номер от същия доставчик.");
inline const QString NoNumber = QStringLiteral("Въведете номер на документа.");
inline const QString NoDocument = QStringLiteral("Документът не съществува.");
// A failure of the arithmetic helpers: an amount beyond what a document can hold.
inline const QString TooLarge = QStringLiteral("Сумата е твърде голяма: най-много 99\u00A0999\u00A0999\u00A0999,99 EUR.");

inline PostingContext contextOf(const DocumentService &service)
{
    PostingContext context{service.database, service.user};
    context.withItsSource = service.withItsSource;
    return context;
}

// A foreign currency with a usable rate.
inline bool foreignAt(const DocExtras &extras)
{
    return extras.inCurrency() && extras.fxRate.micros >= 1;
}

// Who issues a document of the kind: the service's user for what the company issues itself (sales, notes,
// protocols); empty for a purchase, which its supplier issued, and for the program's own work.
inline QString issuerOf(const DocumentService &service, DocKind kind)
{
    const bool ours = kindHas(kind, &DocumentKind::issuedByCompany);
    return ours && service.user != access::System ? service.user : QString();
}

// The reference of a document with the number it is posted under.
QString postedReference(const Document &doc, const QString &number);

// The VAT period a document's entries fall in: a purchase's in the first month from its date's that is not filed,
// where posting puts it (and whose year's coefficient its partial credit takes); any other's in its date's month.
QString vatPeriodOf(const DocumentService &service, const QDate &date, const QString &dealSide);

// The VAT period of a reversal's entry (a storno, the credit note of the whole invoice): its date's month, or the
// later month the original's entry was declared in, so that it never takes back before what it reverses.
QString reversalPeriod(const QString &original, const QDate &date);

// The month, "MM.yyyy", that refuses a reversal of the entries on the date: its date's month or the reversal period
// of one of them, where filed; empty where there are no entries or neither is filed.
QString filedReversalMonth(const DocumentService &service, const QList<VatEntry> &entries, const QDate &date);

// Whether one of the entries is of a partial-credit deal, whose credit the coefficient of its period's year gives
// (at 1,00 too, where the entry stores no deductible part).
bool takesPartialCredit(const DocumentService &service, const QList<VatEntry> &entries);

// The deductible part of the goods lines of a deal and rate at a partial-credit coefficient: each line's share of
// its VAT rounded, summed.
Money deductibleOfLines(const QList<DocLine> &lines, const QString &dealCode, const Decimal &rate,
                        const Decimal &coefficient);

// The refusal of the entries' partial credit entering the period once its year's annual adjustment stands; empty
// when they take none or the year is open to it.
QString closedCreditYearRefusal(const DocumentService &service, const QList<VatEntry> &entries, const QString &period);

// Whether the entries lower the VAT credit: the credit of their purchase deals (an entry's deductible part, else its
// VAT where the deal gives credit) sums below zero. Such a document corrects the credit in the month of its date and
// never moves on to a later open one, as a purchase may.
bool lowersCredit(const DocumentService &service, const QList<VatEntry> &entries);

// Whether the entries are all of purchase deals, whose credit may be taken in a later open month.
bool purchaseOnly(const DocumentService &service, const QList<VatEntry> &entries);

// Whether the document with these entries keeps the month of its date: a purchase that lowers the credit, but for a
// protocol, whose tax and credit move together, and a storno, which keeps its original's rule.
bool staysInItsMonth(const DocumentService &service, const Document &doc, const QList<VatEntry> &entries);

// The refusal of a document that lowers the credit into the filed month of its date; of a supplier's note, or of
// the document by its type.
QString filedCreditRefusal(const QDate &date, bool note);
QString filedCreditRefusal(const Document &doc);

// The partner's country as its row holds it, 'BG' where it names none; empty for no partner.
QString partnerCountry(const DocumentService &service, qint64 partnerId);

// Why a document whose deals are of `side` cannot take the deal: a deal of both ledgers (the self-charged VAT of
// "ВОП" and "ОН") belongs to the protocol, whose VAT is charged and deducted at once; any other deal of another
// side, inactive or unknown, is simply not one to choose. Starts with a capital letter.
QString dealRefusal(const std::optional<VatDeal> &deal, const QString &side);

// Loads the document an operation acts on and checks the user's right for it; empty, or the refusal.
QString loadFor(const DocumentService &service, qint64 documentId, rights::DocumentOp operation,
                std::optional<Document> &doc, const QString &missing = NoDocument);

// As loadFor, for an operation on a draft in an open month: a posted document gets `postedRefusal`.
QString loadDraftFor(const DocumentService &service, qint64 documentId, rights::DocumentOp operation,
                     std::optional<Document> &doc, const QString &postedRefusal);

// The sales invoice a credit or debit note of lines names by `related_doc_id` (a copy of one among them); 0 for any
// other document.
qint64 notedInvoice(const Document &doc);

// What a note that names its invoice writes in the other domains as it is posted: the note's own effects and, for a
// credit note, what its lines give back of the invoice (goods, an order's quantities, impairments). A note issued
// from the invoice and the draft of one posted later write them alike.
void bookNote(const PostingContext &context, const Document &note, qint64 invoiceId);

// A credit note, issued or a supplier's, lowers what it is to: its total is below nought, the lines red as a note
// issued from its invoice holds them. Empty, or the refusal of one that adds to it.
QString creditNoteSignRefusal(const Document &note);

// What refuses the posting of a note that names its invoice (notedInvoice): the checks of a note issued from the
// invoice. Empty for any other document.
QString relatedNoteRefusal(const DocumentService &service, const Document &note);

} // namespace tuvel::documentparts
