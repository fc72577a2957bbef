/*
 * Keeps the opening balances of each fiscal year, written one at a time through `set` or as a
 * whole year through `importCsv`. Both check the right and the closed months, validate, take a
 * snapshot with `openingsState`, delete and insert rows, hand the snapshot to `openingsWritten`
 * and write an audit entry, all in one transaction. `remove`, `move` and `add` do their own checks
 * and then call `set` inside their transaction. A single settings value remembers the earliest
 * year whose openings must be carried again. `readOpeningTable` turns text into sums without the
 * database, through lookups its caller passes in.
 */
#include "openings.h"

#include "analytics.h"
#include "cashaccounts.h"
#include "chart.h"
#include "core/access.h"
#include "core/audit.h"
#include "core/cashsets.h"
#include "core/datetext.h"
#include "core/ledger.h"
#include "core/ledgersets.h"
#include "core/periods.h"
#include "core/plural.h"
#include "core/sqlvalues.h"
#include "core/statementcache.h"
#include "linepartners.h"
#include "support.h"
#include "tabletext.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QtNumeric>

#include <optional>

namespace tuvel {

namespace {

const QString Entity = QStringLiteral("opening_balances");

// The year, account and partner (0 for none) of a balance's row, or none.
struct OpeningRow {
    int year = 0;
    QString account;
    qint64 partner = 0;
};

// A NULL partner comes back as 0, the form `set` takes. As `set` deletes and inserts instead of
// updating, a balance may get another rowid, so an id is good only until the next write of that
// balance.
std::optional<OpeningRow> openingRow(const Database &db, qint64 id)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT fiscal_year, account_code, COALESCE(partner_id, 0) "
                                         "FROM opening_balances WHERE rowid = ?"),
                          {id});
    if (!q.next())
        return std::nullopt;
    return OpeningRow{q.value(0).toInt(), q.value(1).toString(), q.value(2).toLongLong()};
}

// The accounts whose every balance and line names a partner.
QSet<QString> partnerRequiredAccounts(const Database &db)
{
    QSet<QString> accounts;
    db.each(QStringLiteral("SELECT account_code FROM account_features WHERE feature = 'partner' AND required = 1"), {},
            [&](const SqlRow &row) { accounts.insert(row.text(0)); });
    return accounts;
}

} // namespace

// An empty or non-numeric setting fails `toInt` and reads as 0, the same as no mark.
int provisionalOpeningsYear(const Database &db)
{
    bool ok = false;
    const int year = db.scalar(QStringLiteral("SELECT value FROM settings WHERE key = 'opening.provisional_year'"))
                         .toString()
                         .toInt(&ok, 10);
    return ok ? year : 0;
}

// Year 0 clears the mark: the settings row stays, with a value that `provisionalOpeningsYear`
// reads back as 0.
void setProvisionalOpeningsYear(const Database &db, int year)
{
    db.exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('opening.provisional_year', ?) "
                           "ON CONFLICT (key) DO UPDATE SET value = excluded.value"),
            {year != 0 ? QString::number(year) : QString()});
}

void markOpeningsProvisional(const Database &db, int year)
{
    const int first = provisionalOpeningsYear(db);
    // The mark only moves back in time. With 2024 marked, 2025 changes nothing and 2023 replaces
    // it; with no mark (0) the year is written whatever it is.
    if (first == 0 || year < first)
        setProvisionalOpeningsYear(db, year);
}

// Builds one text such as "401|7|-5000;501|0|12000", sorted by account and partner so that two
// snapshots can be compared as strings. Rowids are left out: rows deleted and inserted again with
// the same values give the same text.
QString openingsState(const Database &db, int year)
{
    return db
        .scalar(QStringLiteral("SELECT COALESCE(group_concat(row, ';'), '') FROM (SELECT account_code || '|' || "
                               "COALESCE(partner_id, 0) || '|' || amount_cents AS row FROM opening_balances "
                               "WHERE fiscal_year = ? ORDER BY account_code, COALESCE(partner_id, 0))"),
                {year})
        .toString();
}

void carriedFromProvisional(const Database &db, int year)
{
    // Without rows in the following year nothing has been carried yet, so there is nothing to
    // mark.
    if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM opening_balances WHERE fiscal_year = ?)"), {year + 1})
            .toBool())
        markOpeningsProvisional(db, year + 1);
}

void openingsWritten(const Database &db, int year, const QString &before)
{
    // Comparing the snapshots keeps a write that stores the same amounts again from marking the
    // next year.
    if (PeriodService(db, {}).yearClosed(year) && openingsState(db, year) != before)
        carriedFromProvisional(db, year);
}

QMap<qint64, qint64> accountOpenings(const Database &db, int year, const QString &code)
{
    QMap<qint64, qint64> result;
    // Grouping by the coalesced partner puts NULL and 0 under one key. Zero sums are dropped so
    // that the map can be compared directly with the one the overload below builds from rows.
    db.each(QStringLiteral("SELECT COALESCE(partner_id, 0), SUM(amount_cents) FROM opening_balances WHERE fiscal_year = "
                           "? AND account_code = ? GROUP BY 1 HAVING SUM(amount_cents) <> 0"),
            {year, code}, [&](const SqlRow &q) { result.insert(q.integer(0), q.integer(1)); });
    return result;
}

QMap<qint64, qint64> accountOpenings(const QList<OpeningSum> &rows, const QString &code)
{
    QMap<qint64, qint64> result;
    for (const OpeningSum &row : rows)
        if (row.account == code)
            result[qMax<qint64>(row.partnerId, 0)] += row.balance.cents;
    // Zeros are taken out only after all rows are added, since several rows of one partner may
    // cancel out: 500 and -500 leave no entry. `erase` returns the next iterator, so the loop
    // advances in only one of the two branches.
    for (auto it = result.begin(); it != result.end();)
        it = it.value() == 0 ? result.erase(it) : std::next(it);
    return result;
}

std::optional<std::pair<QString, QDate>> transferredOpeningChanged(const Database &db, int year,
                                                                   const QList<OpeningSum> &rows)
{
    // Whole maps are compared, so a partner's balance that is new, missing or different counts as
    // a change, and so does an account the rows leave out although it has a stored opening.
    for (const auto &[code, day] : transferredAccounts(db, year))
        if (accountOpenings(rows, code) != accountOpenings(db, year, code))
            return std::pair{code, day};
    return std::nullopt;
}

Money OpeningBalanceService::difference(int year) const
{
    return Ledger(db).openingDifference(year);
}

bool OpeningBalanceService::locked(int year) const
{
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM periods WHERE year = ? AND status = ?)"),
                     {year, periodstatus::Closed})
        .toBool();
}

// `set` and `importCsv` both ask this before writing. `add` and `move` also ask it before they
// look for an existing balance, so a missing right or a closed month is reported first.
QString OpeningBalanceService::checkYear(int year) const
{
    const QString refusal = access::denied(db, user, rights::NomManage);
    if (!refusal.isEmpty())
        return refusal;
    if (locked(year))
        return QStringLiteral("В %1 г. има приключени периоди; началните салда не могат да се променят.").arg(year);
    return {};
}

OpResult OpeningBalanceService::set(int year, const QString &account, qint64 partnerId, Money amount) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = checkYear(year);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (!accountExists(db, account, AccountScope::Postable))
            return fail(QStringLiteral("Няма активна аналитична сметка %1.").arg(account));
        if (accclass::result(account))
            return fail(QStringLiteral("Сметките за разходи и приходи нямат начално салдо."));
        if (!withinAmountBound(amount.cents))
            return fail(amountBoundRefusal(amount));
        // Only a positive id names a partner and is looked up; 0 and negative ids both mean none
        // and are brought to 0 in the queries below.
        if (partnerId > 0
            && !db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM partners WHERE id = ?)"), {partnerId}).toBool())
            return fail(QStringLiteral("Няма такъв контрагент."));
        // A row stored so before may still be deleted.
        if (partnerId <= 0 && amount.cents != 0 && partnerRequiredAccounts(db).contains(account))
            return fail(QStringLiteral("Сметка %1 се води по контрагенти; посочете контрагент.").arg(account));

        // The account's whole opening once the row is changed: a cash register's balance is held to it.
        const Money others{db.scalar(QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM opening_balances WHERE "
                                                    "fiscal_year = ? AND account_code = ? AND COALESCE(partner_id, 0) "
                                                    "<> ?"),
                                     {year, account, qMax<qint64>(partnerId, 0)})
                               .toLongLong()};
        // The row about to be replaced is left out of `others`, or its old amount would be counted
        // beside the new one. With 300 for partner 5 and 200 for partner 7, setting partner 7 to
        // 50 checks 300 + 50 = 350.
        if (const QString cash = CashAccountService{db, user}.openingProblem(year, account, others + amount);
            !cash.isEmpty())
            return fail(cash);

        // Must be read before the DELETE: taken later, the snapshot would already show the change
        // and `openingsWritten` would see no difference.
        const QString before = openingsState(db, year);
        // Delete and insert serve a new, a changed and a removed balance alike; a zero amount
        // simply skips the insert, so no zero rows are stored here. COALESCE is needed because a
        // plain comparison never matches a NULL partner.
        db.exec(QStringLiteral("DELETE FROM opening_balances WHERE fiscal_year = ? AND account_code = ? "
                               "AND COALESCE(partner_id, 0) = ?"),
                {year, account, qMax<qint64>(partnerId, 0)});
        if (amount.cents != 0)
            db.exec(QStringLiteral("INSERT INTO opening_balances (account_code, fiscal_year, partner_id, amount_cents) "
                                   "VALUES (?, ?, ?, ?)"),
                    {account, year, idOrNull(partnerId), amount.cents});
        openingsWritten(db, year, before);
        // The audit text names the side instead of the sign: -12500 cents is told as 125 with
        // "Кт", a positive amount with "Дт".
        QString shown;
        if (amount.cents == 0)
            shown = QStringLiteral("изтрито");
        else if (amount.cents > 0)
            shown = amount.toString() + QStringLiteral(" Дт");
        else
            shown = (-amount).toString() + QStringLiteral(" Кт");
        writeAudit(db, user,
                   QStringLiteral("Начално салдо %1 г. по сметка %2: %3").arg(QString::number(year), account, shown),
                   Entity);
        return {};
    });
}

OpResult OpeningBalanceService::remove(qint64 id) const
{
    // The row read under the write lock: set() joins this transaction.
    return transact(db, [&]() -> OpResult {
        const std::optional<OpeningRow> row = openingRow(db, id);
        if (!row)
            return fail(QStringLiteral("Записът не съществува."));
        // The zero amount makes `set` delete the row. It also passes the check for a required
        // partner, so a balance without one can be removed.
        return set(row->year, row->account, row->partner, Money{});
    });
}

OpResult OpeningBalanceService::move(qint64 id, const QString &account, qint64 partnerId, Money amount) const
{
    return transact(db, [&]() -> OpResult {
        const std::optional<OpeningRow> row = openingRow(db, id);
        if (!row)
            return fail(QStringLiteral("Записът не съществува."));
        const int year = row->year;
        const QString fromAccount = row->account;
        const qint64 fromPartner = row->partner;
        const qint64 partner = qMax<qint64>(partnerId, 0);
        // Only the amount changes. Going on would make `takenRefusal` find this very row and
        // refuse the change.
        if (fromAccount == account && fromPartner == partner)
            return set(year, account, partnerId, amount);
        const QString refusal = checkYear(year);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (const QString taken = takenRefusal(year, account, partner); !taken.isEmpty())
            return fail(taken);
        // The old row goes first so that the cash check in the second `set` does not count it.
        // Moving 300 from one partner to another on the same account then checks 300, not 600. If
        // the second `set` refuses, its failure becomes the result of the outer transaction, which
        // covers the removal too.
        const OpResult removed = set(year, fromAccount, fromPartner, Money{});
        if (!removed.ok())
            return removed;
        return set(year, account, partnerId, amount);
    });
}

OpResult OpeningBalanceService::add(int year, const QString &account, qint64 partnerId, Money amount) const
{
    return transact(db, [&]() -> OpResult {
        if (const QString refusal = checkYear(year); !refusal.isEmpty())
            return fail(refusal);
        // `set` would silently replace an existing balance, so a new row has to be checked for one
        // here.
        if (const QString taken = takenRefusal(year, account, qMax<qint64>(partnerId, 0)); !taken.isEmpty())
            return fail(taken);
        return set(year, account, partnerId, amount);
    });
}

// Expects `partner` already brought to 0 or above, as `add` and `move` do, because stored NULL
// partners are compared as 0.
QString OpeningBalanceService::takenRefusal(int year, const QString &account, qint64 partner) const
{
    if (!db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM opening_balances WHERE fiscal_year = ? "
                                  "AND account_code = ? AND COALESCE(partner_id, 0) = ?)"),
                   {year, account, partner})
             .toBool())
        return {};
    if (partner == 0)
        return QStringLiteral("Сметка %1 вече има начално салдо без контрагент. Редактирайте него.").arg(account);
    const QString name = db.scalar(QStringLiteral("SELECT name FROM partners WHERE id = ?"), {partner}).toString();
    return QStringLiteral("Сметка %1 вече има начално салдо за „%2“. Редактирайте него.").arg(account, name);
}

QList<OpeningBalance> OpeningBalanceService::balances(int year) const
{
    QList<OpeningBalance> result;
    // The left joins keep balances without a partner or whose account has no row in `accounts`;
    // their names come out empty. Sorting uses the raw partner name, as SQLite puts NULL first.
    QSqlQuery q = db.exec(QStringLiteral("SELECT ob.rowid, ob.account_code, COALESCE(a.name, ''), "
                                         "COALESCE(ob.partner_id, 0), COALESCE(p.name, ''), ob.amount_cents "
                                         "FROM opening_balances ob "
                                         "LEFT JOIN accounts a ON a.code = ob.account_code "
                                         "LEFT JOIN partners p ON p.id = ob.partner_id "
                                         "WHERE ob.fiscal_year = ? ORDER BY ob.account_code, p.name"),
                          {year});
    while (q.next())
        result << OpeningBalance{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                                 q.value(3).toLongLong(), q.value(4).toString(), Money{q.value(5).toLongLong()}};
    return result;
}

// Reads all or nothing: the first bad line ends the reading with its line number, and no sums
// gathered before it are returned. Each line is checked for account, partner and amounts in that
// order, then added to the sum of its account and partner.
OpeningTable readOpeningTable(const QString &text, bool amountsInLeva,
                              const std::function<bool(const QString &)> &postable,
                              const std::function<qint64(const QString &, QString &refusal)> &partnerOf,
                              const std::function<bool(const QString &)> &partnerRequired)
{
    OpeningTable table;
    // Returns a copy of the emptied table, so a check can refuse and leave the function in one
    // statement.
    auto refuse = [&table](const QString &error) {
        table.error = error;
        table.sums.clear();
        table.count = 0;
        return table;
    };
    // Lines of one account and partner are added together.
    QMap<QString, OpeningSum> sums;
    const tabletext::Rows lines = tabletext::rows(text, tabletext::AccountLines);
    if (!lines.error.isEmpty())
        return refuse(lines.error);
    for (const tabletext::Row &row : lines.rows) {
        const QString account = row.fields.value(0);
        // Several heading lines may be skipped, but only until a balance is counted; after that a
        // line starting with text goes through the account check like any other. An empty account
        // is not taken for a heading either.
        if (table.count == 0 && !account.isEmpty() && !tabletext::startsWithDigit(account))
            continue; // a header before the first balance
        if (accclass::result(account) || !postable(account))
            return refuse(
                QStringLiteral("Ред %1: сметка %2 не може да има начално салдо.").arg(QString::number(row.line), account));
        // Missing fields at the end of the row are empty: a workbook keeps no cell for an empty credit.
        const QString partner = row.fields.value(1);
        qint64 partnerId = 0;
        if (!partner.isEmpty()) {
            QString refusal;
            // An id of 0 stops the reading even where the account needs no partner, so a misspelt
            // name does not turn into a balance without one.
            partnerId = partnerOf(partner, refusal);
            if (partnerId == 0)
                return refuse(QStringLiteral("Ред %1: %2").arg(QString::number(row.line), refusal));
        } else if (partnerRequired(account)) {
            return refuse(QStringLiteral("Ред %1: сметка %2 се води по контрагенти; посочете контрагент.")
                              .arg(QString::number(row.line), account));
        }
        Money sides[2];
        // The first pass reads the debit in field 2, the second the credit in field 3. An empty
        // field leaves its side at zero.
        for (int i = 0; i < 2; ++i) {
            const QString field = row.fields.value(2 + i);
            if (field.isEmpty())
                continue;
            const std::optional<Money> amount = Money::parse(field);
            // The column tells the side, so a negative amount is refused instead of being taken as
            // the opposite side.
            if (!amount || amount->cents < 0)
                return refuse(QStringLiteral("Ред %1: невалидна сума.").arg(row.line));
            // The bound is of euro: an amount in leva is held against it converted, as the journal import does.
            const Money euro = amountsInLeva ? eurFromBgn(*amount) : *amount;
            if (!withinAmountBound(euro.cents))
                return refuse(QStringLiteral("Ред %1: %2").arg(QString::number(row.line), amountBoundRefusal(euro)));
            // The amount is kept in the currency of the file; the converted one serves only the
            // bound check. Converting the net balance once below avoids rounding twice: for debit
            // 100.00 and credit 50.00 leva the net 50.00 gives 25.56 euro, while converting each
            // side would give 51.13 - 25.56 = 25.57.
            sides[i] = *amount;
        }
        Money balance = sides[0] - sides[1];
        if (amountsInLeva)
            balance = eurFromBgn(balance);
        // For example "401|7", or "501|0" without a partner. The map sorts by this text, which
        // sets the order of the returned sums.
        const QString key = account + QLatin1Char('|') + QString::number(partnerId);
        auto it = sums.find(key);
        if (it == sums.end())
            it = sums.insert(key, OpeningSum{account, partnerId, balance});
        else if (qAddOverflow(it->balance.cents, balance.cents, &it->balance.cents))
            return refuse(QStringLiteral("Ред %1: невалидна сума.").arg(row.line));
        // The running total is checked after each line, so a sum that passes the bound midway is
        // refused even if a later line would bring it back.
        if (!withinAmountBound(it->balance.cents))
            return refuse(QStringLiteral("Ред %1: %2").arg(QString::number(row.line), amountBoundRefusal(it->balance)));
        // Counts lines, not sums: three lines of one account and partner give a count of 3 and one
        // sum. Lines that net to zero count as well.
        ++table.count;
    }
    if (table.count == 0)
        return refuse(QStringLiteral("Файлът няма редове с начални салда."));
    // Sums that came to zero are still in the list; `importCsv` skips them when it writes.
    table.sums = sums.values();
    return table;
}

OpResult OpeningBalanceService::importCsv(int year, const QString &text, bool amountsInLeva) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = checkYear(year);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (!tabletext::isText(text))
            return fail(tabletext::notTextMessage());

        LinePartners partners(db);
        // Connects the reader to the database. The accounts that require a partner are read once,
        // when the lambda is made, while the check for a postable account asks the database for
        // each line it is given. `partners` is captured by reference and serves all lines.
        const OpeningTable table = readOpeningTable(
            text, amountsInLeva, [this](const QString &account) { return accountExists(db, account, AccountScope::Postable); },
            [&partners](const QString &partner, QString &refusal) { return partners.find(partner, &refusal); },
            [required = partnerRequiredAccounts(db)](const QString &account) { return required.contains(account); });
        if (!table.error.isEmpty())
            return fail(table.error);
        const qint64 count = table.count;
        // Must come before the DELETE, since it compares the table with the openings still stored.
        if (const auto changed = transferredOpeningChanged(db, year, table.sums))
            return fail(QStringLiteral("Салдото на сметка %1 е прехвърлено по таблицата за съответствие към %2, а "
                                       "импортът би променил началното ѝ салдо за %3 г. Първо сторнирайте "
                                       "прехвърлянето.")
                            .arg(changed->first, dateText(changed->second))
                            .arg(year));

        const CashAccountService cash{db, user};
        // Goes through the registers and not the imported lines, because a register missing from
        // the table also changes: its stored opening is deleted, so it is checked with 0. The sums
        // of all partners on the account are added up first, as the check is on the whole account.
        for (const CashAccount &reg : cash.accounts(cashkind::Cash, false)) {
            Money opening;
            for (const OpeningSum &sum : table.sums) {
                if (sum.account == reg.accountCode)
                    opening += sum.balance;
            }
            if (const QString problem = cash.openingProblem(year, reg.accountCode, opening); !problem.isEmpty())
                return fail(problem);
        }

        const QString before = openingsState(db, year);
        // Empties the whole year, so accounts the table does not mention lose their openings. The
        // inserts below cannot meet an older row, and the table holds one sum for each account and
        // partner.
        db.exec(QStringLiteral("DELETE FROM opening_balances WHERE fiscal_year = ?"), {year});
        for (const OpeningSum &sum : table.sums) {
            if (sum.balance.cents != 0)
                db.exec(QStringLiteral("INSERT INTO opening_balances (account_code, fiscal_year, partner_id, "
                                       "amount_cents) VALUES (?, ?, ?, ?)"),
                        {sum.account, year, idOrNull(sum.partnerId), sum.balance.cents});
        }
        openingsWritten(db, year, before);
        writeAudit(db, user,
                   QStringLiteral("Импортирани начални салда за %1 г. (%2)%3")
                       .arg(QString::number(year), countOf(count, QStringLiteral("ред"), QStringLiteral("реда")),
                            amountsInLeva ? QStringLiteral(", суми от лева по 1,95583") : QString()),
                   Entity);
        return OpResult{count, QString()};
    });
}

} // namespace tuvel
