// A posted document's partner as it was issued, after its card changed: the VAT ledgers and their files for the
// revenue agency, VIES, the SAF-T file and the lists of documents.

#include "napsubmitter.h"
#include "saftfixture.h"
#include "saftxml.h"

#include "core/documentrepository.h"
#include "services/companyadmin.h"
#include "services/customs.h"
#include "services/vat.h"
#include "services/vatfiles.h"

#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString User = QStringLiteral("Иван Петров");

QByteArray cp(const QString &text)
{
    return toCp1251(text);
}

// Columns `from` to `to` of a record, counted from 1.
QByteArray at(const QByteArray &record, int from, int to)
{
    return record.mid(from - 1, to - from + 1);
}

QList<QByteArray> fileRecords(const QByteArray &file)
{
    QList<QByteArray> out = file.split('\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

} // namespace

class TestIssuedParties : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void kept_data();
    void kept();
    void ledgerRows_data();
    void ledgerRows();
    void vies();
    void masterFilesHoldEveryId();

private:
    std::unique_ptr<SaftBooks> b;
    QHash<QString, qint64> ids;
    VatLedger sales;
    VatLedger purchases;
    QByteArray salesFile;
    QByteArray purchasesFile;
    QByteArray viesFile;
    QByteArray saft;
    QHash<qint64, QString> journal; // the partner of each document as the journal reads it
};

// March 2026 of every kind of document and a supply of goods to Germany, posted; then the Bulgarian and the German
// partner renamed, given other VAT numbers and moved, and a new sale and supply posted to each, and the received
// invoice reversed.
void TestIssuedParties::initTestCase()
{
    b = std::make_unique<SaftBooks>();
    b->month();
    ids.insert(QStringLiteral("sale"), b->saleId);
    ids.insert(QStringLiteral("credit note"), b->noteId);
    const auto find = [&](const char *type, qint64 partner) {
        return b->sql(QStringLiteral("SELECT id FROM documents WHERE type_code = ? AND partner_id = ? AND "
                                     "storno_of IS NULL ORDER BY id LIMIT 1"),
                      {QString::fromUtf8(type), partner});
    };
    ids.insert(QStringLiteral("received invoice"), find("ФП", b->bgWithVat));
    ids.insert(QStringLiteral("protocol"), find("ПР", b->german));
    ids.insert(QStringLiteral("service to the EU"),
               b->sql(QStringLiteral("SELECT id FROM documents WHERE partner_id = ? AND kind = 'sell'"), {b->german}));
    const auto supply = [&](const QDate &date) {
        DocumentInput in = invoice(b->german, {goodsLine(QStringLiteral("Машина"), 1'000'000, 300'000'000, 0,
                                                         QStringLiteral("ВОД"))},
                                   date);
        in.typeCode = QStringLiteral("ФА");
        return b->save(in);
    };
    ids.insert(QStringLiteral("supply"), supply(QDate(2026, 3, 14)));

    CustomsDeclaration customs;
    customs.number = QStringLiteral("26BG001000");
    customs.date = QDate(2026, 3, 15);
    customs.partnerId = b->partner(QStringLiteral("Митница Варна"), QStringLiteral("000627597"));
    b->db->exec(QStringLiteral("UPDATE partners SET city = 'Варна' WHERE id = ?"), {customs.partnerId});
    customs.base = Money{100000};
    customs.vat = Money{20000};
    customs.costAccount = QStringLiteral("304");
    customs.payableAccount = QStringLiteral("401");
    const OpResult declared = ImportService{b->d(), User}.declare(customs, true);
    QCOMPARE(declared.error, QString());
    ids.insert(QStringLiteral("customs declaration"), declared.id);
    ids.insert(QStringLiteral("memorial order"),
               b->lines(QStringLiteral("МО"), QDate(2026, 3, 16),
                        {posted(QStringLiteral("603"), QStringLiteral("241"), 700, {})}));
    // A customer sold to under its ЕИК, which then changes; it pays the 50,00 + 10,00 after the change.
    const qint64 beta = b->partner(QStringLiteral("Бета ООД"), QStringLiteral("203918656"));
    b->db->exec(QStringLiteral("UPDATE partners SET city = 'Плевен' WHERE id = ?"), {beta});
    DocumentInput betaSale = invoice(beta, {goodsLine(QStringLiteral("Чай"), 1'000'000, 50'000'000)}, QDate(2026, 3, 17));
    betaSale.typeCode = QStringLiteral("ФА");
    ids.insert(QStringLiteral("sale before the ЕИК changed"), b->save(betaSale));
    b->db->exec(QStringLiteral("UPDATE partners SET eik = '206543217', name = 'Бета Нова ООД' WHERE id = ?"), {beta});
    ids.insert(QStringLiteral("payment after the ЕИК changed"),
               b->lines(QStringLiteral("БИ"), QDate(2026, 3, 23),
                        {posted(QStringLiteral("503"), QStringLiteral("411"), 6000, QStringLiteral("Плащане"))}, beta));

    // A customer whose card had no town when it was sold to, given one after.
    const qint64 delta = b->partner(QStringLiteral("Делта ЕООД"), QStringLiteral("124123457"));
    DocumentInput deltaSale = invoice(delta, {goodsLine(QStringLiteral("Чай"), 1'000'000, 40'000'000)},
                                      QDate(2026, 3, 18));
    deltaSale.typeCode = QStringLiteral("ФА");
    ids.insert(QStringLiteral("sale before the card had a town"), b->save(deltaSale));
    b->db->exec(QStringLiteral("UPDATE partners SET city = 'Добрич' WHERE id = ?"), {delta});

    b->db->exec(QStringLiteral("UPDATE partners SET name = 'Алфа Нова ЕООД', vat_number = 'BG200100109', "
                               "city = 'Бургас' WHERE id = ?"),
                {b->bgWithVat});
    b->db->exec(QStringLiteral("UPDATE partners SET name = 'Гама Neu GmbH', vat_number = 'DE987654321', "
                               "city = 'Мюнхен' WHERE id = ?"),
                {b->german});

    DocumentInput sale = invoice(b->bgWithVat, {goodsLine(QStringLiteral("Кафе"), 1'000'000, 10'000'000)},
                                 QDate(2026, 3, 20));
    sale.typeCode = QStringLiteral("ФА");
    ids.insert(QStringLiteral("new sale"), b->save(sale));
    ids.insert(QStringLiteral("new supply"), supply(QDate(2026, 3, 21)));
    const OpResult reversed = b->service().storno(ids.value(QStringLiteral("received invoice")), QDate(2026, 3, 22));
    QCOMPARE(reversed.error, QString());
    ids.insert(QStringLiteral("reversed received invoice"), reversed.id);

    const VatService vat{b->d(), User};
    sales = vat.salesLedger(2026, 3);
    purchases = vat.purchaseLedger(2026, 3);
    const NapSubmitter submitter = test::sofiaSubmitter(User);
    QCOMPARE(CompanyAdmin(b->d(), User).setSubmitter(submitter).error, QString());
    QTemporaryDir folder;
    const NapExport written = writeNapFiles(vat, 2026, 3, folder.path());
    QCOMPARE(written.error, QString());
    const auto read = [&](const char *name) {
        QFile f(folder.filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    salesFile = read("PRODAGBI.TXT");
    purchasesFile = read("POKUPKI.TXT");
    viesFile = read("VIES.TXT");

    b->service().journalDocuments({QStringLiteral("2026-03-01"), {}, 0, QStringLiteral("2026-03-31")}, 100,
                                  [&](const DocumentService::JournalDocument &d) {
                                      journal.insert(d.id, QString::fromUtf8(d.partner));
                                  });

    QString error;
    saft = b->saft().monthly(2026, 3, &error);
    QCOMPARE(error, QString());
    QCOMPARE(validate(saft, QStringLiteral(TUVEL_SAFT_XSD)), QString());
    QCOMPARE(totalsProblems(saft), QStringList());
}

// Every posted document keeps its parties, issued or received, with VAT or without.
void TestIssuedParties::kept_data()
{
    QTest::addColumn<QString>("document");
    for (const char *kept : {"sale", "credit note", "received invoice", "protocol", "supply", "customs declaration",
                             "reversed received invoice", "memorial order", "payment after the ЕИК changed"})
        QTest::newRow(kept) << QString::fromUtf8(kept);
}

void TestIssuedParties::kept()
{
    QFETCH(QString, document);
    const qint64 id = ids.value(document);
    QVERIFY(id > 0);
    QVERIFY(DocumentRepository(b->d()).parties(id).issued);
}

void TestIssuedParties::ledgerRows_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("sale");
    QTest::addColumn<QString>("taxId");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("saftId");
    const auto add = [](const char *tag, const char *document, bool sale, const char *taxId, const char *name,
                        const char *city, const char *saftId) {
        QTest::newRow(tag) << QString::fromUtf8(document) << sale << QString::fromUtf8(taxId) << QString::fromUtf8(name)
                           << QString::fromUtf8(city) << QString::fromUtf8(saftId);
    };
    const char *alfa = "10175074752"; // by its ЕИК, which stayed
    add("sale", "sale", true, "BG175074752", "Алфа", "София", alfa);
    add("credit note", "credit note", true, "BG175074752", "Алфа", "София", alfa);
    add("service to the EU", "service to the EU", true, "DE123456789", "Гама", "Берлин", "11DE123456789");
    add("supply", "supply", true, "DE123456789", "Гама", "Берлин", "11DE123456789");
    add("protocol, sales", "protocol", true, "DE123456789", "Гама", "Берлин", "11DE123456789");
    add("protocol, purchases", "protocol", false, "DE123456789", "Гама", "Берлин", "11DE123456789");
    add("received invoice", "received invoice", false, "BG175074752", "Алфа", "София", alfa);
    add("reversed after the change", "reversed received invoice", false, "BG175074752", "Алфа", "София", alfa);
    add("new sale", "new sale", true, "BG200100109", "Алфа Нова ЕООД", "Бургас", alfa);
    add("new supply", "new supply", true, "DE987654321", "Гама Neu GmbH", "Мюнхен", "11DE987654321");
    // Issued without a town: the card's town since filled in; one kept stays as issued ("sale" above).
    add("sale before the card had a town", "sale before the card had a town", true, "124123457", "Делта ЕООД", "Добрич",
        "10124123457");
}

// The document's row in its ledger and in the ledger's file, its invoice in the SAF-T file and its line in the
// lists of documents and VAT entries name the partner as the document was issued.
void TestIssuedParties::ledgerRows()
{
    QFETCH(QString, document);
    QFETCH(bool, sale);
    QFETCH(QString, taxId);
    QFETCH(QString, name);
    QFETCH(QString, city);
    QFETCH(QString, saftId);
    const qint64 id = ids.value(document);
    const VatLedger &ledger = sale ? sales : purchases;
    const auto row = std::find_if(ledger.rows.cbegin(), ledger.rows.cend(),
                                  [&](const VatLedgerRow &r) { return r.documentId == id; });
    QVERIFY(row != ledger.rows.cend());
    QCOMPARE(row->partnerTaxId, taxId);
    QCOMPARE(row->partnerName, name);

    const QList<QByteArray> file = fileRecords(sale ? salesFile : purchasesFile);
    QCOMPARE(file.size(), ledger.rows.size());
    const QByteArray &record = file.at(row - ledger.rows.cbegin());
    QCOMPARE(at(record, 73, 87), cp(taxId.leftJustified(15)));
    QCOMPARE(at(record, 88, 137), cp(name.leftJustified(50)));

    const auto invoices = records(saft, QStringLiteral("Invoice"));
    const auto invoice = std::find_if(invoices.cbegin(), invoices.cend(), [&](const QHash<QString, QString> &i) {
        return i.value(QStringLiteral("TransactionID")) == QString::number(id);
    });
    QVERIFY(invoice != invoices.cend());
    // A protocol is a purchase invoice there, in both ledgers.
    const bool customer = invoice->contains(QStringLiteral("CustomerInfo/Name"));
    const QString party = customer ? QStringLiteral("CustomerInfo/") : QStringLiteral("SupplierInfo/");
    QCOMPARE(invoice->value(party + (customer ? QStringLiteral("CustomerID") : QStringLiteral("SupplierID"))), saftId);
    QCOMPARE(invoice->value(party + QStringLiteral("Name")), name);
    QCOMPARE(invoice->value(party + QStringLiteral("BillingAddress/City")), city);

    QCOMPARE(DocumentRepository(b->d()).load(id)->partnerName, name);
    QCOMPARE(journal.value(id), name);
    const QList<VatService::PostedEntry> entries = VatService{b->d(), User}.postedEntries(2026, 3);
    QVERIFY(std::all_of(entries.cbegin(), entries.cend(), [&](const VatService::PostedEntry &e) {
        return e.documentId != id || e.partner == name;
    }));
}

// VIES names each supply's buyer by the VAT number it was issued to; the SAF-T file's master data are the partner
// register as it is now.
void TestIssuedParties::vies()
{
    const QList<ViesRow> rows = VatService{b->d(), User}.vies(2026, 3);
    QStringList shown;
    for (const ViesRow &r : rows)
        shown << QStringLiteral("%1 %2 %3 %4").arg(r.partnerTaxId, r.partnerName, r.goods.toPlainString(),
                                                   r.services.toPlainString());
    // 300,00 of goods and 80,00 of services before the change, 300,00 of goods after it.
    shown.sort();
    QCOMPARE(shown, (QStringList{QStringLiteral("DE123456789 Гама 300.00 80.00"),
                                 QStringLiteral("DE987654321 Гама Neu GmbH 300.00 0.00")}));
    const QList<QByteArray> file = fileRecords(viesFile);
    QByteArrayList partners;
    for (const QByteArray &record : file) {
        if (record.startsWith("VIR"))
            partners << at(record, 9, 23);
    }
    std::sort(partners.begin(), partners.end());
    QCOMPARE(partners, (QByteArrayList{"DE123456789    ", "DE987654321    "}));

    // The master files list the partner as the register has it now, with its balance, and as the month's earlier
    // documents name it, at zero.
    QStringList customers;
    for (const auto &c : records(saft, QStringLiteral("Customer"))) {
        if (c.value(QStringLiteral("CustomerID")).startsWith(QLatin1String("11DE")))
            customers << c.value(QStringLiteral("CustomerID")) + QLatin1Char(' ')
                             + c.value(QStringLiteral("CompanyStructure/Name")) + QLatin1Char(' ')
                             + c.value(QStringLiteral("CompanyStructure/TaxRegistration/TaxRegistrationNumber"));
    }
    customers.sort();
    QCOMPARE(customers, (QStringList{QStringLiteral("11DE123456789 Гама DE123456789"),
                                     QStringLiteral("11DE987654321 Гама Neu GmbH DE987654321")}));
}

// Every customer and supplier ID the file's documents and lines use is one its master files hold, and a document's
// ledger lines and transaction name its partner by the ID of its invoice.
void TestIssuedParties::masterFilesHoldEveryId()
{
    QSet<QString> listed[2]; // customers, suppliers
    QHash<QString, QString> balances; // ID → closing debit balance
    for (const auto &c : records(saft, QStringLiteral("Customer"))) {
        listed[0].insert(c.value(QStringLiteral("CustomerID")));
        balances[c.value(QStringLiteral("CustomerID"))] += c.value(QStringLiteral("ClosingDebitBalance"));
    }
    for (const auto &s : records(saft, QStringLiteral("Supplier")))
        listed[1].insert(s.value(QStringLiteral("SupplierID")));
    const QString company = QStringLiteral("10175074752");
    QStringList unlisted;
    const auto check = [&](const QHash<QString, QString> &r, const QString &where) {
        for (const int side : {0, 1}) {
            const QString id = r.value(side == 0 ? QStringLiteral("CustomerID") : QStringLiteral("SupplierID"));
            if (!id.isEmpty() && id != QLatin1String("0") && id != company && !listed[side].contains(id))
                unlisted << where + QLatin1Char(' ') + id;
        }
    };
    for (const char *element : {"TransactionLine", "PaymentLine"}) {
        for (const auto &r : records(saft, QLatin1String(element)))
            check(r, QLatin1String(element));
    }
    QHash<QString, QString> invoiceIds; // transaction → the partner ID of its invoice
    for (const auto &inv : records(section(saft, "SalesInvoices"), QStringLiteral("Invoice"))) {
        check({{QStringLiteral("CustomerID"), inv.value(QStringLiteral("CustomerInfo/CustomerID"))}},
              QStringLiteral("sale"));
        invoiceIds.insert(inv.value(QStringLiteral("TransactionID")), inv.value(QStringLiteral("CustomerInfo/CustomerID")));
    }
    for (const auto &inv : records(section(saft, "PurchaseInvoices"), QStringLiteral("Invoice"))) {
        check({{QStringLiteral("SupplierID"), inv.value(QStringLiteral("SupplierInfo/SupplierID"))}},
              QStringLiteral("purchase"));
        invoiceIds.insert(inv.value(QStringLiteral("TransactionID")), inv.value(QStringLiteral("SupplierInfo/SupplierID")));
    }
    QCOMPARE(unlisted, QStringList());

    // The transactions of the invoices name no other partner ID than their invoices, on any line.
    QStringList others;
    QXmlStreamReader r(section(saft, "GeneralLedgerEntries") + "</GeneralLedgerEntries>");
    QString transaction;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        if (r.name() == QLatin1String("TransactionID")) {
            transaction = r.readElementText();
        } else if ((r.name() == QLatin1String("CustomerID") || r.name() == QLatin1String("SupplierID"))
                   && invoiceIds.contains(transaction)) {
            const QString id = r.readElementText();
            if (id != QLatin1String("0") && id != invoiceIds.value(transaction))
                others << transaction + QLatin1Char(' ') + id;
        }
    }
    QCOMPARE(others, QStringList());

    // The sale before the change names the old ЕИК, its lines as well; the card carries the balance, paid.
    const QString sale = QString::number(ids.value(QStringLiteral("sale before the ЕИК changed")));
    QCOMPARE(invoiceIds.value(sale), QStringLiteral("10203918656"));
    QVERIFY(listed[0].contains(QStringLiteral("10203918656")));
    QVERIFY(listed[0].contains(QStringLiteral("10206543217")));
    QCOMPARE(balances.value(QStringLiteral("10203918656")), QStringLiteral("0.00"));
    QCOMPARE(balances.value(QStringLiteral("10206543217")), QStringLiteral("0.00"));
    const QString paid = QString::number(ids.value(QStringLiteral("payment after the ЕИК changed")));
    for (const auto &p : records(saft, QStringLiteral("Payment"))) {
        if (p.value(QStringLiteral("TransactionID")) == paid)
            QCOMPARE(p.value(QStringLiteral("PaymentLine/CustomerID")), QStringLiteral("10206543217"));
    }
}

QTEST_GUILESS_MAIN(TestIssuedParties)
#include "tst_issuedparties.moc"
