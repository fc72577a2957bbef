#pragma once

// Audit-record checks shared by the tests of the administration services.

#include "bookfixture.h"

#include "core/access.h"

namespace tuvel::test {

struct AdminBooks : Books {
    struct Record {
        QString user;
        QString action;
        QString entity;
        qint64 entityId = 0;
        QString details;
    };

    // An active accountant, who lacks the administration rights; returns the actor name.
    QString accountant() const
    {
        const QString name = QStringLiteral("Стефка Счетоводител");
        db->exec(QStringLiteral("INSERT OR IGNORE INTO users (login, full_name, role) VALUES ('stefka', ?, 'accountant')"),
                 {name});
        return name;
    }
    QString refusal(const QString &actor, const QString &right) const { return access::denied(*db, actor, right); }

    // The latest record, or the latest whose action is LIKE the pattern.
    Record lastRecord(const QString &action = QStringLiteral("%")) const
    {
        QSqlQuery q = db->exec(QStringLiteral("SELECT user_name, action, COALESCE(entity, ''), COALESCE(entity_id, 0), "
                                              "COALESCE(details, '') FROM audit_log WHERE action LIKE ? ORDER BY id DESC "
                                              "LIMIT 1"),
                               {action});
        if (!q.next())
            return {};
        return Record{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toLongLong(),
                      q.value(4).toString()};
    }
};

} // namespace tuvel::test
