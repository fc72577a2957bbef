/*
 * Turns the posting and period verbs into service calls and their results into the message for the
 * user. A key carries its argument after the verb, and a period verb without one works on the
 * period of the context.
 */
#include "views/ledgeractions.h"

#include "core/database.h"
#include "core/document.h"
#include "core/documentrepository.h"
#include "services/documents.h"

namespace tuvel::views {

namespace {

QString post(const Context &c, const QString &key, bool *ok)
{
    const qint64 id = integer(key.mid(5));
    DocumentService documents(c.db, c.user, PostingAccounts{});
    const OpResult result = documents.post(id);
    if (!result.ok())
        return result.error;
    // Loaded after posting, so the message shows the reference the document has now. The posting
    // has already succeeded, so a failed load changes nothing but the wording.
    const std::optional<Document> doc = documents.repository.load(id);
    *ok = true;
    return doc ? QStringLiteral("Осчетоводен %1").arg(doc->reference()) : QStringLiteral("Документът е осчетоводен.");
}

// "close" closes the period's month; every key beginning "reopen" reopens it, or the month after "reopen:".
QString period(const Context &c, const QString &key, bool *ok)
{
    Period p = periodOf(c);
    // The 7 characters of "reopen:" are cut off; a plain "reopen" keeps the context's period.
    if (key.startsWith(QLatin1String("reopen:")))
        p = yearMonth(key.mid(7));
    const PeriodService periods(c.db, c.user);
    if (key == QLatin1String("close"))
        return finish(periods.close(p.year, p.month), QStringLiteral("Приключен и заключен период %1").arg(p.label()),
                      ok);
    return finish(periods.reopen(p.year, p.month), QStringLiteral("Отключен период %1").arg(p.label()), ok);
}

const Verb Ledger[] = {
    {"post:", Verb::Prefix, post},
    {"close", Verb::Whole, period},
    {"reopen", Verb::Prefix, period},
};

} // namespace

Domain ledgerDomain()
{
    return {"ledger", {}, Ledger};
}

} // namespace tuvel::views
