// Writing documents: each one a sales invoice of one amount saved and posted at once through the document
// service, as the entry form does it, in a transaction of its own. The floor is fair: it writes the same rows
// (the invoice with its creator, its two journal lines, its VAT entry, the next number of the series, the
// posting, and the audit record with the captured changes, in the text the program writes) with the bare sqlite3
// API on the same schema, pragmas and triggers, and checks only what a minimal program must check (the number
// range).

#include "bench.h"
#include "company.h"

#include "core/database.h"
#include "services/documents.h"

#include <QDate>
#include <QSqlDriver>

#include <cstdio>
#include <sqlite3.h>

namespace tuvel::bench {

namespace {

const QString Invoice = QStringLiteral("ФА");
const QString User = QStringLiteral("Мария");

// One invoice: its date, partner and base; the VAT is 20 %.
struct Sale {
    QDate date;
    qint64 partnerId = 0;
    qint64 base = 0;

    qint64 vat() const { return (base * 20 + 50) / 100; }
};

// The i-th invoice of a run of `count`, dated through one year in order.
Sale saleAt(int i, int count)
{
    return Sale{QDate(2025, 1, 1).addDays(qint64(i) * 365 / count), 1 + i % Partners,
                1000 + (qint64(i) * 7919) % 500000};
}

QString auditAction(const QString &number)
{
    return QStringLiteral("Осчетоводен документ %1 %2").arg(Invoice, number);
}

class ProgramWriter {
public:
    explicit ProgramWriter(const QString &path)
        : db_(Database::open(path))
        , service_(*db_, User, PostingAccounts{})
    {
    }

    void write(const Sale &sale)
    {
        const OpResult r = service_.save(inputOf(sale), true);
        if (!r.ok())
            throw DbError(r.error);
    }

    PostingResult preview(const Sale &sale) const { return service_.preview(inputOf(sale)); }
    // The VAT deal the program gives the sale.
    QString dealOf(const Sale &sale) const
    {
        DocumentInput input = inputOf(sale);
        QString deal;
        service_.applyVatDeal(input, QStringLiteral("sell"), input.posting, &deal);
        return deal;
    }
    const Database &db() const { return *db_; }
    sqlite3 *handle() const { return *static_cast<sqlite3 *const *>(db_->handle().driver()->handle().data()); }

private:
    static DocumentInput inputOf(const Sale &sale)
    {
        DocumentInput input;
        input.typeCode = Invoice;
        input.date = sale.date;
        input.partnerId = sale.partnerId;
        input.posting.account = QStringLiteral("702");
        input.posting.base = Money{sale.base};
        return input;
    }

    std::unique_ptr<Database> db_;
    DocumentService service_;
};

class FloorWriter {
public:
    // The deal code and the notes of the lines are the ones the program gives a domestic sale at 20 %.
    FloorWriter(const QString &path, const QString &deal, const QString &saleNote, const QString &vatNote)
        : floor_(path)
        , begin_(floor_.handle(), "BEGIN")
        , commit_(floor_.handle(), "COMMIT")
        , insertDocument_(floor_.handle(),
                          "INSERT INTO documents (type_code, kind, number, number_seq, doc_date, partner_id, "
                          "partner_label, basis, status, storno_of, due_date, paid, vat_base_cents, vat_amount_cents, "
                          "vat_rate_micros, created_by) VALUES (?, 'sell', NULL, NULL, ?, ?, NULL, '', 'draft', NULL, "
                          "NULL, 0, ?, ?, 20000000, ?)")
        , insertLine_(floor_.handle(),
                      "INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents, note, "
                      "partner_id, quantity_micros, unit, currency, fx_amount_cents, fx_rate_micros, item_id, "
                      "employee_id) VALUES (?, ?, ?, ?, ?, ?, ?, NULL, NULL, NULL, NULL, NULL, NULL, NULL)")
        , insertVat_(floor_.handle(),
                     "INSERT INTO vat_entries (document_id, deal_code, base_cents, vat_cents, rate_micros, period, "
                     "source) VALUES (?, ?, ?, ?, 20000000, ?, 'auto')")
        , nextNumber_(floor_.handle(),
                      "SELECT s.type_code, s.next_no, EXISTS (SELECT 1 FROM doc_number_ranges r "
                      "WHERE r.type_code = s.type_code AND s.next_no BETWEEN r.first_no AND r.last_no) "
                      "FROM doc_series s WHERE s.type_code = (SELECT COALESCE(series, code) FROM doc_types "
                      "WHERE code = ?)")
        , takeNumber_(floor_.handle(), "UPDATE doc_series SET next_no = next_no + 1 WHERE type_code = ?")
        , post_(floor_.handle(),
                "UPDATE documents SET number = ?, number_seq = ?, status = 'posted', posted_by = ?, "
                "posted_at = strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime') WHERE id = ? AND status = 'draft'")
        , audit_(floor_.handle(),
                 "INSERT INTO audit_log (user_name, action, entity, entity_id, details) "
                 "SELECT ?, ?, 'document', ?, json_object('changes', json_group_array(json_object('fields', "
                 "json(change), 'key', entity_key, 'op', op, 'table', entity))) FROM audit_pending")
        , clearPending_(floor_.handle(), "DELETE FROM audit_pending")
        , type_(Invoice.toUtf8())
        , user_(User.toUtf8())
        , deal_(deal.toUtf8())
        , sale_(saleNote.toUtf8())
        , vatNote_(vatNote.toUtf8())
    {
    }

    void write(const Sale &sale)
    {
        begin_.step();
        begin_.done();
        insertDocument_.bind(1, type_).bind(2, isoDate(sale.date).toUtf8()).bind(3, sale.partnerId);
        insertDocument_.bind(4, sale.base).bind(5, sale.vat()).bind(6, user_);
        insertDocument_.step();
        insertDocument_.done();
        const qint64 id = sqlite3LastId();
        const qint64 amounts[] = {sale.base, sale.vat()};
        for (int n = 0; n < 2; ++n) {
            insertLine_.bind(1, id).bind(2, n + 1).bind(3, QByteArrayLiteral("411"));
            insertLine_.bind(4, n == 0 ? QByteArrayLiteral("702") : QByteArrayLiteral("4532"));
            insertLine_.bind(5, amounts[n]).bind(6, n == 0 ? sale_ : vatNote_).bind(7, sale.partnerId);
            insertLine_.step();
            insertLine_.done();
        }
        insertVat_.bind(1, id).bind(2, deal_).bind(3, sale.base).bind(4, sale.vat());
        insertVat_.bind(5, sale.date.toString(QStringLiteral("yyyy-MM")).toUtf8());
        insertVat_.step();
        insertVat_.done();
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
    Floor::Statement insertVat_;
    Floor::Statement nextNumber_;
    Floor::Statement takeNumber_;
    Floor::Statement post_;
    Floor::Statement audit_;
    Floor::Statement clearPending_;
    QByteArray type_;
    QByteArray user_;
    QByteArray deal_;
    QByteArray sale_;
    QByteArray vatNote_;
};

// Rows both sides must have left alike; of the audit details, which hold the time of posting, their length and
// where the status field stands, which the order of the fields would move.
const QString Checks = QStringLiteral(
    "SELECT (SELECT COUNT(*) FROM documents WHERE status = 'posted'), (SELECT COUNT(*) FROM entries), "
    "(SELECT SUM(amount_cents) FROM entries), (SELECT SUM(number_seq) FROM documents), "
    "(SELECT SUM(CAST(number AS INTEGER)) FROM documents), (SELECT COUNT(*) FROM audit_log WHERE entity = 'document'), "
    "(SELECT SUM(entity_id) FROM audit_log WHERE entity = 'document'), (SELECT COUNT(*) FROM audit_pending), "
    "(SELECT next_no FROM doc_series WHERE type_code = 'ФА'), (SELECT COUNT(*) FROM documents WHERE created_by = "
    "'Мария'), (SELECT COUNT(*) || ' ' || SUM(base_cents) || ' ' || SUM(vat_cents) || ' ' || MIN(deal_code) || ' ' "
    "|| MAX(period) FROM vat_entries), (SELECT group_concat(DISTINCT note) FROM entries), "
    "(SELECT SUM(length(details)) || ' ' || SUM(instr(details, '\"status\"')) FROM audit_log WHERE entity = 'document')");

int countStatement(unsigned, void *counter, void *, void *sql)
{
    ++*static_cast<int *>(counter);
    // TUVEL_BENCH_TRACE=1 prints them.
    static const bool shown = qEnvironmentVariableIsSet("TUVEL_BENCH_TRACE");
    if (shown)
        std::printf("  %s\n", static_cast<const char *>(sql));
    return 0;
}

// The statements the program runs for one sale (the second of a file of its own); the floor runs 11.
int statementsOfOne(const QString &dir)
{
    const QString path = freshPath(dir, QStringLiteral("write-count.orx"));
    makeCompany(path);
    int counted = 0;
    {
        ProgramWriter program(path);
        program.write(saleAt(0, 2));
        sqlite3_trace_v2(program.handle(), SQLITE_TRACE_STMT, countStatement, &counted);
        program.write(saleAt(1, 2));
        sqlite3_trace_v2(program.handle(), 0, nullptr, nullptr);
    }
    removeCompanyFile(path);
    return counted;
}

bool writeDocuments(const QString &dir, int count, bool onDisk)
{
    const QString programPath = freshPath(dir, QStringLiteral("write-program.orx"));
    const QString floorPath = freshPath(dir, QStringLiteral("write-floor.orx"));
    makeCompany(programPath);
    makeCompany(floorPath);

    bool ok = true;
    {
        ProgramWriter program(programPath);
        // The floor writes the deal and the notes the program's preview of a sale gives.
        const PostingResult shown = program.preview(saleAt(0, count));
        if (shown.lines.size() != 2) {
            std::printf("CHECK FAILED writing: the program builds %d lines for a sale\n", int(shown.lines.size()));
            return false;
        }
        FloorWriter floor(floorPath, program.dealOf(saleAt(0, count)), shown.lines.at(0).note, shown.lines.at(1).note);
        // The invoices of a part are made before it is timed.
        QList<Sale> sales;
        Figure f = alternatingParts(
            QStringLiteral("save + post %1 sales invoices%2").arg(count).arg(onDisk ? QStringLiteral(" on disk") : QString()),
            QStringLiteral("document"), count,
            [&](int first, int last) {
                sales.clear();
                sales.reserve(last - first);
                for (int i = first; i < last; ++i)
                    sales.append(saleAt(i, count));
            },
            [&](int, int) {
                for (const Sale &sale : std::as_const(sales))
                    program.write(sale);
            },
            [&](int, int) {
                for (const Sale &sale : std::as_const(sales))
                    floor.write(sale);
            },
            onDisk);
        f.note += QStringLiteral("; %1 statements per document").arg(statementsOfOne(dir));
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
        ok = writeDocuments(options.dataDir, size, false) && ok;
    // On the disk every commit waits for its flush: the wall time shows what the user waits for.
    ok = writeDocuments(options.diskDir, 1000, true) && ok;
    return ok;
}

} // namespace tuvel::bench
