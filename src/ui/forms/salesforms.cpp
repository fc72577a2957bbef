/*
 * Builds the forms for payment approval, for impairing or writing off an open item, for charging
 * interest on delay and for setting off a partner's credit, and takes in their answers. A form
 * function reads the present state through the services and proposes values; its submit reads the
 * same keys back, refuses what it cannot parse and leaves the writing to ReceivablesService.
 * Nothing is remembered between the two: the key or number in `arg` is all that links them, so
 * claimSubmit looks its item up again. Accounts that were proposed but are not in the chart are
 * opened in the same transaction as the document that uses them.
 */
#include "ui/forms/formkinds.h"

#include "core/access.h"
#include "core/cashsets.h"
#include "core/datetext.h"
#include "core/document.h"
#include "core/ledgersets.h"

#include "core/referencerepository.h"
#include "services/receivables.h"
#include "services/settlements.h"
#include "services/support.h"

#include <algorithm>
#include <functional>

namespace tuvel::forms {

namespace {

const QString DatePlaceholder = QStringLiteral("дд.мм.гггг");
// Shared by claimForm and claimSubmit, so the user reads the same words whether the item was gone
// before the form opened or went while it was being filled in.
const QString Closed = QStringLiteral("вземането или задължението вече е закрито");

// Tells whether something is left to pay. An item paid exactly or above its amount is not open,
// and neither is a reversed one, whatever its sums say.
bool stillOpen(const OpenItem &item)
{
    if (item.reversed)
        return false;
    // An item in a foreign currency is judged in that currency, because its euro sums may differ
    // by the rate alone: 100 USD entered as 92 EUR and paid in full at 90 EUR is closed, though 2
    // EUR seem to be left. An empty currency means euro.
    return item.currency.isEmpty() ? item.amount > item.paid : item.fxAmount > item.fxPaid;
}

// Shows the approval rule in force. A second-level amount that is not set appears as an empty
// field, which payapprovalSubmit reads back as not set, so saving the form untouched keeps that
// meaning.
QVariantMap payapprovalForm(const Env &env, const QString &)
{
    const ReceivablesService service{env.db, {}};
    const std::optional<Money> from = service.secondLevelFrom();
    return describe(QStringLiteral("Одобрение на плащанията"),
                    QStringLiteral("нареденото плащане влиза във файла за банката едва след одобрение от друг потребител "
                                   "с правото „Одобряване на плащания“"),
                    QStringLiteral("Запиши"),
                    {field(QStringLiteral("levels"), QStringLiteral("Нива на одобрение"),
                           QString::number(service.approvalLevels()), FieldType::Combo,
                           titledOptions(approvallevels::all(), approvallevels::title)),
                     withHint(field(QStringLiteral("from"), QStringLiteral("Второ одобрение за плащания от, EUR"),
                                    from ? from->toString() : QString()),
                              QStringLiteral("празно = за всички плащания"))});
}

QVariantMap payapprovalSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    // Stays without a value when the field is empty, which is not the same as a typed 0: the empty
    // field means that no amount limits the second approval.
    std::optional<Money> from;
    const QString fromText = text(values, QStringLiteral("from"));
    if (!fromText.isEmpty()) {
        from = Money::parse(fromText);
        // Has to refuse here, since a failed parse leaves `from` without a value, and setApproval
        // could not tell a mistyped amount from a field left empty.
        if (!from)
            return error(QStringLiteral("Невалидна сума."));
    }
    const std::optional<int> levels = int32Value(values, QStringLiteral("levels"));
    return done(env, ReceivablesService{env.db, env.user}.setApproval(levels.value_or(0), from),
                QStringLiteral("Одобрението на плащанията е записано."));
}

// The accounts a write-off or an impairment proposes when the chart names none for it, opened with their SAF-T
// accounts when the chart lacks them: the other expenses, the allowance for impaired receivables (filed as the
// agency's 251, "Корекция при обезценка на вземания"), the other incomes.
QList<SuggestedAccount> otherExpenses()
{
    return {{QStringLiteral("609"), QStringLiteral("Други разходи"), acckind::Expense, QStringLiteral("60909")}};
}

QList<SuggestedAccount> allowanceAccount()
{
    return {{QStringLiteral("491"), QStringLiteral("Обезценка на вземания"), acckind::Passive, QStringLiteral("251")}};
}

// Unlike the two suggestions above, this one names no SAF-T account and leaves that value at its
// default.
QList<SuggestedAccount> otherIncomes()
{
    return {{QStringLiteral("709"), QStringLiteral("Други приходи"), acckind::Income}};
}

// The chart's usual account of the field, else the suggestion, which saving opens (`missing` then says so).
QString proposed(const Database &db, const QString &usual, const QList<SuggestedAccount> &suggestions, QString *missing)
{
    // An account found in the chart leaves `missing` as it was, so a caller can pass the same
    // string through several calls and show it once at the end.
    return usual.isEmpty() ? suggestedAccount(db, {}, suggestions, missing) : usual;
}

// The switch of the tax conditions names, while the limitation has not run by the day, the day it runs from.
QString conditionsLabel(const OpenItem &item, const QList<QDate> &paidDays, const QDate &day)
{
    const QString label = QStringLiteral("При отписване: условията на чл. 37 ЗКПО са налице");
    // The first of three cases: the limitation has run, it cannot run because no day can be
    // derived, or it runs from a known day. claimForm asks limitationRun with the same item, paid
    // days and day to set the switch, so the label and the switch agree.
    if (ReceivablesService::limitationRun(item, paidDays, day))
        return label + QStringLiteral(" (давността е изтекла)");
    const QDate from = ReceivablesService::limitationFrom(item, paidDays);
    if (!from.isValid())
        return label + QStringLiteral(" (без падеж и дата давността не тече)");
    // `from` is the first day after the limitation, so its last day is the one before: for
    // 01.01.2030 the label says that it expires on 31.12.2029.
    return label + QStringLiteral(" (давността изтича на %1: от %2)").arg(dateText(from.addDays(-1)), dateText(from));
}

// Gives one of two forms by the side of the item. A payable can just be written off and asks for
// one income account; a receivable can be impaired or written off and asks for the action, the
// amount, three accounts and the tax conditions. claimSubmit branches in the same way.
QVariantMap claimForm(const Env &env, const QString &arg)
{
    const std::optional<OpenItem> item = SettlementService{env.db}.item(arg);
    // An item that is not found and one that is closed end in the same notice. The check also
    // guards the reads of `item` below.
    if (!item || !stillOpen(*item))
        return closeOnly(QStringLiteral("Отписване"), Closed);
    const QString rest = (item->amount - item->paid).toString();
    // The three suggestions are joined to the chart's accounts because proposed() may answer with
    // a code that the chart does not have yet, and the combo needs an option for it.
    const QVariantList accounts =
        withSuggested(env.db, accountOptions(env.db, false), otherExpenses() + allowanceAccount() + otherIncomes());
    // Takes the notice about accounts the chart lacks. The calls to proposed() have to come before
    // describe(), which adds the notice to the end of the subtitle.
    QString missing;
    const QString title = QStringLiteral("%1 · %2").arg(item->reference(), item->partnerName);
    // Not before the item's document, which the operations refuse.
    const QDate day = item->docDate.isValid() ? std::max(env.workingDate(), item->docDate) : env.workingDate();
    // The account the item stands on, which the write-off settles.
    const QString party = SettlementService{env.db}.accountsOf({*item}).value(item->key);
    // The date and the posting switch are made once for both forms, since claimSubmit reads these
    // two keys before it looks at the side of the item.
    const QVariantMap dateInput =
        withHint(field(QStringLiteral("date"), QStringLiteral("Дата"), dateText(day), FieldType::Text, {}, true),
                 DatePlaceholder);
    const QVariantMap post =
        field(QStringLiteral("post"), QStringLiteral("Осчетоводи веднага"), false, FieldType::Check, {}, true);
    // Returns from within, so nothing about impairment or limitation is worked out for a payable.
    if (item->side == SettlementSide::Payable) {
        // Looks among the accounts under 7 for one that speaks of writing off; with none found,
        // proposed() falls back to 709.
        const QString income = proposed(
            env.db, usualAccount(env.db, {QStringLiteral("7")}, {QStringLiteral("отписан")}, {}), otherIncomes(),
            &missing);
        return describe(title,
                        QStringLiteral("остатък %1 EUR. Отписване на задължението: Дт %2 / Кт сметката за прихода.")
                                .arg(rest, party)
                            + missing,
                        QStringLiteral("Създай документа"),
                        {dateInput, post,
                         field(QStringLiteral("account"), QStringLiteral("Сметка за прихода от отписаното задължение"),
                               income, FieldType::Combo, accounts)});
    }
    // The days on which the item was paid bear on the limitation, so one list serves both the
    // label and the state of the switch.
    const QList<QDate> paid = ReceivablesService::paidDays(env.db, *item);
    // Adds up the impairments still held on the item, for the subtitle: 50.00 and 30.00 are shown
    // as 80.00 EUR. With nothing held the phrase is left out.
    Money impaired;
    for (const HeldImpairment &held : ReceivablesService{env.db, {}}.heldImpairments(item->key))
        impaired += held.amount;
    const QString held =
        impaired.cents > 0 ? QStringLiteral(", обезценени %1 EUR").arg(impaired.toString()) : QString();
    // The word is searched without its first letter, so it is found both in "Обезценка" and in
    // "обезценка". When no account under 6 has it, 699 is tried, and the suggested 609 comes last.
    const QString expense =
        proposed(env.db,
                 usualAccount(env.db, {QStringLiteral("6")}, {QStringLiteral("безценк")}, {QStringLiteral("699")}),
                 otherExpenses(), &missing);
    // Searches by the same word, but under 4, and names no second code to try: if nothing is
    // found, the suggested 491 is proposed.
    const QString allowance = proposed(
        env.db, usualAccount(env.db, {QStringLiteral("4")}, {QStringLiteral("безценк")}, {}), allowanceAccount(),
        &missing);
    const QString income = proposed(
        env.db, usualAccount(env.db, {QStringLiteral("7")}, {QStringLiteral("безценк")}, {}), otherIncomes(), &missing);
    // The amount is named by what is done: the impairment's, or the whole rest written off.
    FieldSpec amount = withHint(
        field(QStringLiteral("amount"), QStringLiteral("Сума на обезценката, EUR"), rest, FieldType::Text, {}, true),
        QStringLiteral("само за обезценка"));
    // The label follows the field `what`. The map below names just the write-off, so for an
    // impairment the field keeps the label it was made with.
    amount.insert(QStringLiteral("labelBy"), QStringLiteral("what"));
    amount.insert(QStringLiteral("labels"),
                  QVariantMap{{impairkind::WrittenOff, QStringLiteral("Сума на отписването, EUR")}});
    // The amount starts as the whole rest. A user who switches to a write-off and leaves it alone
    // therefore passes the comparison in claimSubmit, while an impairment may be lowered to a
    // part.
    return describe(
        title,
        QStringLiteral("остатък %1 EUR%2. Обезценка: Дт разход / Кт обезценка; при плащане обезценката на платеното се "
                       "възстановява в прихода. Отписване: обезценената част Дт обезценка, останалото Дт избраната "
                       "сметка / Кт %3.")
                .arg(rest, held, party)
            + missing,
        QStringLiteral("Създай документа"),
        {field(QStringLiteral("what"), QStringLiteral("Какво се прави"), impairkind::Impairment, FieldType::Combo,
               {option(impairkind::Impairment,
                       impairkind::title(impairkind::Impairment) + QStringLiteral(": разход сега, вземането остава открито")),
                option(impairkind::WrittenOff,
                       impairkind::title(impairkind::WrittenOff) + QStringLiteral(": целият остатък се закрива"))}),
         dateInput, post, amount,
         field(QStringLiteral("debit"), QStringLiteral("Дебит: сметка за разхода"), expense, FieldType::Combo, accounts),
         field(QStringLiteral("allowance"), QStringLiteral("Кредит при обезценка: сметка на обезценката"), allowance,
               FieldType::Combo, accounts),
         field(QStringLiteral("income"), QStringLiteral("Приход при възстановяване на обезценката"), income,
               FieldType::Combo, accounts),
         field(QStringLiteral("conditions"), conditionsLabel(*item, paid, day),
               ReceivablesService::limitationRun(*item, paid, day),
               FieldType::Check, {}, true)});
}

// A payable is written off by who posts purchases; a receivable is impaired by who enters sales, or written off by
// who posts them: refused before the form only with neither.
QString claimRight(const Env &env, const QString &arg)
{
    const std::optional<OpenItem> item = SettlementService{env.db}.item(arg);
    // Names no right for an item that is gone, so that claimForm can answer with its own notice
    // instead of a refusal over rights.
    if (!item)
        return {};
    if (item->side == SettlementSide::Payable)
        return QLatin1String(rights::BuyPost);
    // What will be done with the receivable is chosen later, in the form, so the weaker condition
    // applies here. An empty answer asks for nothing more; a user without the right to post sales
    // must at least have the one to enter them.
    return env.can(QLatin1String(rights::SalesPost)) ? QString() : QString(QLatin1String(rights::SalesEnter));
}

// Looks the item up again by its key, because it may have gone while the form was open. The branch
// below is chosen by the side of the item as found now, not by which fields came back.
QVariantMap claimSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const std::optional<OpenItem> item = SettlementService{env.db}.item(arg);
    if (!item)
        return refusedMeanwhile(Closed);
    const QDate day = dateValue(values, QStringLiteral("date"));
    if (!day.isValid())
        return error(QStringLiteral("Невалидна дата."));
    const bool post = flag(values, QStringLiteral("post"));
    const QString draft = post ? QString() : QStringLiteral(" Документът е чернова в „Операции“.");
    // The common tail of the three success messages. It is made before the branches, so a document
    // left as a draft is reported in the same words whichever of them is taken.
    const QString dated = datedIn(day, env.period) + QLatin1Char('.') + draft;
    const ReceivablesService service{env.db, env.user};
    // The proposed accounts the chart lacks are opened with the document, or not at all.
    const auto withAccounts = [&](const QStringList &chosen, const std::function<OpResult()> &write) {
        // When opening the accounts fails, that result is returned and `write` is not called;
        // otherwise the result of `write` stands for the whole transaction.
        return transact(env.db, [&]() -> OpResult {
            // `chosen` holds the accounts this action uses, and the suggestions must be the same
            // three lists that claimForm offers. One that is offered there but left out here would
            // not be opened on saving.
            const OpResult opened =
                openSuggested(env, chosen, otherExpenses() + allowanceAccount() + otherIncomes());
            return opened.ok() ? write() : opened;
        });
    };
    if (item->side == SettlementSide::Payable) {
        const QString account = text(values, QStringLiteral("account"));
        // The last argument is where the receivable passes the tax conditions; the form of a
        // payable has no such switch, so it is false.
        return done(env, withAccounts({account}, [&] { return service.writeOff(arg, day, account, post, false); }),
                    QStringLiteral("Задължението по %1 е отписано").arg(item->reference()) + dated);
    }
    const QString debit = text(values, QStringLiteral("debit"));
    // Just the impairment is compared by name, and any other value goes on to the write-off below.
    if (text(values, QStringLiteral("what")) == impairkind::Impairment) {
        const std::optional<Money> amount = Money::parse(text(values, QStringLiteral("amount")));
        if (!amount)
            return error(QStringLiteral("Невалидна сума."));
        const QString allowance = text(values, QStringLiteral("allowance"));
        const QString income = text(values, QStringLiteral("income"));
        // The income account takes no part in the entry of the impairment itself, but it is passed
        // along for the later recovery, so it is opened together with the other two.
        return done(env, withAccounts({debit, allowance, income}, [&] {
                        return service.impair(arg, *amount, day, debit, allowance, income, post);
                    }),
                    QStringLiteral("Обезценката по %1 е записана").arg(item->reference()) + dated);
    }
    // A write-off closes the whole rest: a part of it is impaired instead.
    const Money rest = item->amount - item->paid;
    // The amount serves as a check and is not passed to writeOff. With a rest of 120.00, a typed
    // 100 is refused with a pointer to the impairment; 120 goes through, and so does an empty or
    // unreadable field, as the whole rest is written off anyway.
    const std::optional<Money> amount = Money::parse(text(values, QStringLiteral("amount")));
    if (amount && *amount != rest)
        return error(QStringLiteral("Отписва се целият остатък от %1 EUR; за част от вземането изберете „Обезценка“.")
                         .arg(rest.toString()));
    return done(env, withAccounts({debit}, [&] {
                    return service.writeOff(arg, day, debit, post, flag(values, QStringLiteral("conditions")));
                }),
                QStringLiteral("Вземането по %1 е отписано").arg(item->reference()) + dated);
}

// `arg` is the partner's number. The interest is worked out up to the working day to show the
// total; nothing is written until interestSubmit.
QVariantMap interestForm(const Env &env, const QString &arg)
{
    const qint64 partnerId = wholeNumber(arg);
    const QDate day = env.workingDate();
    Money total;
    // Kept apart from the total, which can hide it: parts of 10.00 and -4.00 add up to 6.00, yet
    // 4.00 of it is given back and the subtitle has to say so.
    bool givesBack = false;
    for (const InterestLine &line : ReceivablesService{env.db, {}}.interest(day, partnerId, nullptr)) {
        total += line.amount;
        // A line may give back on days charged before and charge new days, netting above nought.
        for (const InterestPart &part : line.parts)
            givesBack = givesBack || part.amount.cents < 0;
    }
    // Interest is a financial income: an account that says so, else the other incomes.
    const QString income = usualAccount(env.db, {QStringLiteral("72"), QStringLiteral("7")}, {QStringLiteral("лихв")},
                                        {QStringLiteral("721"), QStringLiteral("709")});
    // A partner that is not found leaves the name empty, and the form opens all the same.
    const std::optional<Partner> partner = ReferenceRepository(env.db).partner(partnerId);
    const QString name = partner ? partner->name : QString();
    // The total belongs to the working day and not to a date typed later, so the subtitle names
    // its day: "днес" when the working day is the calendar's today, otherwise the date.
    QString subtitle = QStringLiteral("%1 · %2 EUR към %3. Създава се мемориален ордер Дт 411 / Кт сметката за "
                                      "прихода; начислените дни не се начисляват втори път.")
                           .arg(name, total.toString(),
                                day == QDate::currentDate() ? QStringLiteral("днес") : dateText(day));
    // The long explanation is added just when some part is negative, so a plain charge keeps a
    // short subtitle.
    if (givesBack) {
        subtitle += QStringLiteral(" Начисленото в повече (по плащане, прихващане или отписване, въведено след "
                                   "начисляването, по кредитно известие или по сторнирана фактура) се връща по "
                                   "сметката, по която е начислено (Дт сметката / Кт 411); по вземане във валута се "
                                   "връща само при сторнирана или кредитирана изцяло фактура.");
    }
    return describe(QStringLiteral("Начисляване на лихва за забава"), subtitle,
                    QStringLiteral("Начисли"),
                    {withHint(field(QStringLiteral("to"), QStringLiteral("Лихва до дата"), dateText(day),
                                    FieldType::Text, {}, true),
                              DatePlaceholder),
                     field(QStringLiteral("post"), QStringLiteral("Осчетоводи веднага"), false, FieldType::Check, {},
                           true),
                     field(QStringLiteral("account"), QStringLiteral("Сметка за прихода"), income, FieldType::Combo,
                           accountOptions(env.db, false))});
}

// Sends the partner, the last day and the account, but no amount. What is charged is settled by
// chargeInterest for the day entered here, and so may differ from the total that the form showed.
QVariantMap interestSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const QDate to = dateValue(values, QStringLiteral("to"));
    if (!to.isValid())
        return error(QStringLiteral("Невалидна дата."));
    const bool post = flag(values, QStringLiteral("post"));
    const OpResult r =
        ReceivablesService{env.db, env.user}.chargeInterest(wholeNumber(arg), to, text(values, QStringLiteral("account")), post);
    // The two messages differ by whether the order was posted or left as a draft. The last
    // argument is filled just on success and stays empty after a refusal.
    return done(env, r,
                (post ? QStringLiteral("Лихвата е начислена%1.")
                      : QStringLiteral("Ордерът за лихвата е записан като чернова в „Операции“%1."))
                    .arg(datedIn(to, env.period)),
                r.ok() ? QStringLiteral("sales.int") : QString());
}

// An item as the set-off names it: an invoice by its reference ("ФА 1206"), an item carried over from before the
// books as the invoice of its number, its leading zeros dropped alike ("Фактура 1187").
QString setoffName(const OpenItem &item)
{
    // An item with a type code can name itself. One without a number has nothing to build an
    // invoice name from, so it too keeps its own reference.
    if (!item.typeCode.isEmpty() || item.number.isEmpty())
        return item.reference();
    // This document is never saved. It is filled just so that its reference() shapes the number as
    // it does for real invoices: 0000001187 gives "Фактура 1187".
    Document doc;
    doc.typeCode = QStringLiteral("Фактура");
    doc.number = item.number;
    return doc.reference();
}

// The partner's credit on an item (after a credit note, or a payment above it), set off against another of its items
// of that side in euro.
QVariantMap setoffForm(const Env &env, const QString &arg)
{
    const SettlementService settlements{env.db};
    const std::optional<OpenItem> credit = settlements.item(arg);
    if (!credit)
        return {};
    const QString title = QStringLiteral("Прихващане по %1 · %2").arg(setoffName(*credit), credit->partnerName);
    // Both conditions are needed: the item must be paid above its amount, and it must be in euro,
    // as the sums below are compared and shown in euro.
    if (!credit->overpaid() || !credit->currency.isEmpty())
        return closeOnly(title, QStringLiteral("по позицията няма сума за прихващане в евро"));
    QVariantList targets;
    QString first;
    // Keeps the open euro items of the same partner and side. The credited item cannot become its
    // own target: it is paid above its amount, and stillOpen refuses that.
    for (const OpenItem &item : settlements.items(credit->side, true)) {
        if (item.partnerId != credit->partnerId || !item.currency.isEmpty() || !stillOpen(item))
            continue;
        // The first item that passes is the one preselected in the combo.
        if (first.isEmpty())
            first = item.key;
        targets << option(item.key, QStringLiteral("%1 от %2 · остават %3")
                                        .arg(setoffName(item), dateText(item.docDate),
                                             (item.amount - item.paid).toString()));
    }
    // The credit is the partner's, from a credit note or a payment above the item: it is owed back the other way,
    // paid to the customer (debit 411), received from the supplier (credit 401).
    const bool customer = credit->side == SettlementSide::Receivable;
    // The subtraction runs the other way from that of the targets, since here the paid sum is the
    // larger: an amount of 100.00 with 130.00 paid leaves 30.00 to give back.
    const QString credited = (customer ? QStringLiteral("за връщане на клиента %1 EUR")
                                       : QStringLiteral("за получаване от доставчика %1 EUR"))
                                 .arg((credit->paid - credit->amount).toString());
    // With nothing to set off against, the user is told how to settle the credit by a payment
    // instead, in words that depend on whether the partner is a customer or a supplier.
    if (targets.isEmpty())
        return closeOnly(title, (customer ? QStringLiteral("%1 · %2 няма друга неплатена позиция в евро: върнете ги с "
                                                           "плащане, което дебитира сметката му")
                                          : QStringLiteral("%1 · %2 няма друга неплатена позиция в евро: доставчикът "
                                                           "ги връща с постъпление, което кредитира сметката му"))
                                    .arg(credited, credit->partnerName));
    // No amount is asked for, because the smaller of the two sums decides: a credit of 30.00
    // against an item with 50.00 left sets off 30.00 and leaves 20.00.
    return describe(title,
                    QStringLiteral("%1 · прихващат се срещу избраната позиция до по-малката от двете суми; плащанията "
                                   "по %2 плащат нея")
                        .arg(credited, setoffName(*credit)),
                    QStringLiteral("Прихвани"),
                    {field(QStringLiteral("item"), QStringLiteral("Срещу"), first, FieldType::Combo, targets)});
}

// `arg` is the item with the credit and `item` the one it is set against, so their order in the
// call matters. The form has no date field, and the set-off takes the working day.
QVariantMap setoffSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const OpResult r =
        ReceivablesService{env.db, env.user}.setOff(arg, text(values, QStringLiteral("item")), env.workingDate());
    return done(env, r, QStringLiteral("Прихващането е записано."));
}

} // namespace

// Ties the four names to their form and submit pairs. A claim has no fixed right after its list,
// because the right depends on the side of the item: claimRight works it out, and the `nullptr`
// just fills the place before it.
DomainForms salesForms()
{
    return {"sales", {
        {QStringLiteral("payapproval"), payapprovalForm, payapprovalSubmit, {rights::SalesView, rights::BuyView, rights::BankView},
         rights::AdminSettings},
        {QStringLiteral("claim"), claimForm, claimSubmit, {rights::SalesView}, {}, nullptr, claimRight},
        {QStringLiteral("interest"), interestForm, interestSubmit, {rights::SalesView}, rights::SalesEnter},
        {QStringLiteral("setoff"), setoffForm, setoffSubmit, {rights::SalesView, rights::BuyView, rights::BankView},
         rights::BankPost},
    }};
}

} // namespace tuvel::forms
