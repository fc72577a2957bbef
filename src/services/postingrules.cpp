/*
 * Stores the posting rules and finds the one that fits a supplier or a bank movement. save()
 * admits only rules the lookups can use, and remove() and save() check the right, write and audit
 * in one transaction. forPartner() and forBankText() both scan the active rules in the order
 * rules() gives and return the first match, so that order settles which of several fitting rules
 * applies.
 */
#include "postingrules.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/ledgersets.h"
#include "core/textbound.h"
#include "services/chart.h"
#include "support.h"

namespace tuvel {

namespace {

const QString Right = rights::NomManage;
const QString Entity = QStringLiteral("posting_rule");
const QString &Partner = rulekind::Partner;
const QString &BankText = rulekind::BankText;

// Reads by position: the SELECTs in rules() and rule() must keep the same eight columns in the
// same order.
PostingRule ruleFrom(const QSqlQuery &q)
{
    PostingRule r;
    r.id = q.value(0).toLongLong();
    r.kind = q.value(1).toString();
    r.match = q.value(2).toString();
    r.debit = q.value(3).toString();
    r.credit = q.value(4).toString();
    // NULL means the rule sets no VAT rate, which is not the same as a rate of 0.
    if (!q.value(5).isNull())
        r.vatRate = Decimal{q.value(5).toLongLong()};
    r.note = q.value(6).toString();
    r.active = q.value(7).toInt() == 1;
    return r;
}

} // namespace

// Any kind other than the supplier one gets the bank-text wording. The sentence also goes into the
// audit records.
QString PostingRule::condition() const
{
    if (kind == Partner)
        return QStringLiteral("Доставчикът е %1").arg(match);
    return QStringLiteral("Банково движение с текст „%1“").arg(match);
}

PostingRuleService::PostingRuleService(const Database &db, QString user)
    : db_(db)
    , user_(std::move(user))
{
}

QList<PostingRule> PostingRuleService::rules(bool activeOnly) const
{
    // With 0 bound, the first test holds for every row; with 1, only active rows pass. The id
    // order matters to the lookups: of two fitting rules of one kind, the older wins.
    QSqlQuery q = db_.exec(QStringLiteral("SELECT id, kind, match, debit, credit, vat_rate_micros, note, active "
                                          "FROM posting_rules WHERE ? = 0 OR active = 1 ORDER BY kind DESC, id"),
                           {activeOnly ? 1 : 0});
    QList<PostingRule> list;
    while (q.next())
        list << ruleFrom(q);
    return list;
}

// Finds inactive rules too, so that they can be edited and removed.
std::optional<PostingRule> PostingRuleService::rule(qint64 id) const
{
    QSqlQuery q = db_.exec(QStringLiteral("SELECT id, kind, match, debit, credit, vat_rate_micros, note, active "
                                          "FROM posting_rules WHERE id = ?"),
                           {id});
    if (!q.next())
        return std::nullopt;
    return ruleFrom(q);
}

OpResult PostingRuleService::save(const PostingRule &rule) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, Right);
        if (!denial.isEmpty())
            return fail(denial);
        if (rule.kind != Partner && rule.kind != BankText)
            return fail(QStringLiteral("Изберете вид на правилото."));
        const QString match = rule.match.trimmed();
        const QString tooLong = textBoundRefusal({
            {QStringLiteral("Условието"), match, textbound::Name},
            {QStringLiteral("Бележката"), rule.note.simplified(), textbound::Text},
        });
        if (!tooLong.isEmpty())
            return fail(tooLong);
        // An empty text occurs in every string, so such a bank-text rule would match every
        // movement.
        if (match.isEmpty())
            return fail(QStringLiteral("Въведете условие."));
        // The name must match exactly, because forPartner() compares names and not ids.
        if (rule.kind == Partner
            && !db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM partners WHERE name = ?)"), {match}).toBool())
            return fail(QStringLiteral("Няма контрагент „%1“.").arg(match));
        if (rule.debit.isEmpty() && rule.credit.isEmpty())
            return fail(QStringLiteral("Въведете поне една сметка."));
        for (const QString &account : {rule.debit, rule.credit}) {
            if (!account.isEmpty() && !accountExists(db_, account, AccountScope::Postable))
                return fail(QStringLiteral("Няма активна аналитична сметка %1.").arg(account));
        }
        // Together with the check above: a supplier rule needs a debit and may have a credit,
        // while a bank-text rule has exactly one of the two. Debit 629 alone passes for both
        // kinds; 629 with a credit passes only for a supplier.
        if (rule.kind == Partner && rule.debit.isEmpty())
            return fail(QStringLiteral("За доставчик въведете сметката за разхода или актива (дебит)."));
        if (rule.kind == BankText && !rule.debit.isEmpty() && !rule.credit.isEmpty())
            return fail(QStringLiteral("При банково правило едната страна е банковата сметка: оставете я празна."));
        const bool isNew = rule.id < 1;
        // The parameter `rule` hides the method of that name, hence `this->`.
        if (!isNew && !this->rule(rule.id))
            return fail(QStringLiteral("Правилото не съществува."));

        // The rate is kept as whole millionths, 20 as 20000000. Without one a null of integer type
        // is bound, which ruleFrom() reads back as no rate.
        const QVariant vat = rule.vatRate ? QVariant(rule.vatRate->micros) : QVariant(QMetaType(QMetaType::LongLong));
        // In the column order of both statements below; the UPDATE appends the id for its WHERE.
        // An empty note becomes a literal "" because a null QString would be bound as NULL.
        const QVariantList values = {rule.kind,        match, textOrNull(rule.debit), textOrNull(rule.credit), vat,
                                     rule.note.trimmed().isEmpty() ? QStringLiteral("") : rule.note.trimmed(),
                                     rule.active ? 1 : 0};
        qint64 id = rule.id;
        if (isNew) {
            id = db_.exec(QStringLiteral("INSERT INTO posting_rules (kind, match, debit, credit, vat_rate_micros, "
                                         "note, active) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                          values)
                     .lastInsertId()
                     .toLongLong();
        } else {
            db_.exec(QStringLiteral("UPDATE posting_rules SET kind = ?, match = ?, debit = ?, credit = ?, "
                                    "vat_rate_micros = ?, note = ?, active = ? WHERE id = ?"),
                     values + QVariantList{id});
        }
        writeAudit(db_, user_,
                   QStringLiteral("%1 правило за контиране: %2")
                       .arg(isNew ? QStringLiteral("Добавено") : QStringLiteral("Променено"), rule.condition()),
                   Entity, id);
        return OpResult{id, {}};
    });
}

OpResult PostingRuleService::remove(qint64 id) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, Right);
        if (!denial.isEmpty())
            return fail(denial);
        // Read before the delete, as the audit text needs the condition of the rule that is gone.
        const std::optional<PostingRule> existing = rule(id);
        if (!existing)
            return fail(QStringLiteral("Правилото не съществува."));
        db_.exec(QStringLiteral("DELETE FROM posting_rules WHERE id = ?"), {id});
        writeAudit(db_, user_, QStringLiteral("Изтрито правило за контиране: %1").arg(existing->condition()), Entity,
                   id);
        return {};
    });
}

std::optional<PostingRule> PostingRuleService::forPartner(qint64 partnerId) const
{
    const QString name = db_.scalar(QStringLiteral("SELECT name FROM partners WHERE id = ?"), {partnerId}).toString();
    // An unknown partner id also ends here, since its name reads as empty.
    if (name.isEmpty())
        return std::nullopt;
    for (const PostingRule &r : rules(true)) {
        if (r.kind == Partner && r.match == name)
            return r;
    }
    return std::nullopt;
}

std::optional<PostingRule> PostingRuleService::forBankText(const QString &text) const
{
    for (const PostingRule &r : rules(true)) {
        // The rule's text may stand anywhere, even inside a word: „такс“ fits "ТАКСА ПРЕВОД". A
        // broad older rule therefore hides a narrower newer one.
        if (r.kind == BankText && text.contains(r.match, Qt::CaseInsensitive))
            return r;
    }
    return std::nullopt;
}

void PostingRuleService::insertDefaults(const Database &db)
{
    // Any bank-text rule, even an inactive one, stops the seeding, so a repeated call adds no
    // duplicates.
    if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM posting_rules WHERE kind = ?)"), {BankText}).toBool())
        return;
    // Without a postable account 629 nothing is added, as the rules would point to an account that
    // cannot be used.
    if (!accountExists(db, QStringLiteral("629"), AccountScope::Postable))
        return;
    // The numbered ?1 lets both rows share the one bound kind.
    db.exec(QStringLiteral("INSERT INTO posting_rules (kind, match, debit, credit, note) VALUES "
                           "(?1, 'такс', '629', NULL, 'Банкови такси'), (?1, 'комис', '629', NULL, 'Банкови комисиони')"),
            {BankText});
}

} // namespace tuvel
