/*
 * Looks up a form's kind by the first part of its key and passes the call on to the functions that
 * the kind's domain registered. `form` asks for the session's rights before it lets the kind build
 * its description; `submit` splits the same key again and hands over the typed values. Nothing
 * about an open form is kept between the two calls, so the key has to carry all that identifies
 * what is edited. Both calls need a controller with an open database and build a fresh Env from
 * it, and a DbError raised in the kind's functions ends here.
 */
#include "ui/forms/forms.h"

#include "app/appcontroller.h"
#include "core/access.h"
#include "ui/forms/formkinds.h"
#include "ui/session.h"
#include "views/keys.h"

#include <QHash>

#include <algorithm>

using namespace tuvel;
using namespace tuvel::forms;

const QList<DomainForms> &tuvel::forms::domainForms()
{
    // One line per forms file.
    static const QList<DomainForms> table = {
        accessForms(),
        nomenclatureForms(),
        ledgerForms(),
        partnerForms(),
        protectionForms(),
        vatForms(),
        vatRegimeForms(),
        assetForms(),
        stockForms(),
        stockMoveForms(),
        currencyForms(),
        salesForms(),
        bankForms(),
        taxForms(),
        productionForms(),
        statementForms(),
        payrollStaffForms(),
        payrollForms(),
        tradeForms(),
        noteForms(),
        loanForms(),
        projectForms(),
        templateForms(),
        declarationSplitForms(),
        annualTaxForms(),
        declarationForms(),
        attachmentForms(),
        correctionForms(),
        mailForms(),
        saftForms(),
        analysisForms(),
        assistantForms(),
    };
    return table;
}

QList<Kind> tuvel::forms::allKinds()
{
    QList<Kind> all;
    for (const DomainForms &forms : domainForms())
        all += forms.kinds;
    return all;
}

namespace {

// Built from the joined tables at the first lookup and kept for the run. A kind name has to be
// unique across the domains: with two of the same name, insert keeps the one whose domain stands
// later in `domainForms`.
const QHash<QString, Kind> &kinds()
{
    static const QHash<QString, Kind> table = [] {
        QHash<QString, Kind> t;
        for (const Kind &k : allKinds())
            t.insert(k.name, k);
        return t;
    }();
    return table;
}

// Whether the signed-in user may be shown the form: the kind's own answer, else one of its rights.
bool mayDescribe(const Env &env, const Kind &kind, const QString &arg)
{
    // The answer has three states: true and false settle the matter, while an empty optional
    // leaves it to the list of rights below.
    if (kind.allows) {
        if (const std::optional<bool> allowed = kind.allows(env, arg))
            return *allowed;
    }
    // One right of the list is enough, and an empty list opens the form to every session.
    return kind.rights.isEmpty()
           || std::any_of(kind.rights.cbegin(), kind.rights.cend(), [&](const QString &r) { return env.can(r); });
}

} // namespace

QStringList tuvel::forms::kindNames()
{
    QStringList names;
    for (const Kind &k : allKinds())
        names << k.name;
    return names;
}

Forms::Forms(QObject *parent)
    : QObject(parent)
{
    connect(&work_, &BesideWork::lineChanged, this, &Forms::importProgressChanged);
}

QVariantMap Forms::form(const QString &key) const
{
    AppController *app = formsession::controller();
    if (!app || !app->database())
        return {};
    const auto [kind, arg] = views::keys::split(key);
    const auto it = kinds().constFind(kind);
    if (it == kinds().constEnd() || !it->describe)
        return {};
    // A failure to read the company file must not leave through the interface's call.
    try {
        const Env env{*app->database(), app->userName(), app->periodStart(), app};
        // Asked before the right to submit, so that a user who may not see the form gets the empty
        // map and no refusal text.
        if (!mayDescribe(env, *it, arg))
            return {};
        // A form the user may not submit is refused before it opens, with the right it lacks.
        const QString submits = it->submitsBy ? it->submitsBy(env, arg) : it->submits;
        // A kind that names no right for submitting, as "anfeature" of the ledger forms, opens for
        // whoever may see it.
        if (!submits.isEmpty()) {
            const QString refusal = access::denied(*app->database(), app->userName(), submits);
            if (!refusal.isEmpty())
                return {{QStringLiteral("refusal"), refusal}};
        }
        return it->describe(env, arg);
    } catch (const DbError &) {
        return {};
    }
}

QVariantMap Forms::submit(const QString &key, const QVariantMap &values)
{
    AppController *app = formsession::controller();
    if (!app || !app->database())
        return error(QStringLiteral("Няма отворена фирма."));
    const auto [kind, arg] = views::keys::split(key);
    const auto it = kinds().constFind(kind);
    if (it == kinds().constEnd() || !it->submit)
        return error(QStringLiteral("Непозната форма."));
    try {
        return it->submit(Env{*app->database(), app->userName(), app->periodStart(), app}, arg, values);
    } catch (const DbError &e) {
        return error(e.message);
    }
}
