/*
 * Lists revenue, cost and allocated amounts per segment by matching a query of names with hashes
 * of sums on the numeric id. The names query fixes the order and which ids can appear; the sums
 * decide whether a row is shown and fill it. Partners and items share one path, while dimensions
 * add a join and the allocated amounts.
 */
#include "services/segments.h"

#include "services/projects.h"
#include "services/turnovers.h"

#include <QHash>
#include <QSqlQuery>

namespace tuvel {

namespace {

// One result per named key (id, code, name in `names`) that has turnovers or an allocated amount, in the order of
// `names`, then the lines without a key under `without`.
QList<SegmentResult> listed(QSqlQuery names, const QHash<qint64, Turnover> &turnover, const QHash<qint64, Money> &moved,
                            const QString &without)
{
    QList<SegmentResult> out;
    const auto append = [&](qint64 id, const QString &code, const QString &name) {
        const auto own = turnover.constFind(id);
        const auto allocated = moved.constFind(id);
        // A sum on either side is enough: a value without turnovers that is allocated 50.00 still
        // gets a row, with revenue 0, cost 0 and result -50.00.
        if (own == turnover.constEnd() && allocated == moved.constEnd())
            return;
        const Turnover t = own == turnover.constEnd() ? Turnover{} : *own;
        out.append({id, code, name, t.revenue, t.cost, allocated == moved.constEnd() ? Money{} : *allocated});
    };
    while (names.next()) {
        // Id 0 stands for the lines without a key, which get their single row after the loop.
        if (const qint64 id = names.value(0).toLongLong(); id != 0)
            append(id, names.value(1).toString(), names.value(2).toString());
    }
    append(0, QString(), without);
    return out;
}

} // namespace

// `key` must yield the ids found in the first column of `namesSql`, whose columns are read by
// position as id, code and name.
QList<SegmentResult> SegmentService::byKey(const QString &key, const QString &namesSql, const QString &without,
                                           const ReportRange &range) const
{
    return listed(db_.exec(namesSql), turnovers(db_, key, QString(), range.from, range.to), {}, without);
}

QList<SegmentResult> SegmentService::byPartner(const ReportRange &range) const
{
    return byKey(QStringLiteral("l.partner_id"), QStringLiteral("SELECT id, COALESCE(eik, ''), name FROM partners ORDER BY name"),
                 QStringLiteral("Без контрагент"), range);
}

QList<SegmentResult> SegmentService::byItem(const ReportRange &range) const
{
    return byKey(QStringLiteral("l.item_id"), QStringLiteral("SELECT id, code, name FROM stock_items ORDER BY name"),
                 QStringLiteral("Без стока или услуга"), range);
}

// Inactive values are listed too.
QList<SegmentResult> SegmentService::byDimension(qint64 dimensionId, const ReportRange &range) const
{
    return listed(db_.exec(QStringLiteral("SELECT id, code, name FROM dimension_values WHERE dimension_id = ? ORDER BY code"),
                           {dimensionId}),
                  turnovers(db_, QStringLiteral("ed.value_id"), dimJoin(dimensionId), range.from, range.to),
                  AllocationService(db_, QString()).allocated(dimensionId, range), QStringLiteral("Без стойност"));
}

} // namespace tuvel
