#pragma once

// What the ribbon needs to know about the selected document.

#include <QString>

namespace tuvel {
class Database;
}

struct SelectionFacts {
    bool exists = false;
    bool draft = false;     // not posted
    bool canStorno = false; // posted, no reversal itself, not reversed yet
    bool canClone = false;  // clonable() (core/clonable.h)
    bool sale = false;
    bool einvoice = false; // a posted, unreversed sales invoice or note: exported as UBL
    bool purchaseInvoice = false; // a purchase invoice or protocol, to which a supplier's note may come
    QString reference;
};

// The facts of one document; `exists` is false when it is gone or cannot be read.
SelectionFacts selectionFacts(const tuvel::Database &db, qint64 documentId);
