#include "views/fileviews.h"

#include "core/access.h"
#include "core/database.h"
#include "core/document.h"
#include "core/plural.h"
#include "services/legalparams.h"
#include "services/roles.h"
#include "services/saft.h"
#include "services/settings.h"
#include "services/users.h"

// The verbs of the "Файл" pages: role rights and roles, locked profiles, settings and legal parameters.

namespace tuvel::views {

namespace {

using keys::field;

QString right(const Context &c, const QString &key, bool *ok)
{
    const QString right = field(key, 2);
    const bool grant = flag(field(key, 3));
    return finish(RoleService(c.db, c.user).setRight(field(key, 1), right, grant),
                  QStringLiteral("%1: %2").arg(access::rightTitle(right), grant ? QStringLiteral("разрешено")
                                                                                : QStringLiteral("забранено")),
                  ok);
}

QString reviewed(const Context &c, const QString &, bool *ok)
{
    return finish(SaftService(c.db, c.user).setAccountsReviewed(true),
                  QStringLiteral("Съответствието на сметките е отбелязано като прегледано."), ok);
}

QString applyLegalPackage(const Context &c, const QString &, bool *ok)
{
    const OpResult result = LegalParamService{c.db, c.user}.apply(LegalParamService::bundledPackage());
    return finish(result,
                  QStringLiteral("%1 %2 от пакета.")
                      .arg(nounFor(result.id, QStringLiteral("Приложена е"), QStringLiteral("Приложени са")),
                           countOf(result.id, QStringLiteral("стойност"), QStringLiteral("стойности"))),
                  ok);
}

QString removeLegalValue(const Context &c, const QString &key, bool *ok)
{
    const QString text = key.mid(13); // after "delete:legal:"
    const QString parameter = text.section(QLatin1Char('@'), 0, 0);
    const QDate from = fromIsoDate(text.section(QLatin1Char('@'), 1, 1));
    return finish(LegalParamService{c.db, c.user}.remove(parameter, from), QStringLiteral("Стойността е изтрита."), ok);
}

QString unlockUser(const Context &c, const QString &key, bool *ok)
{
    return finish(UserService(c.db, c.user).unlock(integer(key.mid(12))), QStringLiteral("Профилът е отключен."), ok);
}

QString removeRole(const Context &c, const QString &key, bool *ok)
{
    return finish(RoleService(c.db, c.user).remove(key.mid(12)), QStringLiteral("Ролята е изтрита."), ok);
}

QString setting(const Context &c, const QString &key, bool *ok)
{
    const bool on = flag(field(key, 2));
    return finish(SettingsService(c.db, c.user).set(field(key, 1), on),
                  on ? QStringLiteral("Настройката е включена.") : QStringLiteral("Настройката е изключена."), ok);
}

const Verb File[] = {
    {"right:", Verb::Prefix, right},
    {"saft:reviewed", Verb::Whole, reviewed},
    {"legal:applyBundled", Verb::Whole, applyLegalPackage},
    {"delete:legal:", Verb::Prefix, removeLegalValue},
    {"user:unlock:", Verb::Prefix, unlockUser},
    {"delete:role:", Verb::Prefix, removeRole},
    {"setting:", Verb::Prefix, setting},
};

} // namespace

Verbs fileVerbs()
{
    return File;
}

} // namespace tuvel::views
