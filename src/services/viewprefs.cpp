/*
 * Keeps the column titles a user has hidden as one row per user and view in view_columns, the
 * titles joined by line breaks in a single text. Reading and writing both cut the view key at its
 * colon, so rep.gl:411 and rep.gl:501 share one list. A DbError on reading gives an empty list,
 * which shows the full view, while a write goes through transact together with its audit entry.
 */
#include "viewprefs.h"

#include "support.h"

#include "core/audit.h"

#include <utility>

namespace tuvel {

namespace {

// The view of a view key, without its parameter ("rep.gl" of "rep.gl:411").
QString viewOf(const QString &viewKey)
{
    return viewKey.section(QLatin1Char(':'), 0, 0);
}

} // namespace

// The database is held by reference and has to outlive this object.
ViewPrefs::ViewPrefs(const Database &db, QString user)
    : db_(db)
    , user_(user.isNull() ? QStringLiteral("") : std::move(user))
{
}

QStringList ViewPrefs::hidden(const QString &viewKey) const
{
    try {
        const QVariant value = db_.scalar(QStringLiteral("SELECT hidden FROM view_columns WHERE user_name = ? AND \"view\" = ?"),
                                          {user_, viewOf(viewKey)});
        return value.toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    } catch (const DbError &) {
        return {};
    }
}

OpResult ViewPrefs::setHidden(const QString &viewKey, const QStringList &titles) const
{
    QStringList cleaned;
    for (const QString &title : titles) {
        // simplified() turns line breaks inside a title into spaces, so a title can't contain the
        // separator hidden() splits on.
        const QString t = title.simplified();
        if (!t.isEmpty() && !cleaned.contains(t))
            cleaned.append(t);
    }
    const QString view = viewOf(viewKey);
    return transact(db_, [&]() -> OpResult {
        // No row reads back as nothing hidden, so clearing the list removes the row.
        if (cleaned.isEmpty()) {
            db_.exec(QStringLiteral("DELETE FROM view_columns WHERE user_name = ? AND \"view\" = ?"), {user_, view});
            writeAudit(db_, user_, QStringLiteral("Изгледът %1 показва всички колони").arg(view),
                       QStringLiteral("view_columns"));
        } else {
            db_.exec(QStringLiteral("INSERT INTO view_columns (user_name, \"view\", hidden) VALUES (?, ?, ?) "
                                    "ON CONFLICT (user_name, \"view\") DO UPDATE SET hidden = excluded.hidden"),
                     {user_, view, cleaned.join(QLatin1Char('\n'))});
            writeAudit(db_, user_,
                       QStringLiteral("Скрити колони на изгледа %1: %2").arg(view, cleaned.join(QStringLiteral(", "))),
                       QStringLiteral("view_columns"));
        }
        return {};
    });
}

} // namespace tuvel
