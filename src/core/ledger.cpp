#include "core/ledger.h"

#include "core/database.h"
#include "core/document.h"

namespace tuvel {

namespace {

Money sumOf(const Database &db, const QString &sql, const QVariantList &values)
{
    return Money{db.scalar(sql, values).toLongLong()};
}

} // namespace

Money Ledger::openingDifference(int fiscalYear) const
{
    return sumOf(db_,
                 QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM opening_balances "
                                "WHERE fiscal_year = ?"),
                 {fiscalYear});
}

Money Ledger::yearOpening(const QString &account, int fiscalYear) const
{
    return sumOf(db_,
                 QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM opening_balances "
                                "WHERE account_code = ? AND fiscal_year = ?"),
                 {account, fiscalYear});
}

Money Ledger::periodTurnover(const QDate &from, const QDate &to) const
{
    return sumOf(db_,
                 QStringLiteral("SELECT COALESCE(SUM(e.amount_cents), 0) FROM entries e "
                                "JOIN documents d ON d.id = e.document_id "
                                "WHERE d.status = 'posted' AND d.doc_date BETWEEN ? AND ?"),
                 {isoDate(from), isoDate(to)});
}

Money Ledger::movement(const QString &account, const QDate &from, const QDate &to, bool debitSide) const
{
    // Only the column name goes into the text; the account and the dates are bound.
    const QString sql = QStringLiteral("SELECT COALESCE(SUM(e.amount_cents), 0) FROM entries e "
                                       "JOIN documents d ON d.id = e.document_id "
                                       "WHERE d.status = 'posted' AND e.%1 = ? "
                                       "AND d.doc_date BETWEEN ? AND ?")
                            .arg(debitSide ? QStringLiteral("debit_code") : QStringLiteral("credit_code"));
    return sumOf(db_, sql, {account, isoDate(from), isoDate(to)});
}

AccountTurnover Ledger::turnover(const QString &account, const QDate &from, const QDate &to) const
{
    AccountTurnover t;
    t.opening = yearOpening(account, from.year());
    const QDate yearStart(from.year(), 1, 1);
    if (from.isValid() && yearStart < from) {
        const QDate before = from.addDays(-1);
        t.opening = t.opening + movement(account, yearStart, before, true)
                    - movement(account, yearStart, before, false);
    }
    t.debit = movement(account, from, to, true);
    t.credit = movement(account, from, to, false);
    return t;
}

Money Ledger::balance(const QString &account, const QDate &date) const
{
    const AccountTurnover t = turnover(account, QDate(date.year(), 1, 1), date);
    return t.opening + t.debit - t.credit;
}

QList<LedgerLine> Ledger::lines(const QString &account, const QDate &from, const QDate &to) const
{
    QSqlQuery q = db_.exec(
        QStringLiteral("SELECT d.id, d.type_code, COALESCE(d.number, ''), d.doc_date, e.debit_code, "
                       "e.credit_code, e.amount_cents, e.note FROM entries e "
                       "JOIN documents d ON d.id = e.document_id "
                       "WHERE d.status = 'posted' AND (e.debit_code = ? OR e.credit_code = ?) "
                       "AND d.doc_date BETWEEN ? AND ? "
                       "ORDER BY d.doc_date, d.id, e.line_no"),
        {account, account, isoDate(from), isoDate(to)});
    QList<LedgerLine> result;
    while (q.next()) {
        Document doc;
        doc.typeCode = q.value(1).toString();
        doc.number = q.value(2).toString();
        LedgerLine l;
        l.documentId = q.value(0).toLongLong();
        l.reference = doc.reference();
        l.date = fromIsoDate(q.value(3).toString());
        const QString debit = q.value(4).toString();
        const QString credit = q.value(5).toString();
        l.isDebit = debit == account;
        l.otherAccount = l.isDebit ? credit : debit;
        l.amount = Money{q.value(6).toLongLong()};
        l.note = q.value(7).toString();
        result.append(std::move(l));
    }
    return result;
}

} // namespace tuvel
