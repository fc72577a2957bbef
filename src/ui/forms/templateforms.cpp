// Document templates: a new draft from a template, and a template's own settings.

#include "ui/forms/formkinds.h"

#include "core/access.h"
#include "core/documentrepository.h"
#include "services/templates.h"

namespace tuvel::forms {

namespace {

// The two reserved arguments of the template form. "use" opens the form that creates a document,
// "new:" followed by a document id opens the settings of a template still to be saved, and
// anything else is read as the id of a stored template. templateForm and templateSubmit test the
// argument in the same order, so a new kind of argument has to be added to both.
const QString Use = QStringLiteral("use");
const QString NewOf = QStringLiteral("new:");

QVariantMap useForm(const Env &env)
{
    QVariantList options;
    for (const DocTemplate &t : TemplateService(env.db, env.user).templates(true))
        options << option(QString::number(t.id), QStringLiteral("%1 · %2 · %3").arg(t.name, t.reference, t.total.toString()));
    // The first template is preselected through the "value" key of its option map. The emptiness
    // test comes first because first() must not be called on an empty list; with no templates the
    // combo has neither options nor a value.
    const QString first = options.isEmpty() ? QString() : options.first().toMap().value(QStringLiteral("value")).toString();
    return describe(QStringLiteral("Нов документ от шаблон"), QStringLiteral("копие като чернова; месецът в основанието се сменя"),
                    QStringLiteral("Създай"),
                    {field(QStringLiteral("template"), QStringLiteral("Шаблон"), first, FieldType::Combo, options),
                     dateField(QStringLiteral("date"), QStringLiteral("Дата"),
                               dateText(env.inPeriodDate()))});
}

QVariantMap templateForm(const Env &env, const QString &arg)
{
    if (arg == Use)
        return useForm(env);
    // Starts from the defaults of DocTemplate and fills in what the argument leads to. If the
    // document or the stored template isn't found, the defaults stay and the form still opens.
    DocTemplate t;
    if (arg.startsWith(NewOf)) {
        t.documentId = wholeNumber(arg.mid(NewOf.size()));
        if (const std::optional<Document> doc = DocumentRepository(env.db).load(t.documentId)) {
            // Proposals taken from the source document: the first 40 characters of its basis as
            // the name, and its day of the month. A document dated 15.03 proposes day 15, one
            // without a valid date proposes day 1.
            t.name = doc->basis.left(40);
            t.day = doc->date.isValid() ? doc->date.day() : 1;
        }
    } else if (const std::optional<DocTemplate> stored = TemplateService(env.db, env.user).templ(wholeNumber(arg))) {
        t = *stored;
    }
    QVariantList intervals;
    for (const int months : {1, 2, 3, 6, 12})
        intervals << option(QString::number(months),
                            months == 1 ? QStringLiteral("месец") : QStringLiteral("%1 месеца").arg(months));
    // Id 0 marks a template not yet saved. It decides the title and also ticks "active" whatever
    // t.active holds, so a new template starts out active.
    return describe(t.id == 0 ? QStringLiteral("Нов шаблон") : QStringLiteral("Шаблон „%1“").arg(t.name),
                    QStringLiteral("от документа се копират контрагент, основание и статии"), QStringLiteral("Запиши"),
                    {field(QStringLiteral("name"), QStringLiteral("Име"), t.name),
                     field(QStringLiteral("monthly"), QStringLiteral("Периодичен (всеки месец)"), t.monthly,
                           FieldType::Check, {}, true),
                     field(QStringLiteral("day"), QStringLiteral("Ден от месеца"), QString::number(t.day),
                           FieldType::Text, {}, true),
                     field(QStringLiteral("interval"), QStringLiteral("Повтаря се на всеки"),
                           QString::number(t.intervalMonths), FieldType::Combo, intervals, true),
                     hintField(QStringLiteral("end"), QStringLiteral("Последна дата"), dateText(t.endDate),
                               QStringLiteral("празно = безсрочно")),
                     field(QStringLiteral("active"), QStringLiteral("Активен"), t.id == 0 || t.active,
                           FieldType::Check)});
}

// Both ways out set "id" in the answer: the id from the service on success, 0 when the date is
// unreadable or the service refuses. A caller can therefore read the key without testing for it
// first.
QVariantMap useSubmit(const Env &env, const QVariantMap &values)
{
    const QDate day = dateValue(values, QStringLiteral("date"));
    if (!day.isValid()) {
        QVariantMap refusal = error(QStringLiteral("Датата е във вид дд.мм.гггг."));
        refusal[QStringLiteral("id")] = 0;
        return refusal;
    }
    const OpResult r = TemplateService(env.db, env.user).use(wholeNumber(values, QStringLiteral("template")), day);
    QVariantMap answer = done(env, r, QStringLiteral("Създадена е чернова от шаблон. Проверете я и я осчетоводете."));
    answer[QStringLiteral("id")] = r.ok() ? r.id : 0;
    return answer;
}

QVariantMap templateSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    if (arg == Use)
        return useSubmit(env, values);
    const TemplateService service(env.db, env.user);
    // A stored template is loaded before the form's values are laid over it, so that what the form
    // doesn't carry, such as the id and the source document, goes back to save() unchanged. For
    // "new:15" only documentId is set, to 15.
    DocTemplate t;
    if (arg.startsWith(NewOf))
        t.documentId = wholeNumber(arg.mid(NewOf.size()));
    else if (const std::optional<DocTemplate> stored = service.templ(wholeNumber(arg)))
        t = *stored;
    t.name = text(values, QStringLiteral("name"));
    t.monthly = flag(values, QStringLiteral("monthly"));
    // Text that is not a 32-bit whole number becomes 0 and goes on to save() like that; no error
    // is raised at this point.
    t.day = int32Value(values, QStringLiteral("day")).value_or(0);
    t.active = flag(values, QStringLiteral("active"));
    // An empty interval means every month, so it becomes 1. Text that is filled in but unreadable
    // becomes 0 instead, which keeps the two cases apart for save().
    t.intervalMonths =
        text(values, QStringLiteral("interval")).isEmpty() ? 1 : int32Value(values, QStringLiteral("interval")).value_or(0);
    t.endDate = dateValue(values, QStringLiteral("end"));
    // An empty end date and an unreadable one both leave t.endDate invalid, and only the typed
    // text tells them apart. Empty is allowed and means no end; anything typed that gives no date
    // is refused before save() runs.
    if (!text(values, QStringLiteral("end")).isEmpty() && !t.endDate.isValid())
        return error(QStringLiteral("Последната дата е във вид дд.мм.гггг."));
    return done(env, service.save(t), QStringLiteral("Шаблонът „%1“ е записан.").arg(t.name));
}

} // namespace

// Both forms of the file share the key "template", and with it the rights listed here. Giving the
// creation of drafts a right of its own would take a separate entry, not just another argument.
DomainForms templateForms()
{
    return {"template",
            {{QStringLiteral("template"), templateForm, templateSubmit,
              {rights::OpsView, rights::NomView, rights::SalesView}, rights::OpsEnter}}};
}

} // namespace tuvel::forms
