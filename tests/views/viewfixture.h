#pragma once

// Building registered views over a small company file, and reading their cells.

#include "testsupport.h"

#include "views/registry.h"
#include "views/viewbuild.h"
#include "views/viewrows.h"

namespace tuvel::test {

inline QStringList texts(const views::Row &row)
{
    QStringList list;
    for (const views::Cell &c : row.cells)
        list.append(c.text);
    return list;
}

inline QStringList styles(const views::Row &row)
{
    QStringList list;
    for (const views::Cell &c : row.cells)
        list.append(c.style);
    return list;
}

inline QStringList buttons(const views::Table &table)
{
    QStringList list;
    for (const views::HeaderButton &b : table.buttons)
        list.append(b.label + QLatin1Char('=') + b.key + (b.primary ? QStringLiteral("!") : QString()));
    return list;
}

// The buttons' keys, "*" after the primary one's.
inline QStringList buttonKeys(const views::Table &table)
{
    QStringList list;
    for (const views::HeaderButton &b : table.buttons)
        list.append(b.key + (b.primary ? QStringLiteral("*") : QString()));
    return list;
}

// The rows of one kind, as their texts.
inline QList<QStringList> rowsOf(const views::Table &table, const QString &kind = QStringLiteral("row"))
{
    QList<QStringList> list;
    for (const views::Row &row : table.rows) {
        if (row.kind == kind)
            list.append(texts(row));
    }
    return list;
}

struct ViewCompany : TempCompany {
    QString user;
    QString filter;
    QDate period = QDate(2026, 3, 1);
    QDate today = QDate(2026, 3, 15);
    QDate from;
    QDate to;

    views::Context context(const QString &key) const
    {
        const qsizetype colon = key.indexOf(QLatin1Char(':'));
        return views::Context{*db, user, filter, period, today, colon < 0 ? QString() : key.mid(colon + 1), from, to,
                              false};
    }
    // The view as a user with every right sees it (no builder: an empty table with no title).
    views::Table view(const QString &key) const
    {
        const views::Builder builder = views::builderFor(key);
        return builder ? builder(context(key)) : views::Table{};
    }
    // The view through the right check of the table model.
    views::Table guarded(const QString &key) const
    {
        return views::buildView(key, views::builderFor(key), context(key), false).table;
    }
    // An active user of a new role holding only these rights; returns the user's name.
    QString userWith(const QStringList &rights)
    {
        db->exec(QStringLiteral("INSERT INTO roles (code, name, note, builtin) VALUES ('clerk', 'Деловодител', '', 0)"));
        for (const QString &right : rights)
            db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('clerk', ?)"), {right});
        db->exec(QStringLiteral("INSERT INTO users (login, full_name, role) VALUES ('ana', 'Ана Деловодител', 'clerk')"));
        return QStringLiteral("Ана Деловодител");
    }
};

} // namespace tuvel::test
