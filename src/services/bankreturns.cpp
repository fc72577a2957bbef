#include "services/bankreturns.h"

#include "services/support.h"

#include <algorithm>

namespace tuvel::bankreturn {

QList<EntryLine> linesOf(const StatementEntry &e, const QString &bank, const Partner &partner,
                         bankmatch::Matcher &matcher, qint32 lineNo, Money &left,
                         QList<SettlementInput> &settlements, SettlementService::ReadItems &items,
                         const QString &movementNo, QStringList &notes)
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
    for (const OpenItem *paid : matcher.returnedOf(e, partner)) {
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
    // that owes nothing on the movement's own side (which the rest may pay), sends their payments back as well; else
    // the refund takes it all and no payment is sent back.
    const bool beyond = left > over && !matcher.owesOnOwnSide(e, partner.id);
    if (over.cents > 0 && !beyond)
        return lines;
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
