#include "views/actions.h"

#include "core/database.h"
#include "core/documentrepository.h"
#include "core/periods.h"
#include "services/documents.h"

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

using Handler = QString (*)(const Context &, const QString &, bool *);

struct Verb {
    const char *text;
    bool prefix; // begins with, else the whole key
    Handler run; // null: a verb whose service is not part of the program yet
};

// Tested from the top, the first match decides: overlapping prefixes rely on this order.
const Verb Verbs[] = {
    {"right:", true, nullptr},
    {"vat:filed:", true, nullptr},
    {"trade:convert:", true, nullptr},
    {"trade:status:", true, nullptr},
    {"cashvat:protocols", false, nullptr},
    {"ossrate:delete:", true, nullptr},
    {"saft:reviewed", false, nullptr},
    {"monthend:", true, nullptr},
    {"anomaly:ack:", true, nullptr},
    {"book:", true, nullptr},
    {"gdprreg:delete:", true, nullptr},
    {"security:diskNotice:", true, nullptr},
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
    {"accmap:delete:", true, nullptr},
    {"repair:", true, nullptr},
    {"range:active:", true, nullptr},
    {"legal:applyBundled", false, nullptr},
    {"delete:legal:", true, nullptr},
    {"user:unlock:", true, nullptr},
    {"delete:role:", true, nullptr},
    {"order:", true, nullptr},
    {"post:", true, post},
    {"close", false, period},
    {"reopen", true, period},
    {"year:", true, nullptr},
    {"templates:recurring", false, nullptr},
    {"assets:accrue", false, nullptr},
    {"payroll:prepare", false, nullptr},
    {"payroll:post", false, nullptr},
    {"setting:", true, nullptr},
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
