// A journal import of 10,000 lines (5,000 documents of two lines): the import service (reading the table, checking
// every line, saving the drafts through the document service) against the floor, which does the write the same
// way with bare SQLite: it reads the same text into its documents and lines, stages them in temporary tables and
// writes the documents, their journal lines and their records (one per draft, one of the import) from there in a
// few statements. The floor checks nothing beyond the file's own triggers: the ratio is what the reading's checks,
// the rights and the service cost beyond the write.

#include "bench.h"
#include "company.h"

#include "core/database.h"
#include "services/entryimport.h"

#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <optional>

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

// A document of the table and a journal line, their texts pointing into the table's UTF-8 bytes.
struct FloorDocument {
    QByteArrayView type;
    QByteArrayView number;
    QByteArrayView basis;
    char date[10];
};

struct FloorLine {
    qint64 document; // the document's place in the table, from 1
    qint64 lineNo;
    QByteArrayView debit;
    QByteArrayView credit;
    qint64 cents;
};

// "d.M.yyyy" written as "yyyy-MM-dd".
void isoDateOf(QByteArrayView text, char *iso)
{
    int parts[3] = {0, 0, 0};
    int part = 0;
    for (const char c : text) {
        if (c == '.')
            ++part;
        else if (part < 3)
            parts[part] = parts[part] * 10 + (c - '0');
    }
    const auto two = [](char *at, int value) {
        at[0] = char('0' + value / 10 % 10);
        at[1] = char('0' + value % 10);
    };
    two(iso, parts[2] / 100);
    two(iso + 2, parts[2] % 100);
    iso[4] = '-';
    two(iso + 5, parts[1]);
    iso[7] = '-';
    two(iso + 8, parts[0]);
}

// "12,34" (or "12.34") in cents.
qint64 centsOf(QByteArrayView text)
{
    qint64 units = 0;
    qint64 cents = 0;
    int decimals = -1;
    for (const char c : text) {
        if (c == ',' || c == '.') {
            decimals = 0;
        } else if (decimals < 0) {
            units = units * 10 + (c - '0');
        } else if (decimals < 2) {
            cents = cents * 10 + (c - '0');
            ++decimals;
        }
    }
    return units * 100 + (decimals == 1 ? cents * 10 : cents);
}

// The rows of a staged table, 200 a statement as the program stages them: the statement of a whole batch and the
// one of the shorter last batch are each prepared once.
template <typename Row, typename BindRow>
void stageRows(sqlite3 *db, const QByteArray &head, int columns, const QList<Row> &rows, const BindRow &bindRow)
{
    constexpr qsizetype Batch = 200;
    const auto statementText = [&](qsizetype n) {
        QByteArray one = "(?";
        for (int c = 1; c < columns; ++c)
            one += ", ?";
        one += ')';
        QByteArray text = head;
        for (qsizetype r = 0; r < n; ++r)
            text += (r > 0 ? ", " : "") + one;
        return text;
    };
    std::optional<Floor::Statement> whole;
    std::optional<Floor::Statement> last;
    for (qsizetype start = 0; start < rows.size(); start += Batch) {
        const qsizetype n = std::min(Batch, rows.size() - start);
        std::optional<Floor::Statement> &statement = n == Batch ? whole : last;
        if (!statement)
            statement.emplace(db, statementText(n).constData());
        for (qsizetype i = 0; i < n; ++i)
            bindRow(*statement, int(i * columns), rows.at(start + i));
        statement->step();
        statement->done();
    }
}

void floorImport(Floor &floor, const QString &text)
{
    // The table: its documents (a line of another date, type, number or basis than the one before begins one)
    // and their lines, the header skipped.
    const QByteArray utf8 = text.toUtf8();
    QList<FloorDocument> documents;
    QList<FloorLine> lines;
    QByteArrayView key[4];
    qint64 lineNo = 0;
    qsizetype start = utf8.indexOf('\n') + 1;
    while (start < utf8.size()) {
        qsizetype end = utf8.indexOf('\n', start);
        if (end < 0)
            end = utf8.size();
        const QByteArrayView row = QByteArrayView(utf8).sliced(start, end - start);
        start = end + 1;
        if (row.isEmpty())
            continue;
        QByteArrayView f[7];
        qsizetype from = 0;
        for (QByteArrayView &field : f) {
            qsizetype to = row.indexOf(';', from);
            if (to < 0)
                to = row.size();
            field = row.sliced(from, to - from);
            from = std::min(to + 1, row.size());
        }
        if (documents.isEmpty() || !std::equal(f, f + 4, key)) {
            std::copy(f, f + 4, key);
            FloorDocument &d = documents.emplace_back();
            d.type = f[1];
            d.number = f[2];
            d.basis = f[3];
            isoDateOf(f[0], d.date);
            lineNo = 0;
        }
        lines.append({documents.size(), ++lineNo, f[4], f[5], centsOf(f[6])});
    }

    // Staged on the connection, outside the write, then written from there in one transaction.
    sqlite3 *db = floor.handle();
    floor.exec("CREATE TEMP TABLE staged_documents (k INTEGER PRIMARY KEY, type_code, doc_date, number, basis)");
    floor.exec("CREATE TEMP TABLE staged_entries (document_id, line_no, debit_code, credit_code, amount_cents)");
    qint64 k = 0;
    stageRows(db, "INSERT INTO temp.staged_documents (k, type_code, doc_date, number, basis) VALUES ", 5, documents,
              [&](Floor::Statement &s, int at, const FloorDocument &d) {
                  s.bind(at + 1, ++k).bindView(at + 2, d.type).bindView(at + 3, QByteArrayView(d.date, 10));
                  s.bindView(at + 4, d.number).bindView(at + 5, d.basis);
              });
    stageRows(db, "INSERT INTO temp.staged_entries (document_id, line_no, debit_code, credit_code, amount_cents) VALUES ",
              5, lines, [](Floor::Statement &s, int at, const FloorLine &l) {
                  s.bind(at + 1, l.document).bind(at + 2, l.lineNo).bindView(at + 3, l.debit);
                  s.bindView(at + 4, l.credit).bind(at + 5, l.cents);
              });

    floor.exec("BEGIN IMMEDIATE");
    // The ids follow the table's sequence, as the program gives them.
    Floor::Statement base(db, "SELECT MAX(COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'documents'), 0), "
                              "COALESCE((SELECT MAX(id) FROM documents), 0))");
    base.step();
    const qint64 first = base.integer(0);
    base.done();
    Floor::Statement written(db, "INSERT INTO documents (id, type_code, kind, doc_date, partner_label, basis, status, "
                                 "created_by) SELECT ?1 + s.k, s.type_code, t.kind, s.doc_date, 'Импорт', CASE WHEN "
                                 "s.number = '' THEN s.basis ELSE s.basis || ' (№ ' || s.number || ')' END, 'draft', "
                                 "'bench' FROM temp.staged_documents s JOIN doc_types t ON t.code = s.type_code "
                                 "ORDER BY s.k");
    written.bind(1, first).step();
    written.done();
    Floor::Statement entries(db, "INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents, "
                                 "note) SELECT ?1 + document_id, line_no, debit_code, credit_code, amount_cents, '' "
                                 "FROM temp.staged_entries ORDER BY document_id, line_no");
    entries.bind(1, first).step();
    entries.done();
    Floor::Statement records(db, "INSERT INTO audit_log (user_name, action, entity, entity_id) SELECT 'bench', "
                                 "'Записана чернова ' || type_code, 'document', ?1 + k FROM temp.staged_documents "
                                 "ORDER BY k");
    records.bind(1, first).step();
    records.done();
    Floor::Statement imported(db, "INSERT INTO audit_log (user_name, action, entity) VALUES ('bench', ?, 'document')");
    imported.bind(1, QStringLiteral("Импортирани %1 документа (%2 статии) като чернови")
                         .arg(documents.size())
                         .arg(lines.size())
                         .toUtf8());
    imported.step();
    imported.done();
    floor.exec("COMMIT");
    floor.exec("DROP TABLE temp.staged_documents");
    floor.exec("DROP TABLE temp.staged_entries");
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
        // The documents and lines as written (ids, dates, texts, kinds, statuses, amounts) and their records.
        const QString check = QStringLiteral(
            "SELECT COUNT(DISTINCT d.id), MIN(d.id), MAX(d.id), COUNT(*), SUM(e.amount_cents), SUM(e.line_no), "
            "SUM(d.id * e.line_no * e.amount_cents), COUNT(DISTINCT d.doc_date), SUM(length(d.basis)), "
            "group_concat(DISTINCT d.kind || ' ' || d.status || ' ' || d.partner_label || ' ' || d.created_by || ' ' "
            "|| e.debit_code || ' ' || e.credit_code || ' ' || e.note || ' ' || COALESCE(e.partner_id, '-')), "
            "(SELECT COUNT(*) || ' ' || COUNT(DISTINCT a.entity_id) || ' ' || group_concat(DISTINCT a.action) FROM "
            "audit_log a WHERE a.entity = 'document' AND a.entity_id IN (SELECT id FROM documents) AND a.details IS "
            "NULL), (SELECT action FROM audit_log WHERE entity = 'document' AND entity_id IS NULL ORDER BY id DESC "
            "LIMIT 1) FROM entries e JOIN documents d ON d.id = e.document_id WHERE d.type_code = 'МО'");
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
