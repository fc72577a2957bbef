#include "ui/forms.h"

#include "app/appcontroller.h"
#include "ui/formkinds.h"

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

// The kind and the argument of a form key: the text before and after its first colon.
std::pair<QString, QString> split(const QString &key)
{
    const qsizetype colon = key.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {key, QString()};
    return {key.left(colon), key.mid(colon + 1)};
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
    const auto [kind, arg] = split(key);
    const auto it = kinds().constFind(kind);
    if (it == kinds().constEnd() || !it->describe)
        return {};
    return it->describe(Env{*app->database(), app->userName(), app->periodStart(), app}, arg);
}

QVariantMap Forms::submit(const QString &key, const QVariantMap &values)
{
    AppController *app = AppController::instance();
    if (!app || !app->database())
        return error(QStringLiteral("Няма отворена фирма."));
    const auto [kind, arg] = split(key);
    const auto it = kinds().constFind(kind);
    if (it == kinds().constEnd() || !it->submit)
        return error(QStringLiteral("Непозната форма."));
    return it->submit(Env{*app->database(), app->userName(), app->periodStart(), app}, arg, values);
}
