#include "assetheld.h"

#include "core/assetsets.h"
#include "core/document.h"
#include "core/ledger.h"
#include "core/reversals.h"
#include "core/sqlvalues.h"
#include "core/statementcache.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace tuvel {

namespace {

// The posted lines on the account dated after `after` through `through` (ISO dates; debit positive) of the documents
// that count as one the condition picks; %1 in it stands for that document's id.
Money linesOf(const Database &db, const QString &account, const QString &after, const QString &through,
              const QString &condition, const QVariantList &values)
{
    QVariantList all{account, docstatus::Posted, after, through};
    all += values;
    return Money{db.scalar(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN e.debit_code = ?1 THEN e.amount_cents ELSE "
                                          "-e.amount_cents END), 0) FROM entries e JOIN documents d ON d.id = "
                                          "e.document_id WHERE (e.debit_code = ?1 OR e.credit_code = ?1) AND d.status "
                                          "= ?2 AND d.doc_date > ?3 AND d.doc_date <= ?4 AND ")
                               + condition.arg(reversal::countedDocument(QStringLiteral("d.id"))),
                           all)
                     .toLongLong()};
}

} // namespace

namespace {

// The amounts of the improvements recorded without a posting through the date, by asset.
QHash<qint64, QList<Money>> improvementsWithoutPosting(const Database &db, const QDate &date)
{
    QHash<qint64, QList<Money>> found;
    db.each(QStringLiteral("SELECT asset_id, amount_cents FROM asset_events WHERE kind = ? AND event_date <= ? AND "
                           "document_id IS NULL ORDER BY id"),
            {assetevent::Improvement, isoDate(date)},
            [&](const SqlRow &q) { found[q.integer(0)] << Money{q.integer(1)}; });
    return found;
}

// What the events standing that change the cost add after the date through the month's end, by asset.
QHash<qint64, Money> laterInTheMonth(const Database &db, const QDate &date)
{
    const QDate end = QDate(date.year(), date.month(), 1).addMonths(1).addDays(-1);
    QHash<qint64, Money> found;
    db.each(QStringLiteral("SELECT asset_id, SUM(amount_cents) FROM asset_events WHERE event_date > ? AND "
                           "event_date <= ? AND ")
                + assetevent::changesCost() + QStringLiteral(" AND ") + assetevent::standing()
                + QStringLiteral(" GROUP BY asset_id"),
            {isoDate(date), isoDate(end)}, [&](const SqlRow &q) { found.insert(q.integer(0), Money{q.integer(1)}); });
    return found;
}

Money sum(const QList<Money> &amounts)
{
    Money total;
    for (const Money &m : amounts)
        total += m;
    return total;
}

} // namespace

// The account holds on the date the assets on it then, each at its value of that day: a disposal of another asset
// takes it off from its own day, a commissioning puts it on from its own, an event later in the month is not on it
// yet. The asset's own earlier disposals, undone by their stornos, count for nothing. What is sure to be on it: each
// asset's card and its events with a posting of their own, but for an asset whose card is of the date's month (it may
// be booked after the date). What is not: those cards and every improvement recorded without a posting. Each of
// these is booked whole or not at all; the ones whose sum is what the account holds besides the sure part are the
// booked ones, when they tell the asset's own improvements apart. Else every other asset is taken as held.
Money unbookedImprovements(const Database &db, const AssetService &assets, const FixedAsset &a, const QDate &date,
                           Money cost)
{
    const QHash<qint64, QList<Money>> unposted = improvementsWithoutPosting(db, date);
    const QList<Money> own = unposted.value(a.id);
    const Money improvements = sum(own);
    if (improvements.cents <= 0)
        return {};
    const QDate first(date.year(), date.month(), 1);
    const QHash<qint64, AssetService::Carried> carried = assets.carriedOff();
    const QHash<qint64, Money> later = laterInTheMonth(db, date);
    Money sure = cost - improvements;
    Money others;
    Money fresh;
    QList<Money> unsure;
    for (const AssetState &s : assets.register_(date.year(), date.month())) {
        if (s.asset.id == a.id || s.asset.disposalOn(date))
            continue;
        const AssetService::Stage stage = AssetService::stageOn(s.asset, date, carried);
        if (!stage.listed || stage.account != a.accountCode)
            continue;
        const Money onTheDay = s.cost - later.value(s.asset.id);
        const QList<Money> recorded = unposted.value(s.asset.id);
        const Money base = onTheDay - sum(recorded);
        unsure += recorded;
        if (!stage.building && !carried.contains(s.asset.id) && s.asset.commissionedOn >= first) {
            fresh += onTheDay;
            unsure << base;
        } else {
            others += onTheDay;
            sure += base;
        }
    }
    // Each with its storno, over all the books: one of a year before is in the year's opening.
    const Money ownDisposals = linesOf(db, a.accountCode, QStringLiteral(""), isoDate(date),
                                       QStringLiteral("%1 IN (SELECT document_id FROM asset_events WHERE asset_id = ?5 "
                                                      "AND kind = ?6 AND document_id IS NOT NULL)"),
                                       {a.id, assetevent::Disposal});
    Money held = Ledger(db).balance(a.accountCode, date) - ownDisposals;
    // The asset's own come first among the unsure: its booked part is the sum of its own of a match.
    const qsizetype count = own.size() + unsure.size();
    if (count <= 16) {
        const QList<Money> all = own + unsure;
        const qint64 rest = (held - sure).cents;
        std::optional<qint64> booked;
        bool told = true;
        for (quint32 mask = 0; mask < (quint32{1} << count) && told; ++mask) {
            qint64 total = 0;
            qint64 ours = 0;
            for (qsizetype i = 0; i < count; ++i) {
                if (mask & (quint32{1} << i)) {
                    total += all.at(i).cents;
                    if (i < own.size())
                        ours += all.at(i).cents;
                }
            }
            if (total != rest)
                continue;
            told = !booked || *booked == ours;
            booked = ours;
        }
        if (booked && told)
            return improvements - Money{*booked};
    }
    if (fresh.cents > 0) {
        const Money afterwards = linesOf(db, a.accountCode, isoDate(date), isoDate(first.addMonths(1).addDays(-1)),
                                         QStringLiteral("%1 NOT IN (SELECT document_id FROM asset_events WHERE "
                                                        "document_id IS NOT NULL)"),
                                         {});
        held += std::clamp(afterwards, Money{}, fresh);
    }
    const Money missing = cost + others + fresh - held;
    return std::clamp(missing, Money{}, improvements);
}

} // namespace tuvel
