#pragma once

// Audit-record checks shared by the tests of the administration services.

#include "bookfixture.h"

namespace tuvel::test {

struct AdminBooks : Books {
    struct Record {
        QString user;
        QString action;
        QString entity;
        qint64 entityId = 0;
        QString details;
    };

    Record lastRecord() const
    {
        QSqlQuery q = db->exec(QStringLiteral("SELECT user_name, action, COALESCE(entity, ''), COALESCE(entity_id, 0), "
                                              "COALESCE(details, '') FROM audit_log ORDER BY id DESC LIMIT 1"));
        if (!q.next())
            return {};
        return Record{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toLongLong(),
                      q.value(4).toString()};
    }
};

} // namespace tuvel::test
