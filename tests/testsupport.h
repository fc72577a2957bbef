#pragma once

// Small helpers shared by the test executables.

#include "core/database.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace tuvel::test {

// A fresh, fully migrated company file in a temporary folder.
struct TempCompany {
    QTemporaryDir dir;
    std::unique_ptr<Database> db;

    TempCompany()
    {
        db = Database::open(dir.filePath(QStringLiteral("company.orx")));
    }
    QString path() const { return dir.filePath(QStringLiteral("company.orx")); }
};

// Runs `f` and returns the DbError message it threw, or an empty text.
template <typename F>
QString errorOf(F &&f)
{
    try {
        f();
    } catch (const DbError &e) {
        return e.message;
    }
    return {};
}

} // namespace tuvel::test
