/*
 * Checks the exchange of UBL electronic invoices from three sides: what writeUbl puts into the
 * XML, what readUbl makes of XML, and which rules ublProblems finds broken. The cases for writing
 * and for problems start from sample() and change a few fields, while the reading cases build
 * their XML by hand, often through foreign() and lineWith(). The round trip joins writer and
 * reader, so a change to one has to be matched in the other. Sums are whole cents in Money;
 * quantities, prices and percents are millionths in Decimal. The tests share no state and need no
 * order among themselves. Expected errors and problems are the Bulgarian texts themselves, so
 * rewording one means changing it here too.
 */
#include "services/ubl.h"

#include "testsupport.h"

#include <QtTest>

// Lets a whole UblInvoice stand in a column of a test table, as roundTrip_data and problems_data
// need: QtTest keeps such values by their metatype. The macro specializes a template of Qt and so
// has to stand at global scope, outside the unnamed namespace, with the type's full name.
Q_DECLARE_METATYPE(tuvel::UblInvoice)

using namespace tuvel;

namespace {

// Takes millionths, so 1'500'000 is 1.5 and 20'000'000 is a rate of 20 %. A bare dec(5) is
// 0.000005, not 5.
Decimal dec(qint64 micros)
{
    return Decimal{micros};
}

// An invoice that passes every check: one 20 % line of 2 × 50.00 less 10 %.
UblInvoice sample()
{
    // The fields set here are the ones the checks ask for, and problems_data gets its cases by
    // taking them away one at a time. Fields left out keep their defaults: no payment terms, order
    // reference, delivery or document allowances. A new check in ublProblems has to be met here as
    // well, or its message turns up in every row built on this invoice.
    UblInvoice inv;
    inv.number = QStringLiteral("0000000125");
    inv.issueDate = QDate(2026, 3, 10);
    inv.dueDate = QDate(2026, 3, 24);
    inv.note = QStringLiteral("Доставка на бюра");
    // Stands in for an order number: with neither of the two, ublProblems reports a missing
    // reference. No order reference is set here, so clearing this field alone is enough to bring
    // up that message.
    inv.buyerReference = QStringLiteral("175074752");
    inv.seller = UblParty{QStringLiteral("Вързур ООД"), QStringLiteral("BG204676177"), QStringLiteral("204676177"),
                          QStringLiteral("ул. Шипка 5"), QStringLiteral("София"), QStringLiteral("1000"),
                          QStringLiteral("BG"), QStringLiteral("BG204676177"), QStringLiteral("9926"), {}};
    inv.buyer = UblParty{QStringLiteral("Офис Плюс ЕООД"), QStringLiteral("BG175074752"), QStringLiteral("175074752"),
                         QStringLiteral("бул. Витоша 1"), QStringLiteral("Пловдив"), {}, QStringLiteral("BG"),
                         QStringLiteral("BG175074752"), QStringLiteral("9926"), QStringLiteral("office@plus.bg")};
    // Code 30 makes the IBAN below obligatory, and having a payment means at all gives a credit
    // note a place for its due date.
    inv.paymentMeansCode = QStringLiteral("30");
    inv.paymentId = inv.number;
    inv.payeeIban = QStringLiteral("BG80BNBG96611020345678");
    UblLine l;
    l.id = QStringLiteral("1");
    l.name = QStringLiteral("Бюро „Оптима“ 140 см");
    l.sellerItemId = QStringLiteral("С1");
    // The sums follow from these: 2 × 50.00 = 100.00, less 10 % = 10.00 of allowance, leaves
    // 90.00; VAT of 20 % is 18.00 and the total 108.00. The amount is net of the allowance, so
    // amount plus allowance gives back the base of 100.00 that the discount percent is measured
    // against.
    l.quantity = dec(2'000'000);
    l.unitCode = QStringLiteral("H87");
    l.price = dec(50'000'000);
    l.discountPercent = dec(10'000'000);
    l.allowance = Money{1000};
    l.amount = Money{9000};
    l.vatPercent = dec(20'000'000);
    inv.lines = {l};
    inv.vatGroups = {UblVatGroup{QStringLiteral("S"), dec(20'000'000), Money{9000}, Money{1800}, {}}};
    inv.lineTotal = inv.taxExclusive = Money{9000};
    inv.taxTotal = Money{1800};
    inv.taxInclusive = inv.payable = Money{10800};
    return inv;
}

// A minimal invoice by another program: default namespace, the given header children before the parties and
// the given content of its only line.
QByteArray foreign(const QByteArray &header, const QByteArray &line, const QByteArray &tail = {})
{
    // The neighbouring literals join into one before the first +, and header, being a QByteArray,
    // makes the rest a QByteArray too. No type code, currency, parties or totals are given, so a
    // test that looks at them sees the reader's defaults unless its header supplies them. The
    // number is F-1 and the date 2026-03-10, which refusals_data replaces by its text.
    return "<?xml version=\"1.0\"?>\n<Invoice xmlns=\"" TUVEL_TEST_UBL_ROOT "Invoice-2\" "
           "xmlns:cac=\"" TUVEL_TEST_UBL_ROOT "CommonAggregateComponents-2\" "
           "xmlns:cbc=\"" TUVEL_TEST_UBL_ROOT "CommonBasicComponents-2\">"
           "<cbc:ID>F-1</cbc:ID><cbc:IssueDate>2026-03-10</cbc:IssueDate>"
           + header + "<cac:InvoiceLine><cbc:ID>1</cbc:ID>" + line + "</cac:InvoiceLine>" + tail + "</Invoice>";
}

QByteArray lineWith(const QByteArray &inner)
{
    return "<cbc:InvoicedQuantity unitCode=\"H87\">3</cbc:InvoicedQuantity>"
           "<cbc:LineExtensionAmount currencyID=\"EUR\">27.00</cbc:LineExtensionAmount>"
           + inner + "<cac:Item><cbc:Name>Стол</cbc:Name></cac:Item><cac:Price><cbc:PriceAmount currencyID=\"EUR\">10"
                     "</cbc:PriceAmount></cac:Price>";
}

// An error is printed and does not fail the test by itself; the caller's comparison fails next,
// with the reason already in the log. Callers go on to index lines[0], so the XML passed in has to
// give at least one line.
UblInvoice readOk(const QByteArray &bytes)
{
    const UblReadResult r = readUbl(bytes);
    if (!r.error.isEmpty())
        qWarning() << r.error;
    return r.invoice;
}

} // namespace

// QtTest runs the private slots as tests. A slot ending in _data is not a test: it fills the table
// for the slot of the same name, which is then called once for each row and takes its values with
// QFETCH. The types and names given to QFETCH have to agree with those of addColumn, as this is
// checked while the test runs and not by the compiler.
class TestUbl : public QObject {
    Q_OBJECT

private slots:
    void codeMaps_data();
    void codeMaps();
    void numbersAndDates();
    void headerPlacement();
    void lineAllowance_data();
    void lineAllowance();
    void partiesAndTotals();
    void roundTrip_data();
    void roundTrip();
    void foreignFiles();
    void amounts_data();
    void amounts();
    void lineDiscounts_data();
    void lineDiscounts();
    void documentCharges_data();
    void documentCharges();
    void readerRules();
    void refusals_data();
    void refusals();
    void hostile_data();
    void hostile();
    void problems_data();
    void problems();
};

// One table serves two lookups, and kind tells which of them a row is for. The lower-case rows
// show that case does not matter, three different codes lead to the same unit, and an unknown unit
// code or a country without a scheme gives an empty string rather than an error.
void TestUbl::codeMaps_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("c62 small") << "code" << "c62" << "бр";
    QTest::newRow("EA") << "code" << "EA" << "бр";
    QTest::newRow("H87") << "code" << "H87" << "бр";
    QTest::newRow("KWH") << "code" << "KWH" << "кВтч";
    QTest::newRow("unknown code") << "code" << "XYZ" << "";
    QTest::newRow("bg small") << "scheme" << "bg" << "9926";
    QTest::newRow("FR") << "scheme" << "FR" << "9957";
    QTest::newRow("IT") << "scheme" << "IT" << "";
}

void TestUbl::codeMaps()
{
    QFETCH(QString, kind);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    // Anything other than "code" goes to the scheme lookup, so a misspelt kind in the table would
    // not be noticed here.
    const QString got = kind == QLatin1String("code") ? unitFromUblCode(input) : ublVatScheme(input);
    QCOMPARE(got, expected);
}

// The sums are set to values that do not add up: writeUbl writes the fields as they stand, and
// each value is picked for the way it is formatted.
void TestUbl::numbersAndDates()
{
    UblInvoice inv = sample();
    // Both lines keep an amount of 90.00, so the 0.00 looked for below can come only from this
    // total. It also shows that a zero total is still written.
    inv.lineTotal = Money{0};
    // Minus five cents has no whole units to carry the sign: it has to come out as -0.05, not 0.05
    // or 0.-5.
    inv.taxInclusive = Money{-5};
    // A hundred million cents is 1000000.00, written without grouping and without an exponent.
    inv.payable = Money{100'000'000};
    // Trailing zeros go, so 1'500'000 millionths is written 1.5, while the price of 123'456 below
    // keeps all six decimals as 0.123456.
    inv.lines[0].quantity = dec(1'500'000);
    inv.lines[0].price = dec(123'456);
    inv.lines[0].allowance = Money{};
    // Copied after the quantity, price and allowance were changed, so the second line differs from
    // the first by its id and its quantity, which has to be written 0 and not left empty.
    UblLine zero = inv.lines[0];
    zero.id = QStringLiteral("2");
    zero.quantity = dec(0);
    inv.lines << zero;
    const QString xml = QString::fromUtf8(writeUbl(inv));
    QVERIFY(xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
    QVERIFY(xml.contains(QStringLiteral("<cbc:LineExtensionAmount currencyID=\"EUR\">0.00<")));
    QVERIFY(xml.contains(QStringLiteral("<cbc:TaxInclusiveAmount currencyID=\"EUR\">-0.05<")));
    QVERIFY(xml.contains(QStringLiteral("<cbc:PayableAmount currencyID=\"EUR\">1000000.00<")));
    QVERIFY(xml.contains(QStringLiteral("<cbc:Percent>20</cbc:Percent>")));
    QVERIFY(xml.contains(QStringLiteral("unitCode=\"H87\">1.5<")));
    QVERIFY(xml.contains(QStringLiteral("unitCode=\"H87\">0<")));
    QVERIFY(xml.contains(QStringLiteral(">0.123456</cbc:PriceAmount>")));
    QVERIFY(xml.contains(QStringLiteral("<cbc:IssueDate>2026-03-10</cbc:IssueDate>")));
    // Unlike the line total, an allowance total and a prepaid sum of zero are left out altogether.
    QVERIFY(!xml.contains(QStringLiteral("AllowanceTotalAmount")));
    QVERIFY(!xml.contains(QStringLiteral("PrepaidAmount")));
    QVERIFY(xml.contains(QStringLiteral("\n  <cbc:ID>0000000125</cbc:ID>")));
}

// UBL fixes the order of the header's elements, and it differs between an invoice and a credit
// note, so the places are compared and not just the presence. The same invoice is changed step by
// step, and each check relies on the changes before it.
void TestUbl::headerPlacement()
{
    UblInvoice inv = sample();
    QVERIFY(!writeUbl(inv).contains("TaxPointDate"));
    // A tax point date equal to the issue date says nothing new and is left out, as an unset one
    // is. Only a different date, such as 5 March against 10 March, is written.
    inv.taxPointDate = inv.issueDate;
    QVERIFY(!writeUbl(inv).contains("TaxPointDate"));
    inv.taxPointDate = QDate(2026, 3, 5);
    QString xml = QString::fromUtf8(writeUbl(inv));
    QVERIFY(xml.indexOf(QStringLiteral("<cbc:Note>")) < xml.indexOf(QStringLiteral("<cbc:TaxPointDate>")));
    QVERIFY(xml.contains(QStringLiteral("<cbc:DueDate>2026-03-24")));

    // A credit note has no due date in its header in UBL 2.1, so the date moves to the payment
    // means as PaymentDueDate. Its tax point date comes before the type code, and the line and
    // quantity elements change their names.
    inv.creditNote = true;
    inv.typeCode = QStringLiteral("381");
    xml = QString::fromUtf8(writeUbl(inv));
    QVERIFY(xml.indexOf(QStringLiteral("<cbc:TaxPointDate>")) < xml.indexOf(QStringLiteral("<cbc:CreditNoteTypeCode>")));
    QVERIFY(!xml.contains(QStringLiteral("<cbc:DueDate>")));
    QVERIFY(xml.contains(QStringLiteral("<cbc:PaymentDueDate>2026-03-24")));
    QVERIFY(xml.contains(QStringLiteral("<cac:CreditNoteLine>")));
    QVERIFY(xml.contains(QStringLiteral("<cbc:CreditedQuantity")));
    // Without a payment means code the credit note has nowhere to put the due date. The text
    // looked for is also the end of PaymentDueDate, so this one check covers both elements.
    inv.paymentMeansCode.clear();
    QVERIFY(!writeUbl(inv).contains("DueDate"));
}

// The percent is written with its base only where it explains the allowance. The base is the
// line's amount, fixed at 90.00 by the test, plus the allowance.
void TestUbl::lineAllowance_data()
{
    QTest::addColumn<qint64>("allowance");
    QTest::addColumn<qint64>("percent");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    // 90.00 + 10.00 gives the base of 100.00, and 10 % of it is exactly the allowance of 10.00, so
    // the factor and the base are both written.
    QTest::newRow("10 % of 100.00") << qint64(1000) << qint64(10'000'000)
                                    << QStringList{"Discount 10 %", "<cbc:MultiplierFactorNumeric>10<",
                                                   ">10.00</cbc:Amount>", ">100.00</cbc:BaseAmount>",
                                                   "<cbc:ChargeIndicator>false<"}
                                    << QStringList{};
    // 12 % of the base of 100.00 would be 12.00 where the allowance is 10.00. The percent stays in
    // the reason as text, but a factor and base that contradict the amount are not written.
    QTest::newRow("12 % is 2 cents away") << qint64(1000) << qint64(12'000'000) << QStringList{"Discount 12 %"}
                                          << QStringList{"MultiplierFactorNumeric", "BaseAmount"};
    // A negative allowance is a charge: the sign moves to the indicator and the amount is written
    // as a positive 5.00.
    QTest::newRow("charge") << qint64(-500) << qint64(0)
                            << QStringList{"<cbc:ChargeIndicator>true<", "Charge<", ">5.00</cbc:Amount>"}
                            << QStringList{"MultiplierFactorNumeric", "Discount"};
    // The sum decides, not the percent: with an allowance of zero no element is written even
    // though 10 % is given.
    QTest::newRow("none") << qint64(0) << qint64(10'000'000) << QStringList{} << QStringList{"AllowanceCharge"};
}

void TestUbl::lineAllowance()
{
    QFETCH(qint64, allowance);
    QFETCH(qint64, percent);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    UblInvoice inv = sample();
    inv.lines[0].amount = Money{9000};
    inv.lines[0].allowance = Money{allowance};
    inv.lines[0].discountPercent = dec(percent);
    const QString xml = QString::fromUtf8(writeUbl(inv));
    for (const QString &p : present)
        QVERIFY2(xml.contains(p), qPrintable(p));
    for (const QString &a : absent)
        QVERIFY2(!xml.contains(a), qPrintable(a));
}

// Counts the elements over the whole file, so anything written twice or for the wrong party shows
// up.
void TestUbl::partiesAndTotals()
{
    UblInvoice inv = sample();
    // With both of the buyer's numbers gone, the single identification and the single tax scheme
    // counted below are the seller's. An empty number leaves out its element rather than writing
    // it empty.
    inv.buyer.companyId.clear();
    inv.buyer.vatId.clear();
    // A tax currency adds a second TaxTotal beside that of the document currency. 35.20 is the
    // 18.00 of VAT at the fixed rate of 1.95583 leva to the euro; writeUbl is handed the sum and
    // the test expects it unchanged.
    inv.taxCurrency = QStringLiteral("BGN");
    inv.taxCurrencyAmount = Money{3520};
    // The reason of the O group is written with its outer spaces trimmed. The reason given to the
    // second S group is not written, since a standard rate needs no ground for exemption.
    inv.vatGroups << UblVatGroup{QStringLiteral("O"), dec(0), Money{100}, Money{0}, QStringLiteral("  Извън  ")}
                  << UblVatGroup{QStringLiteral("S"), dec(9'000'000), Money{100}, Money{9}, QStringLiteral("не")};
    const QString xml = QString::fromUtf8(writeUbl(inv));
    QCOMPARE(xml.count(QStringLiteral("<cac:PartyIdentification>")), 1);
    QCOMPARE(xml.count(QStringLiteral("<cac:PartyTaxScheme>")), 1);
    QCOMPARE(xml.count(QStringLiteral("<cac:TaxTotal>")), 2);
    QVERIFY(xml.contains(QStringLiteral("<cbc:TaxAmount currencyID=\"BGN\">35.20<")));
    QVERIFY(xml.contains(QStringLiteral("<cbc:TaxExemptionReason>Извън</cbc:TaxExemptionReason>")));
    QVERIFY(!xml.contains(QStringLiteral(">не<")));
    // The "O" group has no rate: the only percents are the line's and the two other groups'.
    QCOMPARE(xml.count(QStringLiteral("<cbc:Percent>")), 3);
}

// The rows may hold only what the XML can carry. A discount percent that does not match its
// allowance, or a tax point date equal to the issue date, is left out by the writer and would come
// back empty, failing the comparison through no fault of the reader.
void TestUbl::roundTrip_data()
{
    QTest::addColumn<UblInvoice>("invoice");
    QTest::newRow("invoice") << sample();

    UblInvoice credit = sample();
    credit.creditNote = true;
    credit.typeCode = QStringLiteral("381");
    credit.billingReference = QStringLiteral("0000000100");
    credit.billingReferenceDate = QDate(2026, 2, 1);
    // Has to differ from the issue date of 10 March, or the writer would leave it out.
    credit.taxPointDate = QDate(2026, 3, 9);
    QTest::newRow("credit note") << credit;

    UblInvoice groups = sample();
    // The two currencies have to differ: the reader sorts the two tax totals by their currency,
    // and with the same one it could not tell the 18.00 of the document from the 16.50 in the tax
    // currency.
    groups.currency = QStringLiteral("USD");
    groups.taxCurrency = QStringLiteral("EUR");
    groups.taxCurrencyAmount = Money{1650};
    groups.buyer.country = QStringLiteral("DE");
    groups.buyer.vatId = groups.buyer.endpoint = QStringLiteral("DE123456789");
    groups.buyer.endpointScheme = QStringLiteral("9930");
    groups.deliveryDate = QDate(2026, 3, 8);
    groups.deliveryCountry = QStringLiteral("DE");
    groups.orderReference = QStringLiteral("ПО-7");
    groups.paymentTerms = QStringLiteral("14 дни");
    groups.payeeBic = QStringLiteral("BNBGBGSD");
    UblLine k = groups.lines[0];
    k.id = QStringLiteral("2");
    k.vatCategory = QStringLiteral("K");
    k.vatPercent = dec(0);
    // A charge of 3.00 on 2 × 50.00 gives the amount of 103.00. The percent is zero because a
    // charge is written without a factor and would read back as zero.
    k.allowance = Money{-300};
    k.discountPercent = dec(0);
    k.amount = Money{10300};
    k.description = QStringLiteral("Пакет");
    groups.lines << k;
    groups.vatGroups << UblVatGroup{QStringLiteral("K"), dec(0), Money{10300}, Money{0},
                                    QStringLiteral("Intra-community supply · чл. 7 ЗДДС")};
    groups.allowances << UblAllowance{false, QStringLiteral("Отстъпка за обем"), Money{500}, QStringLiteral("S"),
                                      dec(20'000'000)}
                      << UblAllowance{true, QStringLiteral("Charge"), Money{200}, QStringLiteral("K"), dec(0)};
    // These match the two entries above, 5.00 off and 2.00 on, but the line and tax totals stay
    // those of sample() although a line was added: the round trip keeps sums as stated and does
    // not add them up.
    groups.allowanceTotal = Money{500};
    groups.chargeTotal = Money{200};
    groups.prepaid = Money{1000};
    QTest::newRow("groups, allowances, currency") << groups;
}

// The parts are compared one by one first so that a failure names the party, line or group at
// fault. The whole comparison at the end covers the remaining fields, including any added to
// UblInvoice later if its operator== takes them in.
void TestUbl::roundTrip()
{
    QFETCH(UblInvoice, invoice);
    const UblReadResult r = readUbl(writeUbl(invoice));
    QCOMPARE(r.error, QString());
    QCOMPARE(r.invoice.seller, invoice.seller);
    QCOMPARE(r.invoice.buyer, invoice.buyer);
    // Has to come before the loop, which indexes the lines that were read by the count of those
    // written.
    QCOMPARE(r.invoice.lines.size(), invoice.lines.size());
    for (qsizetype i = 0; i < invoice.lines.size(); ++i)
        QCOMPARE(r.invoice.lines[i], invoice.lines[i]);
    QCOMPARE(r.invoice.vatGroups, invoice.vatGroups);
    QCOMPARE(r.invoice.allowances, invoice.allowances);
    QVERIFY(r.invoice == invoice);
}

void TestUbl::foreignFiles()
{
    // A prefixed root with extensions the reader does not know, optional elements left out.
    const QByteArray prefixed =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<ubl:Invoice xmlns:ubl=\"" TUVEL_TEST_UBL_ROOT "Invoice-2\" "
        "xmlns:a=\"" TUVEL_TEST_UBL_ROOT "CommonAggregateComponents-2\" "
        "xmlns:b=\"" TUVEL_TEST_UBL_ROOT "CommonBasicComponents-2\" "
        "xmlns:ext=\"" TUVEL_TEST_UBL_ROOT "CommonExtensionComponents-2\">"
        "<ext:UBLExtensions><ext:UBLExtension><ext:ExtensionContent><x:Anything xmlns:x=\"urn:x\"><b:ID>NOT</b:ID>"
        "</x:Anything></ext:ExtensionContent></ext:UBLExtension></ext:UBLExtensions>"
        "<b:CustomizationID>urn:cen.eu:en16931:2017</b:CustomizationID><b:ID>TOSL108</b:ID>"
        "<b:IssueDate>2026-03-10</b:IssueDate><b:InvoiceTypeCode>380</b:InvoiceTypeCode>"
        "<b:DocumentCurrencyCode>EUR</b:DocumentCurrencyCode>"
        "<a:AdditionalDocumentReference><b:ID>Договор 5</b:ID></a:AdditionalDocumentReference>"
        "<a:AccountingSupplierParty><a:Party><a:PartyName><b:Name>Salescompany ltd.</b:Name></a:PartyName>"
        "<a:PostalAddress><a:Country><b:IdentificationCode>DK</b:IdentificationCode></a:Country></a:PostalAddress>"
        "<a:PartyTaxScheme><b:CompanyID>DK16356706</b:CompanyID><a:TaxScheme><b:ID>VAT</b:ID></a:TaxScheme>"
        "</a:PartyTaxScheme></a:Party></a:AccountingSupplierParty>"
        "<a:TaxTotal><b:TaxAmount currencyID=\"EUR\">250.00</b:TaxAmount><a:TaxSubtotal>"
        "<b:TaxableAmount currencyID=\"EUR\">1000.00</b:TaxableAmount><b:TaxAmount currencyID=\"EUR\">250.00</b:TaxAmount>"
        "<a:TaxCategory><b:ID>S</b:ID><b:Percent>25</b:Percent></a:TaxCategory></a:TaxSubtotal></a:TaxTotal>"
        "<a:LegalMonetaryTotal><b:TaxInclusiveAmount currencyID=\"EUR\">1250.00</b:TaxInclusiveAmount>"
        "<b:PayableAmount currencyID=\"EUR\">1250.00</b:PayableAmount></a:LegalMonetaryTotal>"
        "<a:InvoiceLine><b:ID>1</b:ID><b:InvoicedQuantity>1000</b:InvoicedQuantity>"
        "<b:LineExtensionAmount currencyID=\"EUR\">1000.00</b:LineExtensionAmount><a:Item><b:Name>Paper</b:Name>"
        "<a:ClassifiedTaxCategory><b:ID>S</b:ID><b:Percent>25</b:Percent></a:ClassifiedTaxCategory></a:Item>"
        "<a:Price><b:PriceAmount currencyID=\"EUR\">1</b:PriceAmount></a:Price></a:InvoiceLine></ubl:Invoice>";
    const UblReadResult r = readUbl(prefixed);
    QCOMPARE(r.error, QString());
    // Neither the ID inside the extension nor that of the contract reference is taken, though both
    // are the same element in the same namespace: the number is the ID directly under the root.
    QCOMPARE(r.invoice.number, QStringLiteral("TOSL108"));
    QCOMPARE(r.invoice.seller.name, QStringLiteral("Salescompany ltd."));
    QCOMPARE(r.invoice.seller.country, QStringLiteral("DK"));
    QCOMPARE(r.invoice.seller.vatId, QStringLiteral("DK16356706"));
    // The file has no buyer at all, and the country still comes out as BG, the reader's default.
    QCOMPARE(r.invoice.buyer.country, QStringLiteral("BG"));
    QCOMPARE(r.invoice.taxTotal, Money{25000});
    QCOMPARE(r.invoice.taxInclusive, Money{125000});
    QCOMPARE(r.invoice.lines.size(), 1);
    // A quantity without attributes gets C62, the code for a plain piece. One with attributes but
    // no unitCode is left without a unit, as readerRules checks.
    QCOMPARE(r.invoice.lines[0].unitCode, QStringLiteral("C62"));
    QCOMPARE(r.invoice.lines[0].quantity, dec(1'000'000'000));
    QCOMPARE(r.invoice.lines[0].amount, Money{100000});
    QCOMPARE(r.invoice.lines[0].vatPercent, dec(25'000'000));

    // A credit note in a namespace of its own keeps a stated type code; an invoice without one keeps 380.
    const QByteArray credit = "<CreditNote xmlns=\"urn:other\"><ID>CN1</ID><IssueDate>2026-03-10T10:00:00+02:00"
                              "</IssueDate><CreditNoteTypeCode>396</CreditNoteTypeCode><CreditNoteLine><ID>1</ID>"
                              "</CreditNoteLine></CreditNote>";
    // Elements are known by their local names, so neither the foreign namespace nor the missing
    // prefixes matter. The issue date carries a time and an offset, of which just the day is kept.
    const UblInvoice cn = readOk(credit);
    QVERIFY(cn.creditNote);
    QCOMPARE(cn.typeCode, QStringLiteral("396"));
    QCOMPARE(cn.issueDate, QDate(2026, 3, 10));
    QCOMPARE(readOk(foreign({}, lineWith({}))).typeCode, QStringLiteral("380"));
    // Works on a copy, since replace changes the array in place and credit is const. Without a
    // stated type the root element decides: 381 for a credit note, 380 for an invoice.
    QCOMPARE(readOk(QByteArray(credit).replace("<CreditNoteTypeCode>396</CreditNoteTypeCode>", "")).typeCode,
             QStringLiteral("381"));
}

// A text that cannot be taken as an amount gives zero. Half a cent rounds away from zero, so
// -12.345 becomes -12.35 and not -12.34. A lone comma is a decimal sign and spaces between digits
// are dropped, but a comma together with a point is not interpreted. Seven decimals are one more
// than a Decimal holds.
void TestUbl::amounts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("cents");
    QTest::newRow("three decimals up") << QByteArray("12.345") << qint64(1235);
    QTest::newRow("negative three decimals") << QByteArray("-12.345") << qint64(-1235);
    QTest::newRow("decimal comma") << QByteArray("27,50") << qint64(2750);
    QTest::newRow("spaced thousands") << QByteArray("1 234.50") << qint64(123450);
    QTest::newRow("seven decimals") << QByteArray("1.1234567") << qint64(0);
    QTest::newRow("comma and point") << QByteArray("1,234.50") << qint64(0);
    QTest::newRow("beyond ten billion") << QByteArray("99999999999.00") << qint64(0);
}

void TestUbl::amounts()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, cents);
    // The line holds nothing but the amount, so the value cannot come from a quantity and price.
    const UblInvoice inv = readOk(foreign({}, "<cbc:LineExtensionAmount>" + text + "</cbc:LineExtensionAmount>"));
    QCOMPARE(inv.lines[0].amount, Money{cents});
}

// A line has a single signed allowance, so several entries are netted: discounts add to it and
// charges take from it. The percent is kept only when one discount with a factor makes up the
// whole sum.
void TestUbl::lineDiscounts_data()
{
    QTest::addColumn<QByteArray>("inner");
    QTest::addColumn<qint64>("allowance");
    QTest::addColumn<qint64>("percent");
    const QByteArray d10 = "<cac:AllowanceCharge><cbc:ChargeIndicator>false</cbc:ChargeIndicator>"
                           "<cbc:MultiplierFactorNumeric>10</cbc:MultiplierFactorNumeric>"
                           "<cbc:Amount currencyID=\"EUR\">10.00</cbc:Amount></cac:AllowanceCharge>";
    const QByteArray d5 = "<cac:AllowanceCharge><cbc:ChargeIndicator>false</cbc:ChargeIndicator>"
                          "<cbc:Amount currencyID=\"EUR\">5.00</cbc:Amount></cac:AllowanceCharge>";
    const QByteArray c2 = "<cac:AllowanceCharge><cbc:ChargeIndicator>true</cbc:ChargeIndicator>"
                          "<cbc:Amount currencyID=\"EUR\">2.00</cbc:Amount></cac:AllowanceCharge>";
    const QByteArray c3 = QByteArray(c2).replace("2.00", "3.00");
    QTest::newRow("one discount with factor") << d10 << qint64(1000) << qint64(10'000'000);
    // 5.00 + 5.00 gives 10.00, and with no factor in the file the percent stays zero and is not
    // worked out.
    QTest::newRow("two discounts") << d5 + d5 << qint64(1000) << qint64(0);
    // 10.00 - 2.00 leaves 8.00, which the stated 10 % no longer describes, so the percent is
    // dropped.
    QTest::newRow("discount and charge") << d10 + c2 << qint64(800) << qint64(0);
    QTest::newRow("charge alone") << c3 << qint64(-300) << qint64(0);
    // An XML boolean may be written 1 and 0 as well as true and false. Comparing with "true" alone
    // would turn this charge of 3.00 into a discount.
    QTest::newRow("charge marked 1") << QByteArray(c3).replace(">true<", ">1<") << qint64(-300) << qint64(0);
    QTest::newRow("discount marked 0") << QByteArray(d5).replace(">false<", ">0<") << qint64(500) << qint64(0);
}

// The factor is taken as stated: in the first row the line's 27.00 and the allowance of 10.00 make
// a base of 37.00, of which 10 % would be 3.70, and the percent is still read as 10.
void TestUbl::lineDiscounts()
{
    QFETCH(QByteArray, inner);
    QFETCH(qint64, allowance);
    QFETCH(qint64, percent);
    const UblInvoice inv = readOk(foreign({}, lineWith(inner)));
    QCOMPARE(inv.lines[0].allowance, Money{allowance});
    QCOMPARE(inv.lines[0].discountPercent, dec(percent));
}

void TestUbl::documentCharges_data()
{
    QTest::addColumn<QByteArray>("indicator");
    QTest::addColumn<bool>("charge");
    QTest::newRow("true") << QByteArray("true") << true;
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("false") << QByteArray("false") << false;
    QTest::newRow("0") << QByteArray("0") << false;
}

// Unlike a line's allowance, a document one keeps a positive amount and holds its direction in
// charge, so both directions expect the same 10.00.
void TestUbl::documentCharges()
{
    // A transport charge of 10,00 at 20 % is a charge whichever of the boolean's forms marks it.
    QFETCH(QByteArray, indicator);
    QFETCH(bool, charge);
    const UblInvoice inv = readOk(foreign("<cac:AllowanceCharge><cbc:ChargeIndicator>" + indicator
                                              + "</cbc:ChargeIndicator><cbc:AllowanceChargeReason>Транспорт"
                                                "</cbc:AllowanceChargeReason><cbc:Amount currencyID=\"EUR\">10.00"
                                                "</cbc:Amount><cac:TaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>20"
                                                "</cbc:Percent></cac:TaxCategory></cac:AllowanceCharge>",
                                          lineWith({})));
    QCOMPARE(inv.allowances.size(), 1);
    QCOMPARE(inv.allowances[0].charge, charge);
    QCOMPARE(inv.allowances[0].amount, Money{1000});
}

void TestUbl::readerRules()
{
    // Base quantity: 100 for 10 units is 10 each; 0 or unreadable leaves the price.
    auto priced = [](const QByteArray &base) {
        return readOk(foreign({}, "<cac:Price><cbc:PriceAmount>100</cbc:PriceAmount><cbc:BaseQuantity>" + base
                                      + "</cbc:BaseQuantity></cac:Price>"))
            .lines[0]
            .price;
    };
    // The price is brought to one unit: 100 / 10 = 10. A base of zero is never divided by, and the
    // price of 100 stands as given.
    QCOMPARE(priced("10"), dec(10'000'000));
    QCOMPARE(priced("0"), dec(100'000'000));
    QCOMPARE(priced("x"), dec(100'000'000));

    // A price allowance changes nothing; a quantity with other attributes has an empty unit.
    UblInvoice inv = readOk(foreign({}, "<cbc:InvoicedQuantity foo=\"1\">2</cbc:InvoicedQuantity><cac:Price>"
                                        "<cbc:PriceAmount>5</cbc:PriceAmount><cac:AllowanceCharge><cbc:ChargeIndicator>"
                                        "false</cbc:ChargeIndicator><cbc:Amount>1.00</cbc:Amount></cac:AllowanceCharge>"
                                        "</cac:Price>"));
    QCOMPARE(inv.lines[0].allowance, Money{});
    QCOMPARE(inv.lines[0].price, dec(5'000'000));
    QCOMPARE(inv.lines[0].unitCode, QString());
    // A line without a tax category counts as S with a rate of zero, not as an empty category.
    QCOMPARE(inv.lines[0].vatCategory, QStringLiteral("S"));
    QCOMPARE(inv.lines[0].vatPercent, dec(0));

    // Parties: registration name wins, first tax scheme, legal entity over identification.
    const QByteArray party =
        "<cac:AccountingCustomerParty><cac:Party><cac:PartyIdentification><cbc:ID>111</cbc:ID></cac:PartyIdentification>"
        "<cac:PartyName><cbc:Name>Short</cbc:Name></cac:PartyName>"
        "<cac:PartyTaxScheme><cbc:CompanyID>BG111</cbc:CompanyID></cac:PartyTaxScheme>"
        "<cac:PartyTaxScheme><cbc:CompanyID>BG222</cbc:CompanyID></cac:PartyTaxScheme>"
        "<cac:PartyLegalEntity><cbc:RegistrationName>Long Name</cbc:RegistrationName><cbc:CompanyID>333</cbc:CompanyID>"
        "</cac:PartyLegalEntity></cac:Party></cac:AccountingCustomerParty>";
    // The party offers two or three candidates for each of the name, VAT number and company
    // number, all different, so each result shows which element was used. It has no address, hence
    // the default country.
    inv = readOk(foreign(party, lineWith({})));
    QCOMPARE(inv.buyer.name, QStringLiteral("Long Name"));
    QCOMPARE(inv.buyer.vatId, QStringLiteral("BG111"));
    QCOMPARE(inv.buyer.companyId, QStringLiteral("333"));
    QCOMPARE(inv.buyer.country, QStringLiteral("BG"));

    // The later due date counts; a deeper ID never changes the number.
    inv = readOk(foreign("<cbc:DueDate>2026-04-01</cbc:DueDate><cac:ContractDocumentReference><cbc:ID>К-9</cbc:ID>"
                         "</cac:ContractDocumentReference><cac:PaymentMeans><cbc:PaymentDueDate>2026-04-15"
                         "</cbc:PaymentDueDate></cac:PaymentMeans>",
                         lineWith({})));
    QCOMPARE(inv.dueDate, QDate(2026, 4, 15));
    QCOMPARE(inv.number, QStringLiteral("F-1"));

    // An attached PDF of a megabyte is passed over; the invoice is read.
    const UblReadResult attached = readUbl(foreign(
        "<cac:AdditionalDocumentReference><cbc:ID>1</cbc:ID><cac:Attachment><cbc:EmbeddedDocumentBinaryObject "
        "mimeCode=\"application/pdf\">" + QByteArray(1024 * 1024, 'A') + "</cbc:EmbeddedDocumentBinaryObject>"
        "</cac:Attachment></cac:AdditionalDocumentReference>",
        lineWith({})));
    // The attachment's 1 048 576 characters are far over the limit of 10000 for a text that
    // hostile_data checks, so that limit must not be applied to embedded files. The size of the
    // whole file is still bounded.
    QCOMPARE(attached.error, QString());
    QCOMPARE(attached.invoice.lines[0].amount, Money{2700});

    // Tax totals by currency; a tax currency equal to the document's takes both.
    const QByteArray totals = "<cac:TaxTotal><cbc:TaxAmount currencyID=\"USD\">10.00</cbc:TaxAmount></cac:TaxTotal>"
                              "<cac:TaxTotal><cbc:TaxAmount currencyID=\"EUR\">9.00</cbc:TaxAmount></cac:TaxTotal>";
    inv = readOk(foreign("<cbc:DocumentCurrencyCode>USD</cbc:DocumentCurrencyCode><cbc:TaxCurrencyCode>EUR"
                         "</cbc:TaxCurrencyCode>" + totals,
                         lineWith({})));
    // The currency attribute decides which total goes where: 10.00 in USD is the document's tax
    // and 9.00 in EUR the tax in the accounting currency.
    QCOMPARE(inv.taxTotal, Money{1000});
    QCOMPARE(inv.taxCurrencyAmount, Money{900});
    inv = readOk(foreign("<cbc:TaxCurrencyCode>USD</cbc:TaxCurrencyCode>"
                         + QByteArray(totals).replace("EUR", "USD"),
                         lineWith({})));
    // Both totals now name the tax currency, so both go to taxCurrencyAmount, where the later 9.00
    // replaces the 10.00, and nothing is left for taxTotal.
    QCOMPARE(inv.taxTotal, Money{});
    QCOMPARE(inv.taxCurrencyAmount, Money{900});
}

// An error may go on with details of the parser, which vary, so the texts here are just the
// beginnings of the messages.
void TestUbl::refusals_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    // Judged by the root element: an Invoice deeper in the file is not looked for, and the error
    // names the root that was found.
    QTest::newRow("envelope") << QByteArray("<StandardBusinessDocument><Invoice/></StandardBusinessDocument>")
                              << "Файлът не е UBL фактура или кредитно известие (коренът е „StandardBusinessDocument“).";
    QTest::newRow("not well-formed") << QByteArray("<Invoice>\n<ID>1</Invoice>")
                                     << "XML файлът не може да бъде прочетен: ";
    QTest::newRow("no lines") << QByteArray("<Invoice><ID>1</ID><IssueDate>2026-01-01</IssueDate></Invoice>")
                              << "Във файла липсва номер, дата или редове на фактурата.";
    // Dates are read in the ISO form only. One written 10.03.2026 counts as missing and gives the
    // same message as a file without lines.
    QTest::newRow("bad date") << foreign({}, lineWith({})).replace("2026-03-10", "10.03.2026")
                              << "Във файла липсва номер, дата или редове на фактурата.";
}

void TestUbl::refusals()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const UblReadResult r = readUbl(bytes);
    QVERIFY2(r.error.startsWith(error), qPrintable(r.error));
}

void TestUbl::hostile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    // Each entity is ten times the one before it, so a11 would unfold to 10^11 copies of "ha",
    // some 200 GB, from a file of about a kilobyte. The refusal has to come at the declaration,
    // before anything is expanded.
    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE Invoice [<!ENTITY a0 \"ha\">";
    for (int i = 1; i < 12; ++i)
        laughs += QStringLiteral("<!ENTITY a%1 \"&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;\">")
                      .arg(i)
                      .arg(i - 1)
                      .toLatin1();
    laughs += "]>\n<Invoice><ID>&a11;</ID></Invoice>";
    const QString dtd = QStringLiteral("Файлът съдържа декларация на типа на документа (DTD)");
    QTest::newRow("entity expansion") << laughs << dtd;
    // Refused by the same rule, with the entity left unresolved, so no file named in a document is
    // opened.
    QTest::newRow("external entity")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE Invoice [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                      "<Invoice><ID>&x;</ID></Invoice>")
        << dtd;
    // With no document type there is nothing to refuse beforehand, and the parser itself stops at
    // the unknown entity.
    QTest::newRow("undeclared entity") << QByteArray("<Invoice><ID>&x;</ID></Invoice>")
                                       << "XML файлът не може да бъде прочетен: ";
    // None of the elements is closed, so a reader that went on to the end would report broken XML.
    // The expected message shows that the depth is checked while reading.
    QByteArray deep = "<Invoice>";
    for (int i = 0; i < 100'000; ++i)
        deep += "<a>";
    QTest::newRow("deep nesting") << deep << "XML файлът е вложен твърде дълбоко (над 64 нива).";
    // Five megabytes pass the limit on the file, so it is the limit on a single text that has to
    // stop this one.
    QTest::newRow("huge text") << foreign("<cbc:Note>" + QByteArray(5 * 1024 * 1024, 'x') + "</cbc:Note>", lineWith({}))
                               << "Във файла има твърде дълъг текст (елемент „Note“, над 10000 знака).";
    // One byte over the limit and nothing but spaces: the size is checked before parsing, or the
    // error would be about the XML.
    QTest::newRow("huge file") << QByteArray(UblMaxBytes + 1, ' ')
                               << "Файлът е твърде голям за електронна фактура (най-много 20 MB).";
}

void TestUbl::hostile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const UblReadResult r = readUbl(bytes);
    QVERIFY2(r.error.startsWith(error), qPrintable(r.error));
}

// Each row holds the full list of messages in their order, so a row also shows what is not
// reported. An invoice is often reused for the next row; newRow keeps a copy, so later changes do
// not reach back.
void TestUbl::problems_data()
{
    QTest::addColumn<UblInvoice>("invoice");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("clean") << sample() << QStringList{};

    UblInvoice spaces = sample();
    spaces.number = QStringLiteral("   ");
    QTest::newRow("number of spaces") << spaces << QStringList{"Документът няма номер или дата (BR-02, BR-03)."};

    // A code that is not two letters long is reported with the same message as a missing country.
    UblInvoice country = sample();
    country.buyer.country = QStringLiteral("BGR");
    QTest::newRow("three-letter country")
        << country << QStringList{"Липсва държава в адреса на доставчика или на получателя (BR-09, BR-11)."};

    UblInvoice means = sample();
    means.payeeIban.clear();
    // Only code 30 asks for an IBAN here: 31 without one passes.
    means.paymentMeansCode = QStringLiteral("31");
    QTest::newRow("means 31 without IBAN") << means << QStringList{};
    means.paymentMeansCode = QStringLiteral("30");
    QTest::newRow("means 30 without IBAN")
        << means << QStringList{"За плащане по банков път е нужен IBAN на фирмата (BR-61)."};

    // With neither a due date nor terms, a payable sum of zero needs none, while a single cent
    // does.
    UblInvoice nothingDue = sample();
    nothingDue.dueDate = QDate();
    nothingDue.payable = Money{};
    QTest::newRow("payable 0 without terms") << nothingDue << QStringList{};
    nothingDue.payable = Money{1};
    QTest::newRow("payable without terms") << nothingDue << QStringList{"Липсва падеж или условия на плащане."};

    // A reason of spaces counts as none. The third group has a reason, and it shares with the
    // second a single message about the missing delivery date and country, given once for the
    // document and not for each K group.
    UblInvoice exempt = sample();
    exempt.vatGroups << UblVatGroup{QStringLiteral("E"), dec(0), Money{}, Money{}, QStringLiteral("  ")}
                     << UblVatGroup{QStringLiteral("K"), dec(0), Money{}, Money{}, {}}
                     << UblVatGroup{QStringLiteral("K"), dec(5), Money{}, Money{}, QStringLiteral("x")};
    QTest::newRow("E and K without reasons")
        << exempt
        << QStringList{"За категория E е нужно основание за неначисляване на ДДС (BR-E-10).",
                       "За категория K е нужно основание за неначисляване на ДДС (BR-K-10).",
                       "За вътреобщностна доставка са нужни дата на доставката и държава на получаване "
                       "(BR-IC-11, BR-IC-12)."};

    // A seller without a VAT number may issue a document made up of O groups alone. Adding an S
    // group breaks two rules at once: the number becomes necessary, and O may not stand beside
    // another category.
    UblInvoice outside = sample();
    outside.seller.vatId.clear();
    outside.vatGroups = {UblVatGroup{QStringLiteral("O"), dec(0), Money{}, Money{}, QStringLiteral("Извън")}};
    QTest::newRow("only O without seller VAT") << outside << QStringList{};
    outside.vatGroups << UblVatGroup{QStringLiteral("S"), dec(20'000'000), Money{}, Money{}, {}};
    QTest::newRow("O with S")
        << outside
        << QStringList{"Доставчикът няма ИН по ДДС, а документът е с доставки по ДДС (BR-S-02 и сродните).",
                       "Доставки извън обхвата на ДДС не се смесват с други в един документ (BR-O-11)."};

    // An e-mail address is in EN 16931's list of schemes, not in Peppol's.
    UblInvoice mailed = sample();
    mailed.buyer.endpoint = QStringLiteral("niva@coop.bg");
    mailed.buyer.endpointScheme = UblEmailScheme;
    QTest::newRow("e-mail under Peppol")
        << mailed
        << QStringList{"Файлът по Peppol BIS 3.0 посочва електронния адрес на получателя само по схема от списъка на "
                       "Peppol, а схемата „EM“ не е в него (PEPPOL-EN16931-CL008)."};
    mailed.peppol = false;
    QTest::newRow("e-mail under EN 16931 alone") << mailed << QStringList{};

    // The seller's VAT number is gone too, yet one message is expected: the need for it follows
    // from the groups, and there are none.
    UblInvoice empty = sample();
    empty.vatGroups.clear();
    empty.seller.vatId.clear();
    QTest::newRow("no groups") << empty << QStringList{"Липсва разбивка по ДДС (BR-CO-18)."};

    UblInvoice names = sample();
    names.lines[0].name = QStringLiteral(" ");
    // Copies the line after its name was blanked, so both lines lack one. The price of -1 set
    // below is a millionth under zero, the smallest negative a Decimal can hold.
    names.lines << names.lines[0];
    names.lines[1].id = QStringLiteral("2");
    names.lines[1].price = dec(-1);
    QTest::newRow("two lines without names")
        << names
        << QStringList{"Ред 1 няма наименование (BR-25).", "Ред 2 няма наименование (BR-25).",
                       "Ред 2 е с отрицателна цена (BR-27)."};

    // The buyer's VAT number stays in place, which shows that it does not stand in for the missing
    // endpoint. The last message needs the tax currency to equal the document's, which sample()
    // leaves at its default of EUR.
    UblInvoice buyer = sample();
    buyer.buyer.endpoint.clear();
    buyer.buyerReference.clear();
    buyer.taxCurrency = QStringLiteral("EUR");
    QTest::newRow("buyer endpoint, reference and tax currency")
        << buyer
        << QStringList{"Получателят няма електронен адрес: нужен е ИН по ДДС на контрагента от държава в списъка на "
                       "схемите или е-поща на контрагента (PEPPOL-EN16931-R010).",
                       "Липсва референция на купувача или номер на поръчка (PEPPOL-EN16931-R003).",
                       "Валутата за ДДС съвпада с валутата на документа (PEPPOL-EN16931-R005)."};
}

void TestUbl::problems()
{
    QFETCH(UblInvoice, invoice);
    QFETCH(QStringList, expected);
    QCOMPARE(ublProblems(invoice), expected);
}

// No application object is created, as nothing here needs an event loop. The moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(TestUbl)
#include "tst_ubl.moc"
