#pragma once

// What the settlements' two files share: the key of an item and the documents whose rows count.

#include <QString>

namespace tuvel::settlementsql {

// "doc:" and the invoice's id, or "item:" and the opening item's id.
QString keyOf(qint64 invoiceDocId, qint64 openItemId);

// A payment or revaluation document that counts: posted and not reversed. Binds docstatus::Posted.
extern const QString Effective;

// The posted credit notes of the invoice d that stand, of chosen lines and of the whole, each counted as `amount`
// (an expression over the note aliased c): the constants written in, so it binds nothing.
QString creditNotesOf(const QString &amount);

// Whether the document of `alias` is a debit note, issued or received, or the protocol of a supplier's debit note
// to a protocol: the constants written in.
QString debitNoteIn(const QString &alias);

} // namespace tuvel::settlementsql
