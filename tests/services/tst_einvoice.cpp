// E-invoices of the demo company: export checked against the UBL schemas and the EN 16931 rules, import of
// files written by hand after the public EN 16931 examples.

#include "einvoicedemo.h"
#include "supplierubl.h"
#include "testsupport.h"

#include "core/documentrepository.h"
#include "core/statementcache.h"
#include "services/attachments.h"
#include "services/attachmentstore.h"
#include "services/company.h"
#include "services/currencies.h"
#include "services/documents.h"
#include "services/einvoice.h"
#include "services/oss.h"
#include "services/settingvalues.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

using namespace tuvel;
using namespace tuvel::test;

namespace {

// Root folder of the schemas and stylesheets, set when the test is built. Three trees are expected
// below it: ubl-2.1/xsd/maindoc for xmllint, and en16931 and peppol-bis3 for the two Saxon runs.
const QString Standards = QStringLiteral(TUVEL_TEST_STANDARDS);

// Runs a program; its standard output and error, and whether it ended with 0.
bool run(const QString &program, const QStringList &args, QString *output)
{
    QProcess p;
    // Both channels are read as one text, because xmllint and Java write their findings to
    // standard error and the callers print this text when a check fails.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // A program has 10 seconds to start and 300 seconds to end. The second limit is wide because
    // one Saxon call starts a Java machine and transforms a whole folder. On a time-out the output
    // names only the program, and the process is killed when p goes out of scope.
    if (!p.waitForStarted(10'000) || !p.waitForFinished(300'000)) {
        *output = program + QStringLiteral(" did not run");
        return false;
    }
    *output = QString::fromUtf8(p.readAll());
    // Both conditions are needed: a program that crashed has no meaningful exit code, so the code
    // counts only after a normal exit. xmllint ends with a code other than 0 when a file does not
    // fit its schema.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The ids of the fatal EN 16931 rules an SVRL report names, with their texts.
QStringList fatalRules(const QByteArray &svrl)
{
    QStringList out;
    QXmlStreamReader xml(svrl);
    while (!xml.atEnd()) {
        // Only assertions flagged fatal are taken; a failed assertion with another flag, such as a
        // warning, does not fail a document. A rule that fails in several places appears once for
        // each place, so callers compare with an empty list or ask whether an id is contained.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("failed-assert")
            && xml.attributes().value(QStringLiteral("flag")) == QLatin1String("fatal"))
            out << xml.attributes().value(QStringLiteral("id")).toString();
    }
    // A report that breaks off or is not well-formed adds an entry of its own. Without it a
    // damaged report would give an empty list, which the callers read as a document that keeps the
    // rules.
    if (xml.hasError())
        out << QStringLiteral("unreadable report: ") + xml.errorString();
    return out;
}

// Puts each line of a draft into one string, so that a test can state a whole draft as a list and
// a failure shows the line that differs. The order is description, quantity, unit, price, VAT rate
// and base in cents: 3 chairs at 9.00 with 20 % read "Стол|3|бр|9|20|2700".
QStringList draftLines(const Document &doc)
{
    QStringList out;
    // The five texts are filled in by one call and the cents by a second, which replaces the
    // lowest marker still in the string. That is %6 as long as the description holds no marker of
    // its own, such as "%1".
    for (const DocLine &l : doc.docLines)
        out << QStringLiteral("%1|%2|%3|%4|%5|%6")
                   .arg(l.description, l.quantity.toString(), l.unit, l.price.toString(), l.vatRate.toString())
                   .arg(l.base.cents);
    return out;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, and a slot whose name ends in
// _data fills the table for the test of the same name. The tests that need books each make their
// own Demo, so none relies on what another has posted or changed.
class TestEInvoice : public QObject {
    Q_OBJECT

private slots:
    void vatIdAndCategory_data();
    void vatIdAndCategory();
    void mixedInvoice();
    void payeeAccountAsIssued();
    void creditNotes();
    void refusals();
    void distanceSale();
    void exportWritesWholeOrNothing();
    void validatesAgainstSchemaAndRules();
    void importKnownSupplier();
    void importNewSuppliers_data();
    void importNewSuppliers();
    void importCurrency();
    void importRefusalsLeaveNothing_data();
    void importRefusalsLeaveNothing();
    void importFindsByName();
    void importPrefixedFile();
    void importTwiceSharesTheContent();
    void importFailsWhenTheFileCannotBeKept();
};

// One table serves two functions. The first column picks the function and args holds its
// parameters as text: number and country for vatId; ground, kind of deal, whole percent and
// country for vatCategory.
void TestEInvoice::vatIdAndCategory_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected");
    // Spaces inside and around the number are dropped and the country is put in front: " 175 074
    // 752" with BG becomes BG175074752.
    QTest::newRow("nine digits") << "vatId" << QStringList{" 175 074 752", "BG"} << "BG175074752";
    // A number that already has its prefix is only put in capitals. Greek VAT numbers begin with
    // EL although the country code is GR, so the result must be neither GR123 nor GREL123.
    QTest::newRow("prefixed") << "vatId" << QStringList{"el 123", "GR"} << "EL123";
    QTest::newRow("short") << "vatId" << QStringList{"12", "bg"} << "BG12";
    QTest::newRow("empty") << "vatId" << QStringList{"  ", "BG"} << "";
    // The rate comes before the ground: at 20 % the category is S even with ВОД and goods, which
    // at 0 % give K in the next row.
    QTest::newRow("rate") << "category" << QStringList{"ВОД", "goods", "20", "DE"} << "S";
    QTest::newRow("ВОД") << "category" << QStringList{"ВОД", "goods", "0", "DE"} << "K";
    // The kind of deal decides when the ground is one the function has no rule for: X with goods
    // gives K, and X with triangular gives AE two rows below.
    QTest::newRow("goods kind") << "category" << QStringList{"X", "goods", "0", "DE"} << "K";
    QTest::newRow("У21") << "category" << QStringList{"У21", "", "0", "DE"} << "AE";
    QTest::newRow("triangular") << "category" << QStringList{"X", "triangular", "0", "DE"} << "AE";
    QTest::newRow("ОСВ") << "category" << QStringList{"ОСВ", "", "0", "BG"} << "E";
    // The same ground depends on the buyer's country: Д69 is a reverse charge (AE) inside the EU
    // and outside its scope of such charges (G) for a buyer in the US. The country is given in
    // small letters here, so the comparison must not depend on case.
    QTest::newRow("Д69 EU") << "category" << QStringList{"Д69", "", "0", "fr"} << "AE";
    QTest::newRow("Д69 US") << "category" << QStringList{"Д69", "", "0", "US"} << "G";
    // ИЗН is an export (G) only when the buyer is abroad: the same ground with BG gives Z in the
    // next row. The last row shows that the country alone does not make an export.
    QTest::newRow("ИЗН US") << "category" << QStringList{"ИЗН", "", "0", "US"} << "G";
    QTest::newRow("ИЗН BG") << "category" << QStringList{"ИЗН", "", "0", "BG"} << "Z";
    QTest::newRow("other") << "category" << QStringList{"", "", "0", "US"} << "Z";
}

void TestEInvoice::vatIdAndCategory()
{
    QFETCH(QString, function);
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    // The percent column holds whole numbers while dec counts in millionths, hence the factor:
    // "20" becomes dec(20'000'000), which is 20 %.
    if (function == QLatin1String("vatId"))
        QCOMPARE(vatId(args[0], args[1]), expected);
    else
        QCOMPARE(EInvoiceService::vatCategory(args[0], args[1], dec(args[2].toLongLong() * 1'000'000), args[3]),
                 expected);
}

void TestEInvoice::mixedInvoice()
{
    // The basic case that other tests lean on: three lines at two rates to a Bulgarian buyer with
    // a VAT number, payable 81.00. The credit notes and the deliberately broken file further down
    // start from the same sale.
    Demo d;
    const qint64 doc = d.sale(d.office, mixedLines(d.chair));
    QVERIFY(doc > 0);
    const EInvoiceBuild b = d.einvoices().build(doc);
    // Compared as a list before any field is looked at, so a failed build shows the rules it names
    // and not a field that merely differs.
    QCOMPARE(b.problems, QStringList());
    const UblInvoice &inv = b.invoice;
    QCOMPARE(inv.typeCode, QStringLiteral("380"));
    QCOMPARE(inv.buyer.vatId, QStringLiteral("BG203918656"));
    QCOMPARE(inv.buyer.endpoint, QStringLiteral("BG203918656"));
    QCOMPARE(inv.buyer.endpointScheme, QStringLiteral("9926"));
    QCOMPARE(inv.buyer.email, QStringLiteral("office@plus.bg"));
    // The buyer reference is the bare number, without the country prefix that the VAT id and the
    // endpoint carry.
    QCOMPARE(inv.buyerReference, QStringLiteral("203918656"));
    QCOMPARE(inv.seller.vatId, QStringLiteral("BG206183471"));
    QCOMPARE(inv.paymentMeansCode, QStringLiteral("30"));
    QCOMPARE(inv.payeeIban, QStringLiteral("BG34UNCR70001524318762"));
    // The payment carries the document's own number, so the payer's transfer can be matched to the
    // invoice.
    QCOMPARE(inv.paymentId, d.number(doc));
    // The sale is dated 20.11.2026, so it falls due after 14 days. With a due date the payment
    // terms stay empty; the refusals test shows the other case, where the terms say how the
    // invoice is paid.
    QCOMPARE(inv.dueDate, QDate(2026, 12, 4));
    QVERIFY(inv.paymentTerms.isEmpty());
    QCOMPARE(inv.lines.size(), 3);
    // 3 × 10.00 = 30.00 less 10 % = 27.00.
    QCOMPARE(inv.lines[0].amount, Money{2700});
    // The discount is held twice, as an amount (30.00 − 27.00 = 3.00) and as a percentage, and the
    // line amount is already net of it. Taking the allowance off the line amount again would count
    // it twice.
    QCOMPARE(inv.lines[0].allowance, Money{300});
    QCOMPARE(inv.lines[0].discountPercent, dec(10'000'000));
    QCOMPARE(inv.lines[0].sellerItemId, QStringLiteral("С001"));
    QCOMPARE(inv.lines[0].unitCode, QStringLiteral("H87"));
    QCOMPARE(inv.lines[2].unitCode, QStringLiteral("HUR"));
    // 20 %: 27.00 + 12.34 = 39.34, VAT 5.40 + 2.47 = 7.87; 9 %: 31.00, VAT 2.79.
    QCOMPARE(inv.vatGroups.size(), 2);
    // Groups are checked by position, the one at 20 % before the one at 9 %. A change that
    // reorders them breaks this test even when the sums stay right.
    QCOMPARE(inv.vatGroups[0], (UblVatGroup{QStringLiteral("S"), dec(20'000'000), Money{3934}, Money{787}, {}}));
    QCOMPARE(inv.vatGroups[1], (UblVatGroup{QStringLiteral("S"), dec(9'000'000), Money{3100}, Money{279}, {}}));
    // The totals follow from the groups: 39.34 + 31.00 = 70.34 without VAT, 7.87 + 2.79 = 10.66 of
    // VAT, 81.00 together. Nothing is prepaid, so the amount payable equals the total with VAT.
    QCOMPARE(inv.lineTotal, Money{7034});
    QCOMPARE(inv.taxTotal, Money{1066});
    QCOMPARE(inv.taxInclusive, Money{8100});
    QCOMPARE(inv.payable, Money{8100});
    QCOMPARE(d.einvoices().fileName(doc), d.number(doc) + QStringLiteral(".xml"));
}

// A posted invoice names the account it was issued with, whatever the company's is since; one issued while the
// company had none names the company's as it is now.
void TestEInvoice::payeeAccountAsIssued()
{
    Demo d;
    const QString first = QStringLiteral("BG34UNCR70001524318762");
    const QString second = QStringLiteral("BG18RZBB91550123456789");
    // Writes the company row directly and takes a QVariant, not a string, so that the same helper
    // can also set the column to NULL.
    const auto setIban = [&d](const QVariant &iban) {
        d.db->exec(QStringLiteral("UPDATE company SET iban = ? WHERE id = 1"), {iban});
    };
    const qint64 early = d.sale(d.office, mixedLines(d.chair));
    QVERIFY(early > 0);
    // Built once before the change to show the starting value. The same call two steps later must
    // give the same account although the company's has changed by then.
    QCOMPARE(d.einvoices().build(early).invoice.payeeIban, first);

    setIban(second);
    const qint64 later = d.sale(d.office, mixedLines(d.chair));
    QCOMPARE(d.einvoices().build(early).invoice.payeeIban, first);
    QCOMPARE(d.einvoices().build(later).invoice.payeeIban, second);
    // A null variant of string type binds as SQL NULL, so the company has no account at all. The
    // sale that follows is issued in this state, which makes it the one document without an
    // account of its own.
    setIban(QVariant(QMetaType(QMetaType::QString)));
    const qint64 without = d.sale(d.office, mixedLines(d.chair));

    // With the company's IBAN cleared the issued invoices are still written, each to its own account.
    QTemporaryDir dir;
    // The company still has no IBAN during this loop. An export that took the account from the
    // company row would be refused here, or would write a file without one.
    for (const auto &[doc, iban] : {std::pair{early, first}, std::pair{later, second}}) {
        const QString path = dir.filePath(QStringLiteral("%1.xml").arg(doc));
        const OpResult r = d.einvoices().exportTo(doc, path);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The account is read back from the written file, not from the build, so the writer is
        // covered as well. The schema check after it shows that the payment part is also in its
        // proper place.
        const UblReadResult back = readUbl(file.readAll());
        QCOMPARE(back.error, QString());
        QCOMPARE(back.invoice.payeeIban, iban);
        QString out;
        QVERIFY2(run(QStringLiteral("xmllint"),
                     {QStringLiteral("--noout"), QStringLiteral("--schema"),
                      Standards + QStringLiteral("/ubl-2.1/xsd/maindoc/UBL-Invoice-2.1.xsd"), path},
                     &out),
                 qPrintable(out));
    }
    // The third invoice has no account from its issue and the company has none now, so the build
    // names BR-61, the EN 16931 rule that a credit transfer needs a payee account.
    QVERIFY(d.einvoices().build(without).problems.join(QLatin1Char(' ')).contains(QStringLiteral("BR-61")));
    setIban(second);
    // The same document, unchanged, becomes exportable as soon as the company has an account
    // again: the fallback is worked out at each build and not stored with the document.
    QCOMPARE(d.einvoices().build(without).invoice.payeeIban, second);
    // A storno keeps the account of what it reverses.
    const OpResult storno = d.documents().storno(early, QDate(2026, 11, 21));
    QVERIFY2(storno.ok(), qPrintable(storno.error));
    // The company's account is the second one by now, so finding the first on the storno shows
    // that it was copied from the reversed invoice and not read from the company.
    QCOMPARE(DocumentRepository(*d.db).parties(storno.id).company.iban, first);
}

void TestEInvoice::creditNotes()
{
    Demo d;
    const qint64 invoice = d.sale(d.office, mixedLines(d.chair));
    // A full credit note has no lines of its own: it exports the invoice's lines as they are.
    const OpResult full = d.documents().creditNote(invoice, QDate(2026, 11, 25), QStringLiteral("Грешка във фактурата"));
    QVERIFY2(full.ok(), qPrintable(full.error));
    // The build is reused for each note in turn, so the checks after each assignment speak only of
    // the note built last.
    EInvoiceBuild b = d.einvoices().build(full.id);
    QCOMPARE(b.problems, QStringList());
    QVERIFY(b.invoice.creditNote);
    QCOMPARE(b.invoice.typeCode, QStringLiteral("381"));
    QCOMPARE(b.invoice.billingReference, d.number(invoice));
    // The reference carries the date of the invoice, 20.11.2026, and not that of the note, which
    // is 25.11.2026.
    QCOMPARE(b.invoice.billingReferenceDate, QDate(2026, 11, 20));
    QCOMPARE(b.invoice.lines.size(), 3);
    // Quantities and amounts are positive although the note reduces the sale; the type code 381
    // alone turns the direction. A negative quantity here would turn it back a second time.
    QCOMPARE(b.invoice.lines[0].quantity, dec(3'000'000));
    QCOMPARE(b.invoice.lines[0].amount, Money{2700});
    QCOMPARE(b.invoice.payable, Money{8100});
    // The file names the invoice it credits, by its number and date, and the note's reason.
    const QString xml = QString::fromUtf8(d.einvoices().xml(full.id)).replace(QRegularExpression(">\\s+<"), "><");
    QVERIFY(xml.contains(QStringLiteral("<cac:BillingReference><cac:InvoiceDocumentReference><cbc:ID>%1</cbc:ID>"
                                        "<cbc:IssueDate>2026-11-20</cbc:IssueDate>").arg(d.number(invoice))));
    QVERIFY(xml.contains(QStringLiteral("<cbc:Note>Кредитно известие към ф-ра %1 от 20.11.2026. Основание за "
                                        "известието: Грешка във фактурата</cbc:Note>").arg(d.number(invoice))));

    // A note for one chair carries its own lines, negative in the books and positive in the file.
    const qint64 second = d.sale(d.office, mixedLines(d.chair));
    // The first line of the sale, with its price and 10 % discount, cut down from three pieces to
    // one. The note must work the discount out anew for this quantity: 1.00, not the invoice's
    // 3.00.
    DocLine one = mixedLines(d.chair).first();
    one.quantity = dec(1'000'000);
    const OpResult part = d.documents().creditNoteLines(second, QDate(2026, 11, 26), {one}, QStringLiteral("Брак"));
    QVERIFY2(part.ok(), qPrintable(part.error));
    b = d.einvoices().build(part.id);
    QCOMPARE(b.problems, QStringList());
    QCOMPARE(b.invoice.lines.size(), 1);
    QCOMPARE(b.invoice.lines[0].quantity, dec(1'000'000));
    // 1 × 10.00 less 10 % = 9.00, VAT 1.80.
    QCOMPARE(b.invoice.lines[0].amount, Money{900});
    QCOMPARE(b.invoice.lines[0].allowance, Money{100});
    QCOMPARE(b.invoice.taxTotal, Money{180});
    QCOMPARE(b.invoice.payable, Money{1080});

    // A credit note to an invoice without lines makes one line from its header: base 650.00, VAT 130.00.
    const qint64 single = d.sale(d.office, {}, true, [](DocumentInput &in) {
        in.posting.kind = DocKind::Sell;
        in.posting.account = QStringLiteral("703");
        in.posting.base = Money{65000};
    });
    QVERIFY(single > 0);
    const OpResult header = d.documents().creditNote(single, QDate(2026, 11, 27), QStringLiteral("Грешка във фактурата"));
    QVERIFY2(header.ok(), qPrintable(header.error));
    b = d.einvoices().build(header.id);
    QCOMPARE(b.problems, QStringList());
    QCOMPARE(b.invoice.lines.size(), 1);
    // The line made from the header is one piece at 650.00 without a discount, so that quantity
    // times price gives the base. With VAT of 130.00 the note comes to 780.00.
    QCOMPARE(b.invoice.lines[0].quantity, dec(1'000'000));
    QCOMPARE(b.invoice.lines[0].price, dec(650'000'000));
    QCOMPARE(b.invoice.lines[0].amount, Money{65000});
    QCOMPARE(b.invoice.lines[0].allowance, Money{});
    QCOMPARE(b.invoice.taxTotal, Money{13000});
    QCOMPARE(b.invoice.payable, Money{78000});
}

void TestEInvoice::refusals()
{
    Demo d;
    const QString notSale = QStringLiteral("Електронна фактура се прави от издадена фактура, дебитно или кредитно известие.");
    // An id that does not exist gets the same answer as a document of the wrong type: a message to
    // the user, and neither a crash nor an empty invoice without problems.
    QCOMPARE(d.einvoices().build(987654).problems, QStringList{notSale});
    const qint64 purchase = d.id("SELECT id FROM documents WHERE type_code = 'ФП' LIMIT 1");
    QCOMPARE(d.einvoices().build(purchase).problems, QStringList{notSale});
    // The third argument leaves the sale unposted. A draft has no number yet, which is why the
    // file name below falls back to a fixed one.
    const qint64 draft = d.sale(d.office, mixedLines(d.chair), false);
    QCOMPARE(d.einvoices().build(draft).problems,
             QStringList{"Документът е чернова: електронна фактура се прави от осчетоводен документ с номер."});
    QCOMPARE(d.einvoices().fileName(draft), QStringLiteral("faktura.xml"));
    QString problems;
    // Text is returned only for a document without problems; otherwise the result is empty and the
    // reasons go to the optional second argument. A caller that leaves the argument out has to
    // test for the empty result.
    QVERIFY(d.einvoices().xml(draft, &problems).isEmpty());
    QVERIFY(problems.startsWith(QStringLiteral("Документът е чернова")));

    // Paid by card: no payee account; without a due date the terms say how it is paid.
    const qint64 card = d.sale(d.office, mixedLines(d.chair), true, [](DocumentInput &in) {
        in.extras.paymentMethod = QStringLiteral("с карта");
    });
    const UblInvoice inv = d.einvoices().build(card).invoice;
    QCOMPARE(inv.paymentMeansCode, QStringLiteral("48"));
    QVERIFY(inv.payeeIban.isEmpty());
    QVERIFY(inv.paymentId.isEmpty());

    // A Greek customer keeps its EL number and gets the scheme of GR; without a due date the terms say
    // how the invoice is paid.
    d.db->exec(QStringLiteral("UPDATE partners SET country = 'gr', vat_number = 'EL 094014201', eik = NULL "
                              "WHERE id = ?"),
               {d.acme});
    // An invalid QDate is how the input says that there is no due date.
    const qint64 greek = d.sale(d.acme, mixedLines(d.chair), true, [](DocumentInput &in) { in.dueDate = QDate(); });
    const UblInvoice gr = d.einvoices().build(greek).invoice;
    QCOMPARE(gr.buyer.vatId, QStringLiteral("EL094014201"));
    QCOMPARE(gr.buyer.endpointScheme, QStringLiteral("9933"));
    QCOMPARE(gr.buyer.country, QStringLiteral("GR"));
    // The reference repeats the number as it is stored, space included, while the VAT id above has
    // it removed.
    QCOMPARE(gr.buyerReference, QStringLiteral("EL 094014201"));
    QVERIFY(!gr.dueDate.isValid());
    QCOMPARE(gr.paymentTerms, QStringLiteral("по банков път"));

    // A storno carries the number of what it reverses, and what it cancelled is no longer issued: neither gives an
    // e-invoice, and no file is written. The storno has already taken the document back in the books, so no new
    // document towards the recipient is advised: a credit note to a stornoed invoice is refused, and a debit note
    // after a whole credit note's storno would charge the sale twice. That invoice stands again.
    const qint64 reversed = d.sale(d.office, mixedLines(d.chair));
    const OpResult storno = d.documents().storno(reversed, QDate(2026, 11, 21));
    const qint64 credited = d.sale(d.office, mixedLines(d.chair));
    const OpResult note = d.documents().creditNote(credited, QDate(2026, 11, 25), QStringLiteral("Грешка"));
    const OpResult back = d.documents().storno(note.id, QDate(2026, 11, 26));
    // The errors of all three steps are joined, so that a failure in the setup is shown here and
    // not as a puzzling refusal further down.
    QVERIFY2(storno.ok() && back.ok(), qPrintable(storno.error + note.error + back.error));
    const QString noStorno = QStringLiteral("Сторното не се изпраща като електронна фактура: то носи номера на "
                                            "документа, който отменя, и вече го отменя в книгите. Уведомете "
                                            "получателя за отмяната с отпечатаното сторно.");
    const QString invoiceGone = QStringLiteral("Фактурата е сторнирана: не се изпраща като електронна фактура, "
                                               "сторното вече я отменя в книгите. Уведомете получателя за отмяната "
                                               "с отпечатаното сторно.");
    const QString noteGone = QStringLiteral("Известието е сторнирано: не се изпраща като електронна фактура, сторното "
                                            "вече го отменя в книгите. Уведомете получателя за отмяната с "
                                            "отпечатаното сторно.");
    // Each document is paired with the exact text expected for it. Both stornos share one message,
    // while the invoice and the note they cancel each have their own wording.
    const std::pair<qint64, QString> refused[] = {
        {storno.id, noStorno}, {back.id, noStorno}, {reversed, invoiceGone}, {note.id, noteGone}};
    for (const auto &[id, why] : refused)
        QCOMPARE(d.einvoices().build(id).problems, QStringList{why});
    // The storno took away the credit note and not the invoice, so this invoice is exported again
    // like any other.
    QCOMPARE(d.einvoices().build(credited).problems, QStringList());
    QTemporaryDir dir;
    // One storno and one cancelled document are enough for the export. It must give the same
    // reason as the build and must not leave even an empty file at the path.
    for (const auto &[id, why] : {refused[0], refused[2]}) {
        const QString path = dir.filePath(QStringLiteral("%1.xml").arg(id));
        QCOMPARE(d.einvoices().exportTo(id, path).error, why);
        QVERIFY(!QFile::exists(path));
    }
}

// The OSS sale is taxed at the rate of the member state of consumption: category S at 19 %, 28,50 of tax on 150,00.
void TestEInvoice::distanceSale()
{
    Demo d;
    const qint64 doc = d.ossSale();
    QVERIFY(doc > 0);
    const EInvoiceBuild b = d.einvoices().build(doc);
    QCOMPARE(b.problems, QStringList());
    QCOMPARE(b.invoice.lines.size(), 1);
    QCOMPARE(b.invoice.lines[0].vatCategory, QStringLiteral("S"));
    QCOMPARE(b.invoice.lines[0].vatPercent, dec(19'000'000));
    QCOMPARE(b.invoice.lines[0].amount, Money{15000});
    // The whole list is compared, so a second group, for instance one at the domestic rate, would
    // fail the test too. 150.00 × 19 % = 28.50, payable 178.50.
    QCOMPARE(b.invoice.vatGroups,
             (QList<UblVatGroup>{{QStringLiteral("S"), dec(19'000'000), Money{15000}, Money{2850}, {}}}));
    QCOMPARE(b.invoice.taxTotal, Money{2850});
    QCOMPARE(b.invoice.payable, Money{17850});
}

void TestEInvoice::exportWritesWholeOrNothing()
{
    Demo d;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.xml"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // The path is already taken by a file with known content. A refused export must leave it as it
    // is, and a later successful one must replace it completely.
    old.write("old");
    old.close();
    // The refusal expected is PEPPOL-EN16931-R010, which asks for an electronic address of the
    // buyer. The schema test gives this same partner a VAT number before it exports an invoice to
    // it.
    const qint64 acme = d.sale(d.acme, {line(QStringLiteral("Бюро"), 1'000'000, 10'000'000, 0, QStringLiteral("ИЗН"))});
    const OpResult refused = d.einvoices().exportTo(acme, path);
    QVERIFY(refused.error.contains(QStringLiteral("PEPPOL-EN16931-R010")));
    QFile check(path);
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.readAll(), QByteArray("old"));
    // The same QFile is opened again after the second export, and opening a QFile that is still
    // open fails.
    check.close();

    const qint64 doc = d.sale(d.office, mixedLines(d.chair));
    const OpResult written = d.einvoices().exportTo(doc, path);
    QCOMPARE(written.error, QString());
    QCOMPARE(written.id, doc);
    QVERIFY(check.open(QIODevice::ReadOnly));
    // The file must equal the text returned by xml() byte for byte, so two builds of one document
    // have to agree; anything that changes from call to call, such as the time, would break this.
    QCOMPARE(check.readAll(), d.einvoices().xml(doc));
    // Reads the newest audit row, so no step that writes to the log may come between the export
    // and this line.
    QCOMPARE(d.db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
             QStringLiteral("Записана електронна фактура (UBL) %1.xml").arg(d.number(doc)));
    // A file that cannot be written is named with the reason.
    const OpResult noFolder = d.einvoices().exportTo(doc, dir.filePath(QStringLiteral("missing/out.xml")));
    QCOMPARE(noFolder.error, QStringLiteral("Файлът не може да бъде записан: „%1“ (папката не съществува).")
                                 .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("missing/out.xml")))));
}

// Every kind of document the demo company issues, written and checked by xmllint and Saxon-HE.
void TestEInvoice::validatesAgainstSchemaAndRules()
{
    Demo d;
    // Collects the documents for the outside validators. The ids are added without a look at each
    // result; the export loop further down checks that every id is positive before it uses it.
    QList<qint64> docs;
    const qint64 mixed = d.sale(d.office, mixedLines(d.chair));
    docs << mixed;
    docs << d.sale(d.schmidt, {line(QStringLiteral("Бюро"), 2'000'000, 210'000'000, 0, QStringLiteral("ВОД"))});
    docs << d.sale(d.schmidt, {line(QStringLiteral("Проект"), 1'000'000, 800'000'000, 0, QStringLiteral("У21"))});
    // Goods and a service to Germany on one invoice: a group of each, each with its own basis.
    const qint64 mixedZero =
        d.sale(d.schmidt, {line(QStringLiteral("Бюро"), 2'000'000, 210'000'000, 0, QStringLiteral("ВОД")),
                           line(QStringLiteral("Проект"), 1'000'000, 100'000'000, 0, QStringLiteral("У21"))});
    // Both lines are at 0 %, so grouping by rate alone would give one group. Two are needed
    // because each category has its own ground for charging no VAT.
    QCOMPARE(d.einvoices().build(mixedZero).invoice.vatGroups.size(), 2);
    docs << mixedZero;
    // Turns this partner into a buyer outside the EU with a number of its own. The change must
    // come before the sale, as the invoice takes its buyer from this record.
    d.db->exec(QStringLiteral("UPDATE partners SET vat_number = '123456789', country = 'GB' WHERE id = ?"), {d.acme});
    docs << d.sale(d.acme, {line(QStringLiteral("Шкаф"), 1'000'000, 160'000'000, 0, QStringLiteral("ИЗН"))});
    // Zero-rated deals to a Bulgarian buyer beside a taxed line: their bases in the one note.
    const qint64 zeroRated =
        d.sale(d.office, {line(QStringLiteral("Нощувка"), 2'000'000, 15'500'000, 20'000'000),
                          line(QStringLiteral("Бюро"), 1'000'000, 150'000'000, 0, QStringLiteral("ИЗН")),
                          line(QStringLiteral("Ремонт"), 1'000'000, 400'000'000, 0, QStringLiteral("Д140"))});
    // A Bulgarian buyer gets both grounds for the zero rate in the one note of the document, even
    // though the invoice also has a taxed line (2 × 15.50 at 20 %).
    QVERIFY(d.einvoices().build(zeroRated).invoice.note.contains(QStringLiteral("Основание за нулева ставка")));
    docs << zeroRated;
    docs << d.documents().creditNote(mixed, QDate(2026, 11, 25), QStringLiteral("Грешка във фактурата")).id;
    const qint64 second = d.sale(d.office, mixedLines(d.chair));
    DocLine one = mixedLines(d.chair).first();
    one.quantity = dec(1'000'000);
    docs << d.documents().creditNoteLines(second, QDate(2026, 11, 26), {one}, QStringLiteral("Брак")).id;
    // This one comes from the demo data and is found by its number, so the demo company must go on
    // holding a document with exactly this number.
    docs << d.id("SELECT id FROM documents WHERE number = '0000001203'");
    // A Bulgarian buyer without a VAT number is reached at its e-mail; six units of their own codes.
    const qint64 farm = d.db->exec(QStringLiteral("INSERT INTO partners (name, country, eik, email, city, address) "
                                                  "VALUES ('Кооперация Нива', 'BG', '121212127', ' niva@coop.bg; sklad@coop.bg', "
                                                  "'Ловеч', 'ул. Полска 3')"))
                            .lastInsertId()
                            .toLongLong();
    const QStringList units{"месец", "година", "пакет", "кутия", "чифт", "к-т"};
    QList<DocLine> unitLines;
    for (const QString &unit : units)
        unitLines << line(QStringLiteral("По %1").arg(unit), 2'000'000, 5'000'000, 20'000'000, {}, 0, unit);
    const qint64 byMail = d.sale(farm, unitLines);
    // This record is kept for later: near the end the same invoice is declared as Peppol on
    // purpose, to see it refused.
    const UblInvoice mailed = d.einvoices().build(byMail).invoice;
    QCOMPARE(d.einvoices().build(byMail).problems, QStringList());
    QCOMPARE(mailed.buyer.vatId, QString());
    QCOMPARE(mailed.buyer.endpoint, QStringLiteral("niva@coop.bg"));
    QCOMPARE(mailed.buyer.endpointScheme, QStringLiteral("EM"));
    QCOMPARE(mailed.buyerReference, QStringLiteral("121212127"));
    QStringList codes;
    // The codes are collected in the order of the lines, so each can be compared with the unit at
    // the same place in the list above: месец with MON, к-т with SET.
    for (const UblLine &l : mailed.lines)
        codes << l.unitCode;
    QCOMPARE(codes, QStringList({"MON", "ANN", "XPK", "XBX", "PR", "SET"}));
    // 6 × 2 × 5,00 = 60,00, VAT 12,00.
    QCOMPARE(mailed.payable, Money{7200});
    const QString mailXml = QString::fromUtf8(d.einvoices().xml(byMail));
    QVERIFY(mailXml.contains(QStringLiteral("<cbc:EndpointID schemeID=\"EM\">niva@coop.bg</cbc:EndpointID>")));
    // An e-mail is no scheme of Peppol's list: the file declares EN 16931 alone, whose list holds it.
    QVERIFY(!mailed.peppol);
    QVERIFY(mailXml.contains(QStringLiteral("<cbc:CustomizationID>urn:cen.eu:en16931:2017</cbc:CustomizationID>")));
    QVERIFY(!mailXml.contains(QStringLiteral("ProfileID")));
    docs << byMail;
    docs << d.ossSale();
    // Units as they are commonly written, and every unit of the table: codes of UN/ECE Rec. 20 and 21.
    QStringList written{"кв. м", "куб. м", "м²", "м³", "литра", "метра", "часа", "мл", "см", "мм", "дка", "kg", "h",
                        "бутилка", "ролка"};
    d.db->each(QStringLiteral("SELECT unit FROM saft_units ORDER BY unit"), {},
               [&](const SqlRow &r) { written << r.text(0); });
    QList<DocLine> writtenLines;
    for (const QString &unit : std::as_const(written))
        writtenLines << line(QStringLiteral("В %1").arg(unit), 1'000'000, 1'000'000, 20'000'000, {}, 0, unit);
    const qint64 inUnits = d.sale(d.office, writtenLines);
    // No problems here means that each unit has found a code; the rule run later checks those
    // codes against the lists of EN 16931.
    QCOMPARE(d.einvoices().build(inUnits).problems, QStringList());
    docs << inUnits;
    // Under cash VAT from 01.11.2026: the invoice and its credit note say so in their one note, a note issued in
    // English in both languages, as issued when the regime has since been set to end before them.
    setSetting(*d.db, QStringLiteral("vat.cash_from"), QStringLiteral("2026-11-01"));
    const qint64 cash = d.sale(d.office, {line(QStringLiteral("Кафе"), 2'000'000, 12'500'000, 20'000'000)});
    // The language is changed between the invoice and its credit note, so the first stays in
    // Bulgarian alone and the second carries both languages.
    d.db->exec(QStringLiteral("UPDATE partners SET language = 'en' WHERE id = ?"), {d.office});
    const qint64 cashNote = d.documents().creditNote(cash, QDate(2026, 11, 25), QStringLiteral("Брак")).id;
    // The end is set to the day before the invoice's date. A note worked out afresh from the
    // settings would now lose the words on cash VAT, so finding them shows that they were kept
    // from the issue.
    setSetting(*d.db, QStringLiteral("vat.cash_until"), QStringLiteral("2026-11-19"));
    QCOMPARE(d.einvoices().build(cash).invoice.note, QStringLiteral("Продажба · касова отчетност"));
    const QString cashNoteText = d.einvoices().build(cashNote).invoice.note;
    QVERIFY2(cashNoteText.endsWith(QStringLiteral("Основание за известието: Брак · касова отчетност / cash accounting")),
             qPrintable(cashNoteText));
    QVERIFY(!d.einvoices().build(mixed).invoice.note.contains(QStringLiteral("касова")));
    docs << cash << cashNote;

    QTemporaryDir dir;
    // Two pairs of folders, one for each rule set. Saxon reads every file in the source folder and
    // writes a report of the same name to the target folder, so a file put in the source folder by
    // mistake is validated too.
    for (const char *folder : {"in", "out", "peppol", "peppol-out"})
        QDir().mkpath(dir.filePath(QLatin1String(folder)));
    QList<qint64> peppol;
    for (qint64 doc : docs) {
        QVERIFY(doc > 0);
        const QString path = dir.filePath(QStringLiteral("in/%1.xml").arg(doc));
        const OpResult r = d.einvoices().exportTo(doc, path);
        QVERIFY2(r.ok(), qPrintable(r.error));
        // What the reader takes from the file is the record that was written.
        const UblInvoice built = d.einvoices().build(doc).invoice;
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const UblReadResult back = readUbl(written.readAll());
        QCOMPARE(back.error, QString());
        // The comparison covers the whole record, so a field that the writer leaves out or the
        // reader does not know fails here even if the schema and the rules have nothing against
        // the file.
        QVERIFY2(back.invoice == built, qPrintable(path));
        // Invoices and credit notes have different root elements in UBL 2.1 and so a schema each;
        // a credit note checked against the invoice schema would fail at its root.
        const bool credit = built.creditNote;
        const QString xsd = Standards + (credit ? QStringLiteral("/ubl-2.1/xsd/maindoc/UBL-CreditNote-2.1.xsd")
                                                : QStringLiteral("/ubl-2.1/xsd/maindoc/UBL-Invoice-2.1.xsd"));
        QString out;
        QVERIFY2(run(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"), xsd, path}, &out),
                 qPrintable(out));
        // A file declared as Peppol BIS 3.0 answers to Peppol's own rules as well.
        if (built.peppol) {
            // The file stays in the first folder and is copied to the second, so a Peppol document
            // answers to both rule sets and not to Peppol's alone.
            QVERIFY(QFile::copy(path, dir.filePath(QStringLiteral("peppol/%1.xml").arg(doc))));
            peppol << doc;
        }
    }
    // Two documents, the one sent by e-mail among them, declare EN 16931 alone. The count guards
    // the flag: if more files lost it, the Peppol run would check fewer of them and still pass.
    QCOMPARE(peppol.size(), docs.size() - 2);
    // The e-mail under a Peppol declaration: Peppol's rules must refuse it, as the export's checks do.
    UblInvoice declared = mailed;
    declared.peppol = true;
    // First the program's own check has to name the rule, then the official stylesheet at the end
    // of the test. The two must agree, or the export would let through files that a recipient
    // refuses.
    QVERIFY(ublProblems(declared).join(QLatin1Char(' ')).contains(QStringLiteral("PEPPOL-EN16931-CL008")));
    QFile declaredFile(dir.filePath(QStringLiteral("peppol/em.xml")));
    QVERIFY(declaredFile.open(QIODevice::WriteOnly));
    // Written with writeUbl directly, because the export would refuse the record. It must be in
    // the folder before the Peppol run below.
    declaredFile.write(writeUbl(declared));
    declaredFile.close();
    // A record whose totals do not add up: the rules must name it, or the run checks nothing.
    UblInvoice broken = d.einvoices().build(mixed).invoice;
    // Raises the total with VAT from 81.00 to 82.00 and leaves its parts at 70.34 and 10.66.
    // BR-CO-15 asks that the parts add up to the total, so this rule has to fail.
    broken.taxInclusive += Money{100};
    QFile brokenFile(dir.filePath(QStringLiteral("in/broken.xml")));
    QVERIFY(brokenFile.open(QIODevice::WriteOnly));
    brokenFile.write(writeUbl(broken));
    brokenFile.close();
    QString out;
    // One call handles the whole folder, so Java starts and the stylesheet is compiled once and
    // not for each document. The output argument must be a folder as well when the source is one.
    QVERIFY2(run(QStringLiteral("java"),
                 {QStringLiteral("-cp"), QStringLiteral("/usr/share/java/Saxon-HE.jar"),
                  QStringLiteral("net.sf.saxon.Transform"), QStringLiteral("-s:") + dir.filePath(QStringLiteral("in")),
                  QStringLiteral("-o:") + dir.filePath(QStringLiteral("out")),
                  QStringLiteral("-xsl:") + Standards + QStringLiteral("/en16931/EN16931-UBL-validation.xslt")},
                 &out),
             qPrintable(out));
    for (qint64 doc : docs) {
        QFile report(dir.filePath(QStringLiteral("out/%1.xml").arg(doc)));
        QVERIFY2(report.open(QIODevice::ReadOnly), qPrintable(report.fileName()));
        const QByteArray svrl = report.readAll();
        // An empty list of failed rules also comes from a file that is no report at all. This
        // check makes sure that the validator has really written one.
        QVERIFY(svrl.contains("schematron-output"));
        QCOMPARE(fatalRules(svrl), QStringList());
    }
    QFile report(dir.filePath(QStringLiteral("out/broken.xml")));
    QVERIFY(report.open(QIODevice::ReadOnly));
    // Other rules may fail as well, so only the presence of this one is asked for. It also shows
    // that the ids are read properly from a real report, on which the empty lists above depend.
    QVERIFY(fatalRules(report.readAll()).contains(QStringLiteral("BR-CO-15")));

    QVERIFY2(run(QStringLiteral("java"),
                 {QStringLiteral("-cp"), QStringLiteral("/usr/share/java/Saxon-HE.jar"),
                  QStringLiteral("net.sf.saxon.Transform"), QStringLiteral("-s:") + dir.filePath(QStringLiteral("peppol")),
                  QStringLiteral("-o:") + dir.filePath(QStringLiteral("peppol-out")),
                  QStringLiteral("-xsl:") + Standards + QStringLiteral("/peppol-bis3/PEPPOL-EN16931-UBL.xslt")},
                 &out),
             qPrintable(out));
    // The Peppol stylesheet runs only over the copies, so the loop goes through the list filled
    // during the export. The document and its rules are put in the message because the file names
    // are bare ids.
    for (qint64 doc : std::as_const(peppol)) {
        QFile peppolReport(dir.filePath(QStringLiteral("peppol-out/%1.xml").arg(doc)));
        QVERIFY2(peppolReport.open(QIODevice::ReadOnly), qPrintable(peppolReport.fileName()));
        const QByteArray svrl = peppolReport.readAll();
        QVERIFY(svrl.contains("schematron-output"));
        QVERIFY2(fatalRules(svrl).isEmpty(), qPrintable(QString::number(doc) + QLatin1Char(' ')
                                                        + fatalRules(svrl).join(QLatin1Char(' '))));
    }
    QFile declaredReport(dir.filePath(QStringLiteral("peppol-out/em.xml")));
    QVERIFY(declaredReport.open(QIODevice::ReadOnly));
    QVERIFY(fatalRules(declaredReport.readAll()).contains(QStringLiteral("PEPPOL-EN16931-CL008")));
}

void TestEInvoice::importKnownSupplier()
{
    Demo d;
    const qint64 rodopi = d.id("SELECT id FROM partners WHERE name = 'Мебелна къща Родопи ООД'");
    // The number is stored without its prefix, while the file writes "BG 120 485 761". The
    // supplier must be found all the same, and the name in the file is shortened so that it cannot
    // be what matches.
    d.db->exec(QStringLiteral("UPDATE partners SET vat_number = '120485761' WHERE id = ?"), {rodopi});
    const qint64 partners = d.id("SELECT COUNT(*) FROM partners");
    // 3 × 10.00 stated as 27.00, a line of quantity 0 for 5.00 and a discount of 5.00 on the whole:
    // base 27.00 + 5.00 − 5.00 = 27.00, VAT 20 % 5.40, total 32.40.
    const QByteArray lines = invoiceLine("1", "Стол", "3", "27.00", "10.00") + invoiceLine("2", "Такса", "0", "5.00", "5");
    const QByteArray discount = "<cac:AllowanceCharge><cbc:ChargeIndicator>false</cbc:ChargeIndicator>"
                                "<cbc:Amount currencyID=\"EUR\">5.00</cbc:Amount><cac:TaxCategory><cbc:ID>S</cbc:ID>"
                                "<cbc:Percent>20</cbc:Percent></cac:TaxCategory></cac:AllowanceCharge>";
    const QByteArray file = supplierFile(party("Родопи", "BG 120 485 761", "BG"), discount +
                                         group("S", "20", "27.00", "5.40", "32.40"), lines);
    const EInvoiceImport r = d.einvoices().import(file, QStringLiteral("f.xml"));
    QCOMPARE(r.error, QString());
    // The partners are counted before and after, so an import that added a second record for the
    // same supplier would fail here.
    QCOMPARE(d.id("SELECT COUNT(*) FROM partners"), partners);
    const Document doc = *DocumentRepository(*d.db).load(r.documentId);
    QCOMPARE(doc.typeCode, QStringLiteral("ФП"));
    QCOMPARE(doc.partnerId, rodopi);
    QCOMPARE(doc.number, QStringLiteral("INV-77"));
    QCOMPARE(doc.posted, false);
    QCOMPARE(doc.dueDate, QDate(2026, 12, 12));
    // A file without a note gets a basis made from its number; the test with the prefixed file
    // shows that a note in the file is used instead.
    QCOMPARE(doc.basis, QStringLiteral("Електронна фактура INV-77"));
    // The stated line amount wins over the price: 27.00 / 3 gives a price of 9. The line of
    // quantity 0 becomes 1 × 5 with its original figures kept in the description, and the discount
    // becomes a line of quantity −1. Quantities are written with a true minus sign and cents with
    // a plain hyphen, so the two must not be made alike.
    QCOMPARE(draftLines(doc), (QStringList{"Стол|3|бр|9|20|2700", "Такса (0 × 5)|1||5|20|500",
                                           "Отстъпка|−1||5|20|-500"}));
    QCOMPARE(doc.vatBase, Money{2700});
    QCOMPARE(doc.vatAmount, Money{540});
    // The draft comes to 32.40 as the file says, so no remark on a difference is allowed.
    QVERIFY2(!r.notes.contains(QStringLiteral("Сумата по файла")), qPrintable(r.notes));
    // The file is kept with the draft, byte for byte.
    const QList<Attachment> kept = AttachmentService(*d.db, Chief).list(QStringLiteral("document"), r.documentId);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept[0].fileName, QStringLiteral("f.xml"));
    QCOMPARE(kept[0].source, QStringLiteral("е-фактура"));
    QCOMPARE(kept[0].addedBy, Chief);
    QCOMPARE(*AttachmentService(*d.db, Chief).content(kept[0].id), file);
    QCOMPARE(d.db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
             QStringLiteral("Внесена електронна фактура INV-77 от Родопи"));

    // Another company's buyer number is only a remark; a total that differs is named.
    const EInvoiceImport other = d.einvoices().import(
        supplierFile(party("Родопи", "BG120485761", "BG"), group("S", "20", "27.00", "5.40", "40.00"),
                     invoiceLine("1", "Стол", "3", "27.00", "9"), "<cbc:Note>Втора</cbc:Note>", "BG999999999")
            .replace("INV-77", "INV-78"),
        {});
    QCOMPARE(other.error, QString());
    QVERIFY(other.notes.contains(QStringLiteral("Получателят във файла е Купувач (BG999999999), а не тази фирма.")));
    QVERIFY(other.notes.contains(QStringLiteral("Сумата по файла е 40,00 EUR, а черновата е за 32,40 EUR")));
    // Without a file name the file is kept under the invoice number, a slash in it made a dash.
    QCOMPARE(AttachmentService(*d.db, Chief).list(QStringLiteral("document"), other.documentId).value(0).fileName,
             QStringLiteral("INV-78.xml"));
    // The copy is needed because replace changes the array it is called on. A slash in the number
    // would read as a folder in a file name.
    const EInvoiceImport third = d.einvoices().import(QByteArray(file).replace("INV-77", "2026/INV-79"), {});
    QCOMPARE(third.error, QString());
    QCOMPARE(AttachmentService(*d.db, Chief).list(QStringLiteral("document"), third.documentId).value(0).fileName,
             QStringLiteral("2026-INV-79.xml"));
}

// The same file imported again is refused and adds no record; attached once more by hand it shares the stored
// content.
void TestEInvoice::importTwiceSharesTheContent()
{
    Demo d;
    const QByteArray file = supplierFile(party("Rodopi", "BG120485761", "BG"), group("S", "20", "1.00", "0.20", "1.20"),
                                         invoiceLine("1", "Desk", "1", "1.00", "1"));
    const EInvoiceImport one = d.einvoices().import(file, QStringLiteral("a.xml"));
    QCOMPARE(one.error, QString());
    const EInvoiceImport two = d.einvoices().import(file, QStringLiteral("b.xml"));
    // The file name differs, so the refusal rests on the invoice itself, its number and supplier,
    // and not on the name it is sent under.
    QVERIFY(two.error.startsWith(QStringLiteral("Вече има фактура с този номер")));
    QCOMPARE(d.id("SELECT COUNT(*) FROM attachments"), 1);
    const qint64 partner = DocumentRepository(*d.db).load(one.documentId)->partnerId;
    // Attaching by hand to the partner does not pass through the import, so the same content is
    // allowed a second time and gets a record of its own.
    QVERIFY(AttachmentService(*d.db, Chief).add(QStringLiteral("b.xml"), file, QStringLiteral("partner"), partner, 0, {}).ok());
    QSqlQuery q = d.db->exec(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT sha256), MIN(sha256) FROM attachments"));
    QVERIFY(q.next());
    // Two records, one distinct hash: the rows point to the content by its SHA-256, so the bytes
    // are kept once however many records use them. Deleting one record must therefore not remove
    // content that another still needs.
    QCOMPARE(q.value(0).toInt(), 2);
    QCOMPARE(q.value(1).toInt(), 1);
    QCOMPARE(q.value(2).toString(), AttachmentStore::sha256(file));
    QCOMPARE(*AttachmentStore(*d.db).get(AttachmentStore::sha256(file)), file);
}

void TestEInvoice::importNewSuppliers_data()
{
    QTest::addColumn<QByteArray>("supplier");
    QTest::addColumn<QByteArray>("groups");
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("eik");
    QTest::addColumn<QStringList>("expectedLines");
    QTest::addColumn<QString>("note");
    const QByteArray ae = group("AE", "0", "100.00", "0.00", "100.00");
    const QByteArray aeLine = invoiceLine("1", "Service", "1", "100.00", "100", "AE", "0");
    // The file charges nothing, yet the draft has a rate of 20: under the reverse charge the buyer
    // works out the VAT itself, and the document is of type ПР. The next row has the same group
    // and line from a Bulgarian supplier, and there the rate stays 0 and the type is ФП.
    QTest::newRow("German reverse charge")
        << party("Neue GmbH", "DE111222333", "DE", "HRB 1") << ae << aeLine << "ПР" << "Доставчик от ЕС" << ""
        << QStringList{"Service|1|бр|100|20|10000"} << "Добавен е нов контрагент „Neue GmbH“: проверете данните му.";
    QTest::newRow("Bulgarian without VAT")
        << party("Нова ЕООД", "BG175074752", "BG", "175074752") << ae << aeLine << "ФП" << "Доставчик" << "175074752"
        << QStringList{"Service|1|бр|100|0|10000"} << "Добавен е нов контрагент „Нова ЕООД“";
    // Foreign VAT is no tax credit here, so it becomes a cost line of 20.00 at rate 0 beside the
    // goods of 100.00. The draft then comes to the 120.00 of the file without claiming any VAT.
    QTest::newRow("French VAT")
        << party("Papier SA", "FR12345678901", "FR") << group("S", "20", "100.00", "20.00", "120.00")
        << invoiceLine("1", "Papier", "1", "100.00", "100") << "ФП" << "Доставчик от ЕС" << ""
        << QStringList{"Papier|1|бр|100|0|10000", "ДДС на държавата на доставчика (FR)|1||20|0|2000"}
        << "Във фактурата има 20,00 EUR ДДС на FR: записан е като част от разхода, без данъчен кредит.";
    // A line may carry a tax total of its own: the document's total and breakdown stay what the document says.
    const auto taxed = [](const QByteArray &line, const QByteArray &category, const QByteArray &taxable,
                          const QByteArray &tax) {
        return QByteArray(line).replace(
            "<cac:Item>", "<cac:TaxTotal><cbc:TaxAmount currencyID=\"EUR\">" + tax + "</cbc:TaxAmount><cac:TaxSubtotal>"
                          "<cbc:TaxableAmount currencyID=\"EUR\">" + taxable + "</cbc:TaxableAmount><cbc:TaxAmount "
                          "currencyID=\"EUR\">" + tax + "</cbc:TaxAmount><cac:TaxCategory><cbc:ID>" + category
                          + "</cbc:ID></cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal><cac:Item>");
    };
    // The lines' own totals repeat the document's 30.00 as 20.00 + 10.00. Adding them up as well
    // would give 60.00 of French VAT in place of 30.00, and more than one group.
    QTest::newRow("French VAT, lines' own tax totals")
        << party("Papier SA", "FR12345678901", "FR") << group("S", "20", "150.00", "30.00", "180.00")
        << taxed(invoiceLine("1", "Papier", "1", "100.00", "100"), "S", "100.00", "20.00")
               + taxed(invoiceLine("2", "Toner", "1", "50.00", "50"), "S", "50.00", "10.00")
        << "ФП" << "Доставчик от ЕС" << ""
        << QStringList{"Papier|1|бр|100|0|10000", "Toner|1|бр|50|0|5000",
                       "ДДС на държавата на доставчика (FR)|1||30|0|3000"}
        << "Във фактурата има 30,00 EUR ДДС на FR: записан е като част от разхода, без данъчен кредит.";
    // A service from outside the EU is self-charged like the German one, but the partner gets the
    // plain role and not that of a supplier from the EU.
    QTest::newRow("US service, the line's own tax total")
        << party("Cloud Inc", "", "US") << ae << taxed(aeLine, "AE", "100.00", "0.00") << "ПР"
        << "Доставчик" << "" << QStringList{"Service|1|бр|100|20|10000"}
        << "Добавен е нов контрагент „Cloud Inc“: проверете данните му.";
}

void TestEInvoice::importNewSuppliers()
{
    QFETCH(QByteArray, supplier);
    QFETCH(QByteArray, groups);
    QFETCH(QByteArray, lines);
    QFETCH(QString, type);
    QFETCH(QString, role);
    QFETCH(QString, eik);
    QFETCH(QStringList, expectedLines);
    QFETCH(QString, note);
    // Each row has fresh books, so the supplier is new every time and the remark about the added
    // partner can be expected.
    Demo d;
    const EInvoiceImport r = d.einvoices().import(supplierFile(supplier, groups, lines), QStringLiteral("a.xml"));
    QCOMPARE(r.error, QString());
    QVERIFY2(r.notes.contains(note), qPrintable(r.notes));
    const Document doc = *DocumentRepository(*d.db).load(r.documentId);
    QCOMPARE(doc.typeCode, type);
    QCOMPARE(draftLines(doc), expectedLines);
    // COALESCE turns a missing ЕИК into an empty text, so a supplier without one can be compared
    // in the same way as the others.
    QSqlQuery p = d.db->exec(QStringLiteral("SELECT role, COALESCE(eik, ''), country FROM partners WHERE id = ?"),
                             {doc.partnerId});
    QVERIFY(p.next());
    QCOMPARE(p.value(0).toString(), role);
    QCOMPARE(p.value(1).toString(), eik);
}

void TestEInvoice::importCurrency()
{
    Demo d;
    // The document currency and the currency of every amount are changed together, because a file
    // whose amounts are in another currency than the document is refused for that reason first.
    const QByteArray file = supplierFile(party("Rodopi", "BG120485761", "BG"), group("S", "20", "100.00", "20.00",
                                                                                     "120.00"),
                                         invoiceLine("1", "Desk", "1", "100.00", "100"),
                                         "<cbc:DocumentCurrencyCode>USD</cbc:DocumentCurrencyCode>")
                                .replace("currencyID=\"EUR\"", "currencyID=\"USD\"");
    const QString before = snapshot(*d.db);
    const EInvoiceImport missing = d.einvoices().import(file, {});
    // The message gives the date of the invoice, as this is the day for which a rate is needed.
    QCOMPARE(missing.error, QStringLiteral("Фактурата е в USD, а няма курс към 12.11.2026. Изтеглете курсовете или "
                                           "въведете курса и внесете файла отново."));
    QCOMPARE(missing.documentId, 0);
    // The full snapshot is compared, so neither a partner nor a draft may be left behind. This is
    // also what lets the same file be imported again below without being taken for a duplicate.
    QCOMPARE(snapshot(*d.db), before);

    // The rate is dated two days before the invoice: the latest earlier rate is used when the day
    // itself has none, and the remark names its date so that the user can change it.
    QVERIFY(CurrencyService(*d.db, Chief).setRate(QStringLiteral("USD"), QDate(2026, 11, 10), dec(1'082'500)).ok());
    const EInvoiceImport r = d.einvoices().import(file, {});
    QCOMPARE(r.error, QString());
    QVERIFY2(r.notes.contains(QStringLiteral("Курс 1,0825 USD за 1 EUR от 10.11.2026: сменете го в черновата, ако е друг.")),
             qPrintable(r.notes));
    const Document doc = *DocumentRepository(*d.db).load(r.documentId);
    QCOMPARE(doc.extras.currency, QStringLiteral("USD"));
    // The amounts in the file's currency are kept as the file states them, 100.00 and 20.00 USD,
    // beside the draft's own amounts in euro.
    QCOMPARE(doc.extras.fxBase, Money{10000});
    QCOMPARE(doc.extras.fxVat, Money{2000});
    QVERIFY2(!r.notes.contains(QStringLiteral("Сумата по файла")), qPrintable(r.notes));
}

void TestEInvoice::importRefusalsLeaveNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    // The smallest file of this kind, without namespaces: the root element alone is enough for the
    // refusal, before any field is asked for.
    QTest::newRow("credit note")
        << QByteArray("<CreditNote><ID>1</ID><IssueDate>2026-11-01</IssueDate><CreditNoteLine/></CreditNote>")
        << "Файлът е кредитно известие. Получените известия се въвеждат на ръка като фактура за покупка.";
    // A credit note of 100,00 + 20 % = 120,00 sent under an Invoice root with a credit note's type code: taken in
    // as a purchase invoice it would add 120,00 to 401 where it takes them off.
    const QByteArray credited = supplierFile(party("Rodopi", "BG120485761", "BG"),
                                             group("S", "20", "100.00", "20.00", "120.00"),
                                             invoiceLine("1", "Desk", "1", "100.00", "100"));
    // The code is written with a space on each side, so it has to be trimmed before it is
    // compared; otherwise the file would pass as an ordinary invoice.
    for (const char *code : {"381", "396", "81"})
        QTest::newRow(qPrintable(QStringLiteral("credit note as an invoice, type %1").arg(QLatin1String(code))))
            << QByteArray(credited).replace("<cbc:InvoiceTypeCode>380<",
                                            "<cbc:InvoiceTypeCode> " + QByteArray(code) + " <")
            << "Файлът е кредитно известие. Получените известия се въвеждат на ръка като фактура за покупка.";
    // A debit note (type 383) adds to an earlier invoice: taken in as a purchase invoice it would count twice.
    QTest::newRow("debit note")
        << supplierFile(party("Rodopi", "BG120485761", "BG"), group("S", "20", "100.00", "20.00", "120.00"),
                        invoiceLine("1", "Desk", "1", "100.00", "100"))
               .replace("<cbc:InvoiceTypeCode>380<", "<cbc:InvoiceTypeCode>383<")
        << "Файлът е дебитно известие. Получените известия се въвеждат на ръка като фактура за покупка.";
    // A corrected invoice (type 384) replaces one taken in before: as a purchase of its own it would count twice.
    QTest::newRow("corrected invoice")
        << supplierFile(party("Rodopi", "BG120485761", "BG"), group("S", "20", "100.00", "20.00", "120.00"),
                        invoiceLine("1", "Desk", "1", "100.00", "100"))
               .replace("<cbc:InvoiceTypeCode>380<", "<cbc:InvoiceTypeCode>384<")
        << "Файлът е коригирана фактура: тя заменя фактура, издадена по-рано. Първоначалната фактура се коригира с "
           "получено кредитно или дебитно известие или в черновата ѝ.";
    // The message expected is the one about the declaration and not one about the fields this
    // short invoice lacks, so the refusal must come before the content is used.
    QTest::newRow("external entity")
        << QByteArray("<!DOCTYPE Invoice [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><Invoice><ID>&x;</ID></Invoice>")
        << "Файлът съдържа декларация на типа на документа (DTD) или същности: такъв XML не се приема.";
    // A supplier without a name cannot be added: the import ends and leaves no partner behind.
    QTest::newRow("supplier not added")
        << supplierFile(party("", "DE999888777", "DE"), group("AE", "0", "1.00", "0.00", "1.00"),
                        invoiceLine("1", "X", "1", "1.00", "1", "AE", "0"))
        << "Доставчикът „“ не е в контрагентите и не може да бъде добавен: ";
    // The company's own invoice, exported and taken in again: its seller is this company.
    QTest::newRow("own invoice by VAT number")
        << supplierFile(party("Върузур Трейд ООД", "BG206183471", "BG"), group("S", "20", "1.00", "0.20", "1.20"),
                        invoiceLine("1", "X", "1", "1.00", "1"))
        << "Продавачът във файла е тази фирма (Върузур Трейд ООД): фактурата е издадена от нея и не се внася като "
           "покупка.";
    // The seller's number is compared in its normal form, so leaving out the prefix does not hide
    // that the company is the seller. The name differs from the full one in the row above, so it
    // cannot be what decides.
    QTest::newRow("own invoice without the country prefix")
        << supplierFile(party("Върузур", "206183471", "BG"), group("S", "20", "1.00", "0.20", "1.20"),
                        invoiceLine("1", "X", "1", "1.00", "1"))
        << "Продавачът във файла е тази фирма (Върузур): фактурата е издадена от нея и не се внася като покупка.";
    // Here the number stands only as the company registration, and with a prefix that an ЕИК does
    // not have. Both sides must be brought to one form before they are compared.
    QTest::newRow("own invoice by the prefixed ЕИК, no VAT number")
        << supplierFile(party("Върузур", "", "BG", "BG206183471"), group("S", "20", "1.00", "0.20", "1.20"),
                        invoiceLine("1", "X", "1", "1.00", "1"))
        << "Продавачът във файла е тази фирма (Върузур): фактурата е издадена от нея и не се внася като покупка.";
    // Amounts are read in the document's currency: one in another is refused, the currencies named.
    const QByteArray eur = supplierFile(party("Rodopi", "BG120485761", "BG"), group("S", "20", "100.00", "20.00", "120.00"),
                                        invoiceLine("1", "Desk", "1", "100.00", "100"));
    // Without a currency of its own the document counts as one in EUR, so amounts marked USD
    // contradict it. Reading them as euro would book a wrong sum without a word.
    QTest::newRow("usd amounts, no document currency")
        << QByteArray(eur).replace("currencyID=\"EUR\"", "currencyID=\"USD\"")
        << "Във файла има суми във валута USD, а фактурата е във валута EUR.";
    // A single price is enough for the refusal, even though the line amount and the totals still
    // agree in EUR.
    QTest::newRow("one line in usd")
        << QByteArray(eur).replace("<cbc:PriceAmount currencyID=\"EUR\"", "<cbc:PriceAmount currencyID=\"USD\"")
        << "Във файла има суми във валута USD, а фактурата е във валута EUR.";
    // A closed month refuses the draft after the partner was added: the partner goes too.
    QTest::newRow("closed month")
        << supplierFile(party("Stara GmbH", "DE999888776", "DE"), group("AE", "0", "1.00", "0.00", "1.00"),
                        invoiceLine("1", "X", "1", "1.00", "1", "AE", "0"))
               .replace("2026-11-12", "2026-03-12")
        << "";
}

void TestEInvoice::importRefusalsLeaveNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    Demo d;
    const QString before = snapshot(*d.db);
    const EInvoiceImport r = d.einvoices().import(bytes, QStringLiteral("x.xml"));
    // Checked on its own, because the next check compares only the beginning of the message and
    // the text after it may vary.
    QVERIFY(!r.error.isEmpty());
    QVERIFY2(r.error.startsWith(error), qPrintable(r.error));
    // Only the partner rows of the two snapshots are compared; the draft, the attachment record
    // and the stored content are looked up one by one below. INV-77 is the number that the helper
    // gives to its files.
    QCOMPARE(snapshot(*d.db).split('\n').filter(QStringLiteral("partners:")),
             before.split('\n').filter(QStringLiteral("partners:")));
    QCOMPARE(d.id("SELECT COUNT(*) FROM documents WHERE number = 'INV-77'"), 0);
    // No record of the file and nothing stored for it.
    QCOMPARE(d.id("SELECT COUNT(*) FROM attachments"), 0);
    // The contents lie in a store of their own and not in the attachments table, so an empty table
    // does not yet show that nothing was stored.
    QVERIFY(!AttachmentStore(*d.db).has(AttachmentStore::sha256(bytes)));
}

// A file that cannot be kept undoes the draft and the supplier added for it.
void TestEInvoice::importFailsWhenTheFileCannotBeKept()
{
    Demo d;
    // A file of 4096 letters is put where the store of this database belongs. It is no valid
    // store, so opening it fails, and it fails only when the import comes to keep the file.
    QFile side(AttachmentStore::pathFor(d.path()));
    QVERIFY(side.open(QIODevice::WriteOnly));
    side.write(QByteArray(4096, 'x'));
    side.close();
    const QString before = snapshot(*d.db);
    const EInvoiceImport r = d.einvoices().import(
        supplierFile(party("Нова ЕООД", "BG175074752", "BG", "175074752"), group("S", "20", "1.00", "0.20", "1.20"),
                     invoiceLine("1", "X", "1", "1.00", "1")),
        QStringLiteral("x.xml"));
    QVERIFY2(r.error.startsWith(QStringLiteral("Хранилището за прикачени файлове не може да бъде отворено: ")),
             qPrintable(r.error));
    QCOMPARE(r.documentId, 0);
    // Leaves the audit log out of the comparison, so that a row about the attempt does not count
    // as a change. All other tables in the snapshot must be as they were.
    const auto tables = [](const QString &text) {
        QStringList kept = text.split('\n');
        kept.removeIf([](const QString &line) { return line.startsWith(QLatin1String("audit_log:")); });
        return kept;
    };
    QCOMPARE(tables(snapshot(*d.db)), tables(before));
}

void TestEInvoice::importFindsByName()
{
    Demo d;
    const qint64 schmidt = d.schmidt;
    // Without a VAT number on either side the name is all that is left to find the partner by. The
    // three imports below share the number INV-77 and are not refused as duplicates, since each
    // ends up with a different supplier.
    d.db->exec(QStringLiteral("UPDATE partners SET vat_number = NULL WHERE id = ?"), {schmidt});
    const QByteArray groups = group("S", "20", "1.00", "0.20", "1.20");
    const QByteArray lines = invoiceLine("1", "X", "1", "1.00", "1");
    const EInvoiceImport latin =
        d.einvoices().import(supplierFile(party("BÜROTECHNIK SCHMIDT GMBH", "", "BG"), groups, lines), {});
    QCOMPARE(latin.error, QString());
    // Only the Latin letters are compared without case: "ü" against "Ü" is another name.
    QVERIFY(latin.notes.contains(QStringLiteral("Добавен е нов контрагент")));
    const EInvoiceImport same =
        d.einvoices().import(supplierFile(party("bürotechnik schmidt gmbh", "", "BG"), groups, lines), {});
    QCOMPARE(same.error, QString());
    QVERIFY2(!same.notes.contains(QStringLiteral("Добавен е нов контрагент")), qPrintable(same.notes));
    // The first import has left a second partner whose name differs only in the capital "Ü". The
    // draft must go to the original one, which has the small letter, as in the file.
    QCOMPARE(DocumentRepository(*d.db).load(same.documentId)->partnerId, schmidt);
    const qint64 office = d.office;
    // Cyrillic letters are outside the Latin alphabet too, so a name in capitals does not match
    // the stored one and a new partner is added.
    const EInvoiceImport cyrillic =
        d.einvoices().import(supplierFile(party("ОФИС ПЛЮС ЕООД", "", "BG"), groups, lines), {});
    QVERIFY(cyrillic.notes.contains(QStringLiteral("Добавен е нов контрагент")));
    QVERIFY(DocumentRepository(*d.db).load(cyrillic.documentId)->partnerId != office);
}

// A file by another program: its own prefixes, extensions the reader does not know, no due date, no
// payment means, no buyer details beyond the name; a Danish supplier charging 25 % Danish VAT.
void TestEInvoice::importPrefixedFile()
{
    Demo d;
    // The prefixes are ubl, a and b in place of the usual ones, so elements cannot be told by
    // their prefix. The extension at the top holds an ID of "X", which must not be taken for the
    // invoice number TOSL108.
    const QByteArray file =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<ubl:Invoice xmlns:ubl=\"" TUVEL_TEST_UBL_ROOT "Invoice-2\" "
        "xmlns:a=\"" TUVEL_TEST_UBL_ROOT "CommonAggregateComponents-2\" "
        "xmlns:b=\"" TUVEL_TEST_UBL_ROOT "CommonBasicComponents-2\" "
        "xmlns:ext=\"" TUVEL_TEST_UBL_ROOT "CommonExtensionComponents-2\">"
        "<ext:UBLExtensions><ext:UBLExtension><ext:ExtensionContent><x:Sig xmlns:x=\"urn:x\"><b:ID>X</b:ID></x:Sig>"
        "</ext:ExtensionContent></ext:UBLExtension></ext:UBLExtensions>"
        "<b:CustomizationID>urn:cen.eu:en16931:2017</b:CustomizationID><b:ID>TOSL108</b:ID>"
        "<b:IssueDate>2026-11-13</b:IssueDate><b:InvoiceTypeCode>380</b:InvoiceTypeCode>"
        "<b:Note>Ordered in our booth at the convention</b:Note><b:DocumentCurrencyCode>EUR</b:DocumentCurrencyCode>"
        "<a:AccountingSupplierParty><a:Party><b:EndpointID schemeID=\"0184\">DK16356706</b:EndpointID>"
        "<a:PartyName><b:Name>SellerCompany</b:Name></a:PartyName><a:PostalAddress><b:StreetName>Main street 1"
        "</b:StreetName><b:CityName>Big city</b:CityName><b:PostalZone>54321</b:PostalZone><a:Country>"
        "<b:IdentificationCode>DK</b:IdentificationCode></a:Country></a:PostalAddress><a:PartyTaxScheme>"
        "<b:CompanyID>DK16356706</b:CompanyID><a:TaxScheme><b:ID>VAT</b:ID></a:TaxScheme></a:PartyTaxScheme>"
        "<a:PartyLegalEntity><b:RegistrationName>Seller Company A/S</b:RegistrationName></a:PartyLegalEntity>"
        "<a:Contact><b:ElectronicMail>antonio@salescompany.dk</b:ElectronicMail></a:Contact></a:Party>"
        "</a:AccountingSupplierParty><a:AccountingCustomerParty><a:Party><a:PartyName><b:Name>Върузур Трейд ООД"
        "</b:Name></a:PartyName></a:Party></a:AccountingCustomerParty>"
        "<a:TaxTotal><b:TaxAmount currencyID=\"EUR\">250.00</b:TaxAmount><a:TaxSubtotal>"
        "<b:TaxableAmount currencyID=\"EUR\">1000.00</b:TaxableAmount><b:TaxAmount currencyID=\"EUR\">250.00"
        "</b:TaxAmount><a:TaxCategory><b:ID>S</b:ID><b:Percent>25</b:Percent></a:TaxCategory></a:TaxSubtotal>"
        "</a:TaxTotal><a:LegalMonetaryTotal><b:LineExtensionAmount currencyID=\"EUR\">1000.00</b:LineExtensionAmount>"
        "<b:TaxInclusiveAmount currencyID=\"EUR\">1250.00</b:TaxInclusiveAmount><b:PrepaidAmount currencyID=\"EUR\">"
        "100.00</b:PrepaidAmount><b:PayableAmount currencyID=\"EUR\">1150.00</b:PayableAmount>"
        "</a:LegalMonetaryTotal><a:InvoiceLine><b:ID>1</b:ID><b:InvoicedQuantity unitCode=\"EA\">1000"
        "</b:InvoicedQuantity><b:LineExtensionAmount currencyID=\"EUR\">1000.00</b:LineExtensionAmount>"
        "<a:Item><b:Name>Printing paper</b:Name><a:ClassifiedTaxCategory><b:ID>S</b:ID><b:Percent>25</b:Percent>"
        "</a:ClassifiedTaxCategory></a:Item><a:Price><b:PriceAmount currencyID=\"EUR\">1</b:PriceAmount>"
        "</a:Price></a:InvoiceLine></ubl:Invoice>";
    const EInvoiceImport r = d.einvoices().import(file, QStringLiteral("TOSL108.xml"));
    QCOMPARE(r.error, QString());
    const Document doc = *DocumentRepository(*d.db).load(r.documentId);
    QCOMPARE(doc.typeCode, QStringLiteral("ФП"));
    QCOMPARE(doc.basis, QStringLiteral("Ordered in our booth at the convention"));
    // 1000 × 1.00 at rate 0 and the Danish VAT of 250.00 as a cost: 1250.00 as the file says.
    QCOMPARE(draftLines(doc), (QStringList{"Printing paper|1000|бр|1|0|100000",
                                           "ДДС на държавата на доставчика (DK)|1||250|0|25000"}));
    // The file asks for 1150.00 because 100.00 has been paid already. The draft is compared with
    // the total of 1250.00 and not with the amount still due, so no difference is noted and the
    // payment is only a remark.
    QCOMPARE(doc.vatBase, Money{125000});
    QVERIFY2(!r.notes.contains(QStringLiteral("Сумата по файла")), qPrintable(r.notes));
    QVERIFY(r.notes.contains(QStringLiteral("По файла вече са платени 100,00 EUR.")));
    // The registered name is used for the new partner, not the trading name "SellerCompany" that
    // stands before it in the file.
    QVERIFY(r.notes.contains(QStringLiteral("Добавен е нов контрагент „Seller Company A/S“")));
    QSqlQuery p = d.db->exec(QStringLiteral("SELECT role, vat_number, country, city, email, address FROM partners "
                                            "WHERE id = ?"),
                             {doc.partnerId});
    QVERIFY(p.next());
    QCOMPARE(p.value(0).toString(), QStringLiteral("Доставчик от ЕС"));
    QCOMPARE(p.value(1).toString(), QStringLiteral("DK16356706"));
    QCOMPARE(p.value(2).toString(), QStringLiteral("DK"));
    QCOMPARE(p.value(3).toString(), QStringLiteral("Big city"));
    QCOMPARE(p.value(4).toString(), QStringLiteral("antonio@salescompany.dk"));
    QCOMPARE(p.value(5).toString(), QStringLiteral("Main street 1"));
}

// The tests need an event loop for the processes they start but no display, so the main function
// without a GUI is enough. The include after it is required because the class with Q_OBJECT is
// declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestEInvoice)
#include "tst_einvoice.moc"
