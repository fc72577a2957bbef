#include "analytics.h"

#include "core/database.h"

namespace tuvel {

QStringList AnalyticsService::fixedFeatures()
{
    return {QStringLiteral("partner"), QStringLiteral("quantity"), QStringLiteral("currency"),
            QStringLiteral("item"), QStringLiteral("employee")};
}

QList<AccountFeature> AnalyticsService::accountFeatures(const QString &accountCode) const
{
    QList<AccountFeature> result;
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT feature, required FROM account_features WHERE account_code = ? ORDER BY feature"),
        {accountCode});
    while (q.next())
        result << AccountFeature{q.value(0).toString(), q.value(1).toLongLong() != 0};
    return result;
}

QSet<QString> AnalyticsService::featuresOf(const QString &accountCode) const
{
    QSet<QString> result;
    for (const AccountFeature &f : accountFeatures(accountCode))
        result.insert(f.feature);
    return result;
}

void AnalyticsService::seedFromDescription(const Database &db, const QString &accountCode, const QString &analytics)
{
    QStringList features;
    if (analytics == QStringLiteral("по контрагенти"))
        features = {QStringLiteral("partner")};
    else if (analytics == QStringLiteral("по служители"))
        features = {QStringLiteral("employee")};
    else if (analytics == QStringLiteral("по стоки, количествено"))
        features = {QStringLiteral("item"), QStringLiteral("quantity")};
    for (const QString &feature : features)
        db.exec(QStringLiteral("INSERT OR IGNORE INTO account_features (account_code, feature) VALUES (?, ?)"),
                {accountCode, feature});
}

} // namespace tuvel
