#include "views/actions.h"

#include "core/database.h"
#include "core/documentrepository.h"
#include "core/periods.h"
#include "core/access.h"
#include "core/document.h"
#include "services/analytics.h"
#include "services/documents.h"
#include "services/gdpr.h"
#include "services/legalparams.h"
#include "services/numbering.h"
#include "services/roles.h"
#include "services/security.h"
#include "services/settings.h"
#include "services/users.h"

namespace tuvel::views {

namespace {

const QString Unknown = QStringLiteral("Непознато действие.");

// A base-10 signed 64-bit integer; anything else reads as 0.
qint64 integer(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? value : 0;
}

// A base-10 signed 32-bit integer; anything else reads as 0.
qint32 integer32(const QString &text)
{
    bool ok = false;
    const qint32 value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// "year-month" as the builders write it (2026-3): the year before the first "-", the month up to the second.
Period yearMonth(const QString &text)
{
    Period p;
    p.year = integer32(text.section(QLatin1Char('-'), 0, 0));
    p.month = integer32(text.section(QLatin1Char('-'), 1, 1));
    return p;
}

Period periodOf(const Context &c)
{
    Period p;
    p.year = c.period.year();
    p.month = c.period.month();
    return p;
}

QString finish(const OpResult &result, const QString &success, bool *ok)
{
    if (!result.ok())
        return result.error;
    *ok = true;
    return success;
}

QString post(const Context &c, const QString &key, bool *ok)
{
    const qint64 id = integer(key.mid(5));
    DocumentService documents(c.db, c.user, PostingAccounts{});
    const OpResult result = documents.post(id);
    if (!result.ok())
        return result.error;
    const std::optional<Document> doc = documents.repository.load(id);
    *ok = true;
    return doc ? QStringLiteral("Осчетоводен %1").arg(doc->reference()) : QStringLiteral("Документът е осчетоводен.");
}

// "close" closes the period's month; every key beginning "reopen" reopens it, or the month after "reopen:".
QString period(const Context &c, const QString &key, bool *ok)
{
    Period p = periodOf(c);
    if (key.startsWith(QLatin1String("reopen:")))
        p = yearMonth(key.mid(7));
    const PeriodService periods(c.db, c.user);
    if (key == QLatin1String("close"))
        return finish(periods.close(p.year, p.month), QStringLiteral("Приключен и заключен период %1").arg(p.label()),
                      ok);
    return finish(periods.reopen(p.year, p.month), QStringLiteral("Отключен период %1").arg(p.label()), ok);
}

// Field `index` of the colon-separated key.
QString field(const QString &key, int index)
{
    return key.section(QLatin1Char(':'), index, index);
}

// Fields `index` to the end of the key, colons included.
QString rest(const QString &key, int index)
{
    return key.section(QLatin1Char(':'), index);
}

QString right(const Context &c, const QString &key, bool *ok)
{
    const QString right = field(key, 2);
    const bool grant = field(key, 3) == QLatin1String("1");
    return finish(RoleService(c.db, c.user).setRight(field(key, 1), right, grant),
                  QStringLiteral("%1: %2").arg(access::rightTitle(right), grant ? QStringLiteral("разрешено")
                                                                                : QStringLiteral("забранено")),
                  ok);
}

QString removeActivity(const Context &c, const QString &key, bool *ok)
{
    return finish(GdprService{c.db, c.user}.removeActivity(integer(rest(key, 2))),
                  QStringLiteral("Дейността е изтрита от регистъра."), ok);
}

QString diskNotice(const Context &c, const QString &key, bool *ok)
{
    const bool on = key.endsWith(QLatin1String(":1"));
    return finish(SecurityService{c.db, c.user}.setDiskNotice(on),
                  on ? QStringLiteral("Напомнянето е включено.") : QStringLiteral("Напомнянето е изключено."), ok);
}

QString removeMapping(const Context &c, const QString &key, bool *ok)
{
    return finish(AnalyticsService{c.db, c.user}.removeMap(integer(rest(key, 2))),
                  QStringLiteral("Съответствието е изтрито."), ok);
}

QString rangeActive(const Context &c, const QString &key, bool *ok)
{
    const bool active = field(key, 3) == QLatin1String("1");
    return finish(NumberingService(c.db, c.user).setRangeActive(integer(field(key, 2)), active),
                  active ? QStringLiteral("Серията е включена.") : QStringLiteral("Серията е изключена."), ok);
}

QString applyLegalPackage(const Context &c, const QString &, bool *ok)
{
    const OpResult result = LegalParamService{c.db, c.user}.apply(LegalParamService::bundledPackage());
    return finish(result, QStringLiteral("Приложени са %1 стойности от пакета.").arg(result.id), ok);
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
    const bool on = field(key, 2) == QLatin1String("1");
    return finish(SettingsService(c.db, c.user).set(field(key, 1), on),
                  on ? QStringLiteral("Настройката е включена.") : QStringLiteral("Настройката е изключена."), ok);
}

using Handler = QString (*)(const Context &, const QString &, bool *);

struct Verb {
    const char *text;
    bool prefix; // begins with, else the whole key
    Handler run; // null: a verb whose service is not part of the program yet
};

// Tested from the top, the first match decides: overlapping prefixes rely on this order.
const Verb Verbs[] = {
    {"right:", true, right},
    {"vat:filed:", true, nullptr},
    {"trade:convert:", true, nullptr},
    {"trade:status:", true, nullptr},
    {"cashvat:protocols", false, nullptr},
    {"ossrate:delete:", true, nullptr},
    {"saft:reviewed", false, nullptr},
    {"monthend:", true, nullptr},
    {"anomaly:ack:", true, nullptr},
    {"book:", true, nullptr},
    {"gdprreg:delete:", true, removeActivity},
    {"security:diskNotice:", true, diskNotice},
    {"anomaly:reset", false, nullptr},
    {"reminder:done:", true, nullptr},
    {"reminder:delete:", true, nullptr},
    {"docrule:delete:", true, nullptr},
    {"declpay:", true, nullptr},
    {"etz:unsend:", true, nullptr},
    {"absence:delete:", true, nullptr},
    {"payentry:delete:", true, nullptr},
    {"recipe:line:", true, nullptr},
    {"recipe:cost:", true, nullptr},
    {"stockreserve:release:", true, nullptr},
    {"assetcount:mark:", true, nullptr},
    {"budgetline:delete:", true, nullptr},
    {"allocrule:delete:", true, nullptr},
    {"forms:short", false, nullptr},
    {"fmap:remove:", true, nullptr},
    {"taxadj:delete:", true, nullptr},
    {"taxexp:remove:", true, nullptr},
    {"deferrals:run", false, nullptr},
    {"payorder:approve:", true, nullptr},
    {"att:destroy:", true, nullptr},
    {"budgetpay:delete:", true, nullptr},
    {"accmap:delete:", true, removeMapping},
    {"repair:", true, nullptr},
    {"range:active:", true, rangeActive},
    {"legal:applyBundled", false, applyLegalPackage},
    {"delete:legal:", true, removeLegalValue},
    {"user:unlock:", true, unlockUser},
    {"delete:role:", true, removeRole},
    {"order:", true, nullptr},
    {"post:", true, post},
    {"close", false, period},
    {"reopen", true, period},
    {"year:", true, nullptr},
    {"templates:recurring", false, nullptr},
    {"assets:accrue", false, nullptr},
    {"payroll:prepare", false, nullptr},
    {"payroll:post", false, nullptr},
    {"setting:", true, setting},
    {"delete:", true, nullptr},
};

} // namespace

QString runAction(const Context &context, const QString &key, bool *ok)
{
    *ok = false;
    for (const Verb &verb : Verbs) {
        const QString text = QString::fromLatin1(verb.text);
        if (verb.prefix ? !key.startsWith(text) : key != text)
            continue;
        if (!verb.run)
            return Unknown;
        try {
            return verb.run(context, key, ok);
        } catch (const DbError &e) {
            // A failed read after the operation (or a storage failure) is told like a refusal.
            *ok = false;
            return e.message;
        }
    }
    return Unknown;
}

} // namespace tuvel::views
