// The VAT forms: the deal of a document.

#include "ui/formkinds.h"

#include "core/access.h"
#include "core/documentrepository.h"
#include "services/vat.h"

namespace tuvel::forms {

namespace {

// The deal of a document with exactly one VAT entry, among the active deals of the same side.
QVariantMap dealForm(const Env &env, const QString &arg)
{
    // The argument is the document's id as text. The same argument reaches dealSubmit, so both
    // work on the same document.
    const qint64 id = wholeNumber(arg);
    const VatService vat{env.db, env.user};
    const QList<VatEntry> entries = vat.entries(id);
    const std::optional<Document> doc = DocumentRepository(env.db).load(id);
    // With no entry or with several there is no single deal to change, so the answer is an empty
    // map instead of a form.
    if (entries.size() != 1 || !doc)
        return {};
    const QString code = entries.first().dealCode;
    QVariantList options;
    // The current deal fixes the side, and deals of another side are left out of the choices. A
    // code that is not found leaves the list empty.
    if (const std::optional<VatDeal> current = vat.deal(code)) {
        for (const VatDeal &d : vat.deals(QString(), true)) {
            if (d.side == current->side)
                options << option(d.code, d.name + QStringLiteral(" · ") + d.reporting);
        }
    }
    return describe(QStringLiteral("Вид сделка на %1").arg(doc->reference()),
                    QStringLiteral("сменя колоните в дневниците по ЗДДС; сумите и контировката остават същите. Сделка "
                                   "с друга ставка се поправя със сторно и нов документ."),
                    QStringLiteral("Запиши"),
                    {field(QStringLiteral("deal"), QStringLiteral("Вид сделка по ЗДДС"), code, FieldType::Combo,
                           options)});
}

// Reads the choice under the key "deal", the name dealForm gives its field, so the two names must
// change together. The outcome of reclassify goes to done() with the success text.
QVariantMap dealSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    return done(env, VatService{env.db, env.user}.reclassify(wholeNumber(arg), text(values, QStringLiteral("deal")), env.user),
                QStringLiteral("Видът на сделката е сменен."));
}

} // namespace

DomainForms vatForms()
{
    return {"vat", {{QStringLiteral("vatdeal"), dealForm, dealSubmit, {rights::VatView}}}};
}

} // namespace tuvel::forms
