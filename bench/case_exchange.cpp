// The exchange file of a year of documents: written by the exchange service against a floor that runs the same
// reads with bare SQLite and appends the same JSON text, checked byte for byte; read back into a company with the
// chart and the partners against a floor that parses the same file with bare Qt and inserts the same drafts and
// journal lines with prepared statements. Also prints the import's peak memory beside the file's size.

#include "bench.h"
#include "company.h"

#include "core/database.h"
#include "services/exchange.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <functional>
#include <malloc.h>

namespace tuvel::bench {

namespace {

// The floor's writer of the exchange file's text: indented as QJsonDocument::Indented writes it, appended as
// the rows are read.
struct FloorJson {
    // A reference, not a copy: the caller's buffer grows while rows are still being read, and new
    // text goes after whatever it already holds.
    QByteArray &out;
    int depth = 0;
    // True while the innermost open bracket holds nothing yet. It decides whether the next element
    // needs a comma and whether the closing bracket needs a line break, so one flag serves all
    // depths: open() sets it, element() and close() clear it.
    bool first = true;

    void indent() { out.append(4 * depth, ' '); }
    // Separates by putting the comma before an element instead of after it, so the last element
    // needs no special case.
    void element()
    {
        if (!first)
            out += ",\n";
        first = false;
        indent();
    }
    // Writes no indent of its own: the bracket follows either a key on the same line or an
    // element() call that has already indented. An array item therefore takes element() and then
    // open().
    void open(char bracket)
    {
        out += bracket;
        out += '\n';
        ++depth;
        first = true;
    }
    // The line break is written only after at least one element, because open() has already ended
    // its own line. An empty array thus comes out as a bracket, a line break, the indent and the
    // closing bracket, with no blank line between.
    void close(char bracket)
    {
        if (!first)
            out += '\n';
        --depth;
        indent();
        out += bracket;
        // The container just closed is itself an element of the one around it, so the next sibling
        // there must start with a comma.
        first = false;
    }
    // Leaves the value to the caller, who must append exactly one: text(), open() or raw
    // characters. The name is written unescaped, so it must hold no quote, backslash or control
    // character.
    void key(const char *name)
    {
        element();
        out += '"';
        out += name;
        out += "\": ";
    }
    void text(QByteArrayView utf8)
    {
        out += '"';
        for (const char c : utf8) {
            // Without the unsigned cast, bytes of 0x80 and above could be negative where char is
            // signed, and Cyrillic UTF-8 would land in the escape branch. As it is, those bytes
            // are copied unchanged.
            const auto u = static_cast<unsigned char>(c);
            if (u >= 0x20 && c != '"' && c != '\\') {
                out += c;
                continue;
            }
            out += '\\';
            switch (c) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '\b': out += 'b'; break;
            case '\f': out += 'f'; break;
            case '\n': out += 'n'; break;
            case '\r': out += 'r'; break;
            case '\t': out += 't'; break;
            default:
                out += "u00";
                out += "0123456789abcdef"[u >> 4];
                out += "0123456789abcdef"[u & 0xf];
            }
        }
        out += '"';
    }
    void member(const char *name, QByteArrayView utf8)
    {
        key(name);
        text(utf8);
    }
    // Each column of the row, named in order, as a text member.
    void members(const Floor::Statement &row, std::initializer_list<const char *> names, int first = 0)
    {
        // The parameter hides the struct's flag of the same name; here it is the column of the
        // first name. The names must follow the order of the SELECT's columns, since nothing else
        // ties them together.
        int column = first;
        for (const char *name : names)
            member(name, row.utf8(column++));
    }
};

// Millionths as a decimal without trailing zeros.
QByteArray floorMicros(qint64 value)
{
    // Six decimals are always written first, so the loop below stops at the point at the latest
    // and cannot eat zeros of the whole part: 20000000 gives 20.000000, then "20." and finally
    // "20", while 1500000 gives 1.5.
    QByteArray text = QByteArray::number(double(value) / 1'000'000.0, 'f', 6);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text;
}

// The same reads as the service and the same text, appended as they are read; the number of journal lines.
qint64 floorExport(Floor &floor, QByteArray &out)
{
    qint64 lines = 0;
    FloorJson j{out};
    // QJsonObject keeps its keys sorted, so every object here is written with its keys in
    // alphabetical order. A new key must go in its sorted place, or the byte comparison with the
    // service's text fails.
    j.open('{');
    j.key("accounts");
    j.open('[');
    Floor::Statement accounts(floor.handle(), "SELECT code, kind, name, parent_code FROM accounts ORDER BY code");
    while (accounts.step()) {
        j.element();
        j.open('{');
        j.members(accounts, {"code", "kind", "name", "parent"});
        j.close('}');
    }
    accounts.done();
    j.close(']');
    j.key("company");
    j.open('{');
    Floor::Statement company(floor.handle(), "SELECT eik, name, vat_number FROM company WHERE id = 1");
    company.step();
    j.members(company, {"eik", "name", "vat"});
    company.done();
    j.close('}');

    struct Head {
        qint64 id;
        // Holds columns 1 to 12 of the query below, so texts[n] is column n + 1. A change to the
        // SELECT list shifts the indexes used when the documents are written.
        QByteArray texts[12];
    };
    QList<Head> heads;
    // The two storno conditions drop both halves of a reversed pair: the document that reverses
    // another and the one that has been reversed. The COALESCE chains prefer the party stored with
    // the document, then the partner's card, while the last three columns are the card's values
    // alone.
    Floor::Statement documents(floor.handle(),
                               "SELECT d.id, d.type_code, d.number, d.doc_date, d.status, "
                               "COALESCE(dp.partner_name, p.name, d.partner_label, ''), COALESCE(dp.partner_eik, p.eik, ''), "
                               "COALESCE(dp.partner_vat_number, p.vat_number, ''), d.basis, d.due_date, p.eik, p.name, "
                               "p.vat_number FROM documents d LEFT JOIN partners p ON p.id = d.partner_id "
                               "LEFT JOIN document_parties dp ON dp.document_id = d.id "
                               "WHERE d.doc_date BETWEEN '2025-01-01' AND '2025-12-31' AND d.storno_of IS NULL "
                               "AND NOT EXISTS (SELECT 1 FROM documents s WHERE s.storno_of = d.id) "
                               "ORDER BY d.doc_date, d.id");
    while (documents.step()) {
        Head h{documents.integer(0), {}};
        for (int c = 0; c < 12; ++c)
            h.texts[c] = documents.utf8(c + 1).toByteArray();
        heads.append(std::move(h));
    }
    documents.done();
    j.key("documents");
    j.open('[');
    // Prepared once and run again for each document with a new id.
    Floor::Statement entries(floor.handle(), "SELECT e.amount_cents, e.credit_code, e.debit_code, e.note, p.name, p.eik, "
                                             "p.vat_number FROM entries e LEFT JOIN partners p ON p.id = e.partner_id "
                                             "WHERE e.document_id = ? ORDER BY e.line_no, e.id");
    for (const Head &h : std::as_const(heads)) {
        // type, number, date, status, partner as issued, its EIK and VAT number, basis, due date, the card's EIK,
        // name and VAT number
        j.element();
        j.open('{');
        j.member("basis", h.texts[7]);
        j.member("card_eik", h.texts[9]);
        j.member("card_name", h.texts[10]);
        j.member("card_vat", h.texts[11]);
        j.member("date", h.texts[2]);
        j.member("due", h.texts[8]);
        // The id is written as a string, like the other members of a document; the import reads it
        // back as one.
        j.member("id", QByteArray::number(h.id));
        j.key("lines");
        j.open('[');
        // Bound parameters count from 1, while the result columns read below count from 0.
        entries.bind(1, h.id);
        while (entries.step()) {
            const qint64 cents = entries.integer(0);
            char amount[32];
            // The sign is written apart because whole division loses it for amounts under one
            // unit: -5 gives 0 before the point, yet must read -0.05. Likewise -1234 gives -12.34.
            std::snprintf(amount, sizeof amount, "%s%lld.%02lld", cents < 0 ? "-" : "", qAbs(cents) / 100, qAbs(cents) % 100);
            j.element();
            j.open('{');
            j.member("amount", amount);
            // Starts at column 1, since column 0 is the amount already written above.
            j.members(entries, {"credit", "debit", "note", "partner", "partner_eik", "partner_vat"}, 1);
            j.close('}');
            ++lines;
        }
        entries.done();
        j.close(']');
        j.member("number", h.texts[1]);
        j.member("partner", h.texts[4]);
        j.member("partner_eik", h.texts[5]);
        j.member("partner_vat", h.texts[6]);
        j.member("status", h.texts[3]);
        j.member("type", h.texts[0]);
        j.close('}');
    }
    j.close(']');
    // Today's date is part of the text, so only texts written on the same day can be equal.
    j.member("exported", QDate::currentDate().toString(Qt::ISODate).toUtf8());
    j.member("format", "orx-exchange");

    j.key("items");
    j.open('[');
    Floor::Statement items(floor.handle(), "SELECT code, kind, name, purchase_price_micros, sale_price_micros, unit, "
                                           "vat_rate_micros FROM stock_items ORDER BY code");
    while (items.step()) {
        j.element();
        j.open('{');
        j.members(items, {"code", "kind", "name"});
        j.member("purchase_price", floorMicros(items.integer(3)));
        j.member("sale_price", floorMicros(items.integer(4)));
        j.member("unit", items.utf8(5));
        // An item with no VAT rate of its own is written with 20 percent: 20'000'000 millionths
        // become "20".
        j.member("vat_rate", floorMicros(items.isNull(6) ? 20'000'000 : items.integer(6)));
        j.close('}');
    }
    items.done();
    j.close(']');

    j.key("partners");
    j.open('[');
    Floor::Statement partners(floor.handle(), "SELECT address, city, country, eik, email, iban, name, role, vat_number "
                                              "FROM partners ORDER BY id");
    while (partners.step()) {
        j.element();
        j.open('{');
        j.members(partners, {"address", "city", "country", "eik", "email", "iban", "name", "role", "vat"});
        j.close('}');
    }
    partners.done();
    j.close(']');

    j.key("period");
    j.open('{');
    j.member("from", "2025-01-01");
    j.member("to", "2025-12-31");
    j.close('}');
    j.key("version");
    // The version is a JSON number, not a string, so it is appended without quotes. key() has
    // already cleared the flag, so the closing bracket still gets its own line.
    out += '1';
    j.close('}');
    // QJsonDocument's indented text ends with a line break after the last bracket.
    out += '\n';
    return lines;
}

// The same drafts from the same file: parsed by Qt, inserted with prepared statements in one transaction, with the
// same audit records (one per draft, one of the import).
void floorImport(const QString &path, const QByteArray &file)
{
    Floor floor(path);
    // Text that does not parse gives an empty object, and the document loop then has nothing to
    // insert.
    const QJsonObject top = QJsonDocument::fromJson(file).object();
    const QJsonArray documents = top.value(QLatin1String("documents")).toArray();
    // IMMEDIATE takes the write lock at the start, and the single transaction spares a commit for
    // each inserted row.
    floor.exec("BEGIN IMMEDIATE");
    // An aggregate without GROUP BY returns one row even when nothing matches. Its NULL then reads
    // as 0, and where several partners share an EIK the lowest id wins.
    Floor::Statement partner(floor.handle(), "SELECT MIN(id) FROM partners WHERE eik = ?");
    // Type and kind are fixed, whatever the source document was, and the source number is not
    // inserted as a number: it survives only inside the basis.
    Floor::Statement document(floor.handle(), "INSERT INTO documents (type_code, kind, doc_date, partner_id, basis, "
                                              "created_by) VALUES ('МО', 'order', ?, ?, ?, 'bench')");
    Floor::Statement line(floor.handle(), "INSERT INTO entries (document_id, line_no, debit_code, credit_code, "
                                          "amount_cents, note, partner_id) VALUES (?, ?, ?, ?, ?, ?, ?)");
    Floor::Statement source(floor.handle(), "INSERT INTO exchange_documents (document_id, source) VALUES (?, ?)");
    // The source company as the service names it: this one has a name alone.
    const QString company = top.value(QLatin1String("company")).toObject().value(QLatin1String("name")).toString();
    // The partner of an EIK, 0 for none.
    const auto partnerOf = [&](const QJsonObject &o, const char *key) {
        // The one prepared statement serves both the document's card and each line's partner, so
        // it is finished with done() before the id is returned.
        partner.bind(1, o.value(QLatin1String(key)).toString().toUtf8());
        partner.step();
        const qint64 id = partner.integer(0);
        partner.done();
        return id;
    };
    Floor::Statement audit(floor.handle(), "INSERT INTO audit_log (user_name, action, entity, entity_id) "
                                           "VALUES ('bench', ?, ?, ?)");
    const QByteArray drafted = QStringLiteral("Записана чернова МО").toUtf8();
    for (const QJsonValue &v : documents) {
        const QJsonObject d = v.toObject();
        const qint64 partnerId = partnerOf(d, "card_eik");
        // An invoice becomes a memorial order named after it; a memorial order keeps the source number in its basis.
        const QString type = d.value(QLatin1String("type")).toString();
        const QString number = d.value(QLatin1String("number")).toString();
        const QString text = d.value(QLatin1String("basis")).toString();
        // With number 12 and basis "Наем", a memorial order becomes "Наем (№ 12 в изходните
        // данни)", and another type becomes the type followed by "12: Наем". Both use arg() with
        // all its texts at once, so a %1 inside a user's basis is not taken for a placeholder.
        const QString basis = type == QStringLiteral("МО") ? QStringLiteral("%1 (№ %2 в изходните данни)").arg(text, number)
                                                             : QStringLiteral("%1 %2: %3").arg(type, number, text);
        document.bind(1, d.value(QLatin1String("date")).toString().toUtf8()).bind(2, partnerId).bind(3, basis.toUtf8());
        document.step();
        document.done();
        // Must be read before the audit and source rows are inserted, as each insert replaces the
        // connection's last id. The source row and the lines below all hang on this value.
        const qint64 id = floor.lastInsertId();
        audit.bind(1, drafted).bind(2, QByteArray("document")).bind(3, id);
        audit.step();
        audit.done();
        source.bind(1, id).bind(2, (company + QStringLiteral("\nid ") + d.value(QLatin1String("id")).toString()).toUtf8());
        source.step();
        source.done();
        // Lines are numbered anew from 1 in the order of the file, which carries no line numbers.
        int n = 0;
        for (const QJsonValue &lv : d.value(QLatin1String("lines")).toArray()) {
            const QJsonObject l = lv.toObject();
            const QString amount = l.value(QLatin1String("amount")).toString();
            line.bind(1, id).bind(2, ++n).bind(3, l.value(QLatin1String("debit")).toString().toUtf8());
            line.bind(4, l.value(QLatin1String("credit")).toString().toUtf8());
            // Rounded, not cut off: 0.29 times 100 is 28.999999999999996 in a double, which a
            // plain cast would turn into 28 cents instead of 29.
            line.bind(5, qRound64(amount.toDouble() * 100)).bind(6, l.value(QLatin1String("note")).toString().toUtf8());
            const qint64 linePartner = partnerOf(l, "partner_eik");
            // A line whose own partner is not found takes the partner of its document.
            line.bind(7, linePartner > 0 ? linePartner : partnerId);
            line.step();
            line.done();
        }
    }
    // Written after all the drafts, because the comparison query takes the action of the newest
    // audit row. The zeros are fixed text: the floor inserts no accounts, partners or items.
    audit.bind(1, QStringLiteral("Импорт на данни за обмен: 0 сметки, 0 контрагента, 0 стоки и услуги, %1 документа")
                      .arg(documents.size())
                      .toUtf8());
    audit.bindNull(2).bindNull(3);
    audit.step();
    audit.done();
    floor.exec("COMMIT");
}

// A figure of /proc/self/status in kilobytes ("VmRSS", "VmHWM"), 0 when it cannot be read.
qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The colon belongs to the key, so a field whose name merely begins with the same letters does
    // not match.
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        // A line such as "VmRSS:   12345 kB" is cut after the colon, trimmed and split at the
        // space, which leaves 12345.
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// The resident memory the call adds at its peak, in kilobytes: the peak is set back to the memory resident now
// (freed memory given back to the system first), then read after the call. Negative when the peak cannot be set
// back.
qint64 addedAtPeakKb(const std::function<void()> &call)
{
    // Freed memory that stayed resident could be reused by the call without raising the resident
    // size, and the peak would then read too low.
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return -1;
    // QFile buffers the write, so it is closing the file that hands the 5 to the kernel. The
    // starting figure must be read after this.
    clear.close();
    const qint64 before = statusKb("VmRSS");
    call();
    return statusKb("VmHWM") - before;
}

// One row that sums up an import, so that two files can be compared without listing their drafts.
// The join repeats a document for each of its lines, hence the DISTINCT count, and the sums over
// document columns weigh each document by its number of lines. A document without lines does not
// appear in them.
const QString Drafts = QStringLiteral(
    "SELECT COUNT(DISTINCT d.id), COUNT(*), SUM(e.amount_cents), SUM(d.partner_id), SUM(e.partner_id), "
    "SUM(length(d.basis)), (SELECT COUNT(*) FROM exchange_documents), "
    "(SELECT COUNT(*) || ' ' || COUNT(DISTINCT a.entity_id) || ' ' || group_concat(DISTINCT a.action) FROM audit_log a "
    "WHERE a.entity = 'document' AND a.entity_id IN (SELECT id FROM documents) AND a.details IS NULL), "
    "(SELECT action FROM audit_log ORDER BY id DESC LIMIT 1) FROM documents d JOIN entries e ON e.document_id = d.id");

} // namespace

// Writes the year's file with the service and the floor in turn and compares both texts, then
// feeds the service's text to both imports, each into a new company of its own, and compares the
// drafts. The result is ok only if each of these comparisons holds and the service reports no
// import error.
BENCH_CASE(exchangeFile, "exchange file", 49)
{
    const int size = options.quick ? 10'000 : 100'000;
    return atTwoSizes(size, [&](int documents) {
        Sized out;
        const QString source = filledCompany(options.dataDir, QStringLiteral("exchange.orx"),
                                             QStringLiteral("%1 documents").arg(documents),
                                             [&](const QString &path) { fillJournal(path, documents); });
        // Declared outside the rounds because the text of the last round is what both imports read
        // later.
        QByteArray file;
        QByteArray floorText;
        qint64 floorLines = 0;
        double programMs = 0;
        double floorMs = 0;
        // Rounds of the program and the floor in turn, the medians compared.
        QList<double> programTimes;
        QList<double> floorTimes;
        {
            auto db = Database::open(source);
            Floor floor(source);
            for (int round = 0, rounds = options.quick ? 3 : 5; round < rounds; ++round) {
                CpuTimer timer;
                timer.start();
                file = ExchangeService{*db, QStringLiteral("bench")}.exportJson(QDate(2025, 1, 1), QDate(2025, 12, 31));
                programTimes << timer.elapsedMs();
                // floorExport() appends, so without this a second round would hold two texts one
                // after the other. It is done before the timer starts and does not count in the
                // floor's time.
                floorText.clear();
                timer.start();
                floorLines = floorExport(floor, floorText);
                floorTimes << timer.elapsedMs();
            }
        }
        Figure writing = medianFigure(QStringLiteral("exchange file written, %1 documents").arg(documents),
                                      QStringLiteral("document"), programTimes, floorTimes,
                                      QStringLiteral("processor time, %1 MB against %2 MB")
                                          .arg(double(file.size()) / 1e6, 0, 'f', 1)
                                          .arg(double(floorText.size()) / 1e6, 0, 'f', 1));
        writing.units = documents;
        writing.print();
        // Each journal line has exactly one such key. The same characters inside a note cannot be
        // counted by mistake, because there the quotes are escaped and a backslash stands before
        // the second one.
        out.ok = sameRows(QStringLiteral("journal lines written"), {qint64(file.count("\"debit\": "))}, {floorLines});
        // Both write the same text, byte for byte.
        const auto digest = [](const QByteArray &text) {
            // Hashes keep the compared rows short where the texts themselves run to megabytes.
            return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
        };
        // The comparison stands before the && so that it runs, and can report, even when an
        // earlier one has failed.
        out.ok = sameRows(QStringLiteral("exchange file's text"), {qint64(file.size()), digest(file)},
                          {qint64(floorText.size()), digest(floorText)})
            && out.ok;

        const QString target = freshPath(options.dataDir, QStringLiteral("exchangein.orx"));
        const QString floorTarget = freshPath(options.dataDir, QStringLiteral("exchangeinfloor.orx"));
        makeCompany(target);
        makeCompany(floorTarget);
        qint64 addedKb = 0;
        {
            auto db = Database::open(target);
            CpuTimer timer;
            addedKb = addedAtPeakKb([&] {
                // Started inside the measured call, so trimming the heap and reading the memory
                // figures stay out of the time.
                timer.start();
                const ImportResult r = ExchangeService{*db, QStringLiteral("bench")}.importJson(file);
                programMs = timer.elapsedMs();
                if (!r.error.isEmpty()) {
                    std::printf("exchange file refused: %s\n", qPrintable(r.error));
                    out.ok = false;
                }
            });
        }
        // The file the import is given stays in memory through it: its peak holds the file and what it adds.
        if (addedKb >= 0) {
            const double fileMb = double(file.size()) / 1e6;
            // The kernel's figure is in units of 1024 bytes and MB here means a million bytes:
            // 50000 kB added are 51.2 MB, which beside a file of 30 MB makes a peak of 81.2 MB,
            // 2.71 times the file.
            const double peakMb = fileMb + double(addedKb) * 1024 / 1e6;
            std::printf("exchange file read, %d documents: peak memory %.1f MB beside the file's %.1f MB (%.2f times "
                        "the file: the file and %.1f MB the import adds); at the file limit of 1 GB about %.1f GB\n",
                        documents, peakMb, fileMb, peakMb / fileMb, peakMb - fileMb, peakMb / fileMb * 1.073741824);
        } else {
            std::printf("exchange file read, %d documents: the peak memory cannot be measured here\n", documents);
        }
        qint64 floorAddedKb = 0;
        {
            CpuTimer timer;
            floorAddedKb = addedAtPeakKb([&] {
                timer.start();
                floorImport(floorTarget, file);
                floorMs = timer.elapsedMs();
            });
        }
        // The file's text was already resident before the call, so this figure leaves it out,
        // unlike the peak printed for the program.
        if (floorAddedKb >= 0)
            std::printf("exchange file read, %d documents: the floor, which parses the file whole, adds %.1f MB at "
                        "its peak\n",
                        documents, double(floorAddedKb) * 1024 / 1e6);
        out.figure = Figure{QStringLiteral("exchange file read, %1 documents").arg(documents), QStringLiteral("document"),
                            programMs, floorMs, documents, QStringLiteral("processor time")};
        // Only totals and audit texts are compared, through the one query run on both files.
        out.ok = sameInFiles(QStringLiteral("drafts read"), target, floorTarget, Drafts) && out.ok;
        removeCompanyFile(source);
        return out;
    });
}

} // namespace tuvel::bench
