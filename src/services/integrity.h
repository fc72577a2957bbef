#pragma once

// The consistency checks of a company file, and the repairs of the three faults that can be mended without
// touching posted documents: number series, missing periods and changes left without an audit record.

#include "core/database.h"

#include <QList>
#include <QString>

namespace tuvel {

struct IntegrityCheck {
    QString title; // the fact the check verifies
    bool ok = false;
    QString detail;
    QString repairKey; // "series", "periods", "pending" or empty
};

class IntegrityService {
public:
    explicit IntegrityService(const Database &db) : db_(db) {}

    // The eleven checks in their fixed order; a storage error ends the run.
    QList<IntegrityCheck> run() const;
    bool allOk() const;
    // Mends what the check of the key found, as the user; right "admin.settings".
    OpResult repair(const QString &key, const QString &user) const;

private:
    const Database &db_;
};

} // namespace tuvel
