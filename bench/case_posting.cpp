// Saving and posting documents through the document service, in the one transaction of a save with posting:
// sales invoices of one to three goods lines (two to four journal lines with the VAT line, one VAT entry), and
// every fourth document a bank payment of two lines settling two earlier invoices in full. The floor is fair: it
// writes the same final rows (document with its creator, goods lines, journal lines, VAT entry, settlements,
// number, posting, the kept parties of an invoice, audit record with the captured changes) with prepared statements
// of the bare sqlite3 API, each prepared at its first use as the program's are, on the same schema, pragmas and
// triggers, one transaction per document. Besides what the
// schema checks it reads, for a payment, what each of its invoices still asks (less credit notes and what counting
// payments took), the account it stands on and its partner, in one statement, and refuses a payment above that.

#include "bench.h"
#include "company.h"

#include "core/database.h"
#include "core/document.h"
#include "services/documents.h"

#include <QDate>

#include <cstdio>

namespace tuvel::bench {

namespace {

// Both sides write under the same name, as it goes into the document and the audit record.
const QString User = QStringLiteral("Мария");

// One document of the run: an invoice (lines of whole cents) or a payment of the two invoices before it.
struct Planned {
    // The run is planned in full before the timing and given to both sides, so they write the same
    // documents in the same order.
    bool payment = false;
    QDate date;
    qint64 partnerId = 0;
    QList<qint64> baseCents; // invoice lines, 1 to 3 units each
    QList<qint64> units;
    qint64 vatCents = 0;
    // Payment: the positions in the run of the invoices paid.
    int paid[2] = {0, 0};
};

// Adding 50 before the division by 100 rounds to the nearest cent: a base of 102 gives 2090 / 100
// = 20, a base of 103 gives 2110 / 100 = 21.
qint64 vatOf(qint64 base)
{
    // 20 %, half away from zero (the bases are positive).
    return (base * 20 + 50) / 100;
}

// Everything follows from the position and the count, with no random numbers, so a run can be
// repeated exactly.
Planned planned(int i, int count)
{
    Planned p;
    // Dates go forward with the position and stay within 2025, since the position is below the
    // count and the offset at most 364 days.
    p.date = QDate(2025, 1, 1).addDays(qint64(i) * 365 / count);
    // Document 7 pays documents 4 and 5, and document 6 stays unpaid. The invoices paid always
    // come earlier in the run, and none is paid twice.
    if (i % 4 == 3) {
        p.payment = true;
        p.paid[0] = i - 3;
        p.paid[1] = i - 2;
        return p;
    }
    p.partnerId = 1 + i % Partners;
    const int lines = 1 + i % 3;
    qint64 base = 0;
    for (int n = 0; n < lines; ++n) {
        // Invoice 4 has two lines: 2 units at 31776 cents and 3 units at 31807, together 158973.
        // Its VAT is 31795, which makes the total 190768.
        const qint64 units = 1 + (i + n) % 3;
        const qint64 price = 100 + (qint64(i) * 7919 + n * 31) % 50000;
        p.units << units;
        // The line keeps units × price, so dividing by the units later gives the price back
        // without a remainder.
        p.baseCents << units * price;
        base += units * price;
    }
    // The VAT is worked out on the whole base, not summed from the lines, and may differ from such
    // a sum by a cent or so.
    p.vatCents = vatOf(base);
    return p;
}

// The amount a payment must cover: the bases of all lines and the document's VAT.
qint64 totalOf(const Planned &p)
{
    qint64 base = 0;
    for (qint64 b : p.baseCents)
        base += b;
    return base + p.vatCents;
}

QString description(int n)
{
    return QStringLiteral("Стока %1").arg(n + 1);
}

class ProgramPoster {
public:
    explicit ProgramPoster(const QString &path)
        : db_(Database::open(path))
        , service_(*db_, User, PostingAccounts{})
    {
        // The check of the file's pages that the opening starts reads the whole file on a thread of its own; the
        // floor has none. It ends before the timed part, which then times the saving alone.
        db_->damageCheck().waitForFinished();
    }

    // Appends the new document's id, so that ids and run share their positions. Payments look up
    // their invoices that way, which is why the documents must be written in order from the first.
    void write(const Planned &p, const QList<Planned> &run, QList<qint64> &ids)
    {
        OpResult saved;
        if (p.payment) {
            DocumentInput in;
            in.typeCode = QStringLiteral("БИ");
            in.date = p.date;
            QList<EntryLine> lines;
            for (int k = 0; k < 2; ++k) {
                // The amount comes from the plan and settles the invoice in full, with its VAT.
                const qint64 amount = totalOf(run.at(p.paid[k]));
                lines << journalLine(QStringLiteral("503"), QStringLiteral("411"), Money{amount},
                                     QStringLiteral("Плащане"));
                SettlementInput s;
                // The settlement points at the journal line just added for the same invoice, and
                // line numbers start from 1.
                s.lineNo = k + 1;
                s.key = QStringLiteral("doc:%1").arg(ids.at(p.paid[k]));
                s.amount = Money{amount};
                in.settlements << s;
            }
            // The last argument asks for posting along with the save, as it does for the invoices
            // below.
            saved = service_.saveLines(in, lines, true);
        } else {
            DocumentInput in;
            in.typeCode = QStringLiteral("ФА");
            in.date = p.date;
            in.partnerId = p.partnerId;
            // For an invoice the program is given the goods lines and the income account. The
            // journal lines and the VAT entry are left to the service, while the floor writes them
            // out itself.
            in.posting.account = QStringLiteral("702");
            for (int n = 0; n < p.baseCents.size(); ++n) {
                DocLine line;
                line.description = description(n);
                line.quantity = Decimal{p.units.at(n) * 1'000'000};
                // Cents become micros by a factor of 10000: 63552 cents for 2 units are 31776
                // each, or 317760000 micros.
                line.price = Decimal{p.baseCents.at(n) / p.units.at(n) * 10'000};
                in.lines << line;
            }
            saved = service_.save(in, true);
        }
        // A refusal is turned into an exception that ends the run, because later payments would
        // find no id at their invoice's position.
        if (!saved.ok())
            throw DbError(saved.error);
        ids << saved.id;
    }

    const Database &db() const { return *db_; }

private:
    // Declared before the service, which is built on this database and must be destroyed before
    // it.
    std::unique_ptr<Database> db_;
    DocumentService service_;
};

class FloorPoster {
public:
    // Some rules sit in the statements. A document is inserted as a draft and posted by a later
    // update. The open amount adds posted credit notes with their own sign and subtracts
    // settlements of posted payments, and reversed documents count in neither. The series is
    // raised first and returns the number before the raise: next_no 5 becomes 6 and gives 5. The
    // outer joins keep a row of parties even without a partner, and the audit statement gathers
    // all pending changes into one record.
    explicit FloorPoster(const QString &path)
        : floor_(path)
        , begin_(floor_.handle(), "BEGIN IMMEDIATE")
        , commit_(floor_.handle(), "COMMIT")
        , insertDocument_(floor_.handle(),
                          "INSERT INTO documents (type_code, kind, doc_date, partner_id, partner_label, basis, status, "
                          "paid, vat_base_cents, vat_amount_cents, vat_rate_micros, created_by, cash_vat) "
                          "VALUES (?, ?, ?, ?, NULL, '', 'draft', 0, ?, ?, ?, ?, 0)")
        , insertDocLine_(floor_.handle(),
                         "INSERT INTO document_lines (document_id, line_no, item_id, description, quantity_micros, "
                         "unit, price_micros, discount_micros, base_cents, vat_rate_micros, vat_cents, deal_code, "
                         "account_code) VALUES (?, ?, NULL, ?, ?, '', ?, 0, ?, 20000000, ?, '20', '702')")
        , insertLine_(floor_.handle(),
                      "INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents, note, "
                      "partner_id) VALUES (?, ?, ?, ?, ?, ?, ?)")
        , insertVat_(floor_.handle(),
                     "INSERT INTO vat_entries (document_id, deal_code, base_cents, vat_cents, rate_micros, period, "
                     "source, in_return) VALUES (?, '20', ?, ?, 20000000, ?, 'auto', 1)")
        , insertSettlement_(floor_.handle(),
                            "INSERT INTO settlements (payment_doc_id, line_no, invoice_doc_id, amount_cents) "
                            "VALUES (?, ?, ?, ?)")
        , open_(floor_.handle(),
                "SELECT d.id, d.vat_base_cents + COALESCE(d.vat_amount_cents, 0) + COALESCE((SELECT "
                "SUM(COALESCE(c.vat_base_cents, 0) + COALESCE(c.vat_amount_cents, 0)) FROM documents c "
                "WHERE c.related_doc_id = d.id AND c.type_code = 'КИ' AND c.status = 'posted' AND NOT EXISTS "
                "(SELECT 1 FROM documents cs WHERE cs.storno_of = c.id)), 0) - COALESCE((SELECT SUM(s.amount_cents) "
                "FROM settlements s JOIN documents p ON p.id = s.payment_doc_id WHERE s.invoice_doc_id = d.id "
                "AND p.status = 'posted' AND NOT EXISTS (SELECT 1 FROM documents r WHERE r.storno_of = p.id)), 0), "
                "(SELECT debit_code FROM entries WHERE document_id = d.id AND substr(debit_code, 1, 2) = '41' "
                "ORDER BY line_no LIMIT 1), d.partner_id FROM documents d WHERE d.id IN (?, ?) "
                "AND d.status = 'posted' AND NOT EXISTS (SELECT 1 FROM documents r WHERE r.storno_of = d.id)")
        , takeNumber_(floor_.handle(),
                      "UPDATE doc_series SET next_no = next_no + 1 WHERE type_code = ? RETURNING next_no - 1")
        , post_(floor_.handle(),
                "UPDATE documents SET number = ?, number_seq = ?, status = 'posted', posted_by = ?, "
                "posted_at = strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime') WHERE id = ?")
        , parties_(floor_.handle(),
                   "INSERT INTO document_parties (document_id, company_name, company_eik, company_vat_number, "
                   "company_address, company_representative, partner_name, partner_eik, partner_vat_number, "
                   "partner_address, partner_city, partner_country, partner_email, language) SELECT d.id, "
                   "COALESCE(c.name, ''), COALESCE(c.eik, ''), COALESCE(c.vat_number, ''), COALESCE(c.address, ''), "
                   "COALESCE(c.representative, ''), COALESCE(p.name, d.partner_label, ''), COALESCE(p.eik, ''), "
                   "COALESCE(p.vat_number, ''), COALESCE(p.address, ''), COALESCE(p.city, ''), "
                   "COALESCE(p.country, ''), COALESCE(p.email, ''), COALESCE(p.language, 'bg') FROM documents d "
                   "LEFT JOIN partners p ON p.id = d.partner_id LEFT JOIN company c ON c.id = 1 WHERE d.id = ?")
        , audit_(floor_.handle(),
                 "INSERT INTO audit_log (user_name, action, entity, entity_id, details) "
                 "SELECT ?, ?, 'document', ?, json_object('changes', json_group_array(json_object('table', entity, "
                 "'key', entity_key, 'op', op, 'fields', json(change)))) FROM audit_pending")
        , clearPending_(floor_.handle(), "DELETE FROM audit_pending")
        , user_(User.toUtf8())
    {
    }

    void write(const Planned &p, const QList<Planned> &run, QList<qint64> &ids)
    {
        // The immediate form takes the write lock at once, so the reads and writes that follow
        // belong to one transaction that already may write.
        begin_.step();
        begin_.done();
        const QByteArray type = p.payment ? QStringLiteral("БИ").toUtf8() : QStringLiteral("ФА").toUtf8();
        insertDocument_.bind(1, type).bind(2, p.payment ? QByteArray("bank") : QByteArray("sell"));
        insertDocument_.bind(3, isoDate(p.date).toUtf8());
        qint64 base = 0;
        for (qint64 b : p.baseCents)
            base += b;
        if (p.payment) {
            // A payment has no partner or VAT of its own in the document row; the partners stand
            // on its journal lines.
            insertDocument_.bindNull(4).bindNull(5).bindNull(6).bindNull(7);
        } else {
            insertDocument_.bind(4, p.partnerId).bind(5, base).bind(6, p.vatCents).bind(7, 20'000'000);
        }
        insertDocument_.bind(8, user_);
        insertDocument_.step();
        insertDocument_.done();
        // Taken right after the insert, before the lines below add rows and change the last id.
        const qint64 id = floor_.lastInsertId();

        if (p.payment) {
            // What each invoice still asks, on which account and of which partner: a payment pays no more.
            for (int k = 0; k < 2; ++k)
                open_.bind(k + 1, ids.at(p.paid[k]));
            // Invoices that are not posted or were reversed give no row at all, so the count is
            // what reveals them.
            int found = 0;
            while (open_.step()) {
                // The rows may come in either order, so the invoice is recognised by its id and
                // not by its place in the result.
                const int k = open_.integer(0) == ids.at(p.paid[0]) ? 0 : 1;
                const Planned &invoice = run.at(p.paid[k]);
                // Three things must hold: enough is still open, the receivable stands on account
                // 411, and the partner is the planned one.
                if (open_.integer(1) < totalOf(invoice) || open_.utf8(2) != QByteArrayView("411")
                    || open_.integer(3) != invoice.partnerId)
                    throw DbError(QStringLiteral("floor: the payment does not fit its invoice"));
                ++found;
            }
            open_.done();
            if (found != 2)
                throw DbError(QStringLiteral("floor: an invoice of the payment is not open"));
            // The lines are written after the query is finished and both invoices have passed.
            for (int k = 0; k < 2; ++k) {
                const Planned &invoice = run.at(p.paid[k]);
                const qint64 amount = totalOf(invoice);
                // The journal line carries the invoice's partner, since a payment may settle
                // invoices of two different ones.
                line(id, k + 1, "503", "411", amount, QStringLiteral("Плащане").toUtf8(), invoice.partnerId);
                insertSettlement_.bind(1, id).bind(2, k + 1).bind(3, ids.at(p.paid[k])).bind(4, amount);
                insertSettlement_.step();
                insertSettlement_.done();
            }
        } else {
            // Each goods line's VAT; the last line takes the difference to the document's VAT.
            qint64 given = 0;
            for (int n = 0; n < p.baseCents.size(); ++n) {
                // Two lines of 102 cents have a document VAT of 41. The first line gets 20 and the
                // last 41 - 20 = 21, so the lines always add up to the document.
                const qint64 vat = n + 1 < p.baseCents.size() ? vatOf(p.baseCents.at(n)) : p.vatCents - given;
                given += vat;
                insertDocLine_.bind(1, id).bind(2, n + 1).bind(3, description(n).toUtf8());
                insertDocLine_.bind(4, p.units.at(n) * 1'000'000).bind(5, p.baseCents.at(n) / p.units.at(n) * 10'000);
                insertDocLine_.bind(6, p.baseCents.at(n)).bind(7, vat);
                insertDocLine_.step();
                insertDocLine_.done();
                // One journal line for each goods line, with the same number and without VAT.
                line(id, n + 1, "411", "702", p.baseCents.at(n), description(n).toUtf8(), p.partnerId);
            }
            // The VAT line takes the next free number. Together the debits to 411 equal the
            // invoice's total, which is the amount its payment settles.
            line(id, int(p.baseCents.size()) + 1, "411", "4532", p.vatCents, QStringLiteral("ДДС 20 %").toUtf8(),
                 p.partnerId);
            // The VAT period is the month of the document's date, such as "2025-01".
            insertVat_.bind(1, id).bind(2, base).bind(3, p.vatCents).bind(4, p.date.toString(QStringLiteral("yyyy-MM")).toUtf8());
            insertVat_.step();
            insertVat_.done();
        }
        takeNumber_.bind(1, type);
        takeNumber_.step();
        // The number has to be read while the statement still stands on its row, before done.
        const qint64 number = takeNumber_.integer(0);
        takeNumber_.done();
        // Invoice numbers are filled with zeros to ten digits, so 7 becomes 0000000007; a
        // payment's number stays as it is. The plain number is stored beside the text.
        const QByteArray text = p.payment ? QByteArray::number(number)
                                          : QByteArray::number(number).rightJustified(10, '0');
        post_.bind(1, text).bind(2, number).bind(3, user_).bind(4, id);
        post_.step();
        post_.done();
        // An invoice keeps the company's and the partner's data as they are when it is posted.
        if (!p.payment) {
            parties_.bind(1, id);
            parties_.step();
            parties_.done();
        }
        // The audit comes after all other writes, as it collects the changes captured so far, and
        // before the commit, so that a document and its record are kept or lost together.
        audit(id, QStringLiteral("Осчетоводен документ %1 %2").arg(QString::fromUtf8(type)).arg(number));
        commit_.step();
        commit_.done();
        // The id is noted once the commit is done, at the same position as the document has in the
        // run.
        ids << id;
    }

    Floor &floor() { return floor_; }

private:
    // Writes one journal line for payments and invoices alike; the caller gives the line numbers,
    // which start from 1 in each document.
    void line(qint64 id, int lineNo, const char *debit, const char *credit, qint64 amount, const QByteArray &note,
              qint64 partnerId)
    {
        insertLine_.bind(1, id).bind(2, lineNo).bind(3, QByteArray(debit)).bind(4, QByteArray(credit));
        insertLine_.bind(5, amount).bind(6, note).bind(7, partnerId);
        insertLine_.step();
        insertLine_.done();
    }

    void audit(qint64 id, const QString &action)
    {
        audit_.bind(1, user_).bind(2, action.toUtf8()).bind(3, id);
        audit_.step();
        audit_.done();
        // The pending changes are cleared only after they were copied into the record. Left in
        // place, they would appear again in the next document's record.
        clearPending_.step();
        clearPending_.done();
    }

    // Declared first so that it is built before the statements that need its handle and destroyed
    // after them.
    Floor floor_;
    Floor::Statement begin_;
    Floor::Statement commit_;
    Floor::Statement insertDocument_;
    Floor::Statement insertDocLine_;
    Floor::Statement insertLine_;
    Floor::Statement insertVat_;
    Floor::Statement insertSettlement_;
    Floor::Statement open_;
    Floor::Statement takeNumber_;
    Floor::Statement post_;
    Floor::Statement parties_;
    Floor::Statement audit_;
    Floor::Statement clearPending_;
    // Kept as UTF-8 bytes, so the name is converted once and not for each document.
    QByteArray user_;
};

// Rows both sides must have left alike.
const QString Checks = QStringLiteral(
    "SELECT (SELECT COUNT(*) FROM documents WHERE status = 'posted'), (SELECT SUM(number_seq) FROM documents), "
    "(SELECT COUNT(*) FROM entries), (SELECT SUM(amount_cents) FROM entries), (SELECT SUM(partner_id) FROM entries), "
    "(SELECT COUNT(*) FROM document_lines), (SELECT SUM(base_cents + vat_cents) FROM document_lines), "
    "(SELECT COUNT(*) FROM vat_entries), (SELECT SUM(vat_cents) FROM vat_entries), "
    "(SELECT COUNT(*) FROM settlements), (SELECT SUM(amount_cents) FROM settlements), "
    "(SELECT COUNT(*) FROM audit_log WHERE entity = 'document'), (SELECT COUNT(*) FROM audit_pending), "
    "(SELECT COUNT(*) || ' ' || SUM(document_id) || ' ' || group_concat(DISTINCT company_name || '|' || partner_name "
    "|| '|' || language) FROM document_parties), (SELECT SUM(length(details)) FROM audit_log), "
    "(SELECT group_concat(next_no) FROM (SELECT next_no FROM doc_series WHERE type_code IN ('ФА', 'БИ') "
    "ORDER BY type_code))");

bool postDocuments(const Options &options, int count)
{
    // Each side has a company file of its own, made in the same way, so numbers and ids start
    // alike and neither waits for the other's lock.
    const QString programPath = freshPath(options.dataDir, QStringLiteral("post-program.orx"));
    const QString floorPath = freshPath(options.dataDir, QStringLiteral("post-floor.orx"));
    makeCompany(programPath);
    makeCompany(floorPath);

    // Planning happens before any timing, and its cost falls on neither side.
    QList<Planned> run;
    run.reserve(count);
    for (int i = 0; i < count; ++i)
        run.append(planned(i, count));

    bool ok = true;
    {
        // The block closes both connections before the files are removed at the end.
        ProgramPoster program(programPath);
        FloorPoster floor(floorPath);
        // Each side keeps its own ids, as its payments must refer to the documents in its own
        // file.
        QList<qint64> programIds;
        QList<qint64> floorIds;
        Figure f;
        try {
            f = alternatingParts(
                QStringLiteral("saving and posting %1 documents").arg(count), QStringLiteral("document"), count, {},
                [&](int first, int last) {
                    // The part covers positions from first up to but not including last. Parts
                    // have to follow one another without gaps, since a payment reads ids that
                    // earlier positions added.
                    for (int i = first; i < last; ++i)
                        program.write(run.at(i), run, programIds);
                },
                [&](int first, int last) {
                    // The same positions of the same plan, written to the other file with that
                    // side's ids.
                    for (int i = first; i < last; ++i)
                        floor.write(run.at(i), run, floorIds);
                });
        } catch (const DbError &e) {
            // A failure on either side ends this size alone: it is reported, no figure is printed
            // and the files are still removed.
            std::fprintf(stderr, "saving and posting: %s\n", qPrintable(e.message));
            ok = false;
        }
        if (ok)
            f.print();
        // After a failure the comparison is skipped, since the two files would hold different
        // numbers of documents.
        ok = ok && sameRows(f.name, programRow(program.db(), Checks), floor.floor().row(Checks.toUtf8().constData()));
    }
    removeCompanyFile(programPath);
    removeCompanyFile(floorPath);
    return ok;
}

} // namespace

BENCH_CASE(posting, "saving and posting documents", 15)
{
    bool ok = true;
    const QList<int> sizes = options.quick ? QList<int>{1000, 2000} : QList<int>{1000, 10000, 100000};
    // The call stands before the && so that the larger sizes still run after a smaller one has
    // failed, while the failure is kept in the result.
    for (int size : sizes)
        ok = postDocuments(options, size) && ok;
    return ok;
}

} // namespace tuvel::bench
