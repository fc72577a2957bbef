// The accounts and registers of the tab "Банка и каса" and the payments to the budget.

#include "views/bankviews.h"

#include "core/cashsets.h"
#include "core/database.h"
#include "core/identifiers.h"
#include "core/ledger.h"
#include "services/cashaccounts.h"
#include "views/viewrows.h"

namespace tuvel::views {

namespace {

const QString Muted = QStringLiteral("muted");

// A section row: an empty cell, the text, then empty cells up to the count.
Row sectionRow(const QString &text, int cellCount)
{
    // The text goes into the second cell because the first column of the payments table is a
    // narrow date column. The padding gives the row as many cells as the table has columns; a
    // count of 2 or less adds nothing.
    Row r;
    r.kind = QStringLiteral("section");
    r.cells = {cell({}), cell(text)};
    while (r.cells.size() < cellCount)
        r.cells.append(cell({}));
    return r;
}

// Fills the one column shared by three kinds of account: IBAN and BIC for a bank account, the cash
// limit for a register, and the settlement account with its fee account for the rest.
QString accountDetail(const CashAccountService &cash, const CashAccount &a)
{
    if (a.isBank()) {
        if (a.iban.isEmpty())
            return QStringLiteral("без IBAN");
        return a.bic.isEmpty() ? iban::format(a.iban) : iban::format(a.iban) + QStringLiteral(" · ") + a.bic;
    }
    // The test is for the presence of a limit, not its size, so a limit of 0 is still shown as a
    // limit and only a missing one reads as no limit.
    if (a.isCash())
        return a.cashLimit ? QStringLiteral("лимит %1").arg(a.cashLimit->toString())
                           : QStringLiteral("без лимит на наличността");
    // Reached only by accounts that are neither bank nor cash. If the settlement account cannot be
    // found, the cell stays empty instead of naming a fee account on its own.
    if (const std::optional<CashAccount> settle = cash.account(a.settleAccountId))
        return QStringLiteral("%1 · такса по сметка %2").arg(settle->name, a.feeAccount);
    return {};
}

} // namespace

// Lists accounts of every kind with their ledger balance and a button that leads to their
// movements or reports.
Table cashAccountsView(const Context &ctx)
{
    const CashAccountService cash{ctx.db, QString()};
    const Ledger ledger(ctx.db);
    // Balances run to the end of the period's year, not to the end of the period. With a period in
    // March 2024 they are taken at 2024-12-31, so entries dated after March count too.
    const QDate yearEnd(ctx.period.year(), 12, 31);
    Table t;
    t.title = QStringLiteral("Сметки и каси");
    t.buttons = {HeaderButton{QStringLiteral("Контрол на касата"), QStringLiteral("form:cashctl"), false},
                 HeaderButton{QStringLiteral("Нова каса"), QStringLiteral("form:cashacc:new:cash"), false},
                 HeaderButton{cashkind::title(cashkind::Pos), QStringLiteral("form:cashacc:new:pos"), false},
                 HeaderButton{QStringLiteral("Нова банкова сметка"), QStringLiteral("form:cashacc:new:bank"), true}};
    t.columns = {column(QStringLiteral("Вид"), 130),      column(QStringLiteral("Наименование"), 0),
                 column(QStringLiteral("Сметка"), 80),    column(QStringLiteral("IBAN / лимит / постъпва в"), 0),
                 column(QStringLiteral("Валута"), 70),    column(QStringLiteral("Салдо"), 140, 0, true),
                 column({}, 100)};
    // Inactive accounts may be in the list, so they are marked in the name and muted instead of
    // being passed over; their balance is shown like any other.
    for (const CashAccount &a : cash.accounts(QString(), false)) {
        QString name = a.name;
        if (a.isDefault)
            name += QStringLiteral(" · по подразбиране");
        if (!a.active)
            name += QStringLiteral(" (неактивна)");
        // The balance is looked up by ledger account code, so two entries sharing a code would
        // show the same figure. The last argument carries the id of the account, as in
        // "cashacc:7".
        Row r = row({cell(CashAccountService::kindName(a.kind), a.active ? QString() : Muted),
                     cell(name, a.active ? QStringLiteral("bold") : Muted), cell(a.accountCode, QStringLiteral("mono")),
                     cell(accountDetail(cash, a), Muted), cell(a.currency, QStringLiteral("mono")),
                     cell(balanceText(ledger.balance(a.accountCode, yearEnd).cents), QStringLiteral("right"))},
                    QStringLiteral("cashacc:%1").arg(a.id));
        // A POS account opens its settlement form. The others go to their movements with the id as
        // parameter: bank account 7 gives "go:bank.b:7" and register 7 gives "go:bank.c:7".
        if (a.isPos())
            setButton(r, QStringLiteral("Отчети"), QStringLiteral("form:possettle:%1").arg(a.id));
        else
            setButton(r, QStringLiteral("Движения"),
                      QStringLiteral("go:bank.%1:%2").arg(a.isBank() ? QStringLiteral("b") : QStringLiteral("c")).arg(a.id));
        t.rows.append(r);
    }
    return t;
}

// Two lists share one set of six columns: first the accounts payments go to, then the payments
// themselves. In the first list the IBAN therefore sits under the basis heading and the source
// under the state heading.
Table budgetPaymentsView(const Context &ctx)
{
    const CashAccountService cash{ctx.db, QString()};
    Table t;
    t.title = QStringLiteral("Плащания към бюджета");
    t.subtitle = QStringLiteral("влизат в SEPA файла заедно с плащанията към доставчици · двойно щракване върху сметка на "
                                "НАП сменя нейния IBAN");
    t.buttons = {HeaderButton{QStringLiteral("SEPA файл"), QStringLiteral("ui:sepa"), false},
                 HeaderButton{QStringLiteral("Ново плащане"), QStringLiteral("form:budgetpay:new"), true}};
    t.columns = {column(QStringLiteral("Създадено"), 110),  column(QStringLiteral("За какво"), 0, 2),
                 column(QStringLiteral("Основание"), 0, 2), column(QStringLiteral("Сума, EUR"), 120, 0, true),
                 column(QStringLiteral("Състояние"), 230),  column({}, 90)};
    t.rows.append(sectionRow(QStringLiteral("Сметки на НАП"), 6));
    // The row carries the account's code, not a numeric id, which the double click named in the
    // subtitle needs to know whose IBAN to change.
    for (const BudgetAccount &a : cash.budgetAccounts())
        t.rows.append(row({cell({}), cell(a.name), cell(iban::format(a.iban), QStringLiteral("mono")), cell({}),
                           cell(a.source, Muted), cell({})},
                          QStringLiteral("budgetacc:") + a.code));
    t.rows.append(sectionRow(QStringLiteral("Плащания"), 6));
    const QList<BudgetPayment> payments = cash.budgetPayments(false);
    // The section rows keep the table from ever being empty, so the lack of payments has to be
    // told by a row of its own.
    if (payments.isEmpty())
        t.rows.append(row({cell({}), cell(QStringLiteral("Няма наредени плащания към бюджета."), Muted), cell({}), cell({}),
                           cell({}), cell({})}));
    for (const BudgetPayment &p : payments) {
        // A valid export time is the sole mark that a payment has gone into a bank file. It
        // decides both the state text and whether the payment can still be cancelled.
        const bool exported = p.exportedAt.isValid();
        Row r = row({cell(date(p.createdAt.date()), QStringLiteral("mono")), cell(p.accountName), cell(p.basis),
                     cell(p.amount.toString(), QStringLiteral("right bold")),
                     exported ? cell(QStringLiteral("във файл от %1").arg(date(p.exportedAt.date())), QStringLiteral("ok"))
                              : cell(QStringLiteral("чака файл"), QStringLiteral("warn"))});
        // An exported payment gets an empty sixth cell in place of the button, because cancelling
        // it here could not take it out of a file already made. A waiting payment gets the cancel
        // button with its id in the verb.
        if (exported)
            r.cells.append(cell({}));
        else
            setButton(r, QStringLiteral("Откажи"), QStringLiteral("budgetpay:delete:%1").arg(p.id),
                      Confirm{QStringLiteral("Отказ от плащане"),
                              QStringLiteral("Плащането от %1 EUR към бюджета няма да влезе във файла за банката.")
                                  .arg(p.amount.toString()),
                              QStringLiteral("Откажи плащането")});
        t.rows.append(r);
    }
    return t;
}

} // namespace tuvel::views
