#pragma once

// The quantities of an order that its final invoices and their credit notes of lines bill, written once they are
// posted, and what reads them.

#include "core/database.h"
#include "core/document.h"
#include "postingeffects.h"

#include <QString>

namespace tuvel::tradebilling {

// What the row `alias` of trade_invoice_lines bills (an SQL expression): only a credit note of lines gives back, below
// nought; a final invoice bills none below nought, whatever an older file keeps under it.
QString billedBy(const QString &alias);

// Whether the row `alias` of documents was billed after the note `noteId` (SQL expressions; `draft` stands for the
// draft status): still a draft, or posted after the note, as `postingorder` tells.
QString billedAfter(const QString &alias, const QString &noteId, const QString &draft);

// Writes what the posted final invoice bills of its order.
void billPosted(const PostingContext &context, const Document &doc);

// Writes what the credit note of lines to a final invoice gives back of its order.
void giveBack(const PostingContext &context, const Document &note, qint64 invoiceId);

// The refusal of the storno of a credit note of lines that would bill again past its order what it gave back and an
// invoice posted after it, or a draft, billed since; empty for any other document.
QString noteStornoRefusal(const Database &db, const Document &note);

// The refusal of the storno of the whole credit note of the final invoice when an invoice posted after it, or a
// draft, billed since the same quantities of the order past what it holds; empty while none does.
QString billedAgainRefusal(const Database &db, const Document &note, qint64 invoiceId);

// The storno of the whole credit note brings the final or advance invoice (`advance`) back onto its trade document:
// refused while the document is declined or cancelled, and while another document of its chain holds an invoice that
// stands (`TradeService::chainRefusal`); empty for an invoice of no trade document.
QString restoredChainRefusal(const Database &db, const Document &note, qint64 invoiceId, bool advance);

} // namespace tuvel::tradebilling
