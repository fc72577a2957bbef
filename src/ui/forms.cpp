#include "ui/forms.h"

#include "app/appcontroller.h"
#include "ui/formkinds.h"
#include "views/keys.h"

#include <QHash>

using namespace tuvel;
using namespace tuvel::forms;

namespace {

const QHash<QString, Kind> &kinds()
{
    static const QHash<QString, Kind> table = [] {
        QHash<QString, Kind> t;
        for (const QList<Kind> &group : {accessKinds(), nomenclatureKinds(), ledgerKinds(), partnerKinds(), protectionKinds()}) {
            for (const Kind &k : group)
                t.insert(k.name, k);
        }
        return t;
    }();
    return table;
}

} // namespace

Forms::Forms(QObject *parent)
    : QObject(parent)
{
}

QVariantMap Forms::form(const QString &key) const
{
    AppController *app = AppController::instance();
    if (!app || !app->database())
        return {};
    const auto [kind, arg] = views::keys::split(key);
    const auto it = kinds().constFind(kind);
    if (it == kinds().constEnd() || !it->describe)
        return {};
    // A failure to read the company file must not leave through the interface's call.
    try {
        return it->describe(Env{*app->database(), app->userName(), app->periodStart(), app}, arg);
    } catch (const DbError &) {
        return {};
    }
}

QVariantMap Forms::submit(const QString &key, const QVariantMap &values)
{
    AppController *app = AppController::instance();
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
