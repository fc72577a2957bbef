// Ageing of open items, accountable persons, and the impairment and write-off of doubtful items.

#include "receivables.h"

#include "core/access.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/posting.h"
#include "chart.h"
#include "documents.h"
#include "support.h"

#include <map>

namespace tuvel {

namespace {

bool unpaid(const OpenItem &item)
{
    if (item.reversed)
        return false;
    return item.currency.isEmpty() ? item.paid < item.amount : item.fxPaid < item.fxAmount;
}

Money euroRemainder(const OpenItem &item)
{
    return item.reversed ? Money{} : item.amount - item.paid;
}

Money currencyRemainder(const OpenItem &item)
{
    return item.currency.isEmpty() ? Money{} : item.fxAmount - item.fxPaid;
}

// A memorial order of the item's partner with one journal line noted with the basis.
DocumentInput memorialOrder(const OpenItem &item, const QDate &date, const QString &basis)
{
    DocumentInput input;
    input.typeCode = doctype::Memorial;
    input.date = date;
    input.partnerId = item.partnerId;
    input.basis = basis;
    return input;
}

} // namespace

QList<AccountableRow> ReceivablesService::accountable(const QDate &asOf) const
{
    QList<AccountableRow> result;
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT COALESCE(l.employee_id, 0), COALESCE(e.name, ''), "
                       "SUM(CASE WHEN l.debit_code = '422' THEN l.amount_cents ELSE 0 END), "
                       "SUM(CASE WHEN l.credit_code = '422' THEN l.amount_cents ELSE 0 END) "
                       "FROM ledger_lines l LEFT JOIN employees e ON e.id = l.employee_id "
                       "WHERE (l.debit_code = '422' OR l.credit_code = '422') AND l.doc_date <= ? "
                       "GROUP BY 1 ORDER BY 1 <> 0, 2, 1"),
        {isoDate(asOf)});
    while (q.next())
        result.append(AccountableRow{q.value(0).toLongLong(), q.value(1).toString(), Money{q.value(2).toLongLong()},
                                     Money{q.value(3).toLongLong()}});
    return result;
}

QList<AgeingRow> ReceivablesService::ageing(SettlementSide side, const QDate &asOf) const
{
    std::map<QString, AgeingRow> rows;
    for (const OpenItem &item : SettlementService{db}.items(side, true)) {
        if (item.docDate.isValid() && item.docDate > asOf)
            continue;
        AgeingRow &row = rows[item.partnerName + QLatin1Char('|') + QString::number(item.partnerId)];
        row.partnerId = item.partnerId;
        row.partnerName = item.partnerName;
        ++row.count;
        const Money rest = euroRemainder(item);
        const qint64 late = item.dueDate.isValid() ? item.dueDate.daysTo(asOf) : 0;
        if (late <= 0)
            row.notDue += rest;
        else if (late <= 30)
            row.upTo30 += rest;
        else if (late <= 60)
            row.upTo60 += rest;
        else if (late <= 90)
            row.upTo90 += rest;
        else
            row.over90 += rest;
    }
    QList<AgeingRow> result;
    for (const auto &entry : rows)
        result.append(entry.second);
    return result;
}

OpResult ReceivablesService::impair(const QString &key, Money amount, const QDate &date, const QString &expenseAccount,
                                    const QString &allowanceAccount, bool post) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::SalesEnter);
        if (!refusal.isEmpty())
            return fail(refusal);
        const std::optional<OpenItem> item = SettlementService{db}.item(key);
        if (!item || item->side != SettlementSide::Receivable || !unpaid(*item))
            return fail(QStringLiteral("Изберете неплатено вземане."));
        const Money rest = euroRemainder(*item);
        if (amount.cents <= 0 || amount > rest)
            return fail(QStringLiteral("Обезценката е до остатъка по вземането: %1 EUR.").arg(rest.toString()));
        if (!accountExists(db, expenseAccount, true) || !accountExists(db, allowanceAccount, true)
            || expenseAccount == allowanceAccount)
            return fail(QStringLiteral("Изберете сметка за разхода и различна сметка за обезценката."));

        const QString basis =
            QStringLiteral("Обезценка на вземане по %1 · %2").arg(item->reference(), item->partnerName);
        DocumentService documents(db, user, PostingAccounts{});
        documents.guard = rights::entry::Sales;
        return documents.saveLines(memorialOrder(*item, date, basis),
                                   {journalLine(expenseAccount, allowanceAccount, amount, basis, item->partnerId)},
                                   post);
    });
}

OpResult ReceivablesService::writeOff(const QString &key, const QDate &date, const QString &account, bool post) const
{
    return transact(db, [&]() -> OpResult {
        const std::optional<OpenItem> item = SettlementService{db}.item(key);
        if (!item || !unpaid(*item))
            return fail(QStringLiteral("Изберете неплатено вземане или задължение."));
        const bool payable = item->side == SettlementSide::Payable;
        const rights::EntryRights side = payable ? rights::entry::Buy : rights::entry::Sales;
        const QString refusal = access::denied(db, user, side.of(rights::DocumentOp::Post));
        if (!refusal.isEmpty())
            return fail(refusal);
        if (!accountExists(db, account, true))
            return fail(payable ? QStringLiteral("Изберете сметката за прихода от отписаното задължение.")
                                : QStringLiteral("Изберете сметката, за чиято сметка се отписва вземането (разход "
                                                 "или обезценка)."));
        if (item->pending.cents > 0)
            return fail(QStringLiteral("По %1 има плащане в чернова. Осчетоводете го или го изтрийте.")
                            .arg(item->reference()));

        const QString basis = QStringLiteral("Отписване на %1 по %2 · %3")
                                  .arg(payable ? QStringLiteral("задължение") : QStringLiteral("вземане"),
                                       item->reference(), item->partnerName);
        const Money rest = euroRemainder(*item);
        DocumentInput input = memorialOrder(*item, date, basis);
        SettlementInput settled;
        settled.lineNo = 1;
        settled.key = item->key;
        settled.amount = rest;
        settled.fxAmount = currencyRemainder(*item);
        input.settlements = {settled};
        const EntryLine line = payable ? journalLine(QStringLiteral("401"), account, rest, basis, item->partnerId)
                                       : journalLine(account, QStringLiteral("411"), rest, basis, item->partnerId);
        DocumentService documents(db, user, PostingAccounts{});
        documents.guard = side;
        return documents.saveLines(input, {line}, post);
    });
}

} // namespace tuvel
