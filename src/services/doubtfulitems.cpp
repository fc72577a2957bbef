// Ageing of open items, accountable persons, and the impairment and write-off of doubtful items.

#include "receivables.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/datetext.h"
#include "core/cashsets.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/holidays.h"
#include "core/posting.h"
#include "core/sqlvalues.h"
#include "core/statementcache.h"
#include "core/reversals.h"
#include "cashvat.h"
#include "chart.h"
#include "documentparts.h"
#include "documents.h"
#include "postingeffects.h"
#include "statementforms.h"
#include "support.h"

#include <algorithm>
#include <map>

namespace tuvel {

namespace {

Money euroRemainder(const OpenItem &item)
{
    return item.reversed ? Money{} : item.amount - item.paid;
}

Money currencyRemainder(const OpenItem &item)
{
    return item.currency.isEmpty() ? Money{} : item.fxAmount - item.fxPaid;
}

// The kinds of the rows of receivable_impairments.
using impairkind::Expensed;
using impairkind::Impairment;
using impairkind::Reversal;
using impairkind::WrittenOff;

// `setOffPayment`: of a reversal a set-off made, the payment whose part it moved onto the item.
void record(const Database &db, qint64 documentId, const QString &key, const QString &kind, const QString &allowance,
            const QString &income, Money amount, bool taxConditions = false, qint64 setOffPayment = 0)
{
    db.exec(QStringLiteral("INSERT INTO receivable_impairments (document_id, item_key, kind, allowance_code, "
                           "income_code, amount_cents, tax_conditions, set_off_payment_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {documentId, key, kind, textNotNull(allowance), textNotNull(income), amount.cents, taxConditions ? 1 : 0,
             idOrNull(setOffPayment)});
}

bool anyImpairment(const Database &db)
{
    return db.remembered<bool>(QStringLiteral("any impairment"), [&] {
        return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM receivable_impairments)")).toBool();
    });
}

Money heldTotal(const QList<HeldImpairment> &held)
{
    Money total;
    for (const HeldImpairment &h : held)
        total += h.amount;
    return total;
}

// The refusal of an impairment of the amount beside what the receivable already holds: an allowance is never more
// than the remainder it allows for.
QString impairmentRefusal(const OpenItem &item, Money held, Money amount)
{
    const Money rest = euroRemainder(item);
    const Money room = rest - held;
    if (amount.cents > 0 && amount <= room)
        return {};
    if (held.cents <= 0)
        return QStringLiteral("Обезценката е до остатъка по вземането: %1 EUR.").arg(rest.toString());
    return QStringLiteral("Обезценката е до необезценената част на вземането: %1 EUR (от остатъка %2 EUR вече са "
                          "обезценени %3 EUR).")
        .arg(std::max(room, Money{}).toString(), rest.toString(), held.toString());
}

// A write-off of the receivable saved as a draft, other than the document `except`, takes the allowances as they
// stood when it was saved. Of any receivable when the key is empty.
bool writeOffPending(const Database &db, const QString &key, qint64 except = 0)
{
    return db
        .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM receivable_impairments r JOIN documents d ON d.id = "
                               "r.document_id WHERE (COALESCE(?1, '') = '' OR r.item_key = ?1) AND "
                               "r.kind IN (?2, ?3) AND d.status = ?4 AND d.id <> ?5)"),
                {key, WrittenOff, Expensed, docstatus::Draft, except})
        .toBool();
}

// An item is impaired or written off from the day of its document on: before it the claim does not exist.
QString beforeItemRefusal(const OpenItem &item, const QDate &date, const QString &what)
{
    if (!date.isValid() || !item.docDate.isValid() || date >= item.docDate)
        return {};
    return QStringLiteral("%1 по %2 · %3 не може да е с дата %4, преди документа от %5.")
        .arg(what, item.reference(), item.partnerName, dateText(date), dateText(item.docDate));
}

QString writeOffPendingRefusal(const OpenItem &item, const QString &what)
{
    return QStringLiteral("По %1 има отписване в чернова. Осчетоводете го или го изтрийте преди %2.")
        .arg(item.reference(), what);
}

// What changes a receivable while its write-off waits as a draft.
enum class WaitingChange { Payment, SetOff, CreditNote, InvoiceStorno, PaymentStorno };

// What a change of the receivable waiting for its write-off draft is, and the remedy that fits it: of a paid
// receivable the draft goes, as posting it would close the item the payment is for.
QString writeOffWaitsRefusal(const Database &db, const OpenItem &item, WaitingChange change,
                             const QString &reference = {})
{
    const QDate drafted = fromIsoDate(
        db.scalar(QStringLiteral("SELECT MIN(d.doc_date) FROM receivable_impairments r JOIN documents d ON d.id = "
                                 "r.document_id WHERE r.item_key = ? AND r.kind IN (?, ?) AND d.status = ?"),
                  {item.key, WrittenOff, Expensed, docstatus::Draft})
            .toString());
    QString what;
    QString remedy;
    switch (change) {
    case WaitingChange::Payment:
        what = QStringLiteral("Плащането");
        remedy = QStringLiteral("ако вземането е платено, изтрийте черновата; иначе я осчетоводете и махнете "
                                "плащането от документа.");
        break;
    case WaitingChange::SetOff:
        what = QStringLiteral("Прихващането");
        remedy = QStringLiteral("ако вземането се погасява с прихващането, изтрийте черновата; иначе я осчетоводете "
                                "без прихващането.");
        break;
    case WaitingChange::CreditNote:
        what = QStringLiteral("Кредитното известие");
        remedy = QStringLiteral("ако сделката отпада, изтрийте черновата; иначе я осчетоводете без известието.");
        break;
    case WaitingChange::InvoiceStorno:
        what = QStringLiteral("Сторното");
        remedy = QStringLiteral("ако фактурата отпада, изтрийте черновата; иначе я осчетоводете без сторното.");
        break;
    case WaitingChange::PaymentStorno:
        what = QStringLiteral("Сторното на ") + reference;
        remedy = QStringLiteral("изтрийте черновата и след сторното отпишете вземането отново.");
        break;
    }
    return QStringLiteral("%1 по %2 (%3) чака отписването в чернова от %4 („Операции“): %5")
        .arg(what, item.reference(), item.partnerName, dateText(drafted), remedy);
}

QString takenBackNote(const OpenItem &item)
{
    return QStringLiteral("Възстановена обезценка на вземане по %1 · %2").arg(item.reference(), item.partnerName);
}

void addLine(const Database &db, qint64 documentId, int &lineNo, const QString &debit, const QString &credit,
             Money amount, const QString &note, qint64 partnerId)
{
    db.exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents, "
                           "note, partner_id) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {documentId, ++lineNo, debit, credit, amount.cents, note, idOrNull(partnerId)});
}

// Takes back into income what the receivable holds of an allowance, by a line of the document that takes it.
void takeBack(const Database &db, qint64 documentId, int &lineNo, const OpenItem &item, const HeldImpairment &held,
              Money back)
{
    addLine(db, documentId, lineNo, held.allowance, held.income, back, takenBackNote(item), item.partnerId);
    record(db, documentId, item.key, Reversal, held.allowance, held.income, back);
}

// Takes back what the receivable holds past `allowed`, shared among the allowances by what each holds, the last
// taking what the rounding leaves.
void takeBackPast(const Database &db, qint64 documentId, int &lineNo, const OpenItem &item,
                  const QList<HeldImpairment> &held, Money allowed)
{
    const Money total = heldTotal(held);
    const Money excess = total - std::max(allowed, Money{});
    if (excess.cents <= 0)
        return;
    Money shared;
    for (qsizetype i = 0; i < held.size(); ++i) {
        const Money back = i + 1 < held.size() ? Money{mulDivRound(held[i].amount.cents, excess.cents, total.cents)}
                                               : excess - shared;
        shared += back;
        if (back.cents > 0)
            takeBack(db, documentId, lineNo, item, held[i], back);
    }
}

// What the item allows an allowance for: its remainder, nothing once it is reversed or overpaid.
Money allowedFor(const OpenItem &item)
{
    return std::max(euroRemainder(item), Money{});
}

int lastLine(const Database &db, qint64 documentId)
{
    return db.scalar(QStringLiteral("SELECT COALESCE(MAX(line_no), 0) FROM entries WHERE document_id = ?"), {documentId})
        .toInt();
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
    // A storno by reverse entry takes back on the side of what it reverses: no money received or accounted for.
    const reversal::CountedLine line = reversal::countedLine(QStringLiteral("l"));
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT COALESCE(l.employee_id, 0), COALESCE(e.name, ''), "
                       "SUM(CASE WHEN %1 = '422' THEN %3 ELSE 0 END), SUM(CASE WHEN %2 = '422' THEN %3 ELSE 0 END) "
                       "FROM ledger_lines l LEFT JOIN employees e ON e.id = l.employee_id "
                       "WHERE (l.debit_code = '422' OR l.credit_code = '422') AND l.doc_date <= ? "
                       "GROUP BY 1 ORDER BY 1 <> 0, 2, 1")
            .arg(line.debit, line.credit, line.amount),
        {isoDate(asOf)});
    while (q.next())
        result.append(AccountableRow{q.value(0).toLongLong(), q.value(1).toString(), Money{q.value(2).toLongLong()},
                                     Money{q.value(3).toLongLong()}});
    // The openings typed by hand, of a year the books hold no line before, name no employee: they stand on the row
    // without one, a debit as received, a credit as accounted for. A carried opening is the lines before its year;
    // of the years with no line before them only the latest counts, as a close carries an earlier one into it.
    const Money opening{db.scalar(QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM opening_balances "
                                                 "WHERE account_code = '422' AND fiscal_year = (SELECT "
                                                 "MAX(o.fiscal_year) FROM opening_balances o WHERE o.account_code = "
                                                 "'422' AND o.fiscal_year <= ? AND NOT EXISTS (SELECT 1 FROM "
                                                 "ledger_lines l WHERE (l.debit_code = '422' OR l.credit_code = "
                                                 "'422') AND l.doc_date < printf('%04d-01-01', o.fiscal_year)))"),
                                  {asOf.year()})
                            .toLongLong()};
    if (opening.cents == 0)
        return result;
    if (result.isEmpty() || result.first().employeeId != 0)
        result.prepend(AccountableRow{});
    (opening.cents > 0 ? result.first().debit : result.first().credit) += opening.cents > 0 ? opening : -opening;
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
        // What the partner overpaid is owed to it now, by no due date.
        if (late <= 0 || rest.cents < 0)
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
                                    const QString &allowanceAccount, const QString &incomeAccount, bool post) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::SalesEnter);
        if (!refusal.isEmpty())
            return fail(refusal);
        const std::optional<OpenItem> item = SettlementService{db}.item(key);
        if (!item || item->side != SettlementSide::Receivable || !item->unpaid())
            return fail(QStringLiteral("Изберете неплатено вземане."));
        if (const QString early = beforeItemRefusal(*item, date, QStringLiteral("Обезценката")); !early.isEmpty())
            return fail(early);
        if (writeOffPending(db, item->key))
            return fail(writeOffPendingRefusal(*item, QStringLiteral("обезценката")));
        if (const QString past = impairmentRefusal(*item, heldTotal(heldImpairments(item->key)), amount);
            !past.isEmpty())
            return fail(past);
        if (!accountExists(db, expenseAccount, AccountScope::Postable) || !accountExists(db, allowanceAccount, AccountScope::Postable)
            || expenseAccount == allowanceAccount)
            return fail(QStringLiteral("Изберете сметка за разхода и различна сметка за обезценката."));
        if (!accountExists(db, incomeAccount, AccountScope::Postable) || incomeAccount == allowanceAccount)
            return fail(QStringLiteral("Изберете сметката за прихода, в който се възстановява обезценката при плащане."));

        const QString basis =
            QStringLiteral("Обезценка на вземане по %1 · %2").arg(item->reference(), item->partnerName);
        DocumentService documents(db, user, PostingAccounts{});
        documents.guard = rights::entry::Sales;
        const OpResult saved =
            documents.saveLines(memorialOrder(*item, date, basis),
                                {journalLine(expenseAccount, allowanceAccount, amount, basis, item->partnerId)}, post);
        if (saved.ok()) {
            record(db, saved.id, item->key, Impairment, allowanceAccount, incomeAccount, amount);
            if (StatementForms::mapAllowance(db, allowanceAccount))
                writeAudit(db, user,
                           QStringLiteral("Сметка %1 намалява вземанията от клиенти в счетоводния баланс (ред 03210)")
                               .arg(allowanceAccount),
                           QStringLiteral("form_map"), 0);
        }
        return saved;
    });
}

OpResult ReceivablesService::writeOff(const QString &key, const QDate &date, const QString &account, bool post,
                                      bool taxConditions) const
{
    return transact(db, [&]() -> OpResult {
        const std::optional<OpenItem> item = SettlementService{db}.item(key);
        if (!item || !item->unpaid())
            return fail(QStringLiteral("Изберете неплатено вземане или задължение."));
        const bool payable = item->side == SettlementSide::Payable;
        const rights::EntryRights side = payable ? rights::entry::Buy : rights::entry::Sales;
        const QString refusal = access::denied(db, user, side.of(rights::DocumentOp::Post));
        if (!refusal.isEmpty())
            return fail(refusal);
        if (const QString early = beforeItemRefusal(*item, date, QStringLiteral("Отписването")); !early.isEmpty())
            return fail(early);
        const Money rest = euroRemainder(*item);
        // Currency left with no euro against it: the revaluation gives it its euro value first.
        if (rest.cents <= 0)
            return fail(QStringLiteral("По %1 не остава стойност в евро за отписване, а остават %2 %3. Направете "
                                       "първо „Преоценка на валутните позиции“: тя им дава стойност в евро.")
                            .arg(item->reference(), currencyRemainder(*item).toString(), item->currency));
        if (!accountExists(db, account, AccountScope::Postable))
            return fail(payable ? QStringLiteral("Изберете сметката за прихода от отписаното задължение.")
                                : QStringLiteral("Изберете сметката, за чиято сметка се отписва вземането (разход "
                                                 "или обезценка)."));
        if (item->pending.cents > 0)
            return fail(QStringLiteral("По %1 има плащане в чернова. Осчетоводете го или го изтрийте.")
                            .arg(item->reference()));
        if (!payable && taxConditions && date.isValid()) {
            if (const QString early = limitationRefusal(*item, paidDays(db, *item), date); !early.isEmpty())
                return fail(early);
        }

        const QString basis = QStringLiteral("Отписване на %1 по %2 · %3")
                                  .arg(payable ? QStringLiteral("задължение") : QStringLiteral("вземане"),
                                       item->reference(), item->partnerName);
        // Under cash VAT the VAT of what is written off never falls due: it leaves the deferred account.
        const CashVatService cashVat{db, user};
        const Money vat = cashVat.writtenOffVat(item->docId, rest);
        const CashVatRegime regime = vat.cents > 0 ? cashVat.regime() : CashVatRegime{};

        // Each part settles its share of the item by a line of its own: the deferred VAT first, then what is
        // impaired off its allowance accounts, the rest to the chosen account.
        struct Part {
            HeldImpairment held; // the allowance taken, or none
            Money amount;
            QString account;
            bool tax = false;
        };
        QList<Part> parts;
        if (vat.cents > 0)
            parts << Part{{}, vat, payable ? regime.deferredInput : regime.deferredOutput, true};
        Money left = rest - vat;
        // What the allowances hold past what is left without the VAT goes back to income: the VAT's share, or
        // what a revaluation took off the receivable after its impairment.
        QList<Part> past;
        if (!payable) {
            for (const HeldImpairment &held : heldImpairments(item->key)) {
                const Money taken = std::min(held.amount, std::max(left, Money{}));
                if (taken < held.amount)
                    past << Part{held, held.amount - taken, {}, false};
                if (taken.cents <= 0)
                    continue;
                parts << Part{held, taken, held.allowance, false};
                left -= taken;
            }
        }
        if (left.cents > 0) {
            for (const Part &part : std::as_const(parts)) {
                if (part.held.allowance == account)
                    return fail(QStringLiteral("Обезценените %1 EUR се отписват от сметка %2; изберете сметка за "
                                               "разхода за останалите %3 EUR.")
                                    .arg((rest - vat - left).toString(), account, left.toString()));
            }
            parts << Part{{}, left, account, false};
        }

        DocumentInput input = memorialOrder(*item, date, basis);
        QList<EntryLine> lines;
        const Money fxRest = currencyRemainder(*item);
        Money fxLeft = fxRest;
        // The item's book rate: units of its currency for 1 EUR of what is left.
        const Decimal bookRate{mulDivRound(fxRest.cents, 1'000'000, rest.cents)};
        // Settled on the account the item stands on (a sub-account of 411 or 401 included), as its payments are.
        const QString party = SettlementService{db}.accountsOf({*item}).value(item->key);
        for (int i = 0; i < parts.size(); ++i) {
            const Part &part = parts.at(i);
            EntryLine line = payable ? journalLine(party, part.account, part.amount, basis, item->partnerId)
                                     : journalLine(part.account, party, part.amount, basis, item->partnerId);
            SettlementInput settled;
            settled.lineNo = i + 1;
            settled.key = item->key;
            settled.amount = part.amount;
            // The currency remainder shared as the euro one, the last line taking what is left.
            settled.fxAmount = i + 1 == parts.size() ? fxLeft : Money{mulDivRound(fxRest.cents, part.amount.cents,
                                                                                   rest.cents)};
            fxLeft -= settled.fxAmount;
            settled.writeOff = true;
            input.settlements << settled;
            // The partner account's line takes off the currency it settles, as the item's payments do.
            if (!item->currency.isEmpty()) {
                line.currency = item->currency;
                line.fxAmount = settled.fxAmount;
                line.fxRate = bookRate;
            }
            lines << line;
        }
        DocumentService documents(db, user, PostingAccounts{});
        documents.guard = side;
        // Posted by who writes it off, as a payable's is by saveLines.
        documents.postsWithItsSource = true;
        if (payable)
            return documents.saveLines(input, lines, post);
        // The rows first: a write-off settles its item, and its posting must not take it for a payment.
        const OpResult saved = documents.saveLines(input, lines, false);
        if (!saved.ok())
            return saved;
        for (const Part &part : std::as_const(parts)) {
            if (part.tax)
                continue;
            if (part.held.allowance.isEmpty())
                record(db, saved.id, item->key, Expensed, {}, {}, part.amount, taxConditions);
            else
                record(db, saved.id, item->key, WrittenOff, part.held.allowance, part.held.income, part.amount,
                       taxConditions);
        }
        int lineNo = lastLine(db, saved.id);
        for (const Part &part : std::as_const(past))
            takeBack(db, saved.id, lineNo, *item, part.held, part.amount);
        return post ? documents.post(saved.id) : saved;
    });
}

QList<HeldImpairment> ReceivablesService::heldImpairments(const QString &key) const
{
    QList<HeldImpairment> list;
    db.each(QStringLiteral("SELECT r.allowance_code, r.income_code, SUM(CASE WHEN r.kind = ? THEN r.amount_cents "
                           "ELSE -r.amount_cents END) FROM receivable_impairments r JOIN documents d ON d.id = "
                           "r.document_id WHERE r.item_key = ? AND r.kind <> ? AND d.status = ? AND ")
                + reversal::notReversed(QStringLiteral("d.id")) + QStringLiteral(" AND ")
                + reversal::notReversed(QStringLiteral("r.set_off_payment_id"))
                + QStringLiteral(" GROUP BY 1, 2 HAVING SUM(CASE WHEN r.kind = ? THEN r.amount_cents ELSE -r.amount_cents END) > 0 "
                           "ORDER BY 1, 2"),
            {Impairment, key, Expensed, docstatus::Posted, Impairment}, [&](const SqlRow &q) {
                list << HeldImpairment{q.text(0), q.text(1), Money{q.integer(2)}};
            });
    return list;
}

QString ReceivablesService::setOffWaits(const OpenItem &item) const
{
    if (item.side != SettlementSide::Receivable || !writeOffPending(db, item.key) || heldImpairments(item.key).isEmpty())
        return {};
    return writeOffWaitsRefusal(db, item, WaitingChange::SetOff);
}

OpResult ReceivablesService::takeBackWithSetOff(const OpenItem &item, const QList<SetOffPart> &parts,
                                               const QDate &date) const
{
    if (item.side != SettlementSide::Receivable || !anyImpairment(db))
        return {};
    QList<HeldImpairment> held = heldImpairments(item.key);
    // As a payment takes it back: each part's share of what is held, all of it once the remainder is cleared.
    struct Back {
        HeldImpairment held;
        Money amount;
        qint64 payment = 0;
    };
    QList<Back> backs;
    Money remainder = euroRemainder(item);
    for (const SetOffPart &part : parts) {
        if (remainder.cents <= 0 || part.amount.cents <= 0)
            break;
        for (HeldImpairment &h : held) {
            const Money back = part.amount >= remainder
                ? h.amount
                : Money{mulDivRound(h.amount.cents, part.amount.cents, remainder.cents)};
            if (back.cents <= 0)
                continue;
            backs << Back{h, back, part.paymentId};
            h.amount -= back;
        }
        remainder -= part.amount;
    }
    if (backs.isEmpty())
        return {};
    const QString basis = takenBackNote(item) + QStringLiteral(" при прихващане");
    QList<EntryLine> lines;
    for (const Back &b : std::as_const(backs))
        lines << journalLine(b.held.allowance, b.held.income, b.amount, basis, item.partnerId);
    DocumentService documents(db, user, PostingAccounts{});
    documents.guard = rights::EntryRights::only(rights::BankPost);
    // Posted as it is saved: nobody keyed it, so the rule that who entered a document does not post it is not its.
    const OpResult saved = documents.saveLines(memorialOrder(item, date, basis), lines, true);
    if (!saved.ok())
        return saved;
    for (const Back &b : std::as_const(backs))
        record(db, saved.id, item.key, Reversal, b.held.allowance, b.held.income, b.amount, false, b.payment);
    return saved;
}

QList<QDate> ReceivablesService::paidDays(const Database &db, const OpenItem &item)
{
    // The day the money moved of each posted payment no reversal took back; a write-off, a set-off's move of a
    // payment made for another item and money sent back are no payment of the debtor on this one.
    QList<QDate> days;
    db.each(QStringLiteral("SELECT DISTINCT COALESCE(s.paid_on, d.doc_date) FROM settlements s JOIN documents d ON "
                           "d.id = s.payment_doc_id WHERE (s.invoice_doc_id = ?1 OR (?1 = 0 AND s.invoice_doc_id IS "
                           "NULL AND s.open_item_id = ?2)) AND s.write_off = 0 AND s.set_off = 0 AND s.amount_cents "
                           "> 0 AND d.status = ?3 AND d.storno_of IS NULL AND ")
                + reversal::notReversed(QStringLiteral("d.id")) + QStringLiteral(" ORDER BY 1"),
            {item.docId, item.itemId, docstatus::Posted},
            [&](const SqlRow &q) { days << fromIsoDate(q.text(0)); });
    return days;
}

namespace {

// The day a limitation of `years` runs from: the due date (or the date), or the latest payment made while it ran,
// which acknowledged the debt and began it anew (ЗЗД, чл. 116 „а“); one made once it had run revives nothing. Only
// the payments up to `by`, when valid.
// The last day of a limitation of `years` from `from`: the day of the same date, or the working day after it when
// that is a weekend or an official holiday (ЗЗД, чл. 72, ал. 2 и 3).
QDate limitationEnd(const QDate &from, int years)
{
    return holidays::deadline(from.addYears(years), {});
}

QDate limitationStart(const OpenItem &item, const QList<QDate> &paidDays, int years, const QDate &by = {})
{
    QDate from = item.dueDate.isValid() ? item.dueDate : item.docDate;
    if (!from.isValid())
        return {};
    for (const QDate &day : paidDays) {
        if (by.isValid() && day > by)
            break;
        if (day > from && day <= limitationEnd(from, years))
            from = day;
    }
    return from;
}

} // namespace

QDate ReceivablesService::limitationFrom(const OpenItem &item, const QList<QDate> &paidDays)
{
    // The debtor may pay on the due day itself: the five years run from then and end with the day of the same date
    // (28 February for a 29th where the year has none, the working day after a non-working one), so the claim is
    // barred from the day after.
    const QDate from = limitationStart(item, paidDays, 5);
    return from.isValid() ? limitationEnd(from, 5).addDays(1) : QDate();
}

bool ReceivablesService::limitationRun(const OpenItem &item, const QList<QDate> &paidDays, const QDate &date)
{
    const QDate start = limitationStart(item, paidDays, 5, date);
    return start.isValid() && date.isValid() && date >= limitationEnd(start, 5).addDays(1);
}

QDate ReceivablesService::shortestLimitationFrom(const OpenItem &item, const QList<QDate> &paidDays, const QDate &by)
{
    // The three years of periodic payments and of damages and penalties, counted as the five years are.
    const QDate from = limitationStart(item, paidDays, 3, by);
    return from.isValid() ? limitationEnd(from, 3).addDays(1) : QDate();
}

QString ReceivablesService::limitationRefusal(const OpenItem &item, const QList<QDate> &paidDays, const QDate &date)
{
    const QDate start = limitationStart(item, paidDays, 3, date);
    if (!start.isValid())
        return QStringLiteral("По %1 няма падеж и дата, от които да тече давността: вземането се отписва без "
                              "условията на чл. 37 ЗКПО.")
            .arg(item.reference());
    const QDate from = limitationEnd(start, 3).addDays(1);
    if (!date.isValid() || date >= from)
        return {};
    const QDate due = item.dueDate.isValid() ? item.dueDate : item.docDate;
    const QString paid = start != due ? QStringLiteral(", от плащането на %1").arg(dateText(start)) : QString();
    return QStringLiteral("Давността по %1 изтича най-рано на %2 (тригодишната по чл. 111 ЗЗД%3): вземането се "
                          "отписва при условията на чл. 37 ЗКПО от %4, а дотогава — без тях.")
        .arg(item.reference(), dateText(from.addDays(-1)), paid, dateText(from));
}

namespace {

// A payment of an impaired receivable takes back the impairment of what it pays, in its own month: a share of
// what is held as large as the payment's of the remainder, all of it when the payment clears the item. The lines
// go onto the payment itself, so that its reversal takes them back with it.
void reverseImpairments(const PostingContext &context, const Document &doc)
{
    const Database &db = context.database;
    if (context.unsettled || !anyImpairment(db))
        return;
    const SettlementService settlements{db, context.readItems};
    QStringList keys;
    QHash<QString, Money> paid;
    for (const SettlementInput &row : settlements.forDocument(doc.id)) {
        if (!paid.contains(row.key))
            keys << row.key;
        paid[row.key] += row.amount;
    }
    if (keys.isEmpty()
        || db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM receivable_impairments WHERE document_id = ?)"),
                     {doc.id})
               .toBool())
        return;
    const ReceivablesService receivables{db, context.user};
    int lineNo = lastLine(db, doc.id);
    for (const QString &key : std::as_const(keys)) {
        const QList<HeldImpairment> held = receivables.heldImpairments(key);
        if (held.isEmpty())
            continue;
        const std::optional<OpenItem> item = settlements.item(key);
        if (!item || item->side != SettlementSide::Receivable)
            continue;
        const Money remainder = item->amount - item->paid; // before this payment, which is not yet posted
        const Money payment = paid.value(key);
        if (remainder.cents <= 0 || payment.cents <= 0)
            continue;
        for (const HeldImpairment &h : held) {
            const Money back =
                payment >= remainder ? h.amount : Money{mulDivRound(h.amount.cents, payment.cents, remainder.cents)};
            if (back.cents > 0)
                takeBack(db, doc.id, lineNo, *item, h, back);
        }
    }
}

// A write-off saved as a draft took off the allowance what the receivable held then, the rest to the account chosen.
// An impairment posted since, or a storno or payment that changed what is held, would leave the allowance on a
// closed item or take off it what was never booked: the draft is made again.
QString staleAllowance(const PostingContext &context, const Document &doc)
{
    const Database &db = context.database;
    const QString key =
        db.scalar(QStringLiteral("SELECT item_key FROM receivable_impairments WHERE document_id = ? AND kind IN (?, ?) "
                                 "ORDER BY id LIMIT 1"),
                  {doc.id, WrittenOff, Expensed})
            .toString();
    if (key.isEmpty())
        return {};
    // What the draft takes of each allowance: written off, or taken back as past what was left.
    std::map<std::pair<QString, QString>, Money> taken;
    db.each(QStringLiteral("SELECT allowance_code, income_code, SUM(amount_cents) FROM receivable_impairments "
                           "WHERE document_id = ? AND kind IN (?, ?) GROUP BY 1, 2"),
            {doc.id, WrittenOff, Reversal},
            [&](const SqlRow &q) { taken[{q.text(0), q.text(1)}] = Money{q.integer(2)}; });
    std::map<std::pair<QString, QString>, Money> now;
    for (const HeldImpairment &h : ReceivablesService{db, context.user}.heldImpairments(key))
        now[{h.allowance, h.income}] = h.amount;
    for (const auto &entry : now)
        taken.try_emplace(entry.first);
    for (const auto &[pair, amount] : taken) {
        const Money held = now.count(pair) ? now.at(pair) : Money{};
        if (held == amount)
            continue;
        const std::optional<OpenItem> item = SettlementService{db}.item(key);
        return QStringLiteral("След като отписването е записано, обезценката на %1 по сметка %2 се промени: то е "
                              "направено за %3 EUR, а сега тя е %4 EUR. Изтрийте черновата от „Операции“ и направете "
                              "отписването отново, за да вземе сегашната обезценка.")
            .arg(item ? item->reference() : key, pair.first, amount.toString(), held.toString());
    }
    return {};
}

// The first of the receivables (their keys) whose write-off waits as a draft other than the document `except`:
// a change of what they hold of impairments would leave the draft taking the allowance as it no longer stands.
std::optional<OpenItem> writeOffWaiting(const Database &db, const QStringList &keys, qint64 except)
{
    for (const QString &key : keys) {
        if (!writeOffPending(db, key, except))
            continue;
        if (std::optional<OpenItem> item = SettlementService{db}.item(key))
            return item;
    }
    return std::nullopt;
}

void addKey(QStringList &keys, const QString &key)
{
    if (!key.isEmpty() && !keys.contains(key))
        keys << key;
}

// A payment, a set-off or a credit note posted while a write-off of the receivable waits as a draft, when it takes
// back what the receivable holds of impairments (its impairments, which the draft took as they stood, are checked
// as the document's own): the draft is posted or deleted first.
QString changedWhileWriteOffWaits(const PostingContext &context, const Document &doc)
{
    const Database &db = context.database;
    if (!writeOffPending(db, {}, doc.id))
        return {};
    const ReceivablesService receivables{db, context.user};
    QStringList keys;
    const qint64 invoice = documentparts::notedInvoice(doc);
    if (invoice > 0 && doc.typeCode == doctype::CreditNote)
        addKey(keys, QStringLiteral("doc:%1").arg(invoice));
    db.each(QStringLiteral("SELECT DISTINCT item_key FROM receivable_impairments WHERE document_id = ? AND kind = ? "
                           "ORDER BY 1"),
            {doc.id, Reversal}, [&](const SqlRow &q) { addKey(keys, q.text(0)); });
    if (!context.unsettled) {
        const QList<SettlementInput> rows =
            context.settlementRows ? *context.settlementRows : SettlementService{db}.forDocument(doc.id);
        for (const SettlementInput &row : rows)
            addKey(keys, row.key);
    }
    QStringList held;
    for (const QString &key : std::as_const(keys)) {
        if (!receivables.heldImpairments(key).isEmpty())
            held << key;
    }
    const std::optional<OpenItem> item = writeOffWaiting(db, held, doc.id);
    if (!item)
        return {};
    return writeOffWaitsRefusal(db, *item,
                                invoice > 0 ? WaitingChange::CreditNote : WaitingChange::Payment);
}

// A write-off on the tax conditions posted from its draft stands on the date it is posted with, which the draft may
// have been given since it was saved.
QString conditionsTooEarly(const Database &db, const Document &doc)
{
    QString refusal;
    db.each(QStringLiteral("SELECT DISTINCT item_key FROM receivable_impairments WHERE document_id = ? AND kind IN "
                           "(?, ?) AND tax_conditions = 1 ORDER BY 1"),
            {doc.id, WrittenOff, Expensed}, [&](const SqlRow &q) {
                if (!refusal.isEmpty())
                    return;
                if (const std::optional<OpenItem> item = SettlementService{db}.item(q.text(0)))
                    refusal = ReceivablesService::limitationRefusal(*item, ReceivablesService::paidDays(db, *item),
                                                                    doc.date);
            });
    return refusal;
}

// A write-off posted from its draft, of a receivable or a payable, stands on the date it is posted with, which the
// draft may have been given since it was saved: not before its item's document.
QString writeOffBeforeItem(const PostingContext &context, const Document &doc)
{
    if (context.unsettled)
        return {};
    const Database &db = context.database;
    const QList<SettlementInput> rows =
        context.settlementRows ? *context.settlementRows : SettlementService{db}.forDocument(doc.id);
    QStringList keys;
    for (const SettlementInput &row : rows) {
        if (row.writeOff)
            addKey(keys, row.key);
    }
    for (const QString &key : std::as_const(keys)) {
        const std::optional<OpenItem> item = SettlementService{db}.item(key);
        if (const QString early = item ? beforeItemRefusal(*item, doc.date, QStringLiteral("Отписването")) : QString();
            !early.isEmpty())
            return early;
    }
    return {};
}

// An impairment posted from a draft stays within what its receivable does not yet hold, and is not dated before it.
QString impairmentPosting(const PostingContext &context, const Document &doc)
{
    const Database &db = context.database;
    QString refusal = writeOffBeforeItem(context, doc);
    if (!refusal.isEmpty() || !anyImpairment(db))
        return refusal;
    refusal = conditionsTooEarly(db, doc);
    if (!refusal.isEmpty())
        return refusal;
    db.each(QStringLiteral("SELECT item_key, SUM(amount_cents) FROM receivable_impairments WHERE document_id = ? AND "
                           "kind = ? GROUP BY item_key ORDER BY item_key"),
            {doc.id, Impairment}, [&](const SqlRow &q) {
                if (!refusal.isEmpty())
                    return;
                const std::optional<OpenItem> item = SettlementService{db}.item(q.text(0));
                if (!item || !item->unpaid()) {
                    refusal = QStringLiteral("Обезцененото вземане вече е платено, отписано или сторнирано.");
                    return;
                }
                refusal = beforeItemRefusal(*item, doc.date, QStringLiteral("Обезценката"));
                if (!refusal.isEmpty())
                    return;
                if (writeOffPending(db, item->key)) {
                    refusal = writeOffPendingRefusal(*item, QStringLiteral("обезценката"));
                    return;
                }
                const QList<HeldImpairment> held = ReceivablesService{db, context.user}.heldImpairments(item->key);
                refusal = impairmentRefusal(*item, heldTotal(held), Money{q.integer(1)});
            });
    if (refusal.isEmpty())
        refusal = changedWhileWriteOffWaits(context, doc);
    if (refusal.isEmpty())
        refusal = staleAllowance(context, doc);
    return refusal;
}

// The receivable of the invoice and what it holds of impairments; nothing for any other document.
std::optional<OpenItem> impairedItem(const PostingContext &context, qint64 invoiceId, QList<HeldImpairment> &held)
{
    const Database &db = context.database;
    if (!anyImpairment(db))
        return std::nullopt;
    const OpenItem item = SettlementService{db}.invoiceItems(QList<qint64>{invoiceId}).value(invoiceId);
    if (item.key.isEmpty() || item.side != SettlementSide::Receivable)
        return std::nullopt;
    held = ReceivablesService{db, context.user}.heldImpairments(item.key);
    if (held.isEmpty())
        return std::nullopt;
    return item;
}

// The reversal of a document that changed what a receivable holds of impairments, while a write-off of the
// receivable waits as a draft: of an impairment, of a payment or set-off that took one back, of the impaired invoice.
QString reversedWhileWriteOffWaits(const PostingContext &context, const Document &source)
{
    const Database &db = context.database;
    if (!writeOffPending(db, {}))
        return {};
    QStringList keys;
    bool impairment = false;
    db.each(QStringLiteral("SELECT DISTINCT item_key, document_id = ?1 AND kind = ?2 FROM receivable_impairments "
                           "WHERE document_id = ?1 OR set_off_payment_id = ?1 ORDER BY 1"),
            {source.id, Impairment}, [&](const SqlRow &q) {
                addKey(keys, q.text(0));
                impairment = impairment || q.integer(1) != 0;
            });
    QList<HeldImpairment> held;
    if (const std::optional<OpenItem> invoice = impairedItem(context, source.id, held))
        addKey(keys, invoice->key);
    const std::optional<OpenItem> item = writeOffWaiting(db, keys, 0);
    if (!item)
        return {};
    if (impairment)
        return writeOffPendingRefusal(*item, QStringLiteral("сторното на обезценката"));
    if (context.keepPayments)
        return writeOffWaitsRefusal(db, *item, WaitingChange::CreditNote);
    if (item->docId == source.id)
        return writeOffWaitsRefusal(db, *item, WaitingChange::InvoiceStorno);
    return writeOffWaitsRefusal(db, *item, WaitingChange::PaymentStorno, source.reference());
}

// The storno of an impairment stays only while the receivable still holds it: not once a payment, a write-off or a
// credit note has taken from it what the other impairments do not cover.
QString impairmentReversal(const PostingContext &context, const Document &source)
{
    const Database &db = context.database;
    if (!anyImpairment(db))
        return {};
    QString refusal;
    db.each(QStringLiteral("SELECT r.item_key, p.type_code, COALESCE(p.number, '') FROM receivable_impairments r "
                           "JOIN documents p ON p.id = r.set_off_payment_id WHERE r.document_id = ? ORDER BY r.id LIMIT 1"),
            {source.id}, [&](const SqlRow &q) {
                Document payment;
                payment.typeCode = q.text(1);
                payment.number = q.text(2);
                const std::optional<OpenItem> item = SettlementService{db}.item(q.text(0));
                refusal = QStringLiteral("Обезценката по %1 е възстановена при прихващане на плащането %2 и се връща "
                                         "само със сторното на плащането.")
                              .arg(item ? item->reference() : q.text(0), payment.reference());
            });
    if (!refusal.isEmpty())
        return refusal;
    if (const QString waits = reversedWhileWriteOffWaits(context, source); !waits.isEmpty())
        return waits;
    const ReceivablesService receivables{db, context.user};
    db.each(QStringLiteral("SELECT item_key, allowance_code, income_code, SUM(amount_cents) FROM receivable_impairments "
                           "WHERE document_id = ? AND kind = ? GROUP BY 1, 2, 3 ORDER BY 1, 2, 3"),
            {source.id, Impairment}, [&](const SqlRow &q) {
                if (!refusal.isEmpty())
                    return;
                Money held;
                for (const HeldImpairment &h : receivables.heldImpairments(q.text(0))) {
                    if (h.allowance == q.text(1) && h.income == q.text(2))
                        held = h.amount;
                }
                const Money own{q.integer(3)};
                if (held >= own)
                    return;
                const std::optional<OpenItem> item = SettlementService{db}.item(q.text(0));
                refusal = QStringLiteral("От обезценката на вземането по %1 вече е взето с плащане, отписване или "
                                         "кредитно известие: по сметка %2 остават %3 EUR, а сторното е за %4 EUR. "
                                         "Сторнирайте първо тях.")
                              .arg(item ? item->reference() : q.text(0), q.text(1), held.toString(), own.toString());
            });
    return refusal;
}

// A reversal takes back what its source did to the allowances. The storno or the credit note of the whole invoice
// takes its receivable away, and with it what the receivable holds, back to income as a payment of it would. The
// storno of a payment takes back the reversals its set-offs made: the impairment goes back onto the items they
// paid. What a reversal gives back never exceeds what its item still allows for: the rest stays taken back, on the
// reversal itself. The storno of a write-off gives back whole what the write-off took back past the remainder (an
// allowance above a receivable a revaluation lowered): the allowance stands as before the write-off.
void impairmentsWithReversal(const PostingContext &context, qint64 sourceId, qint64 reversalId, const QDate &)
{
    const Database &db = context.database;
    if (!anyImpairment(db))
        return;
    int lineNo = lastLine(db, reversalId);
    QList<HeldImpairment> held;
    if (const std::optional<OpenItem> invoice = impairedItem(context, sourceId, held)) {
        for (const HeldImpairment &h : std::as_const(held))
            takeBack(db, reversalId, lineNo, *invoice, h, h.amount);
        return;
    }
    const SettlementService settlements{db};
    QStringList keys;
    const auto touch = [&](const QString &key) {
        if (!keys.contains(key))
            keys << key;
    };
    db.each(QStringLiteral("SELECT r.item_key, r.allowance_code, r.income_code, SUM(r.amount_cents) "
                           "FROM receivable_impairments r JOIN documents m ON m.id = r.document_id "
                           "WHERE r.set_off_payment_id = ? AND m.status = ? AND ")
                + reversal::notReversed(QStringLiteral("m.id")) + QStringLiteral(" GROUP BY 1, 2, 3 ORDER BY 1, 2, 3"),
            {sourceId, docstatus::Posted}, [&](const SqlRow &q) {
                const std::optional<OpenItem> item = settlements.item(q.text(0));
                const QString note = item ? QStringLiteral("Обезценка на вземане по %1 · %2 отново: сторнирано е "
                                                           "прихванатото по него плащане")
                                                .arg(item->reference(), item->partnerName)
                                          : QString();
                addLine(db, reversalId, lineNo, q.text(2), q.text(1), Money{q.integer(3)}, note,
                        item ? item->partnerId : 0);
                touch(q.text(0));
            });
    db.each(QStringLiteral("SELECT DISTINCT item_key FROM receivable_impairments WHERE document_id = ? ORDER BY 1"),
            {sourceId}, [&](const SqlRow &q) { touch(q.text(0)); });
    for (const SettlementInput &row : settlements.forDocument(sourceId))
        touch(row.key);
    // What a write-off took back of each item past its remainder, which its storno gives back.
    QHash<QString, Money> pastByWriteOff;
    db.each(QStringLiteral("SELECT r.item_key, SUM(r.amount_cents) FROM receivable_impairments r WHERE "
                           "r.document_id = ?1 AND r.kind = ?2 AND EXISTS (SELECT 1 FROM settlements s "
                           "WHERE s.payment_doc_id = ?1 AND s.write_off = 1) GROUP BY 1"),
            {sourceId, Reversal},
            [&](const SqlRow &q) { pastByWriteOff.insert(q.text(0), Money{q.integer(1)}); });
    for (const QString &key : std::as_const(keys)) {
        const QList<HeldImpairment> now = ReceivablesService{db, context.user}.heldImpairments(key);
        if (now.isEmpty())
            continue;
        const std::optional<OpenItem> item = settlements.item(key);
        if (item && item->side == SettlementSide::Receivable)
            takeBackPast(db, reversalId, lineNo, *item, now, allowedFor(*item) + pastByWriteOff.value(key));
    }
}

// A credit note of lines lowers the receivable: what its impairments hold past the remainder left goes back to
// income.
void impairmentsWithNote(const PostingContext &context, const Document &note, qint64 invoiceId)
{
    QList<HeldImpairment> held;
    const std::optional<OpenItem> item = impairedItem(context, invoiceId, held);
    if (!item)
        return;
    const Money lowered = note.vatBase.value_or(Money{}) + note.vatAmount.value_or(Money{}); // negative
    int lineNo = lastLine(context.database, note.id);
    takeBackPast(context.database, note.id, lineNo, *item, held, euroRemainder(*item) + lowered);
}

} // namespace

extern const PostingEffect impairmentEffect;
const PostingEffect impairmentEffect{.check = &impairmentPosting,
                                     .post = &reverseImpairments,
                                     .reversalCheck = &impairmentReversal,
                                     .reverse = &impairmentsWithReversal,
                                     .returnLines = &impairmentsWithNote};

} // namespace tuvel
