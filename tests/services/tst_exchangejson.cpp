// The exchange file: the demo company's year out and into an empty company, the file's shape, what reading adds
// and what it refuses with the company file left as it was.

#include "exchangefixture.h"

#include "core/access.h"
#include "core/textbound.h"
#include "services/company.h"
#include "services/documents.h"
#include "services/exchange.h"
#include "services/partners.h"
#include "services/settingvalues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tuvel;
using namespace tuvel::test;

namespace {

// Another name for the fixture's user, bound by reference rather than copied.
const QString &User = ExchangeUser;

// Holds no ids, as these differ between two companies, and sorts by code, so that the result of
// one company can be compared directly with that of another. An account without a parent reads as
// an empty text.
const QString Accounts = QStringLiteral("SELECT code, name, kind, COALESCE(parent_code, '') FROM accounts ORDER BY code");
// Again without ids and sorted by name. NULL and an empty text read alike, so a field left empty
// in one company and NULL in the other does not count as a difference.
const QString Partners = QStringLiteral(
    "SELECT name, COALESCE(role, ''), COALESCE(eik, ''), COALESCE(vat_number, ''), COALESCE(city, ''), country, "
    "COALESCE(address, ''), COALESCE(email, ''), COALESCE(iban, '') FROM partners ORDER BY name");
// The exchange file writes a missing price as "0", so a NULL price must compare equal to 0 after a
// round trip. A missing rate likewise reads as 20 %, which is 20000000 millionths.
const QString Items = QStringLiteral("SELECT code, name, kind, unit, COALESCE(sale_price_micros, 0), "
                                     "COALESCE(purchase_price_micros, 0), COALESCE(vat_rate_micros, 20000000) "
                                     "FROM stock_items ORDER BY code");

// Each document as its date, partner and journal lines with their partners, in the order given.
QList<QStringList> documentsOf(const Database &db, const QString &where)
{
    // Type, number, status and basis are left out on purpose: the import changes them, an invoice
    // becoming a memorial order, for example. What remains has to survive the way out and in
    // unchanged.
    QList<QStringList> docs;
    // The partner is the name of the linked card or, without a card, the free text of the
    // document. `where` is appended as it stands and may carry the ORDER BY too, which sets the
    // order of the result.
    QSqlQuery q = db.exec(QStringLiteral("SELECT d.id, d.doc_date, COALESCE(p.name, d.partner_label, ''), "
                                         "COALESCE(p.eik, '') FROM documents d LEFT JOIN partners p ON p.id = d.partner_id ") +
                          where);
    while (q.next()) {
        QStringList doc{q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
        // Sorted by line number and then id, so that lines sharing a number still come in a fixed
        // order.
        QSqlQuery lines = db.exec(QStringLiteral("SELECT e.debit_code, e.credit_code, e.amount_cents, e.note, "
                                                 "COALESCE(p.name, '') FROM entries e "
                                                 "LEFT JOIN partners p ON p.id = e.partner_id "
                                                 "WHERE e.document_id = ? ORDER BY e.line_no, e.id"),
                                  {q.value(0)});
        // A line becomes one text such as "411>702 12000 note [partner]", the amount in cents. The
        // brackets stay empty when the line has no partner of its own.
        while (lines.next())
            doc << QStringLiteral("%1>%2 %3 %4 [%5]").arg(lines.value(0).toString(), lines.value(1).toString(),
                                                          lines.value(2).toString(), lines.value(3).toString(),
                                                          lines.value(4).toString());
        docs << doc;
    }
    return docs;
}

// The net of every account by partner (its name, EIK and VAT number) over the documents `where` selects, as the
// ledger keeps it: a line's partner, else its document's.
QList<QStringList> partnerBalances(const Database &db, const QString &where)
{
    // Each entry is counted twice, with plus under its debit account and with minus under its
    // credit account: 120,00 from 702 to 411 gives 411 +12000 and 702 -12000. Amounts without a
    // partner on either the line or the document drop out in the join. `where` goes into both
    // halves of the UNION ALL, so it must not contain an ORDER BY.
    return rowsOf(db, QStringLiteral("SELECT account, partner, SUM(amount) FROM ("
                                     "SELECT e.debit_code AS account, e.amount_cents AS amount, "
                                     "COALESCE(e.partner_id, d.partner_id) AS partner_id FROM entries e "
                                     "JOIN documents d ON d.id = e.document_id %1 "
                                     "UNION ALL SELECT e.credit_code, -e.amount_cents, COALESCE(e.partner_id, d.partner_id) "
                                     "FROM entries e JOIN documents d ON d.id = e.document_id %1) l "
                                     "JOIN (SELECT id, name || '|' || COALESCE(eik, '') || '|' || COALESCE(vat_number, '') "
                                     "AS partner FROM partners) p ON p.id = l.partner_id "
                                     "GROUP BY account, partner HAVING SUM(amount) <> 0 ORDER BY account, partner")
                          .arg(where));
}

QByteArray json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson();
}

// A small file of the format around the given documents.
QJsonObject fileWith(const QJsonArray &documents, const QJsonArray &accounts = {}, const QJsonArray &partners = {})
{
    // Items and the company are not in it; a test that needs them inserts them into the returned
    // object. The documents come first among the parameters because the two others may be left
    // out.
    return QJsonObject{{"format", "orx-exchange"}, {"version", 1}, {"accounts", accounts}, {"partners", partners},
                       {"documents", documents}};
}

// Leaves out the id, the partner and the status, which the tests add where they matter. The date
// is fixed at 10.03.2026.
QJsonObject document(const QString &type, const QString &number, const QJsonArray &lines)
{
    return QJsonObject{{"type", type}, {"number", number}, {"date", "2026-03-10"}, {"basis", "Продажба"}, {"lines", lines}};
}

// The amount is a QJsonValue rather than a text so that a test can also pass a bare number, which
// the format refuses.
QJsonObject line(const QString &debit, const QString &credit, const QJsonValue &amount)
{
    return QJsonObject{{"debit", debit}, {"credit", credit}, {"amount", amount}, {"note", ""}};
}

// The small chart with the accounts the documents of these tests use.
void chart(Books &b)
{
    // Comes first, as the accounts added after it name parents such as 41 and 70 that are not
    // created here; group 30 in turn comes before its child 304.
    b.smallChart();
    b.account(QStringLiteral("411"), QStringLiteral("active"), QStringLiteral("41"));
    b.account(QStringLiteral("702"), QStringLiteral("income"), QStringLiteral("70"));
    b.account(QStringLiteral("503"), QStringLiteral("active"), QStringLiteral("5"));
    b.account(QStringLiteral("30"), QStringLiteral("group"), QStringLiteral("3"));
    b.account(QStringLiteral("304"), QStringLiteral("active"), QStringLiteral("30"));
}

// The net of 411, 702 and 4532 in each year where it is not nil, as "2026 411 120000" in cents, over every
// document of the company.
QStringList yearNets(const Database &db)
{
    QStringList nets;
    // The join pairs an entry with each of the three codes found on its debit or credit side, so
    // 411 against 702 counts once under 411 with plus and once under 702 with minus. There is no
    // condition on the status: the documents read from a file are drafts and have to count as
    // well.
    for (const QStringList &row : rowsOf(db, QStringLiteral(
             "SELECT substr(d.doc_date, 1, 4), a.code, SUM(CASE WHEN e.debit_code = a.code THEN e.amount_cents "
             "ELSE -e.amount_cents END) AS net FROM entries e JOIN documents d ON d.id = e.document_id "
             "JOIN (SELECT '411' AS code UNION ALL SELECT '702' UNION ALL SELECT '4532') a "
             "ON a.code IN (e.debit_code, e.credit_code) GROUP BY 1, 2 HAVING net <> 0 ORDER BY 1, 2")))
        nets << row.join(QLatin1Char(' '));
    return nets;
}

} // namespace

// Each test builds its own company files, so none depends on what another has left behind. A slot
// with a "_data" partner runs once for each row of it.
class TestExchangeJson : public QObject {
    Q_OBJECT

private slots:
    void roundTrip();
    void writing_data();
    void writing();
    void reading();
    void issuedParties();
    void wholeCreditNote();
    void reversedNextYear_data();
    void reversedNextYear();
    void refusals_data();
    void refusals();
    void ownFile_data();
    void ownFile();
};

// The demo company's year read into an empty company gives the same records, the documents as drafts with every
// line's partner, so that each partner's net on each account is the demo's; a second reading adds nothing.
void TestExchangeJson::roundTrip()
{
    TempCompany demo;
    QCOMPARE(CompanyService(*demo.db).createDemo().error, QString());
    // Dates are stored as ISO text, for which MAX() gives the latest day.
    const QDate last =
        QDate::fromString(demo.db->scalar(QStringLiteral("SELECT MAX(doc_date) FROM documents")).toString(), Qt::ISODate);
    // The period follows the demo company's own data instead of a fixed year. The two documents
    // added below take the last day, so they fall inside the period as well.
    const int year = last.year();
    // Two documents whose every text stands at its bound: a supplier's invoice of a partner whose texts do too,
    // which comes in as a memorial order with its type and number before its basis, and a posted order without a
    // card, which comes in with its number after it. What the import adds counts against no bound.
    PartnerInput supplier;
    // Each text is one letter repeated up to its bound, with another letter for each field, so
    // that two fields swapped on the way would show when the partner rows are compared.
    supplier.name = QString(textbound::Name, QChar(0x0416));
    supplier.city = QString(textbound::Short, QChar(0x0433));
    supplier.address = QString(textbound::Name, QChar(0x0443));
    supplier.role = QStringLiteral("Доставчик");
    supplier.country = QStringLiteral("BG");
    const OpResult card = PartnerService{*demo.db, access::System}.save(supplier);
    QCOMPARE(card.error, QString());
    const QString invoiceNumber(textbound::Code, QLatin1Char('7'));
    // Half the bound less one, a blank, and the other half: for a bound of 2000 that is 999 + 1 +
    // 1000 = 2000. The blank in the middle shows that a long basis is carried across with its
    // words apart.
    const QString invoiceBasis = QString(textbound::Text / 2 - 1, QChar(0x0444)) + QStringLiteral(" ") +
                                 QString(textbound::Text / 2, QChar(0x0445));
    DocumentService demoDocuments(*demo.db, access::System, PostingAccounts{});
    DocumentInput invoice;
    invoice.typeCode = QStringLiteral("ФП");
    invoice.date = last;
    invoice.number = invoiceNumber;
    invoice.partnerId = card.id;
    invoice.basis = invoiceBasis;
    invoice.posting.account = QStringLiteral("602");
    // Money counts cents, so this is 100,00.
    invoice.posting.base = Money{10'000};
    // With false the document is saved as a draft; the order below is posted by true.
    QCOMPARE(demoDocuments.save(invoice, false).error, QString());
    DocumentInput order;
    order.typeCode = QStringLiteral("МО");
    order.date = last;
    // A free text instead of a partner card. The import has to bring it back as the document's
    // label, which documentsOf() compares.
    order.partnerLabel = QString(textbound::Name, QChar(0x0418));
    order.basis = QString(textbound::Text, QChar(0x0431));
    const QString note(textbound::Text, QChar(0x043D));
    // Two lines with different amounts and the same note at its bound, so that the notes are
    // tested at full length too.
    const SavedDocument ordered = demoDocuments.saveLines(
        order, {journalLine(QStringLiteral("602"), QStringLiteral("401"), Money{500}, note),
                journalLine(QStringLiteral("602"), QStringLiteral("401"), Money{700}, note)},
        true);
    QCOMPARE(ordered.error, QString());
    // Read back from the database, as the order was saved without a number and got one on posting.
    // The expected basis further down needs it.
    const QString orderNumber = demo.db->scalar(QStringLiteral("SELECT number FROM documents WHERE id = ?"), {ordered.id}).toString();
    const QByteArray file = ExchangeService{*demo.db, User}.exportJson(QDate(year, 1, 1), QDate(year, 12, 31));
    // Our writer gives what Qt's indented JSON would.
    QCOMPARE(file, QJsonDocument::fromJson(file).toJson(QJsonDocument::Indented));

    // What the file is expected to carry from this demo company: the documents of the year,
    // without the stornoes and without what they reverse. Sorted by date and then id, the order in
    // which the file lists them.
    const QString kept = QStringLiteral("WHERE d.doc_date BETWEEN '%1-01-01' AND '%1-12-31' AND d.type_code <> 'СТ' "
                                        "AND NOT EXISTS (SELECT 1 FROM documents s WHERE s.storno_of = d.id "
                                        "AND s.type_code = 'СТ') ORDER BY d.doc_date, d.id")
                             .arg(year);
    const QList<QStringList> expected = documentsOf(*demo.db, kept);
    // Keeps the comparisons below from passing on an almost empty list.
    QVERIFY(expected.size() > 10);
    // Either the demo company has reversed documents, which explains why some are left out, or the
    // filter must have left out none.
    QVERIFY(demo.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents WHERE storno_of IS NOT NULL")).toInt() > 0
            || expected.size() == demo.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents")).toInt());

    TempCompany fresh;
    const ImportResult r = ExchangeService{*fresh.db, User}.importJson(file);
    QCOMPARE(r.error, QString());
    // Accounts, partners and items are compared by content. The ids in the new company may be
    // others, which is why the three queries do not select them.
    QCOMPARE(rowsOf(*fresh.db, Accounts), rowsOf(*demo.db, Accounts));
    QCOMPARE(rowsOf(*fresh.db, Partners), rowsOf(*demo.db, Partners));
    QCOMPARE(rowsOf(*fresh.db, Items), rowsOf(*demo.db, Items));
    // The drafts are created in the order of the file, so sorting by id gives the date order of
    // `expected`.
    QCOMPARE(documentsOf(*fresh.db, QStringLiteral("ORDER BY d.id")), expected);
    // The counts can be compared with whole tables because the company was empty: what is there
    // now came from this file.
    QCOMPARE(r.accounts, fresh.db->scalar(QStringLiteral("SELECT COUNT(*) FROM accounts")).toInt());
    QCOMPARE(r.partners, fresh.db->scalar(QStringLiteral("SELECT COUNT(*) FROM partners")).toInt());
    QCOMPARE(r.items, fresh.db->scalar(QStringLiteral("SELECT COUNT(*) FROM stock_items")).toInt());
    QCOMPARE(r.documents, expected.size());
    QCOMPARE(fresh.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents WHERE status <> 'draft'")).toInt(), 0);
    // An invoice comes in as a memorial order with its number in the basis.
    const QJsonArray docs = QJsonDocument::fromJson(file).object().value("documents").toArray();
    // Takes the first invoice of the file. The document at position i of the file is the one at
    // offset i by id in the new company, which is how the two are matched without a shared id.
    for (qsizetype i = 0; i < docs.size(); ++i) {
        const QJsonObject d = docs.at(i).toObject();
        if (d.value("type").toString() != QStringLiteral("ФА"))
            continue;
        const qint64 id = fresh.db->scalar(QStringLiteral("SELECT id FROM documents ORDER BY id LIMIT 1 OFFSET ?"), {i}).toLongLong();
        QCOMPARE(fresh.db->scalar(QStringLiteral("SELECT type_code FROM documents WHERE id = ?"), {id}).toString(),
                 QStringLiteral("МО"));
        // simplified() trims the expected text and shrinks runs of blanks to one, as the basis
        // comes in that way. The number stands before the basis because the memorial order gets
        // its own number later.
        QCOMPARE(fresh.db->scalar(QStringLiteral("SELECT basis FROM documents WHERE id = ?"), {id}).toString(),
                 QStringLiteral("ФА %1: %2").arg(d.value("number").toString(), d.value("basis").toString()).simplified());
        break;
    }

    // The texts at their bounds came in whole.
    const QString invoiceIn = QStringLiteral("ФП %1: %2").arg(invoiceNumber, invoiceBasis);
    // A type that is kept carries its old number after the basis. With the basis already at its
    // bound, the addition takes the whole text over it.
    const QString orderIn = QStringLiteral("%1 (№ %2 в изходните данни)").arg(order.basis, orderNumber);
    // A cut basis would not match, and a document read twice would give 2.
    for (const QString &basis : {invoiceIn, orderIn})
        QCOMPARE(fresh.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents WHERE basis = ?"), {basis}).toInt(), 1);
    // Such a draft is saved again as it stands; a sign more is refused.
    DocumentService freshDocuments(*fresh.db, User, PostingAccounts{});
    DocumentInput again_;
    // With the id set, saveLines() rewrites this draft instead of adding a new one.
    again_.id = fresh.db->scalar(QStringLiteral("SELECT id FROM documents WHERE basis = ?"), {orderIn}).toLongLong();
    again_.typeCode = QStringLiteral("МО");
    again_.date = last;
    again_.partnerLabel = order.partnerLabel;
    again_.basis = orderIn;
    const QList<EntryLine> orderLines{journalLine(QStringLiteral("602"), QStringLiteral("401"), Money{500}, note)};
    // The basis is longer than the bound allows, yet accepted, since it is the one the draft
    // already has.
    QCOMPARE(freshDocuments.saveLines(again_, orderLines, false).error, QString());
    // One letter more than the stored text. Now the bound applies, and the message gives the real
    // length with Bulgarian digit grouping.
    again_.basis = orderIn + QStringLiteral("ж");
    QCOMPARE(freshDocuments.saveLines(again_, orderLines, false).error,
             QStringLiteral("Основанието е до 2000 знака, а тук са %1.").arg(QLocale(QLocale::Bulgarian).toString(orderIn.size() + 1)));
    again_.basis = orderIn;
    // Puts both lines back after the single line saved above, so that the draft again stands as
    // the import wrote it before the second reading below.
    QCOMPARE(freshDocuments.saveLines(again_, {journalLine(QStringLiteral("602"), QStringLiteral("401"), Money{500}, note),
                                               journalLine(QStringLiteral("602"), QStringLiteral("401"), Money{700}, note)},
                                      false)
                 .error,
             QString());

    // The statement's lines name the supplier and the client they settle, not the document's partner.
    const QString kept_ = kept.left(kept.indexOf(QStringLiteral(" ORDER BY")));
    // The sorting was cut off the condition because it goes into both halves of a UNION ALL. The
    // new company needs no condition: it holds nothing but what was read.
    QCOMPARE(partnerBalances(*fresh.db, QString()), partnerBalances(*demo.db, kept_));
    // Two lines of the bank statement with known amounts: 495,00 paid to the supplier with EIK
    // 175420930 or 203918656 against 401, and 2 388,00 received against 411. Sorting by amount
    // fixes their order.
    QCOMPARE(rowsOf(*fresh.db, QStringLiteral("SELECT e.debit_code, e.credit_code, e.amount_cents FROM entries e "
                                             "JOIN documents d ON d.id = e.document_id JOIN partners p ON p.id = e.partner_id "
                                             "WHERE d.type_code = 'БИ' AND p.eik IN ('175420930', '203918656') "
                                             "ORDER BY e.amount_cents")),
             (QList<QStringList>{{"401", "503", "49500"}, {"503", "411", "238800"}}));

    // Counted before the second reading, which must add no document.
    const qint64 documents = fresh.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents")).toLongLong();
    const ImportResult again = ExchangeService{*fresh.db, User}.importJson(file);
    QCOMPARE(again.error, QString());
    QCOMPARE(again.accounts + again.partners + again.items + again.documents, 0);
    // Each document of the file is recognised and reported as skipped, not passed over in silence.
    QCOMPARE(again.skipped, r.documents);
    QCOMPARE(fresh.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents")).toLongLong(), documents);
    // The reading is journaled even when it adds nothing. The part about skipped documents is
    // there just when there are some; reading() checks the text without it.
    QCOMPARE(fresh.db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
             QStringLiteral("Импорт на данни за обмен: 0 сметки, 0 контрагента, 0 стоки и услуги, 0 документа, "
                            "вече внесени и пропуснати: %1 документа")
                 .arg(r.documents));
    // Compared once more, to show that the second reading did not alter known records either.
    QCOMPARE(rowsOf(*fresh.db, Accounts), rowsOf(*demo.db, Accounts));
    QCOMPARE(rowsOf(*fresh.db, Partners), rowsOf(*demo.db, Partners));
    QCOMPARE(rowsOf(*fresh.db, Items), rowsOf(*demo.db, Items));
}

void TestExchangeJson::writing_data()
{
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("amount");
    QTest::newRow("cents") << qint64(41250) << "412.50";
    // The part below one lev needs its leading zeros: 5 cents are "0.05", not "0.5".
    QTest::newRow("five cents") << qint64(5) << "0.05";
    // -7 divided by 100 is 0 in whole numbers, which has no sign, so the minus has to be written
    // apart from the whole part.
    QTest::newRow("negative") << qint64(-7) << "-0.07";
    // Large amounts are written without any grouping of the digits.
    QTest::newRow("a million") << qint64(100000000) << "1000000.00";
}

// The file of a small company: the rules of amounts, prices, free-text partners, stornos and the empty period.
void TestExchangeJson::writing()
{
    QFETCH(qint64, cents);
    QFETCH(QString, amount);
    Books b;
    chart(b);
    // The name holds a quote, a tab and a backslash, characters that JSON cannot carry as they
    // are; it is compared after parsing below.
    const qint64 partner = b.partner(QStringLiteral("Родопи \"Юг\" ООД\t\\"), QStringLiteral("131234568"));
    // С1 has whole and broken prices and a rate of its own, У1 a negative price and no purchase
    // price. Together they cover the ways micros() has to write a number.
    b.db->exec(QStringLiteral("INSERT INTO stock_items (code, name, kind, unit, account_code, sale_price_micros, "
                              "purchase_price_micros, vat_rate_micros) VALUES ('С1', 'Стол', 'goods', 'бр', '304', 120000000, "
                              "12500000, 9000000), ('У1', 'Монтаж', 'service', 'ч', '304', -1500000, NULL, 20000000)"));
    // Writes a document with one line straight into the tables, past the document service, so that
    // a test can set up combinations such as a storno without a partner. A given `stornoOf` makes
    // it a СТ, otherwise it is a МО. Returns the new id.
    const auto doc = [&](const QString &date, const QString &status, const QVariant &partnerId, const QVariant &label,
                         const QVariant &stornoOf) {
        b.db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, partner_id, partner_label, basis, "
                                  "storno_of) VALUES (?, 'order', ?, ?, ?, 'Основание', ?)"),
                   {stornoOf.isNull() ? QStringLiteral("МО") : QStringLiteral("СТ"), date, partnerId, label, stornoOf});
        // Nothing else writes to this database, so the largest id belongs to the row just
        // inserted.
        const qint64 id = b.db->scalar(QStringLiteral("SELECT MAX(id) FROM documents")).toLongLong();
        b.db->exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents, note) "
                                  "VALUES (?, 1, '411', '702', ?, 'ред\n1')"),
                   {id, cents});
        // Posting comes after the line is in place. The id serves as the number, which keeps the
        // numbers distinct.
        if (status == QLatin1String("posted"))
            b.db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = ? WHERE id = ?"), {QString::number(id), id});
        return id;
    };
    // The documents are inserted out of date order, so the order of the file cannot come from the
    // ids by chance.
    doc(QStringLiteral("2026-03-02"), QStringLiteral("draft"), QVariant(), QStringLiteral("Случаен клиент"), QVariant());
    const qint64 reversed = doc(QStringLiteral("2026-03-01"), QStringLiteral("posted"), partner, QVariant(), QVariant());
    doc(QStringLiteral("2026-03-05"), QStringLiteral("posted"), QVariant(), QVariant(), reversed);
    // Lies before the exported year, but its storno of 03.01.2026 lies within it: the pair is
    // split between two files.
    const qint64 outside = doc(QStringLiteral("2025-12-30"), QStringLiteral("posted"), partner, QVariant(), QVariant());
    doc(QStringLiteral("2026-01-03"), QStringLiteral("posted"), QVariant(), QVariant(), outside);
    doc(QStringLiteral("2026-02-01"), QStringLiteral("posted"), partner, QVariant(), QVariant());

    const ExchangeService service{*b.db, User};
    const QByteArray file = service.exportJson(QDate(2026, 1, 1), QDate(2026, 12, 31));
    QCOMPARE(file, QJsonDocument::fromJson(file).toJson(QJsonDocument::Indented));
    // Writing the same period twice gives the same bytes.
    QCOMPARE(service.exportJson(QDate(2026, 1, 1), QDate(2026, 12, 31)), file);
    const QJsonObject top = QJsonDocument::fromJson(file).object();
    // keys() returns the names sorted, so this checks which parts the file has and not their
    // places.
    QCOMPARE(top.keys(), (QStringList{"accounts", "company", "documents", "exported", "format", "items", "partners",
                                      "period", "version"}));
    QCOMPARE(top.value("version").toInt(), 1);
    QCOMPARE(top.value("period").toObject(), (QJsonObject{{"from", "2026-01-01"}, {"to", "2026-12-31"}}));
    // Accounts are written in full, whether or not a document of the period uses them.
    QCOMPARE(top.value("accounts").toArray().size(), b.count(QStringLiteral("SELECT COUNT(*) FROM accounts")));
    // Prices and rates are texts with a point and without trailing zeros: 120000000 becomes "120",
    // 12500000 "12.5" and 9000000 "9".
    QCOMPARE(top.value("items").toArray().at(0).toObject(),
             (QJsonObject{{"code", "С1"}, {"name", "Стол"}, {"kind", "goods"}, {"unit", "бр"}, {"sale_price", "120"},
                          {"purchase_price", "12.5"}, {"vat_rate", "9"}}));
    QCOMPARE(top.value("items").toArray().at(1).toObject().value("sale_price").toString(), QStringLiteral("-1.5"));
    // A price that is NULL is written as "0", so a reader cannot tell it from a price of nil.
    QCOMPARE(top.value("items").toArray().at(1).toObject().value("purchase_price").toString(), QStringLiteral("0"));
    QCOMPARE(top.value("items").toArray().at(1).toObject().value("vat_rate").toString(), QStringLiteral("20"));

    // The storno of January of a document of 2025, the February invoice and the March draft: the March document
    // and its storno stay out. The document of 2025 goes in 2025's file, reversed only after that year.
    const QJsonArray docs = top.value("documents").toArray();
    QCOMPARE(docs.size(), 3);
    QCOMPARE(docs.at(0).toObject().value("type").toString() + docs.at(0).toObject().value("date").toString(),
             QStringLiteral("СТ2026-01-03"));
    const QJsonArray year2025 = QJsonDocument::fromJson(service.exportJson(QDate(2025, 1, 1), QDate(2025, 12, 31)))
                                    .object()
                                    .value("documents")
                                    .toArray();
    // The file of 2025 still has the document, because its storno belongs to a later year; the
    // file of 2026 has the storno alone.
    QCOMPARE(year2025.size(), 1);
    QCOMPARE(year2025.at(0).toObject().value("id").toString(), QString::number(outside));
    const QJsonObject posted = docs.at(1).toObject();
    QCOMPARE(posted.value("date").toString(), QStringLiteral("2026-02-01"));
    QCOMPARE(posted.value("partner").toString(), QStringLiteral("Родопи \"Юг\" ООД\t\\"));
    QCOMPARE(posted.value("partner_eik").toString(), QStringLiteral("131234568"));
    QCOMPARE(posted.value("status").toString(), QStringLiteral("posted"));
    // Whole objects are compared, so an extra key would fail too. The line has no partner of its
    // own and leaves the three fields empty, although its document has one. The line end in the
    // note survives.
    QCOMPARE(posted.value("lines").toArray().at(0).toObject(),
             (QJsonObject{{"debit", "411"}, {"credit", "702"}, {"amount", amount}, {"note", "ред\n1"}, {"partner", ""},
                          {"partner_eik", ""}, {"partner_vat", ""}}));
    const QJsonObject draft = docs.at(2).toObject();
    // A draft has no number yet and is written with an empty one; it is exported nevertheless.
    QCOMPARE(draft.value("number").toString(), QString());
    // A free-text partner stands in the same field as the name of a card, and the empty EIK and
    // VAT number tell them apart.
    QCOMPARE(draft.value("partner").toString(), QStringLiteral("Случаен клиент"));
    QCOMPARE(draft.value("partner_eik").toString() + draft.value("partner_vat").toString(), QString());

    // A year without documents is no error: the list is empty, and the partners are still written.
    const QJsonObject empty = QJsonDocument::fromJson(service.exportJson(QDate(2027, 1, 1), QDate(2027, 12, 31))).object();
    QCOMPARE(empty.value("documents").toArray().size(), 0);
    QCOMPARE(empty.value("partners").toArray().size(), 1);
    QCOMPARE(ExchangeService::micros(20'000'000), QStringLiteral("20"));
    QCOMPARE(ExchangeService::micros(0), QStringLiteral("0"));
}

// What reading adds and how: parents before children, known records kept, invoices as memorial orders, automatically
// numbered types kept with the number in the basis.
void TestExchangeJson::reading()
{
    Books b;
    chart(b);
    // The id is kept to check that the statement is linked to this card.
    const qint64 rodopi = b.partner(QStringLiteral("Родопи ООД"), QStringLiteral("131234568"));
    // Read before the import, which offers another name for 702 and must not take it.
    const QString name702 = b.db->scalar(QStringLiteral("SELECT name FROM accounts WHERE code = '702'")).toString();
    // Two of the four are new. 4111 hangs on the known 411; 6999 names a parent that the company
    // lacks and comes in without one. 702 and 41 are known and skipped, so even the unknown kind
    // given for 702 does no harm.
    const QJsonArray accounts{
        QJsonObject{{"code", "4111"}, {"name", "Клиенти в страната"}, {"kind", "active"}, {"parent", "411"}},
        QJsonObject{{"code", "6999"}, {"name", "Без родител"}, {"kind", "expense"}, {"parent", "69"}},
        QJsonObject{{"code", "702"}, {"name", "Друго име"}, {"kind", "непознат"}},
        QJsonObject{{"code", "41"}, {"name", "Вземания"}, {"kind", "group"}},
    };
    // The first is known by its EIK despite the other name, so nothing is added for it. The second
    // is new: its name loses the extra blanks and the empty country becomes BG.
    const QJsonArray partners{
        QJsonObject{{"name", "Друго име ООД"}, {"eik", "131234568"}},
        QJsonObject{{"name", "Нов   клиент"}, {"vat", "BG204123454"}, {"country", ""}},
    };
    // The statement has its date in the form dd.mm.yyyy and a negative amount, the invoice an ISO
    // date and no partner, so one reading covers both forms.
    QJsonObject top = fileWith(
        QJsonArray{document("ФА", "12", QJsonArray{line("4111", "702", "120.00")}),
                   QJsonObject{{"type", "БИ"}, {"number", "15"}, {"date", "10.03.2026"}, {"basis", "Извлечение"},
                               {"partner", "Родопи ООД"}, {"partner_eik", "131234568"},
                               {"lines", QJsonArray{line("503", "4111", "-0.05")}}}},
        accounts, partners);
    // The version is accepted as a text as well as a number.
    top.insert("version", "1");
    // An item is read leniently: the kind "Service" with a capital comes in as goods here, an
    // empty unit as "бр" and the unreadable rate "x" as 20 %. A decimal comma is accepted in the
    // price.
    top.insert("items", QJsonArray{QJsonObject{{"code", "У1"}, {"name", "Монтаж"}, {"kind", "Service"}, {"unit", ""},
                                               {"sale_price", "30,5"}, {"vat_rate", "x"}}});
    // With the projects dimension set up, the expense account read may carry a project; the active one may not.
    const qint64 projects = b.db->exec(QStringLiteral("INSERT INTO dimensions (code, name) VALUES ('ПР', 'Проект')"))
                                .lastInsertId()
                                .toLongLong();
    // The setting holds the id of the dimension as text. The update on conflict covers a key that
    // is already there.
    b.db->exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('projects.dimension', ?) "
                              "ON CONFLICT (key) DO UPDATE SET value = excluded.value"),
               {QString::number(projects)});
    const qint64 audits = b.count(QStringLiteral("SELECT COUNT(*) FROM audit_log"));
    const ImportResult r = ExchangeService{*b.db, User}.importJson(json(top));
    QCOMPARE(r.error, QString());
    QCOMPARE(QList<int>({r.accounts, r.partners, r.items, r.documents}), QList<int>({2, 1, 1, 2}));
    // The new expense account 6999 gets the feature, not required. 4111 is active and gets none,
    // and the known accounts are left alone.
    QCOMPARE(rowsOf(*b.db, QStringLiteral("SELECT account_code, feature, required FROM account_features")),
             (QList<QStringList>{{"6999", QStringLiteral("dim:%1").arg(projects), "0"}}));
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT parent_code FROM accounts WHERE code = '4111'")).toString(), QStringLiteral("411"));
    QVERIFY(b.db->scalar(QStringLiteral("SELECT parent_code FROM accounts WHERE code = '6999'")).isNull());
    // A known account keeps the name it has in the company.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT name FROM accounts WHERE code = '702'")).toString(), name702);
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT country || '|' || vat_number FROM partners WHERE name = 'Нов клиент'")).toString(),
             QStringLiteral("BG|BG204123454"));
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT kind || '|' || unit || '|' || sale_price_micros || '|' || vat_rate_micros "
                                         "FROM stock_items WHERE code = 'У1'")).toString(),
             QStringLiteral("goods|бр|30500000|20000000"));
    // The invoice turns into a memorial order with its type and number before the basis. The
    // statement keeps its type and carries its old number behind the basis, as it will be numbered
    // anew on posting. The empty numbers show that neither took over the one of the file.
    QCOMPARE(rowsOf(*b.db, QStringLiteral("SELECT type_code, status, basis, doc_date, COALESCE(partner_id, 0), COALESCE(number, '') "
                                          "FROM documents ORDER BY id")),
             (QList<QStringList>{{"МО", "draft", "ФА 12: Продажба", "2026-03-10", "0", ""},
                                 {"БИ", "draft", "Извлечение (№ 15 в изходните данни)", "2026-03-10",
                                  QString::number(rodopi), ""}}));
    // The red line of the statement comes in turned round.
    QCOMPARE(rowsOf(*b.db, QStringLiteral("SELECT debit_code, credit_code, amount_cents FROM entries ORDER BY id")),
             (QList<QStringList>{{"4111", "702", "12000"}, {"4111", "503", "5"}}));
    // The record uses the singular where the count is 1: "1 контрагент", "1 стока или услуга".
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action = ?"),
                     {QStringLiteral("Импорт на данни за обмен: 2 сметки, 1 контрагент, 1 стока или услуга, 2 документа")}),
             1);
    // More records than before: the import's own is among them.
    QVERIFY(b.count(QStringLiteral("SELECT COUNT(*) FROM audit_log")) > audits);

    // The file names no document ids: a document is known by its text, the second of two alike as the second.
    const ImportResult again = ExchangeService{*b.db, User}.importJson(json(top));
    QCOMPARE(QList<int>({again.accounts, again.partners, again.items, again.documents, again.skipped}),
             QList<int>({0, 0, 0, 0, 2}));
    QJsonArray docs = top.value("documents").toArray();
    // A copy of the first document. One like it is already in the company, so the first of the two
    // is skipped and the second added.
    docs.append(docs.at(0));
    QJsonObject changed = docs.at(1).toObject();
    // Another basis makes it another document, although the number, the date and the lines are the
    // same.
    changed.insert("basis", "Извлечение 2");
    docs.append(changed);
    top.insert("documents", docs);
    const ImportResult more = ExchangeService{*b.db, User}.importJson(json(top));
    // Four documents in the file: two are known from the first reading, and the copy and the
    // changed statement are new.
    QCOMPARE(QList<int>({more.documents, more.skipped}), QList<int>({2, 2}));
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents")), 4);
    // A draft deleted since is lacking again.
    b.db->exec(QStringLiteral("DELETE FROM documents WHERE id = (SELECT MAX(id) FROM documents)"));
    // The one deleted is the last added, the statement with the changed basis. It is no longer
    // found, so the reading adds it again and skips the other three.
    QCOMPARE((ExchangeService{*b.db, User}.importJson(json(top)).documents), 1);

    // Only the format, after a byte-order mark: nothing to add, still one record of the import.
    const ImportResult bare = ExchangeService{*b.db, User}.importJson("\xEF\xBB\xBF" R"({"format": "orx-exchange"})");
    // Neither a version nor any list is given, and the file is still accepted: the format name
    // alone is enough.
    QCOMPARE(bare.error, QString());
    QCOMPARE(bare.accounts + bare.partners + bare.items + bare.documents, 0);
    // Nothing was skipped, so the record ends after the counts.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
             QStringLiteral("Импорт на данни за обмен: 0 сметки, 0 контрагента, 0 стоки и услуги, 0 документа"));
}

// A posted invoice names its partner as issued after the card's name and EIK changed, and the card it links to;
// a line names the card its balance is kept on. Read into a fresh company, the draft and its lines link to the
// card, which the file's partners carry as it is now.
void TestExchangeJson::issuedParties()
{
    Books b;
    chart(b);
    // Two cards, so that a line can be kept on another partner than its document's.
    const qint64 partner = b.partner(QStringLiteral("Родопи ООД"), QStringLiteral("131234568"));
    const qint64 other = b.partner(QStringLiteral("Изток ЕООД"), QStringLiteral("204123454"));
    b.db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, partner_id, basis) "
                              "VALUES ('ФА', 'sell', '2026-03-02', ?, 'Продажба')"),
               {partner});
    const qint64 invoice = b.db->scalar(QStringLiteral("SELECT MAX(id) FROM documents")).toLongLong();
    // The first line is kept on the partner of the invoice, the second on the other card.
    b.db->exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents, partner_id) "
                              "VALUES (?, 1, '411', '702', 12000, ?), (?, 2, '411', '702', 3000, ?)"),
               {invoice, partner, invoice, other});
    b.db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = '0000000007' WHERE id = ?"), {invoice});
    // The parties as they stood when the invoice was issued, kept by document. They are inserted
    // here by hand, as the invoice is posted by a plain UPDATE and not through the service.
    b.db->exec(QStringLiteral("INSERT INTO document_parties (document_id, company_name, company_eik, company_vat_number, "
                              "company_address, company_representative, partner_name, partner_eik, partner_vat_number, "
                              "partner_address, partner_city, partner_country, partner_email, language) "
                              "VALUES (?, 'Фирма', '', '', '', '', 'Родопи ООД', '131234568', 'BG131234568', '', '', 'BG', "
                              "'', 'bg')"),
               {invoice});
    // The card changes after the issue: a new name, a new EIK and no VAT number. From here on the
    // issued and the current data differ in all three fields.
    b.db->exec(QStringLiteral("UPDATE partners SET name = 'Родопи Холд ООД', eik = '175074752', vat_number = NULL "
                              "WHERE id = ?"),
               {partner});

    const QByteArray file = ExchangeService{*b.db, User}.exportJson(QDate(2026, 1, 1), QDate(2026, 12, 31));
    const QJsonObject doc = QJsonDocument::fromJson(file).object().value("documents").toArray().at(0).toObject();
    // These three fields come from the data kept with the document, not from the card.
    QCOMPARE(QStringList({doc.value("partner").toString(), doc.value("partner_eik").toString(),
                          doc.value("partner_vat").toString()}),
             QStringList({"Родопи ООД", "131234568", "BG131234568"}));
    // The card as it is now; a VAT number that is NULL is written as an empty text.
    QCOMPARE(QStringList({doc.value("card_name").toString(), doc.value("card_eik").toString(),
                          doc.value("card_vat").toString()}),
             QStringList({"Родопи Холд ООД", "175074752", ""}));
    // The id is written as a text, not as a number.
    QCOMPARE(doc.value("id").toString(), QString::number(invoice));
    const QJsonArray lines = doc.value("lines").toArray();
    // A line names the current card with the new EIK, even where the document's own fields show
    // the old one.
    QCOMPARE(lines.at(0).toObject().value("partner_eik").toString(), QStringLiteral("175074752"));
    QCOMPARE(lines.at(1).toObject().value("partner").toString(), QStringLiteral("Изток ЕООД"));

    TempCompany fresh;
    const ImportResult r = ExchangeService{*fresh.db, User}.importJson(file);
    QCOMPARE(r.error, QString());
    QCOMPARE(r.documents, 1);
    // The partner list of the file has the card just under its new EIK, so the link is found
    // through the card fields and not through the names on the invoice.
    QCOMPARE(rowsOf(*fresh.db, QStringLiteral("SELECT d.basis, p.eik FROM documents d JOIN partners p ON p.id = d.partner_id")),
             (QList<QStringList>{{"ФА 0000000007: Продажба", "175074752"}}));
    // Both lines keep their partners apart: 120,00 on the invoice's card and 30,00 on the other
    // one.
    QCOMPARE(rowsOf(*fresh.db, QStringLiteral("SELECT e.amount_cents, p.eik FROM entries e JOIN partners p "
                                             "ON p.id = e.partner_id ORDER BY e.line_no")),
             (QList<QStringList>{{"12000", "175074752"}, {"3000", "204123454"}}));
}

// An invoice credited whole and its credit note are documents of their own, both in the file; an invoice and its
// storno stay out. In the other company the two come in as orders that cancel each other.
void TestExchangeJson::wholeCreditNote()
{
    PostBooks b;
    DocumentService s = b.service();
    // The base is 10000 cents, and the VAT on top makes the second line of 20,00.
    const OpResult credited = s.save(PostBooks::single(QStringLiteral("ФА"), b.bgWithVat, QStringLiteral("702"), 10000), true);
    QCOMPARE(credited.error, QString());
    // Day and the dates two and three days later have to lie in March 2026, the period exported
    // below.
    const OpResult note = s.creditNote(credited.id, Day.addDays(2), QStringLiteral("Грешка във фактурата"));
    QCOMPARE(note.error, QString());
    // A second invoice, reversed by a storno instead of a credit note. Both it and its storno fall
    // in the period, so neither is expected in the list.
    const OpResult reversed = s.save(PostBooks::single(QStringLiteral("ФА"), b.bgPlain, QStringLiteral("702"), 5000), true);
    QCOMPARE(reversed.error, QString());
    QCOMPARE(s.storno(reversed.id, Day.addDays(3)).error, QString());

    const QByteArray file = ExchangeService{b.d(), User}.exportJson(QDate(2026, 3, 1), QDate(2026, 3, 31));
    QStringList listed;
    for (const QJsonValue &d : QJsonDocument::fromJson(file).object().value("documents").toArray()) {
        const QJsonObject o = d.toObject();
        QStringList amounts;
        for (const QJsonValue &l : o.value("lines").toArray())
            amounts << l.toObject().value("amount").toString();
        // One text for each document, with its amounts joined by "/", so that a single comparison
        // covers the order, the numbers and the signs.
        listed << QStringLiteral("%1 %2 %3 %4").arg(o.value("type").toString(), o.value("number").toString(),
                                                    o.value("partner").toString(), amounts.join(QLatin1Char('/')));
    }
    // 100,00 + 20,00 VAT and the note's red storno of both.
    QCOMPARE(listed, (QStringList{QStringLiteral("ФА %1 Алфа 100.00/20.00").arg(b.field(QStringLiteral("number"), credited.id)),
                                  QStringLiteral("КИ %1 Алфа -100.00/-20.00").arg(b.field(QStringLiteral("number"), note.id))}));

    TempCompany fresh;
    const ImportResult r = ExchangeService{*fresh.db, User}.importJson(file);
    QCOMPARE(r.error, QString());
    QCOMPARE(r.documents, 2);
    // Net of 411 over both drafts: 12000 from the invoice less 12000 from the note. The sum takes
    // the side of each entry into account, so it holds whether a negative amount keeps its sides
    // or comes in turned round.
    QCOMPARE(rowsOf(*fresh.db, QStringLiteral("SELECT SUM(CASE WHEN e.debit_code = '411' THEN e.amount_cents "
                                             "WHEN e.credit_code = '411' THEN -e.amount_cents END) FROM entries e")),
             (QList<QStringList>{{"0"}}));
}

void TestExchangeJson::reversedNextYear_data()
{
    QTest::addColumn<bool>("credited"); // the invoice credited whole on 20.11.2026, the note stornoed in 2027
    QTest::addColumn<bool>("reverse");  // stornoes booked by reverse entry rather than red
    QTest::addColumn<QDate>("stornoDay");
    QTest::addColumn<QStringList>("types2026");
    QTest::addColumn<QStringList>("types2027");
    QTest::addColumn<QStringList>("nets");

    // 1 000,00 + 200,00 VAT on 15.12.2026, stornoed 12.01.2027: 2026 carries the invoice, 2027 its storno.
    const QStringList stornoed{"2026 411 120000", "2026 4532 -20000", "2026 702 -100000",
                               "2027 411 -120000", "2027 4532 20000", "2027 702 100000"};
    // The columns after the day are the document types expected in each year's file, and then the
    // nets that yearNets() must give for both the source and the filled company.
    QTest::newRow("storno next year") << false << false << QDate(2027, 1, 12) << QStringList{"ФА"}
                                      << QStringList{"СТ"} << stornoed;
    // A red storno repeats the sides with a minus, a reverse entry swaps them with a plus. Either
    // way 411 moves by -120000, so the expected nets are the same list.
    QTest::newRow("storno next year, reverse entry") << false << true << QDate(2027, 1, 12) << QStringList{"ФА"}
                                                     << QStringList{"СТ"} << stornoed;
    // The same storno on 28.12.2026: both in 2026, neither goes, and no year moves.
    QTest::newRow("storno same year") << false << false << QDate(2026, 12, 28) << QStringList{} << QStringList{}
                                      << QStringList{};
    // Invoice 10.11.2026, its whole credit note 20.11.2026: 2026 nets to nothing; the note's storno of 15.01.2027
    // brings the invoice back in 2027.
    const QStringList restored{"2027 411 120000", "2027 4532 -20000", "2027 702 -100000"};
    // The invoice and the note both go in the file of 2026, the note too because its storno comes
    // later. That file adds up to nil, so no line for 2026 is expected.
    QTest::newRow("credit note stornoed next year") << true << false << QDate(2027, 1, 15) << QStringList{"ФА", "КИ"}
                                                    << QStringList{"СТ"} << restored;
    QTest::newRow("credit note stornoed next year, reverse entry")
        << true << true << QDate(2027, 1, 15) << QStringList{"ФА", "КИ"} << QStringList{"СТ"} << restored;
}

// A document reversed in a later year goes in its own year's file as it stood at that year's end, and the reversal
// in its year's: a company filled from both files has each year's books of the source.
void TestExchangeJson::reversedNextYear()
{
    QFETCH(bool, credited);
    QFETCH(bool, reverse);
    QFETCH(QDate, stornoDay);
    PostBooks b;
    // Set before anything is booked, as the way of reversing is read from the company's settings.
    setSetting(b.d(), QStringLiteral("storno_reverse"), reverse ? QStringLiteral("1") : QStringLiteral("0"));
    DocumentService s = b.service();
    // A base of 1 000,00, to which the posting adds 200,00 VAT.
    DocumentInput sale = PostBooks::single(QStringLiteral("ФА"), b.bgWithVat, QStringLiteral("702"), 100000);
    sale.date = credited ? QDate(2026, 11, 10) : QDate(2026, 12, 15);
    const OpResult invoice = s.save(sale, true);
    QCOMPARE(invoice.error, QString());
    // The document that the storno takes back: the invoice itself, or the credit note once one is
    // made below.
    qint64 reversed = invoice.id;
    if (credited) {
        const OpResult note = s.creditNote(invoice.id, QDate(2026, 11, 20), QStringLiteral("Грешка във фактурата"));
        QCOMPARE(note.error, QString());
        reversed = note.id;
    }
    QCOMPARE(s.storno(reversed, stornoDay).error, QString());

    const ExchangeService source{b.d(), User};
    // Gives the types in the order of the file, so the comparison also checks that the invoice
    // stands before its note.
    const auto typesIn = [](const QByteArray &file) {
        QStringList types;
        for (const QJsonValue &d : QJsonDocument::fromJson(file).object().value("documents").toArray())
            types << d.toObject().value("type").toString();
        return types;
    };
    // Both files are written after the storno is booked, so the file of 2026 has to leave a
    // reversal of 2027 out of account.
    const QByteArray file2026 = source.exportJson(QDate(2026, 1, 1), QDate(2026, 12, 31));
    const QByteArray file2027 = source.exportJson(QDate(2027, 1, 1), QDate(2027, 12, 31));
    QFETCH(QStringList, types2026);
    QFETCH(QStringList, types2027);
    QFETCH(QStringList, nets);
    QCOMPARE(typesIn(file2026), types2026);
    QCOMPARE(typesIn(file2027), types2027);
    // The source is checked against the figures worked out by hand first; the filled company is
    // then held to the same figures.
    QCOMPARE(yearNets(b.d()), nets);

    TempCompany fresh;
    const ExchangeService target{*fresh.db, User};
    // The files are read in the order of their years into the same company.
    for (const QByteArray &file : {file2026, file2027}) {
        const ImportResult r = target.importJson(file);
        QCOMPARE(r.error, QString());
    }
    // The documents are still drafts here, and yearNets() counts these too.
    QCOMPARE(yearNets(*fresh.db), nets);
    // The storno comes in as an order that names what it takes back.
    if (stornoDay.year() == 2027)
        QCOMPARE(rowsOf(*fresh.db, QStringLiteral("SELECT type_code, basis FROM documents WHERE doc_date = '%1'")
                                       .arg(stornoDay.toString(Qt::ISODate))),
                 (QList<QStringList>{{"МО", QStringLiteral("СТ %1: Сторно на %2 %1")
                                                .arg(b.field(QStringLiteral("number"), reversed),
                                                     credited ? QStringLiteral("КИ") : QStringLiteral("ФА"))}}));
}

void TestExchangeJson::refusals_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("error"); // the beginning of the refusal

    // A line that passes every check, for the rows where something else has to fail.
    const QJsonArray good{line("411", "702", "10.00")};
    QTest::newRow("not JSON") << QByteArray("format: orx") << "Файлът не е JSON: ";
    // Valid JSON, but not an object, so it is refused for its format and not as unreadable.
    QTest::newRow("an array") << QByteArray("[]")
                              << "Файлът не е във формата за обмен на „Orvexa“ (липсва \"format\": \"orx-exchange\").";
    // The place counts from 1: the unquoted x is the 51st character of the only line.
    QTest::newRow("a bad value in a document") << QByteArray(R"({"format": "orx-exchange", "documents": [{"type": x}]})")
                                               << "Файлът не е JSON: грешка на ред 1, знак 51.";
    QTest::newRow("another format") << json({{"format", "orx-export"}, {"version", 1}})
                                    << "Файлът не е във формата за обмен на „Orvexa“ (липсва \"format\": \"orx-exchange\").";
    // A higher version is refused before its content is read as if it were version 1.
    QTest::newRow("newer version") << json({{"format", "orx-exchange"}, {"version", 2}})
                                   << "Файлът е от по-нова версия на формата (2).";
    const QByteArray whole = json(fileWith(QJsonArray{document("МО", "", good)}));
    // Cut in the middle, the text is no longer valid JSON. Just the beginning of the refusal is
    // given, as the rest depends on where the cut falls.
    QTest::newRow("truncated") << whole.left(whole.size() / 2) << "Файлът не е JSON: ";
    // An account in neither file is named before the draft is written, on either side of the line.
    QTest::newRow("unknown debit account")
        << json(fileWith(QJsonArray{document("МО", "", QJsonArray{line("999", "702", "1.00")})}))
        << "Документ 1 (МО ): сметка 999 не е нито във файла, нито във фирмата.";
    // The first document is good, so the refusal has to name the second. The file brings a new
    // account 7098, which must not be taken for 7099.
    QTest::newRow("unknown credit account")
        << json(fileWith(QJsonArray{document("МО", "", good), document("ФА", "9", QJsonArray{line("411", "7099", "-1.00")})},
                         QJsonArray{QJsonObject{{"code", "7098"}, {"name", "Нова"}, {"kind", "income"}}}))
        << "Документ 2 (ФА 9): сметка 7099 не е нито във файла, нито във фирмата.";
    // Has an EIK of the right form but is neither in the file nor in the company, so there is no
    // card to link to.
    QJsonObject stranger = document("ФА", "3", good);
    stranger.insert("partner", "Непознат ООД");
    stranger.insert("partner_eik", "204123454");
    QTest::newRow("unknown partner") << json(fileWith(QJsonArray{stranger}))
                                     << "Документ 1 (ФА 3): контрагентът „Непознат ООД“ (204123454) не е нито във файла, нито във фирмата.";
    // Characters of the file that hide or break a text do not reach the refusal: a NUL and a direction mark.
    QJsonObject hidden = document("ФА", "3\u202E", good);
    // QStringLiteral keeps the NUL inside the text, while a plain char pointer would end there. In
    // the refusal it appears as a blank, as does the direction mark after the 3.
    hidden.insert("partner", QStringLiteral("Скрит\u0000ООД"));
    hidden.insert("partner_eik", "204123454");
    QTest::newRow("hidden characters in a name") << json(fileWith(QJsonArray{hidden}))
                                                 << "Документ 1 (ФА 3 ): контрагентът „Скрит ООД“ (204123454) не е нито "
                                                    "във файла, нито във фирмата.";
    // The partner named on the invoice is in the company, but the card name is not. The card
    // decides, so the document is refused.
    QJsonObject unknownCard = document("ФА", "4", good);
    unknownCard.insert("partner", "Родопи ООД");
    unknownCard.insert("partner_eik", "131234568");
    unknownCard.insert("card_name", "Родопи Холд ООД");
    QTest::newRow("unknown card") << json(fileWith(QJsonArray{unknownCard}))
                                  << "Документ 1 (ФА 4): контрагентът „Родопи Холд ООД“ не е нито във файла, нито във фирмата.";
    // Stands second in its document, after a line without a partner, so the refusal names "статия
    // 2". With no EIK given, the brackets show the VAT number.
    QJsonObject strangerLine = line("503", "411", "5.00");
    strangerLine.insert("partner", "Непознат ООД");
    strangerLine.insert("partner_vat", "BG204123454");
    QTest::newRow("unknown partner of a line")
        << json(fileWith(QJsonArray{document("БИ", "2", QJsonArray{good.at(0), strangerLine})}))
        << "Документ 1 (БИ 2), статия 2: контрагентът „Непознат ООД“ (BG204123454) не е нито във файла, нито във фирмата.";
    // Two documents with the same id are refused, whereas two alike without ids count as two
    // documents, as reading() shows.
    QJsonObject once = document("МО", "", good);
    once.insert("id", "17");
    QTest::newRow("one id twice") << json(fileWith(QJsonArray{once, once}))
                                  << "Документ 2 (МО ): същият документ е във файла повече от веднъж.";
    QTest::newRow("no such type") << json(fileWith(QJsonArray{document("ЖЖ", "1", good)}))
                                  << "Документ 1 (ЖЖ 1): няма вид документ „ЖЖ“.";
    // The amount has to be a text; the bare number 10 reads as an empty one, which is what the
    // quotation marks show.
    QTest::newRow("amount as a number") << json(fileWith(QJsonArray{document("МО", "", QJsonArray{line("411", "702", 10)})}))
                                        << "Документ 1 (МО ): невалидна сума „“.";
    QTest::newRow("no lines") << json(fileWith(QJsonArray{document("МО", "", {})})) << "Документ 1 (МО ): няма статии.";
    QJsonObject undated = document("МО", "", good);
    // Has the form of a date, but February has no 31st day.
    undated.insert("date", "31.02.2026");
    QTest::newRow("bad date") << json(fileWith(QJsonArray{undated})) << "Документ 1 (МО ): невалидна дата.";
    // The last document fails: the accounts, partner and the first draft of the file go too.
    QTest::newRow("last document fails")
        << json(fileWith(QJsonArray{document("МО", "", good), document("МО", "", QJsonArray{line("411", "702", "1,234")})},
                         QJsonArray{QJsonObject{{"code", "4119"}, {"name", "Нова"}, {"kind", "active"}, {"parent", "411"}}},
                         QJsonArray{QJsonObject{{"name", "Нов ООД"}}}))
        << "Документ 2 (МО ): невалидна сума „1,234“.";
    // The kind is a known one; the missing name causes the refusal. One message covers both cases
    // and quotes the kind in either.
    QTest::newRow("new account without a name")
        << json(fileWith({}, QJsonArray{QJsonObject{{"code", "4119"}, {"kind", "active"}}}))
        << "Сметка 4119 е без наименование или с непознат вид „active“.";
    // A hundred thousand opening brackets: the nesting is refused with a message of its own, not
    // the one for text that is not JSON.
    QTest::newRow("deep nesting") << QByteArray(100000, '[') << "Файлът не е във формата за обмен: влагането";
    // Builds one string value of 200 · 1024 · 1024 = 209715200 letters by hand; the last piece
    // closes the text, the account, the list and the object. The file is well formed, and the
    // length of the text alone is the reason to refuse it.
    QByteArray huge = R"({"format": "orx-exchange", "accounts": [{"code": ")";
    huge.append(200 * 1024 * 1024, 'A');
    huge.append(R"("}]})");
    QTest::newRow("200 MB text") << huge << "Файлът не е във формата за обмен: съдържа текст";
}

// A refused file leaves the company file byte for byte as it was.
void TestExchangeJson::refusals()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, error);
    // A new company for each row, so a refusal cannot profit from what an earlier one left.
    Books b;
    chart(b);
    // The row with the unknown card relies on this partner: its invoice names a known partner, and
    // just the card is missing.
    b.partner(QStringLiteral("Родопи ООД"), QStringLiteral("131234568"));
    const QString before = snapshot(*b.db);
    // The snapshot compares the content of the tables, the bytes the file on disk. The second is
    // stricter, as it also shows writes that leave the content the same.
    const QByteArray bytes = bytesOf(b.path());
    const ImportResult r = ExchangeService{*b.db, User}.importJson(file);
    // The column holds the beginning of the message, so an exact comparison would fail. The whole
    // message is printed on a mismatch.
    QVERIFY2(r.error.startsWith(error), qPrintable(r.error));
    // Even the row that fails at its last document reports nothing as added.
    QCOMPARE(QList<int>({r.accounts, r.partners, r.items, r.documents}), QList<int>({0, 0, 0, 0}));
    QCOMPARE(snapshot(*b.db), before);
    QCOMPARE(bytesOf(b.path()), bytes);
}

// A company reading its own file back would take each document again as a new draft (a sale's 411, 702 and 4532
// twice once posted): the file is refused by its EIK or VAT number, and a file of another company is read.
void TestExchangeJson::ownFile_data()
{
    QTest::addColumn<QString>("eik");
    QTest::addColumn<QString>("vat");
    QTest::addColumn<QString>("error"); // empty: read
    // The place marker is filled in by each row with the number that gave the company away.
    const QString own = QStringLiteral("Файлът е записан от тази фирма (%1): документите му вече са в нея и не се "
                                       "въвеждат отново.");
    // The EIK alone is enough; the VAT number of the file is empty.
    QTest::newRow("same EIK") << "175074752" << "" << own.arg("175074752");
    // The number is compared without blanks and in capital letters, and the message shows it in
    // that form.
    QTest::newRow("same VAT number, spaced") << "" << "bg 175074752" << own.arg("BG175074752");
    QTest::newRow("another company") << "131234568" << "BG131234568" << "";
}

void TestExchangeJson::ownFile()
{
    QFETCH(QString, eik);
    QFETCH(QString, vat);
    QFETCH(QString, error);
    Books b;
    chart(b);
    // The company's own data, against which the file's company is compared.
    b.db->exec(QStringLiteral("INSERT INTO company (id, name, eik, vat_number) "
                              "VALUES (1, 'Фирма', '175074752', 'BG175074752')"));
    QJsonObject top = fileWith(QJsonArray{document("МО", "", QJsonArray{line("411", "702", "10.00")})});
    // The name is the same in all three rows, also in the one that is read, so the name does not
    // decide.
    top.insert("company", QJsonObject{{"eik", eik}, {"name", "Фирма"}, {"vat", vat}});
    const QString before = snapshot(*b.db);
    const ImportResult r = ExchangeService{*b.db, User}.importJson(json(top));
    QCOMPARE(r.error, error);
    if (error.isEmpty()) {
        // The document of the other company is added, which shows that the check on the company
        // lets the file through.
        QCOMPARE(r.documents, 1);
    } else {
        QCOMPARE(r.documents, 0);
        // The own file is refused before anything is written.
        QCOMPARE(snapshot(*b.db), before);
    }
}

// Runs the tests without a GUI application object. The .moc include below supplies the code for
// the Q_OBJECT class, which is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestExchangeJson)
#include "tst_exchangejson.moc"
