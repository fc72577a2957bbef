#pragma once

// Whether a document may be cloned: a storno or a credit note, of a whole invoice or of its lines, takes back what
// one document did and is never copied.

#include "core/doctypes.h"

#include <QString>

namespace tuvel {

inline bool clonable(const QString &typeCode, qint64 stornoOf)
{
    return stornoOf == 0 && typeCode != doctype::CreditNote;
}

} // namespace tuvel
