/*
 * Turns a form key into a call of the function that describes or submits that form. The key is
 * split into a kind and an argument, and the kind is looked up in a table built once from the
 * group lists. A description is given only after the user's rights are checked against a second
 * table, which follows the views the forms belong to. Both calls need an open company and hand the
 * kind's function a fresh environment with the database, the user, the start of the period and the
 * controller. Database errors stop here: a description comes back empty, a submission comes back
 * with the message.
 */
#include "ui/forms.h"

#include "app/appcontroller.h"
#include "ui/formkinds.h"
#include "views/keys.h"

#include <QHash>

#include <algorithm>

using namespace tuvel;
using namespace tuvel::forms;

namespace {

// Every kind of every group, in order.
QList<Kind> kindList()
{
    // The order of the groups is the order kindNames() reports. A group function left out of this
    // list has no forms that a key can reach.
    QList<Kind> all;
    for (const QList<Kind> &group : {accessKinds(), nomenclatureKinds(), ledgerKinds(), partnerKinds(),
                                          protectionKinds(), vatKinds(), vatRegimeKinds(), assetKinds(), stockKinds(),
                                          stockMoveKinds(), currencyKinds(), receivableKinds(), bankKinds(),
                                          taxKinds(), productionKinds(),
                                          statementKinds(), personnelKinds(), payrollKinds(),
                                          tradeKinds(), noteKinds(), loanKinds(), templateKinds(), declarationSplitKinds(),
                                          annualTaxKinds(), declarationKinds(), attachmentKinds(), correctionKinds(),
                                          mailKinds(), saftKinds(), assistantKinds()})
        all += group;
    return all;
}

// The lookup table by name, built on the first call and kept for the life of the program, so the
// group functions are not run for each form. A name that occurs twice keeps the later kind,
// because insert() replaces the earlier one.
const QHash<QString, Kind> &kinds()
{
    static const QHash<QString, Kind> table = [] {
        QHash<QString, Kind> t;
        for (const Kind &k : kindList())
            t.insert(k.name, k);
        return t;
    }();
    return table;
}

// The rights of which the user needs one to be shown the form: those of the view the form belongs to; none for
// sign-in, accessibility, columns and a new company.
QStringList viewRights(const QString &kind, const QString &arg)
{
    // Built once, by kind name. As insert() replaces, a name entered twice would keep only its
    // later rights.
    static const QHash<QString, QStringList> rights = [] {
        const QStringList admin{QStringLiteral("admin.view")};
        const QStringList nomenclature{QStringLiteral("nom.view")};
        // Partners are used from several views, so one of these rights is enough: a user with only
        // "bank.view" can open the partner form.
        const QStringList partners{QStringLiteral("nom.view"), QStringLiteral("nom.partners"),
                                   QStringLiteral("sales.view"), QStringLiteral("buy.view"), QStringLiteral("bank.view")};
        QHash<QString, QStringList> t;
        for (const char *name : {"company", "user", "role", "policy", "security", "napsubmitter", "legal", "backup",
                                 "encbackup", "decbackup", "gdprreg", "gdprkeep", "gdprerase"})
            t.insert(QLatin1String(name), admin);
        for (const char *name : {"account", "accmap", "maptransfer", "dimension", "dimvalue", "anfeature", "opening",
                                 "rule", "object", "unit", "range", "series"})
            t.insert(QLatin1String(name), nomenclature);
        for (const char *name : {"partner", "payterm", "creditctl"})
            t.insert(QLatin1String(name), partners);
        t.insert(QStringLiteral("vatdeal"), QStringList{QStringLiteral("vat.view")});
        for (const char *name : {"asset", "assetplace", "assetimprove", "assetrevalue", "assetmove", "assetsuspend",
                                 "assetcommission", "assetunits", "assetdispose", "assetcount", "assetscan",
                                 "assetcountclose"})
            t.insert(QLatin1String(name), QStringList{QStringLiteral("fa.view")});
        for (const char *name : {"item", "itemstock", "warehouse", "stockin", "stockcosts", "stockout", "stockback",
                                 "stockmove", "stockcount", "stockdown", "stockreserve", "stockissue"})
            t.insert(QLatin1String(name), {QStringLiteral("inv.view")});
        // Production forms go by the same right as the stock forms.
        for (const char *name : {"recipe", "recipeline", "recipecost", "prodorder", "prodissue", "prodcost", "proddone"})
            t.insert(QLatin1String(name), {QStringLiteral("inv.view")});
        // Currencies and rates go by the nomenclature right, while the revaluation and difference
        // account forms below go by the reports right.
        for (const char *name : {"currency", "rate"})
            t.insert(QLatin1String(name), nomenclature);
        for (const char *name : {"fxaccounts", "fxrevalue", "report2"})
            t.insert(QLatin1String(name), QStringList{QStringLiteral("rep.view")});
        // A currency payment can be reached from sales, purchases, the bank or the reports, and
        // the right to one of them is enough.
        t.insert(QStringLiteral("fxpay"), QStringList{QStringLiteral("rep.view"), QStringLiteral("sales.view"),
                                                      QStringLiteral("buy.view"), QStringLiteral("bank.view")});
        t.insert(QStringLiteral("vatcash"), QStringList{QStringLiteral("vat.view")});
        t.insert(QStringLiteral("vatcoef"), QStringList{QStringLiteral("vat.view")});
        t.insert(QStringLiteral("vatannual"), QStringList{QStringLiteral("vat.view")});
        t.insert(QStringLiteral("oss"), QStringList{QStringLiteral("vat.view")});
        t.insert(QStringLiteral("ossrate"), QStringList{QStringLiteral("vat.view")});
        t.insert(QStringLiteral("customs"), QStringList{QStringLiteral("vat.view"), QStringLiteral("buy.view")});
        for (const char *name : {"cashacc", "cashctl", "possettle", "budgetacc"})
            t.insert(QLatin1String(name), QStringList{QStringLiteral("bank.view")});
        // Two rights, of which one is enough: a user who sees only the VAT view can still open the
        // budget payment.
        t.insert(QStringLiteral("budgetpay"), QStringList{QStringLiteral("bank.view"), QStringLiteral("vat.view")});
        for (const char *name :
             {"taxadj", "taxaccrue", "taxexpaccrue", "taxforecast", "taxexp", "withhold", "fmap", "fmapreset"})
            t.insert(QLatin1String(name), QStringList{QStringLiteral("fs.view")});
        for (const char *name : {"employee", "empfile", "termination", "agreement", "absence", "leaveprov", "payentry",
                                 "payelement", "insprofile", "tzpb"})
            t.insert(QLatin1String(name), QStringList{QStringLiteral("hr.view")});
        for (const char *name : {"inssplit", "etzcode"})
            t.insert(QLatin1String(name), QStringList{QStringLiteral("hr.view")});
        for (const char *name :
             {"pricelist", "pricelistitem", "tradeinvoice", "tradeadvance", "tradereceive", "note"})
            t.insert(QLatin1String(name), QStringList{QStringLiteral("sales.view"), QStringLiteral("buy.view")});
        for (const char *name : {"loan", "loandraw", "loanpay", "loanrate"})
            t.insert(QLatin1String(name), QStringList{QStringLiteral("bank.view")});
        for (const char *name : {"accrual", "deferral"})
            t.insert(QLatin1String(name), QStringList{QStringLiteral("fs.view")});
        t.insert(QStringLiteral("template"), QStringList{QStringLiteral("ops.view"), QStringLiteral("nom.view"),
                                                         QStringLiteral("sales.view")});
        for (const char *name : {"taxrelief", "annualtax", "empdecl", "declset", "paypaid", "sicknote"})
            t.insert(QLatin1String(name), QStringList{QStringLiteral("hr.view")});
        t.insert(QStringLiteral("correction"), QStringList{QStringLiteral("rep.view"), QStringLiteral("ops.view")});
        for (const char *name : {"att", "attlink", "retention", "watch"})
            t.insert(QLatin1String(name), QStringList{QStringLiteral("rep.view")});
        t.insert(QStringLiteral("mailcfg"), QStringList{QStringLiteral("admin.view"), QStringLiteral("rep.view")});
        t.insert(QStringLiteral("mail"),
                 QStringList{QStringLiteral("ops.view"), QStringLiteral("sales.view"), QStringLiteral("buy.view")});
        for (const char *name : {"repsched", "repsend"})
            t.insert(QLatin1String(name), QStringList{QStringLiteral("rep.view")});
        t.insert(QStringLiteral("payslipmail"), QStringList{QStringLiteral("hr.view")});
        // Tasks, the statement folder and reminders go by the administration right, but document
        // rules by the nomenclature one.
        for (const char *name : {"task", "stmtfolder", "reminder"})
            t.insert(QLatin1String(name), admin);
        t.insert(QStringLiteral("docrule"), nomenclature);
        return t;
    }();
    // Comes before the table, where "company" needs "admin.view": an argument that starts with
    // "new" lifts that need, while editing an existing company keeps it.
    if (kind == QLatin1String("company") && arg.startsWith(QLatin1String("new")))
        return {};
    // A kind without an entry gives an empty list, which mayDescribe() reads as open to everyone.
    // A new form that needs a right must therefore be entered in the table above.
    return rights.value(kind);
}

// Whether the signed-in user may be shown the form.
bool mayDescribe(const AppController &app, const QString &kind, const QString &arg)
{
    // Decided apart from the table, because the answer depends on whose key is asked for and not
    // only on the kind.
    if (kind == QLatin1String("totp")) {
        // The key of a second factor is shown to its own user and to the one who manages users.
        bool ok = false;
        const qint64 id = arg.toLongLong(&ok);
        // The argument is the user's id. When it is not a number the name stays empty and no query
        // is made.
        const QString name = ok ? app.database()
                                      ->scalar(QStringLiteral("SELECT full_name FROM users WHERE id = ?"), {id})
                                      .toString()
                                : QString();
        // The test for an empty name keeps an unknown id from matching a user name that is empty
        // as well. What then remains is the "admin.users" right.
        return (!name.isEmpty() && name == app.userName()) || app.can(QStringLiteral("admin.users"));
    }
    const QStringList rights = viewRights(kind, arg);
    // One held right is enough, and the search stops at the first. The test for an empty list is
    // needed, since any_of over nothing is false and would close the open forms.
    return rights.isEmpty() || std::any_of(rights.cbegin(), rights.cend(), [&](const QString &r) { return app.can(r); });
}

} // namespace

QStringList tuvel::forms::kindNames()
{
    // Read from the group lists and not from the lookup table, which has no order and would hide a
    // name given twice; here such a name shows up twice.
    QStringList names;
    for (const Kind &k : kindList())
        names << k.name;
    return names;
}

Forms::Forms(QObject *parent)
    : QObject(parent)
{
}

// The description of the form, or an empty map when no company is open, the kind is unknown or has
// no description, the user lacks the right, or the database fails. The caller cannot tell these
// cases apart.
QVariantMap Forms::form(const QString &key) const
{
    AppController *app = AppController::instance();
    if (!app || !app->database())
        return {};
    const auto [kind, arg] = views::keys::split(key);
    const auto it = kinds().constFind(kind);
    // A kind may exist only to be submitted; its describe pointer is then null and must not be
    // called.
    if (it == kinds().constEnd() || !it->describe)
        return {};
    // A failure to read the company file must not leave through the interface's call.
    try {
        // Stays inside the try, because the check for "totp" reads the users table and can fail
        // like any other query.
        if (!mayDescribe(*app, kind, arg))
            return {};
        // The environment is made for each call, so a change of company, user or period counts
        // from the next call on.
        return it->describe(Env{*app->database(), app->userName(), app->periodStart(), app}, arg);
    } catch (const DbError &) {
        return {};
    }
}

// Passes the entered values to the kind's submit function and returns its answer unchanged. Unlike
// form(), a failure is told in words, so the user learns why nothing was saved.
QVariantMap Forms::submit(const QString &key, const QVariantMap &values)
{
    AppController *app = AppController::instance();
    if (!app || !app->database())
        return error(QStringLiteral("Няма отворена фирма."));
    const auto [kind, arg] = views::keys::split(key);
    const auto it = kinds().constFind(kind);
    // Covers an unknown name and a kind that can only be shown, whose submit pointer is null.
    if (it == kinds().constEnd() || !it->submit)
        return error(QStringLiteral("Непозната форма."));
    try {
        return it->submit(Env{*app->database(), app->userName(), app->periodStart(), app}, arg, values);
    } catch (const DbError &e) {
        // The database's own message goes back to the form in place of an exception.
        return error(e.message);
    }
}
