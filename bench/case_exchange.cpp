// The exchange file of a year of documents: written by the exchange service against a floor that runs the same
// reads with bare SQLite and appends the same JSON text; read back into a company with the chart and the partners
// against a floor that parses the same file with bare Qt and inserts the same drafts and journal lines with
// prepared statements.

#include "bench.h"
#include "company.h"

#include "core/database.h"
#include "services/exchange.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace tuvel::bench {

namespace {

void quoted(QByteArray &out, const char *key, QByteArrayView value, bool last = false)
{
    out += "            \"";
    out += key;
    out += "\": \"";
    out += value;
    out += last ? "\"\n" : "\",\n";
}

// The same reads as the service, appending the documents' text the plain way; the number of journal lines.
qint64 floorExport(const QString &path, QByteArray &out)
{
    Floor floor(path);
    qint64 lines = 0;
    Floor::Statement accounts(floor.handle(), "SELECT code, kind, name, parent_code FROM accounts ORDER BY code");
    while (accounts.step())
        for (int c = 0; c < 4; ++c)
            quoted(out, "a", accounts.utf8(c));
    accounts.done();
    Floor::Statement partners(floor.handle(), "SELECT address, city, country, eik, email, iban, name, role, vat_number "
                                              "FROM partners ORDER BY id");
    while (partners.step())
        for (int c = 0; c < 9; ++c)
            quoted(out, "p", partners.utf8(c));
    partners.done();
    struct Head {
        qint64 id;
        QByteArray texts[9];
    };
    QList<Head> heads;
    Floor::Statement documents(floor.handle(),
                               "SELECT d.id, d.type_code, d.number, d.doc_date, d.status, COALESCE(p.name, d.partner_label), "
                               "p.eik, p.vat_number, d.basis, d.due_date FROM documents d "
                               "LEFT JOIN partners p ON p.id = d.partner_id "
                               "WHERE d.doc_date BETWEEN '2025-01-01' AND '2025-12-31' AND d.storno_of IS NULL "
                               "AND NOT EXISTS (SELECT 1 FROM documents s WHERE s.storno_of = d.id) "
                               "ORDER BY d.doc_date, d.id");
    while (documents.step()) {
        Head h{documents.integer(0), {}};
        for (int c = 0; c < 9; ++c)
            h.texts[c] = documents.utf8(c + 1).toByteArray();
        heads.append(std::move(h));
    }
    documents.done();
    Floor::Statement entries(floor.handle(), "SELECT amount_cents, credit_code, debit_code, note FROM entries "
                                             "WHERE document_id = ? ORDER BY line_no, id");
    for (const Head &h : std::as_const(heads)) {
        for (const QByteArray &t : h.texts)
            quoted(out, "d", t);
        entries.bind(1, h.id);
        while (entries.step()) {
            const qint64 cents = entries.integer(0);
            char amount[32];
            std::snprintf(amount, sizeof amount, "%s%lld.%02lld", cents < 0 ? "-" : "", qAbs(cents) / 100, qAbs(cents) % 100);
            quoted(out, "amount", amount);
            for (int c = 1; c < 4; ++c)
                quoted(out, "l", entries.utf8(c));
            ++lines;
        }
        entries.done();
    }
    return lines;
}

// The same drafts from the same file: parsed by Qt, inserted with prepared statements in one transaction, with the
// same audit records (one per draft, one of the import).
void floorImport(const QString &path, const QByteArray &file)
{
    Floor floor(path);
    const QJsonArray documents = QJsonDocument::fromJson(file).object().value(QLatin1String("documents")).toArray();
    floor.exec("BEGIN IMMEDIATE");
    Floor::Statement partner(floor.handle(), "SELECT MIN(id) FROM partners WHERE eik = ?");
    Floor::Statement document(floor.handle(), "INSERT INTO documents (type_code, kind, doc_date, partner_id, basis, "
                                              "created_by) VALUES ('МО', 'order', ?, ?, ?, 'bench')");
    Floor::Statement line(floor.handle(), "INSERT INTO entries (document_id, line_no, debit_code, credit_code, "
                                          "amount_cents, note) VALUES (?, ?, ?, ?, ?, ?)");
    Floor::Statement audit(floor.handle(), "INSERT INTO audit_log (user_name, action, entity, entity_id) "
                                           "VALUES ('bench', ?, ?, ?)");
    const QByteArray drafted = QStringLiteral("Записана чернова МО").toUtf8();
    for (const QJsonValue &v : documents) {
        const QJsonObject d = v.toObject();
        partner.bind(1, d.value(QLatin1String("partner_eik")).toString().toUtf8());
        partner.step();
        const qint64 partnerId = partner.integer(0);
        partner.done();
        // An invoice becomes a memorial order named after it; a memorial order keeps the source number in its basis.
        const QString type = d.value(QLatin1String("type")).toString();
        const QString number = d.value(QLatin1String("number")).toString();
        const QString text = d.value(QLatin1String("basis")).toString();
        const QString basis = type == QStringLiteral("МО") ? QStringLiteral("%1 (№ %2 в изходните данни)").arg(text, number)
                                                             : QStringLiteral("%1 %2: %3").arg(type, number, text);
        document.bind(1, d.value(QLatin1String("date")).toString().toUtf8()).bind(2, partnerId).bind(3, basis.toUtf8());
        document.step();
        document.done();
        const qint64 id = floor.lastInsertId();
        audit.bind(1, drafted).bind(2, QByteArray("document")).bind(3, id);
        audit.step();
        audit.done();
        int n = 0;
        for (const QJsonValue &lv : d.value(QLatin1String("lines")).toArray()) {
            const QJsonObject l = lv.toObject();
            const QString amount = l.value(QLatin1String("amount")).toString();
            line.bind(1, id).bind(2, ++n).bind(3, l.value(QLatin1String("debit")).toString().toUtf8());
            line.bind(4, l.value(QLatin1String("credit")).toString().toUtf8());
            line.bind(5, qRound64(amount.toDouble() * 100)).bind(6, l.value(QLatin1String("note")).toString().toUtf8());
            line.step();
            line.done();
        }
    }
    audit.bind(1, QStringLiteral("Импорт на данни за обмен: 0 сметки, 0 контрагента, 0 стоки и услуги, %1 документа")
                      .arg(documents.size())
                      .toUtf8());
    audit.bindNull(2).bindNull(3);
    audit.step();
    audit.done();
    floor.exec("COMMIT");
}

const QString Drafts = QStringLiteral(
    "SELECT COUNT(DISTINCT d.id), COUNT(*), SUM(e.amount_cents), SUM(d.partner_id), SUM(length(d.basis)), "
    "(SELECT COUNT(*) || ' ' || COUNT(DISTINCT a.entity_id) || ' ' || group_concat(DISTINCT a.action) FROM audit_log a "
    "WHERE a.entity = 'document' AND a.entity_id IN (SELECT id FROM documents) AND a.details IS NULL), "
    "(SELECT action FROM audit_log ORDER BY id DESC LIMIT 1) FROM documents d JOIN entries e ON e.document_id = d.id");

} // namespace

BENCH_CASE(exchangeFile, "exchange file", 49)
{
    const int size = options.quick ? 10'000 : 100'000;
    return atTwoSizes(size, [&](int documents) {
        Sized out;
        const QString source = filledCompany(options.dataDir, QStringLiteral("exchange.orx"),
                                             QStringLiteral("%1 documents").arg(documents),
                                             [&](const QString &path) { fillJournal(path, documents); });
        QByteArray file;
        QByteArray floorText;
        qint64 floorLines = 0;
        double programMs = 0;
        double floorMs = 0;
        {
            auto db = Database::open(source);
            CpuTimer timer;
            timer.start();
            file = ExchangeService{*db, QStringLiteral("bench")}.exportJson(QDate(2025, 1, 1), QDate(2025, 12, 31));
            programMs = timer.elapsedMs();
        }
        {
            CpuTimer timer;
            timer.start();
            floorLines = floorExport(source, floorText);
            floorMs = timer.elapsedMs();
        }
        Figure writing{QStringLiteral("exchange file written, %1 documents").arg(documents), QStringLiteral("document"),
                       programMs, floorMs, documents,
                       QStringLiteral("processor time, %1 MB").arg(double(file.size()) / 1e6, 0, 'f', 1)};
        writing.print();
        out.ok = sameRows(QStringLiteral("journal lines written"), {qint64(file.count("\"debit\": "))}, {floorLines});

        const QString target = freshPath(options.dataDir, QStringLiteral("exchangein.orx"));
        const QString floorTarget = freshPath(options.dataDir, QStringLiteral("exchangeinfloor.orx"));
        makeCompany(target);
        makeCompany(floorTarget);
        {
            auto db = Database::open(target);
            CpuTimer timer;
            timer.start();
            const ImportResult r = ExchangeService{*db, QStringLiteral("bench")}.importJson(file);
            programMs = timer.elapsedMs();
            if (!r.error.isEmpty()) {
                std::printf("exchange file refused: %s\n", qPrintable(r.error));
                out.ok = false;
            }
        }
        {
            CpuTimer timer;
            timer.start();
            floorImport(floorTarget, file);
            floorMs = timer.elapsedMs();
        }
        out.figure = Figure{QStringLiteral("exchange file read, %1 documents").arg(documents), QStringLiteral("document"),
                            programMs, floorMs, documents, QStringLiteral("processor time")};
        out.ok = sameInFiles(QStringLiteral("drafts read"), target, floorTarget, Drafts) && out.ok;
        removeCompanyFile(source);
        return out;
    });
}

} // namespace tuvel::bench
