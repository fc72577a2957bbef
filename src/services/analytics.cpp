/*
 * Decides which analytic details each account keeps, and fills, checks and totals journal lines by
 * them. A detail is named by a text key, either one of five fixed words or "dim:" with the id of a
 * user dimension, and account_features holds one row per account and key with a required flag.
 * From those rows apply copies details from a template line into the lines of a document, missing
 * names a required one that is absent, and turnovers sums ledger lines per account and value.
 * Edits made in the user's name run inside transact, test the manage right first and write an
 * audit entry.
 */
#include "analytics.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/doctypes.h"
#include "core/ledgersets.h"
#include "core/reversals.h"
#include "core/statementcache.h"
#include "core/textbound.h"
#include "support.h"

#include <QHash>
#include <QMultiHash>

#include <map>

namespace tuvel {

namespace {

// These keys are stored in account_features.feature, and keepProjectsOn spells the same prefix out
// in its own text. Both places and the stored rows must agree, or dimensionIdOf no longer
// recognises the keys.
const QString DimPrefix = QStringLiteral("dim:");
const QString ManageRight = rights::NomManage;
const QString ValueEntity = QStringLiteral("dimension_value");

QString dimKey(qint64 dimensionId)
{
    return DimPrefix + QString::number(dimensionId);
}

// Whether the line holds a value for the feature on the account, one of its sides (the document's partner counts
// for the line).
bool carries(const EntryLine &line, const QString &account, qint64 documentPartner, const QString &feature,
             const QList<ValueOnlySide> &valueOnly)
{
    if (feature == QLatin1String("partner"))
        return line.partnerId > 0 || documentPartner > 0;
    // A line that moves only value has no quantity, so it still counts when its item and this very
    // account are listed in valueOnly. The listing is per side: the other account of the same line
    // must be listed itself or it is still asked for a quantity.
    if (feature == QLatin1String("quantity"))
        return line.quantity.micros != 0
            || (line.itemId > 0 && valueOnly.contains(ValueOnlySide{line.itemId, account}));
    // A currency without a rate does not satisfy the feature; both must be there.
    if (feature == QLatin1String("currency"))
        return !line.currency.isEmpty() && line.fxRate.micros != 0;
    if (feature == QLatin1String("item"))
        return line.itemId > 0;
    if (feature == QLatin1String("employee"))
        return line.employeeId > 0;
    // A key that is neither fixed nor a readable dimension key gives 0 and counts as not carried,
    // so a required row with such a key makes missing refuse the line.
    const qint64 dimension = AnalyticsService::dimensionIdOf(feature);
    return dimension != 0 && line.dims.count(dimension) > 0;
}

// Names the template fields that apply can copy. The partner is not among them, and a unit alone
// does not count, because apply copies the unit only together with a quantity.
bool templateIsEmpty(const EntryLine &t)
{
    return t.quantity.micros == 0 && t.currency.isEmpty() && t.itemId <= 0 && t.employeeId <= 0 && t.dims.empty();
}

} // namespace

QStringList AnalyticsService::fixedFeatures()
{
    return {QStringLiteral("partner"), QStringLiteral("quantity"), QStringLiteral("currency"),
            QStringLiteral("item"), QStringLiteral("employee")};
}

// Only active dimensions are listed. setAccountFeatures tests its keys against this list, so it
// refuses the key of an inactive dimension.
QStringList AnalyticsService::allFeatures() const
{
    QStringList result = fixedFeatures();
    for (const Dimension &d : dimensions(true))
        result << dimKey(d.id);
    return result;
}

// Looks in the fixed names first and in the dimensions table second. A dimension id with no row
// gives an empty string, while a key of neither kind comes back unchanged.
QString AnalyticsService::featureName(const QString &feature) const
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("partner"), QStringLiteral("Контрагент")},
        {QStringLiteral("quantity"), QStringLiteral("Количество")},
        {QStringLiteral("currency"), QStringLiteral("Валута")},
        {QStringLiteral("item"), QStringLiteral("Стока")},
        {QStringLiteral("employee"), QStringLiteral("Служител")},
    };
    const auto it = names.constFind(feature);
    if (it != names.constEnd())
        return *it;
    const qint64 dimension = dimensionIdOf(feature);
    if (dimension != 0)
        return db.scalar(QStringLiteral("SELECT name FROM dimensions WHERE id = ?"), {dimension}).toString();
    return feature;
}

// Returns 0 for everything that is not a dimension key, so callers can use 0 as "no dimension".
// For example "dim:12" gives 12, while "partner", "dim:" and "dim:x" all give 0.
qint64 AnalyticsService::dimensionIdOf(const QString &feature)
{
    if (!feature.startsWith(DimPrefix))
        return 0;
    bool ok = false;
    const qint64 id = feature.mid(DimPrefix.size()).toLongLong(&ok, 10);
    return ok ? id : 0;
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

// Reads the whole table in one statement, for callers that would otherwise run accountFeatures
// once per account. Accounts without features have no entry in the hash.
QHash<QString, QList<AccountFeature>> AnalyticsService::allAccountFeatures() const
{
    QHash<QString, QList<AccountFeature>> result;
    db.each(QStringLiteral("SELECT account_code, feature, required FROM account_features ORDER BY account_code, feature"),
            {}, [&](const SqlRow &q) { result[q.text(0)].append(AccountFeature{q.text(1), q.integer(2) != 0}); });
    return result;
}

qint64 AnalyticsService::accountsKeeping(const QString &feature) const
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM account_features WHERE feature = ?"), {feature}).toLongLong();
}

qint64 AnalyticsService::linesWith(qint64 valueId) const
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM entry_dims WHERE value_id = ?"), {valueId}).toLongLong();
}

// Gives pairs of stored value and label for picking a value. Inactive items and dimension values
// and employees who have left are not offered, though existing lines may still hold them. Partner,
// quantity and unknown keys have no list here and give an empty result.
QList<FeatureChoice> AnalyticsService::choices(const QString &feature) const
{
    QString sql;
    QVariantList values;
    if (feature == QLatin1String("currency")) {
        sql = QStringLiteral("SELECT DISTINCT currency, currency FROM exchange_rates ORDER BY currency");
    } else if (feature == QLatin1String("item")) {
        sql = QStringLiteral("SELECT id, code || ' · ' || name FROM stock_items WHERE active = 1 ORDER BY code");
    } else if (feature == QLatin1String("employee")) {
        sql = QStringLiteral("SELECT id, name FROM employees WHERE left_on IS NULL ORDER BY name");
    } else if (const qint64 dimension = dimensionIdOf(feature); dimension > 0) {
        sql = QStringLiteral("SELECT id, code || ' · ' || name FROM dimension_values WHERE active = 1 "
                             "AND dimension_id = ? ORDER BY code");
        values << dimension;
    } else {
        return {};
    }
    QList<FeatureChoice> result;
    db.each(sql, values, [&](const SqlRow &q) { result.append(FeatureChoice{q.text(0), q.text(1)}); });
    return result;
}

QSet<QString> AnalyticsService::featuresOf(const QString &accountCode) const
{
    QSet<QString> result;
    for (const AccountFeature &f : accountFeatures(accountCode))
        result.insert(f.feature);
    return result;
}

// Each state is 0 for not kept, 1 for kept but optional and 2 for required. Features absent from
// the map stay as they are, so a caller must pass 0 to remove one.
OpResult AnalyticsService::setAccountFeatures(const QString &accountCode, const QMap<QString, int> &states) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, ManageRight);
        if (!refusal.isEmpty())
            return fail(refusal);
        // An account that does not exist gives an invalid variant and is refused with the same
        // message as a group account.
        const QVariant kind = db.scalar(QStringLiteral("SELECT kind FROM accounts WHERE code = ?"), {accountCode});
        if (!kind.isValid() || kind.toString() == acckind::Group)
            return fail(QStringLiteral("Аналитични признаци се задават на сметка, по която се осчетоводява."));
        const QStringList known = allFeatures();

        bool changed = false;
        for (auto it = states.constBegin(); it != states.constEnd(); ++it) {
            const QString &feature = it.key();
            const int state = it.value();
            if (!known.contains(feature))
                return fail(QStringLiteral("Непознат аналитичен признак."));
            // Tells three cases apart: no row reads as invalid, an optional feature as 0 and a
            // required one as 1. Hence the stored flag plus 1 equals the state: a stored 1
            // compared with state 2 is no change and is skipped, while a stored 0 with state 2
            // goes on to the upsert.
            const QVariant stored =
                db.scalar(QStringLiteral("SELECT required FROM account_features WHERE account_code = ? AND feature = ?"),
                          {accountCode, feature});
            if (!stored.isValid() && state == 0)
                continue;
            if (stored.isValid() && state == stored.toInt() + 1)
                continue;
            if (state == 0)
                db.exec(QStringLiteral("DELETE FROM account_features WHERE account_code = ? AND feature = ?"),
                        {accountCode, feature});
            else
                db.exec(QStringLiteral("INSERT INTO account_features (account_code, feature, required) VALUES (?, ?, ?) "
                                       "ON CONFLICT (account_code, feature) DO UPDATE SET required = excluded.required"),
                        {accountCode, feature, state == 2 ? 1 : 0});
            changed = true;
        }
        // One audit entry covers all the features changed in the call. Saving the same states
        // again writes neither rows nor an entry.
        if (changed)
            writeAudit(db, user, QStringLiteral("Променени аналитични признаци на сметка %1").arg(accountCode),
                       QStringLiteral("account"));
        return {};
    });
}

// The setting holds the dimension id as text. A missing, empty or non-numeric setting gives 0,
// which keepProjectsOn takes as "no projects dimension".
qint64 AnalyticsService::projectsDimension(const Database &db)
{
    bool ok = false;
    const qint64 id = db.scalar(QStringLiteral("SELECT value FROM settings WHERE key = 'projects.dimension'"))
                          .toString()
                          .toLongLong(&ok, 10);
    return ok ? id : 0;
}

// Makes income and expense accounts keep the projects dimension: all of them when the code is
// empty, else just the given one. The kind is tested in the single-account case too, so the code
// of another kind of account adds nothing.
void AnalyticsService::keepProjectsOn(const Database &db, const QString &accountCode)
{
    const qint64 dim = projectsDimension(db);
    // The setting may name a dimension that has no row. Without this test the accounts would get a
    // feature whose name and values cannot be found.
    if (dim == 0 || !db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM dimensions WHERE id = ?)"), {dim}).toBool())
        return;
    // The order follows the placeholders of the statement below: the key first, then the two
    // kinds, and the account code last, which is bound only when the statement gets its extra
    // condition.
    QVariantList values{QStringLiteral("dim:%1").arg(dim), acckind::Expense, acckind::Income};
    if (!accountCode.isEmpty())
        values << accountCode;
    db.exec(QStringLiteral("INSERT OR IGNORE INTO account_features (account_code, feature) "
                           "SELECT code, ? FROM accounts WHERE kind IN (?, ?)")
                + (accountCode.isEmpty() ? QString() : QStringLiteral(" AND code = ?")),
            values);
}

// Matches the whole description text exactly; any other wording, even a different case, adds no
// feature. Rows already there are ignored by the insert, so a required flag set earlier survives a
// repeated seeding.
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

void AnalyticsService::seedChart(const Database &db)
{
    // The accounts are collected first and the query object goes out of scope before the inserts
    // begin, so no open read runs alongside the writes of seedFromDescription.
    QList<std::pair<QString, QString>> accounts;
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT code, COALESCE(analytics, '') FROM accounts WHERE ")
                              + acckind::notGroup() + QStringLiteral(" ORDER BY code"));
        while (q.next())
            accounts.append({q.value(0).toString(), q.value(1).toString()});
    }
    for (const auto &[code, analytics] : accounts)
        seedFromDescription(db, code, analytics);
}

// Fills gaps only: a value already on a line is kept, and a detail is added only if the debit or
// the credit account keeps that feature. It changes the lines in place and must run before missing
// if the template is to satisfy required features.
void AnalyticsService::apply(QList<EntryLine> &lines, const EntryLine &t) const
{
    if (templateIsEmpty(t))
        return;
    QHash<QString, QSet<QString>> kept;
    // Remembers the features of each account for the length of the call. Ten lines against the
    // same two accounts cost two queries instead of twenty.
    const auto featuresOfAccount = [&](const QString &code) {
        auto it = kept.constFind(code);
        if (it == kept.constEnd())
            it = kept.insert(code, featuresOf(code));
        return *it;
    };

    for (EntryLine &line : lines) {
        // The union of both sides: one account keeping the feature is enough, since a line holds a
        // single set of details for both of its accounts.
        const QSet<QString> features = featuresOfAccount(line.debit) + featuresOfAccount(line.credit);
        // Quantity and unit move together, so that a quantity from the template is never paired
        // with the unit of the line.
        if (features.contains(QStringLiteral("quantity")) && line.quantity.micros == 0 && t.quantity.micros != 0) {
            line.quantity = t.quantity;
            line.unit = t.unit;
        }
        if (features.contains(QStringLiteral("item")) && line.itemId == 0)
            line.itemId = t.itemId;
        if (features.contains(QStringLiteral("employee")) && line.employeeId == 0)
            line.employeeId = t.employeeId;
        if (features.contains(QStringLiteral("currency")) && line.currency.isEmpty() && !t.currency.isEmpty()) {
            line.currency = t.currency;
            line.fxRate = t.fxRate;
            // The foreign amount of the template is used only when there is a single line and it
            // is not zero. With several lines it would repeat the same total on each of them, so
            // each line's amount is instead worked out from its own amount and the rate.
            line.fxAmount = lines.size() == 1 && t.fxAmount.cents != 0 ? t.fxAmount : line.amount * t.fxRate;
        }
        for (const auto &[dimension, value] : t.dims) {
            if (features.contains(dimKey(dimension)) && line.dims.count(dimension) == 0)
                line.dims[dimension] = value;
        }
    }
}

// Finds the dimension values that the lines agree on. A line without a dimension does not count as
// disagreeing: with values 7, none and 7 the result holds 7, while 7 and 8 drop the dimension
// altogether.
std::map<qint64, qint64> AnalyticsService::sharedDims(const QList<EntryLine> &lines)
{
    std::map<qint64, qint64> common;
    // Conflicting dimensions are noted here and erased only after the loop. If one were erased at
    // once, the values 7, 8, 7 would let the third line add 7 again as though all had agreed.
    QSet<qint64> split;
    for (const EntryLine &line : lines) {
        for (const auto &[dimension, value] : line.dims) {
            const auto [it, added] = common.try_emplace(dimension, value);
            if (!added && it->second != value)
                split.insert(dimension);
        }
    }
    for (const qint64 dimension : std::as_const(split))
        common.erase(dimension);
    return common;
}

// Copies the dimension values of the matching goods line to the journal line entryId, so both are
// analysed alike. The index must lie within lines, and the goods entries of the document must
// already be stored with their dimensions, as these are read from the database.
void AnalyticsService::followItemLine(qint64 entryId, qint64 documentId, const QList<DocLine> &lines,
                                      qsizetype index) const
{
    // Each goods line of a base has its journal line of the item on its account, in the lines' order: the line's own,
    // else the first of the item on the account.
    const DocLine &goods = lines.at(index);
    // Counts the earlier lines with the same item and account and a non-zero base; it is the
    // offset among the matching entries. For items A, B, A on one account and index 2 the count is
    // 1, so the second entry of A is taken.
    qint64 occurrence = 0;
    for (qsizetype i = 0; i < index; ++i) {
        const DocLine &l = lines.at(i);
        occurrence += l.itemId == goods.itemId && l.account == goods.account && l.base.cents != 0 ? 1 : 0;
    }
    // Finds the n-th entry that credits the goods account for the item, by line number. The entry
    // being filled is excluded, since it could match the same conditions itself.
    static const QString line = QStringLiteral("(SELECT e.id FROM entries e WHERE e.document_id = ? AND e.item_id = ? "
                                               "AND e.credit_code = ? AND e.id <> ? ORDER BY e.line_no LIMIT 1 OFFSET ?)");
    const QVariantList of{documentId, goods.itemId, goods.account, entryId};
    // The subquery appears twice, so its five values are bound twice: first with the counted
    // offset, then with offset 0. A missing n-th entry gives null and COALESCE falls back to the
    // first one. If that is missing too, the comparison with null selects nothing and no dimension
    // is added.
    db.exec(QStringLiteral("INSERT INTO entry_dims (entry_id, dimension_id, value_id) SELECT ?, x.dimension_id, "
                           "x.value_id FROM entry_dims x WHERE x.entry_id = COALESCE(%1, %1)")
                .arg(line),
            QVariantList{entryId} + of + QVariantList{occurrence} + of + QVariantList{qint64(0)});
}

// Returns an empty string when the document may go on, else a message for the first gap found.
// Closing and storno documents are exempt from required features.
QString AnalyticsService::missing(const Document &document, const QList<ValueOnlySide> &valueOnly) const
{
    if (document.typeCode == doctype::Closing || document.typeCode == doctype::Storno)
        return {};
    // Loads the required features of all accounts once, so the nested loops below run no query per
    // line. When nothing is required, the lines are not visited at all.
    QMultiHash<QString, QString> required;
    db.each(QStringLiteral("SELECT account_code, feature FROM account_features WHERE required = 1"), {},
            [&](const SqlRow &row) { required.insert(row.text(0), row.text(1)); });
    if (required.isEmpty())
        return {};

    static const QHash<QString, QString> words = {
        {QStringLiteral("partner"), QStringLiteral("контрагент")},
        {QStringLiteral("quantity"), QStringLiteral("количество")},
        {QStringLiteral("currency"), QStringLiteral("валута и курс")},
        {QStringLiteral("item"), QStringLiteral("стока")},
        {QStringLiteral("employee"), QStringLiteral("служител")},
    };
    for (const EntryLine &line : document.lines) {
        // Both sides are tested separately, because each account has its own required features and
        // the value-only exception depends on the account.
        for (const QString &account : {line.debit, line.credit}) {
            for (const QString &feature : required.values(account)) {
                if (carries(line, account, document.partnerId, feature, valueOnly))
                    continue;
                const QString word = words.contains(feature) ? words.value(feature)
                                                             : QStringLiteral("„%1“").arg(featureName(feature));
                return QStringLiteral("Сметка %1 изисква %2 във всяка статия. Попълнете го в „Аналитичност“ на документа.")
                    .arg(account, word);
            }
        }
    }
    return {};
}

// The value count of each dimension includes inactive values. In the condition the bound flag is 1
// for active only; 0 makes the second half true for every row, so one statement serves both cases.
QList<Dimension> AnalyticsService::dimensions(bool activeOnly) const
{
    QList<Dimension> result;
    QSqlQuery q = db.exec(QStringLiteral("SELECT d.id, d.code, d.name, d.active, (SELECT COUNT(*) FROM dimension_values v "
                                         "WHERE v.dimension_id = d.id) FROM dimensions d WHERE d.active = 1 OR ? = 0 "
                                         "ORDER BY d.sort, d.code"),
                          {activeOnly ? 1 : 0});
    while (q.next())
        result << Dimension{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toLongLong() != 0, q.value(4).toInt()};
    return result;
}

QList<DimensionValue> AnalyticsService::values(qint64 dimensionId, bool activeOnly) const
{
    QList<DimensionValue> result;
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, dimension_id, code, name, active FROM dimension_values "
                                         "WHERE dimension_id = ? AND (active = 1 OR ? = 0) ORDER BY code"),
                          {dimensionId, activeOnly ? 1 : 0});
    while (q.next())
        result << DimensionValue{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString(),
                                 q.value(3).toString(), q.value(4).toLongLong() != 0};
    return result;
}

// An id of 0 or less adds a dimension, and a positive one changes it. On success the result
// carries the id, which for a new dimension is the one the database assigned.
OpResult AnalyticsService::saveDimension(qint64 id, const QString &codeText, const QString &nameText, bool active) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, ManageRight);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QString code = codeText.simplified();
        const QString name = nameText.simplified();
        const QString tooLong = textBoundRefusal(QStringLiteral("Наименованието на признака"), name, textbound::Name);
        if (!tooLong.isEmpty())
            return fail(tooLong);
        // simplified has already trimmed the ends and reduced inner whitespace to single spaces,
        // so a space found here stands inside the code.
        if (code.isEmpty() || code.size() > 12 || code.contains(QLatin1Char(' ')))
            return fail(QStringLiteral("Кодът на признака е до 12 знака без интервали."));
        if (name.isEmpty())
            return fail(QStringLiteral("Въведете наименование на признака."));
        // The dimension's own row is left out of the comparison, so it can be saved again under
        // its present code.
        if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM dimensions WHERE code = ? AND id <> ?)"), {code, id})
                .toBool())
            return fail(QStringLiteral("Вече има признак с код %1.").arg(code));

        const bool isNew = id <= 0;
        if (isNew) {
            // New dimensions go to the end of the list: the highest sort value plus 10, so the
            // first one gets 10 and, if the last has 30, the next gets 40.
            id = db.exec(QStringLiteral("INSERT INTO dimensions (code, name, active, sort) VALUES (?, ?, ?, "
                                        "(SELECT COALESCE(MAX(sort), 0) + 10 FROM dimensions))"),
                         {code, name, active ? 1 : 0})
                     .lastInsertId()
                     .toLongLong();
        } else if (db.exec(QStringLiteral("UPDATE dimensions SET code = ?, name = ?, active = ? WHERE id = ?"),
                           {code, name, active ? 1 : 0, id})
                       .numRowsAffected()
                   == 0) {
            // No affected row means that the id does not exist. SQLite counts the rows matched, so
            // saving unchanged values does not end up here.
            return fail(QStringLiteral("Няма такъв аналитичен признак."));
        }
        writeAudit(db, user,
                   QStringLiteral("%1 аналитичен признак „%2“")
                       .arg(isNew ? QStringLiteral("Добавен") : QStringLiteral("Променен"), name),
                   QStringLiteral("dimension"), id);
        return OpResult{id, QString()};
    });
}

OpResult AnalyticsService::saveValue(qint64 id, qint64 dimensionId, const QString &codeText, const QString &nameText,
                                     bool active) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, ManageRight);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QString code = codeText.simplified();
        const QString name = nameText.simplified();
        const QString tooLong = textBoundRefusal(QStringLiteral("Наименованието на стойността"), name, textbound::Name);
        if (!tooLong.isEmpty())
            return fail(tooLong);
        // Tested before the insert, so that a value cannot be added to a dimension that does not
        // exist.
        if (!db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM dimensions WHERE id = ?)"), {dimensionId}).toBool())
            return fail(QStringLiteral("Няма такъв аналитичен признак."));
        if (code.isEmpty() || code.size() > 20)
            return fail(QStringLiteral("Кодът на стойността е до 20 знака."));
        if (name.isEmpty())
            return fail(QStringLiteral("Въведете наименование."));
        // Codes are unique within one dimension only; two dimensions may both have a value with
        // code 01.
        if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM dimension_values WHERE dimension_id = ? AND code = ? "
                                     "AND id <> ?)"),
                      {dimensionId, code, id})
                .toBool())
            return fail(QStringLiteral("Вече има стойност с код %1.").arg(code));

        const bool isNew = id <= 0;
        if (isNew) {
            id = db.exec(QStringLiteral("INSERT INTO dimension_values (dimension_id, code, name, active) "
                                        "VALUES (?, ?, ?, ?)"),
                         {dimensionId, code, name, active ? 1 : 0})
                     .lastInsertId()
                     .toLongLong();
        } else if (db.exec(QStringLiteral("UPDATE dimension_values SET code = ?, name = ?, active = ? "
                                          "WHERE id = ? AND dimension_id = ?"),
                           {code, name, active ? 1 : 0, id, dimensionId})
                       .numRowsAffected()
                   == 0) {
            // The update matches the id together with its dimension. A value therefore cannot be
            // moved to another dimension: its id given with a different dimension affects no row
            // and is refused here.
            return fail(QStringLiteral("Няма такава стойност на признака."));
        }
        writeAudit(db, user,
                   QStringLiteral("%1 стойност „%2“ на признак „%3“")
                       .arg(isNew ? QStringLiteral("Добавена") : QStringLiteral("Променена"), name,
                            featureName(dimKey(dimensionId))),
                   ValueEntity, id);
        return OpResult{id, QString()};
    });
}

// A value used by a journal line stays, since deleting it would leave the line pointing to
// nothing; the message suggests making it inactive, which takes it out of choices.
OpResult AnalyticsService::removeValue(qint64 id) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, ManageRight);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM entry_dims WHERE value_id = ?)"), {id}).toBool())
            return fail(QStringLiteral("Стойността е използвана в статии. Направете я неактивна."));
        // Read before the delete, because the audit text needs the name and the row is gone
        // afterwards.
        const QString name = db.scalar(QStringLiteral("SELECT name FROM dimension_values WHERE id = ?"), {id}).toString();
        db.exec(QStringLiteral("DELETE FROM dimension_values WHERE id = ?"), {id});
        writeAudit(db, user, QStringLiteral("Изтрита стойност „%1“ на аналитичен признак").arg(name), ValueEntity, id);
        return {};
    });
}

// Sums the ledger lines between the two dates, both included, per account and value of the
// feature, with closing entries left out. Only accounts that keep the feature get records, and an
// unknown key gives an empty list.
QList<FeatureTurnover> AnalyticsService::turnovers(const QString &feature, const QDate &from, const QDate &to) const
{
    // Only a dimension id, a number, goes into the statement text; everything else is bound.
    QString value;
    QString names;
    if (feature == QLatin1String("partner")) {
        value = QStringLiteral("l.partner_id");
        names = QStringLiteral("SELECT id, name FROM partners");
    } else if (feature == QLatin1String("item")) {
        value = QStringLiteral("l.item_id");
        names = QStringLiteral("SELECT id, code || ' · ' || name FROM stock_items");
    } else if (feature == QLatin1String("employee")) {
        value = QStringLiteral("l.employee_id");
        names = QStringLiteral("SELECT id, name FROM employees");
    } else if (feature == QLatin1String("currency")) {
        value = QStringLiteral("l.currency");
    } else if (feature == QLatin1String("quantity")) {
        value = QStringLiteral("l.unit");
    } else {
        const qint64 dimension = dimensionIdOf(feature);
        if (dimension <= 0)
            return {};
        // The value of the dimension on the entry, or null when the entry has none; null becomes
        // the group of lines without a value.
        value = QStringLiteral("(SELECT x.value_id FROM entry_dims x WHERE x.entry_id = l.entry_id "
                               "AND x.dimension_id = %1)")
                    .arg(dimension);
        names = QStringLiteral("SELECT id, code || ' · ' || name FROM dimension_values WHERE dimension_id = %1")
                    .arg(dimension);
    }

    // A line is selected when either of its accounts keeps the feature, so the other side may not
    // keep it. This set decides below which sides are recorded.
    QSet<QString> keeping;
    QSqlQuery kept = db.exec(QStringLiteral("SELECT account_code FROM account_features WHERE feature = ?"), {feature});
    while (kept.next())
        keeping.insert(kept.value(0).toString());
    if (keeping.isEmpty())
        return {};

    // Keyed by the id as text, because the group key of the main query is read as text too.
    // Currencies and units have no names to load and are shown by their own text.
    QHash<QString, QString> valueNames;
    if (!names.isEmpty()) {
        QSqlQuery q = db.exec(names);
        while (q.next())
            valueNames.insert(q.value(0).toString(), q.value(1).toString());
    }
    QHash<QString, QString> accountNames;
    QSqlQuery accounts = db.exec(QStringLiteral("SELECT code, name FROM accounts"));
    while (accounts.next())
        accountNames.insert(accounts.value(0).toString(), accounts.value(1).toString());

    const bool quantities = feature == QLatin1String("item") || feature == QLatin1String("quantity");
    const bool currency = feature == QLatin1String("currency");
    // Each line on the sides it counts on: a storno takes back on the sides of what it reverses, by either kind.
    const reversal::CountedLine line = reversal::countedLine(QStringLiteral("l"));
    // Gives one row per debit account, credit account and value. The quantity and foreign amount
    // columns are a constant 0 for features that do not use them, which keeps the column positions
    // fixed for the reading loop.
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT %5 AS dc, %6 AS cc, %1 AS k, SUM(%7), %2, %3 FROM ledger_lines l "
                       "WHERE l.doc_date BETWEEN ? AND ? AND %4 "
                       "AND (l.debit_code IN (SELECT account_code FROM account_features WHERE feature = ?) "
                       "OR l.credit_code IN (SELECT account_code FROM account_features WHERE feature = ?)) "
                       "GROUP BY dc, cc, k")
            .arg(value,
                 quantities ? QStringLiteral("SUM(COALESCE(%1, 0))").arg(line.quantity) : QStringLiteral("0"),
                 currency ? QStringLiteral("SUM(COALESCE(%1, 0))").arg(line.fxAmount) : QStringLiteral("0"),
                 doctype::notClosing(QStringLiteral("l")), line.debit, line.credit, line.amount),
        {isoDate(from), isoDate(to), feature, feature});

    // Lines without a value sort after every value of their account.
    const QString noValue(QChar(0xFFFF));
    // The map gives the order of the result: by account, then by value key. Keys compare as text,
    // so id 10 comes before id 2.
    std::map<std::pair<QString, QString>, FeatureTurnover> records;
    // Finds or creates the record of an account and value; the names are filled in only on
    // creation. A null and an empty value share one record, so an empty unit and a missing one are
    // totalled together.
    const auto record = [&](const QString &account, const QString &k) -> FeatureTurnover & {
        auto [it, added] = records.try_emplace({account, k.isEmpty() ? noValue : k});
        FeatureTurnover &t = it->second;
        if (added) {
            t.account = account;
            t.accountName = accountNames.value(account);
            t.value = k;
            t.valueName = k.isEmpty() ? QStringLiteral("(без стойност)") : valueNames.value(k, k);
        }
        return t;
    };
    while (q.next()) {
        const QString debit = q.value(0).toString();
        const QString credit = q.value(1).toString();
        const QString k = q.value(2).isNull() ? QString() : q.value(2).toString();
        const Money amount{q.value(3).toLongLong()};
        const qint64 quantity = q.value(4).toLongLong();
        const qint64 foreign = q.value(5).toLongLong();
        // Each row can feed two records. With both accounts keeping the item, a row of 5000 from
        // credit 302 to debit 601 for item 7 adds 5000 to the debit of 601 and to the credit of
        // 302. The additions matter because an account recurs with different opposite accounts.
        if (keeping.contains(debit)) {
            FeatureTurnover &t = record(debit, k);
            t.debit += amount;
            t.debitQuantity.micros += quantity;
            t.debitCurrency += foreign;
        }
        if (keeping.contains(credit)) {
            FeatureTurnover &t = record(credit, k);
            t.credit += amount;
            t.creditQuantity.micros += quantity;
            t.creditCurrency += foreign;
        }
    }
    QList<FeatureTurnover> result;
    result.reserve(qsizetype(records.size()));
    for (auto &entry : records)
        result.append(std::move(entry.second));
    return result;
}


// Finds a value whether it is active or not; an unknown id gives no value instead of an empty one.
std::optional<DimensionValue> AnalyticsService::value(qint64 id) const
{
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT id, dimension_id, code, name, active FROM dimension_values WHERE id = ?"), {id});
    if (!q.next())
        return std::nullopt;
    return DimensionValue{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString(), q.value(3).toString(),
                          q.value(4).toBool()};
}

// This text is also a search key: transferredAccounts recognises transfer documents by comparing
// their stored basis with it. Changing the wording would make it pass over documents stored with
// the old one.
QString transferBasis()
{
    return QStringLiteral("Прехвърляне на салда по таблицата за съответствие на сметките");
}

// Lists the old accounts whose balances were transferred in the year, each once, with the earliest
// date. An account in transfers of 31 March and 30 June is returned with 31 March.
QList<std::pair<QString, QDate>> transferredAccounts(const Database &db, int year)
{
    // The transfers that stand, dated in the year: the accounts each made inactive, and the old side of each of
    // its lines between an old account and its new one.
    const QString standing = QStringLiteral("d.status = ?1 AND substr(d.doc_date, 1, 4) = ?2 AND ")
                             + reversal::notReversed(QStringLiteral("d.id"));
    QList<std::pair<QString, QDate>> result;
    // The condition is inserted into both halves of the union. Its numbered parameters let both
    // uses share one binding of the status and the year, so four values are enough. The second
    // half accepts a line in either direction, as a balance may leave the old account by its debit
    // or its credit.
    db.each(QStringLiteral("SELECT code, MIN(day) FROM (SELECT t.account_code AS code, d.doc_date AS day FROM "
                           "transfer_accounts t JOIN documents d ON d.id = t.document_id WHERE %1 UNION ALL SELECT "
                           "m.old_code, d.doc_date FROM documents d JOIN entries e ON e.document_id = d.id JOIN "
                           "account_map m ON (m.old_code = e.credit_code AND m.new_code = e.debit_code) OR (m.old_code "
                           "= e.debit_code AND m.new_code = e.credit_code) WHERE d.type_code = ?3 AND d.basis = ?4 AND "
                           "%1) GROUP BY code ORDER BY code")
                .arg(standing),
            {docstatus::Posted, QString::number(year), doctype::Memorial, transferBasis()},
            [&](const SqlRow &q) { result.append({q.text(0), QDate::fromString(q.text(1), Qt::ISODate)}); });
    return result;
}

} // namespace tuvel
