// A kind added in one row of the kinds' table, as a new kind is: the test binary appends a copy of every row under
// a key, an enumerator and types of its own, and each reader of a kind's facts must treat the copy as its model.
// A reader that names a kind by its key or enumerator instead of reading its row fails here; so does one that
// takes a kind the table does not place, or an invoice's row without a VAT side, for another kind.

#include "services/saftfixture.h"

#include "core/access.h"
#include "core/datetext.h"
#include "core/dockinds.h"
#include "core/doctypes.h"
#include "core/documentrepository.h"
#include "core/posting.h"
#include "core/statementcache.h"
#include "services/assistant.h"
#include "services/einvoice.h"
#include "services/exchange.h"
#include "services/intrastat.h"
#include "services/settlements.h"
#include "services/vat.h"
#include "ui/documentkinds.h"
#include "ui/selectionfacts.h"
#include "views/documentprinting.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>

using namespace tuvel;
using namespace tuvel::test;

namespace {

// The rows of the program, counted before the copies are added.
qsizetype placedRows = 0;

QString copyKey(const QString &key)
{
    return QStringLiteral("copy_") + key;
}

QString copyType(const QString &type)
{
    return QStringLiteral("Т") + type;
}

// An invoice's row that names no side of the VAT deals.
const QString NoSide = QStringLiteral("noside");
const QString NoSideType = QStringLiteral("ХНС");
// A type whose kind has no row.
const QString UnplacedType = QStringLiteral("ХХ");
const QString UnplacedKey = QStringLiteral("nokind");

const DocumentKind &copyOf(const DocumentKind &model)
{
    return *documentKind(copyKey(model.code));
}

// The copies' types in the company, as a migration seeds a new kind's: each as its model's, series and all; then
// an invoice type without a VAT side and a type of no kind.
void seedTypes(const Database &db)
{
    for (qsizetype i = 0; i < placedRows; ++i) {
        const DocumentKind &model = documentKinds().at(i);
        for (const QString &type : model.types) {
            db.exec(QStringLiteral("INSERT INTO doc_types (code, name, kind, journal, numbering, pad_width, series) "
                                   "SELECT ?, name || ' (копие)', ?, journal, numbering, pad_width, NULL FROM "
                                   "doc_types WHERE code = ?"),
                    {copyType(type), copyKey(model.code), type});
            db.exec(QStringLiteral("INSERT INTO doc_series (type_code, next_no) SELECT ?, next_no FROM doc_series "
                                   "WHERE type_code = ?"),
                    {copyType(type), type});
        }
        for (const QString &type : model.types)
            db.exec(QStringLiteral("UPDATE doc_types SET series = (SELECT ? || series FROM doc_types WHERE code = ?) "
                                   "WHERE code = ?"),
                    {QStringLiteral("Т"), type, copyType(type)});
    }
    db.exec(QStringLiteral("INSERT INTO doc_types (code, name, kind, journal, numbering, pad_width) VALUES "
                           "(?, 'Фактура без страна', ?, 'Продажби', 'auto', 10), (?, 'Непознат', ?, 'Общ', 'auto', 0)"),
            {NoSideType, NoSide, UnplacedType, UnplacedKey});
    db.exec(QStringLiteral("INSERT INTO doc_series (type_code, next_no) VALUES (?, 1), (?, 1)"),
            {NoSideType, UnplacedType});
}

QStringList dealCodes(const QList<VatDeal> &deals)
{
    QStringList codes;
    for (const VatDeal &deal : deals)
        codes << deal.code;
    return codes;
}

// "deal base vat" of each VAT entry of the document.
QStringList vatEntries(const Database &db, qint64 documentId)
{
    QStringList out;
    db.each(QStringLiteral("SELECT deal_code, base_cents, vat_cents FROM vat_entries WHERE document_id = ? ORDER BY id"),
            {documentId}, [&](const SqlRow &r) {
                out << QStringLiteral("%1 %2 %3").arg(r.text(0)).arg(r.integer(1)).arg(r.integer(2));
            });
    return out;
}

// The invoices and payments of a monthly SAF-T file, counted by the part that lists them.
QMap<QString, int> fileParts(const QByteArray &xml)
{
    QMap<QString, int> counts;
    QString part;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        const QString name = r.name().toString();
        if (r.isStartElement() && (name == QLatin1String("SalesInvoices") || name == QLatin1String("PurchaseInvoices")
                                   || name == QLatin1String("Payments")))
            part = name;
        else if (r.isStartElement() && !part.isEmpty()
                 && (name == QLatin1String("Invoice") || name == QLatin1String("Payment")))
            ++counts[part];
        else if (r.isEndElement() && name == part)
            part.clear();
    }
    return counts;
}

// The total the journal shows for a document.
std::optional<qint64> journalTotal(const DocBooks &b, qint64 documentId)
{
    std::optional<qint64> total;
    b.service().journalDocuments({QStringLiteral("2026-01-01"), QString(), 0, QStringLiteral("2026-12-31")}, 1000,
                                 [&](const DocumentService::JournalDocument &d) {
                                     if (d.id == documentId)
                                         total = d.total;
                                 });
    return total;
}

struct KindBooks : SaftBooks {
    KindBooks()
    {
        seedTypes(d());
        db->exec(QStringLiteral("UPDATE stock_items SET account_code = '304', net_mass_micros = 1000000 WHERE id = ?"),
                 {goods});
    }

    // An invoice of goods lines of the type, posted, at the item's price of its side; its partner the German one.
    qint64 invoiceOf(const QString &type, const QDate &date, qint64 rate, const QString &number)
    {
        DocumentInput in = invoice(german, {goodsLine(QStringLiteral("Кафе"), 3'000'000, 0, rate)}, date);
        in.lines[0].itemId = goods;
        in.typeCode = type;
        in.number = number;
        return save(in);
    }

    // A single-amount invoice of the type, posted.
    qint64 singleOf(const QString &type, const QDate &date, const QString &account, const QString &number)
    {
        DocumentInput in = single(type, bgWithVat, account, 25'000, number);
        in.date = date;
        return save(in);
    }
};

} // namespace

class TestNewKind : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readersTakeTheRow_data();
    void readersTakeTheRow();
    void documentsOfACopyAreTheModels();
    void exchangeReadsTheRow();
    void unplacedKindsAreRefused();
};

void TestNewKind::initTestCase()
{
    placedRows = documentKinds().size();
    for (qsizetype i = 0; i < placedRows; ++i) {
        DocumentKind row = documentKinds().at(i);
        row.value = static_cast<DocKind>(placedRows + i);
        row.code = copyKey(row.code);
        row.title += QStringLiteral(" (копие)");
        for (QString &type : row.types)
            type = copyType(type);
        addDocumentKindForTest(row);
    }
    DocumentKind noSide = *documentKind(DocKind::Sell);
    noSide.value = static_cast<DocKind>(documentKinds().size());
    noSide.code = NoSide;
    noSide.types = {NoSideType};
    noSide.dealSide.clear();
    noSide.window.reset();
    addDocumentKindForTest(noSide);
    QCOMPARE(documentKinds().size(), 2 * placedRows + 1);
}

void TestNewKind::readersTakeTheRow_data()
{
    QTest::addColumn<qsizetype>("index");
    for (qsizetype i = 0; i < placedRows; ++i)
        QTest::newRow(documentKinds().at(i).code.toUtf8().constData()) << i;
}

// The readers that answer from the row alone: the keys, the rights, the VAT deals and their defaults, the
// document rules, the posting engine, the totals and the window.
void TestNewKind::readersTakeTheRow()
{
    QFETCH(qsizetype, index);
    const DocumentKind &model = documentKinds().at(index);
    const DocumentKind &copy = copyOf(model);
    QCOMPARE(docKindFromKey(copy.code), std::optional<DocKind>(copy.value));
    QCOMPARE(docKindKey(copy.value), copy.code);
    QCOMPARE(isInvoiceKind(copy.value), isInvoiceKind(model.value));

    for (const rights::DocumentOp op : {rights::DocumentOp::View, rights::DocumentOp::Enter,
                                        rights::DocumentOp::Delete, rights::DocumentOp::Post})
        QCOMPARE(rights::forDocument(copy.code, op), rights::forDocument(model.code, op));
    for (const QString &type : model.types)
        QCOMPARE(rights::forEntry(copyType(type), copy.code).enter, rights::forEntry(type, model.code).enter);

    for (const qint64 rate : {qint64(20'000'000), qint64(9'000'000), qint64(0)}) {
        for (const char *country : {"BG", "DE", "US"})
            QCOMPARE(VatService::defaultDeal(copy.code, rate, rate != 0, QLatin1String(country)),
                     VatService::defaultDeal(model.code, rate, rate != 0, QLatin1String(country)));
    }
    QCOMPARE(VatService::ledgerDocCode(copy.code, copy.types.first(), false, {}),
             VatService::ledgerDocCode(model.code, model.types.first(), false, {}));
    QCOMPARE(DocRuleService::sideOf(copy.code), DocRuleService::sideOf(model.code));
    {
        TempCompany c;
        const VatService vat{*c.db, access::System};
        QCOMPARE(dealCodes(vat.deals(copy.code, true)), dealCodes(vat.deals(model.code, true)));
    }

    const PostingEngine engine;
    PostingInput in;
    in.account = QStringLiteral("304");
    in.base = Money{10'000};
    in.noCredit = true;
    in.debit = QStringLiteral("602");
    in.credit = QStringLiteral("401");
    in.amount = Money{5'000};
    in.kind = model.value;
    const PostingResult expected = engine.build(in);
    in.kind = copy.value;
    const PostingResult built = engine.build(in);
    QCOMPARE(built.lines, expected.lines);
    QCOMPARE(built.total, expected.total);
    QCOMPARE(built.error, expected.error);

    Document doc;
    doc.vatBase = Money{10'000};
    doc.vatAmount = Money{2'000};
    doc.extras.currency = QStringLiteral("USD");
    doc.extras.fxBase = Money{11'000};
    doc.extras.fxVat = Money{2'200};
    doc.kind = model.value;
    const Money total = doc.total();
    const Money fxTotal = doc.fxTotal();
    doc.kind = copy.value;
    QCOMPARE(doc.total(), total);
    QCOMPARE(doc.fxTotal(), fxTotal);

    const DocumentKindTraits *modelTraits = documentKindTraits(model.code);
    const DocumentKindTraits *copyTraits = documentKindTraits(copy.code);
    QCOMPARE(copyTraits != nullptr, modelTraits != nullptr);
    if (modelTraits) {
        QCOMPARE(copyTraits->invoice, modelTraits->invoice);
        QCOMPARE(copyTraits->sale, modelTraits->sale);
        QCOMPARE(copyTraits->partnerRole, modelTraits->partnerRole);
        QCOMPARE(copyTraits->account, modelTraits->account);
        QCOMPARE(copyTraits->typeCodes.size(), modelTraits->typeCodes.size());
        QCOMPARE(copyTraits->typeCodes.first(), copyType(modelTraits->typeCodes.first()));
    }
    const QVariantList entered = enteredKinds();
    const auto lists = [&](const QString &key) {
        return std::any_of(entered.cbegin(), entered.cend(),
                           [&](const QVariant &k) { return k.toMap().value(QStringLiteral("key")) == key; });
    };
    QCOMPARE(lists(copy.code), lists(model.code));
}

// Documents of a copy, dated a month after the same documents of the model, post, total, settle, stock, report
// to Intrastat and to the SAF-T file as the model's do.
void TestNewKind::documentsOfACopyAreTheModels()
{
    KindBooks b;
    const QDate march(2026, 3, 10);
    const QDate april(2026, 4, 10);
    const DocumentRepository repository(b.d());
    const SettlementService settlements{b.d()};
    const views::DocumentPrinting printing(b.d(), access::System);
    struct Case {
        QString type;
        qint64 rate;
        QString account;
    };
    const QList<Case> invoices{{doctype::SalesInvoice, 0, QStringLiteral("702")},
                               {doctype::PurchaseInvoice, 20'000'000, QStringLiteral("602")},
                               {doctype::ReverseCharge, 20'000'000, QStringLiteral("304")}};
    int number = 100;
    for (const Case &c : invoices) {
        const QByteArray tag = c.type.toUtf8();
        for (const bool byLines : {true, false}) {
            const QString first = QString::number(++number).rightJustified(10, QLatin1Char('0'));
            const QString second = QString::number(++number).rightJustified(10, QLatin1Char('0'));
            const qint64 model = byLines ? b.invoiceOf(c.type, march, c.rate, first)
                                         : b.singleOf(c.type, march, c.account, first);
            const qint64 copy = byLines ? b.invoiceOf(copyType(c.type), april, c.rate, second)
                                        : b.singleOf(copyType(c.type), april, c.account, second);
            QVERIFY2(model > 0 && copy > 0, tag);
            QCOMPARE(b.PostBooks::lines(copy), b.PostBooks::lines(model));
            QCOMPARE(vatEntries(b.d(), copy), vatEntries(b.d(), model));
            QCOMPARE(b.field(QStringLiteral("COALESCE(composer, '')"), copy),
                     b.field(QStringLiteral("COALESCE(composer, '')"), model));
            QCOMPARE(repository.load(copy)->total(), repository.load(model)->total());
            const std::optional<OpenItem> modelItem = settlements.item(QStringLiteral("doc:%1").arg(model));
            const std::optional<OpenItem> copyItem = settlements.item(QStringLiteral("doc:%1").arg(copy));
            QVERIFY2(modelItem && copyItem, tag);
            QCOMPARE(copyItem->side, modelItem->side);
            QCOMPARE(copyItem->amount, modelItem->amount);
            const QString moves = QStringLiteral("(SELECT COUNT(*) FROM stock_moves WHERE document_id = %1)");
            QCOMPARE(b.field(moves.arg(copy), copy), b.field(moves.arg(model), model));
            QCOMPARE(EInvoiceService(b.d(), access::System).build(copy).problems.size(),
                     EInvoiceService(b.d(), access::System).build(model).problems.size());
            QCOMPARE(selectionFacts(b.d(), copy).sale, selectionFacts(b.d(), model).sale);
            const QVariantMap modelPrint = printing.preview(model);
            const QVariantMap copyPrint = printing.preview(copy);
            for (const char *part : {"boxes", "sums", "english"})
                QCOMPARE(copyPrint.value(QLatin1String(part)), modelPrint.value(QLatin1String(part)));
            QCOMPARE(copyPrint.value(QStringLiteral("foot")).toString(),
                     modelPrint.value(QStringLiteral("foot")).toString().replace(dateText(march), dateText(april)));
            QCOMPARE(journalTotal(b, copy), journalTotal(b, model));
        }
    }
    for (const QString &type : {doctype::BankStatement, doctype::CashReceipt, doctype::Memorial, doctype::Payroll,
                                doctype::StockReceipt}) {
        const EntryLine line = posted(QStringLiteral("501"), QStringLiteral("411"), 4'000, QStringLiteral("Плащане"));
        const qint64 model = b.lines(type, march, {line}, b.german);
        const qint64 copy = b.lines(copyType(type), april, {line}, b.german);
        QVERIFY2(model > 0 && copy > 0, type.toUtf8());
        QCOMPARE(b.PostBooks::lines(copy), b.PostBooks::lines(model));
    }

    const SaftStats march_ = b.saft().stats(2026, 3);
    const SaftStats april_ = b.saft().stats(2026, 4);
    QCOMPARE(march_.salesInvoices, 2);
    QCOMPARE(april_.salesInvoices, march_.salesInvoices);
    QCOMPARE(april_.purchaseInvoices, march_.purchaseInvoices);
    QCOMPARE(april_.payments, march_.payments);
    QCOMPARE(april_.entryLines, march_.entryLines);
    const auto problems = [&](int month) {
        QStringList out;
        for (const SaftProblem &p : b.saft().problems(2026, month))
            out << QString(p.text).replace(QStringLiteral("%1.2026").arg(month, 2, 10, QLatin1Char('0')),
                                           QStringLiteral("MM.2026"));
        return out;
    };
    QCOMPARE(problems(4), problems(3));
    QString error;
    const QMap<QString, int> parts = fileParts(b.saft().monthly(2026, 3, &error));
    QCOMPARE(error, QString());
    QCOMPARE(parts.value(QStringLiteral("SalesInvoices")), 2);
    QCOMPARE(parts.value(QStringLiteral("PurchaseInvoices")), 4);
    QCOMPARE(fileParts(b.saft().monthly(2026, 4, &error)), parts);
    for (const bool arrivals : {true, false}) {
        const QList<IntrastatLine> lines = IntrastatService{b.d()}.month(2026, 3, arrivals);
        QVERIFY(!lines.isEmpty());
        QCOMPARE(IntrastatService{b.d()}.month(2026, 4, arrivals), lines);
    }
}

// The exchange file carries an invoice's journal lines alone: an invoice of a copy comes in as a memorial order,
// as its model's does, and a bank document of a copy keeps its type.
void TestNewKind::exchangeReadsTheRow()
{
    KindBooks b;
    const auto document = [](const QString &type, const QString &number) {
        const QJsonObject line{{"debit", "503"}, {"credit", "411"}, {"amount", "10.00"}, {"note", ""}};
        return QJsonObject{{"type", type}, {"number", number}, {"date", "2026-03-10"}, {"basis", "Плащане"},
                           {"lines", QJsonArray{line}}};
    };
    const auto file = [](const QJsonArray &documents) {
        return QJsonDocument(QJsonObject{{"format", "orx-exchange"}, {"version", 1}, {"accounts", QJsonArray{}},
                                         {"partners", QJsonArray{}}, {"documents", documents}})
            .toJson();
    };
    const ExchangeService exchange{b.d(), access::System};
    const ImportResult r = exchange.importJson(file({document(doctype::SalesInvoice, "1"),
                                                     document(copyType(doctype::SalesInvoice), "2"),
                                                     document(doctype::BankStatement, "3"),
                                                     document(copyType(doctype::BankStatement), "4")}));
    QCOMPARE(r.error, QString());
    QStringList types;
    b.d().each(QStringLiteral("SELECT type_code FROM documents ORDER BY id"), {},
               [&](const SqlRow &row) { types << row.text(0); });
    QCOMPARE(types, (QStringList{doctype::Memorial, doctype::Memorial, doctype::BankStatement,
                                 copyType(doctype::BankStatement)}));

    const ImportResult refused = exchange.importJson(file({document(UnplacedType, "5")}));
    QVERIFY2(refused.error.contains(unplacedKind(UnplacedKey)), qPrintable(refused.error));
}

// A kind the table does not place is refused by every reader that would have to take it for another, and an
// invoice's row without a VAT side by the readers of the side.
void TestNewKind::unplacedKindsAreRefused()
{
    PostingInput in;
    in.kind = UnplacedKind;
    in.debit = QStringLiteral("602");
    in.credit = QStringLiteral("401");
    in.amount = Money{100};
    QCOMPARE(PostingEngine().build(in).error, unplacedKind(UnplacedKind));
    QVERIFY(PostingEngine().build(in).lines.isEmpty());
    QCOMPARE(VatService::defaultDeal(UnplacedKey, 20'000'000, true, QStringLiteral("BG")), QString());
    QCOMPARE(DocRuleService::sideOf(UnplacedKey), QString());
    QVERIFY(!isInvoiceKind(UnplacedKind));

    KindBooks b;
    DocumentService service = b.service();
    const QString refusal = unplacedKind(UnplacedKey);
    QCOMPARE(service.save(PostBooks::order(QStringLiteral("602"), QStringLiteral("401"), 100), false).error,
             QString());
    DocumentInput order = PostBooks::order(QStringLiteral("602"), QStringLiteral("401"), 100);
    order.typeCode = UnplacedType;
    QCOMPARE(service.save(order, true).error, refusal);
    QCOMPARE(service.saveLines(order, {posted(QStringLiteral("602"), QStringLiteral("401"), 100, {})}, true).error,
             refusal);
    QCOMPARE(service.preview(order).error, unplacedKind(UnplacedKind));
    DocumentInput lines = invoice(b.bgWithVat, {goodsLine(QStringLiteral("Кафе"), 1'000'000, 10'000'000)});
    lines.typeCode = UnplacedType;
    QCOMPARE(service.save(lines, true).error, refusal);
    QVERIFY((VatService{b.d(), access::System}.deals(UnplacedKey, false).isEmpty()));

    // A draft whose stored kind the table does not place reads as no kind, and is neither posted nor written.
    const qint64 draft = service.save(PostBooks::order(QStringLiteral("602"), QStringLiteral("401"), 100), false).id;
    QVERIFY(draft > 0);
    b.db->exec(QStringLiteral("UPDATE documents SET kind = ? WHERE id = ?"), {UnplacedKey, draft});
    const std::optional<Document> stored = DocumentRepository(b.d()).load(draft);
    QVERIFY(stored);
    QCOMPARE(stored->kind, UnplacedKind);
    QCOMPARE(service.post(draft).error, refusal);
    QCOMPARE(b.field(QStringLiteral("status"), draft), docstatus::Draft);
    QCOMPARE(errorOf([&] { DocumentRepository(b.d()).insertDraft(*stored, std::nullopt, {}); }),
             unplacedKind(UnplacedKind));

    // A posted document of such a kind in a file stops its month's SAF-T file.
    b.db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, number, doc_date, basis, status) "
                              "VALUES ('МО', ?, '7', '2026-05-10', 'Чужд', 'posted')"),
               {UnplacedKey});
    QString error;
    SaftService::Data data;
    QVERIFY(!b.saft().collect(2026, 5, data, &error));
    QCOMPARE(error, QStringLiteral("МО 7: ") + refusal);

    // An invoice whose row names no VAT side: neither goods lines nor a single amount take a deal.
    DocumentInput noSide = invoice(b.bgWithVat, {goodsLine(QStringLiteral("Кафе"), 1'000'000, 10'000'000)});
    noSide.typeCode = NoSideType;
    QCOMPARE(service.save(noSide, true).error, noDealSide(NoSide));
    DocumentInput single = PostBooks::single(NoSideType, b.bgWithVat, QStringLiteral("702"), 10'000);
    QCOMPARE(service.save(single, true).error, noDealSide(NoSide));
}

QTEST_GUILESS_MAIN(TestNewKind)
#include "tst_newkind.moc"
