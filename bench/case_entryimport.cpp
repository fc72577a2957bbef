// A journal import of 10,000 lines (5,000 documents of two lines): the import service (reading the table, checking
// every line, saving the drafts through the document service) against the floor, which splits the same text and
// inserts the same documents, journal lines and audit records (one per draft, one of the import) with prepared
// statements.

#include "bench.h"
#include "company.h"

#include "core/database.h"
#include "services/entryimport.h"

#include <QStringList>

#include <cstdio>

namespace tuvel::bench {

namespace {

QString journalCsv(int lines)
{
    QString text = QStringLiteral("дата;вид;номер;основание;дебит;кредит;сума\n");
    for (int i = 0; i < lines; ++i) {
        const int cents = 100 + i % 9000;
        text += QStringLiteral("%1.02.2026;МО;%2;Покупка;602;503;%3,%4\n")
                    .arg(1 + (i / 2) % 28)
                    .arg(i / 2)
                    .arg(cents / 100)
                    .arg(cents % 100, 2, 10, QLatin1Char('0'));
    }
    return text;
}

void floorImport(Floor &floor, const QString &text)
{
    floor.exec("BEGIN IMMEDIATE");
    Floor::Statement document(floor.handle(), "INSERT INTO documents (type_code, kind, doc_date, partner_label, basis, "
                                              "created_by) VALUES ('МО', 'op', ?, 'Импорт', ?, 'bench')");
    Floor::Statement line(floor.handle(), "INSERT INTO entries (document_id, line_no, debit_code, credit_code, "
                                          "amount_cents, note) VALUES (?, ?, ?, ?, ?, '')");
    Floor::Statement audit(floor.handle(), "INSERT INTO audit_log (user_name, action, entity, entity_id) "
                                           "VALUES ('bench', ?, 'document', ?)");
    const QByteArray drafted = QStringLiteral("Записана чернова МО").toUtf8();
    QString lastKey;
    qint64 id = 0;
    int lineNo = 0;
    int documents = 0;
    int lines = 0;
    const QStringList rows = text.split(QLatin1Char('\n'));
    for (qsizetype r = 1; r < rows.size(); ++r) {
        if (rows[r].isEmpty())
            continue;
        const QStringList f = rows[r].split(QLatin1Char(';'));
        const QDate date = QDate::fromString(f[0], QStringLiteral("d.M.yyyy"));
        const QString key = f[0] + f[2] + f[3];
        if (key != lastKey) {
            document.bind(1, date.toString(Qt::ISODate).toUtf8()).bind(2, (f[3] + QStringLiteral(" (№ %1)").arg(f[2])).toUtf8());
            document.step();
            document.done();
            id = floor.lastInsertId();
            audit.bind(1, drafted).bind(2, id);
            audit.step();
            audit.done();
            lastKey = key;
            lineNo = 0;
            ++documents;
        }
        const QString amount = QString(f[6]).replace(QLatin1Char(','), QLatin1Char('.'));
        line.bind(1, id).bind(2, ++lineNo).bind(3, f[4].toUtf8()).bind(4, f[5].toUtf8());
        line.bind(5, qRound64(amount.toDouble() * 100));
        line.step();
        line.done();
        ++lines;
    }
    audit.bind(1, QStringLiteral("Импортирани %1 документа (%2 статии) като чернови").arg(documents).arg(lines).toUtf8());
    audit.bindNull(2);
    audit.step();
    audit.done();
    floor.exec("COMMIT");
}

} // namespace

BENCH_CASE(entryImport, "journal import", 48)
{
    const QList<int> sizes = options.quick ? QList<int>{1000} : QList<int>{1000, 10'000};
    bool ok = true;
    for (const int lines : sizes) {
        const int rounds = options.quick ? 2 : 3;
        QList<double> programTimes;
        QList<double> floorTimes;
        QVariantList program;
        QVariantList floorRow;
        const QString check = QStringLiteral(
            "SELECT COUNT(DISTINCT d.id), COUNT(*), SUM(e.amount_cents), (SELECT COUNT(*) || ' ' || "
            "COUNT(DISTINCT a.entity_id) || ' ' || group_concat(DISTINCT a.action) FROM audit_log a WHERE a.entity = "
            "'document' AND a.entity_id IN (SELECT id FROM documents) AND a.details IS NULL), (SELECT action FROM "
            "audit_log WHERE entity = 'document' AND entity_id IS NULL ORDER BY id DESC LIMIT 1) FROM entries e "
            "JOIN documents d ON d.id = e.document_id WHERE d.type_code = 'МО'");
        for (int round = 0; round < rounds; ++round) {
            const QString path = freshPath(options.dataDir, QStringLiteral("journalimport.orx"));
            const QString floorPath = freshPath(options.dataDir, QStringLiteral("journalimportfloor.orx"));
            makeCompany(path);
            makeCompany(floorPath);
            const QString text = journalCsv(lines);
            {
                auto db = Database::open(path);
                CpuTimer timer;
                timer.start();
                const EntryImportResult r = EntryImport(*db, QStringLiteral("bench")).importCsv(text, false);
                programTimes << timer.elapsedMs();
                if (!r.error.isEmpty()) {
                    std::printf("journal import refused: %s\n", qPrintable(r.error));
                    ok = false;
                }
                program = programRow(*db, check);
            }
            {
                Floor floor(floorPath);
                CpuTimer timer;
                timer.start();
                floorImport(floor, text);
                floorTimes << timer.elapsedMs();
            }
            floorRow = programRow(*Database::open(floorPath), check);
            removeCompanyFile(path);
            removeCompanyFile(floorPath);
        }
        Figure f = medianFigure(QStringLiteral("journal import of %1 lines").arg(lines), QStringLiteral("line"),
                                programTimes, floorTimes, QStringLiteral("processor time"));
        f.units = lines;
        f.print();
        ok = sameRows(QStringLiteral("imported journal lines"), program, floorRow) && ok;
    }
    return ok;
}

} // namespace tuvel::bench
