// Payment orders of supplier invoices, the SEPA file that carries them with the budget payments to the bank,
// and the reconciliation of a bank account with its latest statement.

#include "services/bank.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/cashsets.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/identifiers.h"
#include "core/ledger.h"
#include "core/plural.h"
#include "core/reversals.h"
#include "core/statementcache.h"
#include "core/wholefile.h"
#include "services/bankstatements.h"
#include "services/cashaccounts.h"
#include "services/closing.h"
#include "services/company.h"
#include "services/receivables.h"
#include "services/sepa.h"
#include "services/settlements.h"
#include "services/settlementsql.h"
#include "services/support.h"

#include <algorithm>


namespace tuvel {

namespace {

const QString Enter = rights::BankEnter;

// An order and the payee it was made and approved for; none for an order made before the payee was kept.
struct PendingOrder {
    qint64 id = 0;
    QString itemKey;
    Money amount;
    std::optional<SepaParty> payee;
};

QList<PendingOrder> pendingOrders(const Database &db)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, invoice_doc_id, open_item_id, amount_cents, payee_name, payee_iban "
                                         "FROM payment_orders WHERE exported_at IS NULL ORDER BY id"));
    QList<PendingOrder> list;
    while (q.next()) {
        const QString key = !q.value(1).isNull() ? QStringLiteral("doc:") + q.value(1).toString()
                                                 : QStringLiteral("item:") + q.value(2).toString();
        PendingOrder order{q.value(0).toLongLong(), key, Money{q.value(3).toLongLong()}, std::nullopt};
        if (!q.value(5).isNull())
            order.payee = SepaParty{q.value(4).toString(), q.value(5).toString(), QString()};
        list.append(std::move(order));
    }
    return list;
}

// The paying account of the export, or the refusal.
std::optional<CashAccount> payingAccount(const Database &db, const QString &user, qint64 accountId, QString *refusal)
{
    const CashAccountService cash{db, user};
    const std::optional<CashAccount> account =
        accountId >= 1 ? cash.account(accountId) : cash.defaultOf(cashkind::Bank);
    if (!account || account->kind != cashkind::Bank || !iban::isValid(account->iban)) {
        *refusal = QStringLiteral("Няма банкова сметка с валиден IBAN. Добавете я в „Банка и каса › Сметки и каси“.");
        return std::nullopt;
    }
    if (account->currency != QLatin1String("EUR")) {
        *refusal = QStringLiteral("SEPA файлът е в евро, а сметка „%1“ е в %2.").arg(account->name, account->currency);
        return std::nullopt;
    }
    *refusal = payingBicError(account->bic, account->name);
    if (!refusal->isEmpty())
        return std::nullopt;
    return account;
}

// What the item counts as paid while orders of it in a bank file wait for the statement: at least what was paid when
// each was sent, with it and the orders sent after it. Only a payment posted since an order was sent that moves money
// through a bank account (a bank document, or one whose entries touch a bank account's ledger code) may be that
// order's: money paid since in cash or by a set-off (a document of its own, or a credit moved onto the item under
// the payment that made it) is paid beside it. An order is executed by such a payment's line of its very amount
// whose money reached the item, directly or as a credit set off onto it from another item it was booked to: that
// order waits no more, and the line is paid beside the others. A payment taken back since counts for none.
Money sentCover(const Database &db, const OpenItem &item)
{
    const QVariantList ids{item.docId > 0 ? item.docId : -1, item.docId > 0 || item.itemId <= 0 ? -1 : item.itemId};
    QList<std::pair<Money, QString>> sent;
    db.each(QStringLiteral("SELECT amount_cents, exported_at FROM payment_orders WHERE exported_at IS NOT NULL "
                           "AND (invoice_doc_id = ? OR open_item_id = ?) ORDER BY exported_at, id"),
            ids, [&](const SqlRow &q) { sent.append({Money{q.integer(0)}, q.text(1)}); });
    if (sent.isEmpty())
        return Money{};
    // The item's rows, each with its payment's line, what that line paid the items it was booked to, and whether
    // its payment moves money through a bank account.
    struct Row {
        std::pair<qint64, qint64> line;
        Money amount;
        bool setOff = false;
        QString postedAt;
        bool bank = false;
        Money linePaid;
    };
    QList<Row> rows;
    db.each(QStringLiteral("SELECT s.payment_doc_id, s.line_no, s.amount_cents, s.set_off, COALESCE(d.posted_at, ''), "
                           "d.kind = ? OR EXISTS (SELECT 1 FROM entries e JOIN cash_accounts c ON c.kind = ? "
                           "AND c.account_code IN (e.debit_code, e.credit_code) WHERE e.document_id = d.id), "
                           "(SELECT SUM(o.amount_cents) FROM settlements o WHERE o.payment_doc_id = s.payment_doc_id "
                           "AND o.line_no = s.line_no AND o.set_off = 0) "
                           "FROM settlements s JOIN documents d ON d.id = s.payment_doc_id "
                           "WHERE (s.invoice_doc_id = ? OR s.open_item_id = ?) AND ")
                + settlementsql::Effective,
            QVariantList{dockind::Bank, cashkind::Bank} + ids + QVariantList{docstatus::Posted},
            [&](const SqlRow &q) {
                rows.append(Row{{q.integer(0), q.integer(1)}, Money{q.integer(2)}, q.integer(3) != 0, q.text(4),
                                q.integer(5) != 0, Money{q.integer(6)}});
            });
    // Each order, the earliest first, takes the first line not yet taken that executes it.
    QList<std::pair<qint64, qint64>> executing;
    QList<std::pair<Money, QString>> waiting;
    for (const auto &order : std::as_const(sent)) {
        const auto line = std::find_if(rows.cbegin(), rows.cend(), [&](const Row &r) {
            return r.bank && r.postedAt > order.second && r.linePaid == order.first && !executing.contains(r.line);
        });
        if (line != rows.cend())
            executing.append(line->line);
        else
            waiting.append(order);
    }
    Money cover;
    Money after;
    for (auto order = waiting.crbegin(); order != waiting.crend(); ++order) {
        after += order->first;
        Money paid;
        for (const Row &r : std::as_const(rows)) {
            if (r.setOff || !r.bank || r.postedAt <= order->second || executing.contains(r.line))
                paid += r.amount;
        }
        cover = std::max(cover, paid + after);
    }
    return cover;
}

// The euro the item still owes beyond what is paid and what orders already in a bank file cover.
Money unordered(const Database &db, const OpenItem &item)
{
    return item.amount - std::max(item.paid, sentCover(db, item));
}

struct ReadyOrder {
    PendingOrder order;
    OpenItem item;
    // Whom it pays: the payee it was approved for, or the partner's card for an order made before payees were kept.
    SepaParty payee;
};

// An order of an item that owes nothing: the order as told ("Нареждането към … за … EUR") and why it goes.
struct DroppedOrder {
    QString what;
    QString why;
};

// The approved waiting orders as a file pays them, each no more than its item still owes beyond what is paid and
// what orders already sent or taken before it cover: an order is lowered to that, or dropped when its item owes
// nothing (listed in `dropped`), each change told in `changes` and recorded. An order of an item a draft payment
// settles stays out of the file, unchanged, and is told: the draft may be the bank's record of that very payment, or
// may yet be deleted. Orders waiting for approval are counted in `waiting`.
QList<ReadyOrder> readyOrders(const Database &db, const QString &user, int *waiting, QStringList *changes,
                              QList<DroppedOrder> *dropped)
{
    const ReceivablesService approvals{db, QString()};
    const SettlementService settlements{db};
    QHash<QString, Money> taken;
    QList<ReadyOrder> ready;
    for (PendingOrder &order : pendingOrders(db)) {
        if (!approvals.isApproved(order.id)) {
            ++*waiting;
            continue;
        }
        // An item no longer open is paid by no file; one reversed since the order, as by a credit note of the
        // whole, owes nothing.
        std::optional<OpenItem> item = settlements.item(order.itemKey);
        if (!item)
            continue;
        const QString what = QStringLiteral("Нареждането към %1 по %2 за %3 EUR")
                                 .arg(item->partnerName, item->reference(), order.amount.toString());
        if (!item->reversed && item->pending.cents > 0) {
            *changes << QStringLiteral("%1 чака: по %2 има плащане в чернова. Осчетоводете или изтрийте черновата.")
                            .arg(what, item->reference());
            continue;
        }
        const Money owed = item->reversed ? Money{} : unordered(db, *item) - taken.value(order.itemKey);
        if (owed.cents <= 0) {
            const QString why = item->credited               ? QStringLiteral("задължението е кредитирано изцяло")
                                : item->reversed             ? QStringLiteral("задължението е сторнирано")
                                : item->paid >= item->amount ? QStringLiteral("задължението вече е платено")
                                : QStringLiteral("задължението е покрито от плащане, вече изпратено към банката");
            const QString change = QStringLiteral("%1 отпада: %2.").arg(what, why);
            db.exec(QStringLiteral("DELETE FROM payment_orders WHERE id = ?"), {order.id});
            writeAudit(db, user, change, QStringLiteral("payment_order"), order.id);
            *changes << change;
            *dropped << DroppedOrder{what, why};
            continue;
        }
        // One made before the area was checked waits, unchanged and told, until it is paid otherwise.
        const SepaParty payee = order.payee.value_or(SepaParty{item->partnerName, item->partnerIban, QString()});
        if (const QString outside = iban::isValid(payee.iban) ? payeeAreaError(payee.iban, payee.name) : QString();
            !outside.isEmpty()) {
            *changes << QStringLiteral("%1 чака: %2").arg(what, outside);
            continue;
        }
        if (owed < order.amount) {
            const QString change = QStringLiteral("%1 е намалено на %2 EUR: толкова остава дължимо.")
                                       .arg(what, owed.toString());
            db.exec(QStringLiteral("UPDATE payment_orders SET amount_cents = ? WHERE id = ?"), {owed.cents, order.id});
            writeAudit(db, user, change, QStringLiteral("payment_order"), order.id);
            *changes << change;
            order.amount = owed;
        }
        taken[order.itemKey] += order.amount;
        ready.append(ReadyOrder{std::move(order), std::move(*item), payee});
    }
    return ready;
}

QString waitingText(int waiting)
{
    return nounFor(waiting, QStringLiteral("1 наредено плащане чака одобрение и не може да се изпрати."),
                   QStringLiteral("%1 наредени плащания чакат одобрение и не могат да се изпратят.").arg(waiting));
}

// The refusal of a file with nothing to pay once the orders of items that owe nothing are told: what became of
// them, and the orders that wait for approval.
QString nothingToSend(const QStringList &orders, int waiting)
{
    QStringList parts{QStringLiteral("Няма плащания за изпращане.")};
    parts << orders;
    if (waiting > 0)
        parts << waitingText(waiting);
    return parts.join(QLatin1Char(' '));
}

} // namespace

OpResult BankService::orderPayment(const QString &itemKey) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, Enter);
        if (!refusal.isEmpty())
            return fail(refusal);
        const std::optional<OpenItem> item = SettlementService{db}.item(itemKey);
        if (!item || item->side != SettlementSide::Payable)
            return fail(QStringLiteral("Задължението не е намерено."));
        const QString paidText = QStringLiteral("Задължението вече е платено.");
        const QString orderedText = QStringLiteral("Плащането вече е наредено.");
        if (!item->currency.isEmpty()) {
            if (item->reversed || item->fxPaid >= item->fxAmount)
                return fail(paidText);
            if (item->ordered)
                return fail(orderedText);
            return fail(QStringLiteral("%1 е във валута (%2). SEPA файлът е в евро: платете я с „Плащане във валута“.")
                            .arg(item->reference(), item->currency));
        }
        if (item->reversed || item->paid >= item->amount)
            return fail(paidText);
        if (item->ordered)
            return fail(orderedText);
        const Money amount = unordered(db, *item);
        if (amount.cents <= 0)
            return fail(QStringLiteral("Задължението е покрито от плащане, вече изпратено към банката."));
        if (!iban::isValid(item->partnerIban))
            return fail(QStringLiteral("Липсва валиден IBAN на %1. Добавете го в Номенклатури › Контрагенти.")
                            .arg(item->partnerName));
        if (const QString outside = payeeAreaError(item->partnerIban, item->partnerName); !outside.isEmpty())
            return fail(outside);
        // The order pays the account it is approved for, whatever the partner's card says by the export.
        const qint64 id = db.exec(QStringLiteral("INSERT INTO payment_orders (invoice_doc_id, open_item_id, amount_cents, "
                                                 "created_by, payee_name, payee_iban) VALUES (?, ?, ?, ?, ?, ?)"),
                                  {item->docId > 0 ? QVariant(item->docId) : QVariant(QMetaType(QMetaType::LongLong)),
                                   item->itemId > 0 ? QVariant(item->itemId) : QVariant(QMetaType(QMetaType::LongLong)),
                                   amount.cents, textNotNull(user), item->partnerName,
                                   iban::normalize(item->partnerIban)})
                              .lastInsertId()
                              .toLongLong();
        writeAudit(db, user, QStringLiteral("Платежно нареждане към %1 за %2 EUR").arg(item->partnerName, amount.toString()),
                   QStringLiteral("payment_order"), id);
        return OpResult{id, {}};
    });
}

qint32 BankService::pendingOrderCount() const
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM payment_orders WHERE exported_at IS NULL")).toInt();
}

OpResult BankService::exportSepa(const QString &path, const QDate &executionDate, qint64 accountId,
                               QStringList *notes) const
{
    // The file takes its name with the orders marked sent: an earlier file stays, and the orders wait, when either
    // fails. Its folder is named with the placing before the transaction that writes it.
    try {
        if (const QString refusal = access::denied(db, user, Enter); !refusal.isEmpty())
            return fail(refusal);
    } catch (const DbError &e) {
        return fail(e.message);
    }
    RecordedFiles file(db);
    if (!file.expect(path))
        return fail(file.failure());
    QStringList changes;
    QList<DroppedOrder> dropped;
    int waiting = 0;
    bool onlyDropped = false; // the file is refused for the orders dropped, lowered or held alone
    const OpResult result = transactPlacing(db, file, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, Enter);
        if (!refusal.isEmpty())
            return fail(refusal);
        QString problem;
        const std::optional<CashAccount> account = payingAccount(db, user, accountId, &problem);
        if (!account)
            return fail(problem);

        const QDateTime now = QDateTime::currentDateTime();
        SepaBatch batch;
        batch.messageId = QStringLiteral("TUVEL-") + now.toString(QStringLiteral("yyyyMMddHHmmss"));
        batch.created = now;
        batch.executionDate = executionDate;
        batch.debtor = SepaParty{CompanyService(db).info().name, account->iban, account->bic};

        waiting = 0;
        changes.clear();
        dropped.clear();
        onlyDropped = false;
        QList<qint64> orderIds;
        for (const ReadyOrder &ready : readyOrders(db, user, &waiting, &changes, &dropped)) {
            // An order made before the payee was kept pays the partner's card, whose IBAN may have been cleared
            // since: a bank refuses a file without it.
            const SepaParty &payee = ready.payee;
            if (!iban::isValid(payee.iban))
                return fail(QStringLiteral("Липсва валиден IBAN на %1. Добавете го в Номенклатури › Контрагенти.")
                                .arg(payee.name));
            batch.payments.append(SepaPayment{QStringLiteral("TUVEL-PO-%1").arg(ready.order.id), payee,
                                              ready.order.amount,
                                              QStringLiteral("Плащане по ф-ра %1").arg(ready.item.number), {}, {}});
            orderIds.append(ready.order.id);
        }
        QList<qint64> budgetIds;
        const QList<BudgetPayment> budget = CashAccountService{db, user}.budgetPayments(true);
        if (!budget.isEmpty()) {
            const CompanyInfo company = CompanyService(db).info();
            for (const BudgetPayment &p : budget) {
                batch.payments.append(SepaPayment{QStringLiteral("TUVEL-BP-%1").arg(p.id), SepaParty{p.payee, p.iban, {}},
                                                  p.amount, p.basis, company.name, company.eik});
                budgetIds.append(p.id);
            }
        }
        if (batch.payments.isEmpty()) {
            if (!changes.isEmpty()) {
                onlyDropped = true;
                return fail(nothingToSend(changes, waiting));
            }
            if (waiting == 0)
                return fail(QStringLiteral("Няма наредени плащания за изпращане. Използвайте „Нареди“ в Задължения."));
            return fail(waitingText(waiting));
        }
        if (!file.write(path, writeSepaCreditTransfer(batch)))
            return fail(QStringLiteral("Файлът %1 не може да бъде записан: %2.").arg(path, file.reason()));

        const QString stamp = QStringLiteral("strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime')");
        for (const qint64 id : orderIds)
            db.exec(QStringLiteral("UPDATE payment_orders SET exported_at = %1 WHERE id = ? AND exported_at IS NULL").arg(stamp),
                    {id});
        for (const qint64 id : budgetIds)
            db.exec(QStringLiteral("UPDATE budget_payments SET exported_at = %1 WHERE id = ? AND exported_at IS NULL").arg(stamp),
                    {id});
        const QString toBudget =
            budgetIds.isEmpty() ? QString() : QStringLiteral(", от тях %1 към бюджета").arg(budgetIds.size());
        writeAudit(db, user,
                   QStringLiteral("Създаден SEPA файл с %1 от сметка %2%3")
                       .arg(countOf(batch.payments.size(), QStringLiteral("плащане"), QStringLiteral("плащания")),
                            iban::format(account->iban), toBudget),
                   QStringLiteral("payment_order"), 0);
        return OpResult{qint64(batch.payments.size()), {}};
    });
    // Orders of items that owe nothing go even when no file is written, or every export would refuse for them. The
    // refusal tells what that write did, or that it failed and the orders stay.
    if (onlyDropped) {
        QStringList saved;
        int stillWaiting = 0;
        const OpResult cleared = transact(db, [&]() -> OpResult {
            if (const QString refusal = access::denied(db, user, Enter); !refusal.isEmpty())
                return fail(refusal);
            saved.clear();
            stillWaiting = 0;
            QList<DroppedOrder> again;
            readyOrders(db, user, &stillWaiting, &saved, &again);
            return OpResult{};
        });
        if (cleared.ok())
            return saved.isEmpty() ? result : fail(nothingToSend(saved, stillWaiting));
        QStringList kept;
        for (const DroppedOrder &order : std::as_const(dropped))
            kept << QStringLiteral("%1 остава, макар че %2.").arg(order.what, order.why);
        return fail(nothingToSend(kept, waiting) + QStringLiteral(" Нищо не е записано. ") + cleared.error);
    }
    if (result.ok() && notes)
        *notes << changes;
    return result;
}

Reconciliation BankService::reconcile(const QString &accountCode, const QDate &asOf) const
{
    Reconciliation r;
    r.accountCode = accountCode;
    // A statement counts while its document stands: the row of one whose draft was deleted, or of one stornoed by
    // the day asked, is left out.
    QSqlQuery q = db.exec(QStringLiteral("SELECT s.statement_ref, s.statement_date, s.closing_cents, "
                                         "COALESCE(s.file_name, ''), d.status, s.document_id "
                                         "FROM bank_statements s JOIN documents d ON d.id = s.document_id "
                                         "WHERE s.account_code = ?1 AND s.statement_date <= ?2 AND ")
                              + reversal::notReversedBy(QStringLiteral("d.id"), QStringLiteral("?2"))
                              + QStringLiteral(" ORDER BY s.statement_date DESC, s.id DESC LIMIT 1"),
                          {accountCode, asOf.isValid() ? isoDate(asOf) : QStringLiteral("9999-12-31")});
    if (!q.next())
        return r;
    r.found = true;
    r.statementRef = q.value(0).toString();
    r.statementDate = QDate::fromString(q.value(1).toString(), Qt::ISODate);
    r.closing = Money{q.value(2).toLongLong()};
    r.fileName = q.value(3).toString();
    r.booked = Ledger(db).balance(accountCode, r.statementDate);
    const std::optional<CashAccount> named = CashAccountService{db, user}.byLedger(accountCode);
    r.uncarried = ClosingService{db, user}.uncarriedBalance(accountCode, named ? named->name : accountCode,
                                                           r.statementDate);
    // The statement's own movements while its document is a draft, and those of the account's earlier statements
    // still in draft: the books have none of them yet.
    r.draft = bankstatement::draftMoves(db, accountCode, r.statementDate);
    return r;
}

} // namespace tuvel
