#pragma once

// Two small nomenclatures of a company: its objects (offices, shops, warehouses, sites) and units of measure.

#include "core/costsets.h"
#include "core/database.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace tuvel {

struct CompanyObject {
    qint64 id = 0;
    QString code;
    QString name;
    QString kind = objectkind::Office; // one of objectkind::all()
    QString address;
    bool active = true;
};

class ObjectService {
public:
    ObjectService(const Database &db, QString user);

    // The title of a kind key (objectkind::title); any other text unchanged.
    static QString kindTitle(const QString &kind);

    // Adds (id less than 1) or changes an object; result id the object's id.
    OpResult save(const CompanyObject &object) const;
    // All objects, active ones first, each group by code.
    QList<CompanyObject> objects() const;
    std::optional<CompanyObject> object(qint64 id) const;

private:
    const Database &db_;
    QString user_;
};

struct Unit {
    QString code;
    QString name;
    bool active = true;
};

class UnitService {
public:
    UnitService(const Database &db, QString user);

    // Adds a unit (isNew) or changes the name and active flag of an existing one; result id 0.
    OpResult save(const Unit &unit, bool isNew) const;
    // All units or the active ones, in the order they were added.
    QList<Unit> units(bool activeOnly) const;

private:
    const Database &db_;
    QString user_;
};

} // namespace tuvel
