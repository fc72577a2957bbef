#include "settlements.h"
#include "settlementsql.h"

#include "core/cashsets.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/posting.h"
#include "core/reversals.h"
#include "core/sqlvalues.h"
#include "core/statementcache.h"

#include <QMap>
#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace tuvel {

using settlementsql::Effective;
using settlementsql::keyOf;

namespace {

// The items a payment's rows settle, each read once.
using ItemsOf = QHash<QString, std::optional<OpenItem>>;

const std::optional<OpenItem> &itemOf(const SettlementService &service, ItemsOf &items, const QString &key)
{
    auto it = items.find(key);
    if (it == items.end())
        it = items.insert(key, service.item(key));
    return *it;
}

// The refusal of sending back more of the item than payments of bank documents paid on it.
QString returnRefusal(Money amount, const OpenItem &item, Money paid)
{
    return QStringLiteral("Сумата %1 е по-голяма от платеното по банка по %2 (%3).")
        .arg(amount.toString(), item.reference(), paid.toString());
}

// Replaces the rows of a draft payment (a `fresh` one has none yet), reading each item once: the draft rows written
// meanwhile change only what an item has pending, which no check here looks at. Gives the rows as stored, in the
// order `SettlementService::forDocument` reads them back.
QList<SettlementInput> writeRows(const SettlementService &service, qint64 paymentDocId,
                                 const QList<SettlementInput> &inputs, ItemsOf &items, bool fresh = false)
{
    const Database &db = service.db;
    QList<SettlementInput> written;
    written.reserve(inputs.size());
    if (!fresh)
        db.exec(QStringLiteral("DELETE FROM settlements WHERE payment_doc_id = ?"), {paymentDocId});
    // What the rows other than payments sent back settle on each item, signed as stored: a payment sent back may
    // also take back what this document pays on the item.
    QHash<QString, Money> others;
    for (const SettlementInput &input : inputs) {
        if (input.returned)
            continue;
        const std::optional<OpenItem> &found = itemOf(service, items, input.key);
        if (found)
            others[input.key] += input.setOffOn.isValid() || !found->overpaid() ? input.amount : -input.amount;
    }
    QHash<QString, Money> sentBack;
    for (const SettlementInput &input : inputs) {
        const std::optional<OpenItem> &found = itemOf(service, items, input.key);
        if (!found)
            throw DbError(QStringLiteral("Фактурата за плащане не е намерена."));
        const OpenItem &it = *found;
        if (input.setOffOn.isValid()) {
            db.exec(QStringLiteral("INSERT INTO settlements (payment_doc_id, line_no, invoice_doc_id, open_item_id, "
                                   "amount_cents, set_off, paid_on, set_off_on) VALUES (?, ?, ?, ?, ?, 1, ?, ?)"),
                    {paymentDocId, input.lineNo, idOrNull(it.docId), idOrNull(it.itemId), input.amount.cents,
                     input.paidOn.isValid() ? QVariant(isoDate(input.paidOn)) : QVariant(), isoDate(input.setOffOn)});
            SettlementInput row = input;
            row.key = keyOf(it.docId, it.itemId);
            written.append(row);
            continue;
        }
        if (input.amount.cents < 1)
            throw DbError(QStringLiteral("Сумата на плащането трябва да е положителна."));
        // Drafts, this one included, do not lower what is left to pay. What the partner paid above the item is
        // given back, and so is a payment sent back: the row lowers what the item has paid.
        const bool returned = input.returned;
        const bool back = it.overpaid() || returned;
        const bool inCurrency = !it.currency.isEmpty();
        const Money remaining = it.reversed ? Money{} : it.amount - it.paid;
        if (returned) {
            if (const QString problem = service.returnProblem(it); !problem.isEmpty())
                throw DbError(problem);
            const Money paid = std::max(service.paidByBank(it) + others.value(input.key), Money{});
            sentBack[input.key] += input.amount;
            if (sentBack.value(input.key) > paid)
                throw DbError(returnRefusal(sentBack.value(input.key), it, paid));
        } else if (back && !inCurrency && input.amount > -remaining) {
            throw DbError(QStringLiteral("Сумата %1 е по-голяма от надплатеното по %2 (%3).")
                              .arg(input.amount.toString(), it.reference(), (-remaining).toString()));
        }
        // A statement's movement above the remainder pays it all: the excess is the partner's credit on the item.
        const bool excess =
            input.excess && !back && !inCurrency && !it.reversed && (remaining.cents > 0 || it.paymentCredit());
        if (!back && !excess && (it.reversed || input.amount > remaining)) {
            throw DbError(QStringLiteral("Сумата %1 е по-голяма от остатъка по %2 (%3).")
                              .arg(input.amount.toString(), it.reference(), remaining.toString()));
        }
        if (inCurrency) {
            if (input.fxAmount.cents < 1) {
                throw DbError(QStringLiteral("%1 е във валута (%2). Платете я с „Плащане във валута“ от списъка на "
                                             "вземанията или задълженията.")
                                  .arg(it.reference(), it.currency));
            }
            const Money fxRemaining = it.fxAmount - it.fxPaid;
            if (back ? input.fxAmount > -fxRemaining : input.fxAmount > fxRemaining) {
                throw DbError(QStringLiteral("Сумата %1 %2 е по-голяма от %5 по %3 (%4 %2).")
                                  .arg(input.fxAmount.toString(), it.currency, it.reference(),
                                       (back ? -fxRemaining : fxRemaining).toString(),
                                       back ? QStringLiteral("надплатеното") : QStringLiteral("остатъка")));
            }
        }
        const Money amount = back ? -input.amount : input.amount;
        const Money fxAmount = !inCurrency ? Money{} : back ? -input.fxAmount : input.fxAmount;
        // A row below zero marked excess is a payment sent back.
        db.exec(QStringLiteral("INSERT INTO settlements (payment_doc_id, line_no, invoice_doc_id, open_item_id, "
                               "amount_cents, fx_amount_cents, excess, write_off, paid_on) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {paymentDocId, input.lineNo, idOrNull(it.docId), idOrNull(it.itemId), amount.cents,
                 inCurrency ? QVariant(fxAmount.cents) : QVariant(), excess || returned ? 1 : 0,
                 input.writeOff ? 1 : 0, input.paidOn.isValid() ? QVariant(isoDate(input.paidOn)) : QVariant()});
        written.append({input.lineNo, keyOf(it.docId, it.itemId), amount, fxAmount, excess || returned,
                        input.writeOff, input.paidOn, {}, returned});
    }
    // By line, each line's rows in the order written (their ids).
    std::stable_sort(written.begin(), written.end(),
                     [](const SettlementInput &a, const SettlementInput &b) { return a.lineNo < b.lineNo; });
    return written;
}

} // namespace

void SettlementService::replaceForDraft(qint64 paymentDocId, const QList<SettlementInput> &inputs) const
{
    ItemsOf items;
    writeRows(*this, paymentDocId, inputs, items);
}

namespace {

// What a line of a payment settled in the end on an item.
struct Row {
    qint32 lineNo;
    qint64 invoice, item, cents, fxCents;
    bool excess, writeOff;
    QDate paidOn; // the day the line's money moved, no later than the copy's date
};

// A part of a set-off on one item, as its rows of one line and day add up: below zero what it moved off the item.
struct LaterSetOff {
    qint32 lineNo;
    qint64 invoice, item, cents;
    QDate paidOn, day;
};

// The set-offs of the payment made after `date`, by line and day, that a copy of it dated `date` keeps as set-offs:
// each item they move off is one of the payment's credits, which the copy makes again, or a euro item the line
// pays on, which can take what the line paid on it before them; each item they move onto keeps a payment of the
// line at least as large and is, as now read, a euro item neither reversed nor overpaid with all of that payment
// left to pay. A set-off that cannot is copied with the rest of what the line settled in the end.
QList<LaterSetOff> laterSetOffs(const SettlementService &service, qint64 sourceDocId, const QDate &date,
                                const QList<Row> &rows)
{
    QList<LaterSetOff> parts;
    service.db.each(QStringLiteral("SELECT line_no, COALESCE(invoice_doc_id, 0), COALESCE(open_item_id, 0), "
                                   "SUM(amount_cents), MIN(MAX(paid_on), ?2), set_off_on FROM settlements "
                                   "WHERE payment_doc_id = ?1 AND set_off = 1 AND set_off_on > ?2 GROUP BY 1, 2, 3, 6 "
                                   "HAVING SUM(amount_cents) <> 0 ORDER BY 6, 1, MIN(id)"),
                    {sourceDocId, isoDate(date)}, [&](const SqlRow &q) {
                        parts.append({qint32(q.integer(0)), q.integer(1), q.integer(2), q.integer(3),
                                      fromIsoDate(q.text(4)), fromIsoDate(q.text(5))});
                    });
    QSet<qint64> credits;
    service.db.each(QStringLiteral("SELECT id FROM open_items WHERE payment_doc_id = ?"), {sourceDocId},
                    [&](const SqlRow &q) { credits.insert(q.integer(0)); });
    const auto kept = [&](const LaterSetOff &part) {
        const auto row = std::find_if(rows.cbegin(), rows.cend(), [&](const Row &r) {
            return r.lineNo == part.lineNo && r.invoice == part.invoice && r.item == part.item;
        });
        const qint64 paid = row == rows.cend() ? 0 : row->cents;
        if (row != rows.cend() && row->fxCents != 0)
            return false;
        const std::optional<OpenItem> item = service.item(keyOf(part.invoice, part.item));
        // The copy pays the item all the line paid on it, the set-off's part on the set-off's day.
        if (part.cents > 0) {
            return item && paid >= part.cents && !item->reversed && !item->overpaid() && item->currency.isEmpty()
                && paid <= (item->amount - item->paid).cents;
        }
        if (part.invoice == 0 && credits.contains(part.item))
            return paid >= 0;
        return item && paid > 0 && !item->reversed && !item->overpaid() && item->currency.isEmpty()
            && (row->excess || paid - part.cents <= (item->amount - item->paid).cents);
    };
    // A line's set-offs of one day are kept together or not at all: they move one sum between its items.
    QList<LaterSetOff> result;
    for (qsizetype from = 0; from < parts.size();) {
        qsizetype to = from;
        bool all = true;
        for (; to < parts.size() && parts[to].lineNo == parts[from].lineNo && parts[to].day == parts[from].day; ++to)
            all = all && kept(parts[to]);
        if (all)
            result.append(parts.mid(from, to - from));
        from = to;
    }
    return result;
}

} // namespace

void SettlementService::copyForDraft(qint64 sourceDocId, qint64 copyDocId, const QDate &date) const
{
    // What each line of the source settled in the end on each item, its set-offs included: a set-off moved part of
    // the line from the item it overpaid onto another item, and went with the source's storno.
    QList<Row> rows;
    db.each(QStringLiteral("SELECT line_no, COALESCE(invoice_doc_id, 0), COALESCE(open_item_id, 0), SUM(amount_cents), "
                           "SUM(COALESCE(fx_amount_cents, 0)), MAX(excess * (1 - set_off)), MAX(write_off), "
                           "MIN(MAX(paid_on), ?2) FROM settlements WHERE payment_doc_id = ?1 GROUP BY 1, 2, 3 "
                           "HAVING SUM(amount_cents) <> 0 OR SUM(COALESCE(fx_amount_cents, 0)) <> 0 ORDER BY MIN(id)"),
            {sourceDocId, isoDate(date)}, [&](const SqlRow &q) {
                rows.append({qint32(q.integer(0)), q.integer(1), q.integer(2), q.integer(3), q.integer(4),
                             q.integer(5) != 0, q.integer(6) != 0, fromIsoDate(q.text(7))});
            });
    const QList<LaterSetOff> later = laterSetOffs(*this, sourceDocId, date, rows);
    // The partner's credits the source's movements left are made again, as the statement import makes them: an
    // item of what the copy's line pays on it, tied to the copy once its rows stand. A credit set off whole is none.
    // A take-back's names the refund it takes back: of the source's own lines, the copy's.
    QHash<qint64, qint64> credits;
    db.each(QStringLiteral("SELECT id, partner_id, account_code, CASE WHEN takes_back_doc_id = ?1 THEN ?2 ELSE "
                           "takes_back_doc_id END, takes_back_line_no FROM open_items WHERE payment_doc_id = ?1 "
                           "ORDER BY id"),
            {sourceDocId, copyDocId}, [&](const SqlRow &q) {
                const qint64 source = q.integer(0);
                qint64 cents = 0;
                for (const Row &row : std::as_const(rows))
                    cents += row.item == source ? row.cents : 0;
                // What a later set-off moves off it, the copy's line pays on it first.
                for (const LaterSetOff &part : later)
                    cents -= part.item == source && part.cents < 0 ? part.cents : 0;
                if (cents <= 0)
                    return;
                const QVariant none{QMetaType(QMetaType::LongLong)};
                credits.insert(source, db.exec(QStringLiteral("INSERT INTO open_items (partner_id, account_code, "
                                                              "number, doc_date, amount_cents, takes_back_doc_id, "
                                                              "takes_back_line_no) VALUES (?, ?, '', ?, ?, ?, ?)"),
                                               {q.integer(1), q.text(2), isoDate(date), cents,
                                                q.isNull(3) ? none : QVariant(q.integer(3)),
                                                q.isNull(4) ? none : QVariant(q.integer(4))})
                                           .lastInsertId()
                                           .toLongLong());
            });
    // Each row keeps its way: one that gave back what the partner overpaid gives it back again, one that paid pays
    // again. A row the item's state now turns the other way is refused.
    ItemsOf items;
    QList<SettlementInput> inputs;
    for (const Row &row : std::as_const(rows)) {
        const QString key = keyOf(row.invoice, credits.value(row.item, row.item));
        const std::optional<OpenItem> &found = itemOf(*this, items, key);
        if (!found)
            throw DbError(QStringLiteral("Фактурата за плащане не е намерена."));
        const OpenItem &it = *found;
        const bool inCurrency = !it.currency.isEmpty();
        const QString currency = inCurrency ? it.currency : QStringLiteral("EUR");
        const Money shown{std::abs(inCurrency && row.fxCents != 0 ? row.fxCents : row.cents)};
        const Money rest = inCurrency ? it.fxAmount - it.fxPaid : it.amount - it.paid;
        const bool back = (row.cents != 0 ? row.cents : row.fxCents) < 0;
        // A payment sent back is sent back again, as the bank documents' payments now allow.
        const bool returned = back && row.excess;
        if (back && !it.overpaid() && !returned) {
            throw DbError(
                it.reversed
                    ? QStringLiteral("Ред %1 връща %2 %3, надплатени по %4, а %4 е сторнирана или кредитирана изцяло.")
                          .arg(QString::number(row.lineNo), shown.toString(), currency, it.reference())
                    : QStringLiteral("Ред %1 връща %2 %3, надплатени по %4, а по %4 вече няма надплатено: остават "
                                     "%5 %3 за плащане.")
                          .arg(QString::number(row.lineNo), shown.toString(), currency, it.reference(),
                               rest.toString()));
        }
        if (!back && it.overpaid()) {
            throw DbError(QStringLiteral("Ред %1 плаща %2 %3 по %4, а по %4 вече е надплатено %5 %3.")
                              .arg(QString::number(row.lineNo), shown.toString(), currency, it.reference(),
                                   (-rest).toString()));
        }
        inputs.append({row.lineNo, key, Money{std::abs(row.cents)}, Money{std::abs(row.fxCents)},
                       row.excess && !back, row.writeOff, row.paidOn, {}, returned});
    }
    // A set-off made after the copy's date keeps its day: the line pays the item it moved off what it moves, the
    // item it moved onto as much less, and the set-off's rows move it on their day.
    for (const LaterSetOff &part : later) {
        const QString key = keyOf(part.invoice, credits.value(part.item, part.item));
        const auto own = std::find_if(inputs.begin(), inputs.end(), [&](const SettlementInput &input) {
            return !input.setOffOn.isValid() && input.lineNo == part.lineNo && input.key == key;
        });
        // Else it is one of the credits, which the copy's line pays as the statement import does.
        if (own != inputs.end())
            own->amount -= Money{part.cents};
        else
            inputs.append({part.lineNo, key, Money{-part.cents}, Money{}, true, false, part.paidOn});
    }
    inputs.removeIf([](const SettlementInput &input) { return input.amount.cents == 0; });
    for (const LaterSetOff &part : later) {
        inputs.append({part.lineNo, keyOf(part.invoice, credits.value(part.item, part.item)), Money{part.cents},
                       Money{}, false, false, part.paidOn, part.day});
    }
    writeRows(*this, copyDocId, inputs, items, true);
    for (const qint64 id : std::as_const(credits))
        db.exec(QStringLiteral("UPDATE open_items SET payment_doc_id = ? WHERE id = ?"), {copyDocId, id});
}

namespace {

bool isEuro(const QString &currency)
{
    return currency.isEmpty() || currency == QLatin1String("EUR");
}

// The accounts the items stand on, by key: an opening item's own, or the partner account its invoice posted to
// first (else 411 or 401); the invoices' accounts in one statement per side.
QHash<QString, QString> itemAccounts(const Database &db, const QList<OpenItem> &items)
{
    QHash<QString, QString> accounts;
    QHash<qint64, QString> receivableKeys;
    QHash<qint64, QString> payableKeys;
    for (const OpenItem &item : items) {
        const bool receivable = item.side == SettlementSide::Receivable;
        if (item.account) {
            accounts.insert(item.key, *item.account);
            continue;
        }
        if (item.itemId > 0) {
            accounts.insert(item.key, db.scalar(QStringLiteral("SELECT account_code FROM open_items WHERE id = ?"),
                                                {item.itemId})
                                          .toString());
            continue;
        }
        accounts.insert(item.key, receivable ? QStringLiteral("411") : QStringLiteral("401"));
        (receivable ? receivableKeys : payableKeys).insert(item.docId, item.key);
    }
    for (const bool receivable : {true, false}) {
        const QHash<qint64, QString> &keys = receivable ? receivableKeys : payableKeys;
        if (keys.isEmpty())
            continue;
        QStringList ids;
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            ids << QString::number(it.key());
        const QString ofDocuments = QStringLiteral("[") + ids.join(QLatin1Char(',')) + QLatin1Char(']');
        // The first line of each invoice on a partner account: the lowest line number of the document.
        const QString sql = receivable
            ? QStringLiteral("SELECT document_id, debit_code, MIN(line_no) FROM entries WHERE document_id IN "
                             "(SELECT value FROM json_each(?)) AND substr(debit_code, 1, 2) = '41' GROUP BY document_id")
            : QStringLiteral("SELECT document_id, credit_code, MIN(line_no) FROM entries WHERE document_id IN "
                             "(SELECT value FROM json_each(?)) AND substr(credit_code, 1, 2) = '40' GROUP BY document_id");
        db.each(sql, {ofDocuments}, [&](const SqlRow &q) {
            const auto key = keys.constFind(q.integer(0));
            if (key != keys.constEnd())
                accounts.insert(*key, q.text(1));
        });
    }
    return accounts;
}

// Empty, or why the journal line cannot pay the item at all, or give back what the partner overpaid on it (`back`).
QString lineRefusal(const Document &payment, qint32 lineNo, const OpenItem &item, const QString &account, bool back)
{
    const EntryLine &line = payment.lines.at(lineNo - 1);
    if (back && item.side == SettlementSide::Receivable && line.debit != account) {
        return QStringLiteral("Ред %1 не връща надплатеното по %2: връщането на клиента дебитира сметка %3, а редът "
                              "е Дт %4 Кт %5.")
            .arg(QString::number(lineNo), item.reference(), account, line.debit, line.credit);
    }
    if (back && item.side == SettlementSide::Payable && line.credit != account) {
        return QStringLiteral("Ред %1 не връща надплатеното по %2: връщането от доставчика кредитира сметка %3, а "
                              "редът е Дт %4 Кт %5.")
            .arg(QString::number(lineNo), item.reference(), account, line.debit, line.credit);
    }
    if (!back && item.side == SettlementSide::Receivable && line.credit != account) {
        return QStringLiteral("Ред %1 не плаща вземането по %2: плащането от клиента кредитира сметка %3, а редът "
                              "е Дт %4 Кт %5.")
            .arg(QString::number(lineNo), item.reference(), account, line.debit, line.credit);
    }
    if (!back && item.side == SettlementSide::Payable && line.debit != account) {
        return QStringLiteral("Ред %1 не плаща задължението по %2: плащането към доставчика дебитира сметка %3, а "
                              "редът е Дт %4 Кт %5.")
            .arg(QString::number(lineNo), item.reference(), account, line.debit, line.credit);
    }
    const qint64 partner = line.partnerId > 0 ? line.partnerId : payment.partnerId;
    if (item.partnerId > 0 && partner != item.partnerId) {
        return QStringLiteral("Ред %1 е на друг контрагент, а %2 е на %3.")
            .arg(QString::number(lineNo), item.reference(), item.partnerName);
    }
    const bool lineEuro = isEuro(line.currency);
    if (lineEuro != item.currency.isEmpty() || (!lineEuro && line.currency != item.currency)) {
        const QString euro = QStringLiteral("евро");
        return QStringLiteral("Ред %1 е в %2, а %3 е в %4.")
            .arg(QString::number(lineNo), lineEuro ? euro : line.currency, item.reference(),
                 item.currency.isEmpty() ? euro : item.currency);
    }
    return {};
}

// What the rows of one line or one item add up to.
struct Settled {
    Money amount;
    Money fxAmount;
};

QString lineProblemOf(const SettlementService &service, const Document &payment,
                      const QList<SettlementInput> &rows, ItemsOf &items);

// A payment in a currency closes the item's value in euro as it stands when it is posted, its share of it when it
// pays part. A draft saved before a revaluation of the item was posted (or reversed), or before another payment, a
// note or a storno changed the item, keeps the value of before, and the difference would stay on an item settled
// in its currency. `remaining` and `fxRemaining` are what other posted
// payments left, `sum` what the draft's rows pay of it.
QString staleBookValue(const SettlementService &service, const OpenItem &item, const Settled &sum, Money remaining,
                       Money fxRemaining, bool writeOff)
{
    if (item.currency.isEmpty() || sum.fxAmount.cents <= 0 || fxRemaining.cents <= 0)
        return {};
    const Money book = bookValueOf(remaining, sum.fxAmount, fxRemaining);
    if (book == sum.amount
        || !service.db
                .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM fx_revaluations v JOIN documents d "
                                       "ON d.id = v.document_id WHERE v.item_key = ? AND d.status = ?)"),
                        {item.key, docstatus::Posted})
                .toBool())
        return {};
    const QString what = writeOff ? QStringLiteral("отписването") : QStringLiteral("плащането");
    // The revaluation is what changed when the draft closes the share of the value without the standing ones.
    const Money revalued{service.db
                             .scalar(QStringLiteral("SELECT COALESCE(SUM(v.amount_cents), 0) FROM fx_revaluations v "
                                                    "JOIN documents d ON d.id = v.document_id WHERE v.item_key = ? "
                                                    "AND d.status = ? AND ")
                                         + reversal::notReversed(QStringLiteral("d.id")),
                                     {item.key, docstatus::Posted})
                             .toLongLong()};
    if (bookValueOf(remaining - revalued, sum.fxAmount, fxRemaining) == sum.amount)
        return QStringLiteral("Преоценката на %1 се промени, след като %2 е записано: за %3 %4 то закрива %5 EUR, а "
                              "по преоценената стойност те са %6 EUR. Изтрийте черновата от „Операции“ и направете %2 "
                              "отново, за да вземе преоценената стойност.")
            .arg(item.reference(), what, sum.fxAmount.toString(), item.currency, sum.amount.toString(),
                 book.toString());
    return QStringLiteral("След като %2 е записано, %1 се промени (плащане, известие, сторно или преоценка): за %3 %4 "
                          "то закрива %5 EUR, а сега те са %6 EUR. Изтрийте черновата от „Операции“ и направете %2 "
                          "отново, за да вземе сегашната стойност.")
        .arg(item.reference(), what, sum.fxAmount.toString(), item.currency, sum.amount.toString(), book.toString());
}

// A payment in a currency dated by the day of a posted revaluation of its item, entered after it: the revaluation
// took the part it pays as open on its day and revalued it, a difference the payment's own one counts again.
QString revaluedByPayment(const SettlementService &service, const OpenItem &item, const Document &payment,
                          bool writeOff)
{
    if (item.currency.isEmpty() || !payment.date.isValid())
        return {};
    QSqlQuery q = service.db.exec(
        QStringLiteral("SELECT d.type_code, COALESCE(d.number, ''), d.doc_date FROM fx_revaluations v JOIN documents d "
                       "ON d.id = v.document_id WHERE v.item_key = ? AND d.status = ? AND d.doc_date >= ? AND ")
            + reversal::notReversed(QStringLiteral("d.id"))
            + QStringLiteral(" ORDER BY d.doc_date DESC, d.posting_seq DESC LIMIT 1"),
        {item.key, docstatus::Posted, isoDate(payment.date)});
    if (!q.next())
        return {};
    Document revaluation;
    revaluation.typeCode = q.value(0).toString();
    revaluation.number = q.value(1).toString();
    const QString what = writeOff ? QStringLiteral("отписването") : QStringLiteral("плащането");
    return QStringLiteral("%1 е преоценена към %2 с %3, която не отчита %4 от %5. Сторнирайте първо преоценката, "
                          "осчетоводете %4 и преоценете отново.")
        .arg(item.reference(), dateText(fromIsoDate(q.value(2).toString())), revaluation.reference(), what,
             dateText(payment.date));
}

} // namespace

Money bookValueOf(Money euroLeft, Money fxPaid, Money fxLeft)
{
    return fxPaid == fxLeft ? euroLeft : Money{mulDivRound(euroLeft.cents, fxPaid.cents, fxLeft.cents)};
}

QList<SettlementInput> SettlementService::replaceForDraft(const Document &payment,
                                                         const QList<SettlementInput> &inputs, bool fresh) const
{
    // The line check looks at no item's pending sum either: the items read for the rows serve it.
    ItemsOf items;
    QList<SettlementInput> written = writeRows(*this, payment.id, inputs, items, fresh);
    const QString refusal = lineProblemOf(*this, payment, written, items);
    if (!refusal.isEmpty())
        throw DbError(refusal);
    return written;
}

namespace {

QString lineProblemOf(const SettlementService &service, const Document &payment,
                      const QList<SettlementInput> &rows, ItemsOf &items)
{
    QMap<qint32, Settled> byLine;
    QMap<qint32, QString> currencyOf;
    // The items of the rows up to the first that is refused, and the accounts they stand on.
    QList<OpenItem> reached;
    for (const SettlementInput &row : rows) {
        if (row.lineNo < 1 || row.lineNo > payment.lines.size())
            break;
        const std::optional<OpenItem> &item = itemOf(service, items, row.key);
        if (!item)
            break;
        reached.append(*item);
    }
    const QHash<QString, QString> accounts = itemAccounts(service.db, reached);
    for (const SettlementInput &row : rows) {
        if (row.lineNo < 1 || row.lineNo > payment.lines.size())
            return QStringLiteral("Плащането сочи несъществуващ ред %1.").arg(row.lineNo);
        if (row.setOffOn.isValid())
            continue;
        const std::optional<OpenItem> &found = itemOf(service, items, row.key);
        if (!found)
            return QStringLiteral("Фактурата за плащане не е намерена.");
        const QString refusal =
            lineRefusal(payment, row.lineNo, *found, accounts.value(found->key), row.amount.cents < 0);
        if (!refusal.isEmpty())
            return refusal;
        // What a line pays and what it gives back each take of its amount.
        Settled &sum = byLine[row.lineNo];
        sum.amount += row.amount.cents < 0 ? -row.amount : row.amount;
        sum.fxAmount += row.fxAmount.cents < 0 ? -row.fxAmount : row.fxAmount;
        currencyOf.insert(row.lineNo, found->currency);
    }
    for (auto it = byLine.cbegin(); it != byLine.cend(); ++it) {
        const EntryLine &line = payment.lines.at(it.key() - 1);
        const QString currency = currencyOf.value(it.key());
        if (currency.isEmpty() && it->amount > line.amount) {
            return QStringLiteral("Разплащанията по ред %1 са за %2 EUR, а редът е за %3 EUR.")
                .arg(QString::number(it.key()), it->amount.toString(), line.amount.toString());
        }
        if (!currency.isEmpty() && it->fxAmount > line.fxAmount) {
            return QStringLiteral("Разплащанията по ред %1 са за %2 %4, а редът е за %3 %4.")
                .arg(QString::number(it.key()), it->fxAmount.toString(), line.fxAmount.toString(), currency);
        }
    }
    return {};
}

} // namespace

QHash<QString, QString> SettlementService::accountsOf(const QList<OpenItem> &items) const
{
    return itemAccounts(db, items);
}

QString SettlementService::partnerAccountOf(const QList<EntryLine> &lines, SettlementSide side)
{
    const bool receivable = side == SettlementSide::Receivable;
    for (const EntryLine &line : lines) {
        const QString &account = receivable ? line.debit : line.credit;
        if (account.startsWith(receivable ? QLatin1String("41") : QLatin1String("40")))
            return account;
    }
    return receivable ? QStringLiteral("411") : QStringLiteral("401");
}

void SettlementService::standOnInvoicesAccount(QList<EntryLine> &noteLines, const QList<EntryLine> &invoiceLines,
                                               SettlementSide side)
{
    const bool receivable = side == SettlementSide::Receivable;
    const PostingAccounts plain;
    const QString &booked = receivable ? plain.customers : plain.suppliers;
    const QString party = partnerAccountOf(invoiceLines, side);
    for (EntryLine &line : noteLines) {
        QString &account = receivable ? line.debit : line.credit;
        if (account == booked)
            account = party;
    }
}

QString SettlementService::lineProblem(const Document &payment) const
{
    ItemsOf items;
    return lineProblemOf(*this, payment, forDocument(payment.id), items);
}

QString SettlementService::postingProblem(const Document &payment, const QList<SettlementInput> *checked) const
{
    // The rows and their items are read once for both checks: nothing is written between them.
    const QList<SettlementInput> rows = checked ? *checked : forDocument(payment.id);
    ItemsOf items;
    if (const QString refusal = checked ? QString() : lineProblemOf(*this, payment, rows, items); !refusal.isEmpty())
        return refusal;
    // The rows of this draft count as pending, so paid is what other posted payments took.
    QStringList keys;
    QHash<QString, Settled> byItem;
    QSet<QString> excess; // items a statement's movement pays past their remainder
    QSet<QString> writtenOff;
    QHash<QString, Money> returned; // what a movement sends back of a payment, by item
    for (const SettlementInput &row : rows) {
        if (!byItem.contains(row.key))
            keys << row.key;
        Settled &sum = byItem[row.key];
        sum.amount += row.amount;
        sum.fxAmount += row.fxAmount;
        if (row.returned)
            returned[row.key] -= row.amount;
        else if (row.excess)
            excess.insert(row.key);
        if (row.writeOff)
            writtenOff.insert(row.key);
    }
    for (const QString &key : std::as_const(keys)) {
        const std::optional<OpenItem> &found = itemOf(*this, items, key);
        if (!found)
            return QStringLiteral("Фактурата за плащане не е намерена.");
        Settled sum = byItem.value(key);
        const Money remaining = found->reversed ? Money{} : found->amount - found->paid;
        const Money fxRemaining = found->fxAmount - found->fxPaid;
        // A payment sent back takes no more than bank documents paid, now, and the document's other rows on the item
        // leave; those rows are checked as the rest are.
        if (returned.contains(key)) {
            if (const QString problem = returnProblem(*found); !problem.isEmpty())
                return problem;
            const Money back = returned.value(key);
            sum.amount += back;
            const Money paid = std::max(paidByBank(*found) + sum.amount, Money{});
            if (back > paid)
                return returnRefusal(back, *found, paid);
            if (sum.amount.cents == 0)
                continue;
        }
        // Rows that give back may take no more than the partner overpaid, now.
        if (sum.amount.cents < 0 || sum.fxAmount.cents < 0) {
            const bool inCurrency = !found->currency.isEmpty();
            if (found->reversed || (!inCurrency && -sum.amount > -remaining)
                || (inCurrency && -sum.fxAmount > -fxRemaining)) {
                return QStringLiteral("Сумата %1 е по-голяма от надплатеното по %2 (%3).")
                    .arg((inCurrency ? -sum.fxAmount : -sum.amount).toString(), found->reference(),
                         (inCurrency ? -fxRemaining : -remaining).toString());
            }
            continue;
        }
        // What came in above the remainder stays the partner's credit on the item, while the item is open.
        const bool overpays = excess.contains(key) && found->currency.isEmpty()
            && (remaining.cents > 0 || found->paymentCredit());
        if (found->reversed || (sum.amount > remaining && !overpays)) {
            return QStringLiteral("Сумата %1 е по-голяма от остатъка по %2 (%3).")
                .arg(sum.amount.toString(), found->reference(), remaining.toString());
        }
        if (!found->currency.isEmpty() && sum.fxAmount > fxRemaining) {
            return QStringLiteral("Сумата %1 %2 е по-голяма от остатъка по %3 (%4 %2).")
                .arg(sum.fxAmount.toString(), found->currency, found->reference(), fxRemaining.toString());
        }
        if (const QString revalued = revaluedByPayment(*this, *found, payment, writtenOff.contains(key));
            !revalued.isEmpty())
            return revalued;
        if (const QString stale =
                staleBookValue(*this, *found, sum, remaining, fxRemaining, writtenOff.contains(key));
            !stale.isEmpty())
            return stale;
    }
    return {};
}

Money SettlementService::paidByBank(const OpenItem &item) const
{
    if (!item.currency.isEmpty() || item.reversed)
        return {};
    // The set-offs of a bank document's payment moved it off one item onto another.
    const Money byBank{db.scalar(QStringLiteral("SELECT COALESCE(SUM(s.amount_cents), 0) FROM settlements s JOIN "
                                                "documents d ON d.id = s.payment_doc_id WHERE ")
                                     + (item.docId > 0 ? QStringLiteral("s.invoice_doc_id = ?")
                                                       : QStringLiteral("s.invoice_doc_id IS NULL AND s.open_item_id = ?"))
                                     + QStringLiteral(" AND d.kind = ? AND s.write_off = 0 AND ") + Effective,
                                 {item.docId > 0 ? item.docId : item.itemId, docKindKey(DocKind::Bank),
                                  docstatus::Posted})
                           .toLongLong()};
    return std::max(std::min(byBank, item.paid), Money{});
}

QString SettlementService::returnProblem(const OpenItem &item) const
{
    if (item.docId <= 0)
        return {};
    // The tax of an invoice under cash accounting falls due with its payments, which the walk of a month reads as
    // paid and never as sent back.
    if (db.scalar(QStringLiteral("SELECT cash_vat FROM documents WHERE id = ?"), {item.docId}).toInt() != 0)
        return QStringLiteral("%1 е с касова отчетност на ДДС и върнатото плащане не се отнася към нея.")
            .arg(item.reference());
    // The impairment a payment took back into income would stay taken back on an item that owes again: one the
    // payment's own rows took back, or one a set-off of a payment took back on an order of its own.
    if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM receivable_impairments r JOIN documents d ON d.id = "
                                 "r.document_id WHERE r.item_key = ? AND r.kind = ? AND ")
                      + Effective
                      + QStringLiteral(" AND (EXISTS (SELECT 1 FROM settlements p WHERE p.payment_doc_id = d.id) OR "
                                       "(r.set_off_payment_id IS NOT NULL AND ")
                      + reversal::notReversed(QStringLiteral("r.set_off_payment_id")) + QStringLiteral(")))"),
                  {item.key, impairkind::Reversal, docstatus::Posted})
            .toBool())
        return QStringLiteral("Плащането по %1 възстанови обезценката ѝ и върнатото плащане не се отнася към нея.")
            .arg(item.reference());
    return {};
}

QList<SettlementInput> SettlementService::forDocument(qint64 paymentDocId) const
{
    QList<SettlementInput> result;
    QSqlQuery q = db.exec(QStringLiteral("SELECT line_no, COALESCE(invoice_doc_id, 0), COALESCE(open_item_id, 0), "
                                         "amount_cents, COALESCE(fx_amount_cents, 0), excess, write_off, paid_on, "
                                         "CASE WHEN set_off = 1 THEN set_off_on END FROM settlements "
                                         "WHERE payment_doc_id = ? ORDER BY line_no, id"),
                          {paymentDocId});
    while (q.next()) {
        SettlementInput input;
        input.lineNo = q.value(0).toInt();
        input.key = keyOf(q.value(1).toLongLong(), q.value(2).toLongLong());
        input.amount = Money{q.value(3).toLongLong()};
        input.fxAmount = Money{q.value(4).toLongLong()};
        input.excess = q.value(5).toLongLong() != 0;
        input.writeOff = q.value(6).toLongLong() != 0;
        input.paidOn = fromIsoDate(q.value(7).toString());
        input.setOffOn = fromIsoDate(q.value(8).toString());
        input.returned = input.excess && input.amount.cents < 0;
        result.append(std::move(input));
    }
    return result;
}

Money SettlementService::setOff(const QString &creditKey, const QString &itemKey, const QDate &day,
                                QList<SetOffPart> *moves) const
{
    const std::optional<OpenItem> credit = item(creditKey);
    const std::optional<OpenItem> target = item(itemKey);
    if (!credit || !target)
        throw DbError(QStringLiteral("Позицията не е намерена."));
    if (!credit->overpaid() || !credit->currency.isEmpty())
        throw DbError(QStringLiteral("По %1 няма надплатена сума в евро.").arg(credit->reference()));
    if (target->key == credit->key || target->reversed || !target->currency.isEmpty() || target->paid >= target->amount)
        throw DbError(QStringLiteral("По %1 няма остатък в евро за плащане.").arg(target->reference()));
    if (target->side != credit->side || target->partnerId != credit->partnerId) {
        throw DbError(QStringLiteral("%1 не е %2 на %3.")
                          .arg(target->reference(),
                               credit->side == SettlementSide::Receivable ? QStringLiteral("вземане")
                                                                          : QStringLiteral("задължение"),
                               credit->partnerName));
    }
    const QHash<QString, QString> accounts = itemAccounts(db, {*credit, *target});
    if (accounts.value(credit->key) != accounts.value(target->key)) {
        throw DbError(QStringLiteral("%1 е по сметка %2, а %3 по сметка %4.")
                          .arg(credit->reference(), accounts.value(credit->key), target->reference(),
                               accounts.value(target->key)));
    }
    // Under cash accounting the tax of an invoice falls due with each payment's own date, which a set-off lacks.
    for (const OpenItem *item : {&*credit, &*target}) {
        if (item->docId > 0
            && db.scalar(QStringLiteral("SELECT cash_vat FROM documents WHERE id = ?"), {item->docId}).toInt() != 0)
            throw DbError(QStringLiteral("%1 е с касова отчетност на ДДС и не се прихваща: платете я или върнете "
                                         "надплатеното с плащане.")
                              .arg(item->reference()));
    }
    const Money total = std::min(credit->paid - credit->amount, target->amount - target->paid);
    // The payments that overpaid the item, each line with what it still pays of it, the latest first.
    const QString ofItem = credit->docId > 0 ? QStringLiteral("s.invoice_doc_id = ?")
                                             : QStringLiteral("s.invoice_doc_id IS NULL AND s.open_item_id = ?");
    struct Part {
        qint64 payment = 0;
        qint64 line = 0;
        Money amount;
        QVariant paidOn; // the day the line's money moved, carried to the rows moving it
    };
    QList<Part> parts;
    db.each(QStringLiteral("SELECT s.payment_doc_id, s.line_no, SUM(s.amount_cents), MAX(s.paid_on) FROM settlements s "
                           "JOIN documents d ON d.id = s.payment_doc_id WHERE %1 AND ")
                    .arg(ofItem)
                + Effective
                + QStringLiteral(" GROUP BY s.payment_doc_id, s.line_no HAVING SUM(s.amount_cents) > 0 "
                                 "ORDER BY MAX(d.doc_date) DESC, s.payment_doc_id DESC, s.line_no DESC"),
            {credit->docId > 0 ? credit->docId : credit->itemId, docstatus::Posted},
            [&](const SqlRow &q) {
                parts.append(Part{q.integer(0), q.integer(1), Money{q.integer(2)},
                                  q.text(3).isEmpty() ? QVariant() : QVariant(q.text(3))});
            });
    // A credit note to no invoice is a credit of its own, which no payment made.
    if (parts.isEmpty())
        throw DbError(QStringLiteral("Надплатеното по %1 не идва от плащане и не се прихваща: върнете го с плащане към "
                                     "контрагента.")
                          .arg(credit->reference()));
    Money left = total;
    for (const Part &part : std::as_const(parts)) {
        if (left.cents <= 0)
            break;
        const Money moved = std::min(left, part.amount);
        for (const auto &[item, amount] : {std::pair{&*credit, -moved}, std::pair{&*target, moved}}) {
            db.exec(QStringLiteral("INSERT INTO settlements (payment_doc_id, line_no, invoice_doc_id, open_item_id, "
                                   "amount_cents, set_off, paid_on, set_off_on) VALUES (?, ?, ?, ?, ?, 1, ?, ?)"),
                    {part.payment, part.line, idOrNull(item->docId), idOrNull(item->itemId), amount.cents,
                     part.paidOn, day.isValid() ? QVariant(isoDate(day)) : QVariant()});
        }
        left -= moved;
        if (moves)
            moves->append(SetOffPart{part.payment, moved});
    }
    if (readItems) {
        readItems->remove(credit->key);
        readItems->remove(target->key);
    }
    return total - left;
}

} // namespace tuvel
