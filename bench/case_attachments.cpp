// Attached files of a busy company. The integrity check of a file of documents with one attached file per ten
// (three of whose contents are missing from the store) against the floor, which runs the same reads of the
// company file and reads the keys of the store once, the bare way; and the search of the attached files for a
// word that is in every one of them against the floor's bare reads of the records, of the links with their labels
// and of the store's search texts. Each at one tenth and at the full size.

#include "bench.h"
#include "company.h"

#include "core/database.h"
#include "services/attachments.h"
#include "services/attachmentstore.h"
#include "services/integrity.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <sqlite3.h>

namespace tuvel::bench {

namespace {

// Each case builds a company file and its store, opens the company through the program and through
// a bare connection, and times both on the same data in alternating rounds. The answers of the
// last round are then compared, so a floor that reads something else than the program shows up as
// a failed case, and the files are removed. The two helpers that fill the files run before any
// timing. The constant below is the number of records the integrity case leaves without content;
// the search case leaves none.
constexpr int Missing = 3;

// The side file opened the bare way as the program opens it: no pragmas, SQLite's own journal.
class StoreFile {
public:
    explicit StoreFile(const QString &path)
    {
        // The create flag lets fillAttachments start from no store file at all; the floor's later
        // opens find the file it made.
        check(sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              db_, "open the store");
    }
    // Statements on the store are declared after it in each scope, so they are destroyed before
    // this close runs. Keep that order in new code.
    ~StoreFile() { sqlite3_close_v2(db_); }
    StoreFile(const StoreFile &) = delete;
    StoreFile &operator=(const StoreFile &) = delete;

    // The handle is borrowed: it is valid only as long as this object lives, and the caller must
    // not close it.
    sqlite3 *handle() const { return db_; }
    // For statements whose rows nobody needs: no callback is given, and the SQL itself serves as
    // the label passed to the check.
    void exec(const char *sql) { check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), db_, sql); }

private:
    sqlite3 *db_ = nullptr;
};

// A file's bytes: a few pages, so that its content overflows the page of its row.
QByteArray contentOf(int n)
{
    // The number in the header line makes each file's bytes different, hence its hash, which is
    // the primary key in the store. Two equal contents would collide on insert.
    QByteArray bytes = "%PDF-1.4 bench file " + QByteArray::number(n) + '\n';
    // What is appended depends on the size so far, so the filler keeps changing. For n = 0 the
    // header is 22 bytes, so the first piece is 22 in base 36, "m", and the next is 23, "n". The
    // last piece may carry the size slightly past 9000.
    while (bytes.size() < 9000)
        bytes += QByteArray::number(qint64(n) * 7919 + bytes.size(), 36);
    return bytes;
}

// A file's search text as the program keeps it: lower case, about a kilobyte, with the word "фактура".
QByteArray textOf(int n)
{
    QByteArray text = "фактура № " + QByteArray::number(n) + " доставчик родопи оод ";
    // The limit is in bytes, and a Cyrillic letter takes two in UTF-8, so the text has far fewer
    // than 1000 characters.
    while (text.size() < 1000)
        text += "стоки и услуги по договор " + QByteArray::number(n % 97) + ' ';
    return text;
}

// One attached file per ten documents of the file, linked to its document; the contents in the side file of the
// current format, all but the last `missing` of them.
void fillAttachments(const QString &path, int missing)
{
    // The ids are collected first, in a scope of their own, so the reading connection is done with
    // before the writing ones below begin their transactions.
    QList<qint64> documents;
    {
        Floor floor(path);
        Floor::Statement ids(floor.handle(), "SELECT id FROM documents ORDER BY id");
        while (ids.step())
            documents << ids.integer(0);
        ids.done();
    }
    Floor company(path);
    StoreFile store(AttachmentStore::pathFor(path));
    store.exec("CREATE TABLE blobs (sha256 TEXT PRIMARY KEY, size INTEGER NOT NULL, data BLOB NOT NULL, "
               "text TEXT NOT NULL DEFAULT '') WITHOUT ROWID");
    // The search reads its words from this table, not from the text column of blobs, which the
    // inserts below leave at its default.
    store.exec("CREATE TABLE texts (sha256 TEXT PRIMARY KEY, text TEXT NOT NULL) WITHOUT ROWID");
    store.exec("PRAGMA user_version = 1");
    // One transaction per file spares a commit for each row. They are independent of each other:
    // the store is committed first, then the company.
    company.exec("BEGIN");
    store.exec("BEGIN");
    Floor::Statement record(company.handle(),
                            "INSERT INTO attachments (sha256, file_name, size, keep_from, added_by, added_at) "
                            "VALUES (?, ?, ?, '2025-12-31', 'bench', ?)");
    Floor::Statement link(company.handle(),
                          "INSERT INTO attachment_links (attachment_id, entity, entity_id) VALUES (?, 'document', ?)");
    // The cast gives the content blob storage whatever type the bytes are bound as.
    Floor::Statement blob(store.handle(), "INSERT INTO blobs (sha256, size, data) VALUES (?, ?, CAST(? AS BLOB))");
    Floor::Statement text(store.handle(), "INSERT INTO texts (sha256, text) VALUES (?, ?)");
    // Whole division: 20000 documents give 2000 files, and a remainder below ten gets none.
    const int files = int(documents.size() / 10);
    for (int n = 0; n < files; ++n) {
        const QByteArray bytes = contentOf(n);
        const QByteArray key = AttachmentStore::sha256(bytes).toLatin1();
        record.bind(1, key).bind(2, "фактура-" + QByteArray::number(n) + ".pdf").bind(3, bytes.size());
        // The seconds run from 10 to 59, so they have two digits and stay a valid time. They
        // repeat every 50 files, so many records share a time and a listing by time needs the id
        // to settle their order.
        record.bind(4, QByteArray("2025-03-01T10:00:") + QByteArray::number(10 + n % 50));
        record.step();
        record.done();
        // The id must be taken here, before another insert on this connection replaces it. File n
        // goes to the document at position n * 10: the first, the eleventh and so on.
        link.bind(1, company.lastInsertId()).bind(2, documents.at(n * 10));
        link.step();
        link.done();
        // The record and its link are already written at this point, so only the content and the
        // search text are left out. With 2000 files and 3 missing, this skips n = 1997, 1998 and
        // 1999.
        if (n >= files - missing)
            continue;
        blob.bind(1, key).bind(2, bytes.size()).bind(3, bytes);
        blob.step();
        blob.done();
        text.bind(1, key).bind(2, textOf(n));
        text.step();
        text.done();
    }
    store.exec("COMMIT");
    // Emptied in the same transaction as the inserts, so that no pending audit rows from the
    // filling remain for the integrity check, which counts them.
    company.exec("DELETE FROM audit_pending");
    company.exec("COMMIT");
    // This must follow the commit, as a checkpoint cannot run inside a transaction. It moves the
    // log into the database file, so the timed reads don't start with a long log.
    company.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

QString companyWithFiles(const Options &options, const QString &name, int documents, int missing)
{
    // The callback captures this function's parameters by reference, so it must run before the
    // function returns. The journal comes first, because the attachments are linked to the
    // documents it creates.
    return filledCompany(options.dataDir, name,
                         QStringLiteral("%1 documents, one attached file per ten").arg(documents),
                         [&](const QString &file) {
                             fillJournal(file, documents);
                             fillAttachments(file, missing);
                         });
}

// Counts the rows a query returns, reading none of their columns. A SELECT COUNT(*) would give 1
// here; use first() for that.
qint64 count(Floor &floor, const char *sql)
{
    Floor::Statement q(floor.handle(), sql);
    qint64 n = 0;
    while (q.step())
        ++n;
    q.done();
    return n;
}

// The first column of the first row, or 0 when there is no row.
qint64 first(Floor &floor, const char *sql)
{
    Floor::Statement q(floor.handle(), sql);
    const qint64 value = q.step() ? q.integer(0) : 0;
    q.done();
    return value;
}

// The integrity check's reads the bare way; the first check's text and the number of contents missing.
QVariantList floorChecks(Floor &company, const QString &storePath)
{
    // SQLite answers with the single row "ok" when the file is sound and with one row per problem
    // otherwise; only the first row is kept.
    Floor::Statement integrity(company.handle(), "PRAGMA integrity_check");
    const QByteArray pages = integrity.step() ? integrity.text(0) : QByteArray();
    integrity.done();
    // The results of this query and of several below are dropped: the floor needs the work of
    // reading, not the answer.
    count(company, "PRAGMA foreign_key_check");
    first(company, "SELECT COUNT(*) FROM documents d WHERE d.status = 'posted' AND NOT EXISTS "
                   "(SELECT 1 FROM entries e WHERE e.document_id = d.id)");
    first(company, "SELECT COUNT(*) FROM entries WHERE debit_code = credit_code OR amount_cents = 0");
    QList<QByteArray> series;
    {
        Floor::Statement q(company.handle(), "SELECT type_code, next_no FROM doc_series ORDER BY type_code");
        while (q.step())
            series << q.text(0);
        q.done();
    }
    // Prepared once and bound anew for each series. Types that share a series are read together,
    // and a type without one counts as its own.
    Floor::Statement numbers(company.handle(),
                             "SELECT d.number_seq FROM documents d JOIN doc_types t ON t.code = d.type_code WHERE "
                             "COALESCE(t.series, t.code) = ? AND d.number_seq IS NOT NULL ORDER BY d.number_seq");
    Floor::Statement ranges(company.handle(),
                            "SELECT name, first_no, next_no, last_no FROM doc_number_ranges WHERE type_code = ?");
    qint64 numbered = 0;
    for (const QByteArray &code : std::as_const(series)) {
        numbers.bind(1, code);
        // Testing each number makes the loop fetch the column instead of merely stepping over the
        // rows.
        while (numbers.step())
            numbered += numbers.integer(0) > 0 ? 1 : 0;
        numbers.done();
        ranges.bind(1, code);
        while (ranges.step())
            ranges.text(0);
        ranges.done();
    }
    // Counts months that have documents but no period: a date of 2026-03-15 is cut to 2026-03, the
    // form printf gives for year 2026 and month 3.
    first(company, "SELECT COUNT(DISTINCT substr(d.doc_date, 1, 7)) FROM documents d WHERE NOT EXISTS (SELECT 1 "
                   "FROM periods p WHERE printf('%04d-%02d', p.year, p.month) = substr(d.doc_date, 1, 7))");
    first(company, "SELECT COUNT(*) FROM audit_pending");
    {
        Floor::Statement years(company.handle(), "SELECT DISTINCT fiscal_year FROM opening_balances ORDER BY fiscal_year");
        Floor::Statement sum(company.handle(),
                             "SELECT COALESCE(SUM(amount_cents), 0) FROM opening_balances WHERE fiscal_year = ?");
        while (years.step()) {
            sum.bind(1, years.integer(0));
            sum.step();
            sum.done();
        }
        years.done();
    }
    first(company, "SELECT COUNT(*) FROM documents d WHERE d.storno_of IS NOT NULL AND NOT EXISTS "
                   "(SELECT 1 FROM documents o WHERE o.id = d.storno_of)");
    first(company, "SELECT COUNT(*) FROM audit_log");
    first(company, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN ('audit_no_update', "
                   "'audit_no_delete')");
    // The store's keys once, then the live records' contents and the destroyed ones' against them.
    QSet<QByteArray> stored;
    {
        // The store is opened anew in each round, so its opening is part of the floor's time. Only
        // keys are fetched, not contents.
        StoreFile store(storePath);
        Floor::Statement keys(store.handle(), "SELECT sha256 FROM blobs");
        while (keys.step())
            stored.insert(keys.text(0));
        keys.done();
    }
    qint64 missing = 0;
    {
        // DISTINCT counts a content shared by several records once. Destroyed records are left
        // out, as their content is not expected in the store.
        Floor::Statement live(company.handle(), "SELECT DISTINCT sha256 FROM attachments WHERE destroyed_at IS NULL");
        while (live.step())
            missing += stored.contains(live.text(0)) ? 0 : 1;
        live.done();
    }
    count(company, "SELECT DISTINCT a.sha256 FROM attachments a WHERE a.destroyed_at IS NOT NULL AND NOT EXISTS "
                   "(SELECT 1 FROM attachments b WHERE b.sha256 = a.sha256 AND b.destroyed_at IS NULL)");
    // The caller reads these by position: the page check's text first, then the number missing.
    return {QString::fromUtf8(pages), missing, numbered};
}

Sized integrityOf(const Options &options, int documents)
{
    const QString path = companyWithFiles(options, QStringLiteral("integrity.orx"), documents, Missing);
    auto db = Database::open(path);
    Floor floor(path);
    QList<double> programTimes;
    QList<double> floorTimes;
    QList<IntegrityCheck> checks;
    QVariantList bare;
    // An odd number of rounds has a true middle value. Program and floor alternate, so a change in
    // the machine's state touches both.
    for (int round = 0, rounds = options.quick ? 3 : 5; round < rounds; ++round) {
        CpuTimer timer;
        timer.start();
        checks = IntegrityService(*db).run();
        programTimes << timer.elapsedMs();
        timer.start();
        bare = floorChecks(floor, AttachmentStore::pathFor(path));
        floorTimes << timer.elapsedMs();
    }
    Sized out;
    out.figure = medianFigure(QStringLiteral("integrity check, %1 documents, %2 attached files").arg(documents).arg(documents / 10),
                              QStringLiteral("check"), programTimes, floorTimes, QStringLiteral("processor time"));
    // This has to match the service's own detail text to the letter; a rewording there must be
    // repeated here.
    const QString missing = QStringLiteral("%1 файла липсват; върнете файла „…orx-files“ от копие");
    // The entries at 0 and 10 are the page check and the attachments check, so this depends on the
    // order in which the service lists its checks. value() returns a default entry when the list
    // is shorter, instead of reading past its end.
    out.ok = sameRows(out.figure.name,
                      {checks.value(0).ok ? QStringLiteral("ok") : checks.value(0).detail, checks.value(10).detail},
                      {bare.value(0).toString(), missing.arg(bare.value(1).toLongLong())});
    // The program's connection is closed before its files are removed.
    db.reset();
    QFile::remove(AttachmentStore::pathFor(path));
    removeCompanyFile(path);
    return out;
}

// The search's reads the bare way: the version links, the links with their labels, the records, the store's
// texts holding the word; the number of records found and the sum of their ids.
QVariantList floorSearch(Floor &company, const QString &storePath, const QByteArray &word)
{
    // This map and the labels below are filled for the cost of reading them; the result rests on
    // the hits and the records.
    QHash<qint64, qint64> versionOf;
    {
        Floor::Statement q(company.handle(), "SELECT id, version_of FROM attachments WHERE version_of IS NOT NULL");
        while (q.step())
            versionOf.insert(q.integer(0), q.integer(1));
        q.done();
    }
    QHash<qint64, QList<QByteArray>> labels;
    {
        // Leading zeros are dropped from the number: 0000000042 becomes 42, a number of zeros only
        // becomes 0, and an empty or null one becomes the draft label. A link to something other
        // than a document joins no row, so its whole label is null.
        Floor::Statement q(company.handle(),
                           "SELECT l.attachment_id, l.entity, l.entity_id, d.type_code || ' ' || CASE WHEN "
                           "d.number IS NULL OR d.number = '' THEN '(чернова)' ELSE "
                           "COALESCE(NULLIF(ltrim(d.number, '0'), ''), '0') END FROM attachment_links l "
                           "LEFT JOIN documents d ON l.entity = 'document' AND d.id = l.entity_id "
                           "ORDER BY l.entity, l.entity_id");
        while (q.step()) {
            q.text(1);
            q.integer(2);
            labels[q.integer(0)].append(q.text(3));
        }
        q.done();
    }
    QSet<QByteArray> hits;
    {
        StoreFile store(storePath);
        // instr compares case exactly, so the word must come in lower case, as the texts are kept.
        Floor::Statement q(store.handle(), "SELECT sha256 FROM texts WHERE instr(text, ?) > 0");
        q.bind(1, word);
        while (q.step())
            hits.insert(q.text(0));
        q.done();
    }
    qint64 found = 0;
    qint64 sum = 0;
    Floor::Statement records(company.handle(),
                             "SELECT a.id, a.sha256, a.file_name, a.size, a.note, COALESCE(a.category, ''), "
                             "COALESCE(c.name, ''), COALESCE(c.years, 0), COALESCE(a.keep_from, ''), "
                             "COALESCE(a.version_of, 0), a.source, COALESCE(a.added_by, ''), a.added_at, "
                             "COALESCE(a.destroyed_at, ''), COALESCE(a.destroyed_by, ''), "
                             "NOT EXISTS (SELECT 1 FROM attachments n WHERE n.version_of = a.id) "
                             "FROM attachments a LEFT JOIN retention_categories c ON c.code = a.category "
                             "ORDER BY a.added_at DESC, a.id DESC");
    while (records.step()) {
        // These text columns are read for every record, hit or not, as a full listing would need
        // them.
        for (int column : {2, 4, 5, 6, 8, 10, 11, 12, 14})
            records.text(column);
        const bool live = records.utf8(13).isEmpty();
        // Column 15 is 1 when no other record names this one as the version it replaces. A record
        // counts only if it is such a latest version, is not destroyed and its content holds the
        // word.
        if (records.integer(15) != 0 && live && hits.contains(records.text(1))) {
            ++found;
            // The sum of ids catches one record standing in for another, which the count alone
            // would miss.
            sum += records.integer(0);
        }
    }
    records.done();
    return {found, sum};
}

Sized searchOf(const Options &options, int documents)
{
    // With no content missing, each attached file has a search text, so each one is a hit.
    const QString path = companyWithFiles(options, QStringLiteral("search.orx"), documents, 0);
    auto db = Database::open(path);
    Floor floor(path);
    const AttachmentService files(*db, QStringLiteral("bench"));
    QList<double> programTimes;
    QList<double> floorTimes;
    QList<Attachment> found;
    QVariantList bare;
    for (int round = 0, rounds = options.quick ? 3 : 7; round < rounds; ++round) {
        CpuTimer timer;
        timer.start();
        // The program gets the word with a capital and must fold it itself; the floor gets it
        // already in lower case.
        found = files.list({}, 0, QStringLiteral("Фактура"));
        programTimes << timer.elapsedMs();
        timer.start();
        bare = floorSearch(floor, AttachmentStore::pathFor(path), "фактура");
        floorTimes << timer.elapsedMs();
    }
    Sized out;
    out.figure = medianFigure(QStringLiteral("search of %1 attached files, a word in every one").arg(documents / 10),
                              QStringLiteral("search"), programTimes, floorTimes, QStringLiteral("processor time"));
    qint64 sum = 0;
    for (const Attachment &a : std::as_const(found))
        sum += a.id;
    // Count and sum stand in the order floorSearch returns them. The label check runs only if they
    // agree; with no record or no link, value() yields an empty label and the case fails rather
    // than crashes.
    out.ok = sameRows(out.figure.name, {qint64(found.size()), sum}, bare)
        && sameRows(QStringLiteral("labels of the links"), {found.value(0).links.value(0).label.startsWith(QStringLiteral("Ф"))},
                    {true});
    db.reset();
    QFile::remove(AttachmentStore::pathFor(path));
    removeCompanyFile(path);
    return out;
}

} // namespace

BENCH_CASE(attachmentIntegrity, "integrity check with attachments", 85)
{
    // The larger run at full size has 100000 documents and so 10000 attached files; the quick one
    // has 20000 and 2000.
    return atTwoSizes(options.quick ? 20000 : 100000, [&](int documents) { return integrityOf(options, documents); });
}

BENCH_CASE(attachmentSearch, "attachment search with many hits", 86)
{
    return atTwoSizes(options.quick ? 20000 : 100000, [&](int documents) { return searchOf(options, documents); });
}

} // namespace tuvel::bench
