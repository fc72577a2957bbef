/*
 * Keeps a second set of books, under the other accounting basis, as corrections laid beside the
 * main ledger's figures and not as a full copy of it. A correction goes in only while the second
 * book is switched on and its year is still open there; it is undone by a mirrored entry, since no
 * row is updated or deleted here. Closing a year moves the corrections' net effect on the result
 * accounts out of them and records the year, which locks it against further corrections. Years
 * close oldest first, and after the main ledger. Each change checks access, writes its rows and
 * its audit entry inside one `transact` call.
 */
#include "books.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/doctypes.h"
#include "core/ledgersets.h"
#include "core/plural.h"
#include "services/closing.h"
#include "services/reports.h"
#include "support.h"

#include <QMap>

#include <algorithm>

namespace tuvel {

namespace {

// Needed to add a correction, to reverse one (through `add`) and to close a year. Switching the
// book on or off asks for `AdminSettings` instead.
const QString Right = rights::FsClose;

// `read` takes these columns by position, so their order must match its indexes and the fields of
// `BookAdjustment`. The link between a correction and its reversal is stored only on the reversal;
// the subquery finds it from the other side. Both ids come out as 0 when there is no such row. The
// trailing space lets a WHERE clause follow directly.
const QString Projection = QStringLiteral(
    "SELECT a.id, a.doc_date, a.debit_code, a.credit_code, a.amount_cents, a.note, a.kind, COALESCE(a.reverses, 0), "
    "COALESCE((SELECT r.id FROM book_adjustments r WHERE r.reverses = a.id), 0), COALESCE(a.created_by, '') "
    "FROM book_adjustments a ");

// The year-month-day form sorts as text in date order, which the BETWEEN, < and <= comparisons on
// `doc_date` rely on.
QString iso(const QDate &day)
{
    return day.toString(Qt::ISODate);
}

// `where` is joined to the SQL as it stands, so it must be fixed text; anything variable goes
// through `values`.
QList<BookAdjustment> read(const Database &db, const QString &where, const QVariantList &values)
{
    QSqlQuery q = db.exec(Projection + where, values);
    QList<BookAdjustment> list;
    while (q.next()) {
        list << BookAdjustment{q.value(0).toLongLong(),
                               QDate::fromString(q.value(1).toString(), Qt::ISODate),
                               q.value(2).toString(),
                               q.value(3).toString(),
                               Money{q.value(4).toLongLong()},
                               q.value(5).toString(),
                               q.value(6).toString(),
                               q.value(7).toLongLong(),
                               q.value(8).toLongLong(),
                               q.value(9).toString()};
    }
    return list;
}

} // namespace

// Anything stored other than the international basis, a missing company row included, counts as
// national, so the two books always have different bases.
QString BookService::mainBasis() const
{
    return db.scalar(QStringLiteral("SELECT accounting_basis FROM company LIMIT 1")).toString()
                   == accountingbasis::International
               ? accountingbasis::International
               : accountingbasis::National;
}

QString BookService::secondBasis() const
{
    return accountingbasis::other(mainBasis());
}

// A setting that was never written reads as not kept.
bool BookService::kept() const
{
    return db.scalar(QStringLiteral("SELECT value FROM settings WHERE key = 'books.second'")).toString()
           == QLatin1String("1");
}

OpResult BookService::setKept(bool on) const
{
    return transact(db, [&]() -> OpResult {
        const QString denial = access::denied(db, user, rights::AdminSettings);
        if (!denial.isEmpty())
            return fail(denial);
        // Any row at all blocks switching off, reversed corrections and closing entries too. As
        // rows are never deleted here, the first correction makes the book permanent as far as
        // this class goes.
        if (!on && db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM book_adjustments)")).toBool())
            return fail(QStringLiteral("Втората книга има корекции и не може да бъде изключена."));
        db.exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('books.second', ?) ON CONFLICT (key) DO "
                               "UPDATE SET value = excluded.value"),
                {on ? QStringLiteral("1") : QStringLiteral("0")});
        writeAudit(db, user,
                   on ? QStringLiteral("Включена втора книга по %1").arg(secondBasis())
                      : QStringLiteral("Изключена втора книга"));
        return {};
    });
}

bool BookService::yearClosed(int year) const
{
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM book_years WHERE year = ?)"), {year}).toBool();
}

std::optional<BookAdjustment> BookService::adjustment(qint64 id) const
{
    const QList<BookAdjustment> list = read(db, QStringLiteral("WHERE a.id = ?"), {id});
    if (list.isEmpty())
        return std::nullopt;
    return list.first();
}

// Both ends of the year are included, and closing entries are returned along with corrections. The
// id settles the order within one day.
QList<BookAdjustment> BookService::adjustments(int year) const
{
    return read(db, QStringLiteral("WHERE a.doc_date BETWEEN ? AND ? ORDER BY a.doc_date, a.id"),
                {iso(QDate(year, 1, 1)), iso(QDate(year, 12, 31))});
}

// Credits less debits on the result accounts, so a profit is positive: 1000 credited and 300
// debited gives 700. An entry with result accounts on both sides adds and subtracts the same
// amount and counts for nothing. The pair is the main ledger's result and what the corrections
// change in it.
std::pair<Money, Money> BookService::result(const ReportRange &range) const
{
    const QString sum = QStringLiteral("SELECT COALESCE(SUM(CASE WHEN ")
                        + accclass::resultIn(QStringLiteral("credit_code"))
                        + QStringLiteral(" THEN amount_cents ELSE 0 END) - SUM(CASE WHEN ")
                        + accclass::resultIn(QStringLiteral("debit_code"))
                        + QStringLiteral(" THEN amount_cents ELSE 0 END), 0) FROM %1 WHERE %2 "
                                         "AND doc_date BETWEEN ? AND ?");
    const QVariantList dates{iso(range.from), iso(range.to)};
    // Closing entries are left out of both sums. They empty the result accounts, so with them a
    // closed year would show a result of zero.
    const Money main{db.scalar(sum.arg(QStringLiteral("ledger_lines"), doctype::notClosing()), dates)
                         .toLongLong()};
    const Money corrections{
        db.scalar(sum.arg(QStringLiteral("book_adjustments"), bookadjust::kindIs(bookadjust::Adjust)), dates).toLongLong()};
    return {main, corrections};
}

OpResult BookService::add(const BookAdjustment &a) const
{
    return transact(db, [&]() -> OpResult {
        const QString denial = access::denied(db, user, Right);
        if (!denial.isEmpty())
            return fail(denial);
        if (!kept())
            return fail(QStringLiteral("Втората книга не се води. Включете я от „Отчети › Втора книга“."));
        if (!a.date.isValid())
            return fail(QStringLiteral("Въведете дата на корекцията."));
        if (yearClosed(a.date.year()))
            return fail(QStringLiteral("%1 г. е приключена във втората книга. Въведете корекцията в следващата година.")
                            .arg(a.date.year()));
        // Direction is carried by which account is debited, never by a sign; `closeYear` and
        // `trialBalance` add these amounts up on that basis.
        if (a.amount.cents <= 0)
            return fail(QStringLiteral(
                "Сумата на корекцията е по-голяма от нула; обратна корекция се прави с разменени сметки."));
        if (a.debit == a.credit)
            return fail(QStringLiteral("Дебитната и кредитната сметка са една и съща."));
        // Both accounts must exist and neither may be a group; the first one that fails gives the
        // message.
        for (const QString &code : {a.debit, a.credit}) {
            QSqlQuery q = db.exec(QStringLiteral("SELECT kind FROM accounts WHERE code = ?"), {code});
            if (!q.next())
                return fail(QStringLiteral("Няма сметка %1.").arg(code));
            if (q.value(0).toString() == acckind::Group)
                return fail(QStringLiteral("Сметка %1 е група; изберете нейна подсметка.").arg(code));
        }
        // Trims the ends and folds inner whitespace, so a note of spaces alone is refused as
        // empty.
        const QString note = a.note.simplified();
        if (note.isEmpty())
            return fail(QStringLiteral("Въведете основание: каква е разликата между двете бази."));

        // A correction that reverses nothing stores NULL in `reverses`, not 0; `Projection` turns
        // it back into 0 on reading.
        const qint64 id =
            db.exec(QStringLiteral("INSERT INTO book_adjustments (doc_date, debit_code, credit_code, amount_cents, note, "
                                   "kind, reverses, created_by) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                    {iso(a.date), a.debit, a.credit, a.amount.cents, note, bookadjust::Adjust,
                     a.reverses > 0 ? QVariant(a.reverses) : QVariant(QMetaType(QMetaType::LongLong)), user})
                .lastInsertId()
                .toLongLong();
        writeAudit(db, user,
                   QStringLiteral("Корекция във втората книга: Дт %1 / Кт %2 · %3 · %4")
                       .arg(a.debit, a.credit, a.amount.toString(), note),
                   QStringLiteral("book_adjustment"), id);
        return OpResult{id, {}};
    });
}

// Enters the same amount with the accounts swapped: debit A, credit B, 100.00 becomes debit B,
// credit A, 100.00, and the two cancel. Only an ordinary correction not yet reversed qualifies,
// and a reversal cannot itself be reversed, so chains never form. Rights, the switch and the
// accounts are checked by `add`.
OpResult BookService::reverse(qint64 id) const
{
    const std::optional<BookAdjustment> a = adjustment(id);
    if (!a)
        return fail(QStringLiteral("Няма такава корекция."));
    if (a->kind != bookadjust::Adjust)
        return fail(QStringLiteral("Записът за приключване не се сторнира."));
    if (a->reversedBy != 0)
        return fail(QStringLiteral("Корекцията вече е сторнирана."));
    if (a->reverses != 0)
        return fail(QStringLiteral("Това е сторно на друга корекция; въведете корекцията отново, ако е нужна."));
    BookAdjustment back;
    // The original's date keeps both entries in one year, so that year's result nets out. It also
    // means a correction in a year closed in the second book can't be reversed, as `add` refuses
    // the date.
    back.date = a->date;
    back.debit = a->credit;
    back.credit = a->debit;
    back.amount = a->amount;
    back.note = QStringLiteral("Сторно: %1").arg(a->note);
    back.reverses = a->id;
    return add(back);
}

// Earlier years not yet closed in the second book, oldest first, but only those with an entry on a
// result account. A year whose corrections touch other accounts alone has nothing to carry over
// and doesn't hold up later ones.
QList<int> BookService::openYearsBefore(int year) const
{
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT DISTINCT CAST(substr(doc_date, 1, 4) AS INTEGER) AS y FROM book_adjustments WHERE "
                       "doc_date < ? AND (")
            + accclass::resultIn(QStringLiteral("debit_code")) + QStringLiteral(" OR ")
            + accclass::resultIn(QStringLiteral("credit_code"))
            + QStringLiteral(") AND CAST(substr(doc_date, 1, 4) AS INTEGER) NOT IN (SELECT year FROM book_years) "
                             "ORDER BY y"),
        {iso(QDate(year, 1, 1))});
    QList<int> years;
    while (q.next())
        years << q.value(0).toInt();
    return years;
}

// Why the year can't be closed yet, or an empty string when it can. `closeYear` asks again inside
// its transaction, so an earlier answer shown to the user isn't relied on.
QString BookService::closingObstacle(int year) const
{
    if (!kept())
        return QStringLiteral("Втората книга не се води.");
    if (yearClosed(year))
        return QStringLiteral("%1 г. вече е приключена във втората книга.").arg(year);
    if (!ClosingService{db, user}.yearClosed(year))
        return QStringLiteral("Първо приключете %1 г. в основната книга.").arg(year);
    const QList<int> open = openYearsBefore(year);
    // Names only the oldest open year, the one that has to be closed next.
    if (!open.isEmpty())
        return QStringLiteral("Първо приключете %1 г. във втората книга.").arg(open.first());
    return {};
}

OpResult BookService::closeYear(int year) const
{
    return transact(db, [&]() -> OpResult {
        const QString denial = access::denied(db, user, Right);
        if (!denial.isEmpty())
            return fail(denial);
        const QString obstacle = closingObstacle(year);
        if (!obstacle.isEmpty())
            return fail(obstacle);
        // Debits less credits for each result account; the other side of a correction is ignored
        // unless it is a result account too.
        QMap<QString, qint64> net; // ordered by code as UTF-16 text
        for (const BookAdjustment &a : adjustments(year)) {
            if (accclass::result(a.debit))
                net[a.debit] += a.amount.cents;
            if (accclass::result(a.credit))
                net[a.credit] -= a.amount.cents;
        }
        qint64 rows = 0;
        for (auto it = net.cbegin(); it != net.cend(); ++it) {
            // Corrections that cancel out, such as one and its reversal, leave nothing to move.
            if (it.value() == 0)
                continue;
            // The entry goes against the balance. Debits of 500 and credits of 200 net to 300: the
            // account is credited 300 and `ResultAccount` debited. A net of -300 swaps the sides,
            // and the amount is stored as a positive 300.
            db.exec(QStringLiteral("INSERT INTO book_adjustments (doc_date, debit_code, credit_code, amount_cents, "
                                   "note, kind, created_by) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {iso(QDate(year, 12, 31)), it.value() > 0 ? bookadjust::ResultAccount : it.key(),
                     it.value() > 0 ? it.key() : bookadjust::ResultAccount, it.value() > 0 ? it.value() : -it.value(),
                     QStringLiteral("Приключване на корекциите по сметка %1").arg(it.key()), bookadjust::Closing, user});
            ++rows;
        }
        // Recorded even when no closing entry was needed; this row, not the entries, is what
        // `yearClosed` looks for.
        db.exec(QStringLiteral("INSERT INTO book_years (year, closed_on, closed_by) VALUES (?, ?, ?)"),
                {year, iso(QDate::currentDate()), user});
        writeAudit(db, user,
                   QStringLiteral("Приключена %1 г. във втората книга (%2)")
                       .arg(year)
                       .arg(countOf(rows, QStringLiteral("запис"), QStringLiteral("записа"))));
        // The first field holds the number of entries written here, where `add` puts the new row's
        // id.
        return OpResult{rows, {}};
    });
}

// Sets the main ledger's closing balances beside the corrections' debit and credit totals, kept
// apart and not netted. Rows come out in order of account code.
QList<BookRow> BookService::trialBalance(const ReportRange &range) const
{
    QMap<QString, BookRow> rows;
    const QHash<QString, Amounts> amounts = Reports{db, false}.accountAmounts(range);
    for (auto it = amounts.cbegin(); it != amounts.cend(); ++it) {
        rows[it.key()].code = it.key();
        rows[it.key()].main = it.value().closing();
    }
    // Only the end of the range applies: corrections build up from the very first one, to match a
    // closing balance. Closing entries count as well, so a closed year's result accounts show
    // equal debits and credits from it.
    QSqlQuery q = db.exec(QStringLiteral("SELECT debit_code, credit_code, SUM(amount_cents) FROM book_adjustments "
                                         "WHERE doc_date <= ? GROUP BY debit_code, credit_code"),
                          {iso(range.to)});
    while (q.next()) {
        const QString debit = q.value(0).toString();
        const QString credit = q.value(1).toString();
        const Money sum{q.value(2).toLongLong()};
        // An account moved only by corrections gets its row here, with a main balance of zero.
        rows[debit].code = debit;
        rows[debit].debit += sum;
        rows[credit].code = credit;
        rows[credit].credit += sum;
    }
    QHash<QString, QString> names;
    QSqlQuery n = db.exec(QStringLiteral("SELECT code, name FROM accounts"));
    while (n.next())
        names.insert(n.value(0).toString(), n.value(1).toString());
    QList<BookRow> list;
    for (BookRow &r : rows) {
        // Dropped only when all three figures are zero. Corrections of 300 on each side stay
        // visible though they cancel.
        if (r.main.cents == 0 && r.debit.cents == 0 && r.credit.cents == 0)
            continue;
        // Empty when the code isn't in `accounts`; the row is still listed.
        r.name = names.value(r.code);
        list << r;
    }
    return list;
}

} // namespace tuvel
