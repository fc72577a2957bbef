#include "services/segments.h"

#include "core/document.h"

#include <QHash>

namespace tuvel {

namespace {

struct Turnover {
    Money revenue;
    Money cost;
};

// Revenue and cost of the posted lines of the range by the value of the key expression (0 for lines without one):
// revenue is what class 7 is credited, less what it is debited other than against classes 2 and 3; cost is what
// class 6 is debited and class 7 debited against classes 2 and 3, less what class 6 is credited.
QHash<qint64, Turnover> turnovers(const Database &db, const QString &key, const QString &join, const ReportRange &range)
{
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT COALESCE(%1, 0), SUM(CASE WHEN l.credit_code LIKE '7%' THEN l.amount_cents ELSE 0 END) - "
                       "SUM(CASE WHEN l.debit_code LIKE '7%' AND l.credit_code NOT LIKE '2%' AND l.credit_code NOT LIKE "
                       "'3%' THEN l.amount_cents ELSE 0 END), SUM(CASE WHEN l.debit_code LIKE '6%' OR (l.debit_code LIKE "
                       "'7%' AND (l.credit_code LIKE '2%' OR l.credit_code LIKE '3%')) THEN l.amount_cents ELSE 0 END) - "
                       "SUM(CASE WHEN l.credit_code LIKE '6%' THEN l.amount_cents ELSE 0 END) FROM ledger_lines l%2 "
                       "WHERE l.type_code <> 'ПС' AND l.doc_date BETWEEN ? AND ? AND (l.debit_code LIKE '6%' OR "
                       "l.debit_code LIKE '7%' OR l.credit_code LIKE '6%' OR l.credit_code LIKE '7%') GROUP BY 1")
            .arg(key, join),
        {isoDate(range.from), isoDate(range.to)});
    QHash<qint64, Turnover> out;
    while (q.next()) {
        Turnover &t = out[q.value(0).toLongLong()];
        t.revenue += Money{q.value(1).toLongLong()};
        t.cost += Money{q.value(2).toLongLong()};
    }
    return out;
}

} // namespace

QList<SegmentResult> SegmentService::byKey(const QString &key, const QString &namesSql, const QString &without,
                                           const ReportRange &range) const
{
    const QHash<qint64, Turnover> t = turnovers(db_, key, QString(), range);
    QList<SegmentResult> out;
    QSqlQuery q = db_.exec(namesSql);
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        const auto found = t.constFind(id);
        if (id == 0 || found == t.constEnd())
            continue;
        out.append({id, q.value(1).toString(), q.value(2).toString(), found->revenue, found->cost, {}});
    }
    const auto none = t.constFind(0);
    if (none != t.constEnd())
        out.append({0, QString(), without, none->revenue, none->cost, {}});
    return out;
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

QList<SegmentResult> SegmentService::byDimension(qint64 dimensionId, const ReportRange &range) const
{
    const QString join =
        QStringLiteral(" LEFT JOIN entry_dims ed ON ed.entry_id = l.entry_id AND ed.dimension_id = %1").arg(dimensionId);
    const QHash<qint64, Turnover> t = turnovers(db_, QStringLiteral("ed.value_id"), join, range);
    QList<SegmentResult> out;
    QSqlQuery q = db_.exec(QStringLiteral("SELECT id, code, name FROM dimension_values WHERE dimension_id = ? ORDER BY code"),
                           {dimensionId});
    while (q.next()) {
        const auto found = t.constFind(q.value(0).toLongLong());
        if (found == t.constEnd())
            continue;
        out.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), found->revenue, found->cost, {}});
    }
    const auto none = t.constFind(0);
    if (none != t.constEnd())
        out.append({0, QString(), QStringLiteral("Без стойност"), none->revenue, none->cost, {}});
    return out;
}

qint64 SegmentService::projectsDimension() const
{
    bool ok = false;
    const qint64 id =
        db_.scalar(QStringLiteral("SELECT value FROM settings WHERE key = 'projects.dimension'")).toString().toLongLong(&ok);
    return ok && id > 0 ? id : 0;
}

qint64 SegmentService::projectOf(qint64 valueId) const
{
    return db_.scalar(QStringLiteral("SELECT COALESCE((SELECT id FROM projects WHERE value_id = ?), 0)"), {valueId})
        .toLongLong();
}

} // namespace tuvel
