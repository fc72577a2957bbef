/*
 * Builds the accounting policy from separate text settings and writes part of it back. policy()
 * parses them on each call and keeps no copy. save() writes only the threshold and the
 * depreciation rates; the stock method, storno choice and four-eyes flag are just read here. Both
 * walk categories(), which so decides which rate keys are used.
 */
#include "policy.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/stocksets.h"
#include "settingvalues.h"
#include "support.h"

namespace tuvel {

namespace {

const QString ThresholdKey = QStringLiteral("policy.asset_threshold");
const QString RatePrefix = QStringLiteral("policy.depr_rate.");
const QString &Average = stockvaluation::Average;

} // namespace

// Holds the database by reference, so it must outlive the service.
PolicyService::PolicyService(const Database &db, QString user)
    : db_(db)
    , user_(std::move(user))
{
}

const QStringList &PolicyService::categories()
{
    static const QStringList list = {QStringLiteral("I"),  QStringLiteral("II"), QStringLiteral("III"),
                                     QStringLiteral("IV"), QStringLiteral("V"),  QStringLiteral("VI"),
                                     QStringLiteral("VII")};
    return list;
}

QString PolicyService::stockMethodTitle(const QString &method)
{
    return method == Average ? QStringLiteral("Средно претеглена стойност") : method;
}

AccountingPolicy PolicyService::policy() const
{
    AccountingPolicy p;
    // A missing or unreadable threshold becomes zero, which means none.
    p.assetThreshold = Money::parse(setting(db_, ThresholdKey)).value_or(Money{});
    const QString method = setting(db_, QStringLiteral("policy.stock_method"));
    p.stockMethod = method.isEmpty() ? Average : method;
    for (const QString &category : categories()) {
        // A category without a readable stored rate stays out of the map, so absent differs from
        // zero.
        if (const std::optional<Decimal> rate = Decimal::parse(setting(db_, RatePrefix + category)))
            p.depreciationRates.insert(category, *rate);
    }
    p.stornoReverse = stornoByReverseEntry(db_);
    p.fourEyes = setting(db_, QStringLiteral("four_eyes")) == QLatin1String("1");
    return p;
}

OpResult PolicyService::save(Money threshold, const QMap<QString, QString> &rates) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, rights::AdminSettings);
        if (!denial.isEmpty())
            return fail(denial);
        if (threshold.cents < 0)
            return fail(QStringLiteral("Прагът на същественост не може да е отрицателен."));

        // Rates are collected here first, so that a bad one is refused before any setting is
        // written.
        QMap<QString, QString> normalised;
        for (const QString &category : categories()) {
            const auto given = rates.constFind(category);
            if (given == rates.cend())
                continue;
            QString text = given.value();
            const std::optional<Decimal> rate = Decimal::parse(text.replace(QLatin1Char(','), QLatin1Char('.')).trimmed());
            // Bounds in millionths of a percent: "33,3" becomes 33.3, or 33300000, and passes; 0
            // is refused and 100 is the largest accepted.
            if (!rate || rate->micros < 1 || rate->micros > 100000000)
                return fail(QStringLiteral("Нормата за категория %1 е между 0 и 100 %.").arg(category));
            // Stored with a dot, because policy() hands the text to Decimal::parse without
            // replacing commas.
            normalised.insert(category, rate->toString().replace(QLatin1Char(','), QLatin1Char('.')));
        }

        setSetting(db_, ThresholdKey, threshold.toPlainString());
        for (auto it = normalised.cbegin(); it != normalised.cend(); ++it)
            setSetting(db_, RatePrefix + it.key(), it.value());
        writeAudit(db_, user_, QStringLiteral("Променена счетоводна политика"), QStringLiteral("settings"));
        return {};
    });
}

} // namespace tuvel
