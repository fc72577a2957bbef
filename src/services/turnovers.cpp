/*
 * Sums revenue and cost per key from the posted ledger in one grouped SQL query, which callers
 * shape with fragments spliced into its text. `stockCostIn` splits the lines of income accounts:
 * `turnovers` adds those that match to the cost and the rest to the revenue. `dimJoin` makes a
 * join fragment for that query, and `prefixes` reads a typed list of accounts.
 */
#include "services/turnovers.h"

#include "core/doctypes.h"
#include "core/document.h"
#include "core/ledgersets.h"
#include "core/stocksets.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>

namespace tuvel {

QHash<qint64, Turnover> turnovers(const Database &db, const QString &key, const QString &join, const QDate &from,
                                  const QDate &to, const QString &where, const QList<QVariant> &params)
{
    static const QString StockCost = stockCostIn(QStringLiteral("l"));
    // Only the result accounts count: a cost or an income of a later period is not yet one of the range.
    const auto of = [](const char *side, QLatin1Char cls) {
        const QString code = QStringLiteral("l.") + QLatin1String(side);
        return QStringLiteral("(%1 LIKE '%2%' AND %3)").arg(code, QString(cls), accclass::resultIn(code));
    };
    // With result accounts on the income side, 411/702 for 100.00 adds 100.00 to revenue, 702/304
    // for 80.00 adds 80.00 to cost, and the return 304/702 takes 80.00 off the cost again.
    static const QString Template =
        QStringLiteral("SELECT COALESCE(%1, 0), SUM(CASE WHEN ") + of("credit_code", QLatin1Char('7'))
        + QStringLiteral(" AND NOT %5 THEN l.amount_cents ELSE 0 END) - SUM(CASE WHEN ")
        + of("debit_code", QLatin1Char('7'))
        + QStringLiteral(" AND NOT %5 THEN l.amount_cents ELSE 0 END), SUM(CASE WHEN ")
        + of("debit_code", QLatin1Char('6')) + QStringLiteral(" OR (") + of("debit_code", QLatin1Char('7'))
        + QStringLiteral(" AND %5) THEN l.amount_cents ELSE 0 END) - SUM(CASE WHEN ")
        + of("credit_code", QLatin1Char('6')) + QStringLiteral(" OR (") + of("credit_code", QLatin1Char('7'))
        + QStringLiteral(" AND %5) THEN l.amount_cents ELSE 0 END) "
                         "FROM ledger_lines l%2 WHERE %4 AND l.doc_date BETWEEN ? AND ? AND (")
        + accclass::resultIn(QStringLiteral("l.debit_code")) + QStringLiteral(" OR ")
        + accclass::resultIn(QStringLiteral("l.credit_code")) + QStringLiteral(")%3 GROUP BY 1");
    // The dates are bound first because `where` comes after them in the text; a placeholder in
    // `key` or `join` would shift every value.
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

// The outer brackets let a caller put NOT before the whole condition. Surplus is tested per
// document, so one such move takes all the document's lines out of the cost. The alias must not be
// "m", which the subquery uses.
QString stockCostIn(const QString &line)
{
    return QStringLiteral("(((%1.debit_code LIKE '7%' AND %1.credit_code LIKE '3%') OR (%1.credit_code LIKE '7%' AND "
                          "%1.debit_code LIKE '3%')) AND NOT EXISTS (SELECT 1 FROM stock_moves m WHERE m.document_id = "
                          "%1.document_id AND m.kind = '%2'))")
        .arg(line, stockmove::Surplus);
}

// The left join keeps lines without a value, which then fall under key 0. An entry with two rows
// for the dimension would have its lines counted twice.
QString dimJoin(qint64 dimensionId)
{
    return QStringLiteral(" LEFT JOIN entry_dims ed ON ed.entry_id = l.entry_id AND ed.dimension_id = %1")
        .arg(dimensionId);
}

QStringList prefixes(const QString &text, QString *bad)
{
    static const QRegularExpression Separators(QStringLiteral("[,;\\s]+"));
    QStringList out;
    // "604, x7; 605" gives 604 and 605 and sets *bad to "x7"; repeated prefixes stay repeated.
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
