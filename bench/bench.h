#pragma once

// The benchmark harness. Each case runs one piece of work through the program's own services and through a
// floor: the same work written directly against the sqlite3 C API, on a file with the same schema, pragmas
// and triggers. It checks that both left the same rows, and prints the time per unit of both and their ratio,
// measured in the same run.
//
// Adding a case: a new bench/case_*.cpp with
//     BENCH_CASE(myCase, "my case", 40) { ... return ok; }
// where 40 orders it among the others; `options` gives the folders and the sizes; `Floor` opens a file the
// bare way; `Figure` prints one line; `sameRows` compares the checks of both sides.

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

namespace tuvel::bench {

struct Options {
    // Company files of the bulk cases (a memory-backed folder by default, so that the disk's flushes do not
    // hide the work itself); files of the opening and creating cases lie on the disk.
    QString dataDir;
    QString diskDir;
    // Case names to run; all when empty.
    QStringList only;
    // Smaller sizes, for a quick look.
    bool quick = false;
};

using CaseFunction = std::function<bool(const Options &)>;
int registerCase(int order, const char *name, CaseFunction run);

#define BENCH_CASE(id, name, order)                                                                                \
    static bool id(const ::tuvel::bench::Options &options);                                                        \
    [[maybe_unused]] static const int id##Registered = ::tuvel::bench::registerCase(order, name, id);              \
    static bool id([[maybe_unused]] const ::tuvel::bench::Options &options)

// One printed line: the program's and the floor's time per unit and their ratio.
struct Figure {
    QString name;
    QString unit;
    double programMs = 0;
    double floorMs = 0;
    qint64 units = 1;
    QString note;

    double ratio() const { return floorMs > 0 ? programMs / floorMs : 0; }
    void print() const;
};

// A figure of the medians of repeated runs, with their number in the note.
Figure medianFigure(const QString &name, const QString &unit, const QList<double> &program, const QList<double> &floor,
                    const QString &note = {});

// Prints a case's figures at one tenth of its size and at the full size; the full size's note says how the cost
// per unit grew from the tenth (1.00: linear in the size).
void printGrowth(const Figure &tenth, Figure full);

// A case's figure at one size and whether both sides' results agreed.
struct Sized {
    Figure figure;
    bool ok = true;
};
// Runs a case at one tenth of `size` and at `size` and prints both with the growth; true when both agreed.
bool atTwoSizes(int size, const std::function<Sized(int size)> &run);

// The work of a bulk case, given the range [first, last) of its units.
using PartFunction = std::function<void(int first, int last)>;
// Runs `count` units in a hundred parts, the program's and the floor's part taking turns so that both see the
// same load of the machine, in processor time (on the clock with `wallTime`, for files on the disk, whose
// flushes are waited for); `prepare` (optional) runs untimed before each part. The note gives the other time's
// ratio and compares the median part of the last tenth with that of the first (flatness).
Figure alternatingParts(const QString &name, const QString &unit, int count, const PartFunction &prepare,
                        const PartFunction &program, const PartFunction &floor, bool wallTime = false);

// Prints what differs; true when both lists hold the same values.
bool sameRows(const QString &what, const QVariantList &program, const QVariantList &floor);

double elapsedMs(const QElapsedTimer &timer);

// The processor time of the calling thread: on a machine shared with other work, time spent waiting for the
// processor does not count. The bulk cases measure with it; opening and creating, which wait for the disk,
// measure the time on the clock.
class CpuTimer {
public:
    void start();
    double elapsedMs() const;

private:
    double startMs_ = 0;
};
double median(QList<double> values);
QString freshPath(const QString &dir, const QString &name);
void removeCompanyFile(const QString &path);

// A company file opened the bare way, with the pragmas the program sets. Every failure ends the program:
// a floor that does not run measures nothing.
class Floor {
public:
    explicit Floor(const QString &path);
    ~Floor();
    Floor(const Floor &) = delete;
    Floor &operator=(const Floor &) = delete;

    void exec(const char *sql);
    sqlite3 *handle() const { return db_; }
    qint64 lastInsertId() const;

    // One statement, prepared at its first use and kept for the life of the floor.
    class Statement {
    public:
        Statement(sqlite3 *db, const char *sql);
        ~Statement();
        Statement(const Statement &) = delete;
        Statement &operator=(const Statement &) = delete;

        Statement &bind(int index, qint64 value);
        Statement &bind(int index, const QByteArray &utf8);
        // Binds the bytes without copying them: they stay until the statement is stepped.
        Statement &bindView(int index, QByteArrayView utf8);
        Statement &bindNull(int index);
        // Steps once; true when a row is there. Reset by `done`.
        bool step();
        qint64 integer(int column) const;
        QByteArray text(int column) const;
        // The text's UTF-8 bytes, valid until the next step; empty for NULL.
        QByteArrayView utf8(int column) const;
        bool isNull(int column) const;
        bool isInteger(int column) const;
        void done();

    private:
        sqlite3_stmt *prepared();

        sqlite3 *db_;
        QByteArray sql_;
        sqlite3_stmt *stmt_ = nullptr;
    };

    // The values of the first row of a query.
    QVariantList row(const char *sql);

private:
    sqlite3 *db_ = nullptr;
};

// The floor of the start case: a bare Qt Quick window that reports its first frame, then quits.
int runBareWindow();

// Ends the program with a message when a bare call failed.
void check(int rc, sqlite3 *db, const char *what);

} // namespace tuvel::bench
