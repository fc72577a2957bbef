/*
 * Keeps the rules that spread the cost of one centre over others and computes what each centre
 * gives and takes in a period. Saving turns typed text into pairs of dimension value and weight
 * and stores them beside the rule; reading joins them back in code order. The calculation takes
 * the active rules of one dimension, nets each rule's accounts from the ledger, weighs the
 * receivers by the rule's key and returns signed amounts by value id. It writes nothing, so its
 * result is derived afresh from rules and ledger on every call.
 */
#include "services/projects.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/costsets.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/ledgersets.h"
#include "core/textbound.h"
#include "support.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <stdexcept>

namespace tuvel {

namespace {

using allockey::ByRevenue;
using allockey::Direct;
using allockey::Fixed;

// One parsed receiver: the id of its dimension value and its weight in millionths, which stays 0
// unless the key is Fixed.
struct Pair {
    qint64 valueId = 0;
    qint64 weight = 0;
};

// The receiving centres of the typed text, or the refusal of its first faulty part.
QString parseTargets(const Database &db, const AllocationRule &rule, const QString &text, QList<Pair> *out)
{
    // Semicolons and line breaks both separate receivers, and a run of them counts as one
    // separator, so a list may be typed on one line or over several.
    static const QRegularExpression Parts(QStringLiteral("[;\\n]+"));
    for (const QString &part : text.split(Parts, Qt::SkipEmptyParts)) {
        // The first equals sign splits code from weight: "ТЪРГ=60" gives the code ТЪРГ and the
        // weight text 60. A part without the sign is all code.
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        const QString code = (eq < 0 ? part : part.left(eq)).simplified();
        const QString weightText = eq < 0 ? QString() : part.mid(eq + 1).simplified();
        // The code is looked up within the rule's own dimension, so the same code in another
        // dimension is not found. COALESCE turns a missing row into 0, which the next check
        // refuses.
        const qint64 value = db.scalar(QStringLiteral("SELECT COALESCE((SELECT id FROM dimension_values "
                                                      "WHERE dimension_id = ? AND code = ?), 0)"),
                                       {rule.dimensionId, code})
                                 .toLongLong();
        if (value == 0)
            return QStringLiteral("Няма стойност с код „%1“ в избрания признак.").arg(code);
        // A rule without a source carries 0 here, and 0 was refused just above, so this can match
        // only a real source.
        if (value == rule.sourceValueId)
            return QStringLiteral("Центърът, от който се разпределя, не може да е и получател.");
        qint64 weight = 0;
        // For the other keys a typed weight is ignored without a refusal and 0 is stored, since
        // their weights are worked out from turnover when the rule is applied.
        if (rule.keyKind == Fixed) {
            const std::optional<Decimal> w = Decimal::parse(weightText);
            if (!w || w->micros <= 0)
                return QStringLiteral("Въведете тегло за „%1“, например %1=40.").arg(code);
            weight = w->micros;
        }
        // Duplicates are compared by value id, not by typed text.
        if (std::any_of(out->cbegin(), out->cend(), [&](const Pair &p) { return p.valueId == value; }))
            return QStringLiteral("„%1“ е посочен два пъти.").arg(code);
        out->append(Pair{value, weight});
    }
    if (out->isEmpty())
        return QStringLiteral("Посочете поне един получател: код на стойност и тегло, например ТЪРГ=60; СКЛ=40.");
    return {};
}

} // namespace

AllocationService::AllocationService(const Database &db, QString user)
    : db_(db)
    , user_(std::move(user))
{
}

QString AllocationService::keyTitle(const QString &keyKind)
{
    // Only the first character is lowered; the rest of the title keeps its case.
    const QString title = allockey::title(keyKind);
    return title.left(1).toLower() + title.mid(1);
}

QList<AllocationRule> AllocationService::rules(bool activeOnly) const
{
    QList<AllocationRule> out;
    // The LEFT JOIN keeps rules that have no source value; they come back with source id 0 and an
    // empty source name.
    QSqlQuery q = db_.exec(QStringLiteral("SELECT r.id, r.name, r.dimension_id, COALESCE(r.source_value_id, 0), "
                                          "COALESCE(v.name, ''), r.accounts, r.key_kind, r.key_label, r.active "
                                          "FROM allocation_rules r LEFT JOIN dimension_values v "
                                          "ON v.id = r.source_value_id")
                           + (activeOnly ? QStringLiteral(" WHERE r.active = 1") : QString())
                           + QStringLiteral(" ORDER BY r.name"));
    while (q.next()) {
        AllocationRule r;
        r.id = q.value(0).toLongLong();
        r.name = q.value(1).toString();
        r.dimensionId = q.value(2).toLongLong();
        r.sourceValueId = q.value(3).toLongLong();
        r.sourceName = q.value(4).toString();
        r.accounts = q.value(5).toString();
        r.keyKind = q.value(6).toString();
        r.keyLabel = q.value(7).toString();
        r.active = q.value(8).toInt() != 0;
        out.append(r);
    }
    // Receivers are read in a second pass, one query per rule. Their order by code matters beyond
    // display: the last one absorbs the rounding remainder in `allocated`.
    for (AllocationRule &r : out) {
        QSqlQuery t = db_.exec(QStringLiteral("SELECT t.value_id, v.code, v.name, t.weight_micros FROM "
                                              "allocation_targets t JOIN dimension_values v ON v.id = t.value_id "
                                              "WHERE t.rule_id = ? ORDER BY v.code"),
                               {r.id});
        while (t.next())
            r.targets.append(AllocationTarget{t.value(0).toLongLong(), t.value(1).toString(), t.value(2).toString(),
                                              Decimal{t.value(3).toLongLong()}});
    }
    return out;
}

std::optional<AllocationRule> AllocationService::load(qint64 id) const
{
    // Inactive rules are searched too, so a rule that is switched off can still be loaded by its
    // id.
    for (const AllocationRule &r : rules(false)) {
        if (r.id == id)
            return r;
    }
    return std::nullopt;
}

// Writes receivers in the syntax that `parseTargets` reads, with weights only for the Fixed key,
// for example "СКЛ=40; ТЪРГ=60". A change to the separators must be made in both places.
QString AllocationService::targetsText(const AllocationRule &rule) const
{
    QStringList parts;
    for (const AllocationTarget &t : rule.targets)
        parts << (rule.keyKind == Fixed ? QStringLiteral("%1=%2").arg(t.code, t.weight.toString()) : t.code);
    return parts.join(QStringLiteral("; "));
}

OpResult AllocationService::save(const AllocationRule &rule, const QString &targets) const
{
    // Every refusal comes before the first write, so a refused rule leaves the stored rule and its
    // receivers untouched.
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, rights::NomManage);
        if (!denial.isEmpty())
            return fail(denial);
        const QString tooLong =
            textBoundRefusal(QStringLiteral("Наименованието на правилото"), rule.name.simplified(), textbound::Name);
        if (!tooLong.isEmpty())
            return fail(tooLong);
        const QString name = rule.name.simplified();
        if (name.isEmpty())
            return fail(QStringLiteral("Въведете име на правилото."));
        if (!db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM dimensions WHERE id = ?)"), {rule.dimensionId})
                 .toBool())
            return fail(QStringLiteral("Изберете аналитичния признак, по чиито стойности се разпределя."));
        if (!allockey::all().contains(rule.keyKind))
            return fail(QStringLiteral("Изберете ключ на разпределение."));
        QString bad;
        const QStringList accounts = prefixes(rule.accounts, &bad);
        if (accounts.isEmpty() || !bad.isEmpty())
            return fail(QStringLiteral("Въведете сметките, чиито разходи се разпределят, например 602, 603."));
        if (rule.sourceValueId > 0
            && !db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM dimension_values WHERE id = ? "
                                          "AND dimension_id = ?)"),
                           {rule.sourceValueId, rule.dimensionId})
                    .toBool())
            return fail(QStringLiteral("Центърът, от който се разпределя, не е от избрания признак."));
        // A new rule compares against id 0, so any stored rule of that name refuses it; an
        // existing rule leaves itself out and may keep its name.
        if (db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM allocation_rules WHERE name = ? AND id <> ?)"),
                       {name, rule.id > 0 ? rule.id : 0})
                .toBool())
            return fail(QStringLiteral("Вече има правило с това име."));
        QList<Pair> pairs;
        const QString refusal = parseTargets(db_, rule, targets, &pairs);
        if (!refusal.isEmpty())
            return fail(refusal);

        // Both statements below bind this list, so its order must match their column lists. A
        // missing source is bound as a typed null, not as 0, and `rules` reads it back as 0.
        const QVariantList columns{name,
                                   rule.dimensionId,
                                   rule.sourceValueId > 0 ? QVariant(rule.sourceValueId)
                                                          : QVariant(QMetaType(QMetaType::LongLong)),
                                   accounts.join(QStringLiteral(", ")),
                                   rule.keyKind,
                                   textNotNull(rule.keyLabel.simplified()),
                                   rule.active ? 1 : 0};
        qint64 id = rule.id;
        if (id <= 0) {
            id = db_.exec(QStringLiteral("INSERT INTO allocation_rules (name, dimension_id, source_value_id, accounts, "
                                         "key_kind, key_label, active) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                          columns)
                     .lastInsertId()
                     .toLongLong();
        } else {
            db_.exec(QStringLiteral("UPDATE allocation_rules SET name = ?, dimension_id = ?, source_value_id = ?, "
                                    "accounts = ?, key_kind = ?, key_label = ?, active = ? WHERE id = ?"),
                     columns + QVariantList{id});
            // Receivers are replaced as a whole: the old rows go and the parsed pairs are inserted
            // anew, so one left out of the text disappears from the rule.
            db_.exec(QStringLiteral("DELETE FROM allocation_targets WHERE rule_id = ?"), {id});
        }
        for (const Pair &p : pairs)
            db_.exec(QStringLiteral("INSERT INTO allocation_targets (rule_id, value_id, weight_micros) "
                                    "VALUES (?, ?, ?)"),
                     {id, p.valueId, p.weight});
        writeAudit(db_, user_, QStringLiteral("Правило за разпределение „%1“").arg(name),
                   QStringLiteral("allocation_rule"), id);
        return OpResult{id, {}};
    });
}

OpResult AllocationService::remove(qint64 id) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, rights::NomManage);
        if (!denial.isEmpty())
            return fail(denial);
        // Receivers go before their rule, so no receiver row is left pointing at a deleted rule.
        db_.exec(QStringLiteral("DELETE FROM allocation_targets WHERE rule_id = ?"), {id});
        db_.exec(QStringLiteral("DELETE FROM allocation_rules WHERE id = ?"), {id});
        writeAudit(db_, user_, QStringLiteral("Изтрито правило за разпределение"), QStringLiteral("allocation_rule"),
                   id);
        return {};
    });
}

// Positive amounts are received and negative ones given away; key 0 stands for costs without a
// value. Each rule adds its shares and subtracts the same total, so all the amounts together sum
// to zero.
QHash<qint64, Money> AllocationService::allocated(qint64 dimensionId, const ReportRange &range) const
{
    QHash<qint64, Money> out;
    const QString join = dimJoin(dimensionId);
    // Turnovers are read once, before the loop, and each rule's amount comes from the ledger too.
    // What one rule hands out therefore never enters the base or the weights of another, whatever
    // their order.
    const QHash<qint64, Turnover> figures =
        turnovers(db_, QStringLiteral("ed.value_id"), join, range.from, range.to);
    for (const AllocationRule &rule : rules(true)) {
        if (rule.dimensionId != dimensionId || rule.targets.isEmpty())
            continue;
        QStringList debit;
        QStringList credit;
        QVariantList values;
        // A cost of a later period (group 65) is shared as it becomes the period's expense, not when it is paid.
        for (const QString &p : prefixes(rule.accounts)) {
            // The conditions are later joined by OR inside one CASE, so a line matching two
            // overlapping prefixes, such as 60 and 602, is counted once.
            debit << QStringLiteral("(l.debit_code LIKE ? AND %1)").arg(accclass::resultIn(QStringLiteral("l.debit_code")));
            credit << QStringLiteral("(l.credit_code LIKE ? AND %1)")
                          .arg(accclass::resultIn(QStringLiteral("l.credit_code")));
            values << p + QLatin1Char('%');
        }
        if (values.isEmpty())
            continue;
        // The prefixes are bound twice, for the debit and then the credit conditions. With 602 and
        // 603 the order is 602%, 603%, 602%, 603%, from, to and, if set, the source; it must
        // follow the placeholders in the SQL.
        values += values;
        values << isoDate(range.from) << isoDate(range.to);
        if (rule.sourceValueId > 0)
            values << rule.sourceValueId;
        // Debits less credits: 1000 debited and 200 credited leave 800 to share. A line between
        // two of the rule's own accounts cancels out. Without a source, the lines carrying no
        // value in this dimension are taken.
        const QString sql =
            QStringLiteral("SELECT COALESCE(SUM(CASE WHEN %1 THEN l.amount_cents ELSE 0 END), 0) - "
                           "COALESCE(SUM(CASE WHEN %2 THEN l.amount_cents ELSE 0 END), 0) FROM ledger_lines l%3 "
                           "WHERE %5 AND l.doc_date BETWEEN ? AND ? AND %4")
                .arg(debit.join(QStringLiteral(" OR ")), credit.join(QStringLiteral(" OR ")), join,
                     rule.sourceValueId > 0 ? QStringLiteral("ed.value_id = ?") : QStringLiteral("ed.value_id IS NULL"),
                     doctype::notClosing(QStringLiteral("l")));
        const qint64 amount = db_.scalar(sql, values).toLongLong();
        if (amount == 0)
            continue;
        QList<qint64> weights;
        qint64 sum = 0;
        for (const AllocationTarget &t : rule.targets) {
            qint64 w = t.weight.micros;
            // Negative revenue or cost counts as 0, so such a centre adds nothing to the sum and
            // cannot turn the other shares' signs.
            if (rule.keyKind == ByRevenue)
                w = std::max<qint64>(figures.value(t.valueId).revenue.cents, 0);
            else if (rule.keyKind == Direct)
                w = std::max<qint64>(figures.value(t.valueId).cost.cents, 0);
            weights << w;
            if (__builtin_add_overflow(sum, w, &sum))
                throw std::overflow_error("Allocation weights overflow");
        }
        // With no weight at all, say no receiver with revenue in the period, the cost stays where
        // it is, and the division below never meets a zero sum.
        if (sum <= 0)
            continue;
        qint64 given = 0;
        for (qsizetype i = 0; i < rule.targets.size(); ++i) {
            // The last receiver takes what is left instead of a rounded share, so the shares add
            // up to the amount exactly: 100 cents over three equal weights gives 33, 33 and 34.
            const qint64 share = i + 1 < rule.targets.size() ? mulDivRound(amount, weights[i], sum) : amount - given;
            given += share;
            out[rule.targets[i].valueId] += Money{share};
        }
        out[rule.sourceValueId > 0 ? rule.sourceValueId : 0] -= Money{amount};
    }
    return out;
}

} // namespace tuvel
