/*
 * Keeps payment terms, partners' credit limits and the setting that blocks sales over the limit,
 * and moves overpayments between items. It also opens account 422 and lists expense reports. The
 * methods that save a term, a partner's terms or the setting, and the set-off, each run inside
 * transact: the user's right is checked first, then the input, then the change and its audit entry
 * are written together. The credit check reads the setting, the partner's limit and the open items
 * of SettlementService, in that order, and stops at the first one that settles the answer.
 */
#include "receivables.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/dockinds.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/ledgersets.h"
#include "core/reversals.h"
#include "chart.h"
#include "core/plural.h"
#include "settingvalues.h"
#include "settlements.h"
#include "support.h"

namespace tuvel {

namespace {

// Read by blocksCredit and written by setBlocksCredit, so both must go through this one key.
const QString CreditBlock = QStringLiteral("credit.block");
const qint32 DefaultDays = 30;
// The refusal text in saveTerm spells out 3650 by itself; change the two together.
const qint32 MaxDays = 3650;

// The partner's credit limit; none without a limit or without such a partner.
std::optional<Money> creditLimit(const Database &db, qint64 partnerId)
{
    // The partner's id is part of the key, so one partner's limit can't be returned for another.
    return db.remembered<std::optional<Money>>(
        QStringLiteral("credit limit\n") + QString::number(partnerId), [&]() -> std::optional<Money> {
            const QVariant limit =
                db.scalar(QStringLiteral("SELECT credit_limit_cents FROM partners WHERE id = ?"), {partnerId});
            // A stored 0 is not NULL: it is a real limit, which any positive sale on a zero
            // balance exceeds.
            if (limit.isNull())
                return std::nullopt;
            return Money{limit.toLongLong()};
        });
}

} // namespace

QList<PaymentTerm> ReceivablesService::terms(bool activeOnly) const
{
    QList<PaymentTerm> result;
    // The flag only adds a fixed piece of SQL, and the spaces at the ends of the pieces keep the
    // joined query valid.
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, name, days, active FROM payment_terms ")
                          + (activeOnly ? QStringLiteral("WHERE active = 1 ") : QString())
                          + QStringLiteral("ORDER BY days, name"));
    while (q.next())
        result.append(PaymentTerm{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toInt(),
                                  q.value(3).toLongLong() != 0});
    return result;
}

OpResult ReceivablesService::saveTerm(const PaymentTerm &term) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::NomManage);
        if (!refusal.isEmpty())
            return fail(refusal);
        // Trims the ends and collapses inner whitespace, so a name of spaces alone counts as empty
        // and names differing only in spacing meet in the duplicate check.
        const QString name = term.name.simplified();
        if (name.isEmpty())
            return fail(QStringLiteral("Въведете наименование на условието."));
        // Compared unsigned, so a negative count is refused too.
        if (static_cast<quint32>(term.days) > static_cast<quint32>(MaxDays))
            return fail(QStringLiteral("Срокът е в дни, от 0 до 3650."));
        // Leaving out the term's own id lets it be saved again under its present name. Inactive
        // terms take part, so a retired name stays taken.
        if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM payment_terms WHERE name = ? AND id <> ?)"),
                      {name, term.id})
                .toBool())
            return fail(QStringLiteral("Вече има условие „%1“.").arg(name));

        qint64 id = term.id;
        // The new row's id is needed below, for the audit entry and for the result.
        if (id <= 0) {
            id = db.exec(QStringLiteral("INSERT INTO payment_terms (name, days, active) VALUES (?, ?, ?)"),
                         {name, term.days, term.active ? 1 : 0})
                     .lastInsertId()
                     .toLongLong();
        } else {
            db.exec(QStringLiteral("UPDATE payment_terms SET name = ?, days = ?, active = ? WHERE id = ?"),
                    {name, term.days, term.active ? 1 : 0, id});
        }
        writeAudit(db, user,
                   QStringLiteral("Условие на плащане „%1“: %2")
                       .arg(name, countOf(term.days, QStringLiteral("ден"), QStringLiteral("дни"))),
                   QStringLiteral("payment_term"), id);
        return OpResult{id, QString()};
    });
}

qint64 ReceivablesService::partnerTerm(qint64 partnerId) const
{
    return db.scalar(QStringLiteral("SELECT COALESCE(payment_term_id, 0) FROM partners WHERE id = ?"), {partnerId})
        .toLongLong();
}

OpResult ReceivablesService::setPartnerTerms(qint64 partnerId, qint64 termId, std::optional<Money> limit) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::NomPartners);
        if (!refusal.isEmpty())
            return fail(refusal);
        // Only existence is checked, so an inactive term can be assigned as well.
        if (termId > 0
            && !db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM payment_terms WHERE id = ?)"), {termId}).toBool())
            return fail(QStringLiteral("Няма такова условие на плащане."));
        if (limit && limit->cents < 0)
            return fail(QStringLiteral("Кредитният лимит не може да е отрицателен."));

        // Both columns are written on every call: a caller changing only the term must pass the
        // present limit too, or it is cleared. An empty QVariant stores NULL, which creditLimit
        // reads as no limit.
        db.exec(QStringLiteral("UPDATE partners SET payment_term_id = ?, credit_limit_cents = ? WHERE id = ?"),
                {termId > 0 ? QVariant(termId) : QVariant(), limit ? QVariant(limit->cents) : QVariant(), partnerId});
        const QString limitText = limit ? limit->toString() + QStringLiteral(" EUR") : QStringLiteral("без лимит");
        writeAudit(db, user, QStringLiteral("Условия на плащане и кредитен лимит на контрагент: %1").arg(limitText),
                   QStringLiteral("partner"), partnerId);
        return OpResult{};
    });
}

QDate ReceivablesService::dueDate(qint64 partnerId, const QDate &docDate) const
{
    // An invalid document date gives an invalid due date, before any query is made.
    if (!docDate.isValid())
        return {};
    const QVariant days = db.scalar(QStringLiteral("SELECT t.days FROM partners p "
                                                   "JOIN payment_terms t ON t.id = p.payment_term_id WHERE p.id = ?"),
                                    {partnerId});
    // The inner join yields nothing for a partner without a term, hence the default: 31.01.2024
    // plus 30 days is 01.03.2024. A term of 0 days is not null and makes the document due on its
    // own date.
    return docDate.addDays(days.isNull() ? DefaultDays : days.toLongLong());
}

bool ReceivablesService::blocksCredit() const
{
    return switchedOn(db, CreditBlock);
}

OpResult ReceivablesService::setBlocksCredit(bool on) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::AdminSettings);
        if (!refusal.isEmpty())
            return fail(refusal);
        setSetting(db, CreditBlock, on ? QStringLiteral("1") : QStringLiteral("0"));
        writeAudit(db, user,
                   on ? QStringLiteral("Фактура над кредитния лимит не се осчетоводява")
                      : QStringLiteral("Фактура над кредитния лимит се допуска"),
                   QStringLiteral("settings"));
        return OpResult{};
    });
}

PartnerCredit ReceivablesService::credit(qint64 partnerId) const
{
    PartnerCredit result;
    const std::optional<Money> limit = creditLimit(db, partnerId);
    result.limited = limit.has_value();
    result.limit = limit.value_or(Money{});
    // The items of all partners are read and filtered here, so a list of partners is better served
    // by credits(), which reads them once.
    for (const OpenItem &item : SettlementService{db}.items(SettlementSide::Receivable, true)) {
        // An item of 500 with 200 paid adds 300. A reversed item is no longer owed and is left
        // out.
        if (item.partnerId == partnerId && !item.reversed)
            result.owed += item.amount - item.paid;
    }
    return result;
}

QHash<qint64, PartnerCredit> ReceivablesService::credits() const
{
    QHash<qint64, PartnerCredit> result;
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT id, credit_limit_cents FROM partners WHERE credit_limit_cents IS NOT NULL"));
    while (q.next()) {
        // The lookup inserts the entry, so a partner with a limit is present even when it owes
        // nothing.
        PartnerCredit &credit = result[q.value(0).toLongLong()];
        credit.limited = true;
        credit.limit = Money{q.value(1).toLongLong()};
    }
    for (const OpenItem &item : SettlementService{db}.items(SettlementSide::Receivable, true)) {
        // A partner without a limit gets its entry here, with limited left false; its limit of
        // zero must then not be read as a real one.
        if (!item.reversed)
            result[item.partnerId].owed += item.amount - item.paid;
    }
    return result;
}

OpResult ReceivablesService::setOff(const QString &creditKey, const QString &itemKey, const QDate &date) const
{
    return transact(db, [&]() -> OpResult {
        // It moves what bank and cash payments paid.
        const QString refusal = access::denied(db, user, rights::BankPost);
        if (!refusal.isEmpty())
            return fail(refusal);
        const SettlementService settlements{db};
        // Read before the payments move, because takeBackWithSetOff needs the item as it stood
        // before the set-off.
        const std::optional<OpenItem> before = settlements.item(itemKey);
        if (before) {
            if (const QString waits = setOffWaits(*before); !waits.isEmpty())
                return fail(waits);
        }
        QList<SetOffPart> parts;
        const Money moved = settlements.setOff(creditKey, itemKey, date, &parts);
        // Uses the parts filled in by the call above and runs in the same transaction; its refusal
        // becomes the result of the whole set-off.
        if (const OpResult taken = takeBackWithSetOff(*before, parts, date); !taken.ok())
            return taken;
        // Both items are read again after the move, for their references and the partner's name in
        // the audit entry.
        const std::optional<OpenItem> credit = settlements.item(creditKey);
        const std::optional<OpenItem> target = settlements.item(itemKey);
        writeAudit(db, user,
                   QStringLiteral("Прихванати %1 EUR по %2 срещу %3 на %4")
                       .arg(moved.toString(), credit->reference(), target->reference(), target->partnerName),
                   QStringLiteral("settlement"), target->docId);
        // The id returned is the document of the item that was paid, not of the one that held the
        // credit.
        return OpResult{target->docId, QString()};
    });
}

QString ReceivablesService::creditProblem(const Document &doc) const
{
    if (!kindHas(doc.kind, &DocumentKind::isSale) || doc.partnerId <= 0)
        return {};
    // These pass whatever the partner owes, even when it is already over the limit.
    if (doc.typeCode == doctype::CreditNote || doc.typeCode == doctype::Storno)
        return {};
    if (!blocksCredit())
        return {};
    const Money total = doc.total();
    // A total of zero or less can't raise the debt, so it passes too.
    if (total.cents <= 0)
        return {};
    // The open items are read only for a partner with a limit.
    if (!creditLimit(db, doc.partnerId))
        return {};
    // The document must not be posted yet, or its total would already be in owed and count twice.
    const PartnerCredit position = credit(doc.partnerId);
    const Money after = position.owed + total;
    // Reaching the limit exactly is allowed: with a limit of 1000 and 700 owed, a sale of 300
    // passes and one of 300.01 is refused.
    if (after <= position.limit)
        return {};
    return QStringLiteral("Кредитният лимит на клиента е %1 EUR. Той дължи %2 EUR и с този документ за %3 EUR става "
                          "%4 EUR. Вдигнете лимита във формата на клиента или изключете контрола от „Продажби › "
                          "Вземания“.")
        .arg(position.limit.toString(), position.owed.toString(), total.toString(), after.toString());
}

AccountInput ReceivablesService::accountableAccount()
{
    AccountInput input;
    input.code = QStringLiteral("422");
    input.name = QStringLiteral("Подотчетни лица");
    // The balance can fall on either side, since a person may account for more than was received.
    input.kind = acckind::ActivePassive;
    input.analytics = QStringLiteral("по служители");
    return input;
}

QString ReceivablesService::accountableFeature()
{
    return QStringLiteral("employee");
}

OpResult ReceivablesService::ensureAccountableAccount() const
{
    return transact(db, [&]() -> OpResult {
        // An account with this code is left as it is, whatever its name or analytics. The code
        // must match the one in accountableAccount.
        if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM accounts WHERE code = '422')")).toBool())
            return {};
        // Opened for the user whose document needs it, who need not manage the chart: the document's own right
        // decides, in the document's transaction.
        return ChartService{db, user}.openNeeded(accountableAccount(), {accountableFeature()});
    });
}

QList<ReceivablesService::ExpenseReport> ReceivablesService::expenseReports(const QDate &month) const
{
    QList<ExpenseReport> result;
    // The range runs from the given day up to, but not including, the same day a month later:
    // 01.03 takes in 31.03 and leaves out 01.04. Any day but the first would straddle two months.
    // The placeholder %1 receives the SQL expression telling whether the document is reversed.
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT d.id, COALESCE(d.number, ''), d.doc_date, COALESCE(d.basis, ''), d.status, "
                       "(SELECT SUM(e.amount_cents) FROM entries e WHERE e.document_id = d.id), "
                       "COALESCE((SELECT p.name FROM entries e JOIN employees p ON p.id = e.employee_id "
                       "WHERE e.document_id = d.id LIMIT 1), ''), %1 "
                       "FROM documents d WHERE d.type_code = ? AND d.doc_date >= ? AND d.doc_date < ? "
                       "ORDER BY d.doc_date, d.id")
            .arg(reversal::reversed(QStringLiteral("d.id"))),
        {doctype::AdvanceReport, isoDate(month), isoDate(month.addMonths(1))});
    // Columns are read by position, so a change to the SELECT must be followed here. A report
    // without entries has a NULL sum, which reads as 0.
    while (q.next())
        result.append(ExpenseReport{q.value(0).toLongLong(), q.value(1).toString(), fromIsoDate(q.value(2).toString()),
                                    q.value(3).toString(), q.value(4).toString() == docstatus::Posted,
                                    Money{q.value(5).toLongLong()}, q.value(6).toString(), q.value(7).toBool()});
    return result;
}

} // namespace tuvel
