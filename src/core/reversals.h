#pragma once

// SQL of what reverses a document, for the queries over `documents`. A storno ("СТ") reverses the document it names
// by `storno_of`, and so does the credit note of a whole invoice ("КИ"). A storno is never reversed; a whole credit
// note is, by its storno, which brings its invoice back as it was. So a reversal stands while nothing reverses it
// in turn, and a document is reversed while a reversal of it stands: a reader asks these, never `storno_of` alone.
// `id` is the expression of the document's id in the caller's query ("d.id", "t.document_id", "?1"), which a condition
// may repeat; the conditions name their own rows (`rv`, `rvs`, ...).

#include <QString>

namespace tuvel::reversal {

// A reversal of the document stands.
QString reversed(const QString &id);
// No reversal of the document stands.
QString notReversed(const QString &id);
// The row `alias` of documents is a draft, or posted with no reversal of it standing: what a run made for a month
// and still stands for it.
QString live(const QString &alias);
// No reversal of the document stands on the date `date` (an SQL expression of an ISO date): a reversal dated later
// does not count, and one reversed in turn only later still stands.
QString notReversedBy(const QString &id, const QString &date);
// The type code of the reversal of the document that stands (a scalar subquery); NULL when none does. With a date
// `by` (an SQL expression of an ISO date), as it stands on that date, as `notReversedBy` reads it.
QString standingType(const QString &id, const QString &by = {});
// The id of the reversal of the document that stands (a scalar subquery); NULL when none does. With a date `by`, as
// it stands on that date.
QString standingId(const QString &id, const QString &by = {});
// The reversal of the document that stands as the table `alias` of a LEFT JOIN, "documents alias ON …": its
// columns are NULL when none stands. At most one stands, so the join keeps one row a document.
QString standingJoin(const QString &alias, const QString &id);

// What the moves and changes a document made stand for. A reversal takes back the document it names; the storno of a
// reversal takes that reversal back and so puts its document back as it was: it counts as that document again.
// The document the document takes back (a scalar subquery): the one a storno or a whole credit note names; NULL for
// any other, and for the storno of a reversal.
QString takenBack(const QString &id);
// The document whose effect the document carries (a scalar): the document itself, or for the storno of a reversal
// the document that reversal took back.
QString countedAs(const QString &id);
// The ids of the documents that count as the document (a select): itself and the stornos of its reversals.
QString countingAs(const QString &id);
// The document the document counts as, where the reversals of a document are read as that document (a scalar): the
// one it takes back, for the storno of a reversal the document that reversal took back, for any other itself.
QString countedDocument(const QString &id);

// The lines of a reversal, on the row `alias` of `ledger_lines`. A reversal writes the lines of what it takes back in
// their order: a red storno with the same sides and the amounts negated, a storno by reverse entry ("storno_reverse")
// with the sides swapped, or, of a red line, with the same sides and the amount made positive.
// The id of the entry the line takes back (a scalar subquery): the one of the same number in the document its
// document reverses, the storno of a reversal's in that reversal; past those, the line of a stock document the
// reversed document's spread made that it copies, red or by reverse entry; NULL for a line of any other document.
QString takenBackEntry(const QString &alias);
// The debit code, the credit code and the amount of the line as it counts: a line of a storno by reverse entry on the
// sides swapped, the storno of a whole credit note's too, stands on the sides of the entry it takes back, its amount
// negated there, as a red storno's does; any other as it is. Its quantity and its currency amount go with its amount.
struct CountedLine {
    QString debit;
    QString credit;
    QString amount;
    QString quantity;
    QString fxAmount;
};
CountedLine countedLine(const QString &alias);

} // namespace tuvel::reversal
