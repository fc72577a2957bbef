/*
 * Builds the company files the cases measure and compares what the two sides leave in them.
 * makeCompany goes through Database to write the accounts and partners; filledCompany adds a
 * caller's fill step and times it. fillJournal writes its documents through Floor with two reused
 * prepared statements, relying on the accounts and partner ids already being there. sameInFiles
 * reads one row from each of two files through programRow and deletes both files afterwards.
 */
#include "company.h"

#include "bench.h"
#include "core/database.h"

#include <QDate>
#include <QElapsedTimer>

#include <QSqlQuery>
#include <QSqlRecord>

namespace tuvel::bench {

// A const at namespace scope is private to its file by default; the extern declaration in the
// included header is what lets other files link to this list. fillJournal posts to 411, 702, 4532,
// 602 and 501, so those codes have to stay in it.
const QStringList Accounts = {
    QStringLiteral("411"), QStringLiteral("702"), QStringLiteral("4532"), QStringLiteral("503"),
    QStringLiteral("401"), QStringLiteral("602"), QStringLiteral("4531"), QStringLiteral("304"),
    QStringLiteral("501"), QStringLiteral("601"), QStringLiteral("703"), QStringLiteral("604"),
};

void makeCompany(const QString &path)
{
    // One transaction spans both loops, so the file gets all accounts and partners at the commit
    // or none of them.
    auto db = Database::open(path);
    Transaction tx(*db);
    for (const QString &code : Accounts) {
        // The first digit decides the kind: 602 becomes an expense, 702 an income, 411
        // active_passive. Codes must not be empty, as front() needs a character.
        const QChar group = code.front();
        const QString kind = group == QLatin1Char('6') ? QStringLiteral("expense")
            : group == QLatin1Char('7')                ? QStringLiteral("income")
                                                       : QStringLiteral("active_passive");
        db->exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES (?, ?, ?)"),
                 {code, QStringLiteral("Сметка ") + code, kind});
    }
    for (int i = 1; i <= Partners; ++i) {
        // Ids are given explicitly as 1 to Partners because fillJournal computes partner ids
        // instead of looking them up. Partner 7 gets the eik 100000007.
        db->exec(QStringLiteral("INSERT INTO partners (id, name, eik) VALUES (?, ?, ?)"),
                 {i, QStringLiteral("Партньор %1 ООД").arg(i), QStringLiteral("%1").arg(100000000 + i)});
    }
    tx.commit();
}

QString filledCompany(const QString &dir, const QString &name, const QString &what,
                      const std::function<void(const QString &)> &fill)
{
    const QString path = freshPath(dir, name);
    makeCompany(path);
    // Started after makeCompany, so the printed time covers the fill alone.
    QElapsedTimer timer;
    timer.start();
    fill(path);
    std::printf("(a company file of %s made in %.1f s)\n", qPrintable(what), elapsedMs(timer) / 1000);
    return path;
}

void fillJournal(const QString &path, int documents)
{
    Floor floor(path);
    floor.exec("BEGIN");
    Floor::Statement document(floor.handle(),
                              "INSERT INTO documents (type_code, kind, number, number_seq, doc_date, partner_id, basis, "
                              "vat_base_cents, vat_amount_cents) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Floor::Statement line(floor.handle(),
                          "INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents, note) "
                          "VALUES (?, ?, ?, ?, ?, ?)");
    for (qint64 i = 0; i < documents; ++i) {
        // The 64-bit product is divided last, which spreads the dates evenly: of 1000 documents
        // the last has offset 999 * 365 / 1000 = 364, still 31 December.
        const QDate date = QDate(2025, 1, 1).addDays(i * 365 / documents);
        const bool sale = i % 2 == 0;
        // Repeatable amounts from 1000 to 500999 cents: i = 100 gives 1000 + 791900 % 500000 =
        // 292900, and as a sale a further fifth, 58580.
        const qint64 base = 1000 + (i * 7919) % 500000;
        document.bind(1, sale ? QByteArray("ФА") : QByteArray("МО")).bind(2, sale ? QByteArray("sell") : QByteArray("order"));
        document.bind(3, QByteArray::number(i + 1).rightJustified(10, '0')).bind(4, i + 1);
        document.bind(5, date.toString(Qt::ISODate).toUtf8()).bind(6, 1 + i % Partners);
        document.bind(7, QStringLiteral("Договор К%1Б").arg(i % 977).toUtf8());
        // SQLite keeps bindings across a reset, so the other documents bind NULL explicitly or
        // they could carry the previous sale's amounts.
        if (sale)
            document.bind(8, base).bind(9, base / 5);
        else
            document.bindNull(8).bindNull(9);
        document.step();
        document.done();
        const qint64 id = floor.lastInsertId();
        // A sale has two lines, the base to 702 and its fifth to 4532. The others have odd i and
        // so three lines, one cent apart: i = 1 gives 8919, 8920 and 8921.
        const int count = sale ? 2 : 2 + int(i % 2);
        for (int n = 0; n < count; ++n) {
            line.bind(1, id).bind(2, n + 1);
            line.bind(3, sale ? QByteArray("411") : QByteArray("602")).bind(4, sale ? (n == 0 ? QByteArray("702") : QByteArray("4532")) : QByteArray("501"));
            line.bind(5, sale ? (n == 0 ? base : base / 5) : base + n).bind(6, QStringLiteral("Статия %1").arg(n + 1).toUtf8());
            line.step();
            line.done();
        }
    }
    // Runs once all lines are in; ids 7, 14, 21 and so on keep the status they were inserted with.
    floor.exec("UPDATE documents SET status = 'posted', posted_by = 'bench' WHERE id % 7 <> 0");
    floor.exec("DELETE FROM audit_pending");
    floor.exec("COMMIT");
    // Has to follow the COMMIT, since SQLite refuses a checkpoint inside an open write
    // transaction. It moves the log's pages into the main file and empties the log.
    floor.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    const auto file = Database::open(path);
    file->exec(QStringLiteral("INSERT INTO company (id, name) VALUES (1, 'Бенчмарк')"));
    file->exec(QStringLiteral("INSERT INTO periods (year, month) VALUES (2025, 1)"));
}

QVariantList programRow(const Database &db, const QString &sql)
{
    QSqlQuery q = db.exec(sql);
    QVariantList values;
    if (q.next()) {
        // Nulls become a QVariant without a type, so a null compares alike whatever type its
        // column reported. A query without rows gives an empty list.
        for (int i = 0; i < q.record().count(); ++i)
            values << (q.value(i).isNull() ? QVariant() : q.value(i));
    }
    return values;
}

bool sameInFiles(const QString &what, const QString &path, const QString &floorPath, const QString &sql)
{
    // Each temporary Database lives to the end of its statement, so both connections are gone
    // before the files are removed; the rows are already copied into lists.
    const QVariantList program = programRow(*Database::open(path), sql);
    const QVariantList floor = programRow(*Database::open(floorPath), sql);
    removeCompanyFile(path);
    removeCompanyFile(floorPath);
    return sameRows(what, program, floor);
}

} // namespace tuvel::bench
