// The refusal of a write to a person whose data are erased, apart from the rest of the personal data's service: the
// partner service, which the readers of outside files link, asks it too.

#include "gdpr.h"

#include "core/database.h"

namespace tuvel {

QString erasedRefusal(const Database &db, PersonTable table, qint64 id)
{
    const QString sql = table == PersonTable::Employees
                            ? QStringLiteral("SELECT EXISTS (SELECT 1 FROM employees WHERE id = ? AND anonymised <> 0)")
                            : QStringLiteral("SELECT EXISTS (SELECT 1 FROM partners WHERE id = ? AND anonymised <> 0)");
    if (id <= 0 || !db.scalar(sql, {id}).toBool())
        return {};
    return QStringLiteral("Личните данни на лицето са заличени и не могат да се променят.");
}

} // namespace tuvel
