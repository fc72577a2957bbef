// The largest nomenclature views: the chart of a big company and its partners. Each is built through the view
// registry as the table model builds it; the floor reads the same rows with the bare sqlite3 API and does
// nothing with them, so the ratio is the price of the services, the cells and the texts. The statements each
// build runs are counted: a view that queried per row would run thousands.

#include "bench.h"
#include "company.h"

#include "core/database.h"
#include "views/registry.h"

#include <QSqlDriver>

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

// The floor: the rows the view shows, stepped through with the bare API.
qint64 floorRows(Floor &floor, const char *sql)
{
    Floor::Statement statement(floor.handle(), sql);
    qint64 rows = 0;
    while (statement.step())
        ++rows;
    statement.done();
    return rows;
}

bool measureView(const QString &name, const QString &key, const Database &db, Floor &floor, const char *floorSql,
                 int rounds)
{
    const views::Builder builder = views::builderFor(key);
    const views::Context ctx{db, {}, {}, QDate(2026, 3, 1), QDate(2026, 3, 15), {}, {}, {}, false};
    QList<double> programTimes;
    QList<double> floorTimes;
    qint64 shown = 0;
    qint64 read = 0;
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
        shown = 0;
        for (const views::Row &row : table.rows)
            shown += row.kind == QLatin1String("row") ? 1 : 0;
        timer.start();
        read = floorRows(floor, floorSql);
        floorTimes << timer.elapsedMs();
    }
    medianFigure(name, QStringLiteral("view"), programTimes, floorTimes,
                 QStringLiteral("%1 rows, %2 statements").arg(shown).arg(statements))
        .print();
    const bool few = statements <= 20;
    if (!few)
        std::printf("CHECK FAILED %s: %d statements for one build\n", name.toUtf8().constData(), statements);
    return sameRows(name, {shown}, {read}) && few;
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
        const int rounds = options.quick ? 3 : 7;
        ok = measureView(QStringLiteral("chart view of %1 accounts").arg(accounts), QStringLiteral("nom.ch"), *db, floor,
                         "SELECT code, name, kind, analytics, active FROM accounts "
                         "WHERE NOT (kind = 'group' AND length(code) = 1) ORDER BY substr(code, 1, 1), length(code) > 1, code",
                         rounds)
            && ok;
        ok = measureView(QStringLiteral("partners view of %1 partners").arg(partners), QStringLiteral("nom.p"), *db, floor,
                         "SELECT p.id, p.name, p.vat_number, p.eik, p.city, p.vies_status, p.active FROM partners p "
                         "ORDER BY p.active DESC, p.name",
                         rounds)
            && ok;
    }
    removeCompanyFile(path);
    return ok;
}

} // namespace tuvel::bench
