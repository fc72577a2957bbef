// A custom turnover report of a year over a million posted journal lines, grouped by account and month with the
// debit and credit sums, against the floor's two bare GROUP BY queries (one per side) merged into the same rows.

#include "bench.h"
#include "company.h"

#include "core/database.h"
#include "services/analysis.h"

#include <QMap>

namespace tuvel::bench {

BENCH_CASE(customReport, "custom report", 25)
{
    const int lines = options.quick ? 200000 : 1000000;
    const QString path = filledCompany(options.dataDir, QStringLiteral("analysis.orx"),
                                       QStringLiteral("%1 journal lines").arg(lines),
                                       [&](const QString &file) { fillLedger(file, lines); });
    auto db = Database::open(path);
    Floor floor(path);
    Floor::Statement debit(floor.handle(),
                           "SELECT e.debit_code, substr(d.doc_date, 1, 7), SUM(e.amount_cents) FROM documents d "
                           "JOIN entries e ON e.document_id = d.id WHERE d.status = 'posted' AND d.doc_date BETWEEN ? "
                           "AND ? GROUP BY 1, 2");
    Floor::Statement credit(floor.handle(),
                            "SELECT e.credit_code, substr(d.doc_date, 1, 7), SUM(e.amount_cents) FROM documents d "
                            "JOIN entries e ON e.document_id = d.id WHERE d.status = 'posted' AND d.doc_date BETWEEN ? "
                            "AND ? GROUP BY 1, 2");

    ReportSpec spec;
    spec.name = QStringLiteral("По сметки и месеци");
    spec.groups = {QStringLiteral("account"), QStringLiteral("month")};
    spec.measures = {QStringLiteral("debit"), QStringLiteral("credit")};
    const ReportRange year{QDate(2025, 1, 1), QDate(2025, 12, 31)};
    const ReportBuilder builder(*db, QString());

    ReportResult result;
    QMap<std::pair<QByteArray, QByteArray>, std::pair<qint64, qint64>> sums;
    QList<double> programTimes;
    QList<double> floorTimes;
    for (int round = 0, rounds = options.quick ? 3 : 5; round < rounds; ++round) {
        CpuTimer timer;
        timer.start();
        result = builder.run(spec, year);
        programTimes << timer.elapsedMs();

        timer.start();
        sums.clear();
        for (Floor::Statement *side : {&debit, &credit}) {
            side->bind(1, QByteArrayLiteral("2025-01-01")).bind(2, QByteArrayLiteral("2025-12-31"));
            while (side->step()) {
                auto &sum = sums[{side->text(0), side->text(1)}];
                (side == &debit ? sum.first : sum.second) = side->integer(2);
            }
            side->done();
        }
        floorTimes << timer.elapsedMs();
    }
    medianFigure(QStringLiteral("custom report by account and month, %1 lines").arg(lines), QStringLiteral("report"),
                 programTimes, floorTimes, QStringLiteral("processor time"))
        .print();

    QVariantList programRows;
    for (const ReportRow &r : result.rows)
        programRows << r.account << r.values.value(1) << r.amounts.value(0) << r.amounts.value(1);
    QVariantList floorRows;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
        const QString month = QString::fromUtf8(it.key().second);
        floorRows << QString::fromUtf8(it.key().first) << month.mid(5, 2) + QLatin1Char('.') + month.left(4)
                  << it->first << it->second;
    }
    const bool ok = sameRows(QStringLiteral("custom report's rows"), programRows, floorRows);
    db.reset();
    removeCompanyFile(path);
    return ok;
}

} // namespace tuvel::bench
