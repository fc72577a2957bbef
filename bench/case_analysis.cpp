// A custom turnover report of a year over a million posted journal lines, grouped by account and month with the
// debit and credit sums and the count of lines, against the floor's two bare GROUP BY queries (one per side) merged
// into the same rows: the account with its name and the month as shown, the sums, the count, and what the
// drill-down needs (the one document of a row, when it has only one, and its account).

#include "bench.h"
#include "company.h"

#include "core/database.h"
#include "services/analysis.h"

#include <QHash>
#include <QMap>

#include <algorithm>
#include <limits>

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
                           "SELECT e.debit_code, substr(d.doc_date, 1, 7), SUM(e.amount_cents), COUNT(*), MIN(d.id), "
                           "MAX(d.id) FROM documents d JOIN entries e ON e.document_id = d.id "
                           "WHERE d.status = 'posted' AND d.doc_date BETWEEN ? AND ? GROUP BY 1, 2");
    Floor::Statement credit(floor.handle(),
                            "SELECT e.credit_code, substr(d.doc_date, 1, 7), SUM(e.amount_cents), COUNT(*), MIN(d.id), "
                            "MAX(d.id) FROM documents d JOIN entries e ON e.document_id = d.id "
                            "WHERE d.status = 'posted' AND d.doc_date BETWEEN ? AND ? GROUP BY 1, 2");
    Floor::Statement names(floor.handle(), "SELECT code, name FROM accounts");
    // One row of the floor's report: the sums of both sides, the count of lines, the least and greatest document.
    struct FloorRow {
        qint64 debit = 0;
        qint64 credit = 0;
        qint64 count = 0;
        qint64 firstDocument = std::numeric_limits<qint64>::max();
        qint64 lastDocument = 0;
    };
    struct Shown {
        QString code;
        QString account;
        QString month;
        FloorRow sums;
    };

    ReportSpec spec;
    spec.name = QStringLiteral("По сметки и месеци");
    spec.groups = {QStringLiteral("account"), QStringLiteral("month")};
    spec.measures = {QStringLiteral("debit"), QStringLiteral("credit"), QStringLiteral("count")};
    const ReportRange year{QDate(2025, 1, 1), QDate(2025, 12, 31)};
    const ReportBuilder builder(*db, QString());

    ReportResult result;
    QList<Shown> shown;
    QList<double> programTimes;
    QList<double> floorTimes;
    for (int round = 0, rounds = options.quick ? 3 : 5; round < rounds; ++round) {
        CpuTimer timer;
        timer.start();
        result = builder.run(spec, year);
        programTimes << timer.elapsedMs();

        timer.start();
        QMap<std::pair<QByteArray, QByteArray>, FloorRow> sums;
        for (Floor::Statement *side : {&debit, &credit}) {
            side->bind(1, QByteArrayLiteral("2025-01-01")).bind(2, QByteArrayLiteral("2025-12-31"));
            while (side->step()) {
                FloorRow &sum = sums[{side->text(0), side->text(1)}];
                (side == &debit ? sum.debit : sum.credit) = side->integer(2);
                sum.count += side->integer(3);
                sum.firstDocument = std::min(sum.firstDocument, side->integer(4));
                sum.lastDocument = std::max(sum.lastDocument, side->integer(5));
            }
            side->done();
        }
        QHash<QByteArray, QByteArray> nameOf;
        while (names.step())
            nameOf.insert(names.text(0), names.text(1));
        names.done();
        shown.clear();
        for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
            const QByteArray &month = it.key().second;
            shown.append(Shown{QString::fromUtf8(it.key().first),
                               QString::fromUtf8(it.key().first + ' ' + nameOf.value(it.key().first)).simplified(),
                               QString::fromLatin1(month.mid(5, 2) + '.' + month.left(4)), it.value()});
        }
        floorTimes << timer.elapsedMs();
    }
    medianFigure(QStringLiteral("custom report by account and month, %1 lines").arg(lines), QStringLiteral("report"),
                 programTimes, floorTimes, QStringLiteral("processor time"))
        .print();

    QVariantList programRows;
    for (const ReportRow &r : result.rows)
        programRows << r.values.value(0) << r.values.value(1) << r.amounts.value(0) << r.amounts.value(1)
                    << r.amounts.value(2) << r.documentId << r.account;
    QVariantList floorRows;
    for (const Shown &row : std::as_const(shown)) {
        const FloorRow &sum = row.sums;
        floorRows << row.account << row.month << sum.debit << sum.credit << sum.count
                  << (sum.firstDocument == sum.lastDocument ? sum.firstDocument : qint64(0))
                  << row.code;
    }
    const bool ok = sameRows(QStringLiteral("custom report's rows"), programRows, floorRows);
    db.reset();
    removeCompanyFile(path);
    return ok;
}

} // namespace tuvel::bench
