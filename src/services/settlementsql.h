#pragma once

// What the settlements' two files share: the key of an item and the documents whose rows count.

#include <QString>

namespace tuvel::settlementsql {

// "doc:" and the invoice's id, or "item:" and the opening item's id.
QString keyOf(qint64 invoiceDocId, qint64 openItemId);

// A payment or revaluation document that counts: posted and not reversed. Binds docstatus::Posted.
extern const QString Effective;

} // namespace tuvel::settlementsql
