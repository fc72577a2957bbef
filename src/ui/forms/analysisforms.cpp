// The user's own turnover reports: the definition of one and the confirmation of its deletion.

#include "ui/forms/formkinds.h"

#include "core/access.h"
#include "services/analysis.h"

namespace tuvel::forms {

namespace {

// Form arguments arrive as text, so the id has to be parsed out of them. Text that is not a whole
// decimal number, the empty string included, gives 0 instead of an error, and the callers hand
// that 0 to ReportBuilder like another id.
qint64 reportId(const QString &arg)
{
    bool ok = false;
    const qint64 id = arg.toLongLong(&ok, 10);
    return ok ? id : 0;
}

// The argument "new" keeps the defaults set here, with debit and credit ticked. Another argument
// is looked up, and a report that is found replaces the whole spec, default measures included.
QVariantMap reportForm(const Env &env, const QString &arg)
{
    const ReportBuilder builder(env.db, env.user);
    ReportSpec spec;
    spec.measures = {QStringLiteral("debit"), QStringLiteral("credit")};
    const bool isNew = arg == QLatin1String("new");
    if (!isNew) {
        if (const std::optional<ReportSpec> stored = builder.load(reportId(arg)))
            spec = *stored;
    }
    // The first entry has an empty value and means no grouping. The second and third combos offer
    // it, while the first takes groups.mid(1), which drops it, so the list for the first level has
    // no blank choice.
    QVariantList groups{option(QString(), QStringLiteral("\u2014"))};
    for (const auto &[key, title] : builder.fields())
        groups << option(key, title);
    QVariantList docTypes{option(QString(), QStringLiteral("всички"))};
    for (QSqlQuery q = env.db.exec(QStringLiteral("SELECT code, name FROM doc_types ORDER BY code")); q.next();)
        docTypes << option(q.value(0).toString(), q.value(0).toString() + QStringLiteral(" · ") + q.value(1).toString());
    // A report may hold fewer groups than the form has combos, and QList::at needs an index inside
    // the list. A missing level therefore gives the empty string, the value of the dash entry:
    // with one stored group, group(1) and group(2) are both empty.
    const auto group = [&](int i) { return i < spec.groups.size() ? spec.groups.at(i) : QString(); };

    QVariantList fields{field(QStringLiteral("name"), QStringLiteral("Име на справката"), spec.name),
                        field(QStringLiteral("group1"), QStringLiteral("Групирай по"), group(0), FieldType::Combo,
                              groups.mid(1)),
                        field(QStringLiteral("group2"), QStringLiteral("и после по"), group(1), FieldType::Combo,
                              groups, true),
                        field(QStringLiteral("group3"), QStringLiteral("и после по"), group(2), FieldType::Combo,
                              groups, true)};
    // The prefix keeps the measure boxes apart from the other field names. reportSubmit builds the
    // same names, such as "m_debit", so the prefix must change in both places together.
    for (const auto &[key, title] : ReportBuilder::measures())
        fields << field(QStringLiteral("m_") + key, QStringLiteral("Сума: ") + title.toLower(), spec.measures.contains(key),
                        FieldType::Check, {}, true);
    fields << withHint(field(QStringLiteral("accounts"), QStringLiteral("Само сметки"), spec.accounts, FieldType::Text,
                             {}, true),
                       QStringLiteral("60, 61, 4531 · празно = всички"))
           << withHint(field(QStringLiteral("counters"), QStringLiteral("Срещу сметки"), spec.counters,
                             FieldType::Text, {}, true),
                       QStringLiteral("кореспондираща сметка"))
           << field(QStringLiteral("partner"), QStringLiteral("Само контрагент"), QString::number(spec.partner),
                    FieldType::Combo, partnerOptions(env.db), true)
           << field(QStringLiteral("doctype"), QStringLiteral("Само вид документ"), spec.docType, FieldType::Combo,
                    docTypes, true)
           << withHint(field(QStringLiteral("text"), QStringLiteral("Съдържа текст"), spec.text),
                       QStringLiteral("в основанието, бележката или номера"));
    return describe(isNew ? QStringLiteral("Нова справка") : QStringLiteral("Справка „%1“").arg(spec.name),
                    QStringLiteral("справката събира счетоводните записвания за избрания период по полетата, които "
                                   "посочите; запазва се и се пуска за всеки период"),
                    QStringLiteral("Запиши"), fields);
}

QVariantMap reportSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    // The spec is built from the submitted values alone and the stored report is not loaded. A
    // field added to reportForm must be read here as well, or it reaches save with its default.
    ReportSpec spec;
    spec.id = arg == QLatin1String("new") ? 0 : reportId(arg);
    spec.name = text(values, QStringLiteral("name"));
    // Empty levels are skipped, so the stored groups have no gaps: a choice of A, nothing, B
    // becomes the list A, B, and B appears in the second combo when the form is next opened.
    for (const char *key : {"group1", "group2", "group3"}) {
        const QString g = text(values, QLatin1String(key));
        if (!g.isEmpty())
            spec.groups << g;
    }
    for (const auto &measure : ReportBuilder::measures()) {
        if (flag(values, QStringLiteral("m_") + measure.first))
            spec.measures << measure.first;
    }
    spec.accounts = text(values, QStringLiteral("accounts"));
    spec.counters = text(values, QStringLiteral("counters"));
    spec.partner = wholeNumber(values, QStringLiteral("partner"));
    spec.docType = text(values, QStringLiteral("doctype"));
    spec.text = text(values, QStringLiteral("text"));
    const OpResult r = ReportBuilder(env.db, env.user).save(spec);
    // The target is built from the id in the result, because a new report has none before it is
    // saved. A failed save passes an empty target.
    return done(env, r, QStringLiteral("Справката „%1“ е записана.").arg(spec.name),
                r.ok() ? QStringLiteral("rep.q:%1").arg(r.id) : QString());
}

// The report is loaded only to show its name. The form has no fields, so reportdelSubmit ignores
// the values and works from the argument again.
QVariantMap reportdelForm(const Env &env, const QString &arg)
{
    const std::optional<ReportSpec> spec = ReportBuilder(env.db, env.user).load(reportId(arg));
    if (!spec)
        return closeOnly(QStringLiteral("Изтриване на справка"), QStringLiteral("справката вече не съществува"));
    return describe(QStringLiteral("Изтриване на справка"),
                    QStringLiteral("„%1“ ще бъде изтрита заедно с графиците за изпращането ѝ. Счетоводните данни не се "
                                   "променят.")
                        .arg(spec->name),
                    QStringLiteral("Изтрий"), {});
}

QVariantMap reportdelSubmit(const Env &env, const QString &arg, const QVariantMap &)
{
    const OpResult r = ReportBuilder(env.db, env.user).remove(reportId(arg));
    // The target is the plain "rep.q" without an id, since the report it would point to is gone.
    return done(env, r, QStringLiteral("Справката е изтрита."), r.ok() ? QStringLiteral("rep.q") : QString());
}

} // namespace

// Each entry ties a form name to the function that describes the dialog and the one that takes its
// values. Both functions get the same argument, which is how the submission knows the report the
// form was opened for.
DomainForms analysisForms()
{
    return {"analysis", {
        {QStringLiteral("report"), reportForm, reportSubmit, {rights::RepView}},
        {QStringLiteral("reportdel"), reportdelForm, reportdelSubmit, {rights::RepView}},
    }};
}

} // namespace tuvel::forms
