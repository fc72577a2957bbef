// The bank service's reading of the company's bank accounts: the list of them, and the ones a statement that names
// none of them may be of.

#include "services/bank.h"

#include "core/cashsets.h"
#include "core/identifiers.h"
#include "services/cashaccounts.h"

namespace tuvel {

// Keeps the order the cash account service returns, since nothing is sorted here.
QList<BankAccount> BankService::accounts() const
{
    QList<BankAccount> list;
    for (const CashAccount &a : CashAccountService{db, user}.accounts(cashkind::Bank, true))
        list.append({a.iban, a.accountCode, a.bic, a.name});
    return list;
}

// Searches a list built anew on each call; the code must match exactly, and an inactive account
// gives nullopt just as an unknown code does.
std::optional<BankAccount> BankService::accountFor(const QString &accountCode) const
{
    for (const BankAccount &a : accounts()) {
        if (a.accountCode == accountCode)
            return a;
    }
    return std::nullopt;
}

QList<CashAccount> BankService::accountsInCurrency(const BankStatement &statement) const
{
    const QString currency = statement.currency.isEmpty() ? QStringLiteral("EUR") : statement.currency;
    QList<CashAccount> accounts;
    for (const CashAccount &a : CashAccountService{db, user}.accounts(cashkind::Bank, true)) {
        // An exact, case-sensitive match: a statement in "eur" would not find an account kept in
        // "EUR".
        if (a.currency == currency)
            accounts << a;
    }
    return accounts;
}

QList<CashAccount> BankService::accountChoices(const BankStatement &statement) const
{
    // Only the IBAN's validity is tested, not whose it is; a malformed one counts as absent.
    if (iban::isValid(statement.iban))
        return {};
    const QList<CashAccount> accounts = accountsInCurrency(statement);
    // Two accounts give both; one or none gives an empty list, so empty does not prove that an
    // account exists.
    return accounts.size() > 1 ? accounts : QList<CashAccount>{};
}

// The wording holds only for a statement for which accountChoices returns a list that is not
// empty.
QString BankService::accountNotNamed()
{
    return QStringLiteral("Файлът не посочва сметка на фирмата, а фирмата има няколко банкови сметки във валутата му; "
                          "изберете банковата сметка, за която е извлечението.");
}

} // namespace tuvel
