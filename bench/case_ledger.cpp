// The trial balance of a year over a million posted journal lines: the account amounts of the reports (one
// query) against the floor's two GROUP BY queries, one per side.

#include "bench.h"
#include "company.h"

#include "core/database.h"
#include "services/reports.h"

#include <QDate>

#include <cstdio>

namespace tuvel::bench {

namespace {

// Fills a company file with posted documents of 2 to 4 lines, the bare way, until it holds `lines` lines
// dated in 2025, and a year's opening balances.
void fillLedger(const QString &path, int lines)
{
    Floor floor(path);
    floor.exec("BEGIN");
    Floor::Statement document(floor.handle(),
                              "INSERT INTO documents (type_code, kind, number, number_seq, doc_date, partner_id) "
                              "VALUES ('ФА', 'sell', ?, ?, ?, ?)");
    Floor::Statement line(floor.handle(),
                          "INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents, "
                          "partner_id) VALUES (?, ?, ?, ?, ?, ?)");
    const int accounts = int(Accounts.size());
    QList<QByteArray> codes;
    for (const QString &code : Accounts)
        codes << code.toUtf8();
    int written = 0;
    for (qint64 i = 0; written < lines; ++i) {
        const QDate date = QDate(2025, 1, 1).addDays(i * 365 * 3 / lines);
        document.bind(1, QByteArray::number(i + 1).rightJustified(10, '0')).bind(2, i + 1);
        document.bind(3, date.toString(Qt::ISODate).toUtf8()).bind(4, 1 + i % Partners);
        document.step();
        document.done();
        const qint64 id = floor.lastInsertId();
        const int count = std::min(2 + int(i % 3), lines - written);
        for (int n = 0; n < count; ++n) {
            const int debit = int((i + n) % accounts);
            const int credit = int((i * 7 + n * 3 + 1) % accounts);
            line.bind(1, id).bind(2, n + 1).bind(3, codes[debit]);
            line.bind(4, codes[credit == debit ? (credit + 1) % accounts : credit]);
            line.bind(5, 100 + (i * 7919 + n) % 1000000).bind(6, 1 + i % Partners);
            line.step();
            line.done();
        }
        written += count;
    }
    // Posted in one statement; the captured changes of that are not part of the books.
    floor.exec("UPDATE documents SET status = 'posted', posted_by = 'bench' WHERE status = 'draft'");
    floor.exec("DELETE FROM audit_pending");
    floor.exec("INSERT INTO opening_balances (account_code, fiscal_year, amount_cents) "
               "VALUES ('503', 2025, 1500000), ('411', 2025, 250000), ('401', 2025, -1750000)");
    floor.exec("COMMIT");
    floor.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

} // namespace

BENCH_CASE(trialBalance, "trial balance", 20)
{
    const int lines = options.quick ? 200000 : 1000000;
    const QString path = freshPath(options.dataDir, QStringLiteral("ledger.orx"));
    makeCompany(path);
    QElapsedTimer fill;
    fill.start();
    fillLedger(path, lines);
    std::printf("(a company file of %d journal lines made in %.1f s)\n", lines, elapsedMs(fill) / 1000);

    const QDate from(2025, 1, 1);
    const QDate to(2025, 12, 31);
    auto db = Database::open(path);
    Floor floor(path);
    Floor::Statement debit(floor.handle(),
                           "SELECT e.debit_code, SUM(e.amount_cents) FROM documents d JOIN entries e "
                           "ON e.document_id = d.id WHERE d.status = 'posted' AND d.doc_date BETWEEN ? AND ? "
                           "GROUP BY e.debit_code");
    Floor::Statement credit(floor.handle(),
                            "SELECT e.credit_code, SUM(e.amount_cents) FROM documents d JOIN entries e "
                            "ON e.document_id = d.id WHERE d.status = 'posted' AND d.doc_date BETWEEN ? AND ? "
                            "GROUP BY e.credit_code");

    QHash<QString, Amounts> programSums;
    QMap<QString, QPair<qint64, qint64>> floorSums;
    QList<double> programTimes;
    QList<double> floorTimes;
    const int rounds = options.quick ? 3 : 5;
    for (int round = 0; round < rounds; ++round) {
        CpuTimer timer;
        timer.start();
        programSums = Reports{*db, false}.accountAmounts(ReportRange{from, to});
        programTimes << timer.elapsedMs();

        timer.start();
        floorSums.clear();
        for (Floor::Statement *side : {&debit, &credit}) {
            side->bind(1, QByteArrayLiteral("2025-01-01")).bind(2, QByteArrayLiteral("2025-12-31"));
            while (side->step()) {
                auto &sums = floorSums[QString::fromUtf8(side->text(0))];
                (side == &debit ? sums.first : sums.second) = side->integer(1);
            }
            side->done();
        }
        floorTimes << timer.elapsedMs();
    }
    const Figure f = medianFigure(QStringLiteral("trial balance of a year, %1 lines").arg(lines),
                                  QStringLiteral("query"), programTimes, floorTimes, QStringLiteral("processor time"));
    f.print();

    QVariantList programValues;
    QVariantList floorValues;
    for (auto it = floorSums.cbegin(); it != floorSums.cend(); ++it) {
        floorValues << it.key() << it->first << it->second;
        const AccountTurnover t = programSums.value(it.key());
        programValues << it.key() << t.debit.cents << t.credit.cents;
    }
    const bool ok = sameRows(f.name, programValues, floorValues)
        && sameRows(QStringLiteral("opening of 503"), {programSums.value(QStringLiteral("503")).opening.cents},
                    {qint64(1500000)});
    db.reset();
    removeCompanyFile(path);
    return ok;
}

} // namespace tuvel::bench
