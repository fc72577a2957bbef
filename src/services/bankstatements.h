#pragma once

// The documents that stand for an imported bank statement. The import's document is the statement's; once it is
// reversed, a copy of it, or the file imported again, takes its place. The row of `bank_statements` names the one
// that stands; `bank_statement_documents` keeps each that has stood, so that another standing one takes the row
// when the row's own is reversed or its draft deleted.

#include "core/database.h"
#include "core/money.h"
#include "services/bankfiles.h"

#include <QDate>
#include <QString>

namespace tuvel::bankstatement {

// Records the document as standing for the statement of the file (its IBAN and reference).
void record(const Database &db, const QString &iban, const QString &reference, qint64 documentId);
// The copy of a reversed document made: the copy stands for the same statement, and takes the row unless another
// of its documents stands.
void copied(const Database &db, qint64 sourceId, qint64 copyId);
// The document is reversed or its draft is being deleted: another of the statement's documents that stands takes
// the row, a posted one first.
void leaving(const Database &db, qint64 documentId);

// The balance of the account in the books at the end of the day, without the movements of the file's (its IBAN and
// reference) documents reversed since and of their reversal: what the bank held before the file booked again.
Money heldAt(const Database &db, const QString &account, const QDate &day, const QString &iban,
             const QString &reference);

// The movements on the account of its statements dated on the day or before whose documents are still drafts: what
// the bank holds and the books do not yet.
Money draftMoves(const Database &db, const QString &account, const QDate &day);

// The closing of a statement that gives none: its opening, else the books on its day without this file's earlier
// import reversed since, with the movements of the account's statements still in draft (in no ledger yet) and, while
// the year's openings are not carried, the account's balance at the end of the year before; with its movements
// (credits less debits).
Money closingWithout(const Database &db, const QString &account, const BankStatement &statement, Money movements);

} // namespace tuvel::bankstatement
