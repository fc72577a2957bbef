#pragma once

// The goods lines a document stands on. A document without lines of its own that takes another back (a storno, the
// credit note of a whole invoice) stands on the lines of what it takes back, negated, and on that one's source's
// when it has none either: a whole credit note reads as a note of all its invoice's lines, its storno as the
// invoice again, the storno of a note of lines as that note negated.

#include "core/document.h"

#include <QList>
#include <QString>

namespace tuvel {
class Database;
}

namespace tuvel::goodslines {

// The table `source (document_id, source_id, sign)` of a WITH RECURSIVE clause: for each document whose id the
// select `documents` gives, the documents whose lines it may stand on with their sign (1 or -1): itself, and while
// one has no lines of its own, the one it takes back. Joined to `document_lines` on `source_id`, it gives each
// document its lines, their quantities and amounts to be multiplied by `sign`. The select's values come first.
QString sources(const QString &documents);

// The lines the document stands on: its own, else those it takes back with their quantities and amounts (base and
// VAT in the euro and in the currency) negated where it counts them so, the price of one unit kept; none when
// neither has any.
QList<DocLine> of(const Database &db, const Document &doc);

} // namespace tuvel::goodslines
