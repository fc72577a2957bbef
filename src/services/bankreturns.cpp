#include "services/bankreturns.h"

#include "core/doctypes.h"
#include "core/reversals.h"
#include "services/banktakebacks.h"
#include "services/settlementsql.h"
#include "services/support.h"

#include <algorithm>
#include <tuple>

namespace tuvel::bankreturn {

namespace {

// A standing bank payment's line that the movement may take back: its reference and what it paid on each item; or,
// for a refund, the items of the movement's own side whose overpayment it gave back, the account it booked and its
// line (of the import's own statement: document 0).
struct Payment {
    QString reference;
    QList<std::pair<const OpenItem *, Money>> paid;
    QStringList refunded;
    QString account;
    LineRef line;
};

// Two payments that paid the same items the same amounts: taking back either reopens them alike.
bool samePaid(const Payment &a, const Payment &b)
{
    if (!a.refunded.isEmpty() || !b.refunded.isEmpty() || a.paid.size() != b.paid.size())
        return false;
    for (qsizetype i = 0; i < a.paid.size(); ++i) {
        if (a.paid.at(i).first->key != b.paid.at(i).first->key || a.paid.at(i).second != b.paid.at(i).second)
            return false;
    }
    return true;
}

// The lines that stand, of the partner, that moved exactly the movement's amount on the bank's account the other way
// by the statement's day: of posted bank documents (neither reversed nor a reversal), then this import's lines before
// it (`booked`, with their rows among `settlements`). What the bank's mark may take back. In `taken` those that
// settled only euro items of the other side, each wholly, which may still take all of it back; in `foreign` the
// items in another currency the others paid. A refund stands no more once a standing take-back, posted or of this
// import (`takenNow`, the refunds its lines took back), takes it back.
qsizetype standingPayments(const Database &db, const StatementEntry &e, const QString &bank, const Partner &partner,
                           bankmatch::Matcher &matcher, const QList<EntryLine> &booked,
                           const QList<SettlementInput> &settlements, const QList<LineRef> &takenNow,
                           QList<Payment> &taken, QStringList &foreign)
{
    qsizetype found = 0;
    const SettlementSide ownSide = e.credit ? SettlementSide::Receivable : SettlementSide::Payable;
    // The refunds a standing take-back, posted or of this import, takes back already: each names its own.
    const QList<RefundLine> refunds = postedRefunds(db, partner.id, e.amount, bank, e.credit);
    const QHash<qsizetype, qint64> takenBack =
        bankreturn::takenBack(db, partner.id, e.amount, bank, e.credit, refunds, takenNow);
    const auto isTakenBack = [&](const LineRef &line) {
        if (line.doc == 0)
            return takenNow.contains(line);
        for (qsizetype at = 0; at < refunds.size(); ++at) {
            if (refunds.at(at).ref == line)
                return takenBack.contains(at);
        }
        return false;
    };
    // Whether the rows of a line (invoice or item key, amount, set off or written off, given back of what the
    // partner overpaid) may all be taken back.
    using Row = std::tuple<QString, Money, bool, bool>;
    const auto consider = [&](Payment payment, const QList<Row> &rows) {
        ++found;
        Money settled;
        for (const auto &[key, amount, aside, back] : rows) {
            // A refund of the partner's credit on an item of the movement's own side, in euro.
            if (back) {
                const std::optional<OpenItem> own = SettlementService{db}.item(key);
                if (own && own->side == ownSide && !own->currency.isEmpty()) {
                    const QString text = QStringLiteral("%1 в %2").arg(own->reference(), own->currency);
                    if (!foreign.contains(text))
                        foreign << text;
                }
                if (aside || amount.cents <= 0 || !own || own->side != ownSide || !own->currency.isEmpty())
                    return;
                if (!payment.refunded.contains(own->reference()))
                    payment.refunded << own->reference();
                settled += amount;
                continue;
            }
            const OpenItem *item = matcher.otherSideItem(e, key);
            if (!item) {
                if (const std::optional<OpenItem> other = SettlementService{db}.item(key);
                    other && !other->currency.isEmpty()) {
                    const QString text = QStringLiteral("%1 в %2").arg(other->reference(), other->currency);
                    if (!foreign.contains(text))
                        foreign << text;
                }
                return;
            }
            if (amount.cents <= 0 || aside || !item->account)
                return;
            // Neither sent back since nor given back as what the partner overpaid.
            const Money left = item->paymentCredit()
                                   ? item->paid - item->amount - matcher.givenBack.value(item->key)
                                   : matcher.returnable(*item);
            if (left < amount)
                return;
            settled += amount;
            payment.paid.append({item, amount});
        }
        // A line that both paid and gave back is left to the user.
        if (settled != e.amount || (!payment.refunded.isEmpty() && !payment.paid.isEmpty()))
            return;
        if (!payment.refunded.isEmpty() && isTakenBack(payment.line))
            return;
        taken << payment;
    };
    QSqlQuery q = db.exec(QStringLiteral("SELECT e.document_id, e.line_no, d.type_code, COALESCE(d.number, ''), "
                                         "e.debit_code, e.credit_code FROM "
                                         "entries e JOIN documents d ON d.id = e.document_id WHERE d.kind = ? AND "
                                         "d.status = ? AND d.storno_of IS NULL AND ")
                              + reversal::notReversed(QStringLiteral("d.id"))
                              + QStringLiteral(" AND COALESCE(e.partner_id, d.partner_id) = ? AND "
                                               "e.amount_cents = ? AND d.doc_date <= ? AND ")
                              + (e.credit ? QStringLiteral("e.credit_code = ?") : QStringLiteral("e.debit_code = ?"))
                              + QStringLiteral(" ORDER BY d.doc_date, d.id, e.line_no"),
                          {docKindKey(DocKind::Bank), docstatus::Posted, partner.id, e.amount.cents,
                           isoDate(matcher.day()), bank});
    while (q.next()) {
        Document doc;
        doc.typeCode = q.value(2).toString();
        doc.number = q.value(3).toString();
        QList<Row> rows;
        QSqlQuery read = db.exec(QStringLiteral("SELECT COALESCE(invoice_doc_id, 0), COALESCE(open_item_id, 0), "
                                                "amount_cents, set_off, write_off, excess FROM settlements WHERE "
                                                "payment_doc_id = ? AND line_no = ? ORDER BY id"),
                                 {q.value(0), q.value(1)});
        while (read.next()) {
            // Stored below zero: given back of an overpayment, or with `excess` a payment sent back.
            const Money amount{read.value(2).toLongLong()};
            const bool aside = read.value(3).toInt() != 0 || read.value(4).toInt() != 0;
            const bool back = amount.cents < 0 && read.value(5).toInt() == 0 && !aside;
            rows.append({settlementsql::keyOf(read.value(0).toLongLong(), read.value(1).toLongLong()),
                         back ? -amount : amount, aside, back});
        }
        consider(Payment{doc.reference(), {}, {}, q.value(e.credit ? 4 : 5).toString(),
                         LineRef{q.value(0).toLongLong(), q.value(1).toInt()}},
                 rows);
    }
    // This import's own payments, as its rows stand so far.
    for (qsizetype at = 0; at < booked.size(); ++at) {
        const EntryLine &line = booked.at(at);
        if (line.partnerId != partner.id || line.amount != e.amount || (e.credit ? line.credit : line.debit) != bank)
            continue;
        QList<Row> rows;
        for (const SettlementInput &row : settlements) {
            if (row.lineNo != qint32(at + 1))
                continue;
            // A row of the line on an item of the movement's own side gave back what the partner overpaid.
            const bool aside = row.returned || row.writeOff || row.setOffOn.isValid();
            const std::optional<OpenItem> own = aside ? std::nullopt : SettlementService{db}.item(row.key);
            rows.append({row.key, row.amount, aside, own && own->side == ownSide});
        }
        consider(Payment{QStringLiteral("ред %1 на извлечението").arg(at + 1), {}, {}, e.credit ? line.debit : line.credit,
                         LineRef{0, qint32(at + 1)}},
                 rows);
    }
    return found;
}

} // namespace

QList<EntryLine> linesOf(const Database &db, const StatementEntry &e, const QString &bank, const Partner &partner,
                         bankmatch::Matcher &matcher, const QList<EntryLine> &booked, qint32 lineNo, Money &left,
                         QList<SettlementInput> &settlements, SettlementService::ReadItems &items,
                         const QString &movementNo, QStringList &notes, QList<Credited> &credited,
                         const QList<LineRef> &takenNow)
{
    QList<EntryLine> lines;
    QList<QStringList> numbers; // of each line, the items it sends back
    // Books `amount` onto the item's line, a payment sent back or what the partner overpaid given back.
    const auto book = [&](const OpenItem &item, Money amount, bool returned) {
        const QString &account = *item.account;
        qsizetype at = 0;
        while (at < lines.size() && (e.credit ? lines.at(at).credit : lines.at(at).debit) != account)
            ++at;
        if (at == lines.size()) {
            EntryLine line;
            line.debit = e.credit ? bank : account;
            line.credit = e.credit ? account : bank;
            line.partnerId = partner.id;
            lines << line;
            numbers << QStringList();
        }
        lines[at].amount += amount;
        if (!numbers.at(at).contains(item.reference()))
            numbers[at] << item.reference();
        matcher.givenBack[item.key] += amount;
        SettlementInput row{qint32(lineNo + at), item.key, amount, Money{}, false, false, e.date};
        row.returned = returned;
        settlements.append(row);
        items.insert(item.key, item);
        left -= amount;
    };
    const auto overOf = [&](const OpenItem &item) {
        return std::max(item.paid - item.amount - matcher.givenBack.value(item.key), Money{});
    };
    QList<const OpenItem *> named;
    QStringList problems; // of each item whose payment cannot be sent back, why
    Money over; // what the partner overpaid on the items named
    Money kept; // of it, on items whose payments are not sent back: the refund gives it back after
    const QList<const OpenItem *> returned = matcher.returnedOf(e, partner);
    // Where a marked movement's money stays when nothing is sent back: on the other side, where the movement it
    // takes back was booked (our payment coming back on 401, a receipt taken back on 411).
    const QString stays = QStringLiteral("Сумата остава по сметка %1 на %2; разнесете я ръчно.")
                              .arg(e.credit ? QStringLiteral("401") : QStringLiteral("411"), partner.name);
    const QList<const OpenItem *> namedBack =
        e.reversal && returned.isEmpty() ? matcher.namedItemsOf(e, partner) : QList<const OpenItem *>();
    // The bank's mark on a movement that names no item takes back the one standing bank payment of the partner of
    // its amount, what it paid on each item.
    if (!namedBack.isEmpty()) {
        QStringList foreign;
        for (const OpenItem *named : namedBack) {
            if (!named->currency.isEmpty())
                foreign << QStringLiteral("%1 в %2").arg(named->reference(), named->currency);
        }
        notes << (foreign.isEmpty()
                      ? QStringLiteral("Движение %1 за %2 EUR е сторно от банката, но назованата фактура няма плащане "
                                       "по банка, което да върне. %3")
                            .arg(movementNo, e.amount.toString(), stays)
                      : QStringLiteral("Движение %1 за %2 EUR е сторно от банката, но назованото плащане е по фактура "
                                       "във валута (%3), а извлечението не разнася такива. %4")
                            .arg(movementNo, e.amount.toString(), foreign.join(QStringLiteral(", ")), stays));
    } else if (e.reversal && returned.isEmpty()) {
        QList<Payment> taken;
        QStringList foreign;
        const qsizetype found =
            standingPayments(db, e, bank, partner, matcher, booked, settlements, takenNow, taken, foreign);
        // Several payments of the same items and amounts: the latest is taken back, which reopens them as any would.
        // Of several refunds, the latest by the statement's day is the one the bank takes back.
        if (taken.size() > 1
            && (std::all_of(taken.cbegin(), taken.cend(), [&](const Payment &p) { return samePaid(p, taken.first()); })
                || std::all_of(taken.cbegin(), taken.cend(), [](const Payment &p) { return !p.refunded.isEmpty(); })))
            taken = {taken.last()};
        QString why;
        if (taken.size() == 1) {
            for (const auto &[item, amount] : std::as_const(taken.first().paid)) {
                if (const QString problem = matcher.returnProblem(*item); !problem.isEmpty() && why.isEmpty())
                    why = problem;
            }
        } else if (taken.isEmpty()) {
            why = found == 0 ? QStringLiteral("по сметката няма плащане по банка с %1 за %2 EUR.")
                                   .arg(partner.name, e.amount.toString())
                  : !foreign.isEmpty()
                      ? QStringLiteral("плащането по банка с %1 за %2 EUR е по фактура във валута (%3), а извлечението "
                                       "не разнася такива.")
                            .arg(partner.name, e.amount.toString(), foreign.join(QStringLiteral(", ")))
                      : QStringLiteral("плащането по банка с %1 за %2 EUR вече е върнато или не е разнесено само по "
                                       "фактури.")
                            .arg(partner.name, e.amount.toString());
        } else {
            QStringList references;
            for (const Payment &p : std::as_const(taken))
                references << p.reference;
            why = QStringLiteral("плащанията по банка с %1 за %2 EUR са няколко (%3).")
                      .arg(partner.name, e.amount.toString(), references.join(QStringLiteral(", ")));
        }
        if (!why.isEmpty()) {
            notes << QStringLiteral("Движение %1 за %2 EUR е сторно от банката и не назовава фактура: %3 %4")
                         .arg(movementNo, e.amount.toString(), why, stays);
            return lines;
        }
        // A refund the bank took back: what it gave back stands on the account again, the partner's credit.
        if (const Payment &refund = taken.first(); !refund.refunded.isEmpty()) {
            EntryLine line;
            line.debit = e.credit ? bank : refund.account;
            line.credit = e.credit ? refund.account : bank;
            line.partnerId = partner.id;
            line.amount = e.amount;
            line.note = takeBackText(e.credit)
                        + QStringLiteral("%1 по %2").arg(partner.name, listedInWords(refund.refunded));
            credited.append({lineNo, refund.account, e.amount, refund.line});
            left -= e.amount;
            return {line};
        }
        for (const auto &[item, amount] : std::as_const(taken.first().paid))
            book(*item, amount, !item->paymentCredit());
    }
    for (const OpenItem *paid : returned) {
        over += overOf(*paid);
        if (const QString problem = matcher.returnProblem(*paid); !problem.isEmpty()) {
            kept += overOf(*paid);
            problems << QStringLiteral("Движение %1 за %2 EUR връща плащане по %3: %4 Сумата остава по сметката на %5; "
                                       "разнесете я ръчно.")
                            .arg(movementNo, e.amount.toString(), paid->reference(), problem, partner.name);
            continue;
        }
        named << paid;
    }
    // What the partner overpaid on them goes back first, as a refund. Only a movement beyond all of it, of a partner
    // that owes nothing on the movement's own side (which the rest may pay; a marked movement pays none), sends their
    // payments back as well; else the refund takes it all and no payment is sent back. A marked movement books that
    // refund here, of the items it names alone; an unmarked one leaves it to the refund of what the partner overpaid.
    const bool beyond = left > over && (e.reversal || !matcher.owesOnOwnSide(e, partner.id));
    if (over.cents > 0 && !beyond) {
        if (!e.reversal)
            return lines;
        for (const OpenItem *paid : returned) {
            if (const Money part = std::min(left, overOf(*paid)); part.cents > 0)
                book(*paid, part, false);
        }
        for (qsizetype at = 0; at < lines.size(); ++at)
            lines[at].note = (e.credit ? QStringLiteral("Възстановена надплатена сума от %1 по %2")
                                       : QStringLiteral("Връщане на надплатена сума на %1 по %2"))
                                 .arg(partner.name, listedInWords(numbers.at(at)));
        return lines;
    }
    notes << problems;
    if (over.cents > 0) {
        for (const OpenItem *paid : std::as_const(named)) {
            if (const Money part = overOf(*paid); part.cents > 0)
                book(*paid, part, false);
        }
    }
    for (const OpenItem *paid : std::as_const(named)) {
        if (left <= kept)
            break;
        if (paid->overpaid() && !beyond)
            continue;
        const Money amount = std::min(left - kept, matcher.returnable(*paid));
        if (amount.cents > 0)
            book(*paid, amount, true);
    }
    for (qsizetype at = 0; at < lines.size(); ++at)
        lines[at].note = (e.credit ? QStringLiteral("Върнато плащане от %1 по %2")
                                   : QStringLiteral("Върнато постъпление на %1 по %2"))
                             .arg(partner.name, listedInWords(numbers.at(at)));
    return lines;
}

} // namespace tuvel::bankreturn
