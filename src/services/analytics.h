#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tuvel {

class Database;

// One kept feature of an account.
struct AccountFeature {
    QString feature;
    bool required = false;
};

// Analytic features of accounts: which features the lines on an account keep, and which they must carry.
struct AnalyticsService {
    const Database &db;
    QString user;

    // "partner", "quantity", "currency", "item", "employee", in this order.
    static QStringList fixedFeatures();

    // The features kept on the account, by feature key; empty for an unknown code.
    QList<AccountFeature> accountFeatures(const QString &accountCode) const;
    // The keys kept on the account, required or not.
    QSet<QString> featuresOf(const QString &accountCode) const;

    // Adds the features that the account's analytics description implies (exact match);
    // runs inside the caller's transaction and throws DbError on a storage failure.
    static void seedFromDescription(const Database &db, const QString &accountCode, const QString &analytics);
};

} // namespace tuvel
