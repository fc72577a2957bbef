#pragma once

// The partner a line of a table names by its name or EIK, as the journal and the opening imports read it.

#include "core/database.h"

#include <QHash>
#include <QString>

#include <optional>

namespace tuvel {

class LinePartners {
public:
    explicit LinePartners(const Database &db)
        : db_(db)
    {
    }

    // Why a line naming a person whose data are erased here is refused.
    static const QString ErasedRefusal;

    // The live card whose name (in any case) or EIK the text is; 0 otherwise, with the reason in *refusal: a text
    // naming a person whose data are erased here, or a name an erasure gives, takes no card, the erased one least.
    // The cards are read at the first call.
    qint64 find(const QString &text, QString *refusal);

private:
    bool erasedHere(const QString &text) const;

    const Database &db_;
    std::optional<QHash<QString, qint64>> cards_;
};

} // namespace tuvel
