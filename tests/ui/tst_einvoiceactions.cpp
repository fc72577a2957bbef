/*
 * Sends a posted sale out as a UBL file and takes a supplier's UBL file in as a draft document,
 * both through EInvoiceActions. Each test opens a JournalSession first, which supplies the
 * company, the database and the AppController. The actions return a plain result and report in
 * words through that controller, where Toasts collects the messages. A test therefore checks three
 * things together: the returned value, the file or rows left behind, and the messages in their
 * order.
 */
#include "ui/journalsession.h"

#include "ui/einvoiceactions.h"

#include "testsupport.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

// The toasts of the controller, in order: "toast:TEXT" or "error:TEXT".
struct Toasts {
    QStringList events;
    explicit Toasts(AppController &app)
    {
        // The lambda writes to this very object, so a copy of a Toasts would stay at the events it
        // held when copied.
        QObject::connect(&app, &AppController::toastRequested, &app, [this](const QString &text, bool error) {
            events << (error ? QStringLiteral("error:") : QStringLiteral("toast:")) + text;
        });
    }
};

// One line of 1 × 10.00 at 20 % gives 10.00 net and 12.00 with tax, so the line and the total
// agree.
QByteArray supplierInvoice()
{
    // TUVEL_TEST_UBL_ROOT has to be a string literal: the compiler joins it with its neighbours
    // into one text.
    return "<Invoice xmlns=\"" TUVEL_TEST_UBL_ROOT "Invoice-2\" "
           "xmlns:cac=\"" TUVEL_TEST_UBL_ROOT "CommonAggregateComponents-2\" "
           "xmlns:cbc=\"" TUVEL_TEST_UBL_ROOT "CommonBasicComponents-2\">"
           "<cbc:ID>F-9</cbc:ID><cbc:IssueDate>2026-03-12</cbc:IssueDate>"
           "<cac:AccountingSupplierParty><cac:Party><cac:PartyName><cbc:Name>Доставчик АД</cbc:Name></cac:PartyName>"
           "</cac:Party></cac:AccountingSupplierParty>"
           "<cac:LegalMonetaryTotal><cbc:TaxInclusiveAmount>12.00</cbc:TaxInclusiveAmount></cac:LegalMonetaryTotal>"
           "<cac:InvoiceLine><cbc:ID>1</cbc:ID><cbc:InvoicedQuantity unitCode=\"H87\">1</cbc:InvoicedQuantity>"
           "<cbc:LineExtensionAmount>10.00</cbc:LineExtensionAmount><cac:Item><cbc:Name>Тонер</cbc:Name>"
           "<cac:ClassifiedTaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>20</cbc:Percent></cac:ClassifiedTaxCategory>"
           "</cac:Item><cac:Price><cbc:PriceAmount>10</cbc:PriceAmount></cac:Price></cac:InvoiceLine></Invoice>";
}

} // namespace

class TestEInvoiceActions : public QObject {
    Q_OBJECT

private slots:
    void exportUbl();
    void importUbl();
};

void TestEInvoiceActions::exportUbl()
{
    JournalSession s;
    // Stored with spaces on purpose: the exported file must carry the IBAN without them, as the
    // last check of this test shows.
    s.db->exec(QStringLiteral("UPDATE company SET iban = 'BG80 BNBG 9661 1020 3456 78'"));
    // Amounts are in millionths: 2'000'000 is a quantity of 2 and 12'500'000 a price of 12.50.
    DocumentInput in = invoice(s.bgWithVat, {goodsLine(QStringLiteral("Кафе"), 2'000'000, 12'500'000)});
    in.typeCode = QStringLiteral("ФА");
    in.dueDate = QDate(2026, 3, 24);
    // One input is both posted and saved as a draft, so the two exports below differ by the state
    // of the document, not by its content.
    const qint64 posted = s.post(in);
    const qint64 draft = s.draft(in);
    const QString number = s.db->scalar(QStringLiteral("SELECT number FROM documents WHERE id = ?"), {posted}).toString();

    EInvoiceActions eInvoiceActions;
    QVERIFY(eInvoiceActions.suggestedUblUrl(posted).toLocalFile().endsWith(QLatin1Char('/') + number + QStringLiteral(".xml")));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ф.xml"));
    Toasts said(s.app);
    QVERIFY(!eInvoiceActions.exportUbl(draft, QUrl::fromLocalFile(path)));
    // This must stand before the good export, which writes to the same path; here it proves that a
    // refused export leaves no file.
    QVERIFY(!QFile::exists(path));
    QVERIFY(eInvoiceActions.exportUbl(posted, QUrl::fromLocalFile(path)));
    QCOMPARE(said.events,
             (QStringList{"error:Документът е чернова: електронна фактура се прави от осчетоводен документ с номер.",
                          "toast:Електронната фактура е записана в " + QDir::toNativeSeparators(path)}));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray xml = file.readAll();
    // 2 × 12.50 = 25.00, VAT 5.00.
    QVERIFY(xml.contains("<cbc:PayableAmount currencyID=\"EUR\">30.00</cbc:PayableAmount>"));
    QVERIFY(xml.contains("<cbc:ID>BG80BNBG96611020345678</cbc:ID>"));
}

void TestEInvoiceActions::importUbl()
{
    JournalSession s;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("F-9.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(supplierInvoice());
    // Closing flushes the buffered bytes, so the import reads the whole invoice.
    file.close();
    EInvoiceActions eInvoiceActions;
    Toasts said(s.app);
    // A file that cannot be read gives 0 instead of a document id, and its error is the first of
    // the two events checked below.
    QCOMPARE(eInvoiceActions.importUbl(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.xml")))), 0);
    const qint64 id = eInvoiceActions.importUbl(QUrl::fromLocalFile(path));
    QVERIFY(id > 0);
    QCOMPARE(said.events.size(), 2);
    QCOMPARE(said.events[0], QStringLiteral("error:Файлът не може да бъде прочетен."));
    // Just the start is compared, so the message may go on after the partner's name.
    QVERIFY2(said.events[1].startsWith(QStringLiteral("toast:Електронната фактура е внесена като чернова с прикачен "
                                                      "файл. Проверете я и я осчетоводете. Добавен е нов контрагент "
                                                      "„Доставчик АД“")),
             qPrintable(said.events[1]));
    // The join goes from the new document's link to the attachment, so it proves that the imported
    // file itself is kept with the document under its own name.
    QCOMPARE(s.db->scalar(QStringLiteral("SELECT file_name FROM attachments a JOIN attachment_links l "
                                         "ON l.attachment_id = a.id WHERE l.entity = 'document' AND l.entity_id = ?"),
                          {id})
                 .toString(),
             QStringLiteral("F-9.xml"));
    QCOMPARE(s.db->scalar(QStringLiteral("SELECT type_code || ' ' || number || ' ' || status FROM documents WHERE id = ?"),
                          {id})
                 .toString(),
             QStringLiteral("ФП F-9 draft"));
}

QTEST_MAIN(TestEInvoiceActions)
#include "tst_einvoiceactions.moc"
