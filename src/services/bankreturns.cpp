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
    for (const OpenItem *paid : matcher.returnedOf(e, partner)) {
        if (left.cents <= 0)
            break;
        // What the partner paid above the item is given back first; a movement no larger is only that, as before.
        const Money over = std::max(paid->paid - paid->amount - matcher.givenBack.value(paid->key), Money{});
        if (over.cents > 0 && left <= over)
            continue;
        const Money amount = std::min(left - over, matcher.returnable(*paid) - over);
        if (amount.cents <= 0)
            continue;
        if (const QString problem = matcher.returnProblem(*paid); !problem.isEmpty()) {
            notes << QStringLiteral("Движение %1 за %2 EUR връща плащане по %3: %4 Сумата остава по сметката на %5; "
                                    "разнесете я ръчно.")
                         .arg(movementNo, e.amount.toString(), paid->reference(), problem, partner.name);
            continue;
        }
        const QString &account = *paid->account;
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
        lines[at].amount += over + amount;
        numbers[at] << paid->reference();
        matcher.givenBack[paid->key] += over + amount;
        if (over.cents > 0)
            settlements.append({qint32(lineNo + at), paid->key, over, Money{}, false, false, e.date});
        SettlementInput row{qint32(lineNo + at), paid->key, amount, Money{}, false, false, e.date};
        row.returned = true;
        settlements.append(row);
        items.insert(paid->key, *paid);
        left -= over + amount;
    }
    for (qsizetype at = 0; at < lines.size(); ++at)
        lines[at].note = (e.credit ? QStringLiteral("Върнато плащане от %1 по %2")
                                   : QStringLiteral("Върнато постъпление на %1 по %2"))
                             .arg(partner.name, listedInWords(numbers.at(at)));
    return lines;
}

} // namespace tuvel::bankreturn
