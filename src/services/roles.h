#pragma once

#include "core/database.h"

#include <QString>

namespace tuvel {

// The custom roles of a company file; the built-in roles are never changed.
class RoleService {
public:
    RoleService(const Database &db, QString user);

    // A new role with the rights of `copyFrom` (may be empty); its code goes to `code` on success.
    OpResult create(const QString &name, const QString &note, const QString &copyFrom, QString *code = nullptr) const;
    OpResult rename(const QString &code, const QString &name, const QString &note) const;
    OpResult remove(const QString &code) const;
    OpResult setRight(const QString &code, const QString &right, bool granted) const;

private:
    const Database &db_;
    QString user_;
};

} // namespace tuvel
