// Opening an existing company file and creating a new one, on the disk.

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
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        {
            auto db = Database::open(path);
            programTimes << elapsedMs(timer);
            programValues = programRow(*db, QString::fromUtf8(first));
        }
        timer.start();
        {
            Floor floor(path);
            floorValues = floor.row(first);
            floorTimes << elapsedMs(timer);
        }
    }
    const Figure f = medianFigure(QStringLiteral("opening a company file"), QStringLiteral("opening"), programTimes,
                                  floorTimes);
    f.print();
    removeCompanyFile(path);
    return sameRows(f.name, programValues, floorValues);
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
