/*
 * Files the refusal in a transaction of its own and swallows a DbError there, so the caller gets
 * the failed result either way.
 */
#include "refusal.h"

#include "core/audit.h"
#include "support.h"

namespace tuvel {

OpResult refuse(const Database &db, const QString &user, const QString &message, const QString &entity,
                qint64 entityId)
{
    try {
        Transaction tx(db);
        writeAudit(db, user, QStringLiteral("Отказано действие: ") + message, entity, entityId);
        tx.commit();
    } catch (const DbError &) {
    }
    return fail(message);
}

} // namespace tuvel
