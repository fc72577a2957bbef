/*
 * Runs the SELECTs on partners and accounts and turns each row into a plain value. The partner
 * queries share one select list and one row reader, while each account query carries its own SQL.
 * Nothing is kept between calls: each reads the database again through the `db_` reference, so the
 * database must outlive the repository.
 */
#include "core/referencerepository.h"

#include "core/database.h"
#include "core/sharedtexts.h"
#include "core/statementcache.h"

namespace tuvel {

namespace {

// Codes compare as text, not as numbers: 4, 40, 401, 41, 5.
const QString AccountOrder = QStringLiteral("ORDER BY substr(code, 1, 1), length(code) > 1, code");

// The column order is the index order in readPartner, so change both together. The trailing space
// lets a WHERE be appended.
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
    // Does not filter on `active`, unlike partners(), so an inactive partner is still found by its
    // id.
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
    QList<Account> result;
    // Parents and kinds repeat from account to account: each text is made once and shared.
    SharedTexts shared;
    db_.each(QStringLiteral("SELECT code, COALESCE(parent_code, ''), name, kind, COALESCE(analytics, ''), active "
                            "FROM accounts ")
                 + AccountOrder,
             {}, [&](const SqlRow &row) {
                 Account a;
                 a.code = row.text(0);
                 a.parentCode = shared.text(row, 1);
                 a.name = row.text(2);
                 a.kind = shared.text(row, 3);
                 a.analytics = row.text(4);
                 a.active = row.integer(5) != 0;
                 result.append(std::move(a));
             });
    return result;
}

QHash<QString, QString> ReferenceRepository::accountNames() const
{
    // Inactive accounts and headings are included, so their codes get a name too.
    QSqlQuery q = db_.exec(QStringLiteral("SELECT code, name FROM accounts"));
    QHash<QString, QString> result;
    while (q.next())
        result.insert(q.value(0).toString(), q.value(1).toString());
    return result;
}

} // namespace tuvel
