#pragma once

// What the source files of the warehousing service share.

#include "chart.h"
#include "core/database.h"

#include <QString>

namespace tuvel::warehousing {

// A move (alias m) or value change (alias a) counts without a document or with a posted one: each binds
// docstatus::Posted at its place among the statement's values.
inline const QString Live = QStringLiteral(
    "(m.document_id IS NULL OR EXISTS (SELECT 1 FROM documents d WHERE d.id = m.document_id AND d.status = ?))");
inline const QString LiveAdj = QStringLiteral(
    "(a.document_id IS NULL OR EXISTS (SELECT 1 FROM documents d WHERE d.id = a.document_id AND d.status = ?))");

// The notes of a stock count's shortage and surplus, before the item's name: what tells a count's move, whose
// quantity is the book's less what was counted, from a shortage or surplus keyed by hand.
inline const QString CountShortageNote = QStringLiteral("Липса при инвентаризация: ");
inline const QString CountSurplusNote = QStringLiteral("Излишък при инвентаризация: ");
// After the item's name, the note of a count of every lot of an item kept by lot: its moves carry the lots the
// shortage was taken from, yet it weighed them all.
inline const QString CountAllLotsNote = QStringLiteral(" (всички партиди)");

// A free text as stored: trimmed, inner runs of blanks made one, never null.
inline QString text(const QString &input)
{
    const QString t = input.simplified();
    return t.isNull() ? QStringLiteral("") : t;
}

inline bool warehouseExists(const Database &db, qint64 id)
{
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM warehouses WHERE id = ? AND active = 1)"), {id})
        .toBool();
}

inline bool postable(const Database &db, const QString &code)
{
    return accountExists(db, code, AccountScope::Postable);
}

} // namespace tuvel::warehousing
