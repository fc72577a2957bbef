// Received e-invoices taken in as drafts: the deal of a supply the buyer charges and the rate of a file in a
// currency, worked out by hand and read back from the ledgers.

#include "einvoicedemo.h"
#include "saftxml.h"
#include "supplierubl.h"
#include "testsupport.h"

#include "core/documentrepository.h"
#include "services/currencies.h"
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
    void currencyAtTaxEvent_data();
    void currencyAtTaxEvent();
};

void TestEInvoiceImport::reverseChargeDeal_data()
{
    QTest::addColumn<QByteArray>("category");
    QTest::addColumn<QString>("deal");
    QTest::addColumn<int>("saleColumn");
    QTest::addColumn<QString>("saftCode");
    QTest::addColumn<QString>("goodsOrServices");
    // A licence of 1 000,00 from Germany: the buyer charges 20 %, 200,00, and deducts it (purchases 10 and 11).
    // AE, as after a service taxed where the client is (чл. 21), is a supply charged by the recipient (чл. 82,
    // ал. 2): sales column 14; K, as after a supply of goods to another member state, an acquisition: column 13.
    QTest::newRow("AE: service, charged by the recipient") << QByteArray("AE") << "ОН" << 14 << "100226" << "02";
    QTest::newRow("K: acquisition of goods") << QByteArray("K") << "ВОП" << 13 << "100212" << "01";
}

void TestEInvoiceImport::reverseChargeDeal()
{
    QFETCH(QByteArray, category);
    QFETCH(QString, deal);
    QFETCH(int, saleColumn);
    QFETCH(QString, saftCode);
    QFETCH(QString, goodsOrServices);
    Demo d;
    const QByteArray file =
        supplierFile(party("Softwerk GmbH", "DE811222333", "DE"), group(category, "0", "1000.00", "0.00", "1000.00"),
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

void TestEInvoiceImport::currencyAtTaxEvent_data()
{
    QTest::addColumn<QByteArray>("taxPoint");
    QTest::addColumn<QByteArray>("statedVat");
    QTest::addColumn<qint64>("base");
    QTest::addColumn<qint64>("vat");
    QTest::addColumn<QString>("remark");
    // USD 1 000,00 + 200,00 issued 20.11.2026; 1,0800 USD a euro on 12.11, 1,0900 on 20.11. At the tax event of
    // 12.11: 1 000 / 1,08 = 925,93 and 200 / 1,08 = 185,19; at the issue date 917,43 and 183,49.
    QTest::newRow("tax point date") << QByteArray("2026-11-12") << QByteArray() << qint64(92593) << qint64(18519)
                                    << QString();
    QTest::newRow("no tax point: issue date") << QByteArray() << QByteArray() << qint64(91743) << qint64(18349)
                                              << QString();
    QTest::newRow("VAT in euro as the draft's") << QByteArray("2026-11-12") << QByteArray("185.19") << qint64(92593)
                                                << qint64(18519) << QString();
    QTest::newRow("VAT in euro a cent off") << QByteArray("2026-11-12") << QByteArray("185.20") << qint64(92593)
                                            << qint64(18519) << QString();
    QTest::newRow("VAT in euro at the issue date's rate")
        << QByteArray("2026-11-12") << QByteArray("183.49") << qint64(92593) << qint64(18519)
        << "ДДС в евро по файла е 183,49 EUR, а в черновата е 185,19 EUR: проверете курса.";
}

void TestEInvoiceImport::currencyAtTaxEvent()
{
    QFETCH(QByteArray, taxPoint);
    QFETCH(QByteArray, statedVat);
    QFETCH(qint64, base);
    QFETCH(qint64, vat);
    QFETCH(QString, remark);
    Demo d;
    const CurrencyService rates(*d.db, Chief);
    QVERIFY(rates.setRate(QStringLiteral("USD"), QDate(2026, 11, 12), dec(1'080'000)).ok());
    QVERIFY(rates.setRate(QStringLiteral("USD"), QDate(2026, 11, 20), dec(1'090'000)).ok());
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
    QCOMPARE(doc.extras.taxEventDate, taxPoint.isEmpty() ? QDate() : QDate(2026, 11, 12));
    if (remark.isEmpty())
        QVERIFY2(!r.notes.contains(QStringLiteral("ДДС в евро")), qPrintable(r.notes));
    else
        QVERIFY2(r.notes.contains(remark), qPrintable(r.notes));
}

QTEST_GUILESS_MAIN(TestEInvoiceImport)
#include "tst_einvoiceimport.moc"
