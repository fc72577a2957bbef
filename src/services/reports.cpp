#include "reports.h"

#include "core/document.h"

namespace tuvel {

QHash<QString, Amounts> Reports::amounts(const ReportRange &range, bool byPartner) const
{
    QHash<QString, Amounts> result;
    const QMap<QString, AccountTurnover> ledger = Ledger(db).turnovers(range.from, range.to, byPartner);
    result.reserve(ledger.size());
    for (auto it = ledger.cbegin(); it != ledger.cend(); ++it)
        result.insert(it.key(), *it);

    if (withSecondBook) {
        // Corrections of every earlier year count; they carry no partner.
        QSqlQuery b = db.exec(QStringLiteral("SELECT debit_code, credit_code, doc_date < ?, SUM(amount_cents) "
                                             "FROM book_adjustments WHERE doc_date <= ? GROUP BY 1, 2, 3"),
                              {isoDate(range.from), isoDate(range.to)});
        while (b.next()) {
            const Money amount{b.value(3).toLongLong()};
            const QString debit = b.value(0).toString();
            const QString credit = b.value(1).toString();
            Amounts &d = result[byPartner ? Ledger::partnerKey(debit, -1) : debit];
            Amounts &c = result[byPartner ? Ledger::partnerKey(credit, -1) : credit];
            if (b.value(2).toBool()) {
                d.opening += amount;
                c.opening -= amount;
            } else {
                d.debit += amount;
                c.credit += amount;
            }
        }
    }
    return result;
}

QHash<QString, Amounts> Reports::byAccount(const QHash<QString, Amounts> &amounts)
{
    QHash<QString, Amounts> result;
    for (auto it = amounts.cbegin(); it != amounts.cend(); ++it) {
        Amounts &a = result[it.key().section(QLatin1Char('|'), 0, 0)];
        a.opening += it->opening;
        a.debit += it->debit;
        a.credit += it->credit;
    }
    return result;
}

QList<QString> Reports::partnerAccounts() const
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT account_code FROM account_features WHERE feature = 'partner' "
                                         "ORDER BY account_code"));
    QList<QString> result;
    while (q.next())
        result << q.value(0).toString();
    return result;
}

} // namespace tuvel
