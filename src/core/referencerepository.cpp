#include "core/referencerepository.h"

#include "core/database.h"

namespace tuvel {

namespace {

const QString AccountOrder = QStringLiteral("ORDER BY substr(code, 1, 1), length(code) > 1, code");

const QString PartnerColumns = QStringLiteral(
    "SELECT id, name, COALESCE(role, ''), COALESCE(eik, ''), COALESCE(vat_number, ''), "
    "COALESCE(city, ''), country, COALESCE(address, '') FROM partners ");

Partner readPartner(const QSqlQuery &q)
{
    Partner p;
    p.id = q.value(0).toLongLong();
    p.name = q.value(1).toString();
    p.role = q.value(2).toString();
    p.eik = q.value(3).toString();
    p.vatNumber = q.value(4).toString();
    p.city = q.value(5).toString();
    p.country = q.value(6).toString();
    p.address = q.value(7).toString();
    return p;
}

} // namespace

std::optional<Partner> ReferenceRepository::partner(qint64 id) const
{
    QSqlQuery q = db_.exec(PartnerColumns + QStringLiteral("WHERE id = ?"), {id});
    if (!q.next())
        return std::nullopt;
    return readPartner(q);
}

QList<Partner> ReferenceRepository::partners() const
{
    QSqlQuery q = db_.exec(PartnerColumns + QStringLiteral("WHERE active = 1 ORDER BY id"));
    QList<Partner> result;
    while (q.next())
        result.append(readPartner(q));
    return result;
}

QList<Account> ReferenceRepository::accounts() const
{
    QSqlQuery q = db_.exec(QStringLiteral("SELECT code, COALESCE(parent_code, ''), name, kind, "
                                          "COALESCE(analytics, ''), active FROM accounts ")
                           + AccountOrder);
    QList<Account> result;
    while (q.next()) {
        Account a;
        a.code = q.value(0).toString();
        a.parentCode = q.value(1).toString();
        a.name = q.value(2).toString();
        a.kind = q.value(3).toString();
        a.analytics = q.value(4).toString();
        a.active = q.value(5).toLongLong() != 0;
        result.append(std::move(a));
    }
    return result;
}

QHash<QString, QString> ReferenceRepository::accountNames() const
{
    QSqlQuery q = db_.exec(QStringLiteral("SELECT code, name FROM accounts"));
    QHash<QString, QString> result;
    while (q.next())
        result.insert(q.value(0).toString(), q.value(1).toString());
    return result;
}

} // namespace tuvel
