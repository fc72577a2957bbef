// The mapping of accounts to the lines of the financial statements: a new row and the return to the shipped rows.

#include "ui/forms/formkinds.h"

#include "core/access.h"
#include "core/ledgersets.h"
#include "services/statementforms.h"

namespace tuvel::forms {

namespace {

const QString MapTitle = QStringLiteral("Връзка между сметки и ред");

// Builds the dialog for one statement. The targets become the choices for a line and the measures
// the choices for how the account takes part. Both lists depend on the form key alone, and the
// first entry of each is preselected.
QVariantMap fmapForm(const Env &env, const QString &form)
{
    const StatementForms statements{env.db, env.user, false};
    QVariantList lines;
    for (const auto &target : statements.targets(form))
        lines << option(target.first, target.first + QStringLiteral(" · ") + target.second);
    const QVariantList measures = titledOptions(StatementForms::measures(form), stmtmeasure::title);
    // Both lists must hold something before the fields are built, because first() is called on
    // each of them below and needs a non-empty list. A form key that yields no targets or no
    // measures ends in a dialog that can only be closed.
    if (lines.isEmpty() || measures.isEmpty())
        return closeOnly(MapTitle, QStringLiteral("няма такъв отчет"));
    return describe(MapTitle,
                    StatementForms::formName(form)
                        + QStringLiteral(": сметката (или всички сметки с това начало на номера) участва в реда. "
                                         "По-дългото начало има предимство пред по-късото; една сметка може да участва в "
                                         "няколко реда, например в статия и в нейното „в т. ч.“."),
                    QStringLiteral("Добави"),
                    {withHint(field(QStringLiteral("prefix"), QStringLiteral("Сметка или начало на номер"), QString(),
                                    FieldType::Text, {}, true),
                              QStringLiteral("например 204 или 20")),
                     field(QStringLiteral("measure"), QStringLiteral("Участва с"),
                           measures.first().toMap().value(QStringLiteral("value")), FieldType::Combo, measures,
                           true),
                     field(QStringLiteral("line"), form == stmtform::Equity ? QStringLiteral("Колона") : QStringLiteral("Ред"),
                           lines.first().toMap().value(QStringLiteral("value")), FieldType::Combo, lines)});
}

// Passes the three texts to addMap as they were read, with no check of its own, so a refusal can
// only come back through the OpResult that done receives. The keys "prefix", "measure" and "line"
// must stay the same as in fmapForm.
QVariantMap fmapSubmit(const Env &env, const QString &form, const QVariantMap &values)
{
    const OpResult r = StatementForms{env.db, env.user, false}.addMap(
        form, text(values, QStringLiteral("prefix")), text(values, QStringLiteral("measure")),
        text(values, QStringLiteral("line")));
    return done(env, r, QStringLiteral("Връзката е добавена."), QStringLiteral("fs.map:") + form);
}

// A confirmation without fields: the empty list leaves nothing to fill in, and so fmapresetSubmit
// ignores the values it is given.
QVariantMap fmapresetForm(const Env &, const QString &form)
{
    return describe(QStringLiteral("Връщане към вградената връзка"),
                    StatementForms::formName(form)
                        + QStringLiteral(": всички Ваши промени във връзката между сметките и редовете на този отчет "
                                         "ще бъдат заменени с вградената, която е за примерния сметкоплан."),
                    QStringLiteral("Върни вградената"), {});
}

QVariantMap fmapresetSubmit(const Env &env, const QString &form, const QVariantMap &)
{
    return done(env, StatementForms{env.db, env.user, false}.resetMap(form),
                QStringLiteral("Връзката е върната към вградената."), QStringLiteral("fs.map:") + form);
}

} // namespace

// Ties each form name to the function that describes it, the one that saves it and the rights for
// it. Both rows pair FsView with NomManage.
DomainForms statementForms()
{
    return {"statement", {
        {QStringLiteral("fmap"), fmapForm, fmapSubmit, {rights::FsView}, rights::NomManage},
        {QStringLiteral("fmapreset"), fmapresetForm, fmapresetSubmit, {rights::FsView}, rights::NomManage},
    }};
}

} // namespace tuvel::forms
