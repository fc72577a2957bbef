// The start of a large company file, about 200 MB of three years of journal lines: opened as the program's start
// opens it (the check of the file's pages left for later), the session started and the status bar's counts read
// (the drafts, the period's turnover and, beside, the notices), then the user's first work, the trial balance of a
// year. The floor is a bare open of the same file with the same pragmas, its first row and the same two counts,
// then the floor's two GROUP BY queries of the trial balance. Both are timed in processor time of the whole
// process, every thread's included, so that work the program starts beside the window counts against it; the
// rounds alternate. After each round, untimed, the program's check of the pages runs (its delay passed on the
// controller's clock) and must agree with the floor's bare "PRAGMA quick_check".

#include "bench.h"
#include "company.h"

#include "app/appcontroller.h"
#include "core/database.h"
#include "core/money.h"
#include "services/reports.h"

#include <QFileInfo>

#include <cstdio>
#include <ctime>
#include <limits>
#include <sqlite3.h>

namespace tuvel::bench {

namespace {

double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The times of one start: processor time of the process and time on the clock, to the counts and to the trial
// balance.
struct StartTimes {
    double countsCpu = 0;
    double countsWall = 0;
    double balanceCpu = 0;
    double balanceWall = 0;
};

// What a start left: the company's name, the drafts, the period's turnover, the debit turnover of the year and
// the check of the pages (empty for a sound file).
struct StartResult {
    QVariantList values;
    QString check;
};

StartTimes programStart(const QString &path, StartResult &result, double &checkCpu)
{
    StartTimes t;
    AppController app;
    const double cpu = processCpuMs();
    QElapsedTimer clock;
    clock.start();
    app.adoptCompany(AppController::openCompanyFile(path, false, Database::DamageCheck::Later),
                     AppController::Counting::Later);
    app.refresh();
    app.waitForTasks();
    t.countsCpu = processCpuMs() - cpu;
    t.countsWall = elapsedMs(clock);
    const QHash<QString, Amounts> sums =
        Reports{*app.database(), false}.accountAmounts(ReportRange{QDate(2025, 1, 1), QDate(2025, 12, 31)});
    t.balanceCpu = processCpuMs() - cpu;
    t.balanceWall = elapsedMs(clock);
    qint64 debit = 0;
    for (const Amounts &a : sums)
        debit += a.debit.cents;
    result.values = {app.companyName(), app.draftCount(), app.turnoverDebit(), debit};
    // The start has settled: the check of the pages is due.
    app.clock = [] { return std::numeric_limits<qint64>::max() / 2; };
    const double before = processCpuMs();
    if (!app.startPageCheckWhenDue())
        result.check = QStringLiteral("not started");
    else
        result.check = app.database()->damageCheck().result();
    checkCpu = processCpuMs() - before;
    return t;
}

qint64 integerOf(sqlite3 *db, const char *sql, const QByteArray &from = {}, const QByteArray &to = {})
{
    sqlite3_stmt *stmt = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), db, sql);
    if (!from.isEmpty())
        sqlite3_bind_text(stmt, 1, from.constData(), int(from.size()), SQLITE_TRANSIENT);
    if (!to.isEmpty())
        sqlite3_bind_text(stmt, 2, to.constData(), int(to.size()), SQLITE_TRANSIENT);
    const qint64 value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    return value;
}

StartTimes floorStart(const QString &path, StartResult &result)
{
    StartTimes t;
    const double cpu = processCpuMs();
    QElapsedTimer clock;
    clock.start();
    Floor floor(path);
    const QVariantList name = floor.row("SELECT name FROM company WHERE id = 1");
    const qint64 drafts =
        integerOf(floor.handle(), "SELECT COUNT(*) FROM documents d INDEXED BY documents_drafts WHERE d.status IS 'draft'");
    const qint64 turnover = integerOf(floor.handle(),
                                      "SELECT COALESCE(SUM(e.amount_cents), 0) FROM entries e JOIN documents d "
                                      "ON d.id = e.document_id WHERE d.status = 'posted' AND d.doc_date BETWEEN ? AND ?",
                                      "2025-01-01", "2025-01-31");
    t.countsCpu = processCpuMs() - cpu;
    t.countsWall = elapsedMs(clock);
    qint64 debit = 0;
    for (const bool debitSide : {true, false}) {
        Floor::Statement q(floor.handle(),
                           debitSide ? "SELECT e.debit_code, SUM(e.amount_cents) FROM documents d JOIN entries e "
                                       "ON e.document_id = d.id WHERE d.status = 'posted' AND d.doc_date BETWEEN ? "
                                       "AND ? GROUP BY e.debit_code"
                                     : "SELECT e.credit_code, SUM(e.amount_cents) FROM documents d JOIN entries e "
                                       "ON e.document_id = d.id WHERE d.status = 'posted' AND d.doc_date BETWEEN ? "
                                       "AND ? GROUP BY e.credit_code");
        q.bind(1, QByteArrayLiteral("2025-01-01")).bind(2, QByteArrayLiteral("2025-12-31"));
        while (q.step()) {
            if (debitSide)
                debit += q.integer(1);
        }
        q.done();
    }
    t.balanceCpu = processCpuMs() - cpu;
    t.balanceWall = elapsedMs(clock);
    result.values = {name.value(0), drafts, Money{turnover}.toString(), debit};
    return t;
}

QString floorCheck(const QString &path)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open for the check");
    sqlite3_stmt *stmt = nullptr;
    check(sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr), db, "prepare the check");
    const bool sound = sqlite3_step(stmt) == SQLITE_ROW
        && QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))) == "ok";
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return sound ? QString() : QStringLiteral("damaged");
}

} // namespace

BENCH_CASE(largeStart, "start of a large company file", 37)
{
    const int lines = options.quick ? 170000 : 850000;
    const QString path = filledCompany(options.dataDir, QStringLiteral("large.orx"),
                                       QStringLiteral("%1 journal lines").arg(lines), [&](const QString &file) {
                                           fillLedger(file, lines);
                                           const auto db = Database::open(file);
                                           db->exec(QStringLiteral("INSERT INTO company (id, name) VALUES (1, 'Голяма')"));
                                           db->exec(QStringLiteral("INSERT INTO periods (year, month) VALUES (2025, 1)"));
                                       });
    const double megabytes = double(QFileInfo(path).size()) / 1e6;
    const int rounds = options.quick ? 3 : 7;
    QList<double> countsCpu, countsWall, balanceCpu, balanceWall;
    QList<double> floorCountsCpu, floorCountsWall, floorBalanceCpu, floorBalanceWall;
    QList<double> checkCpu;
    bool ok = true;
    for (int round = 0; round < rounds; ++round) {
        StartResult program;
        double checked = 0;
        const StartTimes p = programStart(path, program, checked);
        StartResult floor;
        const StartTimes f = floorStart(path, floor);
        countsCpu << p.countsCpu;
        countsWall << p.countsWall;
        balanceCpu << p.balanceCpu;
        balanceWall << p.balanceWall;
        floorCountsCpu << f.countsCpu;
        floorCountsWall << f.countsWall;
        floorBalanceCpu << f.balanceCpu;
        floorBalanceWall << f.balanceWall;
        checkCpu << checked;
        if (round == 0) {
            floor.check = floorCheck(path);
            ok = sameRows(QStringLiteral("start of a large company file"), program.values << program.check,
                          floor.values << floor.check);
        }
    }
    const auto clockNote = [&](const QList<double> &program, const QList<double> &floor) {
        return QStringLiteral("processor time of the process; clock %1 / %2 ms, ratio %3")
            .arg(median(program), 0, 'f', 1)
            .arg(median(floor), 0, 'f', 1)
            .arg(median(floor) > 0 ? median(program) / median(floor) : 0.0, 0, 'f', 2);
    };
    medianFigure(QStringLiteral("start of a %1 MB company file").arg(megabytes, 0, 'f', 0), QStringLiteral("start"),
                 countsCpu, floorCountsCpu,
                 clockNote(countsWall, floorCountsWall)
                     + QStringLiteral("; floor: a bare open and the two counts; the page check after it: %1 ms")
                           .arg(median(checkCpu), 0, 'f', 0))
        .print();
    medianFigure(QStringLiteral("start and a year's trial balance, %1 MB").arg(megabytes, 0, 'f', 0),
                 QStringLiteral("start"), balanceCpu, floorBalanceCpu, clockNote(balanceWall, floorBalanceWall))
        .print();
    removeCompanyFile(path);
    return ok;
}

} // namespace tuvel::bench
