/*
 * Times the program's work against the same work written on bare SQLite, and prints both with
 * their ratio. Cases either collect repeated runs and hand them to medianFigure, or let
 * alternatingParts run both sides in turns; both ways yield a Figure. printGrowth sets a figure at
 * a tenth of the size beside the full one. The floor side goes through Floor and its Statement,
 * which are used in the order bind, step, read the columns, done. Bare calls pass their result
 * code to check, which ends the process on an error.
 */
#include "bench.h"

#include "core/statementcache.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <numeric>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sqlite3.h>

namespace tuvel::bench {

void Figure::print() const
{
    const double program = programMs / double(units);
    const double floor = floorMs / double(units);
    // Takes milliseconds and picks the unit by size: 2.5 prints as "2.50 ms", 0.25 as "250.0 µs".
    const auto time = [](double ms) {
        return ms >= 1 ? QStringLiteral("%1 ms").arg(ms, 0, 'f', 2) : QStringLiteral("%1 µs").arg(ms * 1000, 0, 'f', 1);
    };
    QString line = QStringLiteral("%1  program %2/%3  floor %4/%3  ratio %5")
                       .arg(name.leftJustified(44), time(program).rightJustified(10), unit,
                            time(floor).rightJustified(10), QString::number(ratio(), 'f', 2));
    if (!note.isEmpty())
        line += QStringLiteral("  ") + note;
    std::printf("%s\n", line.toUtf8().constData());
    // Output to a pipe or a file is buffered in blocks; the flush makes each line appear as soon
    // as its figure is ready.
    std::fflush(stdout);
}

bool sameRows(const QString &what, const QVariantList &program, const QVariantList &floor)
{
    // Order and type count as well as value. A NULL and an empty text are unequal here, although
    // both print as nothing in the message below.
    if (program == floor)
        return true;
    QStringList a;
    QStringList b;
    for (const QVariant &v : program)
        a << v.toString();
    for (const QVariant &v : floor)
        b << v.toString();
    std::printf("CHECK FAILED %s: program [%s], floor [%s]\n", what.toUtf8().constData(),
                a.join(QStringLiteral(", ")).toUtf8().constData(), b.join(QStringLiteral(", ")).toUtf8().constData());
    return false;
}

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

namespace {

// Counts only the thread that calls it, so a CpuTimer has to be started and read on the same
// thread, and work handed to other threads is not in the result.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

} // namespace

void CpuTimer::start()
{
    startMs_ = threadCpuMs();
}

double CpuTimer::elapsedMs() const
{
    return threadCpuMs() - startMs_;
}

// Takes its own copy because it sorts. {4, 1, 3} gives 3, {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5,
// and an empty list gives 0.
double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Figure medianFigure(const QString &name, const QString &unit, const QList<double> &program, const QList<double> &floor,
                    const QString &note)
{
    // The units stay at 1, so the medians print as the time of a whole run unless the caller sets
    // the units afterwards, as depreciationOf does with its number of assets.
    Figure f;
    f.name = name;
    f.unit = unit;
    f.programMs = median(program);
    f.floorMs = median(floor);
    f.note = QStringLiteral("median of %1").arg(program.size());
    if (!note.isEmpty())
        f.note += QStringLiteral("; ") + note;
    return f;
}

void printGrowth(const Figure &tenth, Figure full)
{
    const auto perUnit = [](double ms, qint64 units) { return units > 0 ? ms / double(units) : 0.0; };
    // 50 ms for 1000 units is 0.05 ms each and 600 ms for 10000 is 0.06 ms each, which gives 1.20.
    // A tenth without units or without measured time gives 0 instead of a division by zero.
    const auto grown = [&](double fullMs, double tenthMs) {
        const double before = perUnit(tenthMs, tenth.units);
        return before > 0 ? perUnit(fullMs, full.units) / before : 0.0;
    };
    tenth.print();
    const QString growth = QStringLiteral("per %1 at the full size / at one tenth: program %2, floor %3")
                               .arg(full.unit)
                               .arg(grown(full.programMs, tenth.programMs), 0, 'f', 2)
                               .arg(grown(full.floorMs, tenth.floorMs), 0, 'f', 2);
    full.note = full.note.isEmpty() ? growth : full.note + QStringLiteral("; ") + growth;
    full.print();
}

bool atTwoSizes(int size, const std::function<Sized(int size)> &run)
{
    // Both runs finish before their results are combined, so a mismatch at the tenth still leaves
    // the full size measured and printed.
    const Sized tenth = run(size / 10);
    const Sized full = run(size);
    printGrowth(tenth.figure, full.figure);
    return tenth.ok && full.ok;
}

Figure alternatingParts(const QString &name, const QString &unit, int count, const PartFunction &prepare,
                        const PartFunction &program, const PartFunction &floor, bool wallTime)
{
    constexpr int Parts = 100;
    // Processor and clock time of each part, of both sides.
    QList<double> programCpu, floorCpu, programWall, floorWall;
    qint64 reprepared = 0;
    for (int part = 0; part < Parts; ++part) {
        // Each part starts where the one before ended and the last ends at count, so no unit is
        // skipped or done twice: 250 units give [0, 2), [2, 5) and so on. The product is taken in
        // 64 bits because count times 100 can overflow an int. Below 100 units some ranges are
        // empty.
        const int first = int(qint64(count) * part / Parts);
        const int last = int(qint64(count) * (part + 1) / Parts);
        if (prepare)
            prepare(first, last);
        CpuTimer timer;
        QElapsedTimer clock;
        timer.start();
        clock.start();
        // Read right around the program's part, so that statements prepared again during prepare
        // or the floor's part are not counted.
        const qint64 repreparedBefore = repreparedStatements();
        program(first, last);
        reprepared += repreparedStatements() - repreparedBefore;
        programCpu << timer.elapsedMs();
        programWall << elapsedMs(clock);
        timer.start();
        clock.start();
        floor(first, last);
        floorCpu << timer.elapsedMs();
        floorWall << elapsedMs(clock);
    }
    const auto sum = [](const QList<double> &parts) { return std::accumulate(parts.cbegin(), parts.cend(), 0.0); };
    const QList<double> &programParts = wallTime ? programWall : programCpu;
    const QList<double> &floorParts = wallTime ? floorWall : floorCpu;
    Figure f;
    f.name = name;
    f.unit = unit;
    f.units = count;
    f.programMs = sum(programParts);
    f.floorMs = sum(floorParts);
    // With 100 parts this divides the median of the last ten by that of the first ten. About 1
    // means the cost per unit held steady as the work went on; medians keep a single slow part
    // from deciding it.
    const auto flatness = [](const QList<double> &parts) {
        return median(parts.mid(parts.size() - parts.size() / 10)) / median(parts.first(parts.size() / 10));
    };
    const double otherProgram = sum(wallTime ? programCpu : programWall);
    const double otherFloor = sum(wallTime ? floorCpu : floorWall);
    f.note = QStringLiteral("%1 time; %2 time %3 / %4 ms, ratio %5; last tenth / first: program %6, floor %7")
                 .arg(wallTime ? QStringLiteral("clock") : QStringLiteral("processor"),
                      wallTime ? QStringLiteral("processor") : QStringLiteral("clock"))
                 .arg(otherProgram, 0, 'f', 0)
                 .arg(otherFloor, 0, 'f', 0)
                 .arg(otherFloor > 0 ? otherProgram / otherFloor : 0, 0, 'f', 2)
                 .arg(flatness(programParts), 0, 'f', 2)
                 .arg(flatness(floorParts), 0, 'f', 2);
    f.note += QStringLiteral("; %1 statements prepared again").arg(reprepared);
    return f;
}

void removeCompanyFile(const QString &path)
{
    // SQLite's side files go with the database: a leftover log or journal could be applied to a
    // new file of the same name.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// Creates the folder but not the file; whatever had that name before is deleted.
QString freshPath(const QString &dir, const QString &name)
{
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(name);
    removeCompanyFile(path);
    return path;
}

void check(int rc, sqlite3 *db, const char *what)
{
    // Row and done count as success because Statement::step passes its result through here too.
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return;
    std::fprintf(stderr, "floor: %s: %s\n", what, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    std::exit(2);
}

Floor::Floor(const QString &path)
{
    check(sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), db_,
          "open");
    // This setting belongs to the connection and is ignored inside a transaction, so it is made
    // here, before a caller can begin one.
    exec("PRAGMA foreign_keys = ON");
    // As the program's: what is deleted or overwritten is zeroed in the file.
    exec("PRAGMA secure_delete = ON");
    exec("PRAGMA journal_mode = WAL");
    exec("PRAGMA synchronous = FULL");
}

Floor::~Floor()
{
    // The v2 form lets a statement outlive the floor: SQLite then holds the connection until the
    // last one is finalized.
    sqlite3_close_v2(db_);
}

qint64 Floor::lastInsertId() const
{
    return sqlite3_last_insert_rowid(db_);
}

void Floor::exec(const char *sql)
{
    check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), db_, sql);
}

// A query without rows gives an empty list. A NULL becomes an invalid QVariant, and everything but
// integers is read as text.
QVariantList Floor::row(const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    check(sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr), db_, sql);
    QVariantList values;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER:
                values << QVariant(qint64(sqlite3_column_int64(stmt, i)));
                break;
            case SQLITE_NULL:
                values << QVariant();
                break;
            default:
                values << QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i))));
            }
        }
    }
    sqlite3_finalize(stmt);
    return values;
}

Floor::Statement::Statement(sqlite3 *db, const char *sql)
    : db_(db)
    , sql_(sql)
{
}

// Called by the binds and by step, but not by the column readers, which use the statement directly
// and so need a step that returned a row.
sqlite3_stmt *Floor::Statement::prepared()
{
    // At its first use, inside the timed part, as the program prepares its own statements.
    if (!stmt_)
        check(sqlite3_prepare_v3(db_, sql_.constData(), -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr), db_,
              sql_.constData());
    return stmt_;
}

Floor::Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

Floor::Statement &Floor::Statement::bind(int index, qint64 value)
{
    check(sqlite3_bind_int64(prepared(), index, value), db_, "bind");
    return *this;
}

Floor::Statement &Floor::Statement::bind(int index, const QByteArray &utf8)
{
    // SQLite copies the bytes during the call, so temporaries such as QByteArray::number(i) may be
    // passed.
    check(sqlite3_bind_text(prepared(), index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT), db_, "bind");
    return *this;
}

Floor::Statement &Floor::Statement::bindView(int index, QByteArrayView utf8)
{
    // An empty view may have no bytes at all, which SQLite would take for NULL.
    check(sqlite3_bind_text(prepared(), index, utf8.isNull() ? "" : utf8.data(), int(utf8.size()), SQLITE_STATIC), db_,
          "bind");
    return *this;
}

Floor::Statement &Floor::Statement::bindNull(int index)
{
    check(sqlite3_bind_null(prepared(), index), db_, "bind");
    return *this;
}

bool Floor::Statement::step()
{
    const int rc = sqlite3_step(prepared());
    check(rc, db_, sqlite3_sql(stmt_));
    return rc == SQLITE_ROW;
}

qint64 Floor::Statement::integer(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

QByteArray Floor::Statement::text(int column) const
{
    return QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column)),
                      sqlite3_column_bytes(stmt_, column));
}

QByteArrayView Floor::Statement::utf8(int column) const
{
    // The text is fetched before its length, since fetching may convert the value and the length
    // has to be that of the converted text.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    return text ? QByteArrayView(text, sqlite3_column_bytes(stmt_, column)) : QByteArrayView();
}

bool Floor::Statement::isNull(int column) const
{
    // Ask for the type before reading the column as text, because SQLite leaves the type undefined
    // after a conversion.
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

bool Floor::Statement::isInteger(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_INTEGER;
}

void Floor::Statement::done()
{
    // The reset keeps the bound values, so a column that is only sometimes filled must be bound to
    // NULL explicitly. In fillAssets, asset 14 would otherwise inherit the disposal date of asset
    // 13. Binding again without this reset, while a row is still current, is an error that ends
    // the process.
    sqlite3_reset(stmt_);
}

} // namespace tuvel::bench
