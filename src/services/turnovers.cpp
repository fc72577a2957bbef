#include "services/turnovers.h"

#include "core/doctypes.h"
#include "core/document.h"
#include "core/stocksets.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>

namespace tuvel {

QHash<qint64, Turnover> turnovers(const Database &db, const QString &key, const QString &join, const QDate &from,
                                  const QDate &to, const QString &where, const QList<QVariant> &params)
{
    // An income account's line against stock is the cost of what it took out, either way, unless it took goods in
    // at a count, the surplus, which is revenue.
    static const QString StockCost =
        QStringLiteral("(((l.debit_code LIKE '7%' AND l.credit_code LIKE '3%') OR (l.credit_code LIKE '7%' AND "
                       "l.debit_code LIKE '3%')) AND NOT EXISTS (SELECT 1 FROM stock_moves m WHERE m.document_id = "
                       "l.document_id AND m.kind = '%1'))")
            .arg(stockmove::Surplus);
    static const QString Template =
        QStringLiteral("SELECT COALESCE(%1, 0), "
                       "SUM(CASE WHEN l.credit_code LIKE '7%' AND NOT %5 THEN l.amount_cents ELSE 0 END) - "
                       "SUM(CASE WHEN l.debit_code LIKE '7%' AND NOT %5 THEN l.amount_cents ELSE 0 END), "
                       "SUM(CASE WHEN l.debit_code LIKE '6%' OR (l.debit_code LIKE '7%' AND %5) THEN l.amount_cents "
                       "ELSE 0 END) - "
                       "SUM(CASE WHEN l.credit_code LIKE '6%' OR (l.credit_code LIKE '7%' AND %5) THEN l.amount_cents "
                       "ELSE 0 END) "
                       "FROM ledger_lines l%2 WHERE %4 AND l.doc_date BETWEEN ? AND ? AND (l.debit_code LIKE '6%' "
                       "OR l.debit_code LIKE '7%' OR l.credit_code LIKE '6%' OR l.credit_code LIKE '7%')%3 GROUP BY 1");
    QVariantList values{isoDate(from), isoDate(to)};
    values.append(params);
    QHash<qint64, Turnover> out;
    QSqlQuery q = db.exec(Template.arg(key, join, where, doctype::notClosing(QStringLiteral("l")), StockCost), values);
    while (q.next()) {
        Turnover &t = out[q.value(0).toLongLong()];
        t.revenue += Money{q.value(1).toLongLong()};
        t.cost += Money{q.value(2).toLongLong()};
    }
    return out;
}

QString dimJoin(qint64 dimensionId)
{
    return QStringLiteral(" LEFT JOIN entry_dims ed ON ed.entry_id = l.entry_id AND ed.dimension_id = %1")
        .arg(dimensionId);
}

QStringList prefixes(const QString &text, QString *bad)
{
    static const QRegularExpression Separators(QStringLiteral("[,;\\s]+"));
    QStringList out;
    for (const QString &part : text.split(Separators, Qt::SkipEmptyParts)) {
        const bool digits = std::all_of(part.cbegin(), part.cend(), [](QChar c) { return c.isDigit(); });
        if (digits)
            out.append(part);
        else if (bad && bad->isEmpty())
            *bad = part;
    }
    return out;
}

} // namespace tuvel
