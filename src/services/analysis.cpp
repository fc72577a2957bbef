/*
 * Builds user-defined ledger reports and keeps their templates, sums each month's revenue and cost
 * per account, and projects cash balances week by week. A report starts as a ReportSpec, stored as
 * JSON; ReportBuilder checks it, turns its field keys into SQL pieces, and runs a single query
 * that sees every ledger line once from its debit side and once from its credit side. Saving
 * applies the same check as running, so both depend on one list of fields and measures. The
 * forecast starts from ledger balances, places open items and unpaid loan instalments in weeks by
 * due date, and then carries the balance forward.
 */
#include "services/analysis.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/ledger.h"
#include "core/ledgersets.h"
#include "core/reversals.h"
#include "core/textbound.h"
#include "services/cashaccounts.h"
#include "services/loans.h"
#include "services/settlements.h"
#include "services/support.h"
#include "services/turnovers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>

namespace tuvel {

namespace {

// Stands in for a missing name in report groups. It is pasted straight into quoted SQL literals by
// fieldDefs(), so it must not contain an apostrophe.
const QString Dash = QStringLiteral("\u2014");

// Reads a JSON array of keys. A value that is not an array gives an empty list, and an element
// that is not a string stays in place as an empty key, which problem() later refuses as unknown
// instead of it being silently dropped.
QStringList stringsOf(const QJsonValue &value)
{
    QStringList out;
    for (const QJsonValue &v : value.toArray())
        out.append(v.isString() ? v.toString() : QString());
    return out;
}

// The name of a report's audit entity and its view key.
const QString Entity = QStringLiteral("report_template");

} // namespace

// ---- Definitions

QByteArray ReportSpec::toJson() const
{
    // QJsonObject keeps its keys sorted, which is the alphabetical order the stored form uses.
    QJsonObject o;
    // Only the definition goes into the JSON. The id and name live in their own table columns and
    // are handed back to fromJson() separately.
    o.insert(QStringLiteral("accounts"), accounts);
    o.insert(QStringLiteral("counters"), counters);
    o.insert(QStringLiteral("docType"), docType);
    o.insert(QStringLiteral("groups"), QJsonArray::fromStringList(groups));
    o.insert(QStringLiteral("measures"), QJsonArray::fromStringList(measures));
    o.insert(QStringLiteral("partner"), partner);
    o.insert(QStringLiteral("text"), text);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Rebuilds a definition from its stored row. Absent or wrongly typed members fall back to empty
// text, empty lists or 0, so only text that fails to parse, or whose root is not an object, marks
// the spec as damaged.
ReportSpec ReportSpec::fromJson(qint64 id, const QString &name, const QByteArray &json)
{
    ReportSpec spec;
    spec.id = id;
    spec.name = name;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        // The id and name are already set, so a damaged template can still be listed by name and
        // removed by id.
        spec.damaged = true;
        return spec;
    }
    const QJsonObject o = doc.object();
    spec.groups = stringsOf(o.value(QStringLiteral("groups")));
    spec.measures = stringsOf(o.value(QStringLiteral("measures")));
    spec.accounts = o.value(QStringLiteral("accounts")).toString();
    spec.counters = o.value(QStringLiteral("counters")).toString();
    const double partner = o.value(QStringLiteral("partner")).toDouble();
    // JSON numbers arrive here as doubles, and casting one outside the qint64 range is undefined.
    // The bound of 9.0e18 lies just under 2^63 (about 9.22e18). A fraction is cut off, so 12.7
    // becomes 12, while a value that is not finite or is too large becomes 0, which run() takes as
    // no partner filter.
    spec.partner = std::isfinite(partner) && std::abs(partner) < 9.0e18 ? static_cast<qint64>(std::trunc(partner)) : 0;
    spec.docType = o.value(QStringLiteral("docType")).toString();
    spec.text = o.value(QStringLiteral("text")).toString();
    return spec;
}

// ---- The report builder

ReportBuilder::ReportBuilder(const Database &db, QString user)
    : db_(db)
    , user_(std::move(user))
{
}

// The keys here are what templates store. run() compares them with literals and treats whatever is
// not debit, credit or balance as the count, so a new measure also needs its own branch there.
QList<std::pair<QString, QString>> ReportBuilder::measures()
{
    return {{QStringLiteral("debit"), QStringLiteral("Дебит")},
            {QStringLiteral("credit"), QStringLiteral("Кредит")},
            {QStringLiteral("balance"), QStringLiteral("Дебит \u2212 кредит")},
            {QStringLiteral("count"), QStringLiteral("Брой статии")}};
}

// Describes every groupable field. The fifth value of an entry is the raw expression that each
// side is grouped by, and the sixth turns that raw value into display text, with %1 standing for
// the raw column. Partner, for example, groups by m.partner_id and looks the name up only for the
// sums that remain.
QList<ReportBuilder::Field> ReportBuilder::fieldDefs() const
{
    const QString orDash = QStringLiteral("COALESCE((SELECT name FROM %1 WHERE id = %2), '%3')");
    // All three arguments are replaced in one pass, so the "%1" passed as the second one survives
    // as a placeholder for run() to fill. For partners the result is COALESCE((SELECT name FROM
    // partners WHERE id = %1), '—').
    const auto named = [&](const char *table) { return orDash.arg(QLatin1String(table), QStringLiteral("%1"), Dash); };
    const QString same = QStringLiteral("%1");
    QList<Field> out = {
        {QStringLiteral("account"), QStringLiteral("Сметка"), QStringLiteral("m.account || ' ' || COALESCE(a.name, '')"), {},
         QStringLiteral("m.account"), QStringLiteral("%1 || ' ' || COALESCE((SELECT name FROM accounts WHERE code = %1), '')")},
        {QStringLiteral("group"), QStringLiteral("Група сметки (2 знака)"), QStringLiteral("substr(m.account, 1, 2)"), {},
         QStringLiteral("substr(m.account, 1, 2)"), same},
        {QStringLiteral("class"), QStringLiteral("Раздел на сметкоплана"), QStringLiteral("substr(m.account, 1, 1)"), {},
         QStringLiteral("substr(m.account, 1, 1)"), same},
        {QStringLiteral("counter"), QStringLiteral("Кореспондираща сметка"), QStringLiteral("m.counter"), {},
         QStringLiteral("m.counter"), same},
        {QStringLiteral("month"), QStringLiteral("Месец"), QStringLiteral("substr(m.doc_date, 1, 7)"), {},
         QStringLiteral("substr(m.doc_date, 1, 7)"), same},
        {QStringLiteral("date"), QStringLiteral("Дата"), QStringLiteral("m.doc_date"), {}, QStringLiteral("m.doc_date"), same},
        {QStringLiteral("doctype"), QStringLiteral("Вид документ"), QStringLiteral("m.counted_type"), {},
         QStringLiteral("m.counted_type"), same},
        {QStringLiteral("document"), QStringLiteral("Документ"), QStringLiteral("m.counted_type || ' ' || m.counted_number"),
         {}, QStringLiteral("m.counted_type || ' ' || m.counted_number"), same},
        {QStringLiteral("partner"), QStringLiteral("Контрагент"), QStringLiteral("COALESCE(p.name, '%1')").arg(Dash), {},
         QStringLiteral("m.partner_id"), named("partners")},
        {QStringLiteral("note"), QStringLiteral("Основание"), QStringLiteral("COALESCE(NULLIF(m.note, ''), m.basis, '')"), {},
         QStringLiteral("COALESCE(NULLIF(m.note, ''), m.basis, '')"), same},
        {QStringLiteral("item"), QStringLiteral("Стока или услуга"), QStringLiteral("COALESCE(i.name, '%1')").arg(Dash), {},
         QStringLiteral("m.item_id"), named("stock_items")},
        {QStringLiteral("employee"), QStringLiteral("Служител"), QStringLiteral("COALESCE(e.name, '%1')").arg(Dash), {},
         QStringLiteral("m.employee_id"), named("employees")},
    };
    // Dimensions are defined by the data, so the set of fields can differ between calls. A
    // template grouped by a dimension that has since been deleted is refused by problem() as using
    // an unknown field.
    QSqlQuery q = db_.exec(QStringLiteral("SELECT id, name FROM dimensions ORDER BY sort, id"));
    while (q.next()) {
        const QString id = QString::number(q.value(0).toLongLong());
        // The id goes into the key and the table aliases. Dimension 5 gets the key "dim:5" and the
        // aliases ed5 and dv5, which lets several dimensions be joined in one query without
        // clashing. The left join keeps entries that have no value for the dimension; they end up
        // under the dash.
        out.append({QStringLiteral("dim:") + id, q.value(1).toString(),
                    QStringLiteral("COALESCE(dv%1.name, '%2')").arg(id, Dash),
                    QStringLiteral(" LEFT JOIN entry_dims ed%1 ON ed%1.entry_id = m.entry_id AND ed%1.dimension_id = %1"
                                   " LEFT JOIN dimension_values dv%1 ON dv%1.id = ed%1.value_id")
                        .arg(id),
                    QStringLiteral("ed%1.value_id").arg(id), named("dimension_values")});
    }
    return out;
}

QList<std::pair<QString, QString>> ReportBuilder::fields() const
{
    QList<std::pair<QString, QString>> out;
    for (const Field &f : fieldDefs())
        out.append({f.key, f.title});
    return out;
}

// Returns the message for the first rule the spec breaks, or an empty string when it can run.
// run() relies on this check when it looks keys up, and save() uses it to refuse a template that
// could not run.
QString ReportBuilder::problem(const ReportSpec &spec) const
{
    if (spec.groups.isEmpty())
        return QStringLiteral("Изберете поне едно поле, по което да се групира справката.");
    QSet<QString> known;
    for (const Field &f : fieldDefs())
        known.insert(f.key);
    for (const QString &key : spec.groups) {
        if (!known.contains(key))
            return QStringLiteral("Непознато поле за групиране: %1.").arg(key);
    }
    // A set drops repeats, so a smaller set means that some field was chosen twice.
    if (QSet<QString>(spec.groups.cbegin(), spec.groups.cend()).size() != spec.groups.size())
        return QStringLiteral("Едно поле е избрано два пъти.");
    if (spec.measures.isEmpty())
        return QStringLiteral("Изберете поне една сума: дебит, кредит, разлика или брой.");
    for (const QString &key : spec.measures) {
        const QList<std::pair<QString, QString>> all = measures();
        if (std::none_of(all.cbegin(), all.cend(), [&](const auto &m) { return m.first == key; }))
            return QStringLiteral("Непозната сума: %1.").arg(key);
    }
    QString bad;
    // The parsed list is not needed here, only the rejected piece written to bad. The counter
    // accounts are parsed only if the accounts passed, so the message names the first wrong entry.
    prefixes(spec.accounts, &bad);
    if (bad.isEmpty())
        prefixes(spec.counters, &bad);
    if (!bad.isEmpty())
        return QStringLiteral("„%1“ не е сметка: въведете номера или начала на номера, разделени със запетая.").arg(bad);
    return {};
}

// Turns a spec into rows, titles and totals for a date range. A spec that problem() refuses gives
// an empty result without a reason, so a caller that wants the message must ask problem() itself.
ReportResult ReportBuilder::run(const ReportSpec &spec, const ReportRange &range) const
{
    ReportResult result;
    if (!problem(spec).isEmpty())
        return result;

    const QList<Field> defs = fieldDefs();
    QStringList raws;
    QStringList shown;
    QString joins;
    for (const QString &key : spec.groups) {
        // The iterator is used without an end check because problem() has already confirmed that
        // every key is known.
        const auto f = std::find_if(defs.cbegin(), defs.cend(), [&](const Field &d) { return d.key == key; });
        const QString column = QStringLiteral("q.g%1").arg(raws.size() + 1);
        // The alias number is taken before the append, so it matches the column name built above:
        // the first field becomes g1 and is read as q.g1, the second g2 and q.g2.
        raws.append(f->raw + QStringLiteral(" AS g%1").arg(raws.size() + 1));
        shown.append(QString(f->shown).replace(QLatin1String("%1"), column));
        result.groupTitles.append(f->title);
        // Only the entry_dims part of a dimension's join is needed to read its raw value.
        const qsizetype names = f->join.indexOf(QLatin1String(" LEFT JOIN dimension_values"));
        joins += names < 0 ? f->join : f->join.left(names);
    }
    const QList<std::pair<QString, QString>> all = measures();
    for (const QString &key : spec.measures) {
        const auto m = std::find_if(all.cbegin(), all.cend(), [&](const auto &p) { return p.first == key; });
        result.measureTitles.append(m->second);
        // Lets the reader of the result tell a number of lines from an amount of money.
        result.countFlags.append(key == QLatin1String("count"));
    }

    // Placeholders are positional, so each condition must append its parameters in the same order
    // in which its question marks appear.
    QStringList conditions{QStringLiteral("m.doc_date BETWEEN ? AND ?")};
    QVariantList params{isoDate(range.from), isoDate(range.to)};
    // Filters by the start of the account number. The prefixes 411 and 50 give (column LIKE ? OR
    // column LIKE ?) with 411% and 50%; the brackets keep the OR from escaping the surrounding
    // ANDs. An empty list adds no condition, since empty brackets would not be valid SQL.
    const auto prefixCondition = [&](const QString &text, const QString &column) {
        const QStringList list = prefixes(text);
        if (list.isEmpty())
            return;
        QStringList parts;
        for (const QString &p : list) {
            parts.append(column + QStringLiteral(" LIKE ?"));
            params.append(p + QLatin1Char('%'));
        }
        conditions.append(QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
    };
    prefixCondition(spec.accounts, QStringLiteral("m.account"));
    prefixCondition(spec.counters, QStringLiteral("m.counter"));
    if (spec.partner > 0) {
        conditions.append(QStringLiteral("m.partner_id = ?"));
        params.append(spec.partner);
    }
    if (!spec.docType.isEmpty()) {
        conditions.append(QStringLiteral("m.counted_type = ?"));
        params.append(spec.docType);
    }
    const QString text = spec.text.simplified();
    if (!text.isEmpty()) {
        conditions.append(QStringLiteral("(COALESCE(m.note, '') LIKE ? OR COALESCE(m.basis, '') LIKE ? OR m.number LIKE ?)"));
        const QString pattern = QLatin1Char('%') + text + QLatin1Char('%');
        params << pattern << pattern << pattern;
    }
    // Column positions for GROUP BY and ORDER BY: two fields give "1, 2". They work in both the
    // inner and the outer query only because the group columns come first in each SELECT.
    QStringList numbers;
    for (qsizetype i = 1; i <= raws.size(); ++i)
        numbers.append(QString::number(i));

    // Each side is summed by the raw values of the fields (codes and ids) in a grouped query of its own, and those
    // few sums by what is shown: the same groups, sums and order as grouping all sides by the shown texts at once,
    // without a name read for every side. "Only one document" and "only one account" are told by MIN = MAX; a
    // side sums only its own amounts, and grouped by the account, a group's account is the group's own.
    const QString accounts = spec.groups.contains(QLatin1String("account"))
        ? QStringLiteral("m.account AS amin, m.account AS amax")
        : QStringLiteral("MIN(m.account) AS amin, MAX(m.account) AS amax");
    // %SUMS and %SIDE are not numbered markers, so arg() leaves them alone and sideOf() fills them
    // in later. Joins and conditions are thus written once and are identical on both sides.
    const QString side = QStringLiteral("SELECT %1, %SUMS, SUM(m.weight) AS n, MIN(m.counted_id) AS dmin, "
                                        "MAX(m.counted_id) AS dmax, %2 FROM %SIDE m%3 WHERE %4 GROUP BY %5")
                             .arg(raws.join(QStringLiteral(", ")), accounts, joins,
                                  conditions.join(QStringLiteral(" AND ")), numbers.join(QStringLiteral(", ")));
    const auto sideOf = [&](const char *name, const char *sums) {
        return QString(side).replace(QLatin1String("%SIDE"), QLatin1String(name)).replace(QLatin1String("%SUMS"),
                                                                                            QLatin1String(sums));
    };
    // Each line on the sides it counts on, as a line of the document it counts as: a reversal's on the sides of what
    // it takes back, by either kind, under that document's type and number, and as one line fewer of it; a line of
    // the storno of a whole credit note as its invoice's again. The text still finds a line by its own number. Read in
    // place by each side, not kept whole, so the range's date still picks its lines by the index; a document that
    // names none it reverses counts as itself, with no lookup.
    const reversal::CountedLine line = reversal::countedLine(QStringLiteral("l"));
    // Both sides select these same columns, so every raw expression, join and condition written
    // against m works on either one.
    const QString fields = QStringLiteral("entry_id, doc_date, number, basis, note, partner_id, item_id, employee_id, "
                                          "counted_id, counted_type, counted_number, weight");
    // The debits side takes the debited account as account and the credited one as counter; the
    // credits side swaps them. A plain line of 10000 debiting 501 and crediting 411, grouped by
    // account, gives 501 a debit of 10000 with count 1, and 411 a credit of 10000 with count 1.
    // Grouped by month with no account filter, both sides fall into one group: debit 10000, credit
    // 10000, balance 0 and count 2. All ten markers must be filled by a single arg() call, so that
    // inserted SQL is not scanned for markers again.
    const QString sql =
        QStringLiteral("WITH lines AS NOT MATERIALIZED (SELECT l.entry_id, l.doc_date, l.number, l.basis, l.note, "
                       "l.partner_id, l.item_id, l.employee_id, CASE WHEN od.storno_of IS NULL THEN l.document_id "
                       "ELSE %9 END AS counted_id, CASE WHEN od.storno_of IS NULL THEN l.type_code ELSE (SELECT "
                       "cd.type_code FROM documents cd WHERE cd.id = %9) END AS counted_type, CASE WHEN od.storno_of "
                       "IS NULL THEN l.number ELSE (SELECT COALESCE(cd.number, '') FROM documents cd WHERE cd.id = %9) "
                       "END AS counted_number, CASE WHEN od.storno_of IS NULL OR %8 IS NULL THEN 1 ELSE -1 END AS "
                       "weight, %5 AS dr, %6 AS cr, %7 AS amount FROM ledger_lines l "
                       "JOIN documents od ON od.id = l.document_id), "
                       "debits AS (SELECT %10, dr AS account, cr AS counter, amount AS debit, 0 AS credit FROM lines), "
                       "credits AS (SELECT %10, cr AS account, dr AS counter, 0 AS debit, amount AS credit FROM lines) "
                       "SELECT %1, SUM(q.d), SUM(q.c), SUM(q.n), MIN(q.dmin), MAX(q.dmax), MIN(q.amin), MAX(q.amax) "
                       "FROM (%2 UNION ALL %3) q GROUP BY %4 ORDER BY %4")
            .arg(shown.join(QStringLiteral(", ")), sideOf("debits", "SUM(m.debit) AS d, 0 AS c"),
                 sideOf("credits", "0 AS d, SUM(m.credit) AS c"), numbers.join(QStringLiteral(", ")), line.debit,
                 line.credit, line.amount, reversal::takenBack(QStringLiteral("l.document_id")),
                 reversal::countedDocument(QStringLiteral("l.document_id")), fields);
    // The conditions occur in the query twice, once per side, so their parameters are needed twice
    // in the same order: two dates and one prefix make 3 values, sent as 6. The copy avoids
    // appending the list to itself while it grows.
    params += QVariantList(params);

    // One zero per measure up front, so the additions below have a slot to write to and a report
    // without rows still has a total for each column.
    for (qsizetype i = 0; i < spec.measures.size(); ++i)
        result.totals.append(0);
    // The group columns come first; after them n holds the debit, n + 1 the credit, n + 2 the
    // count, n + 3 and n + 4 the lowest and highest document, and n + 5 and n + 6 the lowest and
    // highest account. A change to the outer SELECT must keep these offsets.
    const int n = int(raws.size());
    QSqlQuery q = db_.exec(sql, params);
    while (q.next()) {
        ReportRow row;
        for (int i = 0; i < n; ++i) {
            QString value = q.value(i).toString();
            // Months and dates are reformatted only after the query has sorted them. The ISO form
            // 2024-03 sorts by time, while its displayed form 03.2024 would put every March
            // together if the SQL sorted by it.
            if (spec.groups.at(i) == QLatin1String("month") && value.size() >= 7)
                value = value.mid(5, 2) + QLatin1Char('.') + value.left(4);
            else if (spec.groups.at(i) == QLatin1String("date"))
                value = dateText(QDate::fromString(value, Qt::ISODate));
            row.values.append(value.simplified());
        }
        const qint64 debit = q.value(n).toLongLong();
        const qint64 credit = q.value(n + 1).toLongLong();
        const qint64 count = q.value(n + 2).toLongLong();
        for (qsizetype i = 0; i < spec.measures.size(); ++i) {
            const QString &key = spec.measures.at(i);
            const qint64 amount = key == QLatin1String("debit")    ? debit
                                  : key == QLatin1String("credit") ? credit
                                  : key == QLatin1String("balance") ? debit - credit
                                                                    : count;
            row.amounts.append(amount);
            result.totals[i] += amount;
        }
        // Set only when the whole group belongs to one document, counted as described above;
        // otherwise the row names none. The account below follows the same rule.
        if (q.value(n + 3).toLongLong() == q.value(n + 4).toLongLong())
            row.documentId = q.value(n + 3).toLongLong();
        if (q.value(n + 5).toString() == q.value(n + 6).toString())
            row.account = q.value(n + 5).toString();
        result.rows.append(row);
    }
    return result;
}

// Templates whose JSON cannot be read are included too, marked as damaged.
QList<ReportSpec> ReportBuilder::templates() const
{
    QList<ReportSpec> out;
    QSqlQuery q = db_.exec(QStringLiteral("SELECT id, name, spec FROM report_templates ORDER BY name"));
    while (q.next())
        out.append(ReportSpec::fromJson(q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toByteArray()));
    return out;
}

// An empty optional means that no such row exists; a row with unreadable JSON still comes back, as
// a damaged spec.
std::optional<ReportSpec> ReportBuilder::load(qint64 id) const
{
    QSqlQuery q = db_.exec(QStringLiteral("SELECT id, name, spec FROM report_templates WHERE id = ?"), {id});
    if (!q.next())
        return std::nullopt;
    return ReportSpec::fromJson(q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toByteArray());
}

// Creates a template when the id is 0 or less and updates the existing one otherwise. All refusals
// come before the first write, and the audit record is written in the same transact() call as the
// change.
OpResult ReportBuilder::save(const ReportSpec &spec) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, rights::RepView);
        if (!denial.isEmpty())
            return fail(denial);
        // The name is checked, compared and stored in this collapsed form, so names that differ
        // only in extra spaces count as the same.
        const QString name = spec.name.simplified();
        const QString tooLong = textBoundRefusal({
            {QStringLiteral("Името на справката"), name, textbound::Name},
            {QStringLiteral("Текстът"), spec.text.simplified(), textbound::Name},
        });
        if (!tooLong.isEmpty())
            return fail(tooLong);
        if (name.isEmpty())
            return fail(QStringLiteral("Въведете име на справката."));
        const QString refusal = problem(spec);
        if (!refusal.isEmpty())
            return fail(refusal);
        // Excluding the spec's own id lets a template be saved again under its current name. A new
        // spec with id 0 is compared with all stored templates.
        if (db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM report_templates WHERE name = ? AND id <> ?)"),
                       {name, spec.id})
                .toBool())
            return fail(QStringLiteral("Вече има справка с това име."));
        qint64 id = spec.id;
        const QString json = QString::fromUtf8(spec.toJson());
        if (id <= 0) {
            id = db_.exec(QStringLiteral("INSERT INTO report_templates (name, spec, created_by) VALUES (?, ?, ?)"),
                          {name, json, textNotNull(user_)})
                     .lastInsertId()
                     .toLongLong();
        } else {
            db_.exec(QStringLiteral("UPDATE report_templates SET name = ?, spec = ? WHERE id = ?"), {name, json, id});
        }
        writeAudit(db_, user_, QStringLiteral("Записана справка „%1“").arg(name), Entity, id);
        return OpResult{id, {}};
    });
}

OpResult ReportBuilder::remove(qint64 id) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, rights::RepView);
        if (!denial.isEmpty())
            return fail(denial);
        // Schedules point at a template through a text key built from its id, such as "rep.q:12"
        // for template 12. They are deleted along with it so that none is left naming a template
        // that is gone.
        db_.exec(QStringLiteral("DELETE FROM report_schedules WHERE view_key = ?"), {QStringLiteral("rep.q:%1").arg(id)});
        db_.exec(QStringLiteral("DELETE FROM report_templates WHERE id = ?"), {id});
        writeAudit(db_, user_, QStringLiteral("Изтрита справка"), Entity, id);
        return {};
    });
}

// ---- Monthly turnovers

QHash<QString, Turnover> monthlyTurnovers(const Database &db, int year)
{
    // Each side of a line as a debit of its account (a credit negative), and whether it is revenue.
    const auto side = [](const char *column, const char *sign) {
        // Each side holds one placeholder for the year. A credit of 10000 to a revenue account
        // enters as -10000 and is negated again by the outer query, giving revenue of +10000; a
        // debit to the same account lowers its revenue. Amounts that are not earned keep their
        // sign, so debits raise the cost and credits reduce it.
        return QStringLiteral("SELECT substr(l.doc_date, 6, 2) AS month, l.%1 AS code, %2l.amount_cents AS amount, "
                              "(l.%1 LIKE '7%' AND NOT ")
                   .arg(QLatin1String(column), QLatin1String(sign))
               + stockCostIn(QStringLiteral("l")) + QStringLiteral(") AS earned FROM ledger_lines l WHERE ")
               + doctype::notClosing(QStringLiteral("l")) + QStringLiteral(" AND substr(l.doc_date, 1, 4) = ?");
    };
    // Built once and reused, which works because nothing in the text depends on the call; the year
    // is passed as a parameter.
    static const QString Sql =
        QStringLiteral("SELECT month, code, SUM(CASE WHEN earned THEN -amount ELSE 0 END), SUM(CASE WHEN earned THEN 0 "
                       "ELSE amount END) FROM (")
        + side("debit_code", "") + QStringLiteral(" UNION ALL ") + side("credit_code", "-") + QStringLiteral(") WHERE ")
        + accclass::resultIn(QStringLiteral("code")) + QStringLiteral(" GROUP BY month, code");
    const QString y = QString::number(year);
    // The year is given twice, once for the debit side and once for the credit side.
    QSqlQuery q = db.exec(Sql, {y, y});
    QHash<QString, Turnover> out;
    while (q.next()) {
        // The key is the two-digit month and the account code, for example "03|701". The query
        // groups by exactly these two, so each entry is filled once.
        Turnover &t = out[q.value(0).toString() + QLatin1Char('|') + q.value(1).toString()];
        t.revenue = Money{q.value(2).toLongLong()};
        t.cost = Money{q.value(3).toLongLong()};
    }
    return out;
}

// ---- Cash forecast

CashForecast ForecastService::cash(const QDate &start, int weeks) const
{
    CashForecast f;
    f.start = start;
    // Several cash accounts may share one ledger account. Its balance already covers all of them,
    // so each code is added to the opening only once.
    QSet<QString> counted;
    const Ledger ledger(db_);
    for (const CashAccount &a : CashAccountService{db_, {}}.accounts(QString(), true)) {
        if (a.isPos() || counted.contains(a.accountCode))
            continue;
        counted.insert(a.accountCode);
        f.opening += ledger.balance(a.accountCode, start);
    }
    // With no weeks the opening balance is the whole answer; the code below takes the first and
    // last week and needs at least one.
    if (weeks <= 0)
        return f;
    for (int k = 0; k < weeks; ++k) {
        CashWeek w;
        // Weeks start on the day after the start date, because that day is the one the opening
        // balance is taken at. The first week covers days 1 to 7 after it, the second days 8 to
        // 14.
        w.start = start.addDays(1 + 7 * k);
        w.end = w.start.addDays(6);
        f.weeks.append(w);
    }
    const QDate firstEnd = f.weeks.first().end;
    const QDate lastEnd = f.weeks.last().end;
    // The week of a due date; -1 after the last week.
    const auto weekOf = [&](const QDate &due) -> int {
        // Overdue items and items without a date are expected in the first week. They must be
        // caught before the division: a due date 10 days before the start lies 11 days before the
        // first week, and -11 / 7 gives -1, which would drop the item as if it fell after the last
        // week.
        if (!due.isValid() || due <= firstEnd)
            return 0;
        if (due > lastEnd)
            return -1;
        // A due date 14 days after the start is 13 days into the forecast, and 13 / 7 gives index
        // 1, the second week.
        return int(f.weeks.first().start.daysTo(due) / 7);
    };

    const SettlementService settlements{db_};
    for (const SettlementSide side : {SettlementSide::Receivable, SettlementSide::Payable}) {
        for (const OpenItem &item : settlements.items(side, true)) {
            if (item.reversed)
                continue;
            // Only the unpaid part is still expected to move cash; settled or overpaid items add
            // nothing.
            const Money remaining = item.amount - item.paid;
            if (remaining.cents <= 0)
                continue;
            const int k = weekOf(item.dueDate);
            if (k < 0)
                continue;
            // The overdue sums are a breakdown of amounts already included in the first week's
            // flows, so they must not be added to the balance again. An item without a date lands
            // in that week but is not counted as overdue.
            const bool overdue = item.dueDate.isValid() && item.dueDate <= start;
            if (side == SettlementSide::Receivable) {
                f.weeks[k].inflows += remaining;
                if (overdue)
                    f.overdueReceivables += remaining;
            } else {
                f.weeks[k].outflows += remaining;
                if (overdue)
                    f.overduePayables += remaining;
            }
        }
    }

    const LoanService loans(db_, QString());
    for (const Loan &loan : loans.list(true)) {
        for (const LoanRow &row : loans.schedule(loan.id)) {
            if (row.status == QLatin1String("paid"))
                continue;
            // Unpaid instalments that are already past due fall into the first week, but they do
            // not enter the overdue payables.
            const int k = weekOf(row.due);
            if (k < 0)
                continue;
            const Money amount = row.principal + row.interest;
            // The loans figure is a net outflow. An instalment of 500 principal and 20 interest
            // adds 520 when the loan is a debt and -520 when it is not, and the subtraction below
            // turns the latter into money coming in.
            f.weeks[k].loans += loan.isDebt() ? amount : -amount;
        }
    }

    // Each closing balance is the base for the next week. An opening of 1000 with inflows of 300,
    // outflows of 500 and loans of 100 closes at 700, and the second week starts from there. The
    // balance may go below zero.
    Money running = f.opening;
    for (CashWeek &w : f.weeks) {
        running += w.inflows - w.outflows - w.loans;
        w.closing = running;
    }
    return f;
}

} // namespace tuvel
