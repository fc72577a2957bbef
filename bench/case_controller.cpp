// Opening the demo company as the program starts with it: the application controller opens the file, starts the
// session and computes the status figures. The floor is a bare sqlite3_open of the same file and one query.

#include "bench.h"

#include "app/appcontroller.h"
#include "core/database.h"

#include <cstdio>
#include <sqlite3.h>

namespace tuvel::bench {

BENCH_CASE(demoOpening, "opening the demo company", 35)
{
    const QString path = freshPath(options.diskDir, QStringLiteral("vuruzur-trade-demo.orx"));
    {
        AppController app;
        if (!app.openCompany(path, true)) {
            std::printf("the demo company cannot be created: %s\n", qUtf8Printable(app.lastError()));
            return false;
        }
    }
    const int rounds = options.quick ? 10 : 40;
    QList<double> programTimes;
    QList<double> floorTimes;
    QVariantList programValues;
    QVariantList floorValues;
    const QByteArray file = path.toUtf8();
    const char *query = "SELECT name FROM company WHERE id = 1";
    bool upgraded = false;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        {
            AppController app;
            const bool opened = app.openCompany(path, false);
            programTimes << elapsedMs(timer);
            upgraded = upgraded || !opened || !app.database()->upgradeBackupPath().isEmpty();
            programValues = {app.companyName()};
        }
        timer.start();
        {
            sqlite3 *db = nullptr;
            check(sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
            sqlite3_stmt *stmt = nullptr;
            check(sqlite3_prepare_v2(db, query, -1, &stmt, nullptr), db, "prepare");
            QString name;
            if (sqlite3_step(stmt) == SQLITE_ROW)
                name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            sqlite3_finalize(stmt);
            sqlite3_close(db);
            floorTimes << elapsedMs(timer);
            floorValues = {name};
        }
    }
    const Figure f = medianFigure(QStringLiteral("opening the demo company"), QStringLiteral("opening"), programTimes,
                                  floorTimes, QStringLiteral("session and status figures included"));
    f.print();
    removeCompanyFile(path);
    // A current file is opened as it is: no round may have upgraded it.
    if (upgraded)
        std::printf("opening the demo company upgraded or refused the file\n");
    return sameRows(f.name, programValues, floorValues) && !upgraded;
}

} // namespace tuvel::bench
