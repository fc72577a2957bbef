// The largest nomenclature views: the chart of a big company and its partners, on a company that has posted
// documents with journal lines. Each is built through the view registry as the table model builds it. The
// floors are fair: they read the same columns with the bare sqlite3 API, and the same balances (the chart:
// opening plus the posted lines of the year up to the date) and document counts (the partners), and do
// nothing with them, so the ratio is the price of the services, the cells and the texts. The chart on a year
// of a million lines is set against its bare balance query alone. The statements each build runs are
// counted: a view that queried per row would run thousands.

#include "bench.h"
#include "company.h"

#include "core/database.h"
#include "core/sqlvalues.h"
#include "views/registry.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>

#include <sqlite3.h>

namespace tuvel::bench {

namespace {

int countStatement(unsigned, void *counter, void *, void *)
{
    ++*static_cast<int *>(counter);
    return 0;
}

sqlite3 *handleOf(const Database &db)
{
    return *static_cast<sqlite3 *const *>(db.handle().driver()->handle().data());
}

// A chart of `count` accounts below the ten classes, with features and opening balances on every tenth.
void addChart(const Database &db, int count)
{
    Transaction tx(db);
    for (int c = 0; c <= 9; ++c)
        db.exec(QStringLiteral("INSERT OR IGNORE INTO accounts (code, name, kind) VALUES (?, ?, 'group')"),
                {QString::number(c), QStringLiteral("Раздел %1").arg(c)});
    for (int i = 0; i < count; ++i) {
        const QString code = QStringLiteral("%1%2").arg(i % 10).arg(10000 + i);
        db.exec(QStringLiteral("INSERT INTO accounts (code, parent_code, name, kind) VALUES (?, ?, ?, 'active_passive')"),
                {code, QString::number(i % 10), QStringLiteral("Аналитична сметка %1").arg(i)});
        if (i % 10 == 0) {
            db.exec(QStringLiteral("INSERT INTO account_features (account_code, feature, required) VALUES (?, 'partner', 1)"),
                    {code});
            db.exec(QStringLiteral("INSERT INTO opening_balances (account_code, fiscal_year, amount_cents) VALUES (?, 2026, ?)"),
                    {code, (i % 20 == 0 ? 1 : -1) * (1000 + i)});
        }
    }
    tx.commit();
}

void addPartners(const Database &db, int count)
{
    Transaction tx(db);
    const int first = db.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM partners")).toInt() + 1;
    for (int i = first; i < first + count; ++i)
        db.exec(QStringLiteral("INSERT INTO partners (id, name, eik, vat_number, city, vies_status, vies_checked_at) "
                               "VALUES (?, ?, ?, ?, 'София', ?, '2026-03-02T10:00:00')"),
                {i, QStringLiteral("Контрагент %1 ЕООД").arg(i), QString::number(200000000 + i),
                 i % 3 == 0 ? QVariant() : QVariant(QStringLiteral("BG%1").arg(200000000 + i)),
                 i % 2 == 0 ? QStringLiteral("valid") : QStringLiteral("error")});
    tx.commit();
}

// `count` posted documents of 2026 in date order, each with `lines` journal lines between accounts of the
// chart's codes, written the bare way in one transaction.
void addJournal(Floor &floor, const QStringList &codes, int partners, int count, int lines)
{
    floor.exec("BEGIN");
    Floor::Statement document(floor.handle(),
                              "INSERT INTO documents (type_code, kind, doc_date, partner_id, basis, status) "
                              "VALUES ('МО', 'order', ?, ?, '', 'draft')");
    Floor::Statement line(floor.handle(),
                          "INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents, note, "
                          "partner_id) VALUES (?, ?, ?, ?, ?, 'Операция', ?)");
    QList<QByteArray> utf8;
    for (const QString &code : codes)
        utf8 << code.toUtf8();
    for (int i = 0; i < count; ++i) {
        const qint64 partner = 1 + i % partners;
        document.bind(1, isoDate(QDate(2026, 1, 1).addDays(qint64(i) * 365 / count)).toUtf8()).bind(2, partner);
        document.step();
        document.done();
        const qint64 id = floor.lastInsertId();
        for (int n = 0; n < lines; ++n) {
            const qint64 k = qint64(i) * lines + n;
            line.bind(1, id).bind(2, n + 1).bind(3, utf8.at(int(k * 7 % utf8.size())));
            line.bind(4, utf8.at(int((k * 7 + 1 + k % 5) % utf8.size()))).bind(5, 100 + k % 99991).bind(6, partner);
            line.step();
            line.done();
        }
    }
    floor.exec("UPDATE documents SET status = 'posted', number = printf('%010d', id) WHERE status = 'draft'");
    // The capture triggers saw the postings: no operation of the program made them.
    floor.exec("DELETE FROM audit_pending");
    floor.exec("COMMIT");
}

// The codes of the accounts that take lines.
QStringList lineAccounts(const Database &db)
{
    QStringList codes;
    QSqlQuery q = db.exec(QStringLiteral("SELECT code FROM accounts WHERE kind <> 'group' ORDER BY code"));
    while (q.next())
        codes << q.value(0).toString();
    return codes;
}

// The balance query of the chart: each account's opening of 2026 and its posted lines from 1 January to the
// date, one grouped pass per side.
const char *const BalanceSql =
    "SELECT code, SUM(amount) FROM (SELECT account_code AS code, SUM(amount_cents) AS amount FROM opening_balances "
    "WHERE fiscal_year = 2026 GROUP BY 1 UNION ALL SELECT e.debit_code, SUM(e.amount_cents) FROM documents d "
    "JOIN entries e ON e.document_id = d.id WHERE d.status = 'posted' AND d.doc_date >= '2026-01-01' "
    "AND d.doc_date <= ?1 GROUP BY 1 UNION ALL SELECT e.credit_code, -SUM(e.amount_cents) FROM documents d "
    "JOIN entries e ON e.document_id = d.id WHERE d.status = 'posted' AND d.doc_date >= '2026-01-01' "
    "AND d.doc_date <= ?1 GROUP BY 1) GROUP BY code";

// Steps through a statement reading every column as the program would need it: integers as integers, the
// rest as UTF-8 bytes; returns the rows.
qint64 readAll(Floor::Statement &statement, int columns, qint64 *sum = nullptr)
{
    qint64 rows = 0;
    while (statement.step()) {
        ++rows;
        for (int c = 0; c < columns; ++c) {
            if (statement.isInteger(c)) {
                const qint64 value = statement.integer(c);
                if (sum && c == columns - 1)
                    *sum += value;
            } else {
                (void)statement.text(c);
            }
        }
    }
    statement.done();
    return rows;
}

// The floor of the chart: its accounts, features and balances; gives the accounts shown (the section rows of
// the ten classes left out).
qint64 chartFloor(Floor &floor, const QDate &to, qint64 *balanceSum)
{
    Floor::Statement balances(floor.handle(), BalanceSql);
    balances.bind(1, isoDate(to).toUtf8());
    readAll(balances, 2, balanceSum);
    Floor::Statement features(floor.handle(), "SELECT account_code, feature, required FROM account_features "
                                              "ORDER BY account_code, feature");
    readAll(features, 3);
    Floor::Statement accounts(floor.handle(),
                              "SELECT code, COALESCE(parent_code, ''), name, kind, COALESCE(analytics, ''), active "
                              "FROM accounts ORDER BY substr(code, 1, 1), length(code) > 1, code");
    qint64 shown = 0;
    while (accounts.step()) {
        const QByteArray code = accounts.text(0);
        for (int c = 1; c < 5; ++c)
            (void)accounts.text(c);
        (void)accounts.integer(5);
        shown += accounts.text(3) == "group" && code.size() == 1 ? 0 : 1;
    }
    accounts.done();
    return shown;
}

// The floor of the partners: the same columns and document counts.
qint64 partnersFloor(Floor &floor, qint64 *countSum)
{
    Floor::Statement partners(
        floor.handle(),
        "SELECT p.id, p.name, COALESCE(p.role, ''), COALESCE(p.vat_number, ''), COALESCE(p.eik, ''), "
        "COALESCE(p.city, ''), COALESCE(p.vies_status, ''), COALESCE(p.vies_checked_at, ''), p.active, "
        "COALESCE(c.n, 0) FROM partners p LEFT JOIN (SELECT partner_id, COUNT(*) AS n FROM documents "
        "WHERE partner_id IS NOT NULL GROUP BY partner_id) c ON c.partner_id = p.id ORDER BY p.active DESC, p.name");
    return readAll(partners, 10, countSum);
}

// What a build shows: the rows, and the sum of the numbers of the last column (balances in cents, counts).
struct Shown {
    qint64 rows = 0;
    qint64 sum = 0;
};

Shown shownOf(const views::Table &table)
{
    Shown shown;
    for (const views::Row &row : table.rows) {
        if (row.kind != QLatin1String("row"))
            continue;
        ++shown.rows;
        QString text = row.cells.last().text;
        const bool credit = text.endsWith(QStringLiteral("Кт"));
        text.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        shown.sum += (credit ? -1 : 1) * text.toLongLong();
    }
    return shown;
}

using FloorFunction = std::function<Shown()>;

bool measureView(const QString &name, const QString &key, const Database &db, const QDate &period,
                 const FloorFunction &floor, int rounds)
{
    const views::Builder builder = views::builderFor(key);
    const views::Context ctx{db, {}, {}, period, period, {}, {}, {}, false};
    QList<double> programTimes;
    QList<double> floorTimes;
    Shown shown;
    Shown read;
    int statements = 0;
    for (int round = 0; round < rounds; ++round) {
        int counted = 0;
        sqlite3_trace_v2(handleOf(db), SQLITE_TRACE_STMT, countStatement, &counted);
        CpuTimer timer;
        timer.start();
        const views::Table table = builder(ctx);
        programTimes << timer.elapsedMs();
        sqlite3_trace_v2(handleOf(db), 0, nullptr, nullptr);
        statements = counted;
        shown = shownOf(table);
        timer.start();
        read = floor();
        floorTimes << timer.elapsedMs();
    }
    medianFigure(name, QStringLiteral("view"), programTimes, floorTimes,
                 QStringLiteral("%1 rows, %2 statements").arg(shown.rows).arg(statements))
        .print();
    const bool few = statements <= 20;
    if (!few)
        std::printf("CHECK FAILED %s: %d statements for one build\n", name.toUtf8().constData(), statements);
    return sameRows(name, {shown.rows, shown.sum}, {read.rows, read.sum}) && few;
}

} // namespace

BENCH_CASE(nomenclatureViews, "chart and partners views", 75)
{
    const int accounts = options.quick ? 1000 : 5000;
    const int partners = options.quick ? 10000 : 50000;
    const QString path = freshPath(options.dataDir, QStringLiteral("nomenclature.orx"));
    makeCompany(path);
    bool ok = true;
    {
        auto db = Database::open(path);
        addChart(*db, accounts);
        addPartners(*db, partners - Partners);
        Floor floor(path);
        addJournal(floor, lineAccounts(*db), partners, partners, 3);
        const QDate period(2026, 3, 1);
        const QDate end(2026, 3, 31);
        const int rounds = options.quick ? 3 : 7;
        ok = measureView(QStringLiteral("chart view of %1 accounts").arg(accounts), QStringLiteral("nom.ch"), *db,
                         period,
                         [&] {
                             Shown s;
                             s.rows = chartFloor(floor, end, &s.sum);
                             return s;
                         },
                         rounds)
            && ok;
        ok = measureView(QStringLiteral("partners view of %1 partners").arg(partners), QStringLiteral("nom.p"), *db,
                         period,
                         [&] {
                             Shown s;
                             s.rows = partnersFloor(floor, &s.sum);
                             return s;
                         },
                         rounds)
            && ok;
    }
    removeCompanyFile(path);
    return ok;
}

BENCH_CASE(chartYear, "chart view on a year of lines", 76)
{
    const int lines = options.quick ? 100000 : 1000000;
    const QString path = freshPath(options.dataDir, QStringLiteral("chart-year.orx"));
    makeCompany(path);
    bool ok = true;
    {
        auto db = Database::open(path);
        addChart(*db, 5000);
        Floor floor(path);
        addJournal(floor, lineAccounts(*db), Partners, lines / 4, 4);
        const QDate period(2026, 12, 1);
        const QDate end(2026, 12, 31);
        // Its floor is the bare balance query alone; the balances compared are those of all accounts.
        ok = measureView(QStringLiteral("chart view, a year of %1 lines").arg(lines), QStringLiteral("nom.ch"), *db,
                         period,
                         [&] {
                             Shown s;
                             Floor::Statement balances(floor.handle(), BalanceSql);
                             balances.bind(1, isoDate(end).toUtf8());
                             readAll(balances, 2, &s.sum);
                             s.rows = 5000 + int(Accounts.size());
                             return s;
                         },
                         options.quick ? 3 : 5)
            && ok;
    }
    removeCompanyFile(path);
    return ok;
}

} // namespace tuvel::bench
