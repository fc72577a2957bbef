// Document rules: the account (and VAT rate) of a purchase or sale by its partner and the text of its basis, and
// the advice of a new document's account from a rule, the supplier's posting rule or the partner's history.

#include "chart.h"
#include "services/assistant.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/dockinds.h"
#include "core/doctypes.h"
#include "core/statementcache.h"
#include "core/textbound.h"
#include "services/postingrules.h"
#include "services/support.h"

namespace tuvel {

namespace {

// ruleOf reads these columns by position, so the list and that function change together. The LEFT
// JOIN keeps rules that name no partner, with 0 and an empty name in place of NULL. The text ends
// in a space because callers append WHERE or ORDER BY straight to it.
const QString RuleSelect = QStringLiteral(
    "SELECT r.id, r.doc_kind, COALESCE(r.partner_id, 0), COALESCE(p.name, ''), r.basis_text, r.account, "
    "r.vat_rate_micros, r.note, r.active FROM doc_rules r LEFT JOIN partners p ON p.id = r.partner_id ");

DocRule ruleOf(const SqlRow &r)
{
    DocRule rule;
    rule.id = r.integer(0);
    rule.docKind = r.text(1);
    rule.partnerId = r.integer(2);
    rule.partnerName = r.text(3);
    rule.basisText = r.text(4);
    rule.account = r.text(5);
    // A NULL rate leaves vatRate empty, which is different from a rule that sets 0 percent.
    if (!r.isNull(6))
        rule.vatRate = Decimal{r.integer(6)};
    rule.note = r.text(7);
    rule.active = r.integer(8) != 0;
    return rule;
}

bool postable(const Database &db, const QString &code)
{
    return accountExists(db, code, AccountScope::Postable);
}

QString appliedText(const QString &condition, const QString &account)
{
    return QStringLiteral("Приложено правило: %1 → сметка %2.").arg(condition, account);
}

} // namespace

// Joins the filled conditions into one phrase, for example "Покупка · основанието съдържа „наем“"
// for a purchase rule without a partner. Advice shows it as the reason an account was chosen.
QString DocRule::condition() const
{
    QStringList parts{docKind == dockind::Sell ? QStringLiteral("Продажба") : QStringLiteral("Покупка")};
    if (partnerId > 0)
        parts << partnerName;
    if (!basisText.isEmpty())
        parts << QStringLiteral("основанието съдържа „%1“").arg(basisText);
    return parts.join(QStringLiteral(" · "));
}

// Inserts when the id is 0 or less and updates otherwise. The checks, the write and the audit
// record share one transaction, and a refusal returns before anything is written.
OpResult DocRuleService::save(const DocRule &input) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, rights::AdminSettings);
        if (!denial.isEmpty())
            return fail(denial);
        if (input.docKind != dockind::Buy && input.docKind != dockind::Sell)
            return fail(QStringLiteral("Изберете дали правилото е за покупки или за продажби."));
        // Collapsing whitespace first makes a text of spaces alone count as empty, so the check
        // for a rule without any condition catches it.
        const QString basis = input.basisText.simplified();
        const QString tooLong = textBoundRefusal({
            {QStringLiteral("Текстът на основанието"), basis, textbound::Name},
            {QStringLiteral("Бележката"), input.note.simplified(), textbound::Text},
        });
        if (!tooLong.isEmpty())
            return fail(tooLong);
        if (input.partnerId > 0) {
            if (!db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM partners WHERE id = ?)"), {input.partnerId})
                     .toBool())
                return fail(QStringLiteral("Контрагентът не съществува."));
        } else if (basis.isEmpty()) {
            return fail(QStringLiteral("Изберете контрагент или въведете текст от основанието: правило без условие "
                                       "важи за всичко."));
        }
        if (!postable(db_, input.account))
            return fail(QStringLiteral("Изберете сметката, по която да се контира."));
        // The rate is held in millionths of a percent: 20 percent is 20000000 and the limit of 100
        // percent is 100000000. The cast to unsigned turns a negative rate into a huge number, so
        // one comparison refuses both ends of the range.
        if (input.vatRate && quint64(input.vatRate->micros) > 100000000ULL)
            return fail(QStringLiteral("Ставката на ДДС е процент от 0 до 100."));
        const QString note = input.note.simplified();
        // A typed null is stored as SQL NULL, which RuleSelect and ruleOf turn back into partner
        // 0; the missing rate below works the same way.
        const QVariant partner = input.partnerId > 0 ? QVariant(input.partnerId) : QVariant(QMetaType(QMetaType::LongLong));
        const QVariant rate =
            input.vatRate ? QVariant(input.vatRate->micros) : QVariant(QMetaType(QMetaType::LongLong));
        // The order follows the column lists of both the INSERT and the UPDATE; the UPDATE appends
        // the id for its WHERE.
        const QVariantList values{input.docKind, partner, textNotNull(basis), input.account, rate, textNotNull(note),
                                  input.active ? 1 : 0};
        qint64 id = input.id;
        if (id <= 0) {
            id = db_.exec(QStringLiteral("INSERT INTO doc_rules (doc_kind, partner_id, basis_text, account, "
                                         "vat_rate_micros, note, active) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                          values)
                     .lastInsertId()
                     .toLongLong();
        } else {
            db_.exec(QStringLiteral("UPDATE doc_rules SET doc_kind = ?, partner_id = ?, basis_text = ?, account = ?, "
                                    "vat_rate_micros = ?, note = ?, active = ? WHERE id = ?"),
                     values + QVariantList{id});
        }
        writeAudit(db_, user_, QStringLiteral("Правило за контиране на документи: сметка %1").arg(input.account),
                   QStringLiteral("doc_rule"), id);
        return OpResult{id, {}};
    });
}

std::optional<DocRule> DocRuleService::rule(qint64 id) const
{
    std::optional<DocRule> found;
    db_.each(RuleSelect + QStringLiteral("WHERE r.id = ?"), {id}, [&](const SqlRow &r) { found = ruleOf(r); });
    return found;
}

OpResult DocRuleService::remove(qint64 id) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, rights::AdminSettings);
        if (!denial.isEmpty())
            return fail(denial);
        // Read before the DELETE because the audit text needs the account of the rule that goes.
        const std::optional<DocRule> found = rule(id);
        // Nothing to delete is no fault, and no change.
        if (!found)
            return OpResult{id, {}};
        db_.exec(QStringLiteral("DELETE FROM doc_rules WHERE id = ?"), {id});
        writeAudit(db_, user_, QStringLiteral("Изтрито правило за контиране на документи: сметка %1").arg(found->account),
                   QStringLiteral("doc_rule"), id);
        return OpResult{id, {}};
    });
}

QList<DocRule> DocRuleService::rules(bool activeOnly) const
{
    QList<DocRule> out;
    // The order matters beyond display: match keeps the first of equally specific rules, and the
    // id at the end makes that choice repeatable.
    db_.each(RuleSelect + (activeOnly ? QStringLiteral("WHERE r.active = 1 ") : QString())
                 + QStringLiteral("ORDER BY r.doc_kind, p.name, r.basis_text, r.id"),
             {}, [&](const SqlRow &r) { out.append(ruleOf(r)); });
    return out;
}

// Picks the most specific active rule for one side, purchase or sale. Each condition the rule
// carries must hold, and one it leaves empty is not tested. The basis text is found anywhere in
// the document's basis, whatever the letter case.
std::optional<DocRule> DocRuleService::match(const QString &kind, qint64 partnerId, const QString &basis) const
{
    const QString text = basis.toLower();
    std::optional<DocRule> best;
    int bestWeight = -1;
    for (const DocRule &r : rules(true)) {
        if (r.docKind != kind)
            continue;
        if (r.partnerId > 0 && r.partnerId != partnerId)
            continue;
        if (!r.basisText.isEmpty() && !text.contains(r.basisText.toLower()))
            continue;
        // A partner outweighs a text: text alone weighs 1, partner alone 2, both together 3. So a
        // partner's general rule beats a text rule open to all partners, and loses to that
        // partner's rule with a matching text.
        const int weight = (r.partnerId > 0 ? 2 : 0) + (r.basisText.isEmpty() ? 0 : 1);
        // Strictly greater, so on equal weight the earlier rule in the order of rules() stays.
        if (weight > bestWeight) {
            best = r;
            bestWeight = weight;
        }
    }
    return best;
}

// Reduces a document kind to the two sides that rules are kept for. An unknown kind, or one that
// is neither sale nor purchase, gives an empty string, on which advise offers nothing.
QString DocRuleService::sideOf(const QString &kind)
{
    const DocumentKind *row = documentKind(kind);
    if (!row)
        return {};
    return row->isSale() ? dockind::Sell : row->isPurchase() ? dockind::Buy : QString();
}

// Tries three sources and stops at the first that answers: a document rule, the partner's posting
// rule, then the partner's history. The source field records which one it was; an empty Advice
// means none applied.
Advice DocRuleService::advise(const QString &kind, qint64 partnerId, const QString &basis) const
{
    const QString side = sideOf(kind);
    if (side.isEmpty())
        return {};
    // Safe to dereference: sideOf returns a non-empty side only when the kind was found.
    const DocumentKind &row = *documentKind(kind);
    if (const std::optional<DocRule> r = match(side, partnerId, basis)) {
        Advice a;
        a.account = r->account;
        a.vatRate = r->vatRate;
        a.source = QStringLiteral("rule");
        a.text = appliedText(r->condition(), r->account);
        return a;
    }
    // A rule by text alone can answer without a partner, but both remaining sources look up by
    // partner.
    if (partnerId <= 0)
        return {};
    if (row.posting == KindPosting::Purchase) {
        if (const std::optional<PostingRule> p = PostingRuleService(db_, user_).forPartner(partnerId)) {
            Advice a;
            a.account = p->debit;
            a.vatRate = p->vatRate;
            a.note = p->note;
            a.source = QStringLiteral("partner");
            a.text = appliedText(p->condition(), p->debit);
            return a;
        }
    }
    // The partner's last posted, live documents of the kind, and the account most of them used.
    const QString recent = QStringLiteral("SELECT d.id FROM documents d WHERE d.status = ? AND d.kind = ? AND "
                                          "d.partner_id = ? AND %1 ORDER BY d.doc_date DESC, d.id DESC LIMIT 12")
                               .arg(NotReversed);
    // Counts at most 12, the limit inside the subquery. The same subquery is embedded again below,
    // so both statements bind the same three values in the same order.
    const int count =
        db_.scalar(QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(recent), {docstatus::Posted, kind, partnerId})
            .toInt();
    if (count < 2)
        return {};
    const bool sale = row.isSale();
    // For a sale the advised account is the credit side of entries that debit a 41 account; for a
    // purchase it is the debit side of entries that credit a 40 account. Entries with a 453
    // account on the advised side are left out, so it cannot win the count.
    const QString grouped = sale ? QStringLiteral("e.credit_code") : QStringLiteral("e.debit_code");
    const QString lines = sale ? QStringLiteral("e.debit_code LIKE '41%' AND e.credit_code NOT LIKE '453%'")
                               : QStringLiteral("e.credit_code LIKE '40%' AND e.debit_code NOT LIKE '453%'");
    QString account;
    int documents = 0;
    // Counts documents, not lines: an invoice with five lines to one account adds one. When two
    // accounts tie, the one used in the document with the highest id wins.
    db_.each(QStringLiteral("SELECT %1, COUNT(DISTINCT e.document_id), MAX(e.document_id) FROM entries e WHERE "
                            "e.document_id IN (%2) AND %3 GROUP BY %1 ORDER BY 2 DESC, 3 DESC LIMIT 1")
                 .arg(grouped, recent, lines),
             {docstatus::Posted, kind, partnerId}, [&](const SqlRow &r) {
                 account = r.text(0);
                 documents = int(r.integer(1));
             });
    // An account seen in a single document is no pattern, and no matching entry leaves the count
    // at 0. The account is checked again because it comes from old entries and may not accept
    // postings now.
    if (documents <= 1 || !postable(db_, account))
        return {};
    Advice a;
    a.account = account;
    a.source = QStringLiteral("history");
    // With 3 documents out of 5 the text says the account is in 3 of the last 5. No VAT rate is
    // advised from history.
    a.text = QStringLiteral("Предложение по предишните документи с контрагента: сметка %1 е в %2 от последните %3.")
                 .arg(account, QString::number(documents), QString::number(count));
    return a;
}

} // namespace tuvel
