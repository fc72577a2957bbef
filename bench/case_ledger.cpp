// The trial balance of a year over a million posted journal lines: the account amounts of the reports (one
// query) and the whole trial-balance view against the floor's two GROUP BY queries, one per side; and the
// card of one account over about 100,000 of its lines against the bare query of those lines.

#include "bench.h"
#include "company.h"

#include "core/database.h"
#include "services/reports.h"
#include "views/reportviews.h"

#include <QDate>

#include <cstdio>

namespace tuvel::bench {

// Writes exactly `lines` journal lines in one transaction, posts the documents at the end and
// folds the write-ahead log into the file. Every value comes from the counters i and n, with
// nothing random, so the same `lines` gives the same dates, accounts and amounts on each run. The
// largest account index is taken modulo the size of Accounts, so that list must not be empty.
void fillLedger(const QString &path, int lines)
{
    Floor floor(path);
    // One transaction around all the inserts; without it SQLite would commit each statement on its
    // own, which is far slower over a million rows.
    floor.exec("BEGIN");
    Floor::Statement document(floor.handle(),
                              "INSERT INTO documents (type_code, kind, number, number_seq, doc_date, partner_id) "
                              "VALUES ('ФА', 'sell', ?, ?, ?, ?)");
    Floor::Statement line(floor.handle(),
                          "INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents, "
                          "partner_id) VALUES (?, ?, ?, ?, ?, ?)");
    const int accounts = int(Accounts.size());
    // The codes are turned into UTF-8 once here, so the inner loop only picks ready bytes by
    // index.
    QList<QByteArray> codes;
    for (const QString &code : Accounts)
        codes << code.toUtf8();
    int written = 0;
    for (qint64 i = 0; written < lines; ++i) {
        // A document has three lines on average, so i ends near lines / 3 and the factor 3
        // stretches the dates over 365 days. With 1,000,000 lines the last i is 333,333, which
        // gives day 364, 2025-12-31. Dates never go backwards as i grows. Changing the lines per
        // document in `count` moves the end date too.
        const QDate date = QDate(2025, 1, 1).addDays(i * 365 * 3 / lines);
        // The number is the sequence padded to ten digits: i = 0 gives "0000000001" with
        // number_seq 1.
        document.bind(1, QByteArray::number(i + 1).rightJustified(10, '0')).bind(2, i + 1);
        document.bind(3, date.toString(Qt::ISODate).toUtf8()).bind(4, 1 + i % Partners);
        document.step();
        document.done();
        // Kept before the lines go in, because their own inserts can change the connection's last
        // insert id.
        const qint64 id = floor.lastInsertId();
        // Documents take 2, 3 and 4 lines in turn, and the last is cut so the total is exact: of
        // 1,000,000 lines, 333,333 documents hold 999,999 and the final one gets a single line.
        const int count = std::min(2 + int(i % 3), lines - written);
        for (int n = 0; n < count; ++n) {
            const int debit = int((i + n) % accounts);
            const int credit = int((i * 7 + n * 3 + 1) % accounts);
            line.bind(1, id).bind(2, n + 1).bind(3, codes[debit]);
            // When both picks land on one account, the credit moves to the next, wrapping to the
            // first, so a line doesn't debit and credit the same account.
            line.bind(4, codes[credit == debit ? (credit + 1) % accounts : credit]);
            // Amounts run from 100 to 1,000,099 cents. The product is computed in 64 bits because
            // i is a qint64. The partner is the same as the document's.
            line.bind(5, 100 + (i * 7919 + n) % 1000000).bind(6, 1 + i % Partners);
            line.step();
            line.done();
        }
        written += count;
    }
    // Posted in one statement; the captured changes of that are not part of the books.
    floor.exec("UPDATE documents SET status = 'posted', posted_by = 'bench' WHERE status = 'draft'");
    floor.exec("DELETE FROM audit_pending");
    // The three openings add up to zero (1,500,000 + 250,000 - 1,750,000 cents), debit balances
    // positive and credit ones negative. The trial balance case checks the 503 figure, so change
    // both together.
    floor.exec("INSERT INTO opening_balances (account_code, fiscal_year, amount_cents) "
               "VALUES ('503', 2025, 1500000), ('411', 2025, 250000), ('401', 2025, -1750000)");
    floor.exec("COMMIT");
    // Must follow the COMMIT, since a checkpoint can't run inside an open write transaction. It
    // moves the logged pages into the main file and empties the log, so the file's size on disk
    // counts the data.
    floor.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

namespace {

// The floor's two GROUP BY queries of a year, one per side, into `sums`.
void floorTurnovers(Floor::Statement &debit, Floor::Statement &credit, QMap<QString, QPair<qint64, qint64>> &sums)
{
    // The callers reuse one map for all rounds, so each round has to start from nothing.
    sums.clear();
    for (Floor::Statement *side : {&debit, &credit}) {
        side->bind(1, QByteArrayLiteral("2025-01-01")).bind(2, QByteArrayLiteral("2025-12-31"));
        while (side->step()) {
            // Both sides of an account share one entry, debit first and credit second; an account
            // seen on one side only keeps 0 for the other.
            auto &sum = sums[QString::fromUtf8(side->text(0))];
            (side == &debit ? sum.first : sum.second) = side->integer(1);
        }
        side->done();
    }
}

// The year's bounds are fixed at 2025; callers vary only the range and `param`, which is "411" for
// the account card and empty for the trial balance.
views::Context yearContext(const Database &db, const QDate &from, const QDate &to, const QString &param)
{
    return views::Context{db, QStringLiteral("bench"), QString(), QDate(2025, 1, 1), QDate(2025, 12, 31), param,
                          from, to, false};
}

// The trial-balance view of the year against the floor's aggregate; both must give the same debit turnover.
bool trialBalanceView(const Database &db, Floor &floor, const Options &options, int lines)
{
    Floor::Statement debit(floor.handle(),
                           "SELECT e.debit_code, SUM(e.amount_cents) FROM documents d JOIN entries e "
                           "ON e.document_id = d.id WHERE d.status = 'posted' AND d.doc_date BETWEEN ? AND ? "
                           "GROUP BY e.debit_code");
    Floor::Statement credit(floor.handle(),
                            "SELECT e.credit_code, SUM(e.amount_cents) FROM documents d JOIN entries e "
                            "ON e.document_id = d.id WHERE d.status = 'posted' AND d.doc_date BETWEEN ? AND ? "
                            "GROUP BY e.credit_code");
    const views::Context ctx = yearContext(db, QDate(2025, 1, 1), QDate(2025, 12, 31), QString());
    views::Table table;
    QMap<QString, QPair<qint64, qint64>> sums;
    QList<double> programTimes;
    QList<double> floorTimes;
    for (int round = 0, rounds = options.quick ? 3 : 5; round < rounds; ++round) {
        CpuTimer timer;
        timer.start();
        table = views::trialBalance(ctx);
        programTimes << timer.elapsedMs();
        timer.start();
        floorTurnovers(debit, credit, sums);
        floorTimes << timer.elapsedMs();
    }
    medianFigure(QStringLiteral("trial-balance view of a year, %1 lines").arg(lines), QStringLiteral("view"),
                 programTimes, floorTimes, QStringLiteral("processor time"))
        .print();
    // Only the sums of the last round are compared, as with `table`.
    qint64 floorDebit = 0;
    for (const auto &sum : std::as_const(sums))
        floorDebit += sum.first;
    // The view gives texts, so the floor's cents are formatted through Money before comparing. The
    // total is read from the fifth cell of the last row, which ties this check to the view's
    // column order; an empty table gives an empty text.
    const QString shown = table.rows.isEmpty() ? QString() : table.rows.last().cells.value(4).text;
    return sameRows(QStringLiteral("trial-balance view's debit turnover"), {shown}, {Money{floorDebit}.toString()});
}

// The card of 411 over its first 100,000 lines of the year against the bare query of the same lines.
bool accountCard(const Database &db, Floor &floor, const Options &options)
{
    const int wanted = options.quick ? 20000 : 100000;
    // Finds the date of the wanted-th line, at OFFSET wanted - 1; ties within a day don't matter,
    // as only the date is used. The file must hold at least that many posted lines of 411.
    const QVariantList last = floor.row(QStringLiteral("SELECT d.doc_date FROM entries e JOIN documents d "
                                                       "ON d.id = e.document_id WHERE d.status = 'posted' "
                                                       "AND (e.debit_code = '411' OR e.credit_code = '411') "
                                                       "ORDER BY d.doc_date LIMIT 1 OFFSET %1")
                                            .arg(wanted - 1)
                                            .toUtf8()
                                            .constData());
    const QDate to = QDate::fromString(last.value(0).toString(), Qt::ISODate);
    // The range ends on a whole day, so the rows can run somewhat past `wanted`; the figure's name
    // therefore uses the counted rows. The numbered parameter ?1 serves both sides with one bind.
    Floor::Statement bare(floor.handle(),
                          "SELECT d.id, d.type_code, d.number, d.doc_date, e.debit_code, e.amount_cents, e.note, "
                          "d.basis, e.credit_code, COALESCE(p.name, d.partner_label, '') FROM entries e "
                          "JOIN documents d ON d.id = e.document_id "
                          "LEFT JOIN partners p ON p.id = COALESCE(e.partner_id, d.partner_id) "
                          "WHERE d.status = 'posted' AND (e.debit_code = ?1 OR e.credit_code = ?1) "
                          "AND d.doc_date >= ?2 AND d.doc_date <= ?3 ORDER BY d.doc_date, d.id, e.line_no");
    const views::Context ctx = yearContext(db, QDate(2025, 1, 1), to, QStringLiteral("411"));
    views::Table table;
    qint64 count = 0;
    QList<double> programTimes;
    QList<double> floorTimes;
    for (int round = 0, rounds = options.quick ? 3 : 5; round < rounds; ++round) {
        CpuTimer timer;
        timer.start();
        table = views::generalLedger(ctx);
        programTimes << timer.elapsedMs();
        timer.start();
        // Reset each round, so the count is that of one pass and not of all rounds together.
        count = 0;
        bare.bind(1, QByteArrayLiteral("411")).bind(2, QByteArrayLiteral("2025-01-01"));
        bare.bind(3, to.toString(Qt::ISODate).toUtf8());
        while (bare.step()) {
            // All ten columns are fetched and dropped, 0 and 5 as integers, so the floor also pays
            // for reading the values.
            for (int column : {1, 2, 3, 4, 6, 7, 8, 9})
                bare.text(column);
            bare.integer(0);
            bare.integer(5);
            ++count;
        }
        bare.done();
        floorTimes << timer.elapsedMs();
    }
    medianFigure(QStringLiteral("account card of %1 lines").arg(count), QStringLiteral("card"), programTimes,
                 floorTimes, QStringLiteral("processor time"))
        .print();
    // The opening row and the totals row around the lines.
    return sameRows(QStringLiteral("account card's lines"), {table.rows.size() - 2}, {count});
}

} // namespace

BENCH_CASE(trialBalance, "trial balance", 20)
{
    const int lines = options.quick ? 200000 : 1000000;
    const QString path = filledCompany(options.dataDir, QStringLiteral("ledger.orx"),
                                       QStringLiteral("%1 journal lines").arg(lines),
                                       [&](const QString &file) { fillLedger(file, lines); });

    const QDate from(2025, 1, 1);
    const QDate to(2025, 12, 31);
    auto db = Database::open(path);
    Floor floor(path);
    // Prepared once outside the rounds, so the floor's times cover binding, stepping and summing
    // but not parsing the SQL.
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
        floorTurnovers(debit, credit, floorSums);
        floorTimes << timer.elapsedMs();
    }
    const Figure f = medianFigure(QStringLiteral("trial balance of a year, %1 lines").arg(lines),
                                  QStringLiteral("query"), programTimes, floorTimes, QStringLiteral("processor time"));
    f.print();

    QVariantList programValues;
    QVariantList floorValues;
    // The sorted floor map sets the order for both lists, since a QHash has none. An account
    // missing from the program's result yields a default value there, so the lists stay the same
    // length.
    for (auto it = floorSums.cbegin(); it != floorSums.cend(); ++it) {
        floorValues << it.key() << it->first << it->second;
        const AccountTurnover t = programSums.value(it.key());
        programValues << it.key() << t.debit.cents << t.credit.cents;
    }
    // The floor's queries read no opening balances, so the opening of 503 is checked against the
    // amount fillLedger wrote. It is compared only if the turnovers agree.
    const bool ok = sameRows(f.name, programValues, floorValues)
        && sameRows(QStringLiteral("opening of 503"), {programSums.value(QStringLiteral("503")).opening.cents},
                    {qint64(1500000)});
    // Both further checks are run into variables of their own, so a failure in one doesn't skip
    // the measuring of the others.
    const bool viewOk = trialBalanceView(*db, floor, options, lines);
    const bool cardOk = accountCard(*db, floor, options);
    db.reset();
    removeCompanyFile(path);
    return ok && viewOk && cardOk;
}

} // namespace tuvel::bench
