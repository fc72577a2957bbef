/*
 * Checks and stores the two nomenclatures in the `objects` and `units` tables. Both `save` methods
 * run as one transaction: the user's right is asked first, then the cleaned-up input is checked,
 * then the row is written and an audit entry follows. The first refusal returns through `fail`
 * before anything is written. An object is found by its numeric id, so its code may change, while
 * a unit has no id and its code is the key. The listing methods ask for no right.
 */
#include "objects.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/costsets.h"
#include "core/textbound.h"
#include "support.h"

#include <algorithm>

namespace tuvel {

namespace {

const QString Right = rights::NomManage;

} // namespace

ObjectService::ObjectService(const Database &db, QString user)
    : db_(db)
    , user_(std::move(user))
{
}

QString ObjectService::kindTitle(const QString &kind)
{
    return objectkind::title(kind);
}

// Text is trimmed or simplified before any check, so what is measured, compared and stored is the
// same value.
OpResult ObjectService::save(const CompanyObject &object) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, Right);
        if (!denial.isEmpty())
            return fail(denial);
        const QString code = object.code.trimmed();
        const QString name = object.name.simplified();
        const QString tooLong = textBoundRefusal({
            {QStringLiteral("Кодът на обекта"), code, textbound::Code},
            {QStringLiteral("Наименованието на обекта"), name, textbound::Name},
            {QStringLiteral("Адресът на обекта"), object.address.simplified(), textbound::Name},
        });
        if (!tooLong.isEmpty())
            return fail(tooLong);
        if (code.isEmpty() || name.isEmpty())
            return fail(QStringLiteral("Въведете код и наименование на обекта."));
        if (!objectkind::all().contains(object.kind))
            return fail(QStringLiteral("Изберете вид на обекта."));
        // Ids of 0 and below all count as new, so a caller can pass a default `CompanyObject`.
        const bool isNew = object.id < 1;
        // An existing object leaves its own row out, or saving it with an unchanged code would be
        // refused as a duplicate. A new one has no row to leave out and passes 0.
        if (db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM objects WHERE code = ? AND id <> ?)"),
                       {code, isNew ? 0 : object.id})
                .toBool())
            return fail(QStringLiteral("Вече има обект с код %1.").arg(code));
        // An UPDATE for an id that is gone would change no row and raise no error, and the audit
        // entry below would still be written.
        if (!isNew && !this->object(object.id))
            return fail(QStringLiteral("Обектът не съществува."));

        const QString address = object.address.simplified();
        // The order matches the placeholders of both statements; the UPDATE appends the id for its
        // WHERE. An empty address is bound as a literal empty string because Qt binds a null
        // QString as SQL NULL.
        const QVariantList values = {code, name, object.kind, address.isEmpty() ? QStringLiteral("") : address,
                                     object.active ? 1 : 0};
        qint64 id = object.id;
        if (isNew) {
            id = db_.exec(QStringLiteral("INSERT INTO objects (code, name, kind, address, active) VALUES (?, ?, ?, ?, ?)"),
                          values)
                     .lastInsertId()
                     .toLongLong();
        } else {
            db_.exec(QStringLiteral("UPDATE objects SET code = ?, name = ?, kind = ?, address = ?, active = ? "
                                    "WHERE id = ?"),
                     values + QVariantList{id});
        }
        writeAudit(db_, user_,
                   QStringLiteral("%1 обект %2 %3")
                       .arg(isNew ? QStringLiteral("Добавен") : QStringLiteral("Променен"), code, name),
                   QStringLiteral("object"), id);
        return OpResult{id, {}};
    });
}

QList<CompanyObject> ObjectService::objects() const
{
    QSqlQuery q = db_.exec(
        QStringLiteral("SELECT id, code, name, kind, address, active FROM objects ORDER BY active DESC, code"));
    QList<CompanyObject> list;
    while (q.next()) {
        list << CompanyObject{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                              q.value(3).toString(), q.value(4).toString(), q.value(5).toInt() == 1};
    }
    return list;
}

// Reads the whole list and searches it, so inactive objects are found too and each call costs a
// full query.
std::optional<CompanyObject> ObjectService::object(qint64 id) const
{
    const QList<CompanyObject> list = objects();
    const auto it = std::find_if(list.cbegin(), list.cend(), [id](const CompanyObject &o) { return o.id == id; });
    if (it == list.cend())
        return std::nullopt;
    return *it;
}

UnitService::UnitService(const Database &db, QString user)
    : db_(db)
    , user_(std::move(user))
{
}

// The caller tells whether the unit is new, as there is no id to tell it by. A code cannot be
// changed here: another code means another unit.
OpResult UnitService::save(const Unit &unit, bool isNew) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, Right);
        if (!denial.isEmpty())
            return fail(denial);
        const QString code = unit.code.trimmed();
        const QString name = unit.name.simplified();
        const QString tooLong = textBoundRefusal(QStringLiteral("Наименованието на мярката"), name, textbound::Short);
        if (!tooLong.isEmpty())
            return fail(tooLong);
        // The length is counted in code points, so a character outside the basic plane counts once
        // and not as two UTF-16 units. Trimming has already taken the outer spaces: " кг " passes
        // as "кг", while "к г" is refused.
        if (code.isEmpty() || code.toUcs4().size() > 10
            || std::any_of(code.cbegin(), code.cend(), [](QChar c) { return c.isSpace(); }))
            return fail(QStringLiteral("Означението е до 10 знака без интервали, например „бр“ или „кг“."));
        if (name.isEmpty())
            return fail(QStringLiteral("Въведете наименование на мярката."));
        // Read once and used both ways: a new unit must not find its code, a changed one must.
        const bool exists =
            db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM units WHERE code = ?)"), {code}).toBool();
        if (isNew && exists)
            return fail(QStringLiteral("Вече има мярка „%1“.").arg(code));
        if (!isNew && !exists)
            return fail(QStringLiteral("Няма мярка „%1“.").arg(code));

        if (isNew) {
            db_.exec(QStringLiteral("INSERT INTO units (code, name, active) VALUES (?, ?, ?)"),
                     {code, name, unit.active ? 1 : 0});
        } else {
            db_.exec(QStringLiteral("UPDATE units SET name = ?, active = ? WHERE code = ?"),
                     {name, unit.active ? 1 : 0, code});
        }
        writeAudit(db_, user_,
                   QStringLiteral("%1 мерна единица %2 (%3)")
                       .arg(isNew ? QStringLiteral("Добавена") : QStringLiteral("Променена"), code, name),
                   QStringLiteral("unit"));
        return {};
    });
}

QList<Unit> UnitService::units(bool activeOnly) const
{
    // With `activeOnly` false the placeholder is 0, the first condition holds for every row and
    // inactive units are listed too; with true it is 1 and only `active = 1` can let a row
    // through.
    QSqlQuery q = db_.exec(
        QStringLiteral("SELECT code, name, active FROM units WHERE ? = 0 OR active = 1 ORDER BY rowid"),
        {activeOnly ? 1 : 0});
    QList<Unit> list;
    while (q.next())
        list << Unit{q.value(0).toString(), q.value(1).toString(), q.value(2).toInt() == 1};
    return list;
}

} // namespace tuvel
