/*
 * Builds the bank and cash pages as tables and runs the two actions that start from keys of this
 * group. bankDomain() hands over the group: a view key goes through groupBuilder() to
 * bankBuilder(), which picks the builder by the key's code. The builders for bank, cash and
 * reconciliation find their account with chosen(), or return noAccount() when there is none, then
 * fill a Table from the ledger and the services and add chips and buttons. The actions in Bank
 * call a service, set *ok only on success and return the text to show. Apart from constants
 * nothing is kept between calls: all input comes from the Context and the key.
 */
#include "views/bankviews.h"

#include "core/cashsets.h"
#include "core/database.h"
#include "core/identifiers.h"
#include "core/ledger.h"
#include "services/bank.h"
#include "services/cashaccounts.h"
#include "services/currencies.h"
#include "services/settlements.h"
#include "views/viewrows.h"

namespace tuvel::views {

namespace {

const QString Right = QStringLiteral("right");
const QString RightBold = QStringLiteral("right bold");

// The last day of the period's year: a period of 01.03.2026 ends on 31.12.2026. The card, the
// currency chip and the limit check share this date, so their balances speak of the same day.
QDate yearEnd(const Context &ctx)
{
    return QDate(ctx.period.year(), 12, 31);
}

// The account the view shows: the parameter's account of the kind, active or not, else the kind's default.
std::optional<CashAccount> chosen(const Context &ctx, const QString &kind)
{
    const CashAccountService cash{ctx.db, QString()};
    // The kind is checked as well as the id: the id of a cash account opened in the bank view
    // falls through to the default bank account. The result is empty when the kind has no default
    // either, so callers test it before use.
    if (const std::optional<CashAccount> a = cash.account(wholeNumber(ctx.param)); a && a->kind == kind)
        return a;
    return cash.defaultOf(kind);
}

// The ledger lines of one chart account from the period start to the year's end with a running balance.
Table accountCard(const Context &ctx, const QString &account, const QString &title, const QString &subtitle,
                  const QString &debitTitle, const QString &creditTitle, const QString &chipLabel)
{
    const QDate from = ctx.period;
    const QDate to = yearEnd(ctx);
    Table t;
    t.title = title;
    t.subtitle = subtitle;
    // Seven columns: the opening row, the ledger rows and the total row below must each give seven
    // cells in this order.
    t.columns = {column(QStringLiteral("Дата"), 92),          column(QStringLiteral("Документ"), 100),
                 column(QStringLiteral("Основание"), 0),      column(QStringLiteral("Кор. сметка"), 96),
                 column(debitTitle, 124, 0, true),            column(creditTitle, 124, 0, true),
                 column(QStringLiteral("Салдо"), 150, 0, true)};
    const Ledger ledger(ctx.db);
    // The turnover and the lines must be asked for the same account and dates. The total row takes
    // its closing balance from the turnover and not from the running sum, so differing ranges
    // would make the last line and the total disagree.
    const AccountTurnover turnover = ledger.turnover(account, from, to);
    t.rows.append(row({cell({}), cell({}), cell(QStringLiteral("Начално салдо"), QStringLiteral("muted")), cell({}),
                       cell({}), cell({}), cell(balanceText(turnover.opening.cents), RightBold)}));
    // A debit adds and a credit subtracts: from an opening 100.00, a debit of 50.00 shows 150.00
    // and a credit of 30.00 after it shows 120.00.
    Money running = turnover.opening;
    for (const LedgerLine &line : ledger.lines(account, from, to)) {
        running += line.isDebit ? line.amount : -line.amount;
        Row r = row({cell(date(line.date), QStringLiteral("mono")), cell(line.reference, QStringLiteral("mono")),
                     cell(line.note), cell(line.otherAccount, QStringLiteral("mono bold")),
                     cell(line.isDebit ? line.amount.toString() : QString(), Right),
                     cell(line.isDebit ? QString() : line.amount.toString(), Right),
                     cell(balanceText(running.cents), RightBold)});
        // Ties the line to its document; the opening and total rows belong to none.
        r.docId = line.documentId;
        t.rows.append(r);
    }
    Row total = row({cell({}), cell({}), cell(QStringLiteral("Обороти и крайно салдо")), cell({}),
                     cell(turnover.debit.toString(), Right), cell(turnover.credit.toString(), Right),
                     cell(balanceText(turnover.closing().cents), Right)});
    total.kind = QStringLiteral("total");
    t.rows.append(total);
    // The flag is set only below zero: a closing balance of exactly 0 leaves it off.
    t.chips.append(Chip{chipLabel + QLatin1Char(' ') + balanceText(turnover.closing().cents), turnover.closing().cents < 0});
    return t;
}

// Buttons to the other active accounts of the kind (up to four of them), then to the accounts view.
void accountButtons(Table &t, const Context &ctx, const QString &kind, const QString &letter, qint64 shownId)
{
    // The count includes the shown account when it is active: four active accounts give three
    // buttons, or four when the shown one is inactive. With five or more there is no account
    // button at all, only the one to the accounts view.
    const QList<CashAccount> list = CashAccountService{ctx.db, QString()}.accounts(kind, true);
    if (list.size() <= 4) {
        for (const CashAccount &a : list) {
            if (a.id == shownId)
                continue;
            // A name of 22 characters stays whole; one of 23 becomes its first 21 and an ellipsis,
            // so a label never exceeds 22.
            const QString label = a.name.size() > 22 ? a.name.left(21) + QChar(0x2026) : a.name;
            // The letter is the view's code in bankBuilder() and the id is the account to open:
            // "go:bank.b:7" stays in the same view and shows account 7.
            t.buttons.append(HeaderButton{label, QStringLiteral("go:bank.%1:%2").arg(letter).arg(a.id), false});
        }
    }
    t.buttons.append(HeaderButton{QStringLiteral("Сметки и каси"), QStringLiteral("go:bank.a"), false});
}

// The page for a kind without an account: it has no rows, so the text stands in their place, and
// the button leads to where an account can be added.
Table noAccount(const QString &title, const QString &what)
{
    Table t;
    t.title = title;
    t.columns = {column({}, 0)};
    t.emptyText = QStringLiteral("Няма %1. Добавете я от „Сметки и каси“.").arg(what);
    t.buttons.append(HeaderButton{QStringLiteral("Сметки и каси"), QStringLiteral("go:bank.a"), true});
    return t;
}

// Adds what the account holds in its own currency beside the euro balance of the card. An account
// in euro gets no chip, as the card already says it.
void currencyChip(Table &t, const Context &ctx, const CashAccount &a)
{
    if (a.currency == QLatin1String("EUR"))
        return;
    // An opening typed in euro or a line in euro alone leaves what the account holds in its currency unknown.
    const CurrencyService currencies(ctx.db);
    if (CashAccountService{ctx.db, QString()}.openedInEuro(a) || !currencies.euroLineOn(a, yearEnd(ctx)).isEmpty()) {
        t.chips.append(Chip{QStringLiteral("наличността в %1 не е известна").arg(a.currency), true});
        return;
    }
    // Reached only when neither check above found euro amounts without a currency amount, up to
    // the same day as this balance.
    const Money balance = currencies.fxBalance(a.accountCode, a.currency, yearEnd(ctx));
    t.chips.append(Chip{QStringLiteral("%1 %2").arg(balance.toString(), a.currency), false});
}

Table bank(const Context &ctx)
{
    const std::optional<CashAccount> a = chosen(ctx, cashkind::Bank);
    if (!a)
        return noAccount(QStringLiteral("Банкова сметка"), QStringLiteral("банкова сметка"));
    QString subtitle;
    if (!a->iban.isEmpty())
        subtitle = QStringLiteral("IBAN %1 · ").arg(iban::format(a->iban));
    subtitle += QStringLiteral("сметка %1 · %2").arg(a->accountCode, a->currency);
    // Money coming in is a debit of the account, so the debit column carries the receipts and the
    // credit column the payments.
    Table t = accountCard(ctx, a->accountCode, a->name, subtitle, QStringLiteral("Постъпления"), QStringLiteral("Плащания"),
                          QStringLiteral("Салдо"));
    currencyChip(t, ctx, *a);
    accountButtons(t, ctx, cashkind::Bank, QStringLiteral("b"), a->id);
    return t;
}

Table cash(const Context &ctx)
{
    const std::optional<CashAccount> a = chosen(ctx, cashkind::Cash);
    if (!a)
        return noAccount(QStringLiteral("Касова книга"), QStringLiteral("каса"));
    QString subtitle = QStringLiteral("сметка %1 · %2").arg(a->accountCode, a->currency);
    if (a->cashLimit)
        subtitle += QStringLiteral(" · лимит на наличността %1").arg(a->cashLimit->toString());
    Table t = accountCard(ctx, a->accountCode, QStringLiteral("Касова книга · %1").arg(a->name), subtitle,
                          QStringLiteral("Приход"), QStringLiteral("Разход"), QStringLiteral("Наличност"));
    // The limit is optional and reaching it is allowed: with a limit of 1000.00 a balance of
    // 1000.00 adds no chip, and 1250.50 shows an excess of 250.50.
    if (a->cashLimit) {
        const Money balance = Ledger(ctx.db).balance(a->accountCode, yearEnd(ctx));
        if (balance > *a->cashLimit)
            t.chips.append(Chip{QStringLiteral("Над лимита с %1").arg((balance - *a->cashLimit).toString()), true});
    }
    currencyChip(t, ctx, *a);
    accountButtons(t, ctx, cashkind::Cash, QStringLiteral("c"), a->id);
    return t;
}

Row reconciliationRow(const QString &label, Money amount, const QString &note, const QString &noteStyle)
{
    return row({cell(label), cell(amount.toString(), Right), cell(note, noteStyle)});
}

Table reconciliation(const Context &ctx)
{
    const std::optional<CashAccount> a = chosen(ctx, cashkind::Bank);
    if (!a)
        return noAccount(QStringLiteral("Банково равнение"), QStringLiteral("банкова сметка"));
    // Gives three amounts to compare: the statement's closing balance, the booked balance at the
    // statement's date, and the statement's movements still in draft. The statement sets the date
    // here, not the period of the view.
    const Reconciliation r = BankService{ctx.db, ctx.user}.reconcile(a->accountCode);
    Table t;
    t.title = QStringLiteral("Банково равнение · %1").arg(a->name);
    t.subtitle = r.found ? QStringLiteral("сметка %1 към %2").arg(a->accountCode, date(r.statementDate))
                         : QStringLiteral("сметка %1").arg(a->accountCode);
    t.emptyText = QStringLiteral("Няма импортирано банково извлечение за тази сметка. Използвайте „Импорт на извлечение“ "
                                 "(CAMT.053, MT940 или CSV).");
    accountButtons(t, ctx, cashkind::Bank, QStringLiteral("r"), a->id);
    // The state shares the room with the label: the statement's reference and file name are long.
    t.columns = {column(QStringLiteral("Показател"), 0), column(QStringLiteral("Сума, EUR"), 170, 0, true),
                 column(QStringLiteral("Статус"), 0)};
    // Title, columns and buttons are already set, so an account without a statement still shows a
    // full page, with the empty text instead of rows.
    if (!r.found)
        return t;
    // The gap is what the books lack against the statement. With a closing 1000.00, 900.00 booked
    // and 100.00 in draft the gap is 100.00, the unexplained difference is 0.00, and posting the
    // draft is all that remains.
    const Money gap = r.closing - r.booked;
    const bool hasDraft = r.draft.cents != 0;
    t.rows.append(reconciliationRow(QStringLiteral("Салдо по последното банково извлечение"), r.closing,
                                    QStringLiteral("извлечение %1 · %2").arg(r.statementRef, r.fileName),
                                    QStringLiteral("muted")));
    t.rows.append(reconciliationRow(
        QStringLiteral("Счетоводно салдо по сметка %1 към %2").arg(a->accountCode, date(r.statementDate)), r.booked, {}, {}));
    t.rows.append(reconciliationRow(QStringLiteral("Движения от извлечението, още в чернова"), r.draft,
                                    hasDraft ? QStringLiteral("черновата чака осчетоводяване") : QStringLiteral("няма"),
                                    hasDraft ? QStringLiteral("warn") : QStringLiteral("ok")));
    // Before the year's openings are carried the books' balance lacks what the year before left: no difference.
    if (!r.uncarried.isEmpty()) {
        t.chips.append(Chip{QStringLiteral("Липсват началните салда за %1 г.").arg(r.statementDate.year()), true});
        // The amount stays blank and the reason takes the status cell; returning here keeps the
        // comparison below from calling the account unbalanced.
        Row last = row({cell(QStringLiteral("Неизяснена разлика")), cell({}, Right),
                        cell(r.uncarried, QStringLiteral("warn"))});
        last.kind = QStringLiteral("total");
        t.rows.append(last);
        return t;
    }
    // Must be tested before the comparison with the draft: when both are zero the gap equals the
    // draft too, and a balanced account would be told to post a draft it does not have. A draft of
    // 100.00 with a gap of 0.00 is unbalanced, with a difference of -100.00.
    const bool reconciled = !hasDraft && gap.cents == 0;
    const QString status = reconciled        ? QStringLiteral("Равнено ✓")
                           : gap == r.draft ? QStringLiteral("Осчетоводете черновата")
                                             : QStringLiteral("Неравнено");
    Row last = reconciliationRow(QStringLiteral("Неизяснена разлика"), gap - r.draft, status,
                                 reconciled ? QStringLiteral("ok") : QStringLiteral("warn"));
    last.kind = QStringLiteral("total");
    t.rows.append(last);
    return t;
}

QString orderPayment(const Context &c, const QString &key, bool *ok)
{
    // Drops the prefix under which the action is listed in Bank; the rest is the key of the open
    // item.
    const QString itemKey = key.mid(int(qstrlen("order:")));
    const OpResult r = BankService{c.db, c.user}.orderPayment(itemKey);
    // On failure *ok is left untouched, so it has to be false before the call.
    if (!r.ok())
        return r.error;
    *ok = true;
    // The item is read after the order went through. Finding none is no failure: *ok is already
    // true and a general text is returned.
    const std::optional<OpenItem> item = SettlementService{c.db}.item(itemKey);
    if (!item)
        return QStringLiteral("Плащането е наредено.");
    // A reversed item has nothing left to pay; otherwise 500.00 with 200.00 paid leaves 300.00.
    const Money left = item->reversed ? Money{} : item->amount - item->paid;
    return QStringLiteral("Платежно нареждане към %1 за %2 EUR").arg(item->partnerName, left.toString());
}

QString removeBudgetPayment(const Context &c, const QString &key, bool *ok)
{
    return finish(CashAccountService{c.db, c.user}.removeBudgetPayment(integer(keys::field(key, 2))),
                  QStringLiteral("Плащането е отказано."), ok);
}

// Matched by the start of the key, with the rest naming the record. The functions above take their
// keys apart by these same prefixes, so a prefix changes in both places.
const Verb Bank[] = {
    {"budgetpay:delete:", Verb::Prefix, removeBudgetPayment},
    {"order:", Verb::Prefix, orderPayment},
};

Builder groupBuilder(const keys::ViewKey &key)
{
    return bankBuilder(key.code);
}

// Each code here needs its branch in bankBuilder(), and a new view has to be added to both.
QStringList bankNames()
{
    return {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("bp"), QStringLiteral("c"), QStringLiteral("r")};
}

} // namespace

// An unknown code gives an empty Builder, which must be tested before it is called.
Builder bankBuilder(const QString &viewKey)
{
    if (viewKey == QLatin1String("b"))
        return bank;
    if (viewKey == QLatin1String("c"))
        return cash;
    if (viewKey == QLatin1String("r"))
        return reconciliation;
    if (viewKey == QLatin1String("a"))
        return cashAccountsView;
    if (viewKey == QLatin1String("bp"))
        return budgetPaymentsView;
    return {};
}

Domain bankDomain()
{
    return {"bank", {{"bank", groupBuilder, nullptr, bankNames}}, Bank};
}

} // namespace tuvel::views
