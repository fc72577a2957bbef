/*
 * Carries out the button keys of the settings and legal parameter pages. The table at the end ties
 * a whole key or a prefix to a function, which calls one service and passes its result to finish
 * together with the success message and the ok flag.
 */
#include "views/fileviews.h"

#include "core/access.h"
#include "core/database.h"
#include "core/document.h"
#include "core/plural.h"
#include "services/legalparams.h"
#include "services/settings.h"

// The verbs of the "Файл" pages: settings and legal parameters.

namespace tuvel::views {

namespace {

using keys::field;

QString applyLegalPackage(const Context &c, const QString &, bool *ok)
{
    // The result's id is used here as the number of values applied; it picks singular or plural in
    // the message.
    const OpResult result = LegalParamService{c.db, c.user}.apply(LegalParamService::bundledPackage());
    return finish(result,
                  QStringLiteral("%1 %2 от пакета.")
                      .arg(nounFor(result.id, QStringLiteral("Приложена е"), QStringLiteral("Приложени са")),
                           countOf(result.id, QStringLiteral("стойност"), QStringLiteral("стойности"))),
                  ok);
}

QString removeLegalValue(const Context &c, const QString &key, bool *ok)
{
    // The prefix has 13 characters. What remains is "key@2025-01-01", as legalHistory writes it:
    // the parameter before the at sign, its ISO start date after it.
    const QString text = key.mid(13); // after "delete:legal:"
    const QString parameter = text.section(QLatin1Char('@'), 0, 0);
    const QDate from = fromIsoDate(text.section(QLatin1Char('@'), 1, 1));
    return finish(LegalParamService{c.db, c.user}.remove(parameter, from), QStringLiteral("Стойността е изтрита."), ok);
}

QString setting(const Context &c, const QString &key, bool *ok)
{
    // In "setting:backup_on_close:1" field 1 is the name and field 2 the state to store, so the
    // key sets a state and does not toggle one.
    const bool on = flag(field(key, 2));
    return finish(SettingsService(c.db, c.user).set(field(key, 1), on),
                  on ? QStringLiteral("Настройката е включена.") : QStringLiteral("Настройката е изключена."), ok);
}

const Verb File[] = {
    {"legal:applyBundled", Verb::Whole, applyLegalPackage},
    {"delete:legal:", Verb::Prefix, removeLegalValue},
    {"setting:", Verb::Prefix, setting},
};

} // namespace

Verbs fileVerbs()
{
    return File;
}

} // namespace tuvel::views
