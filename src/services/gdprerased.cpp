// The refusal of a write to a person whose data are erased, and the watch over an erasure while a file is read from
// persons' data, apart from the rest of the personal data's service: the partner service, which the readers of
// outside files link, asks it too.

#include "gdpr.h"

#include "core/database.h"

#include <algorithm>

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

ErasureWatch::ErasureWatch(const Database &db, PersonTable table)
    : db_(db)
    , table_(table)
    , before_(erased())
{
}

QSet<qint64> ErasureWatch::erased() const
{
    QSqlQuery q = db_.exec(table_ == PersonTable::Employees
                               ? QStringLiteral("SELECT id FROM employees WHERE anonymised <> 0")
                               : QStringLiteral("SELECT id FROM partners WHERE anonymised <> 0"));
    QSet<qint64> ids;
    while (q.next())
        ids.insert(q.value(0).toLongLong());
    return ids;
}

QSet<qint64> ErasureWatch::erasedMeanwhile() const
{
    return erased() - before_;
}

QString ErasureWatch::erasedSince(qint64 id) const
{
    if (id <= 0 || !erasedMeanwhile().contains(id))
        return {};
    return QStringLiteral("Личните данни на лицето бяха заличени, докато файлът се подготвяше. Файлът не е записан.");
}

QString ErasureWatch::erasedSince(const std::function<bool(qint64 id)> &holds) const
{
    const QSet<qint64> meanwhile = erasedMeanwhile();
    if (std::none_of(meanwhile.cbegin(), meanwhile.cend(), holds))
        return {};
    return QStringLiteral("Личните данни на %1 бяха заличени, докато файлът се подготвяше. Файлът не е записан: "
                          "запишете го отново.")
        .arg(table_ == PersonTable::Employees ? QStringLiteral("служител") : QStringLiteral("контрагент"));
}

QString ErasureWatch::erasedSince(const QSet<qint64> &persons) const
{
    return erasedSince([&](qint64 id) { return persons.contains(id); });
}

} // namespace tuvel
