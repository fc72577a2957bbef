// Company objects, units of measure, extra number ranges and the next number of a series.

#include "ui/forms/formkinds.h"

#include "core/access.h"
#include "core/costsets.h"
#include "core/doctypes.h"
#include "services/numbering.h"
#include "services/objects.h"

namespace tuvel::forms {

namespace {

const QString Save = QStringLiteral("Запиши");

// The argument is "new" or the id of an object. The id also decides the title and the tick: with
// id 0 the form is headed as a new object and starts active, while a stored one shows its own name
// and state.
QVariantMap objectForm(const Env &env, const QString &arg)
{
    CompanyObject object;
    if (arg != QLatin1String("new")) {
        if (const std::optional<CompanyObject> found = ObjectService(env.db, {}).object(wholeNumber(arg)))
            object = *found;
    }
    return describe(object.id == 0 ? QStringLiteral("Нов обект") : object.name,
                    QStringLiteral("място, където фирмата работи: офис, магазин, склад"), Save,
                    {field(QStringLiteral("code"), QStringLiteral("Код"), object.code, FieldType::Text, {}, true),
                     field(QStringLiteral("kind"), QStringLiteral("Вид"), object.kind, FieldType::Combo,
                           titledOptions(objectkind::all(), objectkind::title), true),
                     field(QStringLiteral("name"), QStringLiteral("Наименование"), object.name),
                     field(QStringLiteral("address"), QStringLiteral("Адрес"), object.address),
                     field(QStringLiteral("active"), QStringLiteral("Активен"), object.id == 0 || object.active,
                           FieldType::Check)});
}

// The object is put together from the form alone, without loading the stored one, so a field added
// to CompanyObject must be added both to objectForm and here, or a save would send its default.
QVariantMap objectSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    CompanyObject object;
    // Id 0 marks a new object, as in objectForm; otherwise the argument says which one is being
    // saved.
    object.id = arg == QLatin1String("new") ? 0 : wholeNumber(arg);
    object.code = text(values, QStringLiteral("code"));
    object.name = text(values, QStringLiteral("name"));
    object.kind = text(values, QStringLiteral("kind"));
    object.address = text(values, QStringLiteral("address"));
    object.active = flag(values, QStringLiteral("active"));
    return done(env, ObjectService(env.db, env.user).save(object),
                QStringLiteral("Обектът %1 е записан.").arg(object.name.simplified()));
}

// Units have no numeric id here: the argument is the code itself, found by going through the list.
// A new unit keeps the defaults of Unit.
QVariantMap unitForm(const Env &env, const QString &arg)
{
    const bool isNew = arg == QLatin1String("new");
    Unit unit;
    if (!isNew) {
        for (const Unit &u : UnitService(env.db, {}).units(false)) {
            if (u.code == arg)
                unit = u;
        }
    }
    QVariantMap code = field(QStringLiteral("code"), QStringLiteral("Означение"), unit.code, FieldType::Text, {}, true);
    // The code is what identifies a stored unit, so it can be typed only when the unit is new.
    if (!isNew)
        code = readOnly(code);
    return describe(isNew ? QStringLiteral("Нова мерна единица") : QStringLiteral("Мерна единица ") + unit.code, QString(), Save,
                    {code, field(QStringLiteral("name"), QStringLiteral("Наименование"), unit.name, FieldType::Text, {}, true),
                     field(QStringLiteral("active"), QStringLiteral("Активна"), unit.active, FieldType::Check)});
}

// The code is read from the form in both cases, so the read-only field has to be submitted as
// well. The second argument of save tells a new unit from a changed one, which the code alone
// could not.
QVariantMap unitSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    Unit unit;
    unit.code = text(values, QStringLiteral("code"));
    unit.name = text(values, QStringLiteral("name"));
    unit.active = flag(values, QStringLiteral("active"));
    return done(env, UnitService(env.db, env.user).save(unit, arg == QLatin1String("new")),
                QStringLiteral("Мерната единица е записана."));
}

QVariantMap rangeForm(const Env &env, const QString &)
{
    QVariantList types;
    // The types numbered automatically in a series of their own.
    for (const NumberingService::TypeNumbering &type : NumberingService(env.db, env.user).typeNumbering()) {
        // A type with a series name already shares or uses another sequence and is left out, as
        // are types not numbered automatically. The option shows the code and the name but submits
        // only the code.
        if (type.numbering == docnumbering::Auto && type.series.isEmpty())
            types << option(type.code, type.code + QStringLiteral(" · ") + type.name);
    }
    return describe(QStringLiteral("Нова серия за номерация"),
                    QStringLiteral("втори кочан номера за същия вид документ, например за друг обект. Номерата ѝ са над "
                                   "използваните досега и не се застъпват с друга серия."),
                    QStringLiteral("Създай"),
                    {field(QStringLiteral("type"), QStringLiteral("Вид документ"), doctype::SalesInvoice, FieldType::Combo, types,
                           true),
                     field(QStringLiteral("name"), QStringLiteral("Име на серията"), QString(), FieldType::Text, {}, true),
                     field(QStringLiteral("first"), QStringLiteral("Първи номер"), QString(), FieldType::Text, {}, true),
                     field(QStringLiteral("last"), QStringLiteral("Последен номер"), QString(), FieldType::Text, {}, true)});
}

QVariantMap rangeSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    // One flag for each number, since a value of 0 alone could not tell a typed zero from text
    // that is no number.
    bool firstOk = false;
    bool lastOk = false;
    const qint64 first = wholeNumber(values, QStringLiteral("first"), &firstOk);
    const qint64 last = wholeNumber(values, QStringLiteral("last"), &lastOk);
    // Settles only that both ends are whole numbers, so "1000" and "abc" is refused here. The
    // limits themselves are passed to addRange, whose result reaches the user through done.
    if (!firstOk || !lastOk)
        return error(QStringLiteral("Първият и последният номер са цели числа."));
    return done(env,
                NumberingService(env.db, env.user)
                    .addRange(text(values, QStringLiteral("type")), text(values, QStringLiteral("name")), first, last),
                QStringLiteral("Серията е създадена. Избира се при въвеждане на документа."));
}

// The argument is the name of the series, used both for the lookup and in the title. The field
// starts with the number the series would give next.
QVariantMap seriesForm(const Env &env, const QString &arg)
{
    const qint64 next = NumberingService(env.db, env.user).seriesNext(arg);
    return describe(QStringLiteral("Номерация на ") + arg, QStringLiteral("само докато поредицата няма осчетоводени документи"),
                    Save, {field(QStringLiteral("next"), QStringLiteral("Следващ номер"), QString::number(next))});
}

QVariantMap seriesSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    bool ok = false;
    const qint64 next = wholeNumber(values, QStringLiteral("next"), &ok);
    // Checked before the service is called, so unreadable text does not reach setNextNumber as a
    // number.
    if (!ok)
        return error(QStringLiteral("Въведете цяло число."));
    // The confirmation repeats the number as read, not as typed. It is turned into text first so
    // that both places are filled by one arg call, and a percent sign in the series name is not
    // taken for a place to fill.
    return done(env, NumberingService(env.db, env.user).setNextNumber(arg, next),
                QStringLiteral("Следващият номер на %1 е %2.").arg(arg, QString::number(next)));
}

} // namespace

// The four forms share one pair of rights, NomView in the list and NomManage after it. The names
// given here are what a form is opened by, so renaming one means changing the places that open it.
DomainForms nomenclatureForms()
{
    return {"nomenclature", {
        {QStringLiteral("object"), objectForm, objectSubmit, {rights::NomView}, rights::NomManage},
        {QStringLiteral("unit"), unitForm, unitSubmit, {rights::NomView}, rights::NomManage},
        {QStringLiteral("range"), rangeForm, rangeSubmit, {rights::NomView}, rights::NomManage},
        {QStringLiteral("series"), seriesForm, seriesSubmit, {rights::NomView}, rights::NomManage},
    }};
}

} // namespace tuvel::forms
