/*
 * Ends a fiscal year in the books: brings the income and expense accounts to zero against 123,
 * then writes the balances of classes 1 to 5 as the next year's openings. The normal order is
 * closeYear, then a final carryForward, which refuses while a class 6 or 7 account still has a
 * balance. A provisional carry may come earlier. It puts the running result on 123 and leaves a
 * stored marker, the first provisional year, which the methods that explain missing or outdated
 * openings read back. Both writing steps check the closing right first and do all their work in
 * one transaction. The reads at the end serve the periods page and the annual statements.
 */
#include "closing.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/ledger.h"
#include "core/ledgersets.h"
#include "core/money.h"
#include "core/periods.h"
#include "core/plural.h"
#include "core/reversals.h"
#include "core/sqlvalues.h"
#include "core/statementcache.h"
#include "services/documents.h"
#include "services/openings.h"
#include "services/reports.h"
#include "support.h"

#include <algorithm>
#include <utility>

namespace tuvel {

namespace {

// The closing entry and the provisional carry must gather the result on the same account, so that
// a later final carry replaces the provisional figure on 123 instead of leaving it on another
// account.
const QString ResultAccount = QStringLiteral("123");

ReportRange wholeYear(int year)
{
    return ReportRange{QDate(year, 1, 1), QDate(year, 12, 31)};
}

// QHash gives its keys in no fixed order; sorting makes the closing lines, the opening rows and
// the account named in a refusal the same on every run.
QStringList sortedCodes(const QHash<QString, Amounts> &amounts)
{
    QStringList codes = amounts.keys();
    std::sort(codes.begin(), codes.end());
    return codes;
}

// What a carry writes into the next year's openings from the year's closing balances of classes 1 to 5: an account
// kept by partner partner by partner, what the partner keys do not cover (the running result put on the account)
// with no partner.
QList<OpeningSum> carriedRows(const Reports &reports, const ReportRange &range, const QHash<QString, Amounts> &amounts)
{
    const QList<QString> partnerKept = reports.partnerAccounts();
    const QHash<QString, Amounts> byPartner = reports.partnerAmounts(range);
    QStringList keys = byPartner.keys();
    std::sort(keys.begin(), keys.end());
    QList<OpeningSum> rows;
    // Zero balances leave no row, so an account missing from the result means a zero opening.
    const auto write = [&](const QString &code, qint64 partner, Money amount) {
        if (amount.cents != 0)
            rows.append(OpeningSum{code, partner, amount});
    };
    for (const QString &code : sortedCodes(amounts)) {
        if (!accclass::balance(code))
            continue;
        // An account not kept by partner gives a single row, with partner 0 standing for no
        // partner.
        if (!partnerKept.contains(code)) {
            write(code, 0, amounts.value(code).closing());
            continue;
        }
        // Starts at the whole closing balance and loses each partner's share, so the rows of an
        // account add up to its balance. With 100.00 on the account, 70.00 for partner 7 and 20.00
        // for partner 9, the rows are 70.00, 20.00 and 10.00 without a partner.
        Money remainder = amounts.value(code).closing();
        for (const QString &key : std::as_const(keys)) {
            // Keys have the form "code|partner". The whole part before the bar is compared, so
            // account 41 does not pick up the keys of 411.
            if (key.section(QLatin1Char('|'), 0, 0) != code)
                continue;
            // A key whose partner part is empty or not a number reads as 0; its amount is not
            // subtracted and so stays in the remainder.
            const qint64 partner = key.section(QLatin1Char('|'), 1).toLongLong();
            if (partner >= 1) {
                remainder -= byPartner.value(key).closing();
                write(code, partner, byPartner.value(key).closing());
            }
        }
        write(code, 0, remainder);
    }
    return rows;
}

// The year's closing balances, the running result of classes 6 and 7 added to the opening of 123, and that result.
std::pair<QHash<QString, Amounts>, Money> closingWithResult(const Reports &reports, const ReportRange &range)
{
    QHash<QString, Amounts> amounts = reports.accountAmounts(range);
    Money result;
    // Debit balances are positive and credit balances negative, so expenses of 300.00 and income
    // of 500.00 give -200.00, a credit on 123. Once the year is closed these accounts are at zero,
    // the result is zero and 123 already holds it through the closing entry.
    for (auto it = amounts.cbegin(); it != amounts.cend(); ++it)
        if (accclass::result(it.key()))
            result += it->closing();
    // Done after the loop, because the operator inserts 123 when the year has no amounts for it,
    // and an insertion would invalidate the iterator.
    if (result.cents != 0)
        amounts[ResultAccount].opening += result;
    return {amounts, result};
}

} // namespace

// Uses the same two helpers as carryForward, so the rows match what a provisional carry of the
// year would write. Nothing is saved.
QList<OpeningSum> ClosingService::carriedOpenings(int year) const
{
    const Reports reports{db, false};
    const ReportRange range = wholeYear(year);
    return carriedRows(reports, range, closingWithResult(reports, range).first);
}

int ClosingService::provisionalYear() const
{
    return provisionalOpeningsYear(db);
}

// With 2026 as the first provisional year, 2025 is final, 2026 is provisional without a further
// query, and 2027 is provisional only if it has opening rows.
bool ClosingService::provisionalOpenings(int year) const
{
    const int first = provisionalYear();
    if (first == 0 || year < first)
        return false;
    return year == first
           || db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM opening_balances WHERE fiscal_year = ?)"), {year})
                  .toBool();
}

// For 2028 with 2027 as the first provisional year, the text speaks of 2026, not 2027: that is the
// carry to repeat first.
QString ClosingService::provisionalReason(int year) const
{
    if (!provisionalOpenings(year))
        return {};
    // A later year rests on the first provisional one: the carry into that one is what is to be done again.
    const int first = provisionalYear();
    return yearClosed(first - 1) ? QStringLiteral("%1 г. е приключена, прехвърлете салдата ѝ отново").arg(first - 1)
                                 : QStringLiteral("%1 г. не е приключена").arg(first - 1);
}

// A single opening row is enough to count the year as carried. Otherwise only non-zero balances of
// classes 1 to 5 matter; income and expense left open in the previous year are no reason by
// themselves.
QString ClosingService::uncarriedReason(int year) const
{
    if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM opening_balances WHERE fiscal_year = ?)"), {year})
            .toBool())
        return {};
    const int previous = year - 1;
    const QHash<QString, Amounts> amounts = Reports{db, false}.accountAmounts(wholeYear(previous));
    const QStringList codes = amounts.keys();
    if (std::none_of(codes.cbegin(), codes.cend(), [&](const QString &code) {
            return accclass::balance(code) && amounts.value(code).closing().cents != 0;
        }))
        return {};
    return yearClosed(previous)
               ? QStringLiteral("%1 г. е приключена, а салдата ѝ не са прехвърлени").arg(previous)
               : QStringLiteral("%1 г. не е приключена и салдата ѝ не са прехвърлени").arg(previous);
}

QString ClosingService::carryPlace(int year)
{
    return QStringLiteral("Отчети › Начални салда при период от %1 г.").arg(year - 1);
}

// The account's own balance is tested before the previous year as a whole, so an account that
// ended at zero is not held up by the missing openings of others.
QString ClosingService::uncarriedBalance(const QString &account, const QString &name, const QDate &date) const
{
    const int year = date.year();
    if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM opening_balances WHERE fiscal_year = ?)"), {year})
            .toBool()
        || Ledger(db).balance(account, QDate(year - 1, 12, 31)).cents == 0)
        return {};
    const QString missing = uncarriedReason(year);
    if (missing.isEmpty())
        return {};
    // All five values go in through one call, which replaces the markers in a single pass; a "%1"
    // inside an account name therefore stays as it is.
    return QStringLiteral("Липсват началните салда за %1 г. и наличността по „%2“ към %3 не е известна: %4. "
                          "Прехвърлете ги от %5")
        .arg(QString::number(year), name, dateText(date), missing, carryPlace(year));
}

bool ClosingService::yearClosed(int year) const
{
    return PeriodService(db, user).yearClosed(year);
}

// The refusals run before anything is written. Besides the right they cover a year already closed,
// remaining drafts, a missing or group account 123, and a year with nothing to close.
OpResult ClosingService::closeYear(int year) const
{
    return transact(db, [&]() -> OpResult {
        const QString denial = access::denied(db, user, rights::FsClose);
        if (!denial.isEmpty())
            return fail(denial);
        if (yearClosed(year))
            return fail(QStringLiteral("Приходите и разходите за %1 г. вече са приключени.").arg(year));
        const ReportRange range = wholeYear(year);
        // A draft posted after the close could move an income or expense account off zero again.
        // Both ends of the year count.
        const int drafts = db.scalar(QStringLiteral("SELECT COUNT(*) FROM documents WHERE status = ? AND "
                                                    "doc_date BETWEEN ? AND ?"),
                                     {docstatus::Draft, range.from.toString(Qt::ISODate),
                                      range.to.toString(Qt::ISODate)})
                               .toInt();
        if (drafts >= 1)
            return fail(
                QStringLiteral("Първо осчетоводете или изтрийте черновите за %1 г. (%2).").arg(year).arg(drafts));
        if (!db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM accounts WHERE code = ? AND ") + acckind::notGroup()
                           + QStringLiteral(")"),
                       {ResultAccount})
                 .toBool())
            return fail(QStringLiteral("Липсва сметка %1 за резултата.").arg(ResultAccount));

        const QHash<QString, Amounts> amounts = Reports{db, false}.accountAmounts(range);
        QList<EntryLine> lines;
        for (const QString &code : sortedCodes(amounts)) {
            const Money balance = amounts.value(code).closing();
            if (!accclass::result(code) || balance.cents == 0)
                continue;
            EntryLine line;
            // A debit balance is credited away and a credit balance debited away. An expense
            // account at 300.00 gives debit 123, credit the account; an income account at -500.00
            // gives debit the account, credit 123. Together they leave -200.00 on 123.
            line.debit = balance.cents > 0 ? ResultAccount : code;
            line.credit = balance.cents > 0 ? code : ResultAccount;
            line.note = QStringLiteral("Приключване на сметка %1").arg(code);
            // A balance past the bound of one amount goes in lines within it.
            for (qint64 rest = balance.cents > 0 ? balance.cents : -balance.cents; rest > 0; rest -= MaxAmountCents) {
                // The same line is appended again with only the amount changed. A balance of two
                // and a half times the bound gives two full lines and one of half the bound.
                line.amount = Money{std::min(rest, MaxAmountCents)};
                lines << line;
            }
        }
        if (lines.isEmpty())
            return fail(QStringLiteral("Няма салда по сметките за приходи и разходи за %1 г.").arg(year));

        DocumentService documents(db, user, PostingAccounts{});
        // The document is saved under the same closing right that was checked above.
        documents.guard = rights::EntryRights::only(rights::FsClose);
        DocumentInput input;
        input.typeCode = doctype::Closing;
        // Dated on the last day, the entry falls inside the range that carryForward reads, and
        // closedYears takes the year from this date.
        input.date = range.to;
        input.basis = QStringLiteral("Приключване на приходите и разходите за %1 г.").arg(year);
        return documents.saveLines(input, lines, true);
    });
}

// Replaces the next year's openings as a whole, so repeating the carry does not add balances up. A
// final carry needs every class 6 and 7 account at zero; a provisional one skips that check.
OpResult ClosingService::carryForward(int year, bool provisional) const
{
    return transact(db, [&]() -> OpResult {
        const QString denial = access::denied(db, user, rights::FsClose);
        if (!denial.isEmpty())
            return fail(denial);
        const ReportRange range = wholeYear(year);
        const Reports reports{db, false};
        const auto [amounts, result] = closingWithResult(reports, range);
        if (!provisional) {
            for (const QString &code : sortedCodes(amounts))
                if (accclass::result(code) && amounts.value(code).closing().cents != 0)
                    return fail(QStringLiteral("Първо приключете приходите и разходите за %1 г. (сметка %2 има салдо).")
                                    .arg(year)
                                    .arg(code));
        }
        const int next = year + 1;
        // One closed month in the next year is enough to refuse, since new openings would change
        // the balances of the locked month too.
        if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM periods WHERE year = ? AND status = ?)"),
                      {next, periodstatus::Closed})
                .toBool())
            return fail(QStringLiteral("В %1 г. има приключени периоди; началните салда не могат да се променят.")
                            .arg(next));
        const QList<OpeningSum> rows = carriedRows(reports, range, amounts);
        // A transfer emptied the old account from the openings it read: others now would stay on it.
        if (const auto changed = transferredOpeningChanged(db, next, rows))
            return fail(QStringLiteral("Салдото на сметка %1 е прехвърлено по таблицата за съответствие към %2, а "
                                       "прехвърлянето на салдата на %3 г. би променило началното ѝ салдо за %4 г. "
                                       "Първо сторнирайте прехвърлянето.")
                            .arg(changed->first, dateText(changed->second))
                            .arg(year)
                            .arg(next));

        // Has to be read before the delete, while the old rows are still there; openingsWritten
        // gets it further down.
        const QString before = openingsState(db, next);
        // Removes all rows of the next year, whatever wrote them, including accounts that the new
        // carry no longer has.
        db.exec(QStringLiteral("DELETE FROM opening_balances WHERE fiscal_year = ?"), {next});
        for (const OpeningSum &row : rows)
            db.exec(QStringLiteral("INSERT INTO opening_balances (account_code, fiscal_year, partner_id, amount_cents) "
                                   "VALUES (?, ?, ?, ?)"),
                    {row.account, next, idOrNull(row.partnerId), row.balance.cents});
        const qint64 count = rows.size();
        PeriodService(db, user).ensureYear(next);
        // A provisional carry with a zero result put nothing on 123 and is treated like a final
        // one.
        const bool isProvisional = provisional && result.cents != 0;
        if (isProvisional) {
            markOpeningsProvisional(db, next);
        } else if (provisionalYear() == next) {
            // The openings carried later from this year wait to be carried again.
            const QVariant later =
                db.scalar(QStringLiteral("SELECT MIN(fiscal_year) FROM opening_balances WHERE fiscal_year > ?"), {next});
            // Moves the marker on. If 2026 was the first provisional year and has now been carried
            // for good, it goes to 2027 when that year has openings, or to the next year that
            // does. MIN over no rows gives null, and 0 then means no provisional year.
            setProvisionalOpeningsYear(db, later.isNull() ? 0 : later.toInt());
        } else {
            openingsWritten(db, next, before);
        }
        // The arguments fill the markers by number, not by place in the text, so the fourth one
        // fills %4 near the start. It brings its own trailing space and is empty for a final
        // carry.
        writeAudit(db, user,
                   QStringLiteral("Прехвърлени %4начални салда от %1 г. в %2 г. (%3)")
                       .arg(year)
                       .arg(next)
                       .arg(countOf(count, QStringLiteral("ред"), QStringLiteral("реда")))
                       .arg(isProvisional ? QStringLiteral("предварителни ") : QString()),
                   QStringLiteral("opening_balances"), 0);
        return OpResult{count, {}};
    });
}

void ClosingService::closeReversed(int year) const
{
    carriedFromProvisional(db, year);
}

// ---- Reads of the periods page

QList<PeriodLine> periodLines(const Database &db)
{
    QList<PeriodLine> lines;
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT p.year, p.month, p.status, COALESCE(p.closed_by, ''), COALESCE(p.closed_at, ''), "
        "(SELECT COUNT(*) FROM documents d WHERE substr(d.doc_date, 1, 7) = printf('%04d-%02d', p.year, p.month)) "
        "FROM periods p ORDER BY p.year DESC, p.month"));
    while (q.next())
        lines.append(PeriodLine{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString() == periodstatus::Closed,
                                q.value(3).toString(), q.value(4).toString(), q.value(5).toLongLong()});
    return lines;
}

// The month is not padded: March 2026 gives "2026-3", which does not sort as text. Earlier months
// may still be open, since only the latest closed one is looked up.
QString latestClosedMonth(const Database &db)
{
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT year, month FROM periods WHERE status = ? ORDER BY year DESC, month DESC LIMIT 1"),
        {periodstatus::Closed});
    if (!q.next())
        return {};
    return QStringLiteral("%1-%2").arg(q.value(0).toInt()).arg(q.value(1).toInt());
}

// Drafts do not count, so a year holding nothing but drafts has no books.
bool ClosingService::hasBooks(int year) const
{
    return db
        .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM documents WHERE status = ? AND substr(doc_date, 1, 4) = ?)"),
                {docstatus::Posted, QString::number(year)})
        .toBool();
}

QList<int> ClosingService::closedYears() const
{
    QList<int> years;
    // The year comes from the date of the closing document. DISTINCT keeps a year from appearing
    // twice, and the cast makes the order numeric.
    QSqlQuery q = db.exec(QStringLiteral("SELECT DISTINCT CAST(substr(d.doc_date, 1, 4) AS INTEGER) AS y FROM documents d "
                                         "WHERE d.type_code = ? AND d.status = ? AND ")
                              + reversal::notReversed(QStringLiteral("d.id")) + QStringLiteral(" ORDER BY y DESC"),
                          {doctype::Closing, docstatus::Posted});
    while (q.next())
        years << q.value(0).toInt();
    return years;
}

} // namespace tuvel
