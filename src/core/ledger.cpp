/*
 * Reads opening balances, turnovers and entry lines from the database, with amounts in whole
 * cents. A debit counts as plus and a credit as minus, and an account's figure at a date is the
 * opening of its fiscal year plus the posted entries since 1 January. `scanOf` gives `turnover`,
 * `turnovers` and `closings` the same dates to read, so their figures agree for the same range.
 * Dates are compared as ISO texts, whose text order is the order of the dates.
 */
#include "core/ledger.h"

#include "core/database.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/statementcache.h"

#include <algorithm>

namespace tuvel {

namespace {

// The statements passed here wrap SUM in COALESCE, because SUM over no rows is NULL and an account
// without movement should read as zero.
Money sumOf(const Database &db, const QString &sql, const QVariantList &values)
{
    return Money{db.scalar(sql, values).toLongLong()};
}

// The dates a turnover reads: from 1 January of the year of `from` (when that is earlier) to the later of
// `to` and the day before `from`, as ISO texts.
struct Scan {
    QString first;
    QString last;
};

Scan scanOf(const QDate &from, const QDate &to)
{
    const QDate yearStart(from.year(), 1, 1);
    const bool before = from.isValid() && yearStart < from;
    Scan scan{isoDate(before ? yearStart : from), isoDate(to)};
    // For 10 March to 31 March the scan runs from 1 January to 31 March. If `to` were 1 February,
    // it would still run to 9 March, so that the opening at `from` is complete.
    if (before)
        scan.last = std::max(scan.last, isoDate(from.addDays(-1)));
    return scan;
}

} // namespace

// Sums the signed openings of all accounts in the year; debit and credit openings that balance
// cancel out to zero.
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
    // The text from `notClosing` completes the condition after the trailing AND, and it is given
    // the alias `l` that this query uses for its lines.
    return sumOf(db_,
                 QStringLiteral("SELECT COALESCE(SUM(l.amount_cents), 0) FROM ledger_lines l "
                                "WHERE l.doc_date BETWEEN ? AND ? AND ")
                     + doctype::notClosing(QStringLiteral("l")),
                 {isoDate(from), isoDate(to)});
}

// Sums one side of the account, with no opening and no netting against the other side.
Money Ledger::movement(const QString &account, const QDate &from, const QDate &to, bool debitSide) const
{
    // Only the column name goes into the text; the account and the dates are bound.
    const QString sql = QStringLiteral("SELECT COALESCE(SUM(e.amount_cents), 0) FROM entries e "
                                       "JOIN documents d ON d.id = e.document_id "
                                       "WHERE d.status = ? AND e.%1 = ? "
                                       "AND d.doc_date BETWEEN ? AND ?")
                            .arg(debitSide ? QStringLiteral("debit_code") : QStringLiteral("credit_code"));
    return sumOf(db_, sql, {docstatus::Posted, account, isoDate(from), isoDate(to)});
}

AccountTurnover Ledger::turnover(const QString &account, const QDate &from, const QDate &to) const
{
    // The opening of the year of `from`, the lines from 1 January up to the day before `from`, and the lines
    // within the range, in one statement; the account's two indexes find its lines.
    const Scan scan = scanOf(from, to);
    // Numbered placeholders let one bound value serve in several places, so the list of values
    // must keep the order ?1 to ?7. The CASE arms split the scanned entries by date: those before
    // `from` go signed into the opening, those in the range go unsigned into debit or credit.
    QSqlQuery q = db_.exec(
        QStringLiteral("SELECT (SELECT COALESCE(SUM(amount_cents), 0) FROM opening_balances "
                       "WHERE account_code = ?1 AND fiscal_year = ?2), "
                       "COALESCE(SUM(CASE WHEN d.doc_date < ?3 THEN "
                       "CASE WHEN e.debit_code = ?1 THEN e.amount_cents ELSE -e.amount_cents END END), 0), "
                       "COALESCE(SUM(CASE WHEN d.doc_date >= ?3 AND d.doc_date <= ?4 AND e.debit_code = ?1 "
                       "THEN e.amount_cents END), 0), "
                       "COALESCE(SUM(CASE WHEN d.doc_date >= ?3 AND d.doc_date <= ?4 AND e.credit_code = ?1 "
                       "THEN e.amount_cents END), 0) "
                       "FROM entries e JOIN documents d ON d.id = e.document_id "
                       "WHERE (e.debit_code = ?1 OR e.credit_code = ?1) AND d.status = ?7 "
                       "AND d.doc_date >= ?5 AND d.doc_date <= ?6"),
        {account, from.year(), isoDate(from), isoDate(to), scan.first, scan.last, docstatus::Posted});
    AccountTurnover t;
    // An aggregate without GROUP BY returns one row even when no entry matches, so an account
    // without entries still gets its year opening.
    if (q.next()) {
        // A year opening of 100.00, a debit of 30.00 in January and a credit of 10.00 in February
        // make 120.00 the opening on 1 March.
        t.opening = Money{q.value(0).toLongLong() + q.value(1).toLongLong()};
        t.debit = Money{q.value(2).toLongLong()};
        t.credit = Money{q.value(3).toLongLong()};
    }
    return t;
}

QMap<QString, AccountTurnover> Ledger::turnovers(const QDate &from, const QDate &to, bool byPartner) const
{
    const Scan scan = scanOf(from, to);
    // Without lines before the range every scanned line is within it.
    const QString before = scan.first < isoDate(from)
        ? QStringLiteral("SUM(CASE WHEN d.doc_date < ?2 THEN e.amount_cents ELSE 0 END)")
        : QStringLiteral("0");
    const QString within = scan.first < isoDate(from) || scan.last > isoDate(to)
        ? QStringLiteral("SUM(CASE WHEN d.doc_date >= ?2 AND d.doc_date <= ?3 THEN e.amount_cents ELSE 0 END)")
        : QStringLiteral("SUM(e.amount_cents)");
    // The partner on the entry comes before the one on the document, and −1 stands for neither.
    // Without `byPartner` the constant −1 folds an account's rows into one key.
    const QString linePartner =
        byPartner ? QStringLiteral("COALESCE(e.partner_id, d.partner_id, -1)") : QStringLiteral("-1");
    QMap<QString, AccountTurnover> result;
    // Keys are made once per code and partner, however many rows name them.
    QHash<QPair<QByteArray, qint64>, AccountTurnover *> found;
    const auto at = [&](const SqlRow &q, int column, qint64 partner) -> AccountTurnover & {
        const QByteArrayView code = q.utf8(column);
        // The lookup borrows the row's bytes without copying them. The key stored on a miss is a
        // copy of its own, so it does not depend on the row's buffer.
        const auto it = found.constFind({QByteArray::fromRawData(code.data(), code.size()), partner});
        if (it != found.constEnd())
            return **it;
        const QString text = QString::fromUtf8(code);
        AccountTurnover *t = &result[byPartner ? partnerKey(text, partner) : text];
        found.insert({code.toByteArray(), partner}, t);
        return *t;
    };
    // These openings are signed and go in whole, also for accounts that have no entries in the
    // range.
    db_.each(QStringLiteral("SELECT account_code, %1, SUM(amount_cents) FROM opening_balances WHERE fiscal_year = ?1 "
                            "GROUP BY 1, 2")
                 .arg(byPartner ? QStringLiteral("COALESCE(partner_id, -1)") : QStringLiteral("-1")),
             {from.year()}, [&](const SqlRow &q) { at(q, 0, q.integer(1)).opening += Money{q.integer(2)}; });
    // Both sides of every line in one pass: the debit and credit codes grouped together.
    db_.each(QStringLiteral("SELECT e.debit_code, e.credit_code, %1, %2, %3 FROM documents d JOIN entries e "
                            "ON e.document_id = d.id WHERE d.status = ?6 AND d.doc_date >= ?4 "
                            "AND d.doc_date <= ?5 GROUP BY 1, 2, 3")
                 .arg(linePartner, before, within),
             {from.year(), isoDate(from), isoDate(to), scan.first, scan.last, docstatus::Posted}, [&](const SqlRow &q) {
                 const qint64 partner = q.integer(2);
                 const Money prior{q.integer(3)};
                 const Money amount{q.integer(4)};
                 // A group of 50.00 within the range adds 50.00 to the debit of one account and to
                 // the credit of the other; the same group before the range raises one opening and
                 // lowers the other. Total debits therefore equal total credits across the result.
                 AccountTurnover &debit = at(q, 0, partner);
                 debit.opening += prior;
                 debit.debit += amount;
                 AccountTurnover &credit = at(q, 1, partner);
                 credit.opening -= prior;
                 credit.credit += amount;
             });
    return result;
}

QHash<QString, qint64> Ledger::closings(const QDate &from, const QDate &to) const
{
    // The opening of the year of `from` and every posted line the turnovers scan: those before `from` and
    // those within the range add up to the closing alike, so no line is told apart by its date.
    const Scan scan = scanOf(from, to);
    // Each value is the opening plus debits less credits that `turnovers` would give, in plain
    // cents. UNION ALL matters: UNION would drop one of two rows with the same code and amount and
    // lose money. An account with neither opening nor entries has no key, while one that nets to
    // zero has.
    QHash<QString, qint64> result;
    db_.each(QStringLiteral("SELECT code, SUM(amount) FROM ("
                            "SELECT account_code AS code, SUM(amount_cents) AS amount FROM opening_balances "
                            "WHERE fiscal_year = ?1 GROUP BY 1 "
                            "UNION ALL SELECT e.debit_code, SUM(e.amount_cents) FROM documents d JOIN entries e "
                            "ON e.document_id = d.id WHERE d.status = ?4 AND d.doc_date >= ?2 "
                            "AND d.doc_date <= ?3 GROUP BY 1 "
                            "UNION ALL SELECT e.credit_code, -SUM(e.amount_cents) FROM documents d JOIN entries e "
                            "ON e.document_id = d.id WHERE d.status = ?4 AND d.doc_date >= ?2 "
                            "AND d.doc_date <= ?3 GROUP BY 1) GROUP BY code"),
             {from.year(), scan.first, scan.last, docstatus::Posted},
             [&](const SqlRow &row) { result.insert(row.text(0), row.integer(1)); });
    return result;
}

// Makes the keys of a `turnovers` result split by partner, so look entries up through it; lines
// without a partner are under "code|-1".
QString Ledger::partnerKey(const QString &account, qint64 partnerId)
{
    return account + QLatin1Char('|') + QString::number(partnerId);
}

Money Ledger::balance(const QString &account, const QDate &date) const
{
    // Starting on 1 January leaves no entries before the range, so `opening` is the bare year
    // opening. With 100.00 opening, 30.00 debit and 10.00 credit the balance is 120.00; a credit
    // balance comes out negative.
    const AccountTurnover t = turnover(account, QDate(date.year(), 1, 1), date);
    return t.opening + t.debit - t.credit;
}

QList<LedgerLine> Ledger::lines(const QString &account, const QDate &from, const QDate &to) const
{
    // The document id and line number settle the order within a day, so the list comes out the
    // same on each call.
    QSqlQuery q = db_.exec(
        QStringLiteral("SELECT d.id, d.type_code, COALESCE(d.number, ''), d.doc_date, e.debit_code, "
                       "e.credit_code, e.amount_cents, e.note FROM entries e "
                       "JOIN documents d ON d.id = e.document_id "
                       "WHERE d.status = ? AND (e.debit_code = ? OR e.credit_code = ?) "
                       "AND d.doc_date BETWEEN ? AND ? "
                       "ORDER BY d.doc_date, d.id, e.line_no"),
        {docstatus::Posted, account, account, isoDate(from), isoDate(to)});
    QList<LedgerLine> result;
    while (q.next()) {
        // This document is filled just far enough for `reference()` to build its text from the
        // type and number.
        Document doc;
        doc.typeCode = q.value(1).toString();
        doc.number = q.value(2).toString();
        LedgerLine l;
        l.documentId = q.value(0).toLongLong();
        l.reference = doc.reference();
        l.date = fromIsoDate(q.value(3).toString());
        const QString debit = q.value(4).toString();
        const QString credit = q.value(5).toString();
        // The amount stays as stored, and `isDebit` tells which side of the account it belongs to;
        // the opposite code becomes `otherAccount`.
        l.isDebit = debit == account;
        l.otherAccount = l.isDebit ? credit : debit;
        l.amount = Money{q.value(6).toLongLong()};
        l.note = q.value(7).toString();
        result.append(std::move(l));
    }
    return result;
}

} // namespace tuvel
