// A bank statement of 5,000 movements imported as one draft: the bank service (reading the file, finding
// partners, matching and saving the document) against the floor's insert of the same document, journal lines
// and statement row.

#include "bench.h"
#include "company.h"

#include "core/database.h"
#include "services/bank.h"

#include <QDate>

#include <cstdio>

namespace tuvel::bench {

namespace {

// A CSV statement of the day: incoming payments from the partners, every fifth an outgoing one.
QByteArray statementCsv(const QDate &date, int movements)
{
    QByteArray text = "Дата;Сума;Контрагент;Основание\n";
    const QByteArray day = date.toString(QStringLiteral("dd.MM.yyyy")).toUtf8();
    for (int m = 0; m < movements; ++m) {
        const int partner = 1 + m % Partners;
        const QByteArray amount = QByteArray::number(100 + m % 900) + "," + QByteArray::number(10 + m % 90);
        text += day + ";" + (m % 5 == 4 ? "-" : "") + amount + ";Партньор " + QByteArray::number(partner)
              + " ООД;плащане " + QByteArray::number(m) + "\n";
    }
    return text;
}

void floorImport(Floor &floor, const QDate &date, int movements)
{
    const QByteArray iso = date.toString(Qt::ISODate).toUtf8();
    floor.exec("BEGIN");
    Floor::Statement document(floor.handle(), "INSERT INTO documents (type_code, kind, doc_date, partner_label, basis) "
                                              "VALUES ('БИ', 'bank', ?, 'Банка', 'Импорт от CSV')");
    document.bind(1, iso);
    document.step();
    document.done();
    const qint64 id = floor.lastInsertId();
    Floor::Statement line(floor.handle(), "INSERT INTO entries (document_id, line_no, debit_code, credit_code, "
                                          "amount_cents, partner_id, note) VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (int m = 0; m < movements; ++m) {
        const int partner = 1 + m % Partners;
        const bool out = m % 5 == 4;
        line.bind(1, id).bind(2, m + 1).bind(3, out ? "401" : "503").bind(4, out ? "503" : "411");
        line.bind(5, (100 + m % 900) * 100 + 10 + m % 90).bind(6, partner);
        line.bind(7, (out ? "Плащане към " : "Постъпление от ") + QByteArray("Партньор ") + QByteArray::number(partner)
                         + " ООД");
        line.step();
        line.done();
    }
    Floor::Statement statement(floor.handle(), "INSERT INTO bank_statements (document_id, account_code, iban, "
                                               "statement_ref, statement_date, closing_cents, file_name, imported_by) "
                                               "VALUES (?, '503', 'сметка 503', ?, ?, 0, 'bank.csv', 'bench')");
    statement.bind(1, id).bind(2, iso).bind(3, iso);
    statement.step();
    statement.done();
    floor.exec("COMMIT");
}

const char *const BankAccountSql = "INSERT INTO cash_accounts (kind, name, account_code, is_default) "
                                   "VALUES ('bank', 'Банка', '503', 1)";

} // namespace

BENCH_CASE(bankImport, "bank statement import", 47)
{
    const int movements = 5000;
    const int rounds = options.quick ? 3 : 5;
    const QString path = freshPath(options.dataDir, QStringLiteral("bank.orx"));
    const QString floorPath = freshPath(options.dataDir, QStringLiteral("bankfloor.orx"));
    makeCompany(path);
    makeCompany(floorPath);
    auto db = Database::open(path);
    db->exec(QString::fromUtf8(BankAccountSql));
    Floor floor(floorPath);
    floor.exec(BankAccountSql);

    QList<double> programTimes;
    QList<double> floorTimes;
    bool ok = true;
    for (int round = 0; round < rounds; ++round) {
        const QDate date = QDate(2026, 3, 2).addDays(round);
        const QByteArray file = statementCsv(date, movements);
        CpuTimer timer;
        timer.start();
        const OpResult r = BankService{*db, QStringLiteral("bench")}.importStatement(file, QStringLiteral("bank.csv"), 0);
        programTimes << timer.elapsedMs();
        if (!r.ok()) {
            std::printf("bank import refused: %s\n", qPrintable(r.error));
            ok = false;
            break;
        }
        timer.start();
        floorImport(floor, date, movements);
        floorTimes << timer.elapsedMs();
    }
    Figure f = medianFigure(QStringLiteral("import of a statement of %1 movements").arg(movements),
                            QStringLiteral("movement"), programTimes, floorTimes, QStringLiteral("processor time"));
    f.units = movements;
    f.note += QStringLiteral("; whole import %1 ms").arg(median(programTimes), 0, 'f', 1);
    f.print();
    const QString check = QStringLiteral("SELECT COUNT(*), SUM(e.amount_cents), SUM(e.partner_id) FROM entries e "
                                         "JOIN documents d ON d.id = e.document_id WHERE d.type_code = 'БИ'");
    const QVariantList program = programRow(*db, check);
    db.reset();
    const QVariantList floorRow = programRow(*Database::open(floorPath), check);
    removeCompanyFile(path);
    removeCompanyFile(floorPath);
    return ok && sameRows(QStringLiteral("bank statement lines"), program, floorRow);
}

} // namespace tuvel::bench
