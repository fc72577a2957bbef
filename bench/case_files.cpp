// Opening an existing company file and creating a new one, on the disk. Opening counts until the background
// check of the file's pages has given its result; the floor opens the file the bare way, reads its first row and
// runs the same check ("PRAGMA quick_check") on a second, read-only connection.

#include "bench.h"
#include "company.h"

#include "core/database.h"

#include <QFile>

#include <cstdio>
#include <sqlite3.h>

namespace tuvel::bench {

BENCH_CASE(opening, "opening a company file", 30)
{
    const QString path = freshPath(options.diskDir, QStringLiteral("open.orx"));
    makeCompany(path);
    const int rounds = options.quick ? 10 : 40;
    QList<double> programTimes;
    QList<double> floorTimes;
    QVariantList programValues;
    QVariantList floorValues;
    // The floor opens the file with the same pragmas and reads its first row, which parses the schema.
    const char *first = "SELECT value FROM settings WHERE key = 'audit.capture'";
    const QByteArray file = path.toUtf8();
    QString programCheck;
    QString floorCheck;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        {
            auto db = Database::open(path);
            programCheck = db->damageCheck().result();
            programTimes << elapsedMs(timer);
            programValues = programRow(*db, QString::fromUtf8(first));
        }
        timer.start();
        {
            Floor floor(path);
            floorValues = floor.row(first);
            sqlite3 *check = nullptr;
            tuvel::bench::check(sqlite3_open_v2(file.constData(), &check, SQLITE_OPEN_READONLY, nullptr), check,
                                "open for the check");
            sqlite3_stmt *stmt = nullptr;
            tuvel::bench::check(sqlite3_prepare_v2(check, "PRAGMA quick_check", -1, &stmt, nullptr), check,
                                "prepare the check");
            const bool damaged = sqlite3_step(stmt) != SQLITE_ROW
                || QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))) != "ok";
            sqlite3_finalize(stmt);
            sqlite3_close(check);
            floorTimes << elapsedMs(timer);
            // The program's check gives an empty text for a sound file.
            floorCheck = damaged ? QStringLiteral("damaged") : QString();
        }
    }
    const Figure f = medianFigure(QStringLiteral("opening a company file"), QStringLiteral("opening"), programTimes,
                                  floorTimes, QStringLiteral("the background page check included"));
    f.print();
    removeCompanyFile(path);
    return sameRows(f.name, programValues << programCheck, floorValues << floorCheck);
}

BENCH_CASE(creating, "creating a company file", 40)
{
    const int rounds = options.quick ? 5 : 15;
    QFile resource(QStringLiteral(":/schema/current.sql"));
    if (!resource.open(QIODevice::ReadOnly)) {
        std::printf("no built-in schema script\n");
        return false;
    }
    const QByteArray script = resource.readAll();
    QList<double> programTimes;
    QList<double> floorTimes;
    const QString checks = QStringLiteral("SELECT (SELECT COUNT(*) FROM sqlite_master), "
                                          "(SELECT COUNT(*) FROM settings), (SELECT COUNT(*) FROM form_lines)");
    QVariantList programValues;
    QVariantList floorValues;
    for (int round = 0; round < rounds; ++round) {
        const QString programPath = freshPath(options.diskDir, QStringLiteral("new-program.orx"));
        const QString floorPath = freshPath(options.diskDir, QStringLiteral("new-floor.orx"));
        QElapsedTimer timer;
        timer.start();
        {
            auto db = Database::open(programPath);
            programTimes << elapsedMs(timer);
            programValues = programRow(*db, checks);
        }
        // The floor runs the same script in one transaction.
        timer.start();
        {
            Floor floor(floorPath);
            floor.exec("BEGIN");
            floor.exec(script.constData());
            floor.exec("COMMIT");
            floorTimes << elapsedMs(timer);
            floorValues = floor.row(checks.toUtf8().constData());
        }
        removeCompanyFile(programPath);
        removeCompanyFile(floorPath);
    }
    const Figure f = medianFigure(QStringLiteral("creating a company file"), QStringLiteral("file"), programTimes,
                                  floorTimes, QStringLiteral("target under 120 ms"));
    f.print();
    return sameRows(f.name, programValues, floorValues);
}

} // namespace tuvel::bench
