#include "reports.h"

#include "core/document.h"

#include <algorithm>

namespace tuvel {

namespace {

QString key(const QString &code, qint64 partnerId)
{
    return code + QLatin1Char('|') + QString::number(partnerId);
}

} // namespace

QHash<QString, Amounts> Reports::amounts(const ReportRange &range, bool byPartner) const
{
    // One pass over the posted lines from 1 January of the start's year (when earlier) to the end: the lines
    // before the start go into the opening, the others into the turnovers. The debit and the credit side are
    // two grouped queries joined by UNION ALL with the year's opening balances, and summed once more per key.
    const QString from = isoDate(range.from);
    const QString to = isoDate(range.to);
    const QDate yearStart(range.from.year(), 1, 1);
    const bool before = range.from.isValid() && yearStart < range.from;
    const QString first = before ? isoDate(yearStart) : from;
    const QString last = before ? std::max(to, isoDate(range.from.addDays(-1))) : to;

    // Plain positional placeholders: each side binds its own values in the order of the text; without lines
    // before the range every scanned line is within it.
    QVariantList values{range.from.year()};
    QString prior = QStringLiteral("0");
    QString within = QStringLiteral("SUM(e.amount_cents)");
    QVariantList sideValues;
    if (before) {
        prior = QStringLiteral("SUM(CASE WHEN d.doc_date < ? THEN e.amount_cents ELSE 0 END)");
        within = QStringLiteral("SUM(CASE WHEN d.doc_date >= ? AND d.doc_date <= ? THEN e.amount_cents ELSE 0 END)");
        sideValues << from << from << to;
    }
    sideValues << first << last;
    const QString linePartner =
        byPartner ? QStringLiteral("COALESCE(e.partner_id, d.partner_id, -1)") : QStringLiteral("-1");
    const QString openingPartner = byPartner ? QStringLiteral("COALESCE(partner_id, -1)") : QStringLiteral("-1");
    // The prior movements stand before the turnover in both sides, so both bind the same values.
    const QString side = QStringLiteral("SELECT e.%1_code AS code, %2 AS partner, %3 AS opening, %4 AS debit, "
                                        "%5 AS credit FROM documents d JOIN entries e ON e.document_id = d.id "
                                        "WHERE d.status = 'posted' AND d.doc_date >= ? AND d.doc_date <= ? "
                                        "GROUP BY 1, 2");
    const QString debitSide = side.arg(QStringLiteral("debit"), linePartner, prior, within, QStringLiteral("0"));
    const QString creditSide = side.arg(QStringLiteral("credit"), linePartner,
                                        before ? QLatin1Char('-') + prior : prior, QStringLiteral("0"), within);
    values << sideValues << sideValues;
    QSqlQuery q = db.exec(QStringLiteral("SELECT code, partner, SUM(opening), SUM(debit), SUM(credit) FROM ("
                                         "SELECT account_code AS code, %1 AS partner, SUM(amount_cents) AS opening, "
                                         "0 AS debit, 0 AS credit FROM opening_balances WHERE fiscal_year = ? "
                                         "GROUP BY 1, 2 UNION ALL %2 UNION ALL %3) GROUP BY code, partner")
                              .arg(openingPartner, debitSide, creditSide),
                          values);
    QHash<QString, Amounts> result;
    while (q.next()) {
        const QString code = q.value(0).toString();
        Amounts &a = result[byPartner ? key(code, q.value(1).toLongLong()) : code];
        a.opening += Money{q.value(2).toLongLong()};
        a.debit += Money{q.value(3).toLongLong()};
        a.credit += Money{q.value(4).toLongLong()};
    }

    if (withSecondBook) {
        // Corrections of every earlier year count; they carry no partner.
        QSqlQuery b = db.exec(QStringLiteral("SELECT debit_code, credit_code, doc_date < ?, SUM(amount_cents) "
                                             "FROM book_adjustments WHERE doc_date <= ? GROUP BY 1, 2, 3"),
                              {from, to});
        while (b.next()) {
            const Money amount{b.value(3).toLongLong()};
            const QString debit = b.value(0).toString();
            const QString credit = b.value(1).toString();
            Amounts &d = result[byPartner ? key(debit, -1) : debit];
            Amounts &c = result[byPartner ? key(credit, -1) : credit];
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
