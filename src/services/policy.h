#pragma once

// The company's accounting policy: asset threshold, stock method, depreciation rates, storno and posting choices.

#include "core/database.h"
#include "core/money.h"
#include "core/stocksets.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace tuvel {

struct AccountingPolicy {
    Money assetThreshold;                   // 0 means none
    QString stockMethod = stockvaluation::Average;
    QMap<QString, Decimal> depreciationRates; // category → annual rate in percent
    bool stornoReverse = false;
    bool fourEyes = false;
};

class PolicyService {
public:
    PolicyService(const Database &db, QString user);

    // The tax categories of fixed assets, in order.
    static const QStringList &categories();
    static QString stockMethodTitle(const QString &method);

    AccountingPolicy policy() const;
    // Stores the threshold and the given rates (category → rate as typed); other categories keep theirs.
    OpResult save(Money threshold, const QMap<QString, QString> &rates) const;

private:
    const Database &db_;
    QString user_;
};

} // namespace tuvel
