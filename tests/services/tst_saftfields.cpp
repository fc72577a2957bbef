// What the monthly SAF-T file says of a month's currency, intra-Community, storno, payment and unit cases, field by
// field against the values the agency's structure definition asks for.

#include "saftfixture.h"
#include "saftxml.h"

#include "core/statementcache.h"
#include "services/einvoice.h"
#include "services/oss.h"
#include "services/settingvalues.h"
#include "services/vat.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

using Record = QHash<QString, QString>;

// Units as a user writes them on a line and the agency's code each is read to, in the SAF-T file and the e-invoice
// alike; an empty code: none, and the unit is named instead.
const char *const Written[][2] = {
    {"к-т", "SET"},    {"кутия", "XBX"},  {"мес.", "MON"},   {"година", "ANN"},  {"чифт", "PR"},
    {"компл.", "SET"}, {"Бр.", "H87"},    {"квадратен  метър", "MTK"},          {"КВТЧ", "KWH"},
    {"pcs", "H87"},    {"кв. м", "MTK"},  {"куб. м", "MTQ"}, {"м²", "MTK"},      {"м³", "MTQ"},
    {"литра", "LTR"},  {"метра", "MTR"},  {"часа", "HUR"},   {"мл", "MLT"},      {"см", "CMT"},
    {"мм", "MMT"},     {"дка", "DAA"},    {"kg", "KGM"},     {"h", "HUR"},       {"бутилка", "XBO"},
    {"ролка", "XRO"},  {"ха", ""},        {"лист", ""},      {"човекочас", ""},
};

// The record whose `key` holds `value`; an empty one when none does.
Record find(const QList<Record> &list, const QString &key, const QString &value)
{
    for (const Record &r : list) {
        if (r.value(key) == value)
            return r;
    }
    return {};
}

} // namespace

class TestSaftFields : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void valid();
    void exchangeRate();
    void invoiceInCurrency();
    void acquisitionRates();
    void goodsOrServices_data();
    void goodsOrServices();
    void stornoType();
    void paymentParties_data();
    void paymentParties();
    void severalPartners();
    void units();
    void unitsOfBothFiles_data();
    void unitsOfBothFiles();
    void distanceSale();
    void selfCharged();
    void signs_data();
    void signs();
    void reverseStorno_data();
    void reverseStorno();
    void noteStorno_data();
    void noteStorno();
    void paymentStorno_data();
    void paymentStorno();
    void idPassedOn();

private:
    std::unique_ptr<SaftBooks> b_;
    QByteArray xml_;
    qint64 usdSale_ = 0;
    qint64 usdSingle_ = 0;
    qint64 receipt_ = 0;
    qint64 supply_ = 0;
    qint64 acquisition_ = 0;
    qint64 rental_ = 0;
    qint64 storno_ = 0;
    qint64 wholeNote_ = 0;
    qint64 goodsNote_ = 0;
    qint64 noteStorno_ = 0;
    qint64 customerPaid_ = 0;
    qint64 supplierPaid_ = 0;
    qint64 twoPartners_ = 0;
    qint64 customer_ = 0;
    qint64 supplier_ = 0;
    qint64 american_ = 0;
    qint64 oss_ = 0;
    qint64 typedUnits_ = 0;
    // Each unit of the table of units and of the units a new file has, with its code.
    QList<std::pair<QString, QString>> tableUnits_;
    // A month whose sale has units without a code: its problems and its e-invoice's.
    QList<SaftProblem> uncodedProblems_;
    QString uncodedRefusal_;
    QStringList uncodedEInvoice_;

    QList<Record> invoices(const char *list) const { return records(section(xml_, list), QStringLiteral("Invoice")); }
    Record transaction(qint64 id) const
    {
        return find(records(xml_, QStringLiteral("Transaction")), QStringLiteral("TransactionID"), QString::number(id));
    }
    // The transaction lines of a document, keyed by their account and side ("5031 D").
    QMultiHash<QString, Record> transactionLines(qint64 id) const
    {
        QSet<QString> entries;
        b_->db->each(QStringLiteral("SELECT id FROM entries WHERE document_id = ?"), {id},
                     [&](const SqlRow &r) { entries.insert(r.text(0)); });
        QMultiHash<QString, Record> out;
        for (const Record &line : records(xml_, QStringLiteral("TransactionLine"))) {
            const QString recordId = line.value(QStringLiteral("RecordID"));
            if (entries.contains(recordId.section(QLatin1Char('-'), 0, 0)))
                out.insert(line.value(QStringLiteral("TaxpayerAccountID")) + QLatin1Char(' ') + recordId.right(1), line);
        }
        return out;
    }
};

void TestSaftFields::initTestCase()
{
    b_ = std::make_unique<SaftBooks>();
    SaftBooks &b = *b_;
    const auto partner = [&](const QString &name, const QString &eik, const QString &country, const QString &city) {
        const qint64 id = b.partner(name, eik);
        b.db->exec(QStringLiteral("UPDATE partners SET country = ?, city = ? WHERE id = ?"), {country, city, id});
        return id;
    };
    customer_ = partner(QStringLiteral("Клиент ЕООД"), QStringLiteral("201234567"), QStringLiteral("BG"),
                        QStringLiteral("Варна"));
    supplier_ = partner(QStringLiteral("Доставчик АД"), QStringLiteral("131234567"), QStringLiteral("BG"),
                        QStringLiteral("Русе"));
    american_ = partner(QStringLiteral("Acme Inc."), QStringLiteral("987654321"), QStringLiteral("US"),
                        QStringLiteral("Boston"));

    // 1 000,00 USD at 1,17 USD for a euro: 854,70 €.
    DocLine exported = goodsLine(QStringLiteral("Машина"), 1'000'000, 1000'000'000, 0, QStringLiteral("ИЗН"));
    exported.account = QStringLiteral("702");
    DocumentInput usd = invoice(american_, {exported}, QDate(2026, 3, 2));
    usd.typeCode = QStringLiteral("ФА");
    usd.extras.currency = QStringLiteral("USD");
    usd.extras.fxRate = Decimal{1'170'000};
    usdSale_ = b.save(usd);
    // 180,00 USD at 1,80 without lines of goods: 100,00 €.
    DocumentInput single = PostBooks::single(QStringLiteral("ФА"), american_, QStringLiteral("702"), 18000);
    single.extras.currency = QStringLiteral("USD");
    single.extras.fxRate = Decimal{1'800'000};
    usdSingle_ = b.save(single);
    // 600,00 USD at 1,16 on the currency account: 517,24 €.
    EntryLine dollars = posted(QStringLiteral("5031"), QStringLiteral("411"), 51724, QStringLiteral("Плащане"));
    dollars.currency = QStringLiteral("USD");
    dollars.fxAmount = Money{60000};
    dollars.fxRate = Decimal{1'160'000};
    receipt_ = b.lines(QStringLiteral("БИ"), QDate(2026, 3, 9), {dollars}, american_);

    // A supply within the Union of goods booked on the services' account: the deal says goods.
    DocLine machine = goodsLine(QStringLiteral("Машина"), 1'000'000, 5000'000'000, 0, QStringLiteral("ВОД"));
    machine.account = QStringLiteral("703");
    DocumentInput supply = invoice(b.german, {machine}, QDate(2026, 3, 3));
    supply.typeCode = QStringLiteral("ФА");
    supply_ = b.save(supply);
    // An acquisition at 20 % and at 9 %, the books on the services' expense account.
    DocLine materials = goodsLine(QStringLiteral("Материали"), 1'000'000, 1000'000'000, Rate20);
    DocLine books = goodsLine(QStringLiteral("Книги"), 1'000'000, 500'000'000, Rate9);
    books.account = QStringLiteral("602");
    DocumentInput acquisition = invoice(b.german, {materials, books}, QDate(2026, 3, 4));
    acquisition.typeCode = QStringLiteral("ПР");
    acquisition_ = b.save(acquisition);

    // Days and months of a rental, and goods without an item on the goods' revenue account.
    DocLine days = goodsLine(QStringLiteral("Наем на скеле"), 3'000'000, 40'000'000);
    days.unit = QStringLiteral("ден");
    days.account = QStringLiteral("703");
    DocLine months = goodsLine(QStringLiteral("Абонамент"), 2'000'000, 100'000'000);
    months.unit = QStringLiteral("мес");
    months.account = QStringLiteral("703");
    DocLine pipes = goodsLine(QStringLiteral("Тръби"), 10'000'000, 5'000'000);
    pipes.unit = QStringLiteral("м");
    pipes.account = QStringLiteral("702");
    DocumentInput rental = invoice(customer_, {days, months, pipes}, QDate(2026, 3, 5));
    rental.typeCode = QStringLiteral("ФА");
    rental_ = b.save(rental);
    // A sale reversed in the month.
    DocumentInput wrong = invoice(customer_, {goodsLine(QStringLiteral("Стока"), 1'000'000, 100'000'000)},
                                  QDate(2026, 3, 6));
    wrong.typeCode = QStringLiteral("ФА");
    const qint64 wrongId = b.save(wrong);
    storno_ = b.service().storno(wrongId, QDate(2026, 3, 7)).id;
    // A sale of 200,00 credited whole in the month: the note has no lines of its own.
    DocumentInput credited = invoice(customer_, {goodsLine(QStringLiteral("Услуга"), 1'000'000, 200'000'000)},
                                     QDate(2026, 3, 8));
    credited.typeCode = QStringLiteral("ФА");
    wholeNote_ = b.service().creditNote(b.save(credited), QDate(2026, 3, 9), QStringLiteral("Грешка във фактурата")).id;
    // 2,5 kg of С1 at 12,00 = 30,00 credited whole: the note takes back the item and its quantity.
    DocLine coffee = goodsLine(QStringLiteral("Кафе на зърна"), 2'500'000, 12'000'000);
    coffee.itemId = b.goods;
    DocumentInput coffeeSale = invoice(customer_, {coffee}, QDate(2026, 3, 8));
    coffeeSale.typeCode = QStringLiteral("ФА");
    goodsNote_ = b.service().creditNote(b.save(coffeeSale), QDate(2026, 3, 9), QStringLiteral("Върната стока")).id;
    // A sale of 300,00 credited whole, and the note reversed: the storno brings the invoice back.
    DocumentInput annulled = invoice(customer_, {goodsLine(QStringLiteral("Наем"), 1'000'000, 300'000'000)},
                                     QDate(2026, 3, 8));
    annulled.typeCode = QStringLiteral("ФА");
    const qint64 annulledNote =
        b.service().creditNote(b.save(annulled), QDate(2026, 3, 9), QStringLiteral("Грешна дата")).id;
    noteStorno_ = b.service().storno(annulledNote, QDate(2026, 3, 9)).id;

    customerPaid_ = b.lines(QStringLiteral("БИ"), QDate(2026, 3, 10),
                            {posted(QStringLiteral("503"), QStringLiteral("411"), 12000, QStringLiteral("Плащане"))},
                            customer_);
    supplierPaid_ = b.lines(QStringLiteral("БИ"), QDate(2026, 3, 11),
                            {posted(QStringLiteral("401"), QStringLiteral("503"), 30000, QStringLiteral("Плащане"))},
                            supplier_);
    // Posted only in the next month: the payment bears the day it was posted.
    b.db->exec(QStringLiteral("UPDATE documents SET posted_at = '2026-04-02T09:15:00' WHERE id = ?"), {supplierPaid_});
    EntryLine in = posted(QStringLiteral("503"), QStringLiteral("411"), 1000, QStringLiteral("Плащане"));
    in.partnerId = customer_;
    EntryLine out = posted(QStringLiteral("401"), QStringLiteral("503"), 2000, QStringLiteral("Плащане"));
    out.partnerId = supplier_;
    twoPartners_ = b.lines(QStringLiteral("БИ"), QDate(2026, 3, 12), {in, out});

    // A distance sale to a consumer in Germany under OSS: 150,00 at the German 19 %.
    b.account(OssService{b.d(), {}}.account(), QStringLiteral("passive"));
    OssSale distance;
    distance.date = QDate(2026, 3, 13);
    distance.partnerId = partner(QStringLiteral("Anna Schmidt"), QString(), QStringLiteral("DE"), QStringLiteral("Berlin"));
    distance.country = QStringLiteral("DE");
    distance.kind = QStringLiteral("goods");
    distance.base = Money{15000};
    distance.rate = Decimal{19'000'000};
    distance.incomeAccount = QStringLiteral("702");
    const OpResult sold = OssService{b.d(), QStringLiteral("Иван Петров")}.sell(distance, true);
    QCOMPARE(sold.error, QString());
    oss_ = sold.id;

    // Units typed on the lines as a user writes them, and those of the tables, one line each.
    const auto unitLine = [](const QString &unit) {
        DocLine l = goodsLine(QStringLiteral("По %1").arg(unit), 1'000'000, 10'000'000);
        l.unit = unit;
        l.account = QStringLiteral("703");
        return l;
    };
    QHash<QString, QString> table;
    b.db->each(QStringLiteral("SELECT unit, code FROM saft_units ORDER BY unit"), {}, [&](const SqlRow &r) {
        tableUnits_.append({r.text(0), r.text(1)});
        table.insert(r.text(0), r.text(1));
    });
    b.db->each(QStringLiteral("SELECT code FROM units ORDER BY code"), {}, [&](const SqlRow &r) {
        if (!table.contains(r.text(0)))
            tableUnits_.append({r.text(0), table.value(r.text(0).toLower())});
    });
    QList<DocLine> typed;
    QList<DocLine> uncoded;
    for (const auto &w : Written)
        (*w[1] ? typed : uncoded) << unitLine(QString::fromUtf8(w[0]));
    for (const auto &[unit, code] : std::as_const(tableUnits_))
        typed << unitLine(unit);
    DocumentInput units = invoice(customer_, typed, QDate(2026, 3, 14));
    units.typeCode = QStringLiteral("ФА");
    typedUnits_ = b.save(units);
    {
        SaftBooks other;
        other.month();
        DocumentInput sale = invoice(other.bgWithVat, uncoded, QDate(2026, 3, 14));
        sale.typeCode = QStringLiteral("ФА");
        const qint64 id = other.save(sale);
        QVERIFY(id > 0);
        uncodedProblems_ = other.saft().problems(2026, 3);
        QCOMPARE(other.saft().monthly(2026, 3, &uncodedRefusal_), QByteArray());
        uncodedEInvoice_ = EInvoiceService(other.d(), QStringLiteral("Иван Петров")).build(id).problems;
    }

    // The other payments were posted on their own days.
    b.db->exec(QStringLiteral("UPDATE documents SET posted_at = doc_date || 'T12:00:00' WHERE id IN (?, ?)"),
               {customerPaid_, receipt_});
    QString error;
    xml_ = b.saft().monthly(2026, 3, &error);
    QCOMPARE(error, QString());
    QVERIFY(usdSale_ > 0 && receipt_ > 0 && supply_ > 0 && acquisition_ > 0 && rental_ > 0 && storno_ > 0
            && wholeNote_ > 0 && goodsNote_ > 0 && noteStorno_ > 0);
    QVERIFY(customerPaid_ > 0 && supplierPaid_ > 0 && twoPartners_ > 0 && typedUnits_ > 0);
}

void TestSaftFields::valid()
{
    QCOMPARE(validate(xml_, QStringLiteral(TUVEL_SAFT_XSD)), QString());
    QCOMPARE(totalsProblems(xml_), QStringList());
}

// CurrencyAmount × ExchangeRate = Amount, the rate in euros for one unit of the currency, to 4 decimals.
void TestSaftFields::exchangeRate()
{
    const auto sale = transactionLines(usdSale_).value(QStringLiteral("411 D"));
    QCOMPARE(sale.value(QStringLiteral("DebitAmount/Amount")), QStringLiteral("854.70"));
    QCOMPARE(sale.value(QStringLiteral("DebitAmount/CurrencyCode")), QStringLiteral("USD"));
    QCOMPARE(sale.value(QStringLiteral("DebitAmount/CurrencyAmount")), QStringLiteral("1000.00"));
    QCOMPARE(sale.value(QStringLiteral("DebitAmount/ExchangeRate")), QStringLiteral("0.8547"));
    const auto receipt = transactionLines(receipt_).value(QStringLiteral("5031 D"));
    QCOMPARE(receipt.value(QStringLiteral("DebitAmount/Amount")), QStringLiteral("517.24"));
    QCOMPARE(receipt.value(QStringLiteral("DebitAmount/CurrencyAmount")), QStringLiteral("600.00"));
    QCOMPARE(receipt.value(QStringLiteral("DebitAmount/ExchangeRate")), QStringLiteral("0.8621"));
    const Record payment = find(records(xml_, QStringLiteral("Payment")), QStringLiteral("TransactionID"),
                                QString::number(receipt_));
    QCOMPARE(payment.value(QStringLiteral("PaymentLine/PaymentLineAmount/CurrencyCode")), QStringLiteral("USD"));
    QCOMPARE(payment.value(QStringLiteral("PaymentLine/PaymentLineAmount/ExchangeRate")), QStringLiteral("0.8621"));
}

// The line of a dollar invoice: its amount in euro beside the dollars, the unit price in euro.
void TestSaftFields::invoiceInCurrency()
{
    const Record sale = find(invoices("SalesInvoices"), QStringLiteral("TransactionID"), QString::number(usdSale_));
    QCOMPARE(sale.value(QStringLiteral("InvoiceLine/InvoiceLineAmount/Amount")), QStringLiteral("854.70"));
    QCOMPARE(sale.value(QStringLiteral("InvoiceLine/InvoiceLineAmount/CurrencyCode")), QStringLiteral("USD"));
    QCOMPARE(sale.value(QStringLiteral("InvoiceLine/InvoiceLineAmount/CurrencyAmount")), QStringLiteral("1000.00"));
    QCOMPARE(sale.value(QStringLiteral("InvoiceLine/InvoiceLineAmount/ExchangeRate")), QStringLiteral("0.8547"));
    QCOMPARE(sale.value(QStringLiteral("InvoiceLine/UnitPrice")), QStringLiteral("854.7"));
    QCOMPARE(sale.value(QStringLiteral("InvoiceDocumentTotals/NetTotal")), QStringLiteral("854.70"));
    const Record single = find(invoices("SalesInvoices"), QStringLiteral("TransactionID"), QString::number(usdSingle_));
    QCOMPARE(single.value(QStringLiteral("InvoiceLine/InvoiceLineAmount/Amount")), QStringLiteral("100.00"));
    QCOMPARE(single.value(QStringLiteral("InvoiceLine/InvoiceLineAmount/CurrencyAmount")), QStringLiteral("180.00"));
    QCOMPARE(single.value(QStringLiteral("InvoiceLine/InvoiceLineAmount/ExchangeRate")), QStringLiteral("0.5556"));
    QCOMPARE(single.value(QStringLiteral("InvoiceLine/UnitPrice")), QStringLiteral("100"));
    // A euro invoice keeps the euro amount twice.
    const Record rental = find(invoices("SalesInvoices"), QStringLiteral("TransactionID"), QString::number(rental_));
    QCOMPARE(rental.value(QStringLiteral("InvoiceLine/InvoiceLineAmount/CurrencyCode")), QStringLiteral("EUREUREUR"));
}

// 1 000,00 at 20 % and 500,00 at 9 % acquired within the Union: each rate its own code, in the lines, the ledger
// entries and the tax table.
void TestSaftFields::acquisitionRates()
{
    // The protocol is the month's only purchase.
    const QList<Record> lines = records(section(xml_, "PurchaseInvoices"), QStringLiteral("InvoiceLine"));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).value(QStringLiteral("TaxInformation/TaxCode")), QStringLiteral("100212"));
    QCOMPARE(lines.at(0).value(QStringLiteral("TaxInformation/TaxPercentage")), QStringLiteral("20"));
    QCOMPARE(lines.at(0).value(QStringLiteral("TaxInformation/TaxAmount/Amount")), QStringLiteral("200.00"));
    QCOMPARE(lines.at(1).value(QStringLiteral("TaxInformation/TaxCode")), QStringLiteral("100220"));
    QCOMPARE(lines.at(1).value(QStringLiteral("TaxInformation/TaxPercentage")), QStringLiteral("9"));
    QCOMPARE(lines.at(1).value(QStringLiteral("TaxInformation/TaxBase")), QStringLiteral("500.00"));
    QCOMPARE(lines.at(1).value(QStringLiteral("TaxInformation/TaxAmount/Amount")), QStringLiteral("45.00"));

    QStringList vatCodes;
    for (const Record &line : transactionLines(acquisition_)) {
        if (line.value(QStringLiteral("TaxpayerAccountID")).startsWith(QLatin1String("453")))
            vatCodes << line.value(QStringLiteral("TaxInformation/TaxCode")) + QLatin1Char(' ') +
                            line.value(QStringLiteral("TaxInformation/TaxAmount/Amount"));
    }
    vatCodes.sort();
    QCOMPARE(vatCodes, (QStringList{QStringLiteral("100212 200.00"), QStringLiteral("100212 200.00"),
                                    QStringLiteral("100220 45.00"), QStringLiteral("100220 45.00")}));
    const QString table = first(xml_, QStringLiteral("TaxTable"), QStringLiteral("TaxTableEntry/TaxCodeDetails/TaxCode"));
    QVERIFY2(table.contains(QLatin1String("100212")) && table.contains(QLatin1String("100220")), qPrintable(table));
}

void TestSaftFields::goodsOrServices_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("document");
    QTest::addColumn<QString>("expected");
    // The deal says goods though the line is on the services' account; a line of an item follows the item; a line
    // without either follows its account.
    QTest::newRow("supply within the Union") << "SalesInvoices" << 0 << "01";
    QTest::newRow("acquisition at 20 % and 9 %") << "PurchaseInvoices" << 1 << "0101";
    QTest::newRow("days, months and pipes") << "SalesInvoices" << 2 << "020201";
    QTest::newRow("sale in dollars") << "SalesInvoices" << 3 << "01";
}

void TestSaftFields::goodsOrServices()
{
    QFETCH(QString, list);
    QFETCH(int, document);
    QFETCH(QString, expected);
    const qint64 id = QList<qint64>{supply_, acquisition_, rental_, usdSale_}.at(document);
    const Record inv = find(invoices(list.toLatin1().constData()), QStringLiteral("TransactionID"), QString::number(id));
    QCOMPARE(inv.value(QStringLiteral("InvoiceLine/GoodsServicesID")), expected);
}

// A storno is a credit note in the VAT sales ledger and in the file alike.
void TestSaftFields::stornoType()
{
    const VatLedger ledger = VatService(b_->d(), {}).salesLedger(2026, 3);
    QString ledgerCode;
    for (const VatLedgerRow &row : ledger.rows) {
        if (row.documentId == storno_)
            ledgerCode = row.docCode;
    }
    QCOMPARE(ledgerCode, QStringLiteral("03"));
    const Record inv = find(invoices("SalesInvoices"), QStringLiteral("TransactionID"), QString::number(storno_));
    QCOMPARE(inv.value(QStringLiteral("InvoiceType")), ledgerCode);
    QCOMPARE(inv.value(QStringLiteral("InvoiceDocumentTotals/GrossTotal")), QStringLiteral("-120.00"));
}

void TestSaftFields::paymentParties_data()
{
    QTest::addColumn<int>("document");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("supplier");
    QTest::addColumn<QString>("date");
    QTest::newRow("a customer pays") << 0 << "10201234567" << "0" << "2026-03-10";
    QTest::newRow("a supplier is paid, posted on 02.04") << 1 << "0" << "10131234567" << "2026-04-02";
    QTest::newRow("dollars of an American customer") << 2 << "12US987654321" << "0" << "2026-03-09";
}

// A partner's bank transaction, its lines on both sides and its payment lines name the partner, not the company;
// the payment bears the day it was posted.
void TestSaftFields::paymentParties()
{
    QFETCH(int, document);
    QFETCH(QString, customer);
    QFETCH(QString, supplier);
    QFETCH(QString, date);
    const qint64 id = QList<qint64>{customerPaid_, supplierPaid_, receipt_}.at(document);
    const Record t = transaction(id);
    QCOMPARE(t.value(QStringLiteral("CustomerID")) + QLatin1Char('/') + t.value(QStringLiteral("SupplierID")),
             customer + QLatin1Char('/') + supplier);
    const QMultiHash<QString, Record> lines = transactionLines(id);
    QCOMPARE(lines.size(), 2);
    for (const Record &line : lines)
        QCOMPARE(line.value(QStringLiteral("CustomerID")) + QLatin1Char('/') + line.value(QStringLiteral("SupplierID")),
                 customer + QLatin1Char('/') + supplier);
    const Record payment =
        find(records(xml_, QStringLiteral("Payment")), QStringLiteral("TransactionID"), QString::number(id));
    QCOMPARE(payment.value(QStringLiteral("PaymentLine/CustomerID")) + QLatin1Char('/') +
                 payment.value(QStringLiteral("PaymentLine/SupplierID")),
             customer + QLatin1Char('/') + supplier);
    QCOMPARE(payment.value(QStringLiteral("TransactionDate")), date);
}

// Days and months in the agency's codes, in the lines and in the table of units.
void TestSaftFields::units()
{
    const Record rental = find(invoices("SalesInvoices"), QStringLiteral("TransactionID"), QString::number(rental_));
    QCOMPARE(rental.value(QStringLiteral("InvoiceLine/InvoiceUOM")), QStringLiteral("DAYMONMTR"));
    QString table;
    for (const Record &unit : records(xml_, QStringLiteral("UOMTableEntry")))
        table += unit.value(QStringLiteral("UnitOfMeasure")) + QLatin1Char(' ');
    QVERIFY2(table.contains(QLatin1String("DAY ")) && table.contains(QLatin1String("MON ")), qPrintable(table));
    // Every unit the program comes with has the agency's code.
    QStringList missing;
    b_->db->each(QStringLiteral("SELECT code FROM units"), {}, [&](const SqlRow &r) {
        if (b_->saft().unitOf(r.text(0)).isEmpty())
            missing << r.text(0);
    });
    QCOMPARE(missing, QStringList());
    QCOMPARE(b_->saft().unitOf(QStringLiteral("кВтч")), QStringLiteral("KWH"));
}

void TestSaftFields::unitsOfBothFiles_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("code");
    for (const auto &w : Written)
        QTest::newRow(w[0]) << QString::fromUtf8(w[0]) << QString::fromLatin1(w[1]);
    for (const auto &[unit, code] : std::as_const(tableUnits_))
        QTest::newRow(qPrintable(QStringLiteral("table: ") + unit)) << unit << code;
}

// A unit typed on a line has the same code in the SAF-T file and in the e-invoice, from the one table of units and
// the common written forms; one that has none is named by the file's check, which then stops the file, and refused
// by the e-invoice, never written as a piece.
void TestSaftFields::unitsOfBothFiles()
{
    QFETCH(QString, unit);
    QFETCH(QString, code);
    const QString described = QStringLiteral("По %1").arg(unit).simplified();
    if (code.isEmpty()) {
        const QString named = QStringLiteral("Мерната единица „%1“ няма код в номенклатурата").arg(unit);
        QVERIFY2(std::any_of(uncodedProblems_.cbegin(), uncodedProblems_.cend(), [&](const SaftProblem &p) {
                     return p.text == named && p.blocking && p.link == QStringLiteral("form:saftunit:") + unit;
                 }),
                 qPrintable(named));
        QVERIFY2(uncodedRefusal_.startsWith(QStringLiteral("Мерната единица „")), qPrintable(uncodedRefusal_));
        QVERIFY2(uncodedEInvoice_.join(QLatin1Char(' ')).contains(named), qPrintable(uncodedEInvoice_.join(' ')));
        return;
    }
    QVERIFY2(SaftService::nomenclatureUnits().contains(code), qPrintable(code));
    const Record line = find(records(section(xml_, "SalesInvoices"), QStringLiteral("InvoiceLine")),
                             QStringLiteral("ProductDescription"), described);
    QCOMPARE(line.value(QStringLiteral("InvoiceUOM")), code);
    const UblInvoice einvoice = EInvoiceService(b_->d(), QStringLiteral("Иван Петров")).build(typedUnits_).invoice;
    const auto ubl = std::find_if(einvoice.lines.cbegin(), einvoice.lines.cend(),
                                  [&](const UblLine &l) { return l.name == described; });
    QVERIFY(ubl != einvoice.lines.cend());
    QCOMPARE(ubl->unitCode, code);
}

// An OSS distance sale of 150,00 at the German 19 %: a supply with its place in another member state, its tax in the
// line, the ledger and the tax table, and 150,00 + 28,50 = 178,50 in its totals.
void TestSaftFields::distanceSale()
{
    const Record inv = find(invoices("SalesInvoices"), QStringLiteral("TransactionID"), QString::number(oss_));
    QCOMPARE(inv.value(QStringLiteral("InvoiceLine/TaxInformation/TaxType")), QStringLiteral("100"));
    QCOMPARE(inv.value(QStringLiteral("InvoiceLine/TaxInformation/TaxCode")), QStringLiteral("100218"));
    QCOMPARE(inv.value(QStringLiteral("InvoiceLine/TaxInformation/TaxPercentage")), QStringLiteral("19"));
    QCOMPARE(inv.value(QStringLiteral("InvoiceLine/TaxInformation/TaxBase")), QStringLiteral("150.00"));
    QCOMPARE(inv.value(QStringLiteral("InvoiceLine/TaxInformation/TaxAmount/Amount")), QStringLiteral("28.50"));
    QCOMPARE(inv.value(QStringLiteral("InvoiceDocumentTotals/NetTotal")), QStringLiteral("150.00"));
    QCOMPARE(inv.value(QStringLiteral("InvoiceDocumentTotals/GrossTotal")), QStringLiteral("178.50"));
    const Record tax = transactionLines(oss_).value(OssService{b_->d(), {}}.account() + QStringLiteral(" C"));
    QCOMPARE(tax.value(QStringLiteral("TaxInformation/TaxCode")), QStringLiteral("100218"));
    QCOMPARE(tax.value(QStringLiteral("TaxInformation/TaxAmount/Amount")), QStringLiteral("28.50"));
    QString table;
    for (const Record &entry : records(xml_, QStringLiteral("TaxCodeDetails")))
        table += entry.value(QStringLiteral("TaxCode")) + QLatin1Char(' ');
    QVERIFY2(table.contains(QLatin1String("100218 ")), qPrintable(table));
}

// A transaction naming two partners names the company itself; each of its lines names its own partner.
void TestSaftFields::severalPartners()
{
    const Record t = transaction(twoPartners_);
    QCOMPARE(t.value(QStringLiteral("CustomerID")), QStringLiteral("10175074752"));
    QCOMPARE(t.value(QStringLiteral("SupplierID")), QStringLiteral("10175074752"));
    const QMultiHash<QString, Record> lines = transactionLines(twoPartners_);
    QCOMPARE(lines.value(QStringLiteral("503 D")).value(QStringLiteral("CustomerID")), QStringLiteral("10201234567"));
    QCOMPARE(lines.value(QStringLiteral("401 D")).value(QStringLiteral("SupplierID")), QStringLiteral("10131234567"));
    QCOMPARE(lines.value(QStringLiteral("401 D")).value(QStringLiteral("CustomerID")), QStringLiteral("0"));
}

// A protocol of an acquisition is the company's purchase: listed with its supplier among the purchases, never among
// the sales, though the VAT sales ledger holds its charged tax.
void TestSaftFields::selfCharged()
{
    const auto has = [&](const char *list) {
        return !find(invoices(list), QStringLiteral("TransactionID"), QString::number(acquisition_)).isEmpty();
    };
    QVERIFY(has("PurchaseInvoices"));
    QVERIFY(!has("SalesInvoices"));
    const Record inv = find(invoices("PurchaseInvoices"), QStringLiteral("TransactionID"), QString::number(acquisition_));
    QCOMPARE(inv.value(QStringLiteral("SupplierInfo/SupplierID")), QStringLiteral("11DE123456789"));
    QCOMPARE(inv.value(QStringLiteral("InvoiceType")), QStringLiteral("09"));
    QCOMPARE(inv.value(QStringLiteral("SelfBillingIndicator")), QStringLiteral("N"));
    bool inLedger = false;
    for (const VatLedgerRow &row : VatService(b_->d(), {}).salesLedger(2026, 3).rows)
        inLedger = inLedger || row.documentId == acquisition_;
    QVERIFY(inLedger);
}

void TestSaftFields::signs_data()
{
    QTest::addColumn<int>("document");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("net");
    QTest::addColumn<QString>("indicator");
    // The storno of 1 × 100,00 and the note of the whole 1 × 200,00, lines without an item: the invoice's line each.
    QTest::newRow("storno") << 0 << "0000" << "1" << "H87" << "100" << "100.00" << "-100.00" << "D";
    QTest::newRow("credit note of a whole invoice") << 1 << "0000" << "1" << "H87" << "200" << "200.00" << "-200.00"
                                                    << "D";
    // The storno of the note of the whole 1 × 300,00 takes it back: a credit, as the invoice's own line is.
    QTest::newRow("storno of a credit note of a whole invoice") << 2 << "0000" << "1" << "H87" << "300" << "300.00"
                                                                << "300.00" << "C";
    // The note of the whole 2,5 kg of С1 at 12,00: the item, its quantity and unit, 30,00 on the debit.
    QTest::newRow("credit note of a whole invoice of goods") << 3 << "С1" << "2.5" << "KGM" << "12" << "30.00"
                                                             << "-30.00" << "D";
}

// A reversal without lines of its own writes those of the invoice it takes back, each priced per unit, and the sign
// is its indicator's, debit on a sale, as on a note of lines.
void TestSaftFields::signs()
{
    QFETCH(int, document);
    QFETCH(QString, product);
    QFETCH(QString, quantity);
    QFETCH(QString, unit);
    QFETCH(QString, price);
    QFETCH(QString, amount);
    QFETCH(QString, net);
    QFETCH(QString, indicator);
    const qint64 id = QList<qint64>{storno_, wholeNote_, noteStorno_, goodsNote_}.at(document);
    const Record inv = find(invoices("SalesInvoices"), QStringLiteral("TransactionID"), QString::number(id));
    QCOMPARE(inv.value(QStringLiteral("InvoiceLine/ProductCode")), product);
    QCOMPARE(inv.value(QStringLiteral("InvoiceLine/Quantity")), quantity);
    QCOMPARE(inv.value(QStringLiteral("InvoiceLine/InvoiceUOM")), unit);
    QCOMPARE(inv.value(QStringLiteral("InvoiceLine/UnitPrice")), price);
    QCOMPARE(inv.value(QStringLiteral("InvoiceLine/InvoiceLineAmount/Amount")), amount);
    QCOMPARE(inv.value(QStringLiteral("InvoiceLine/DebitCreditIndicator")), indicator);
    QCOMPARE(inv.value(QStringLiteral("InvoiceDocumentTotals/NetTotal")), net);
    QCOMPARE(inv.value(QStringLiteral("InvoiceType")), QStringLiteral("03"));
    // No price of the file is below zero.
    for (const Record &line : records(xml_, QStringLiteral("InvoiceLine")))
        QVERIFY2(!line.value(QStringLiteral("UnitPrice")).startsWith(QLatin1Char('-')),
                 qPrintable(line.value(QStringLiteral("ProductDescription"))));
}

void TestSaftFields::reverseStorno_data()
{
    QTest::addColumn<bool>("sale");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("goods");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("ledgerTax");
    // The storno of 1 000,00 at 20 % and 500,00 at 9 % on the goods' account: a line of each rate, taking back
    // 1 000,00 with 200,00 VAT and 500,00 with 45,00, on the side opposite the invoice's (a sale's debit, a purchase's
    // credit): totals −1 500,00 net, −1 745,00 gross. Each VAT entry's line of the general ledger with its own code
    // and base, negated.
    const QStringList saleLines{QStringLiteral("100211 20 1000.00 200.00 D"), QStringLiteral("100213 9 500.00 45.00 D")};
    const QStringList saleLedger{QStringLiteral("4532 20 100211 -1000.00 -200.00"),
                                 QStringLiteral("4532 9 100213 -500.00 -45.00")};
    QTest::newRow("sale, red storno") << true << false << "702" << "01" << saleLines << saleLedger;
    QTest::newRow("sale, storno by reverse entry") << true << true << "702" << "01" << saleLines << saleLedger;
    // A purchase with full credit has one code whatever the rate.
    const QStringList purchaseLines{QStringLiteral("100331 20 1000.00 200.00 C"),
                                    QStringLiteral("100331 9 500.00 45.00 C")};
    const QStringList purchaseLedger{QStringLiteral("4531 20 100331 -1000.00 -200.00"),
                                     QStringLiteral("4531 9 100331 -500.00 -45.00")};
    QTest::newRow("purchase, red storno") << false << false << "304" << "01" << purchaseLines << purchaseLedger;
    QTest::newRow("purchase, storno by reverse entry") << false << true << "304" << "01" << purchaseLines
                                                       << purchaseLedger;
}

// A storno by reverse entry books the invoice's lines with their sides swapped; the file reads it as the red storno
// of the same invoice: the invoice line on the account the invoice sold or bought on, and each VAT line of the
// general ledger with the tax entry it takes back, on the side it is booked on. The storno has no lines of its own:
// the file gives it one line of each VAT entry it takes back, with the code, rate, base and tax of the invoice's line.
void TestSaftFields::reverseStorno()
{
    QFETCH(bool, sale);
    QFETCH(bool, reverse);
    QFETCH(QString, account);
    QFETCH(QString, goods);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, ledgerTax);
    SaftBooks b;
    b.month();
    setSetting(b.d(), QStringLiteral("storno_reverse"), reverse ? QStringLiteral("1") : QStringLiteral("0"));
    DocLine full = goodsLine(QStringLiteral("Стока"), 1'000'000, 1000'000'000, Rate20);
    DocLine reduced = goodsLine(QStringLiteral("Книги"), 1'000'000, 500'000'000, Rate9);
    full.account = reduced.account = account;
    DocumentInput in = invoice(b.bgWithVat, {full, reduced}, QDate(2026, 3, 20));
    in.typeCode = sale ? QStringLiteral("ФА") : QStringLiteral("ФП");
    in.number = sale ? QString() : QStringLiteral("0000000777");
    const qint64 id = b.save(in);
    QVERIFY(id > 0);
    const qint64 storno = b.service().storno(id, QDate(2026, 3, 21)).id;
    QVERIFY(storno > 0);

    QString error;
    const QByteArray xml = b.saft().monthly(2026, 3, &error);
    QCOMPARE(error, QString());
    QCOMPARE(validate(xml, QStringLiteral(TUVEL_SAFT_XSD)), QString());
    QCOMPARE(totalsProblems(xml), QStringList());
    // The invoice of a document in the file, and its lines as "account goods code rate base tax side".
    const auto invoiceOf = [&](qint64 doc) {
        const QByteArray part = section(xml, sale ? "SalesInvoices" : "PurchaseInvoices");
        const qsizetype at = part.indexOf("<TransactionID>" + QByteArray::number(doc) + "</TransactionID>");
        const qsizetype from = part.lastIndexOf("<Invoice>", at);
        return part.mid(from, part.indexOf("</Invoice>", at) + qsizetype(sizeof("</Invoice>")) - 1 - from);
    };
    const auto taxOf = [&](const QByteArray &inv) {
        QStringList out;
        for (const Record &line : records(inv, QStringLiteral("InvoiceLine"))) {
            out << QStringList({line.value(QStringLiteral("AccountID")), line.value(QStringLiteral("GoodsServicesID")),
                                line.value(QStringLiteral("TaxInformation/TaxCode")),
                                line.value(QStringLiteral("TaxInformation/TaxPercentage")),
                                line.value(QStringLiteral("TaxInformation/TaxBase")),
                                line.value(QStringLiteral("TaxInformation/TaxAmount/Amount")),
                                line.value(QStringLiteral("DebitCreditIndicator"))})
                       .join(QLatin1Char(' '));
        }
        return out;
    };
    QStringList stornoLines;
    QStringList original; // the invoice's own lines read the same, on the other side
    for (const QString &line : std::as_const(lines)) {
        stornoLines << account + QLatin1Char(' ') + goods + QLatin1Char(' ') + line;
        const QLatin1Char other = line.endsWith(QLatin1Char('D')) ? QLatin1Char('C') : QLatin1Char('D');
        original << stornoLines.last().chopped(1) + other;
    }
    const QByteArray taken = invoiceOf(storno);
    QCOMPARE(taxOf(taken), stornoLines);
    QCOMPARE(taxOf(invoiceOf(id)), original);
    const Record inv = records(taken, QStringLiteral("Invoice")).value(0);
    QCOMPARE(inv.value(QStringLiteral("InvoiceDocumentTotals/NetTotal")), QStringLiteral("-1500.00"));
    QCOMPARE(inv.value(QStringLiteral("InvoiceDocumentTotals/GrossTotal")), QStringLiteral("-1745.00"));

    // The storno's VAT lines of the general ledger, each on the side its entry is booked on.
    QHash<QString, QString> sides;
    b.db->each(QStringLiteral("SELECT id, debit_code, credit_code FROM entries WHERE document_id = ?"), {storno},
               [&](const SqlRow &r) {
                   if (r.text(1).startsWith(QLatin1String("453")))
                       sides.insert(r.text(0) + QStringLiteral("-D"), r.text(1));
                   if (r.text(2).startsWith(QLatin1String("453")))
                       sides.insert(r.text(0) + QStringLiteral("-C"), r.text(2));
               });
    QStringList written;
    for (const Record &line : records(xml, QStringLiteral("TransactionLine"))) {
        const QString recordId = line.value(QStringLiteral("RecordID"));
        if (!sides.contains(recordId))
            continue;
        QCOMPARE(line.value(QStringLiteral("TaxpayerAccountID")), sides.value(recordId));
        QVERIFY(line.contains(recordId.endsWith(QLatin1Char('D')) ? QStringLiteral("DebitAmount/Amount")
                                                                  : QStringLiteral("CreditAmount/Amount")));
        written << QStringList({sides.value(recordId), line.value(QStringLiteral("TaxInformation/TaxPercentage")),
                                line.value(QStringLiteral("TaxInformation/TaxCode")),
                                line.value(QStringLiteral("TaxInformation/TaxBase")),
                                line.value(QStringLiteral("TaxInformation/TaxAmount/Amount"))})
                       .join(QLatin1Char(' '));
    }
    written.sort();
    QStringList expected = ledgerTax;
    expected.sort();
    QCOMPARE(written, expected);
}

void TestSaftFields::noteStorno_data()
{
    QTest::addColumn<bool>("goods");
    QTest::addColumn<bool>("reverse");
    QTest::newRow("goods line, red storno") << true << false;
    QTest::newRow("goods line, storno by reverse entry") << true << true;
    QTest::newRow("one amount, red storno") << false << false;
    QTest::newRow("one amount, storno by reverse entry") << false << true;
}

// A sale of 1 000,00 + 200,00 VAT on 702, credited whole (red, as a whole note always is) and the note reversed:
// the storno brings the sale back, by reverse entry as by a red one, in the same lines: a reverse entry writes no red
// amount, so it takes the note's red lines back on their own sides, positive. Its invoice line is the sale's: on 702, goods,
// 1 000,00 with 200,00 at 20 % on the credit, 1 000,00 net and 1 200,00 gross; its VAT line of the general ledger
// has the base 1 000,00 and the tax 200,00 of its VAT entry, as the return has them.
void TestSaftFields::noteStorno()
{
    QFETCH(bool, goods);
    QFETCH(bool, reverse);
    SaftBooks b;
    b.month();
    setSetting(b.d(), QStringLiteral("storno_reverse"), reverse ? QStringLiteral("1") : QStringLiteral("0"));
    DocumentInput in = PostBooks::single(QStringLiteral("ФА"), b.bgWithVat, QStringLiteral("702"), 100000);
    if (goods) {
        DocLine line = goodsLine(QStringLiteral("Стока"), 1'000'000, 1000'000'000, Rate20);
        line.account = QStringLiteral("702");
        in = invoice(b.bgWithVat, {line}, {});
        in.typeCode = QStringLiteral("ФА");
    }
    in.date = QDate(2026, 3, 5);
    const qint64 sale = b.save(in);
    QVERIFY(sale > 0);
    const qint64 note = b.service().creditNote(sale, QDate(2026, 3, 10), QStringLiteral("Грешка във фактурата")).id;
    QVERIFY(note > 0);
    const qint64 storno = b.service().storno(note, QDate(2026, 3, 20)).id;
    QVERIFY(storno > 0);
    QStringList booked = b.codes(storno);
    booked.sort();
    QCOMPARE(booked, QStringList({QStringLiteral("411/4532 20000"), QStringLiteral("411/702 100000")}));

    QString error;
    const QByteArray xml = b.saft().monthly(2026, 3, &error);
    QCOMPARE(error, QString());
    QCOMPARE(validate(xml, QStringLiteral(TUVEL_SAFT_XSD)), QString());
    QCOMPARE(totalsProblems(xml), QStringList());
    // "account goods code rate base tax side" of an invoice's lines, then its net and gross.
    const auto read = [&](qint64 doc) {
        const Record inv = find(records(section(xml, "SalesInvoices"), QStringLiteral("Invoice")),
                                QStringLiteral("TransactionID"), QString::number(doc));
        return QStringList({inv.value(QStringLiteral("InvoiceLine/AccountID")),
                            inv.value(QStringLiteral("InvoiceLine/GoodsServicesID")),
                            inv.value(QStringLiteral("InvoiceLine/TaxInformation/TaxCode")),
                            inv.value(QStringLiteral("InvoiceLine/TaxInformation/TaxPercentage")),
                            inv.value(QStringLiteral("InvoiceLine/TaxInformation/TaxBase")),
                            inv.value(QStringLiteral("InvoiceLine/TaxInformation/TaxAmount/Amount")),
                            inv.value(QStringLiteral("InvoiceLine/DebitCreditIndicator")),
                            inv.value(QStringLiteral("InvoiceDocumentTotals/NetTotal")),
                            inv.value(QStringLiteral("InvoiceDocumentTotals/GrossTotal"))})
            .join(QLatin1Char(' '));
    };
    const QString back = QStringLiteral("702 01 100211 20 1000.00 200.00 C 1000.00 1200.00");
    QCOMPARE(read(sale), back);
    QCOMPARE(read(note), QStringLiteral("702 01 100211 20 1000.00 200.00 D -1000.00 -1200.00"));
    QCOMPARE(read(storno), back);
    // "base tax" of each VAT line of the general ledger of a document.
    const auto taxLines = [&](qint64 doc) {
        QSet<QString> entries;
        b.db->each(QStringLiteral("SELECT id FROM entries WHERE document_id = ?"), {doc},
                   [&](const SqlRow &r) { entries.insert(r.text(0)); });
        QStringList out;
        for (const Record &line : records(xml, QStringLiteral("TransactionLine"))) {
            if (entries.contains(line.value(QStringLiteral("RecordID")).section(QLatin1Char('-'), 0, 0))
                && line.value(QStringLiteral("TaxpayerAccountID")) == QLatin1String("4532"))
                out << line.value(QStringLiteral("TaxInformation/TaxBase")) + QLatin1Char(' ')
                        + line.value(QStringLiteral("TaxInformation/TaxAmount/Amount"));
        }
        return out;
    };
    QCOMPARE(taxLines(note), QStringList{QStringLiteral("-1000.00 -200.00")});
    QCOMPARE(taxLines(storno), QStringList{QStringLiteral("1000.00 200.00")});
}

void TestSaftFields::paymentStorno_data()
{
    QTest::addColumn<QString>("debit");
    QTest::addColumn<QString>("credit");
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<qint64>("dollars");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QString>("line");
    // The storno of a receipt takes back money come in: the receipt's own line, debit on the bank, negated; the
    // storno of a payment to a supplier takes back money gone out, a credit negated.
    const QString in = QStringLiteral("D -1200.00 EUR -1200.00");
    const QString out = QStringLiteral("C -1800.00 EUR -1800.00");
    QTest::newRow("customer's receipt, red storno") << "503" << "411" << 120000LL << 0LL << false << in;
    QTest::newRow("customer's receipt, storno by reverse entry") << "503" << "411" << 120000LL << 0LL << true << in;
    QTest::newRow("supplier's payment, red storno") << "401" << "503" << 180000LL << 0LL << false << out;
    QTest::newRow("supplier's payment, storno by reverse entry") << "401" << "503" << 180000LL << 0LL << true << out;
    // 600,00 USD at 1,16 USD for a euro: 517,24 €.
    QTest::newRow("receipt in dollars, storno by reverse entry") << "5031" << "411" << 51724LL << 60000LL << true
                                                                 << QStringLiteral("D -517.24 USD -600.00");
}

// A customer pays 1 200,00 on 10.03 and the payment is stornoed on 15.03, or a supplier is paid 1 800,00 and that
// is stornoed: by reverse entry as by a red storno, the storno is written in the payments as the reversal of what it
// takes back, never as money paid the other way. The month's other pay lines make 759,44 of debit (148,14 and 511,30
// received, 100,00 into the till) and 102,50 of credit (2,50 of fees, 100,00 from the bank to the till); the payment
// and its storno add nothing to either.
void TestSaftFields::paymentStorno()
{
    QFETCH(QString, debit);
    QFETCH(QString, credit);
    QFETCH(qint64, cents);
    QFETCH(qint64, dollars);
    QFETCH(bool, reverse);
    QFETCH(QString, line);
    SaftBooks b;
    b.month();
    setSetting(b.d(), QStringLiteral("storno_reverse"), reverse ? QStringLiteral("1") : QStringLiteral("0"));
    EntryLine paid = posted(debit, credit, cents, QStringLiteral("Плащане по ФА 1"));
    if (dollars != 0) {
        paid.currency = QStringLiteral("USD");
        paid.fxAmount = Money{dollars};
        paid.fxRate = Decimal{1'160'000};
    }
    const qint64 id = b.lines(QStringLiteral("БИ"), QDate(2026, 3, 10), {paid}, b.bgPlain);
    QVERIFY(id > 0);
    const qint64 storno = b.service().storno(id, QDate(2026, 3, 15)).id;
    QVERIFY(storno > 0);

    QString error;
    const QByteArray xml = b.saft().monthly(2026, 3, &error);
    QCOMPARE(error, QString());
    QCOMPARE(validate(xml, QStringLiteral(TUVEL_SAFT_XSD)), QString());
    const QByteArray part = section(xml, "Payments");
    const Record totals = records(xml, QStringLiteral("Payments")).value(0);
    QCOMPARE(totals.value(QStringLiteral("TotalDebit")), QStringLiteral("759.44"));
    QCOMPARE(totals.value(QStringLiteral("TotalCredit")), QStringLiteral("102.50"));
    const QList<Record> payments = records(part, QStringLiteral("Payment"));
    const Record own = find(payments, QStringLiteral("TransactionID"), QString::number(id));
    const Record back = find(payments, QStringLiteral("TransactionID"), QString::number(storno));
    const auto lineOf = [](const Record &p) {
        return QStringList({p.value(QStringLiteral("PaymentLine/DebitCreditIndicator")),
                            p.value(QStringLiteral("PaymentLine/PaymentLineAmount/Amount")),
                            p.value(QStringLiteral("PaymentLine/PaymentLineAmount/CurrencyCode")),
                            p.value(QStringLiteral("PaymentLine/PaymentLineAmount/CurrencyAmount"))})
            .join(QLatin1Char(' '));
    };
    QCOMPARE(lineOf(back), line);
    QCOMPARE(lineOf(own), QString(line).remove(QLatin1Char('-')));
    // On the same money account, named by the partner in the same role.
    for (const char *key : {"PaymentLine/AccountID", "PaymentLine/CustomerID", "PaymentLine/SupplierID"})
        QCOMPARE(back.value(QLatin1String(key)), own.value(QLatin1String(key)));
    QCOMPARE(back.value(QStringLiteral("PaymentDocumentTotals/GrossTotal")), line.section(QLatin1Char(' '), 1, 1));
}

// A partner's ЕИК passes to a new partner within the month: the master files list each customer ID once under an
// account, the new card under the ID with its balance, and every ID the invoices name.
void TestSaftFields::idPassedOn()
{
    SaftBooks b;
    b.month();
    DocumentInput before = invoice(b.bgWithVat, {goodsLine(QStringLiteral("Кафе"), 1'000'000, 30'000'000)},
                                   QDate(2026, 3, 16));
    before.typeCode = QStringLiteral("ФА");
    QVERIFY(b.save(before) > 0);
    b.db->exec(QStringLiteral("UPDATE partners SET eik = '206543217', vat_number = 'BG206543217' WHERE id = ?"),
               {b.bgWithVat});
    const qint64 delta = b.partner(QStringLiteral("Делта ООД"), QStringLiteral("175074752"));
    b.db->exec(QStringLiteral("UPDATE partners SET city = 'Русе' WHERE id = ?"), {delta});
    DocumentInput after = invoice(delta, {goodsLine(QStringLiteral("Чай"), 1'000'000, 50'000'000)}, QDate(2026, 3, 17));
    after.typeCode = QStringLiteral("ФА");
    QVERIFY(b.save(after) > 0);

    QString error;
    const QByteArray xml = b.saft().monthly(2026, 3, &error);
    QCOMPARE(error, QString());
    QCOMPARE(validate(xml, QStringLiteral(TUVEL_SAFT_XSD)), QString());
    QStringList listed;
    QHash<QString, Record> byId;
    for (const Record &c : records(xml, QStringLiteral("Customer"))) {
        listed << c.value(QStringLiteral("CustomerID")) + QLatin1Char(' ') + c.value(QStringLiteral("AccountID"));
        byId.insert(c.value(QStringLiteral("CustomerID")), c);
    }
    QStringList once = listed;
    once.removeDuplicates();
    QCOMPARE(listed, once);
    for (const Record &inv : records(section(xml, "SalesInvoices"), QStringLiteral("Invoice")))
        QVERIFY2(byId.contains(inv.value(QStringLiteral("CustomerInfo/CustomerID"))),
                 qPrintable(inv.value(QStringLiteral("CustomerInfo/CustomerID"))));
    // Делта's 50,00 + 10,00 VAT, unpaid.
    const Record passed = byId.value(QStringLiteral("10175074752"));
    QCOMPARE(passed.value(QStringLiteral("CompanyStructure/Name")), QStringLiteral("Делта ООД"));
    QCOMPARE(passed.value(QStringLiteral("ClosingDebitBalance")), QStringLiteral("60.00"));
    QVERIFY(byId.contains(QStringLiteral("10206543217")));
}

QTEST_GUILESS_MAIN(TestSaftFields)
#include "tst_saftfields.moc"
