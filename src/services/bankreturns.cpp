#include "services/bankreturns.h"

#include "services/support.h"

#include <algorithm>

namespace tuvel::bankreturn {

QList<EntryLine> linesOf(const StatementEntry &e, const QString &bank, const Partner &partner,
                         bankmatch::Matcher &matcher, qint32 lineNo, Money &left,
                         QList<SettlementInput> &settlements, SettlementService::ReadItems &items)
{
    QList<EntryLine> lines;
    QList<QStringList> numbers; // of each line, the items it sends back
    for (const OpenItem *paid : matcher.returnedOf(e, partner)) {
        if (left.cents <= 0)
            break;
        const Money amount = std::min(left, matcher.returnable(*paid) - matcher.givenBack.value(paid->key));
        if (amount.cents <= 0)
            continue;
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
        lines[at].amount += amount;
        numbers[at] << paid->reference();
        matcher.givenBack[paid->key] += amount;
        SettlementInput row{qint32(lineNo + at), paid->key, amount, Money{}, false, false, e.date};
        row.returned = true;
        settlements.append(row);
        items.insert(paid->key, *paid);
        left -= amount;
    }
    for (qsizetype at = 0; at < lines.size(); ++at)
        lines[at].note = (e.credit ? QStringLiteral("Върнато плащане от %1 по %2")
                                   : QStringLiteral("Върнато постъпление на %1 по %2"))
                             .arg(partner.name, listedInWords(numbers.at(at)));
    return lines;
}

} // namespace tuvel::bankreturn
