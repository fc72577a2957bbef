// Payment orders to the budget: the accounts of the revenue agency and the orders that wait for the next
// SEPA file of the bank.

#include "cashaccounts.h"

#include "company.h"
#include "core/access.h"
#include "core/audit.h"
#include "core/datetext.h"
#include "core/identifiers.h"
#include "support.h"

namespace tuvel {

namespace {

// Placing an order and withdrawing one both need this right; replacing an agency account's IBAN
// needs rights::AdminSettings instead, and the two lists check no right at all.
const QString Enter = rights::BankEnter;

bool budgetAccountExists(const Database &db, const QString &code)
{
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM budget_accounts WHERE code = ?)"), {code}).toBool();
}

} // namespace

QList<BudgetAccount> CashAccountService::budgetAccounts() const
{
    // The columns are read by position into BudgetAccount, so their order here must follow the
    // order of its fields. Accounts with an equal sort value fall back to the code.
    QSqlQuery q = db.exec(QStringLiteral("SELECT code, name, payee, iban, source FROM budget_accounts ORDER BY sort, code"));
    QList<BudgetAccount> list;
    while (q.next())
        list.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                     q.value(4).toString()});
    return list;
}

// Replaces the IBAN of an existing account and never adds one. Orders keep only the account code,
// so the new IBAN also applies to orders already waiting.
OpResult CashAccountService::saveBudgetAccount(const QString &code, const QString &ibanText) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::AdminSettings);
        if (!refusal.isEmpty())
            return fail(refusal);
        // The normalized form is both what is checked and what is stored, so the two cannot
        // differ.
        const QString normalized = iban::normalize(ibanText);
        if (!iban::isValid(normalized))
            return fail(QStringLiteral("Невалиден IBAN."));
        // An UPDATE with an unknown code would change no row and raise no error, yet the audit
        // would still record a change.
        if (!budgetAccountExists(db, code))
            return fail(QStringLiteral("Няма такава сметка на бюджета."));
        // The source is overwritten together with the IBAN, so it names the user and day of the
        // latest change.
        db.exec(QStringLiteral("UPDATE budget_accounts SET iban = ?, source = ? WHERE code = ?"),
                {normalized,
                 QStringLiteral("въведена от %1 на %2").arg(user, dateText(QDate::currentDate())),
                 code});
        writeAudit(db, user, QStringLiteral("Променена сметка на бюджета „%1“").arg(code), QStringLiteral("budget_account"));
        return OpResult{};
    });
}

OpResult CashAccountService::orderBudgetPayment(const QString &code, Money amount, const QString &basis) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, Enter);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (!budgetAccountExists(db, code))
            return fail(QStringLiteral("Изберете за какво е плащането."));
        if (amount.cents <= 0)
            return fail(QStringLiteral("Въведете сума, по-голяма от нула."));
        // Outer spaces go and inner runs shrink to one before both checks below: "ДДС  май " drops
        // from 9 characters to 7, and a basis of spaces alone counts as empty.
        const QString text = basis.simplified();
        if (text.isEmpty())
            return fail(QStringLiteral("Въведете основание: вид на данъка или осигуровката и период."));
        if (text.size() > 120)
            return fail(QStringLiteral("Основанието е до 120 знака."));
        if (CompanyService(db).info().eik.trimmed().isEmpty())
            return fail(QStringLiteral("Фирмата няма ЕИК. Въведете го в „Файл › Данни за фирмата“: преводът към НАП го "
                                       "изисква."));
        // The new id is taken from this insert's own query, so the audit entry and the returned
        // result both point to the order.
        const qint64 id = db.exec(QStringLiteral("INSERT INTO budget_payments (account_code, amount_cents, basis, "
                                                 "created_by) VALUES (?, ?, ?, ?)"),
                                  {code, amount.cents, text, textNotNull(user)})
                              .lastInsertId()
                              .toLongLong();
        writeAudit(db, user, QStringLiteral("Наредено плащане към бюджета: %1 EUR, %2").arg(amount.toString(), text),
                   QStringLiteral("budget_payment"), id);
        return OpResult{id, {}};
    });
}

OpResult CashAccountService::removeBudgetPayment(qint64 id) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, Enter);
        if (!refusal.isEmpty())
            return fail(refusal);
        // An id that does not exist gets the same refusal as an exported order. Checking first
        // also keeps the audit from recording a removal that deleted nothing.
        if (!db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM budget_payments WHERE id = ? AND exported_at IS NULL)"),
                       {id})
                 .toBool())
            return fail(QStringLiteral("Плащането вече е във файл за банката."));
        // The row is really deleted, so the audit entry is the trace this method leaves of the
        // order.
        db.exec(QStringLiteral("DELETE FROM budget_payments WHERE id = ? AND exported_at IS NULL"), {id});
        writeAudit(db, user, QStringLiteral("Отказано плащане към бюджета"), QStringLiteral("budget_payment"), id);
        return OpResult{};
    });
}

QList<BudgetPayment> CashAccountService::budgetPayments(bool pendingOnly) const
{
    // With pendingOnly the bound 1 makes "1 = 0" false, so only rows without exported_at pass;
    // otherwise "0 = 0" lets every row through. Waiting orders sort first, newest id first within
    // each group: waiting 3 and 7 with exported 5 come out as 7, 3, 5. Name, payee and IBAN come
    // from the account as it stands now, even for an exported order.
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT p.id, p.account_code, a.name, a.payee, a.iban, p.amount_cents, p.basis, "
                       "COALESCE(p.created_by, ''), p.created_at, p.exported_at "
                       "FROM budget_payments p JOIN budget_accounts a ON a.code = p.account_code "
                       "WHERE ? = 0 OR p.exported_at IS NULL "
                       "ORDER BY p.exported_at IS NOT NULL, p.id DESC"),
        {pendingOnly ? 1 : 0});
    QList<BudgetPayment> list;
    while (q.next()) {
        BudgetPayment p;
        p.id = q.value(0).toLongLong();
        p.accountCode = q.value(1).toString();
        p.accountName = q.value(2).toString();
        p.payee = q.value(3).toString();
        p.iban = q.value(4).toString();
        p.amount = Money{q.value(5).toLongLong()};
        p.basis = q.value(6).toString();
        p.createdBy = q.value(7).toString();
        p.createdAt = QDateTime::fromString(q.value(8).toString(), Qt::ISODate);
        // A waiting order leaves exportedAt at its default, so no date is parsed from a null.
        if (!q.value(9).isNull())
            p.exportedAt = QDateTime::fromString(q.value(9).toString(), Qt::ISODate);
        list.append(p);
    }
    return list;
}

} // namespace tuvel
