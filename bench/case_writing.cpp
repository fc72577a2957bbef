// Writing documents: each one a draft with 2 to 4 lines, numbered, checked for a duplicate number, posted
// and audited, in a transaction of its own, as the document service does it.

#include "bench.h"
#include "company.h"

#include "core/audit.h"
#include "core/database.h"
#include "core/documentrepository.h"

#include <QDate>

#include <cstdio>

namespace tuvel::bench {

namespace {

const QString Invoice = QStringLiteral("ФА");
const QString User = QStringLiteral("Мария");

// The i-th document of a run of `count`, dated through one year in order.
Document documentAt(int i, int count)
{
    Document doc;
    doc.typeCode = Invoice;
    doc.kind = DocKind::Sell;
    doc.date = QDate(2025, 1, 1).addDays(qint64(i) * 365 / count);
    doc.partnerId = 1 + i % Partners;
    const qint64 base = 1000 + (qint64(i) * 7919) % 500000;
    doc.vatBase = Money{base};
    doc.vatAmount = Money{base / 5};
    doc.vatRate = Decimal{20'000'000};
    const int lines = 2 + i % 3;
    for (int n = 0; n < lines; ++n) {
        EntryLine line;
        line.debit = QStringLiteral("411");
        line.credit = n == 1 ? QStringLiteral("4532") : Accounts.at(n == 0 ? 1 : 10);
        line.amount = Money{n == 1 ? base / 5 : base + n};
        line.note = n == 1 ? QStringLiteral("ДДС 20 %") : QStringLiteral("Продажба");
        doc.lines.append(line);
    }
    return doc;
}

QString auditAction(const QString &number)
{
    return QStringLiteral("Осчетоводен документ %1 %2").arg(Invoice, number);
}

class ProgramWriter {
public:
    explicit ProgramWriter(const QString &path)
        : db_(Database::open(path))
        , repo_(*db_)
        , padWidth_(repo_.docType(Invoice)->padWidth)
    {
    }

    void write(const Document &doc)
    {
        Transaction tx(*db_);
        const qint64 id = repo_.insertDraft(doc);
        const qint64 number = repo_.takeNextNumber(doc.typeCode, 0);
        const QString text = paddedNumber(number, padWidth_);
        if (repo_.isDuplicate(doc.typeCode, doc.partnerId, text, id))
            throw DbError(QStringLiteral("duplicate"));
        repo_.markPosted(id, text, number, User);
        writeAudit(*db_, User, auditAction(text), QStringLiteral("document"), id);
        tx.commit();
    }

    const Database &db() const { return *db_; }

private:
    std::unique_ptr<Database> db_;
    DocumentRepository repo_;
    int padWidth_;
};

class FloorWriter {
public:
    explicit FloorWriter(const QString &path)
        : floor_(path)
        , begin_(floor_.handle(), "BEGIN")
        , commit_(floor_.handle(), "COMMIT")
        , insertDocument_(floor_.handle(),
                          "INSERT INTO documents (type_code, kind, number, number_seq, doc_date, partner_id, "
                          "partner_label, basis, status, storno_of, due_date, paid, vat_base_cents, vat_amount_cents, "
                          "vat_rate_micros) VALUES (?, 'sell', NULL, NULL, ?, ?, NULL, '', 'draft', NULL, NULL, 0, ?, "
                          "?, ?)")
        , insertLine_(floor_.handle(),
                      "INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents, note, "
                      "partner_id, quantity_micros, unit, currency, fx_amount_cents, fx_rate_micros, item_id, "
                      "employee_id) VALUES (?, ?, ?, ?, ?, ?, ?, NULL, NULL, NULL, NULL, NULL, NULL, NULL)")
        , nextNumber_(floor_.handle(),
                      "SELECT s.type_code, s.next_no, EXISTS (SELECT 1 FROM doc_number_ranges r "
                      "WHERE r.type_code = s.type_code AND s.next_no BETWEEN r.first_no AND r.last_no) "
                      "FROM doc_series s WHERE s.type_code = (SELECT COALESCE(series, code) FROM doc_types "
                      "WHERE code = ?)")
        , takeNumber_(floor_.handle(), "UPDATE doc_series SET next_no = next_no + 1 WHERE type_code = ?")
        , duplicate_(floor_.handle(),
                     "SELECT EXISTS (SELECT 1 FROM documents WHERE type_code = ? AND partner_id IS ? AND number = ? "
                     "AND id <> ?)")
        , post_(floor_.handle(),
                "UPDATE documents SET number = ?, number_seq = ?, status = 'posted', posted_by = ?, "
                "posted_at = strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime') WHERE id = ? AND status = 'draft'")
        , audit_(floor_.handle(),
                 "INSERT INTO audit_log (user_name, action, entity, entity_id, details) "
                 "SELECT ?, ?, 'document', ?, json_object('changes', json_group_array(json_object('table', entity, "
                 "'key', entity_key, 'op', op, 'fields', json(change)))) FROM audit_pending")
        , clearPending_(floor_.handle(), "DELETE FROM audit_pending")
        , type_(Invoice.toUtf8())
        , user_(User.toUtf8())
    {
    }

    void write(const Document &doc)
    {
        begin_.step();
        begin_.done();
        insertDocument_.bind(1, type_).bind(2, isoDate(doc.date).toUtf8()).bind(3, doc.partnerId);
        insertDocument_.bind(4, doc.vatBase->cents).bind(5, doc.vatAmount->cents).bind(6, doc.vatRate->micros);
        insertDocument_.step();
        insertDocument_.done();
        const qint64 id = sqlite3LastId();
        int lineNo = 0;
        for (const EntryLine &line : doc.lines) {
            insertLine_.bind(1, id).bind(2, ++lineNo).bind(3, line.debit.toUtf8()).bind(4, line.credit.toUtf8());
            insertLine_.bind(5, line.amount.cents).bind(6, line.note.toUtf8()).bind(7, doc.partnerId);
            insertLine_.step();
            insertLine_.done();
        }
        nextNumber_.bind(1, type_);
        nextNumber_.step();
        const QByteArray series = nextNumber_.text(0);
        const qint64 number = nextNumber_.integer(1);
        const bool clash = nextNumber_.integer(2) != 0;
        nextNumber_.done();
        if (clash)
            throw DbError(QStringLiteral("range"));
        takeNumber_.bind(1, series);
        takeNumber_.step();
        takeNumber_.done();
        const QByteArray text = QByteArray::number(number).rightJustified(10, '0');
        duplicate_.bind(1, type_).bind(2, doc.partnerId).bind(3, text).bind(4, id);
        duplicate_.step();
        const bool duplicate = duplicate_.integer(0) != 0;
        duplicate_.done();
        if (duplicate)
            throw DbError(QStringLiteral("duplicate"));
        post_.bind(1, text).bind(2, number).bind(3, user_).bind(4, id);
        post_.step();
        post_.done();
        audit_.bind(1, user_).bind(2, auditAction(QString::fromLatin1(text)).toUtf8()).bind(3, id);
        audit_.step();
        audit_.done();
        clearPending_.step();
        clearPending_.done();
        commit_.step();
        commit_.done();
    }

    Floor &floor() { return floor_; }

private:
    qint64 sqlite3LastId();

    Floor floor_;
    Floor::Statement begin_;
    Floor::Statement commit_;
    Floor::Statement insertDocument_;
    Floor::Statement insertLine_;
    Floor::Statement nextNumber_;
    Floor::Statement takeNumber_;
    Floor::Statement duplicate_;
    Floor::Statement post_;
    Floor::Statement audit_;
    Floor::Statement clearPending_;
    QByteArray type_;
    QByteArray user_;
};

// Rows both sides must have left alike.
const QString Checks = QStringLiteral(
    "SELECT (SELECT COUNT(*) FROM documents WHERE status = 'posted'), (SELECT COUNT(*) FROM entries), "
    "(SELECT SUM(amount_cents) FROM entries), (SELECT SUM(number_seq) FROM documents), "
    "(SELECT SUM(CAST(number AS INTEGER)) FROM documents), (SELECT COUNT(*) FROM audit_log WHERE entity = 'document'), "
    "(SELECT SUM(entity_id) FROM audit_log WHERE entity = 'document'), (SELECT COUNT(*) FROM audit_pending), "
    "(SELECT next_no FROM doc_series WHERE type_code = 'ФА')");

bool writeDocuments(const Options &options, int count)
{
    const QString programPath = freshPath(options.dataDir, QStringLiteral("write-program.orx"));
    const QString floorPath = freshPath(options.dataDir, QStringLiteral("write-floor.orx"));
    makeCompany(programPath);
    makeCompany(floorPath);

    bool ok = true;
    {
        ProgramWriter program(programPath);
        FloorWriter floor(floorPath);
        // A hundred parts, program and floor taking turns, so that both see the same load of the machine;
        // the flatness compares the median part of the last tenth with that of the first.
        constexpr int Parts = 100;
        QList<double> programParts;
        QList<double> floorParts;
        for (int part = 0; part < Parts; ++part) {
            const int first = int(qint64(count) * part / Parts);
            const int last = int(qint64(count) * (part + 1) / Parts);
            QList<Document> docs;
            docs.reserve(last - first);
            for (int i = first; i < last; ++i)
                docs.append(documentAt(i, count));
            CpuTimer timer;
            timer.start();
            for (const Document &doc : std::as_const(docs))
                program.write(doc);
            programParts << timer.elapsedMs();
            timer.start();
            for (const Document &doc : std::as_const(docs))
                floor.write(doc);
            floorParts << timer.elapsedMs();
        }
        Figure f;
        f.name = QStringLiteral("writing %1 documents").arg(count);
        f.unit = QStringLiteral("document");
        f.units = count;
        for (int part = 0; part < Parts; ++part) {
            f.programMs += programParts[part];
            f.floorMs += floorParts[part];
        }
        const auto flatness = [](const QList<double> &parts) {
            return median(parts.mid(parts.size() - parts.size() / 10)) / median(parts.first(parts.size() / 10));
        };
        f.note = QStringLiteral("processor time; last tenth / first: program %1, floor %2")
                     .arg(flatness(programParts), 0, 'f', 2)
                     .arg(flatness(floorParts), 0, 'f', 2);
        f.print();
        ok = sameRows(f.name, programRow(program.db(), Checks), floor.floor().row(Checks.toUtf8().constData()));
    }
    removeCompanyFile(programPath);
    removeCompanyFile(floorPath);
    return ok;
}

} // namespace

qint64 FloorWriter::sqlite3LastId()
{
    return floor_.lastInsertId();
}

BENCH_CASE(writing, "writing documents", 10)
{
    bool ok = true;
    const QList<int> sizes = options.quick ? QList<int>{1000, 5000} : QList<int>{1000, 10000, 100000};
    for (int size : sizes)
        ok = writeDocuments(options, size) && ok;
    return ok;
}

} // namespace tuvel::bench
