// The fixed assets in the statements: the depreciation each asset of the register keeps on the ledger by its own
// documents, the weights that spread a depreciation account over the asset lines, and the revaluations of a range.

#include "statementparts.h"

#include "core/assetsets.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/ledgersets.h"
#include "core/statementcache.h"

#include <cstdlib>

namespace tuvel::statements {

RegisterDepreciation registerDepreciation(const Database &db, const ReportRange &range)
{
    RegisterDepreciation result;
    QHash<qint64, qsizetype> at;
    db.each(QStringLiteral("SELECT id, account_code, depreciation_code, opening_accumulated_cents FROM fixed_assets "
                           "ORDER BY inventory_no"),
            {}, [&](const SqlRow &q) {
                AssetDepreciation a;
                a.assetId = q.integer(0);
                a.account = q.text(1);
                a.depreciation = q.text(2);
                a.before = Money{q.integer(3)};
                at.insert(a.assetId, result.assets.size());
                result.assets.append(a);
            });
    const QVariantList dates{isoDate(range.from), isoDate(range.to), docstatus::Posted};
    // The accruals as the ledger holds them: each in the range of its document, its storno in that of the storno.
    db.each(QStringLiteral("SELECT a.asset_id, d.doc_date < ?1, SUM(a.amount_cents) FROM asset_depreciation a "
                           "JOIN documents d ON d.id = a.document_id WHERE d.status = ?3 AND d.storno_of IS NULL "
                           "AND d.doc_date <= ?2 GROUP BY 1, 2 "
                           "UNION ALL SELECT a.asset_id, s.doc_date < ?1, -SUM(a.amount_cents) FROM documents s "
                           "JOIN asset_depreciation a ON a.document_id = s.storno_of WHERE s.status = ?3 "
                           "AND s.doc_date <= ?2 GROUP BY 1, 2"),
            dates, [&](const SqlRow &q) {
                const auto found = at.constFind(q.integer(0));
                if (found == at.cend())
                    return;
                AssetDepreciation &a = result.assets[*found];
                (q.integer(1) != 0 ? a.before : a.charged) += Money{q.integer(2)};
            });
    // The posted lines of the disposals, revaluations and impairments: on the asset's depreciation account they
    // move its depreciation, on any other account (the asset's own) they are the revaluation of its value. A
    // disposal undone by its storno stays written off until the storno's lines, on their own date, take it back.
    db.each(QStringLiteral("SELECT e.asset_id, e.kind = ?3, l.debit_code, l.credit_code, l.doc_date < ?1, "
                           "SUM(l.amount_cents) FROM (SELECT DISTINCT asset_id, kind, document_id FROM asset_events "
                           "WHERE document_id IS NOT NULL AND kind IN (?3, ?4, ?5) UNION SELECT asset_id, kind, "
                           "reversed_by FROM asset_events WHERE kind = ?3 AND reversed_by IS NOT NULL) e "
                           "JOIN ledger_lines l ON l.document_id = e.document_id WHERE l.doc_date <= ?2 "
                           "GROUP BY 1, 2, 3, 4, 5"),
            {dates.at(0), dates.at(1), assetevent::Disposal, assetevent::Revaluation, assetevent::Impairment},
            [&](const SqlRow &q) {
                const auto found = at.constFind(q.integer(0));
                if (found == at.cend())
                    return;
                AssetDepreciation &a = result.assets[*found];
                const bool disposal = q.integer(1) != 0;
                const QString debit = q.text(2);
                const QString credit = q.text(3);
                const bool before = q.integer(4) != 0;
                const Money amount{q.integer(5)};
                // Debit positive on the depreciation account.
                Money onDepreciation;
                if (debit == a.depreciation)
                    onDepreciation += amount;
                if (credit == a.depreciation)
                    onDepreciation -= amount;
                if (before) {
                    a.before -= onDepreciation;
                } else if (disposal) {
                    a.writtenOff += onDepreciation;
                } else {
                    (onDepreciation.cents < 0 ? a.raised : a.lowered) += Money{std::abs(onDepreciation.cents)};
                }
                if (before || disposal)
                    return;
                if (debit != a.depreciation)
                    result.revalued[debit].first += amount;
                if (credit != a.depreciation)
                    result.revalued[credit].second += amount;
            });
    return result;
}

QHash<QString, Money> depreciationWeights(const Database &db, const QString &account, const QDate &date)
{
    QHash<QString, Money> weights;
    // Everything up to the end of the date falls before a range that starts the day after.
    for (const AssetDepreciation &a : registerDepreciation(db, ReportRange{date.addDays(1), date}).assets) {
        if (a.depreciation == account && a.before.cents != 0)
            weights[a.account] += a.before;
    }
    return weights;
}

QHash<QString, Money> assetWeights(const Database &db, const QList<MapRow> &rows, const QString &account,
                                   const QString &line, const QDate &date, const QHash<QString, Money> &balances)
{
    QHash<QString, Money> weights = depreciationWeights(db, account, date);
    if (!weights.isEmpty())
        return weights;
    // Land is not depreciated, nor are advances and assets not yet complete.
    static const QSet<QString> notDepreciated{QStringLiteral("02211"), QStringLiteral("02140"),
                                              QStringLiteral("02141"), QStringLiteral("02240"),
                                              QStringLiteral("02241")};
    const QStringView section = QStringView(line).left(3);
    for (auto it = balances.cbegin(); it != balances.cend(); ++it) {
        if (it.value().cents <= 0)
            continue;
        const QString target = balanceLine(rows, it.key());
        if (target.size() >= 3 && QStringView(target).left(3) == section && !notDepreciated.contains(target))
            weights.insert(it.key(), it.value());
    }
    return weights;
}

QString balanceLine(const QList<MapRow> &rows, const QString &account)
{
    const QList<MapRow> found =
        rowsFor(rows, account, [](const MapRow &r) { return r.measure == stmtmeasure::Balance; });
    return found.isEmpty() ? QString() : found.first().lineCode;
}

} // namespace tuvel::statements
