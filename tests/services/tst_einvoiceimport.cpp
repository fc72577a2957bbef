// Received e-invoices taken in as drafts: the deal of a supply the buyer charges and the rate of a file in a
// currency, worked out by hand and read back from the ledgers.

#include "einvoicedemo.h"
#include "saftxml.h"
#include "supplierubl.h"
#include "testsupport.h"

#include "core/access.h"
#include "core/documentrepository.h"
#include "core/taxsets.h"
#include "services/cashvat.h"
#include "services/currencies.h"
#include "services/gdpr.h"
#include "services/partners.h"
#include "services/saft.h"
#include "services/vat.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

// The row of the document in a month's ledger; an empty row when it has none.
VatLedgerRow rowOf(const VatLedger &ledger, qint64 documentId)
{
    for (const VatLedgerRow &row : ledger.rows) {
        if (row.documentId == documentId)
            return row;
    }
    return {};
}

} // namespace

class TestEInvoiceImport : public QObject {
    Q_OBJECT

private slots:
    void reverseChargeDeal_data();
    void reverseChargeDeal();
    void untaxedLineOutsideTheProtocol_data();
    void untaxedLineOutsideTheProtocol();
    void currencyAtTaxEvent_data();
    void currencyAtTaxEvent();
    void acquisitionRateDay_data();
    void acquisitionRateDay();
    void importsBesideServicesFromOutsideTheEu();
    void bulgarianVatFromAnAddressAbroad();
    void protocolOncePerInvoice();
    void cashAccountingSupplier_data();
    void cashAccountingSupplier();
    void cashAccountingSupplierWithUntaxedLine();
    void zeroTextLineLeftOut_data();
    void zeroTextLineLeftOut();
    void unreadFiguresMakeNoTextLine_data();
    void unreadFiguresMakeNoTextLine();
    void outOfScopeFromAbroad_data();
    void outOfScopeFromAbroad();
    void erasedSupplier_data();
    void erasedSupplier();
};

void TestEInvoiceImport::reverseChargeDeal_data()
{
    QTest::addColumn<QByteArray>("supplier");
    QTest::addColumn<QByteArray>("category");
    QTest::addColumn<QString>("deal");
    QTest::addColumn<int>("saleColumn");
    QTest::addColumn<QString>("saftCode");
    QTest::addColumn<QString>("goodsOrServices");
    // A licence of 1 000,00 from Germany: the buyer charges 20 %, 200,00, and deducts it (purchases 10 and 11).
    // AE, as after a service taxed where the client is (чл. 21), is a supply charged by the recipient (чл. 82,
    // ал. 2): sales column 14; K, as after a supply of goods to another member state, an acquisition: column 13.
    const QByteArray germany = party("Softwerk GmbH", "DE811222333", "DE");
    QTest::newRow("AE: service, charged by the recipient") << germany << QByteArray("AE") << "ОН" << 14 << "100226"
                                                           << "02";
    QTest::newRow("K: acquisition of goods") << germany << QByteArray("K") << "ВОП" << 13 << "100212" << "01";
    // Goods from a trader of Northern Ireland, whose XI number keeps it under the Union's rules for goods.
    QTest::newRow("K: acquisition from Northern Ireland")
        << party("Belfast Parts Ltd", "XI123456782", "GB") << QByteArray("K") << "ВОП" << 13 << "100212" << "01";
    // A supplier outside the EU under AE: the buyer charges the service's VAT all the same.
    QTest::newRow("AE from outside the EU") << party("Softworks Ltd", "GB123456789", "GB") << QByteArray("AE") << "ОН"
                                            << 14 << "100226" << "02";
    // A supplier in Austria with a Bulgarian VAT number is not established here: the buyer still charges the VAT.
    QTest::newRow("AE from abroad under a Bulgarian number")
        << party("Alpen Consulting GmbH", "BG205123457", "AT") << QByteArray("AE") << "ОН" << 14 << "100226" << "02";
}

void TestEInvoiceImport::reverseChargeDeal()
{
    QFETCH(QByteArray, supplier);
    QFETCH(QByteArray, category);
    QFETCH(QString, deal);
    QFETCH(int, saleColumn);
    QFETCH(QString, saftCode);
    QFETCH(QString, goodsOrServices);
    Demo d;
    // The partner service keeps a Bulgarian number to a Bulgarian card: such a supplier is on file already.
    if (supplier.contains("BG205123457"))
        d.db->exec(QStringLiteral("INSERT INTO partners (name, country, vat_number, city) "
                                  "VALUES ('Alpen Consulting', 'BG', 'BG205123457', 'София')"));
    const QByteArray file =
        supplierFile(supplier, group(category, "0", "1000.00", "0.00", "1000.00"),
                     invoiceLine("1", "Lizenz", "1", "1000.00", "1000", category, "0"));
    const EInvoiceImport r = d.einvoices().import(file, QStringLiteral("softwerk.xml"));
    QCOMPARE(r.error, QString());
    const Document draft = *DocumentRepository(*d.db).load(r.documentId);
    QCOMPARE(draft.typeCode, QStringLiteral("ПР"));
    QCOMPARE(draft.docLines.size(), 1);
    QCOMPARE(draft.docLines[0].dealCode, deal);
    QVERIFY2(d.documents().post(r.documentId).ok(), qPrintable(d.documents().post(r.documentId).error));

    const VatService vat{*d.db, Chief};
    const QList<VatEntry> entries = vat.entries(r.documentId);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].dealCode, deal);
    const VatLedgerRow sale = rowOf(vat.salesLedger(2026, 11), r.documentId);
    QCOMPARE(sale.docCode, QStringLiteral("09"));
    QCOMPARE(sale.amounts.value(saleColumn), Money{100000});
    QVERIFY(!sale.amounts.contains(saleColumn == 14 ? 13 : 14));
    QCOMPARE(sale.amounts.value(15), Money{20000});
    const VatLedgerRow purchase = rowOf(vat.purchaseLedger(2026, 11), r.documentId);
    QCOMPARE(purchase.amounts.value(10), Money{100000});
    QCOMPARE(purchase.amounts.value(11), Money{20000});
    QString error;
    const QByteArray xml = SaftService(*d.db, Chief).monthly(2026, 11, &error);
    QCOMPARE(error, QString());
    bool found = false;
    for (const auto &inv : records(xml, QStringLiteral("Invoice"))) {
        if (inv.value(QStringLiteral("TransactionID")) != QString::number(r.documentId))
            continue;
        found = true;
        QCOMPARE(inv.value(QStringLiteral("InvoiceLine/TaxInformation/TaxCode")), saftCode);
        QCOMPARE(inv.value(QStringLiteral("InvoiceLine/GoodsServicesID")), goodsOrServices);
    }
    QVERIFY(found);
}

void TestEInvoiceImport::untaxedLineOutsideTheProtocol_data()
{
    QTest::addColumn<QByteArray>("category");
    QTest::addColumn<int>("fees"); // lines of 20,00 without VAT
    QTest::newRow("exempt") << QByteArray("E") << 1;
    QTest::newRow("zero rate") << QByteArray("Z") << 1;
    QTest::newRow("outside VAT") << QByteArray("O") << 1;
    // Seven fees of 20,00: the first five named, the other two counted, 140,00 left out in all.
    QTest::newRow("seven exempt lines") << QByteArray("E") << 7;
}

// Goods from Germany, 2 × 50,00 = 100,00 under K, beside a fee of 20,00 the supplier gives without VAT: the buyer
// charges 20 % of the goods alone (чл. 82, ал. 2 ЗДДС), base 100,00 and VAT 20,00; the fee is named to be entered
// apart, never self-charged.
void TestEInvoiceImport::untaxedLineOutsideTheProtocol()
{
    QFETCH(QByteArray, category);
    QFETCH(int, fees);
    Demo d;
    const QByteArray fee = QByteArray::number(20 * fees) + ".00";
    QByteArray feeLines;
    for (int i = 1; i <= fees; ++i) {
        const QByteArray name = fees == 1 ? QByteArray("Gebühr") : "Gebühr " + QByteArray::number(i);
        feeLines += invoiceLine(QByteArray::number(i + 1), name, "1", "20.00", "20", category, "0");
    }
    const QByteArray groups =
        "<cac:TaxTotal><cbc:TaxAmount currencyID=\"EUR\">0.00</cbc:TaxAmount>"
        "<cac:TaxSubtotal><cbc:TaxableAmount currencyID=\"EUR\">100.00</cbc:TaxableAmount><cbc:TaxAmount "
        "currencyID=\"EUR\">0.00</cbc:TaxAmount><cac:TaxCategory><cbc:ID>K</cbc:ID><cbc:Percent>0</cbc:Percent>"
        "</cac:TaxCategory></cac:TaxSubtotal>"
        "<cac:TaxSubtotal><cbc:TaxableAmount currencyID=\"EUR\">" + fee + "</cbc:TaxableAmount><cbc:TaxAmount "
        "currencyID=\"EUR\">0.00</cbc:TaxAmount><cac:TaxCategory><cbc:ID>" + category + "</cbc:ID>"
        "<cbc:Percent>0</cbc:Percent></cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>"
        "<cac:LegalMonetaryTotal><cbc:TaxInclusiveAmount currencyID=\"EUR\">" + QByteArray::number(100 + 20 * fees)
        + ".00</cbc:TaxInclusiveAmount>"
        "</cac:LegalMonetaryTotal>";
    const QByteArray file = supplierFile(party("Drei GmbH", "DE812345678", "DE"), groups,
                                         invoiceLine("1", "Regal", "2", "100.00", "50", "K", "0") + feeLines);
    const EInvoiceImport r = d.einvoices().import(file, QStringLiteral("drei.xml"));
    QCOMPARE(r.error, QString());
    const Document draft = *DocumentRepository(*d.db).load(r.documentId);
    QCOMPARE(draft.typeCode, QStringLiteral("ПР"));
    QCOMPARE(draft.vatBase, Money{10000});
    QCOMPARE(draft.vatAmount, Money{2000});
    for (const DocLine &l : draft.docLines)
        QVERIFY(!l.description.startsWith(QStringLiteral("Gebühr")));
    const QString named = QStringLiteral("Редът „%2“ (20,00 EUR) е без ДДС по файла (категория %1) и не е в "
                                         "протокола: ДДС за него не се самоначислява. Въведете го отделно като "
                                         "фактура за покупка от доставчика със сделка „БДК“.")
                              .arg(QString::fromLatin1(category),
                                   fees == 1 ? QStringLiteral("Gebühr") : QStringLiteral("Gebühr 1"));
    QVERIFY2(r.notes.contains(named), qPrintable(r.notes));
    if (fees > 1) {
        QCOMPARE(r.notes.count(QStringLiteral("Редът „")), 5);
        QVERIFY2(r.notes.contains(QStringLiteral("Още 2 реда без ДДС по файла (общо 140,00 EUR с изброените) не са в "
                                                 "протокола")),
                 qPrintable(r.notes));
    }
    QVERIFY2(!r.notes.contains(QStringLiteral("Сумата по файла")), qPrintable(r.notes));
    QVERIFY2(d.documents().post(r.documentId).ok(), qPrintable(d.documents().post(r.documentId).error));
    const VatService vat{*d.db, Chief};
    const VatLedgerRow sale = rowOf(vat.salesLedger(2026, 11), r.documentId);
    QCOMPARE(sale.amounts.value(13), Money{10000});
    QCOMPARE(sale.amounts.value(15), Money{2000});
    const VatLedgerRow purchase = rowOf(vat.purchaseLedger(2026, 11), r.documentId);
    QCOMPARE(purchase.amounts.value(10), Money{10000});
    QCOMPARE(purchase.amounts.value(11), Money{2000});
}

void TestEInvoiceImport::currencyAtTaxEvent_data()
{
    QTest::addColumn<QByteArray>("taxPoint");
    QTest::addColumn<QByteArray>("delivery");
    QTest::addColumn<QByteArray>("statedVat");
    QTest::addColumn<qint64>("base");
    QTest::addColumn<qint64>("vat");
    QTest::addColumn<QDate>("event");
    QTest::addColumn<QString>("remark");
    // USD 1 000,00 + 200,00 issued 20.11.2026; 1,0800 USD a euro on 12.11, 1,0900 on 20.11, 1,0700 on 25.11. At the
    // tax event of 12.11: 1 000 / 1,08 = 925,93 and 200 / 1,08 = 185,19; at the issue date 917,43 and 183,49. A
    // delivery after the invoice is the tax event all the same (чл. 25, ал. 2): 1 000 / 1,07 = 934,58, 200 / 1,07 = 186,92.
    const QDate early(2026, 11, 12);
    QTest::newRow("tax point date") << QByteArray("2026-11-12") << QByteArray() << QByteArray() << qint64(92593)
                                    << qint64(18519) << early << QString();
    QTest::newRow("no tax point: issue date") << QByteArray() << QByteArray() << QByteArray() << qint64(91743)
                                              << qint64(18349) << QDate() << QString();
    QTest::newRow("delivery date") << QByteArray() << QByteArray("2026-11-12") << QByteArray() << qint64(92593)
                                   << qint64(18519) << early << QString();
    QTest::newRow("delivered after the issue date") << QByteArray() << QByteArray("2026-11-25") << QByteArray()
                                                    << qint64(93458) << qint64(18692) << QDate(2026, 11, 25)
                                                    << QString();
    QTest::newRow("tax point after the issue date") << QByteArray("2026-11-25") << QByteArray() << QByteArray()
                                                    << qint64(93458) << qint64(18692) << QDate(2026, 11, 25)
                                                    << QString();
    QTest::newRow("VAT in euro as the draft's") << QByteArray("2026-11-12") << QByteArray() << QByteArray("185.19")
                                                << qint64(92593) << qint64(18519) << early << QString();
    QTest::newRow("VAT in euro a cent off") << QByteArray("2026-11-12") << QByteArray() << QByteArray("185.20")
                                            << qint64(92593) << qint64(18519) << early << QString();
    QTest::newRow("VAT in euro at the issue date's rate")
        << QByteArray("2026-11-12") << QByteArray() << QByteArray("183.49") << qint64(92593) << qint64(18519) << early
        << "ДДС в евро по файла е 183,49 EUR, а в черновата е 185,19 EUR: проверете курса.";
}

void TestEInvoiceImport::currencyAtTaxEvent()
{
    QFETCH(QByteArray, taxPoint);
    QFETCH(QByteArray, delivery);
    QFETCH(QByteArray, statedVat);
    QFETCH(qint64, base);
    QFETCH(qint64, vat);
    QFETCH(QDate, event);
    QFETCH(QString, remark);
    Demo d;
    const CurrencyService rates(*d.db, Chief);
    QVERIFY(rates.setRate(QStringLiteral("USD"), QDate(2026, 11, 12), dec(1'080'000)).ok());
    QVERIFY(rates.setRate(QStringLiteral("USD"), QDate(2026, 11, 20), dec(1'090'000)).ok());
    QVERIFY(rates.setRate(QStringLiteral("USD"), QDate(2026, 11, 25), dec(1'070'000)).ok());
    QByteArray header;
    if (!taxPoint.isEmpty())
        header += "<cbc:TaxPointDate>" + taxPoint + "</cbc:TaxPointDate>";
    header += "<cbc:DocumentCurrencyCode>USD</cbc:DocumentCurrencyCode>";
    if (!statedVat.isEmpty())
        header += "<cbc:TaxCurrencyCode>EUR</cbc:TaxCurrencyCode>";
    QByteArray file = supplierFile(party("Rodopi", "BG120485761", "BG"),
                                   group("S", "20", "1000.00", "200.00", "1200.00"),
                                   invoiceLine("1", "Desk", "1", "1000.00", "1000"), header)
                          .replace("currencyID=\"EUR\"", "currencyID=\"USD\"")
                          .replace("<cbc:IssueDate>2026-11-12", "<cbc:IssueDate>2026-11-20");
    if (!delivery.isEmpty())
        file.replace("<cac:TaxTotal>", "<cac:Delivery><cbc:ActualDeliveryDate>" + delivery
                                           + "</cbc:ActualDeliveryDate></cac:Delivery><cac:TaxTotal>");
    if (!statedVat.isEmpty())
        file.replace("<cac:LegalMonetaryTotal>", "<cac:TaxTotal><cbc:TaxAmount currencyID=\"EUR\">" + statedVat
                                                     + "</cbc:TaxAmount></cac:TaxTotal><cac:LegalMonetaryTotal>");
    const EInvoiceImport r = d.einvoices().import(file, {});
    QCOMPARE(r.error, QString());
    const Document doc = *DocumentRepository(*d.db).load(r.documentId);
    QCOMPARE(doc.extras.fxBase, Money{100000});
    QCOMPARE(doc.extras.fxVat, Money{20000});
    QCOMPARE(doc.vatBase, Money{base});
    QCOMPARE(doc.vatAmount, Money{vat});
    QCOMPARE(doc.extras.taxEventDate, event);
    if (remark.isEmpty())
        QVERIFY2(!r.notes.contains(QStringLiteral("ДДС в евро")), qPrintable(r.notes));
    else
        QVERIFY2(r.notes.contains(remark), qPrintable(r.notes));
}

void TestEInvoiceImport::acquisitionRateDay_data()
{
    QTest::addColumn<QByteArray>("delivery");
    QTest::addColumn<QByteArray>("issue");
    QTest::addColumn<qint64>("base");
    QTest::addColumn<qint64>("vat");
    QTest::addColumn<QDate>("event");
    // PLN 10 000,00 of goods under K; 4,2000 PLN a euro on 26.02.2027 (27.02 is a Saturday), 4,2500 on 15.02,
    // 4,3000 on 05.03. The tax is chargeable on the 15th of the month after the delivery, or on the invoice's date
    // when it comes first: delivered 27.02 and invoiced 05.03, at 4,30: 2 325,58 and 465,12 (not 2 380,95 and
    // 476,19 at the delivery's rate); delivered 20.01 and invoiced 05.03, at 15.02's 4,25: 2 352,94 and 470,59.
    QTest::newRow("invoiced before the 15th") << QByteArray("2027-02-27") << QByteArray("2027-03-05")
                                              << qint64(232558) << qint64(46512) << QDate(2027, 2, 27);
    QTest::newRow("invoiced after the 15th") << QByteArray("2027-01-20") << QByteArray("2027-03-05") << qint64(235294)
                                             << qint64(47059) << QDate(2027, 1, 20);
    QTest::newRow("delivered after the invoice") << QByteArray("2027-03-10") << QByteArray("2027-03-05")
                                                 << qint64(232558) << qint64(46512) << QDate(2027, 3, 10);
}

void TestEInvoiceImport::acquisitionRateDay()
{
    QFETCH(QByteArray, delivery);
    QFETCH(QByteArray, issue);
    QFETCH(qint64, base);
    QFETCH(qint64, vat);
    QFETCH(QDate, event);
    Demo d;
    const CurrencyService rates(*d.db, Chief);
    QVERIFY(rates.setRate(QStringLiteral("PLN"), QDate(2027, 2, 15), dec(4'250'000)).ok());
    QVERIFY(rates.setRate(QStringLiteral("PLN"), QDate(2027, 2, 26), dec(4'200'000)).ok());
    QVERIFY(rates.setRate(QStringLiteral("PLN"), QDate(2027, 3, 5), dec(4'300'000)).ok());
    const QByteArray file =
        supplierFile(party("Meble Sp. z o.o.", "PL5260001246", "PL"), group("K", "0", "10000.00", "0.00", "10000.00"),
                     invoiceLine("1", "Szafa", "1", "10000.00", "10000", "K", "0"),
                     "<cbc:DocumentCurrencyCode>PLN</cbc:DocumentCurrencyCode>")
            .replace("currencyID=\"EUR\"", "currencyID=\"PLN\"")
            .replace("<cbc:IssueDate>2026-11-12", "<cbc:IssueDate>" + issue)
            .replace("<cac:TaxTotal>", "<cac:Delivery><cbc:ActualDeliveryDate>" + delivery
                                           + "</cbc:ActualDeliveryDate><cac:DeliveryLocation><cac:Address><cac:Country>"
                                             "<cbc:IdentificationCode>BG</cbc:IdentificationCode></cac:Country>"
                                             "</cac:Address></cac:DeliveryLocation></cac:Delivery><cac:TaxTotal>");
    const EInvoiceImport r = d.einvoices().import(file, {});
    QCOMPARE(r.error, QString());
    const Document doc = *DocumentRepository(*d.db).load(r.documentId);
    QCOMPARE(doc.typeCode, QStringLiteral("ПР"));
    QCOMPARE(doc.docLines[0].dealCode, QStringLiteral("ВОП"));
    QCOMPARE(doc.extras.fxBase, Money{1000000});
    QCOMPARE(doc.vatBase, Money{base});
    QCOMPARE(doc.vatAmount, Money{vat});
    QCOMPARE(doc.extras.taxEventDate, event);
}

void TestEInvoiceImport::importsBesideServicesFromOutsideTheEu()
{
    // A UK supplier's support under AE (1 000,00) beside hardware under G (500,00): the hardware is an import, taxed
    // at customs, never an acquisition the buyer charges on a protocol, so the file stays a purchase.
    Demo d;
    QByteArray groups = group("AE", "0", "1000.00", "0.00", "1500.00");
    groups.replace("</cac:TaxSubtotal></cac:TaxTotal>",
                   "</cac:TaxSubtotal><cac:TaxSubtotal><cbc:TaxableAmount currencyID=\"EUR\">500.00</cbc:TaxableAmount>"
                   "<cbc:TaxAmount currencyID=\"EUR\">0.00</cbc:TaxAmount><cac:TaxCategory><cbc:ID>G</cbc:ID>"
                   "<cbc:Percent>0</cbc:Percent></cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>");
    const QByteArray file = supplierFile(party("Softworks Ltd", "GB123456789", "GB"), groups,
                                         invoiceLine("1", "Support", "1", "1000.00", "1000", "AE", "0")
                                             + invoiceLine("2", "Hardware", "1", "500.00", "500", "G", "0"));
    const EInvoiceImport r = d.einvoices().import(file, QStringLiteral("softworks.xml"));
    QCOMPARE(r.error, QString());
    const Document draft = *DocumentRepository(*d.db).load(r.documentId);
    QCOMPARE(draft.typeCode, QStringLiteral("ФП"));
    for (const DocLine &l : draft.docLines)
        QVERIFY(l.dealCode != vatdeal::SelfCharged);
}

void TestEInvoiceImport::bulgarianVatFromAnAddressAbroad()
{
    // A supplier registered here (BG205123457) whose file gives its address in Austria charges 20 % Bulgarian VAT on
    // 1 000,00: 200,00 to deduct (purchases 10 and 11), nothing of it in the expense.
    Demo d;
    const qint64 alpen =
        d.db->exec(QStringLiteral("INSERT INTO partners (name, country, vat_number, city) "
                                  "VALUES ('Alpen Handel', 'BG', 'BG205123457', 'София')"))
            .lastInsertId()
            .toLongLong();
    const QByteArray file = supplierFile(party("Alpen Handel GmbH", "BG205123457", "AT"),
                                         group("S", "20", "1000.00", "200.00", "1200.00"),
                                         invoiceLine("1", "Maschine", "1", "1000.00", "1000"));
    const EInvoiceImport r = d.einvoices().import(file, QStringLiteral("alpen.xml"));
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QVERIFY2(!r.notes.contains(QStringLiteral("ДДС на")), qPrintable(r.notes));
    const Document draft = *DocumentRepository(*d.db).load(r.documentId);
    QCOMPARE(draft.typeCode, QStringLiteral("ФП"));
    QCOMPARE(draft.partnerId, alpen);
    QCOMPARE(draft.docLines.size(), 1);
    QCOMPARE(draft.docLines[0].vatRate, Decimal{20'000'000});
    QCOMPARE(draft.vatBase, Money{100000});
    QCOMPARE(draft.vatAmount, Money{20000});
    QVERIFY2(d.documents().post(r.documentId).ok(), qPrintable(d.documents().post(r.documentId).error));
    const VatLedgerRow purchase = rowOf(VatService{*d.db, Chief}.purchaseLedger(2026, 11), r.documentId);
    QCOMPARE(purchase.amounts.value(10), Money{100000});
    QCOMPARE(purchase.amounts.value(11), Money{20000});
}

// A service of 1 000,00 from Germany under AE taken in twice: one protocol of base 1 000,00 and VAT 20 % = 200,00
// names the invoice, and a second one for it is refused while the first stands, draft or posted.
void TestEInvoiceImport::protocolOncePerInvoice()
{
    Demo d;
    const auto fileOf = [](const QByteArray &number) {
        return supplierFile(party("Beratung AG", "DE123456789", "DE"), group("AE", "0", "1000.00", "0.00", "1000.00"),
                            invoiceLine("1", "Beratung", "1", "1000.00", "1000", "AE", "0"),
                            "<cbc:Note>Beratung November</cbc:Note>")
            .replace("INV-77", number);
    };
    const QByteArray file = fileOf("RE-0042");
    const QString repeat = QStringLiteral("Вече има фактура с този номер от същия доставчик.");
    const EInvoiceImport first = d.einvoices().import(file, QStringLiteral("re-0042.xml"));
    QCOMPARE(first.error, QString());
    const Document protocol = *DocumentRepository(*d.db).load(first.documentId);
    QCOMPARE(protocol.typeCode, QStringLiteral("ПР"));
    QCOMPARE(protocol.basis, QStringLiteral("Beratung November · Фактура № RE-0042 от 12.11.2026"));

    QString before = snapshot(*d.db);
    QCOMPARE(d.einvoices().import(file, QStringLiteral("re-0042.xml")).error, repeat);
    QCOMPARE(snapshot(*d.db), before);
    const VatService vat{*d.db, Chief};
    const VatLedger demo = vat.purchaseLedger(2026, 11);
    QVERIFY(d.documents().post(first.documentId).ok());
    before = snapshot(*d.db);
    QCOMPARE(d.einvoices().import(file, QStringLiteral("again.xml")).error, repeat);
    QCOMPARE(snapshot(*d.db), before);
    // The month's purchases gain the one protocol: base 1 000,00 and credit 200,00.
    const VatLedger purchases = vat.purchaseLedger(2026, 11);
    QCOMPARE(purchases.rows.size(), demo.rows.size() + 1);
    QCOMPARE(purchases.total(10) - demo.total(10), Money{100000});
    QCOMPARE(purchases.total(11) - demo.total(11), Money{20000});

    // Another number of the same supplier, one that begins the same way among them, is another invoice.
    for (const QByteArray &other : {QByteArray("RE-004"), QByteArray("RE-00421")})
        QCOMPARE(d.einvoices().import(fileOf(other), QString::fromLatin1(other) + QStringLiteral(".xml")).error, QString());
    // A storno of the protocol gives the invoice back to be taken in; a draft deleted does too.
    QVERIFY(d.documents().storno(first.documentId, QDate(2026, 11, 20)).ok());
    const EInvoiceImport retaken = d.einvoices().import(file, QStringLiteral("re-0042.xml"));
    QCOMPARE(retaken.error, QString());
    QVERIFY(d.documents().deleteDraft(retaken.documentId).ok());
    QCOMPARE(d.einvoices().import(file, QStringLiteral("re-0042.xml")).error, QString());
    QCOMPARE(d.einvoices().import(file, QStringLiteral("re-0042.xml")).error, repeat);
}

void TestEInvoiceImport::cashAccountingSupplier_data()
{
    QTest::addColumn<QByteArray>("note");
    QTest::addColumn<QByteArray>("percent");
    QTest::addColumn<qint64>("vat");
    QTest::addColumn<QString>("deal");
    // 1 000,00 at 20 %: 200,00, at 9 %: 90,00, deducted only once paid, whatever the buyer's own regime.
    QTest::newRow("20 %") << QByteArray("Продажба · Касова отчетност") << QByteArray("20") << qint64(20000)
                          << QStringLiteral("ПДКК");
    QTest::newRow("9 %, in English") << QByteArray("Sale · касова отчетност / cash accounting") << QByteArray("9")
                                     << qint64(9000) << QStringLiteral("ПДКК");
    QTest::newRow("first of two notes")
        << QByteArray("Фактурата е издадена при касова отчетност</cbc:Note><cbc:Note>Благодарим Ви!") << QByteArray("20")
        << qint64(20000) << QStringLiteral("ПДКК");
    QTest::newRow("no such note") << QByteArray("Продажба") << QByteArray("20") << qint64(20000)
                                  << QStringLiteral("ПДК");
}

// A Bulgarian supplier's e-invoice of 12.11.2026 for 1 000,00 under cash VAT, paid on 10.12.2026: its buyer, not under
// the regime, deducts the VAT in December, not in November.
void TestEInvoiceImport::cashAccountingSupplier()
{
    QFETCH(QByteArray, note);
    QFETCH(QByteArray, percent);
    QFETCH(qint64, vat);
    QFETCH(QString, deal);
    Demo d;
    const CashVatService cashVat{*d.db, Chief};
    QVERIFY(!cashVat.regime().from.isValid());
    const bool cash = deal == vatdeal::CashCredit;
    const QByteArray tax = QByteArray::number(vat / 100) + ".00";
    const QByteArray file =
        supplierFile(party("Пекарна Зорница", "BG175074752", "BG"),
                     group("S", percent, "1000.00", tax, QByteArray::number(1000 + vat / 100) + ".00"),
                     invoiceLine("1", "Хляб", "1", "1000.00", "1000", "S", percent),
                     "<cbc:Note>" + note + "</cbc:Note>");
    const VatService vats{*d.db, Chief};
    const Money novemberBefore = vats.vatReturn(2026, 11).cell(QStringLiteral("41"));
    const Money decemberBefore = vats.vatReturn(2026, 12).cell(QStringLiteral("41"));
    const EInvoiceImport r = d.einvoices().import(file, QStringLiteral("zornica.xml"));
    QCOMPARE(r.error, QString());
    const Document draft = *DocumentRepository(*d.db).load(r.documentId);
    QCOMPARE(draft.docLines.size(), 1);
    QCOMPARE(draft.docLines[0].dealCode, deal);
    QCOMPARE(r.notes.contains(QStringLiteral("касова отчетност на ДДС")), cash);
    QCOMPARE(draft.docLines[0].vatRate, Decimal{percent.toLongLong() * 1'000'000});
    const OpResult posted = d.documents().post(r.documentId);
    QVERIFY2(posted.ok(), qPrintable(posted.error));
    const QList<VatEntry> entries = vats.entries(r.documentId);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].dealCode, deal);
    QCOMPARE(entries[0].vat, Money{vat});
    QCOMPARE(vats.vatReturn(2026, 11).cell(QStringLiteral("41")) - novemberBefore, Money{cash ? 0 : vat});

    const qint64 payment = d.db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) VALUES "
                                                     "('БИ', 'bank', '2026-12-10')"))
                               .lastInsertId()
                               .toLongLong();
    d.db->exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) "
                              "VALUES (?, 1, '401', '503', ?)"),
               {payment, 100000 + vat});
    d.db->exec(QStringLiteral("INSERT INTO settlements (payment_doc_id, line_no, invoice_doc_id, amount_cents) "
                              "VALUES (?, 1, ?, ?)"),
               {payment, r.documentId, 100000 + vat});
    d.db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = 'Б-1' WHERE id = ?"), {payment});
    if (cash)
        QCOMPARE(cashVat.issueProtocols(2026, 12).error, QString());
    QCOMPARE(vats.vatReturn(2026, 12).cell(QStringLiteral("41")) - decemberBefore, Money{cash ? vat : 0});
}

// A supplier under cash VAT re-invoicing a fee without VAT beside a taxed service: a document is all under cash VAT
// or not at all, so the draft keeps its deals and the user is told, where the import was refused.
void TestEInvoiceImport::cashAccountingSupplierWithUntaxedLine()
{
    Demo d;
    const QByteArray groups =
        "<cac:TaxTotal><cbc:TaxAmount currencyID=\"EUR\">200.00</cbc:TaxAmount>"
        "<cac:TaxSubtotal><cbc:TaxableAmount currencyID=\"EUR\">1000.00</cbc:TaxableAmount><cbc:TaxAmount "
        "currencyID=\"EUR\">200.00</cbc:TaxAmount><cac:TaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>20</cbc:Percent>"
        "</cac:TaxCategory></cac:TaxSubtotal>"
        "<cac:TaxSubtotal><cbc:TaxableAmount currencyID=\"EUR\">50.00</cbc:TaxableAmount><cbc:TaxAmount "
        "currencyID=\"EUR\">0.00</cbc:TaxAmount><cac:TaxCategory><cbc:ID>E</cbc:ID><cbc:Percent>0</cbc:Percent>"
        "</cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>"
        "<cac:LegalMonetaryTotal><cbc:TaxInclusiveAmount currencyID=\"EUR\">1250.00</cbc:TaxInclusiveAmount>"
        "</cac:LegalMonetaryTotal>";
    const QByteArray file = supplierFile(party("Пекарна Зорница", "BG175074752", "BG"), groups,
                                         invoiceLine("1", "Услуга", "1", "1000.00", "1000", "S", "20")
                                             + invoiceLine("2", "Държавна такса", "1", "50.00", "50", "E", "0"),
                                         "<cbc:Note>Продажба · касова отчетност</cbc:Note>");
    const EInvoiceImport r = d.einvoices().import(file, QStringLiteral("zornica.xml"));
    QCOMPARE(r.error, QString());
    const Document draft = *DocumentRepository(*d.db).load(r.documentId);
    QCOMPARE(draft.docLines.size(), 2);
    for (const DocLine &l : draft.docLines)
        QVERIFY(l.dealCode != vatdeal::CashCredit);
    QVERIFY(r.notes.contains(QStringLiteral("редове без ДДС")));
}

void TestEInvoiceImport::zeroTextLineLeftOut_data()
{
    QTest::addColumn<QByteArray>("supplier");
    QTest::addColumn<QByteArray>("category");
    QTest::addColumn<int>("texts"); // text lines of quantity 0 and amount 0,00
    QTest::addColumn<QString>("type");
    QTest::addColumn<qint64>("vat");
    QTest::addColumn<QByteArray>("textCategory"); // the text lines'; empty for the desk's
    QTest::addColumn<bool>("cash"); // the supplier under cash VAT
    const QByteArray rodopi = party("Родопи", "BG120485761", "BG");
    // A desk of 1 × 10,00 at 20 %: base 10,00, VAT 2,00, 12,00 in all; the text line adds nothing.
    QTest::newRow("purchase") << rodopi << QByteArray("S") << 1 << "ФП" << qint64(200) << QByteArray() << false;
    // A licence of 10,00 from Germany under AE: the buyer charges 20 %, 2,00, on the protocol.
    QTest::newRow("protocol") << party("Softwerk GmbH", "DE811222333", "DE") << QByteArray("AE") << 1 << "ПР"
                              << qint64(200) << QByteArray() << false;
    // Seven text lines: the first five named, the other two counted.
    QTest::newRow("seven text lines") << rodopi << QByteArray("S") << 7 << "ФП" << qint64(200) << QByteArray() << false;
    // Under cash VAT the desk alone is the document: its 2,00 are deducted once paid, whatever the text line's category.
    QTest::newRow("cash VAT, text line in E") << rodopi << QByteArray("S") << 1 << "ФП" << qint64(200)
                                              << QByteArray("E") << true;
    QTest::newRow("cash VAT, text line in Z") << rodopi << QByteArray("S") << 1 << "ФП" << qint64(200)
                                              << QByteArray("Z") << true;
}

// A supplier's INV-78: a desk of 1 × 10,00 beside a text line „Бележка“ of quantity 0 and amount 0,00. The text line is
// no supply: it stays out of the draft, named in a remark with its text, and the rest is taken in as before.
void TestEInvoiceImport::zeroTextLineLeftOut()
{
    QFETCH(QByteArray, supplier);
    QFETCH(QByteArray, category);
    QFETCH(int, texts);
    QFETCH(QString, type);
    QFETCH(qint64, vat);
    QFETCH(QByteArray, textCategory);
    QFETCH(bool, cash);
    Demo d;
    const QByteArray percent = category == "S" ? "20" : "0";
    const QByteArray tax = category == "S" ? "2.00" : "0.00";
    if (textCategory.isEmpty())
        textCategory = category;
    QByteArray lines = invoiceLine("1", "Desk", "1", "10.00", "10", category, percent);
    for (int i = 1; i <= texts; ++i) {
        const QByteArray name = texts == 1 ? QByteArray("Бележка") : "Бележка " + QByteArray::number(i);
        QByteArray text = invoiceLine(QByteArray::number(i + 1), name, "0", "0.00", "0", textCategory,
                                      textCategory == "S" ? "20" : "0");
        text.replace("<cbc:Name>", "<cbc:Description>Доставка до склада в петък</cbc:Description><cbc:Name>");
        lines += text;
    }
    QByteArray file =
        supplierFile(supplier, group(category, percent, "10.00", tax, category == "S" ? "12.00" : "10.00"), lines,
                     cash ? QByteArray("<cbc:Note>Плащане по сметка · касова отчетност</cbc:Note>") : QByteArray());
    file.replace("INV-77", "INV-78");
    const EInvoiceImport r = d.einvoices().import(file, QStringLiteral("inv-78.xml"));
    QCOMPARE(r.error, QString());
    const Document draft = *DocumentRepository(*d.db).load(r.documentId);
    QCOMPARE(draft.typeCode, type);
    QCOMPARE(draft.docLines.size(), 1);
    QCOMPARE(draft.docLines[0].description, QStringLiteral("Desk"));
    QCOMPARE(draft.docLines[0].quantity, Decimal{1'000'000});
    QCOMPARE(draft.docLines[0].price, Decimal{10'000'000});
    QCOMPARE(draft.vatBase, Money{1000});
    QCOMPARE(draft.vatAmount, Money{vat});
    const QString named = QStringLiteral("Редът „%1“ (Доставка до склада в петък) е с количество 0 и сума 0,00: не е "
                                         "внесен в черновата.")
                              .arg(texts == 1 ? QStringLiteral("Бележка") : QStringLiteral("Бележка 1"));
    QVERIFY2(r.notes.contains(named), qPrintable(r.notes));
    QCOMPARE(r.notes.count(QStringLiteral("е с количество 0 и сума 0,00")), qMin(texts, 5));
    if (texts > 5)
        QVERIFY2(r.notes.contains(QStringLiteral("Още 2 реда с количество 0 и сума 0,00 не са внесени в черновата.")),
                 qPrintable(r.notes));
    QVERIFY2(!r.notes.contains(QStringLiteral("Сумата по файла")), qPrintable(r.notes));
    if (cash) {
        QCOMPARE(draft.docLines[0].dealCode, vatdeal::CashCredit);
        QVERIFY2(r.notes.contains(QStringLiteral("Доставчикът прилага касова отчетност на ДДС: данъчният кредит се "
                                                 "ползва в периода, в който фактурата е платена (чл. 151г ЗДДС).")),
                 qPrintable(r.notes));
        QVERIFY2(!r.notes.contains(QStringLiteral("редове без ДДС")), qPrintable(r.notes));
    }
    const OpResult posted = d.documents().post(r.documentId);
    QVERIFY2(posted.ok(), qPrintable(posted.error));
}

void TestEInvoiceImport::unreadFiguresMakeNoTextLine_data()
{
    QTest::addColumn<QByteArray>("quantity"); // empty: no element
    QTest::addColumn<QByteArray>("amount"); // empty: no element
    QTest::newRow("quantity missing, amount unreadable") << QByteArray() << QByteArray("1.200,00");
    QTest::newRow("quantity missing, amount 0.00") << QByteArray() << QByteArray("0.00");
    QTest::newRow("quantity unreadable, amount 0.00") << QByteArray("едно") << QByteArray("0.00");
    QTest::newRow("quantity 0, amount missing") << QByteArray("0") << QByteArray();
}

// A desk of 1200,00 whose quantity or amount the file leaves out or gives as no number reads 0 and 0,00, but the file
// never says it is a text line: it is not dropped with a remark, and the draft's save refuses its quantity.
void TestEInvoiceImport::unreadFiguresMakeNoTextLine()
{
    QFETCH(QByteArray, quantity);
    QFETCH(QByteArray, amount);
    Demo d;
    const QByteArray line =
        "<cac:InvoiceLine><cbc:ID>2</cbc:ID>"
        + (quantity.isEmpty() ? QByteArray()
                              : "<cbc:InvoicedQuantity unitCode=\"H87\">" + quantity + "</cbc:InvoicedQuantity>")
        + (amount.isEmpty() ? QByteArray()
                            : "<cbc:LineExtensionAmount currencyID=\"EUR\">" + amount + "</cbc:LineExtensionAmount>")
        + "<cac:Item><cbc:Name>Бюро</cbc:Name><cac:ClassifiedTaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>20"
          "</cbc:Percent></cac:ClassifiedTaxCategory></cac:Item><cac:Price><cbc:PriceAmount currencyID=\"EUR\">1200"
          "</cbc:PriceAmount></cac:Price></cac:InvoiceLine>";
    const QByteArray file = supplierFile(party("Родопи", "BG120485761", "BG"),
                                         group("S", "20", "1210.00", "242.00", "1452.00"),
                                         invoiceLine("1", "Desk", "1", "10.00", "10") + line);
    const qint64 before = d.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents")).toLongLong();
    const EInvoiceImport r = d.einvoices().import(file, QStringLiteral("inv-77.xml"));
    QCOMPARE(r.error, QStringLiteral("Ред 2: въведете количество."));
    QVERIFY2(!r.notes.contains(QStringLiteral("количество 0 и сума 0,00")), qPrintable(r.notes));
    QCOMPARE(d.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents")).toLongLong(), before);
}

void TestEInvoiceImport::outOfScopeFromAbroad_data()
{
    QTest::addColumn<QByteArray>("supplier");
    QTest::addColumn<QByteArray>("hosting"); // the line's amount
    QTest::addColumn<QByteArray>("allowances"); // the document's allowances and charges, all under O
    QTest::addColumn<qint64>("base"); // the draft's, in cents
    QTest::addColumn<QString>("country"); // the remark's; empty for no remark
    QTest::addColumn<QString>("total"); // the remark's amount outside VAT
    const auto allowance = [](bool charge, const QByteArray &reason, const QByteArray &amount) {
        return "<cac:AllowanceCharge><cbc:ChargeIndicator>" + QByteArray(charge ? "true" : "false")
            + "</cbc:ChargeIndicator><cbc:AllowanceChargeReason>" + reason
            + "</cbc:AllowanceChargeReason><cbc:Amount currencyID=\"EUR\">" + amount
            + "</cbc:Amount><cac:TaxCategory><cbc:ID>O</cbc:ID><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme>"
              "</cac:TaxCategory></cac:AllowanceCharge>";
    };
    // Cloud Inc in the US, with no VAT number: hosting of 1 × 100,00 outside the scope of VAT.
    const QByteArray us = party("Cloud Inc", "", "US");
    QTest::newRow("United States") << us << QByteArray("100.00") << QByteArray() << qint64(10000) << "US" << "100,00";
    // Hosting of 1 000,00 less a discount of 100,00 for the whole invoice: 900,00 to self-charge, 20 % = 180,00.
    QTest::newRow("United States, discount")
        << us << QByteArray("1000.00") << allowance(false, "Отстъпка за обем", "100.00") << qint64(90000) << "US"
        << "900,00";
    // 1 000,00 - 100,00 + a set-up charge of 50,00 = 950,00, 20 % = 190,00.
    QTest::newRow("United States, discount and charge")
        << us << QByteArray("1000.00")
        << allowance(false, "Отстъпка за обем", "100.00") + allowance(true, "Настройка", "50.00") << qint64(95000)
        << "US" << "950,00";
    QTest::newRow("Germany") << party("Wolke GmbH", "DE811222333", "DE") << QByteArray("100.00") << QByteArray()
                             << qint64(10000) << "DE" << "100,00";
    // An Austrian supplier on file whose address in the file has no country: its VAT number says where it is.
    QTest::newRow("Austria, address without a country")
        << party("Alpen Hosting GmbH", "ATU12345678", "AT")
               .replace("<cac:Country><cbc:IdentificationCode>AT</cbc:IdentificationCode></cac:Country>", "")
        << QByteArray("100.00") << QByteArray() << qint64(10000) << "AT" << "100,00";
    QTest::newRow("Bulgaria") << party("Облак ЕООД", "BG120485761", "BG") << QByteArray("100.00") << QByteArray()
                              << qint64(10000) << QString() << QString();
}

// A supplier's „U1“: hosting under O. The draft stays a purchase at 0 %, its base what the file gives under O and VAT
// 0,00, but a supplier outside Bulgaria is pointed to the self-charge a service of it needs, on that base.
void TestEInvoiceImport::outOfScopeFromAbroad()
{
    QFETCH(QByteArray, supplier);
    QFETCH(QByteArray, hosting);
    QFETCH(QByteArray, allowances);
    QFETCH(qint64, base);
    QFETCH(QString, country);
    QFETCH(QString, total);
    Demo d;
    if (supplier.contains("ATU12345678"))
        d.db->exec(QStringLiteral("INSERT INTO partners (name, country, vat_number, city) "
                                  "VALUES ('Alpen Hosting GmbH', 'AT', 'ATU12345678', 'Wien')"));
    const QByteArray amount = QByteArray::number(base / 100) + ".00";
    QByteArray file = supplierFile(supplier, allowances + group("O", "0", amount, "0.00", amount),
                                   invoiceLine("1", "Hosting", "1", hosting, hosting, "O", "0"));
    file.replace("<cbc:Percent>0</cbc:Percent>", "");
    file.replace("INV-77", "U1");
    const EInvoiceImport r = d.einvoices().import(file, QStringLiteral("u1.xml"));
    QCOMPARE(r.error, QString());
    const Document draft = *DocumentRepository(*d.db).load(r.documentId);
    QCOMPARE(draft.typeCode, QStringLiteral("ФП"));
    QCOMPARE(draft.docLines.size(), 1 + allowances.count("<cac:AllowanceCharge>"));
    for (const DocLine &l : draft.docLines)
        QCOMPARE(l.vatRate, Decimal{});
    QCOMPARE(draft.vatBase, Money{base});
    QCOMPARE(draft.vatAmount, Money{});
    QVERIFY2(!r.notes.contains(QStringLiteral("Сумата по файла")), qPrintable(r.notes));
    const QString expected = QStringLiteral("Редовете извън обхвата на ДДС (категория O, общо %1 EUR) са от "
                                            "доставчик извън България (%2): ако са услуга, ДДС за тях се самоначислява "
                                            "(чл. 21, ал. 2 и чл. 82, ал. 2, т. 3 ЗДДС) — въведете протокол.")
                                 .arg(total, country);
    if (country.isEmpty())
        QVERIFY2(!r.notes.contains(QStringLiteral("извън обхвата")), qPrintable(r.notes));
    else
        QVERIFY2(r.notes.contains(expected), qPrintable(r.notes));
}

void TestEInvoiceImport::erasedSupplier_data()
{
    QTest::addColumn<QByteArray>("supplier");
    QTest::addColumn<bool>("namesake"); // a live card „Иван Петров Иванов“ of ЕГН 8802231574 on file
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("eik"); // the draft's supplier's, when taken in
    const QString erased = QStringLiteral("Доставчикът е с данни, заличени в тази фирма: фактурата не може да бъде "
                                          "внесена.");
    // The erased person is Иван Петров Иванов, ЕГН 7501020018, with no VAT number on her card.
    QTest::newRow("her ЕГН, another name") << party("И. П. Иванов", "", "BG", "7501020018") << false << erased
                                           << QString();
    QTest::newRow("her ЕГН beside a namesake's card")
        << party("Иван Петров Иванов", "", "BG", "7501020018") << true << erased << QString();
    QTest::newRow("her ЕГН in a VAT number") << party("Иван Петров Иванов", "BG7501020018", "BG") << false << erased
                                             << QString();
    QTest::newRow("her ЕГН with the country prefix") << party("И. П. Иванов", "", "BG", "BG 7501020018") << false
                                                     << erased << QString();
    QTest::newRow("her ЕГН as a VAT number without the prefix") << party("И. П. Иванов", "7501020018", "BG") << false
                                                                << erased << QString();
    QTest::newRow("her name alone") << party("иван  петров ИВАНОВ", "", "BG") << false << erased << QString();
    QTest::newRow("the erasure's name") << party("Заличено лице П7", "", "BG") << false
                                        << "„Заличено лице П7“ е име на контрагент със заличени данни: фактурата "
                                           "не може да бъде внесена."
                                        << QString();
    QTest::newRow("her name alone, a live card bears it") << party("Иван Петров Иванов", "", "BG") << true
                                                          << QString() << "8802231574";
    QTest::newRow("a namesake of his own ЕГН") << party("Иван Петров Иванов", "", "BG", "8802231574") << false
                                               << QString() << "8802231574";
    QTest::newRow("a company") << party("Нова ЕООД", "BG175074752", "BG", "175074752") << false << QString()
                               << "175074752";
    QTest::newRow("a company by its prefixed ЕИК") << party("Нова ЕООД", "", "BG", "BG175074752") << false
                                                   << QString() << "175074752";
}

// A natural person erased here, her card keeping only fingerprints of her ЕГН and name: an invoice of hers, by her
// ЕГН or her name alone, is refused and leaves the file as it was; another supplier comes in as before.
void TestEInvoiceImport::erasedSupplier()
{
    QFETCH(QByteArray, supplier);
    QFETCH(bool, namesake);
    QFETCH(QString, refusal);
    QFETCH(QString, eik);
    Demo d;
    PartnerInput p;
    p.name = QStringLiteral("Иван Петров Иванов");
    p.eik = QStringLiteral("7501020018");
    p.country = QStringLiteral("BG");
    p.email = QStringLiteral("ivan@example.com");
    const PartnerService partners{*d.db, Chief};
    const qint64 ivan = partners.save(p).id;
    QVERIFY(ivan > 0);
    const GdprService gdpr{*d.db, access::System};
    QVERIFY(gdpr.setKeepYears(1).ok());
    d.db->damageCheck().waitForFinished();
    QCOMPARE(gdpr.erase(QStringLiteral("partner-%1").arg(ivan), QDate(2026, 11, 1)).error, QString());
    if (namesake) {
        p.eik = QStringLiteral("8802231574");
        p.email.clear();
        QCOMPARE(partners.save(p).error, QString());
    }
    const QString before = snapshotBesideRefusals(*d.db);
    const QByteArray file = supplierFile(supplier, group("S", "20", "100.00", "20.00", "120.00"),
                                         invoiceLine("1", "Консултация", "1", "100.00", "100"));
    const EInvoiceImport r = d.einvoices().import(file, QStringLiteral("ivan.xml"));
    QCOMPARE(r.error, refusal);
    if (!refusal.isEmpty()) {
        QCOMPARE(r.documentId, qint64(0));
        QCOMPARE(snapshotBesideRefusals(*d.db), before);
        return;
    }
    const Document draft = *DocumentRepository(*d.db).load(r.documentId);
    QVERIFY(draft.partnerId != ivan);
    QCOMPARE(d.db->scalar(QStringLiteral("SELECT eik FROM partners WHERE id = ? AND anonymised = 0"),
                          {draft.partnerId})
                 .toString(),
             eik);
}

QTEST_GUILESS_MAIN(TestEInvoiceImport)

#include "tst_einvoiceimport.moc"
