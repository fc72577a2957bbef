/*
 * Checks documents from their plain values up to their storage in a company database. The first
 * tests need no database: they cover kinds, references, totals, titles, dates and the SQL
 * conditions built from type codes. The later ones each fill a Books company, write drafts through
 * a DocumentRepository and compare what it loads, or what raw SQL finds in the tables, with what
 * was given. They also fix which changes are refused once a document is posted or its month is
 * closed. Each test builds its own Books, so no rows pass from one test to another.
 */
#include "core/doctypes.h"
#include "core/document.h"
#include "core/documentrepository.h"
#include "core/ledgersets.h"
#include "core/stocksets.h"
#include "testsupport.h"

using namespace tuvel;
using tuvel::test::errorOf;

namespace {

// A company with a small chart, one partner, one dimension with two values and one stock item.
struct Books : test::TempCompany {
    // The ids are filled by the constructor; zero is what a document or line holds when it refers
    // to no record.
    qint64 partner = 0;
    qint64 dimension = 0;
    qint64 valueA = 0;
    qint64 valueB = 0;
    qint64 item = 0;

    // The inserts run in a fixed order, and stagedDraftsAsSavedAlone relies on it: it uses the ids
    // of one company in documents that are also written to a second one.
    Books()
    {
        const Database &d = *db;
        // The codes and kinds are UTF-8 literals converted on binding. Account 4 is a group, the
        // others are accounts that entries can name.
        for (const auto &[code, kind] : std::initializer_list<std::pair<const char *, const char *>>{
                 {"4", "group"}, {"304", "active"}, {"411", "active"}, {"4532", "passive"},
                 {"501", "active"}, {"702", "income"}}) {
            d.exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES (?, ?, ?)"),
                   {QString::fromUtf8(code), QStringLiteral("Сметка ") + QString::fromUtf8(code),
                    QString::fromUtf8(kind)});
        }
        partner = d.exec(QStringLiteral("INSERT INTO partners (name) VALUES ('Алфа ООД')")).lastInsertId().toLongLong();
        dimension = d.exec(QStringLiteral("INSERT INTO dimensions (code, name) VALUES ('CC', 'Център')"))
                        .lastInsertId()
                        .toLongLong();
        valueA = d.exec(QStringLiteral("INSERT INTO dimension_values (dimension_id, code, name) VALUES (?, 'A', 'А')"),
                        {dimension})
                     .lastInsertId()
                     .toLongLong();
        valueB = d.exec(QStringLiteral("INSERT INTO dimension_values (dimension_id, code, name) VALUES (?, 'B', 'Б')"),
                        {dimension})
                     .lastInsertId()
                     .toLongLong();
        item = d.exec(QStringLiteral("INSERT INTO stock_items (code, name) VALUES ('S1', 'Стока')"))
                   .lastInsertId()
                   .toLongLong();
    }

    // Built anew on each call over the same database, so a repository obtained earlier sees the
    // same rows.
    DocumentRepository repo() const { return DocumentRepository(*db); }

    // Reads one value straight from the tables, past the repository, to check how something is
    // stored and not just how it loads. The query must have exactly one placeholder, for the id.
    QVariant column(const QString &sql, qint64 id) const { return db->scalar(sql, {id}); }
};

EntryLine line(const char *debit, const char *credit, qint64 cents)
{
    EntryLine l;
    l.debit = QString::fromUtf8(debit);
    l.credit = QString::fromUtf8(credit);
    l.amount = Money{cents};
    return l;
}

// A minimal memorial order that is not yet stored: no id, number or partner, and one line of
// 120.00. Tests change the copy they receive, so a field that a test does not set has the value
// given here or the default.
Document draft(const QDate &date = QDate(2025, 3, 10))
{
    Document d;
    d.typeCode = QStringLiteral("МО");
    d.kind = DocKind::Order;
    d.date = date;
    d.basis = QStringLiteral("Начисляване");
    d.lines = {line("411", "702", 12000)};
    return d;
}

} // namespace

class TestDocuments : public QObject {
    Q_OBJECT

private slots:
    void kindKeys()
    {
        // Each of the eight values must survive the trip to its key and back, so a kind added
        // without a key, or two kinds sharing one, would fail here.
        for (int v = 0; v <= 7; ++v) {
            const auto kind = DocKind(v);
            QCOMPARE(docKindFromKey(docKindKey(kind)), std::optional<DocKind>(kind));
        }
        QCOMPARE(docKindKey(DocKind::Vop), QStringLiteral("vop"));
        // Values just outside the range on both sides give an empty key instead of reading past
        // the table.
        QCOMPARE(docKindKey(DocKind(8)), QString());
        QCOMPARE(docKindKey(DocKind(-1)), QString());
        // Keys are matched exactly, with no trimming and no change of case. The word storno is the
        // kind of a document type, as documentTypes shows, but not a DocKind.
        for (const char *bad : {"Sell", " sell", "storno", ""})
            QVERIFY(!docKindFromKey(QString::fromUtf8(bad)));
        QVERIFY(isInvoiceKind(DocKind::Sell) && isInvoiceKind(DocKind::Buy) && isInvoiceKind(DocKind::Vop));
        QVERIFY(!isInvoiceKind(DocKind::Bank) && !isInvoiceKind(DocKind::Order));
    }

    void reference_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("expected");
        QTest::newRow("leading zeros") << "042" << "ФА 42";
        // Stripping stops before the last character: 000 becomes 0, so a number made of zeros does
        // not vanish.
        QTest::newRow("zeros only") << "000" << "ФА 0";
        QTest::newRow("single zero") << "0" << "ФА 0";
        QTest::newRow("letters after") << "007A" << "ФА 7A";
        // Just the zeros at the front go; those after another character are part of the number.
        QTest::newRow("zeros inside") << "A-007" << "ФА A-007";
        QTest::newRow("padded") << "0000000042" << "ФА 42";
        // Without a number the reference is the bare type code, with no space after it.
        QTest::newRow("empty") << "" << "ФА";
    }

    void reference()
    {
        QFETCH(QString, number);
        QFETCH(QString, expected);
        Document d;
        d.typeCode = QStringLiteral("ФА");
        d.number = number;
        QCOMPARE(d.reference(), expected);
    }

    void totals()
    {
        Document d;
        // A document with no lines and no VAT data totals zero.
        QCOMPARE(d.total(), Money{});
        d.lines = {line("411", "702", 1000), line("411", "4532", 200)};
        QCOMPARE(d.linesTotal(), Money{1200});
        // With no VAT base the total is the sum of the lines, 1000 + 200 = 1200.
        QCOMPARE(d.total(), Money{1200});

        // Once a VAT base is set it takes the place of the lines, whose sum is still 1200.
        d.vatBase = Money{10000};
        QCOMPARE(d.total(), Money{10000}); // no VAT amount
        d.vatAmount = Money{2000};
        d.kind = DocKind::Sell;
        QCOMPARE(d.total(), Money{12000});
        // For a vop document the VAT is left out of the total, so the same figures give 10000
        // where a sale gives 10000 + 2000 = 12000.
        d.kind = DocKind::Vop;
        QCOMPARE(d.total(), Money{10000});

        d.extras.fxBase = Money{500};
        d.extras.fxVat = Money{100};
        // Foreign amounts count only when a foreign currency is named; with none, or with EUR, the
        // foreign total stays zero although its parts are set.
        QCOMPARE(d.fxTotal(), Money{});
        d.extras.currency = QStringLiteral("EUR");
        QCOMPARE(d.fxTotal(), Money{});
        QVERIFY(!d.extras.inCurrency());
        // The comparison with EUR is case-sensitive, so the lower-case spelling counts as another
        // currency.
        d.extras.currency = QStringLiteral("eur");
        QVERIFY(d.extras.inCurrency());
        QCOMPARE(d.fxTotal(), Money{500}); // vop: base alone
        d.kind = DocKind::Sell;
        d.extras.currency = QStringLiteral("USD");
        // A sale adds the foreign VAT to the base, 500 + 100 = 600, the same split by kind as in
        // total.
        QCOMPARE(d.fxTotal(), Money{600});
    }

    void titlesAndDates()
    {
        QCOMPARE(documentTitle(QStringLiteral("ФП")), QStringLiteral("Фактура"));
        QCOMPARE(documentTitle(QStringLiteral("ПР")), QStringLiteral("Протокол по чл. 117"));
        QCOMPARE(documentTitle(QStringLiteral("ДИ")), QStringLiteral("Дебитно известие"));
        // A type code without a title of its own is returned unchanged, so a caller always has
        // something to show.
        QCOMPARE(documentTitle(QStringLiteral("ПС")), QStringLiteral("ПС"));
        QCOMPARE(documentTitle(QString()), QString());

        // An invalid date gives an empty text, not a row of zeros.
        QCOMPARE(isoDate(QDate()), QString());
        QCOMPARE(isoDate(QDate(2025, 2, 3)), QStringLiteral("2025-02-03"));
        QCOMPARE(isoDate(QDate(987, 11, 30)), QStringLiteral("0987-11-30"));
        QCOMPARE(isoDate(QDate(9999, 12, 31)), QStringLiteral("9999-12-31"));
        // Ordinary dates and years outside the four-digit range must agree with Qt's own
        // formatting, which serves here as the reference.
        for (const QDate &d : {QDate(1, 1, 1), QDate(2024, 2, 29), QDate(10000, 1, 1), QDate(-5, 6, 7)})
            QCOMPARE(isoDate(d), d.toString(QStringLiteral("yyyy-MM-dd")));
        // Reading is strict: the order year-month-day, digits throughout and a day that exists.
        // Year 0000 is refused as well, because QDate has no year zero.
        QCOMPARE(fromIsoDate(QStringLiteral("2025-12-31")), QDate(2025, 12, 31));
        for (const char *bad : {"", "31.12.2025", "2025-02-30", "2025-13-01", "2025-1a-01", "0000-01-01"})
            QVERIFY2(!fromIsoDate(QString::fromUtf8(bad)).isValid(), bad);
    }

    // The conditions on a closed set's column, with or without the table's alias, the code written in.
    void codeConditions_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("expected");
        // Neither the closing entry nor its storno.
        QTest::newRow("not the closing entry")
            << doctype::notClosing(QStringLiteral("l"))
            << "NOT (l.type_code = 'ПС' OR (l.type_code = 'СТ' AND l.document_id IN (SELECT cs.id FROM documents cs "
               "JOIN documents cc ON cc.id = cs.storno_of WHERE cc.type_code = 'ПС')))";
        QTest::newRow("not the closing entry, bare")
            << doctype::notClosing()
            << "NOT (type_code = 'ПС' OR (type_code = 'СТ' AND document_id IN (SELECT cs.id FROM documents cs "
               "JOIN documents cc ON cc.id = cs.storno_of WHERE cc.type_code = 'ПС')))";
        QTest::newRow("the drafts' index") << docstatus::draftsIndexed(QStringLiteral("d")) << "d.status IS 'draft'";
        QTest::newRow("not a group") << acckind::notGroup() << "kind <> 'group'";
        QTest::newRow("a production entry's kind") << prodentry::kindIs(prodentry::Material, QStringLiteral("e"))
                                                   << "e.kind = 'material'";
        // The word transfer has eight letters, so comparing the first eight characters rules out
        // each kind that starts with it, whatever follows.
        QTest::newRow("no half of a transfer") << stockmove::notTransfer(QStringLiteral("m"))
                                               << "substr(m.kind, 1, 8) <> 'transfer'";
        QTest::newRow("no half of a transfer, bare") << stockmove::notTransfer() << "substr(kind, 1, 8) <> 'transfer'";
    }

    void codeConditions()
    {
        QFETCH(QString, condition);
        QFETCH(QString, expected);
        // The whole text is compared, so a change in spacing or brackets fails too. The outer
        // brackets after NOT matter: without them it would negate just the first half of the OR.
        QCOMPARE(condition, expected);
    }

    void draftRoundTrip()
    {
        Books b;
        Document d = draft();
        d.typeCode = QStringLiteral("ФА");
        d.kind = DocKind::Sell;
        d.partnerId = b.partner;
        d.dueDate = QDate(2025, 4, 9);
        d.vatBase = Money{10000};
        d.vatAmount = Money{2000};
        // Decimals are held in millionths, so 20'000'000 is a rate of 20, and 20 percent of the
        // base of 10000 cents is the 2000 above.
        d.vatRate = Decimal{20'000'000};
        EntryLine first = line("411", "702", 10000);
        // The second of the two values is used, so a loader that took the first value of the
        // dimension would be noticed.
        first.dims = {{b.dimension, b.valueB}};
        first.quantity = Decimal{2'500'000};
        first.unit = QStringLiteral("бр");
        first.itemId = b.item;
        first.note = QStringLiteral("Стоки");
        EntryLine second = line("411", "4532", 2000);
        second.currency = QStringLiteral("USD");
        // The foreign amounts follow the rate of 1.08: 2000 cents become 2160, and the base of
        // 10000 becomes 10800.
        second.fxAmount = Money{2160};
        second.fxRate = Decimal{1'080'000};
        d.lines = {first, second};

        DocLine goods;
        goods.itemId = b.item;
        goods.description = QStringLiteral("Стока");
        goods.quantity = Decimal{2'500'000};
        goods.unit = QStringLiteral("бр");
        goods.price = Decimal{40'000'000};
        goods.discount = Decimal{5'000'000};
        goods.dealCode = QStringLiteral("20");
        goods.account = QStringLiteral("702");
        goods.base = Money{10000};
        goods.vat = Money{2000};
        goods.fxBase = Money{10800};
        goods.fxVat = Money{2160};
        // Item, quantity, price and amounts are left unset, so this line shows that defaults also
        // come back as defaults and not as something derived from the line before.
        DocLine service;
        service.description = QStringLiteral("Услуга");
        service.dealCode = QStringLiteral("20");
        service.account = QStringLiteral("702");
        d.docLines = {goods, service};

        d.extras.taxEventDate = QDate(2025, 3, 9);
        d.extras.vatBasis = QStringLiteral("чл. 21");
        d.extras.noteReason = QStringLiteral("Отстъпка");
        d.extras.place = QStringLiteral("София");
        d.extras.paymentMethod = QStringLiteral("по банков път");
        d.extras.composer = QStringLiteral("Иван");
        d.extras.recipient = QStringLiteral("Петър");
        d.extras.currency = QStringLiteral("USD");
        d.extras.fxRate = Decimal{1'080'000};
        d.extras.fxBase = Money{10800};
        d.extras.fxVat = Money{2160};
        d.extras.cashVat = true;

        const DocumentRepository repo = b.repo();
        Transaction tx(*b.db);
        // The draft goes first because the other two calls need its id. The shared transaction
        // makes header, goods lines and requisites appear together or, if one call throws, not at
        // all.
        const qint64 id = repo.insertDraft(d);
        repo.replaceDocLines(id, d.docLines);
        repo.saveExtras(id, d.extras);
        tx.commit();

        const std::optional<Document> loaded = repo.load(id);
        QVERIFY(loaded);
        Document expected = d;
        // What loading adds to the given document: its id, the partner's name looked up by id, and
        // a partner on each line.
        expected.id = id;
        expected.partnerName = QStringLiteral("Алфа ООД");
        expected.lines[1].partnerId = b.partner; // a line without partner takes the document's
        expected.lines[0].partnerId = b.partner;
        QCOMPARE(loaded->lines, expected.lines);
        QCOMPARE(loaded->docLines, expected.docLines);
        QCOMPARE(loaded->extras, expected.extras);
        // The separate comparisons above point to the part that differs; this one covers the
        // remaining header fields.
        QVERIFY(*loaded == expected);

        // The journal list reads the same header and lines, without goods lines and requisites.
        const QList<Document> listed = repo.list(QDate(), QDate());
        QCOMPARE(listed.size(), 1);
        Document header = expected;
        header.docLines.clear();
        header.extras = DocExtras();
        QVERIFY(listed.first() == header);
    }

    void bindingConventions()
    {
        Books b;
        const DocumentRepository repo = b.repo();

        Document labelled = draft();
        // A name without a partner id: it is kept as a label on the document, and the partner
        // column stays NULL.
        labelled.partnerName = QStringLiteral("Клиент без досие");
        EntryLine bare = line("501", "702", 500);
        // A zero quantity counts as no quantity, and its unit is dropped with it, so both columns
        // must be NULL.
        bare.quantity = Decimal{0};
        bare.unit = QStringLiteral("бр");
        EntryLine fx = line("501", "702", 700);
        // Here just the currency is given. The amount is then stored as 0 and not as NULL, while
        // the missing rate is NULL, which gives the expected 0/null/USD.
        fx.currency = QStringLiteral("USD");
        labelled.lines = {bare, fx};
        const qint64 a = repo.insertDraft(labelled);
        QCOMPARE(b.column(QStringLiteral("SELECT partner_label FROM documents WHERE id = ?"), a).toString(),
                 labelled.partnerName);
        QVERIFY(b.column(QStringLiteral("SELECT partner_id FROM documents WHERE id = ?"), a).isNull());
        QCOMPARE(b.column(QStringLiteral("SELECT COUNT(*) FROM entries WHERE document_id = ? AND partner_id IS NULL "
                                         "AND quantity_micros IS NULL AND unit IS NULL"),
                          a)
                     .toInt(),
                 2);
        QCOMPARE(b.column(QStringLiteral("SELECT fx_amount_cents || '/' || COALESCE(fx_rate_micros, 'null') || '/' "
                                         "|| currency FROM entries WHERE document_id = ? AND line_no = 2"),
                          a)
                     .toString(),
                 QStringLiteral("0/null/USD"));
        QCOMPARE(repo.load(a)->partnerName, labelled.partnerName);

        // The copy still carries the label, but with a partner id the label is not stored, and
        // both lines receive the document's partner.
        Document withPartner = labelled;
        withPartner.partnerId = b.partner;
        const qint64 p = repo.insertDraft(withPartner);
        QVERIFY(b.column(QStringLiteral("SELECT partner_label FROM documents WHERE id = ?"), p).isNull());
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM entries WHERE document_id = ? AND partner_id = ?"),
                              {p, b.partner})
                     .toInt(),
                 2);
        // Renaming the partner shows in a document saved earlier, since the name is read from the
        // partner's record at loading.
        b.db->exec(QStringLiteral("UPDATE partners SET name = 'Алфа АД' WHERE id = ?"), {b.partner});
        QCOMPARE(repo.load(p)->partnerName, QStringLiteral("Алфа АД"));

        DocExtras euro;
        // For EUR the currency, rate, base and VAT columns are all cleared even though a base and
        // a rate were given. Together with the blank VAT basis that makes the five NULLs summed
        // below, each IS NULL counting as 1.
        euro.currency = QStringLiteral("EUR");
        euro.fxBase = Money{100};
        euro.fxRate = Decimal{1'000'000};
        euro.vatBasis = QStringLiteral("   ");
        // Surrounding blanks are removed on saving, and a text of blanks alone is stored as NULL.
        euro.place = QStringLiteral("  София ");
        repo.saveExtras(a, euro);
        QCOMPARE(b.column(QStringLiteral("SELECT (currency IS NULL) + (fx_rate_micros IS NULL) + "
                                         "(fx_base_cents IS NULL) + (fx_vat_cents IS NULL) + (vat_basis IS NULL) "
                                         "FROM documents WHERE id = ?"),
                          a)
                     .toInt(),
                 5);
        QCOMPARE(repo.loadExtras(a).place, QStringLiteral("София"));
        // An id without a document gives default requisites, not an error.
        QCOMPARE(repo.loadExtras(424242), DocExtras());

        DocLine odd;
        odd.dealCode = QStringLiteral("20");
        odd.account = QStringLiteral("702");
        // The two foreign amounts are stored as a pair: if either is set both are written, giving
        // 0:5, and if both are zero both are NULL.
        odd.fxVat = Money{5};
        DocLine plain = odd;
        plain.fxVat = Money{};
        repo.replaceDocLines(a, {odd, plain});
        QCOMPARE(b.column(QStringLiteral("SELECT group_concat(COALESCE(fx_base_cents, 'null') || ':' || "
                                         "COALESCE(fx_vat_cents, 'null'), ' ') FROM document_lines "
                                         "WHERE document_id = ? ORDER BY line_no"),
                          a)
                     .toString(),
                 QStringLiteral("0:5 null:null"));
    }

    // Drafts staged and written at once read as the same drafts saved one by one, whichever columns the file's
    // drafts leave at their defaults (and so are not staged); each has its record.
    void stagedDraftsAsSavedAlone_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("bare lines") << "";
        QTest::newRow("a note on one line") << "note";
        QTest::newRow("a partner on one line") << "line partner";
        QTest::newRow("a document's partner") << "partner";
        QTest::newRow("a due date") << "due";
        QTest::newRow("quantities and a currency") << "quantity";
    }

    void stagedDraftsAsSavedAlone()
    {
        QFETCH(QString, change);
        Books alone;
        Books staged;
        QList<Document> docs = {draft(), draft(QDate(2025, 3, 11))};
        docs[1].typeCode = QStringLiteral("БИ");
        docs[1].kind = DocKind::Bank;
        docs[1].basis = QString();
        docs[1].partnerName = QStringLiteral("Клиент без досие");
        docs[1].lines = {line("501", "411", 700), line("501", "702", 1)};
        // The references point into the list, so the changes below reach the documents that both
        // companies receive. The list must not be resized while they are in use.
        Document &changed = docs[1];
        EntryLine &last = changed.lines[1];
        if (change == QLatin1String("note")) {
            last.note = QStringLiteral("аванс");
        } else if (change == QLatin1String("line partner")) {
            // This id has to be valid in the other company too; it is, because both were filled by
            // the same inserts in the same order.
            last.partnerId = staged.partner;
        } else if (change == QLatin1String("partner")) {
            changed.partnerId = staged.partner;
        } else if (change == QLatin1String("due")) {
            changed.dueDate = QDate(2025, 4, 10);
        } else if (change == QLatin1String("quantity")) {
            last.quantity = Decimal{2'500'000};
            last.unit = QStringLiteral("бр");
            last.itemId = staged.item;
            // The currency goes on the first line and the quantity on the last, so each line
            // leaves unset what the other one has. At 1.08 the 700 cents are 756.
            changed.lines[0].currency = QStringLiteral("USD");
            changed.lines[0].fxAmount = Money{756};
            changed.lines[0].fxRate = Decimal{1'080'000};
        }
        const QString user = QStringLiteral("Мария");
        {
            Transaction tx(*alone.db);
            // The stamp passes the user that writeStagedDrafts receives directly, otherwise the
            // created_by columns compared below would differ.
            DraftStamp stamp;
            stamp.createdBy = user;
            for (const Document &doc : docs)
                alone.repo().insertDraft(doc, std::nullopt, stamp);
            tx.commit();
        }
        const DocumentRepository repo = staged.repo();
        // The steps have an order: stage, write inside a transaction, then clear. The texts are
        // paired with the drafts by position and become the actions in the audit log.
        repo.stageLineDrafts(docs, {QStringLiteral("Записана чернова МО"), QStringLiteral("Записана чернова БИ")});
        QList<qint64> ids;
        {
            Transaction tx(*staged.db);
            ids = repo.writeStagedDrafts(user);
            tx.commit();
        }
        repo.clearStagedDrafts();
        // The ids come back in the order of the staged drafts. They start at 1 because Books
        // inserts no documents.
        QCOMPARE(ids, (QList<qint64>{1, 2}));

        // Prints each entry with its header as one row of text. With quote a NULL, a zero and an
        // empty string look different, and a NULL cannot turn the whole concatenation into NULL.
        const auto rows = [](const Database &db) {
            return db.scalar(QStringLiteral(
                                 "SELECT group_concat(row, char(10)) FROM (SELECT d.id || ' ' || quote(d.type_code) || "
                                 "quote(d.kind) || quote(d.doc_date) || quote(d.partner_id) || quote(d.partner_label) || "
                                 "quote(d.basis) || quote(d.status) || quote(d.due_date) || quote(d.created_by) || ': ' "
                                 "|| quote(e.line_no) || quote(e.debit_code) || quote(e.credit_code) || "
                                 "quote(e.amount_cents) || quote(e.note) || quote(e.partner_id) || "
                                 "quote(e.quantity_micros) || quote(e.unit) || quote(e.currency) || "
                                 "quote(e.fx_amount_cents) || quote(e.fx_rate_micros) || quote(e.item_id) || "
                                 "quote(e.employee_id) AS row FROM documents d JOIN entries e ON e.document_id = d.id "
                                 "ORDER BY d.id, e.line_no)"))
                .toString();
        };
        QCOMPARE(rows(*staged.db), rows(*alone.db));
        QCOMPARE(staged.db->scalar(QStringLiteral("SELECT group_concat(user_name || ' ' || action || ' ' || entity_id, "
                                                  "'; ') FROM (SELECT * FROM audit_log WHERE entity = 'document' "
                                                  "ORDER BY id)"))
                     .toString(),
                 QStringLiteral("Мария Записана чернова МО 1; Мария Записана чернова БИ 2"));
    }

    void updateDraftKeepsWhatItDoesNotOwn()
    {
        Books b;
        const DocumentRepository repo = b.repo();
        const qint64 original = repo.insertDraft(draft());
        Document d = draft();
        // The reference to another document, the paid flag and the sequence 77 are accepted when a
        // draft is inserted; the update below must leave all three alone.
        d.stornoOf = original;
        d.paid = true;
        EntryLine withDim = line("411", "702", 100);
        withDim.dims = {{b.dimension, b.valueA}};
        d.lines = {withDim, line("501", "702", 200)};
        const qint64 id = repo.insertDraft(d, 77);

        // The flag and the reference are changed on purpose: updateDraft has to ignore them while
        // it takes the new basis and the new lines.
        d.id = id;
        d.paid = false;
        d.stornoOf = 0;
        d.basis = QStringLiteral("Поправено");
        d.lines = {line("501", "411", 300)};
        repo.updateDraft(d);

        const Document loaded = *repo.load(id);
        QCOMPARE(loaded.basis, QStringLiteral("Поправено"));
        QCOMPARE(loaded.stornoOf, original);
        QVERIFY(loaded.paid);
        QCOMPARE(loaded.lines.size(), 1);
        QCOMPARE(loaded.lines.first().amount, Money{300});
        QCOMPARE(b.column(QStringLiteral("SELECT number_seq FROM documents WHERE id = ?"), id).toLongLong(), 77);
        // Lines are replaced as a set, so numbering starts again at 1 and the dimension of the
        // removed line goes with it.
        QCOMPARE(b.column(QStringLiteral("SELECT line_no FROM entries WHERE document_id = ?"), id).toInt(), 1);
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM entry_dims")).toInt(), 0);
        // Nothing was written to the original itself; it reports a storno because another document
        // refers to it.
        QVERIFY(repo.load(original)->hasStorno);
    }

    void postedDocumentsStayPut()
    {
        Books b;
        const DocumentRepository repo = b.repo();
        Document d = draft();
        d.lines.first().dims = {{b.dimension, b.valueA}};
        const qint64 id = repo.insertDraft(d, 5);
        DocLine goods;
        goods.description = QStringLiteral("Стока");
        goods.dealCode = QStringLiteral("20");
        goods.account = QStringLiteral("702");
        repo.replaceDocLines(id, {goods});
        // The document is loaded again so that it carries its id and stored lines. Passing no
        // sequence keeps the 5 given at insertion instead of clearing it.
        repo.markPosted(*repo.load(id), QStringLiteral("0005"), std::nullopt, QStringLiteral("Мария"));
        QCOMPARE(b.column(QStringLiteral("SELECT number_seq FROM documents WHERE id = ?"), id).toLongLong(), 5);

        const Document posted = *repo.load(id);
        QVERIFY(posted.posted);
        QCOMPARE(posted.postedBy, QStringLiteral("Мария"));
        QCOMPARE(posted.reference(), QStringLiteral("МО 5"));

        Document changed = posted;
        changed.basis = QStringLiteral("Друго");
        QCOMPARE(errorOf([&] { repo.updateDraft(changed); }),
                 QStringLiteral("Статиите на осчетоводен документ не могат да се променят."));
        QCOMPARE(errorOf([&] { repo.replaceDocLines(id, {}); }),
                 QStringLiteral("Редовете на осчетоводен документ не могат да се променят."));
        // This statement bypasses the repository and is refused with the same text, so the
        // protection does not depend on going through updateDraft.
        QCOMPARE(errorOf([&] { b.db->exec(QStringLiteral("DELETE FROM entry_dims")); }),
                 QStringLiteral("Статиите на осчетоводен документ не могат да се променят."));

        // Draft-only writes leave a posted document as it is, without an error.
        DocExtras extras;
        extras.place = QStringLiteral("Пловдив");
        repo.saveExtras(id, extras);
        repo.deleteDraft(id);
        repo.setRange(id, 0);
        QVERIFY(*repo.load(id) == posted);

        // Payment is the exception: it may still be recorded after posting, as long as the month
        // is open.
        repo.setPaid(id, true);
        QVERIFY(repo.load(id)->paid);

        // A draft may be saved without lines, but it cannot be posted in that state.
        Document empty = draft();
        empty.lines.clear();
        const qint64 bare = repo.insertDraft(empty);
        QCOMPARE(errorOf([&] { repo.markPosted(*repo.load(bare), QStringLiteral("1"), 6, QStringLiteral("Мария")); }),
                 QStringLiteral("Документ без статии не може да бъде осчетоводен."));
        QCOMPARE(errorOf([&] { repo.insertDraft(draft(), 5); }).isEmpty(), false); // sequence used once per type
    }

    void closedMonthRefusesEveryChange()
    {
        Books b;
        const DocumentRepository repo = b.repo();
        // The draft has to exist before the month is closed, since the last check shows that
        // inserting into a closed month is refused.
        const qint64 id = repo.insertDraft(draft(QDate(2025, 1, 15)));
        b.db->exec(QStringLiteral("INSERT INTO periods (year, month, status) VALUES (2025, 1, 'closed')"));
        const QString closed = QStringLiteral("Периодът е приключен.");
        // Even the paid flag, which a posted document in an open month accepts, cannot be changed
        // here.
        QCOMPARE(errorOf([&] { repo.setPaid(id, true); }), closed);
        QCOMPARE(errorOf([&] { repo.deleteDraft(id); }), closed);
        QCOMPARE(errorOf([&] { repo.insertDraft(draft(QDate(2025, 1, 31))); }), closed);
    }

    void duplicatesCountsAndLists()
    {
        Books b;
        const DocumentRepository repo = b.repo();
        Document bought = draft(QDate(2025, 2, 1));
        bought.typeCode = QStringLiteral("ФП");
        bought.number = QStringLiteral("1001");
        bought.partnerId = b.partner;
        const qint64 withPartner = repo.insertDraft(bought);
        // The same invoice again, this time without a partner, so that each of the two could be
        // mistaken for a duplicate of the other.
        bought.partnerId = 0;
        const qint64 without = repo.insertDraft(bought);
        const QString type = QStringLiteral("ФП");
        const QString number = QStringLiteral("1001");
        QVERIFY(repo.isDuplicate(type, b.partner, number, 0));
        // The last argument names a document to leave out, so that one being edited does not match
        // itself; zero leaves out none. The copy without a partner is not counted here either.
        QVERIFY(!repo.isDuplicate(type, b.partner, number, withPartner));
        QVERIFY(repo.isDuplicate(type, 0, number, 0));
        // A partner of zero matches documents that have none, not documents of any partner.
        QVERIFY(!repo.isDuplicate(type, 0, number, without));
        QVERIFY(!repo.isDuplicate(type, b.partner, QStringLiteral("1002"), 0));
        QVERIFY(!repo.isDuplicate(QStringLiteral("ФА"), b.partner, number, 0));

        // The dates are inserted out of order, March before January, to show that the list is
        // sorted and not returned as entered.
        Document late = draft(QDate(2025, 3, 31));
        late.lines.clear();
        const qint64 march = repo.insertDraft(late);
        Document early = draft(QDate(2025, 1, 5));
        early.lines = {line("411", "702", 1), line("501", "702", 2)};
        early.lines[1].dims = {{b.dimension, b.valueA}};
        const qint64 january = repo.insertDraft(early);

        QCOMPARE(repo.draftCount(QDate(), QDate()), 4);
        QCOMPARE(repo.draftCount(QDate(2025, 2, 1), QDate()), 3);
        // Both bounds are inclusive: the two drafts of 1 February count, and the one of 31 March
        // falls a day after the end.
        QCOMPARE(repo.draftCount(QDate(2025, 2, 1), QDate(2025, 3, 30)), 2);
        QCOMPARE(repo.draftCount(QDate(), QDate(2025, 1, 5)), 1);

        const QList<Document> all = repo.list(QDate(), QDate());
        QList<qint64> ids;
        for (const Document &d : all)
            ids << d.id;
        // Ordered by date; the two documents of the same day keep the order in which they were
        // inserted.
        QCOMPARE(ids, (QList<qint64>{january, withPartner, without, march}));
        // The lines come with their dimensions, as the second line of this document shows.
        QCOMPARE(all.first().lines, early.lines);
        // A document without lines must still be listed, which an inner join with the entries
        // would prevent.
        QVERIFY(all.last().lines.isEmpty());
        QCOMPARE(repo.list(QDate(2025, 3, 1), QDate()).size(), 1);
        QVERIFY(!repo.load(9999));
    }

    void documentTypes()
    {
        Books b;
        const DocumentRepository repo = b.repo();
        const std::optional<DocType> invoice = repo.docType(QStringLiteral("ФА"));
        QVERIFY(invoice);
        QCOMPARE(invoice->kind, QStringLiteral("sell"));
        // Ten places is also the width of padded numbers such as 0000000042, which reference
        // shortens to 42.
        QCOMPARE(invoice->padWidth, 10);
        QVERIFY(invoice->isAuto());
        QVERIFY(!repo.docType(QStringLiteral("ФП"))->isAuto());
        QCOMPARE(repo.docType(QStringLiteral("СТ"))->kind, QStringLiteral("storno"));
        // An unknown code gives no type instead of an empty one.
        QVERIFY(!repo.docType(QStringLiteral("ХХ")));
        const QList<DocType> types = repo.docTypes();
        QVERIFY(types.size() >= 10);
        // The list has an order of its own that starts with these two codes.
        QCOMPARE(types.first().code, QStringLiteral("ФА"));
        QCOMPARE(types.at(1).code, QStringLiteral("ФП"));
    }

    // A stored kind the table does not place is no kind: never taken for the order.
    void unknownKindReadsAsUnplaced()
    {
        Books b;
        const DocumentRepository repo = b.repo();
        Document storno = draft();
        storno.typeCode = QStringLiteral("СТ");
        const qint64 id = repo.insertDraft(storno);
        // The kind is written directly because a DocKind cannot express it: kindKeys shows that
        // this word converts to none. The draft was saved as an order, so falling back to that
        // kind would be easy to miss.
        b.db->exec(QStringLiteral("UPDATE documents SET kind = 'storno' WHERE id = ?"), {id});
        QCOMPARE(repo.load(id)->kind, UnplacedKind);
    }
};

QTEST_GUILESS_MAIN(TestDocuments)
#include "tst_documents.moc"
