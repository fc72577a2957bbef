#include "assetheld.h"

#include "core/assetsets.h"
#include "core/document.h"
#include "core/ledger.h"
#include "core/reversals.h"
#include "core/sqlvalues.h"
#include "core/statementcache.h"

#include <QHash>

#include <algorithm>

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

} // namespace

// The account holds on the date the assets on it then, each at its value of that day: a disposal of another asset
// takes it off from its own day, a commissioning puts it on from its own, an event later in the month is not on it
// yet. The asset's own earlier disposals, undone by their stornos, count for nothing. A card holds only the month its
// asset came, so an asset that came in the date's month may have been booked after the date: the month's later lines
// on the account of no asset's event count for those assets, up to their value. What the account lacks of the asset's
// cost and the others' is what its improvements recorded without a posting were not booked with.
Money unbookedImprovements(const Database &db, const AssetService &assets, const FixedAsset &a, const QDate &date,
                           Money cost)
{
    const Money improvements{db.scalar(QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM asset_events "
                                                      "WHERE asset_id = ? AND kind = ? AND event_date <= ? AND "
                                                      "document_id IS NULL"),
                                       {a.id, assetevent::Improvement, isoDate(date)})
                                 .toLongLong()};
    if (improvements.cents <= 0)
        return {};
    const QDate first(date.year(), date.month(), 1);
    const QHash<qint64, AssetService::Carried> carried = assets.carriedOff();
    const QHash<qint64, Money> later = laterInTheMonth(db, date);
    Money others;
    Money fresh;
    for (const AssetState &s : assets.register_(date.year(), date.month())) {
        if (s.asset.id == a.id || s.asset.disposalOn(date))
            continue;
        const AssetService::Stage stage = AssetService::stageOn(s.asset, date, carried);
        if (!stage.listed || stage.account != a.accountCode)
            continue;
        const Money onTheDay = s.cost - later.value(s.asset.id);
        if (!stage.building && !carried.contains(s.asset.id) && s.asset.commissionedOn >= first)
            fresh += onTheDay;
        else
            others += onTheDay;
    }
    // Each with its storno, over all the books: one of a year before is in the year's opening.
    const Money ownDisposals = linesOf(db, a.accountCode, QStringLiteral(""), isoDate(date),
                                       QStringLiteral("%1 IN (SELECT document_id FROM asset_events WHERE asset_id = ?5 "
                                                      "AND kind = ?6 AND document_id IS NOT NULL)"),
                                       {a.id, assetevent::Disposal});
    Money held = Ledger(db).balance(a.accountCode, date) - ownDisposals;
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
