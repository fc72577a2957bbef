/*
 * Decides who may do what: it builds the catalogue of rights in code, finds the actor's role among
 * the active users and looks the right up among that role's rights in the database. Documents are
 * first turned into a right through the table of document kinds. Asking goes through can, which
 * keeps its answers with the database object, while denied adds the refusal sentence and its
 * journal entry. The program's own actor and the chief accountant's role hold the whole catalogue
 * without any rows in role_rights.
 */
#include "access.h"

#include "audit.h"
#include "core/dockinds.h"
#include "database.h"

#include <QSqlQuery>

namespace tuvel {

QString rights::forDocument(const QString &kind, DocumentOp op)
{
    // A kind of no row (the storno's) is the journal's.
    const DocumentKind *row = documentKind(kind);
    // Seeing is settled before the entry rights are asked, because EntryRights::of answers View
    // with the post right.
    if (op == DocumentOp::View)
        return QLatin1String(row ? row->view : OpsView);
    return (row ? row->entry : entry::Ops).of(op);
}

QString rights::EntryRights::of(DocumentOp op) const
{
    switch (op) {
    case DocumentOp::Enter:
        return QLatin1String(enter);
    case DocumentOp::Delete:
        return QLatin1String(remove);
    case DocumentOp::View:
    case DocumentOp::Post:
        break;
    }
    return QLatin1String(post);
}

// A kind with rights of its own decides alone and the type code is ignored. When the kind has no
// row, or its row goes by type, the first row by type that lists the type code gives the rights,
// and the journal's remain for a code found nowhere.
rights::EntryRights rights::forEntry(const QString &typeCode, const QString &kind)
{
    const DocumentKind *row = documentKind(kind);
    if (row && !row->entryByType)
        return row->entry;
    for (const DocumentKind &byType : documentKinds()) {
        if (byType.entryByType && byType.types.contains(typeCode))
            return byType.entry;
    }
    return entry::Ops;
}

QString rights::viewOf(const QString &module)
{
    // Every module's first right is its view.
    for (const access::Right &r : access::catalogue()) {
        if (r.module == module)
            return r.key;
    }
    return {};
}

} // namespace tuvel

namespace tuvel::access {

namespace {

// The role code that is answered from the catalogue, so a right added there belongs to it at once,
// with no change to the stored rights.
const QString ChiefAccountant = QStringLiteral("chief_accountant");

struct Module {
    const char *key;
    QString title;
    bool hasEntryOps;
};

// The order here is the order of the catalogue. The flag gives a module the enter, delete and post
// rights; modules without it have only the view and what ownOperations adds.
const QList<Module> &modules()
{
    static const QList<Module> list = {
        {"ops", QStringLiteral("Операции"), true},
        {"sales", QStringLiteral("Продажби"), true},
        {"buy", QStringLiteral("Покупки"), true},
        {"bank", QStringLiteral("Банка и каса"), true},
        {"vat", QStringLiteral("ДДС"), true},
        {"fa", QStringLiteral("Активи"), true},
        {"inv", QStringLiteral("Склад"), true},
        {"hr", QStringLiteral("ТРЗ"), true},
        {"rep", QStringLiteral("Справки"), false},
        {"fs", QStringLiteral("Отчети"), false},
        {"nom", QStringLiteral("Номенклатури"), false},
        {"admin", QStringLiteral("Администрация"), false},
    };
    return list;
}

// The operations a module has beyond "view" and the entry operations.
QList<std::pair<const char *, QString>> ownOperations(const QString &module)
{
    if (module == QLatin1String("bank"))
        return {{"approve", QStringLiteral("Одобряване на плащания към банката")}};
    if (module == QLatin1String("fs"))
        return {{"close", QStringLiteral("Приключване и отключване на периоди и година")}};
    if (module == QLatin1String("nom"))
        return {{"partners", QStringLiteral("Редакция на контрагенти")},
                {"manage", QStringLiteral("Сметкоплан, номерация, правила, начални салда")}};
    if (module == QLatin1String("admin"))
        return {{"audit", QStringLiteral("Одитна следа и журнал на входовете")},
                {"company", QStringLiteral("Данни за фирмата и параметри на ведомостта")},
                {"users", QStringLiteral("Потребители, роли и права")},
                {"settings", QStringLiteral("Настройки и политика за вход")},
                {"backup", QStringLiteral("Архивиране, възстановяване и изнасяне на данните")}};
    return {};
}

// Joins the key from its parts: module "sales" and operation "post" give "sales.post", the form in
// which role_rights stores it and the constants of the header spell it.
Right make(const Module &module, const char *operation, const QString &title)
{
    const QString key = QLatin1String(module.key);
    return Right{key + QLatin1Char('.') + QLatin1String(operation), key, module.title, title};
}

// While the company has no active user, every actor passes, an empty name included; the first
// active user brings the roles into force.
bool unrestricted(const Database &db, const QString &actor)
{
    if (actor == System)
        return true;
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM users WHERE active = 1")).toLongLong() == 0;
}

// Whether the actor has the right, from the users and their roles' rights.
bool readCan(const Database &db, const QString &actor, const QString &right)
{
    // A right the catalogue lacks is held by nobody, not even by the program or the chief accountant: code that asks
    // for one is refused wherever it runs, and its tests fail.
    if (!isKnown(right)) {
        qWarning("No right %s in the catalogue", qUtf8Printable(right));
        return false;
    }
    if (unrestricted(db, actor))
        return true;
    // An actor who is not an active user has no role and so no right.
    const QString role = roleOf(db, actor);
    if (role.isEmpty())
        return false;
    if (role == ChiefAccountant)
        return true;
    return db
        .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM role_rights WHERE role_code = ? AND right_key = ?)"),
                {role, right})
        .toBool();
}

} // namespace

QList<Right> catalogue()
{
    QList<Right> list;
    // Twelve views, three entry rights for each of eight modules and nine operations of single
    // modules: 12 + 24 + 9 = 45. A module or operation added above changes this sum, and the
    // header needs its constant.
    list.reserve(45);
    for (const Module &m : modules()) {
        list << make(m, "view", QStringLiteral("Преглед"));
        if (m.hasEntryOps) {
            list << make(m, "enter", QStringLiteral("Въвеждане и редакция"))
                 << make(m, "delete", QStringLiteral("Изтриване на чернови"))
                 << make(m, "post", QStringLiteral("Осчетоводяване и сторно"));
        }
        for (const auto &[op, title] : ownOperations(QLatin1String(m.key)))
            list << make(m, op, title);
    }
    return list;
}

bool isKnown(const QString &right)
{
    for (const Right &r : catalogue()) {
        if (r.key == right)
            return true;
    }
    return false;
}

// The operation's title is lowered to stand after the module's, as in "ТРЗ · въвеждане и
// редакция"; the module's title keeps its capitals.
QString rightTitle(const QString &right)
{
    for (const Right &r : catalogue()) {
        if (r.key == right)
            return r.moduleTitle + QStringLiteral(" · ") + r.title.toLower();
    }
    return right;
}

QString roleOf(const Database &db, const QString &actor)
{
    // An empty actor is answered without the query, so it cannot match a user whose login or full
    // name is empty.
    if (actor.isEmpty())
        return {};
    return db
        .scalar(QStringLiteral("SELECT role FROM users WHERE active = 1 AND (login = ? OR full_name = ?) LIMIT 1"),
                {actor, actor})
        .toString();
}

QString roleName(const Database &db, const QString &code)
{
    const QString name = db.scalar(QStringLiteral("SELECT name FROM roles WHERE code = ?"), {code}).toString();
    return name.isEmpty() ? code : name;
}

QString roleNote(const Database &db, const QString &code)
{
    return db.scalar(QStringLiteral("SELECT note FROM roles WHERE code = ?"), {code}).toString();
}

// The key names the question by actor and right, parted by line breaks, and readCan is handed over
// as a function for when the answer has to be read. A missing right is therefore not journalled
// here, which leaves views free to ask as often as they like.
bool can(const Database &db, const QString &actor, const QString &right)
{
    return db.remembered<bool>(QStringLiteral("right\n") + actor + QLatin1Char('\n') + right,
                               [&] { return readCan(db, actor, right); });
}

QString refusal(const Database &db, const QString &actor, const QString &right)
{
    return refusal(db, actor, QStringList{right});
}

QString refusal(const Database &db, const QString &actor, const QStringList &rights)
{
    QStringList titles;
    for (const QString &right : rights)
        titles << rightTitle(right);
    const QString named = titles.join(QStringLiteral(", "));
    const QString role = roleOf(db, actor);
    // Without a role there is nothing to name, so the sentence says that no user with the right is
    // logged in. The other one fills both places in a single arg call, so a percent sign inside a
    // title or role name is not taken for a place.
    return role.isEmpty() ? QStringLiteral("Няма влязъл потребител с права за това действие (%1).").arg(named)
                          : QStringLiteral("Нямате право за това действие: %1 (роля %2).").arg(named, roleName(db, role));
}

// An empty result means go ahead, so callers test for text. The journal gets the sentence with a
// prefix, while the caller gets the bare one to show.
QString denied(const Database &db, const QString &actor, const QString &right)
{
    if (can(db, actor, right))
        return {};
    const QString text = refusal(db, actor, right);
    // Every refused attempt is journalled on its own, also when the caller's transaction rolls back.
    audit::recordRefusal(db, actor, QStringLiteral("Отказано действие: ") + text, right);
    return text;
}

// The chief accountant's list comes in catalogue order; for other roles the query sets no order,
// and a code without rows gives an empty list.
QStringList rightsOf(const Database &db, const QString &code)
{
    QStringList keys;
    if (code == ChiefAccountant) {
        for (const Right &r : catalogue())
            keys << r.key;
        return keys;
    }
    QSqlQuery q = db.exec(QStringLiteral("SELECT right_key FROM role_rights WHERE role_code = ?"), {code});
    while (q.next())
        keys << q.value(0).toString();
    return keys;
}

// Follows the same steps as readCan, so the list agrees with can for the program's actor, for a
// company without active users and for the chief accountant; a change to one belongs in the other.
QStringList rightsOfUser(const Database &db, const QString &actor)
{
    if (unrestricted(db, actor))
        return rightsOf(db, ChiefAccountant);
    const QString role = roleOf(db, actor);
    if (role.isEmpty())
        return {};
    return rightsOf(db, role);
}

// Both counts are subqueries on the role's code, so a role without users or rights is still
// listed, with zero. Only active users are counted.
QList<Role> roles(const Database &db)
{
    QList<Role> list;
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT r.code, r.name, r.note, r.builtin, "
        "(SELECT COUNT(*) FROM users u WHERE u.active = 1 AND u.role = r.code), "
        "(SELECT COUNT(*) FROM role_rights rr WHERE rr.role_code = r.code) "
        "FROM roles r ORDER BY r.builtin DESC, r.rowid"));
    // Taken once before the loop, since each call of catalogue() builds the list anew. It stands
    // in for the stored count of the chief accountant, whose rows in role_rights do not decide its
    // rights.
    const int catalogueSize = int(catalogue().size());
    while (q.next()) {
        Role role;
        role.code = q.value(0).toString();
        role.name = q.value(1).toString();
        role.note = q.value(2).toString();
        role.builtin = q.value(3).toInt() != 0;
        role.userCount = q.value(4).toInt();
        role.rightCount = role.code == ChiefAccountant ? catalogueSize : q.value(5).toInt();
        list << role;
    }
    return list;
}

} // namespace tuvel::access
