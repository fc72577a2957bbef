#pragma once

// SQL of what reverses a document, for the queries over `documents`. A storno ("СТ") reverses the document it names
// by `storno_of`, and so does the credit note of a whole invoice ("КИ"). A storno is never reversed; a whole credit
// note is, by its storno, which brings its invoice back as it was. So a reversal stands while nothing reverses it
// in turn, and a document is reversed while a reversal of it stands: a reader asks these, never `storno_of` alone.
// `id` is the expression of the document's id in the caller's query ("d.id", "t.document_id"); the conditions
// name their own rows `rv` and `rvs`.

#include <QString>

namespace tuvel::reversal {

// A reversal of the document stands.
QString reversed(const QString &id);
// No reversal of the document stands.
QString notReversed(const QString &id);
// The type code of the reversal of the document that stands (a scalar subquery); NULL when none does.
QString standingType(const QString &id);

} // namespace tuvel::reversal
