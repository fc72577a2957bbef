/*
 * Moves the analytic features of a journal line between the line and the text map a form edits,
 * and describes the form's fields from the features of the chosen accounts. fromLine fills the
 * map, build turns it into fields, complete adds what follows from an edit, and toLine writes the
 * map back. The rate functions share the "fxRateProposed" entry, which tells a proposed rate from
 * a typed one. fromLine does not set it, so a loaded rate counts as typed until markProposed has
 * run.
 */
#include "ui/analyticfields.h"

#include "core/database.h"
#include "services/analytics.h"
#include "services/currencies.h"
#include "services/stock.h"
#include "ui/forms/formkit.h"

#include <QSet>

using namespace tuvel;

namespace analyticfields {

namespace {

// Empty or non-numeric text gives 0, which stands for no choice; a negative number comes through
// unchanged.
qint64 idOf(const QString &text)
{
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    return ok ? id : 0;
}

// Text that does not parse becomes a default Decimal, and the caller is not told of the failure.
Decimal decimalOf(const QString &text)
{
    return Decimal::parse(text).value_or(Decimal{});
}

// The empty choice followed by the feature's choices.
QVariantList choices(const AnalyticsService &analytics, const QString &emptyText, const QString &feature)
{
    QVariantList list{option(QString(), emptyText)};
    for (const FeatureChoice &choice : analytics.choices(feature))
        list << option(choice.value, choice.text);
    return list;
}

} // namespace

QVariantMap option(const QString &value, const QString &text)
{
    return QVariantMap{{QStringLiteral("value"), value}, {QStringLiteral("text"), text}};
}

// A key missing from the map resets its field, so the map must hold all the features of the line
// and not just the changed ones. "partner" and "fxRateProposed" are not read here.
void toLine(const Values &values, EntryLine &line)
{
    line.quantity = decimalOf(values.value(QStringLiteral("quantity")));
    line.unit = values.value(QStringLiteral("unit")).trimmed();
    line.currency = values.value(QStringLiteral("currency"));
    line.fxRate = decimalOf(values.value(QStringLiteral("fxRate")));
    line.itemId = idOf(values.value(QStringLiteral("item")));
    line.employeeId = idOf(values.value(QStringLiteral("employee")));
    // Without this a dimension taken out of the map would stay on the line.
    line.dims.clear();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!it.key().startsWith(QLatin1String("dim:")))
            continue;
        const qint64 value = idOf(it.value());
        // The key "dim:7" with the text "12" gives dims[7] = 12. The empty choice reads as 0 and
        // leaves no entry.
        if (value > 0)
            line.dims[idOf(it.key().mid(4))] = value;
    }
}

// Unset features get no key at all. The unit goes along only with a non-zero quantity, and the
// rate only with a currency.
Values fromLine(const EntryLine &line)
{
    Values values;
    if (line.quantity.micros != 0) {
        values.insert(QStringLiteral("quantity"), line.quantity.toString());
        values.insert(QStringLiteral("unit"), line.unit);
    }
    if (!line.currency.isEmpty()) {
        values.insert(QStringLiteral("currency"), line.currency);
        values.insert(QStringLiteral("fxRate"), line.fxRate.toString());
    }
    if (line.itemId > 0)
        values.insert(QStringLiteral("item"), QString::number(line.itemId));
    if (line.employeeId > 0)
        values.insert(QStringLiteral("employee"), QString::number(line.employeeId));
    for (const auto &[dimension, value] : line.dims)
        values.insert(QStringLiteral("dim:") + QString::number(dimension), QString::number(value));
    return values;
}

bool complete(const Database &db, const QString &key, Values &values, const QDate &day)
{
    if (key == QLatin1String("item")) {
        // A unit already in the map is kept, even when another item is picked.
        if (!values.value(QStringLiteral("unit")).isEmpty())
            return false;
        const qint64 item = idOf(values.value(QStringLiteral("item")));
        if (item <= 0)
            return false;
        const std::optional<StockItem> stock = StockService{db, QString()}.item(item);
        values.insert(QStringLiteral("unit"), stock ? stock->unit : QString());
        return true;
    }
    if (key == QLatin1String("currency"))
        return proposeRate(db, values, day);
    return false;
}

bool proposeRate(const Database &db, Values &values, const QDate &day)
{
    const QString currency = values.value(QStringLiteral("currency"));
    const QString rate = values.value(QStringLiteral("fxRate"));
    const QString proposed = values.value(QStringLiteral("fxRateProposed"));
    // Only an empty rate or one still equal to the last proposal may be replaced. With "1.08"
    // proposed and unchanged, a new day's "1.09" takes its place; with "1.10" typed over it, the
    // typed rate stays.
    if (currency.isEmpty() || (!rate.isEmpty() && rate != proposed))
        return false;
    // The rate of the day of the operation; the lev's is the fixed one, never the bank's rounded figure.
    const std::optional<CurrencyRate> r = CurrencyService(db).rate(currency, day);
    const QString text = r ? r->rate.toString() : QString();
    // Nothing new to show, which includes no rate found and none held before.
    if (text == rate && text == proposed)
        return false;
    // With no rate for the new day or currency, the earlier proposal must go, or it would pass for
    // a rate in force.
    if (text.isEmpty()) {
        values.remove(QStringLiteral("fxRate"));
        values.remove(QStringLiteral("fxRateProposed"));
    } else {
        // Both entries get the same text, since the next call compares them to see whether the
        // user has changed the rate.
        values.insert(QStringLiteral("fxRate"), text);
        values.insert(QStringLiteral("fxRateProposed"), text);
    }
    return true;
}

void markProposed(const Database &db, Values &values, const QDate &day)
{
    // Dropped first, so that a rate failing the test below counts as typed.
    values.remove(QStringLiteral("fxRateProposed"));
    const QString currency = values.value(QStringLiteral("currency"));
    const QString rate = values.value(QStringLiteral("fxRate"));
    if (currency.isEmpty() || rate.isEmpty())
        return;
    const std::optional<CurrencyRate> r = CurrencyService(db).rate(currency, day);
    // The comparison is of texts, and it holds for a loaded line because fromLine writes the rate
    // with toString too.
    if (r && r->rate.toString() == rate)
        values.insert(QStringLiteral("fxRateProposed"), rate);
}

// Works in two passes: it gathers the features of all the accounts, then makes the fields in the
// order of allFeatures, so the order of the accounts does not matter. A feature is required as
// soon as one account requires it. The signature is appended to, never cleared, so its starting
// text is up to the caller.
QVariantList build(const Database &db, const QStringList &accounts, const Values &values, bool withPartner,
                   const QVariantList &partnerOptions, QString &signature, const Planned &planned)
{
    const AnalyticsService analytics{db, QString()};
    QSet<QString> wanted;
    QSet<QString> required;
    for (const QString &account : accounts) {
        // A planned account is described by its plan alone; the chart is not asked about it.
        const auto opened = planned.constFind(account);
        if (opened != planned.constEnd()) {
            for (auto it = opened->cbegin(); it != opened->cend(); ++it) {
                wanted.insert(it.key());
                if (it.value())
                    required.insert(it.key());
            }
            continue;
        }
        for (const AccountFeature &feature : analytics.accountFeatures(account)) {
            wanted.insert(feature.feature);
            if (feature.required)
                required.insert(feature.feature);
        }
    }
    QVariantList fields;
    // No features means no fields, and the signature stays as it came.
    if (wanted.isEmpty())
        return fields;

    auto add = [&](const QString &key, const QString &label, forms::FieldType type, const QVariantList &options,
                   bool isRequired) {
        fields << QVariantMap{{QStringLiteral("key"), key},
                              {QStringLiteral("label"), isRequired ? label + QStringLiteral(" *") : label},
                              {QStringLiteral("type"), forms::fieldTypeName(type)},
                              {QStringLiteral("options"), options},
                              {QStringLiteral("value"), values.value(key)}};
        // A required "employee" with four employees and the empty choice adds "|employee!5".
        // Values and option texts are not part of it, so a change in those alone leaves the
        // signature the same.
        signature += QLatin1Char('|') + key + (isRequired ? QStringLiteral("!") : QString())
                     + QString::number(options.size());
    };

    for (const QString &feature : analytics.allFeatures()) {
        if (!wanted.contains(feature))
            continue;
        const bool isRequired = required.contains(feature);
        if (feature == QLatin1String("partner")) {
            // Left out even where an account requires it, so such a caller has to see to the
            // partner itself.
            if (!withPartner)
                continue;
            QVariantList options{option(QString(), QStringLiteral("без контрагент"))};
            options += partnerOptions;
            add(feature, QStringLiteral("Контрагент"), forms::FieldType::Combo, options, isRequired);
        } else if (feature == QLatin1String("quantity")) {
            add(feature, QStringLiteral("Количество"), forms::FieldType::Number, {}, isRequired);
            // The unit comes only beside the quantity and is never marked as required, as is the
            // rate beside the currency.
            add(QStringLiteral("unit"), QStringLiteral("Мярка"), forms::FieldType::Text, {}, false);
        } else if (feature == QLatin1String("currency")) {
            add(feature, QStringLiteral("Валута"), forms::FieldType::Combo,
                choices(analytics, QStringLiteral("в евро"), feature),
                isRequired);
            add(QStringLiteral("fxRate"), QStringLiteral("Курс за 1 EUR"), forms::FieldType::Number, {}, false);
        } else if (feature == QLatin1String("item")) {
            add(feature, QStringLiteral("Стока"), forms::FieldType::Combo,
                choices(analytics, QStringLiteral("без стока"), feature),
                isRequired);
        } else if (feature == QLatin1String("employee")) {
            add(feature, QStringLiteral("Служител"), forms::FieldType::Combo,
                choices(analytics, QStringLiteral("без служител"), feature),
                isRequired);
        } else {
            // The remaining features, the dimensions among them, take their label and their
            // choices from the service.
            add(feature, analytics.featureName(feature), forms::FieldType::Combo,
                choices(analytics, QStringLiteral("без стойност"), feature), isRequired);
        }
    }
    return fields;
}

} // namespace analyticfields
