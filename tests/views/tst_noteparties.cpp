// A note is a document of its own: after the partner's card and the company's data change, the credit note of a
// whole invoice, a note of lines and a new invoice name the parties of their own day in the print, the e-invoice,
// the VAT ledger and the SAF-T file; the invoices issued before the change keep theirs.

#include "services/saftfixture.h"
#include "services/saftxml.h"

#include "services/einvoice.h"
#include "services/vat.h"
#include "views/documentprinting.h"

#include <memory>

using namespace tuvel;
using namespace tuvel::test;

class TestNoteParties : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void asIssued_data();
    void asIssued();

private:
    std::unique_ptr<SaftBooks> b;
    QHash<QString, qint64> ids;
    VatLedger sales;
    QByteArray saft;
};

// March 2026 of the books, two invoices of 100,00 to Алфа on the 16th; then Алфа and the company renamed, moved and
// given other numbers, and on the 18th the whole note of the first invoice, a note of 10,00 to the second and a new
// invoice.
void TestNoteParties::initTestCase()
{
    b = std::make_unique<SaftBooks>();
    b->db->exec(QStringLiteral("UPDATE partners SET eik = '131468980', vat_number = 'BG131468980', "
                               "address = 'бул. Витоша 1' WHERE id = ?"),
                {b->bgWithVat});
    b->month();
    const auto sale = [&](const QDate &date) {
        DocumentInput in = invoice(b->bgWithVat, {goodsLine(QStringLiteral("Чай"), 1'000'000, 100'000'000)}, date);
        in.typeCode = QStringLiteral("ФА");
        return b->save(in);
    };
    ids.insert(QStringLiteral("credited invoice"), sale(QDate(2026, 3, 16)));
    ids.insert(QStringLiteral("noted invoice"), sale(QDate(2026, 3, 16)));
    b->db->exec(QStringLiteral("UPDATE partners SET name = 'Алфа Нова ЕООД', eik = '206543217', "
                               "vat_number = 'BG206543217', city = 'Бургас', address = 'ул. Нова 1' WHERE id = ?"),
                {b->bgWithVat});
    b->db->exec(QStringLiteral("UPDATE company SET name = 'Тест Трейд Нова ООД', address = 'ул. Морска 2'"));
    DocumentService s = b->service();
    const QDate day(2026, 3, 18);
    const OpResult whole = s.creditNote(ids.value(QStringLiteral("credited invoice")), day, QStringLiteral("Грешка във фактурата"));
    QCOMPARE(whole.error, QString());
    ids.insert(QStringLiteral("whole credit note"), whole.id);
    const OpResult lines = s.creditNoteLines(ids.value(QStringLiteral("noted invoice")), day,
                                             {goodsLine(QStringLiteral("Отстъпка"), 1'000'000, 10'000'000)},
                                             QStringLiteral("отстъпка"));
    QCOMPARE(lines.error, QString());
    ids.insert(QStringLiteral("note of lines"), lines.id);
    ids.insert(QStringLiteral("new invoice"), sale(day));

    sales = VatService{b->d(), QString()}.salesLedger(2026, 3);
    QString error;
    saft = b->saft().monthly(2026, 3, &error);
    QCOMPARE(error, QString());
    QCOMPARE(validate(saft, QStringLiteral(TUVEL_SAFT_XSD)), QString());
    QCOMPARE(totalsProblems(saft), QStringList());
}

void TestNoteParties::asIssued_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("before"); // issued before the change
    for (const char *old : {"credited invoice", "noted invoice"})
        QTest::newRow(old) << QString::fromUtf8(old) << true;
    for (const char *fresh : {"whole credit note", "note of lines", "new invoice"})
        QTest::newRow(fresh) << QString::fromUtf8(fresh) << false;
}

void TestNoteParties::asIssued()
{
    QFETCH(QString, document);
    QFETCH(bool, before);
    const qint64 id = ids.value(document);
    QVERIFY(id > 0);
    const QString partner = before ? QStringLiteral("Алфа") : QStringLiteral("Алфа Нова ЕООД");
    const QString vatNumber = before ? QStringLiteral("BG131468980") : QStringLiteral("BG206543217");
    const QString eik = before ? QStringLiteral("131468980") : QStringLiteral("206543217");
    const QString street = before ? QStringLiteral("бул. Витоша 1") : QStringLiteral("ул. Нова 1");
    const QString company = before ? QStringLiteral("Тест Трейд ООД") : QStringLiteral("Тест Трейд Нова ООД");
    const QString companyStreet = before ? QStringLiteral("ул. Шипка 6") : QStringLiteral("ул. Морска 2");

    // The print and the preview: one page.
    const QString page =
        views::DocumentPrinting(b->d(), QString()).pageHtml(views::DocumentPrinting(b->d(), QString()).preview(id), 0);
    for (const QString &shown : {partner, vatNumber, street, company, companyStreet})
        QVERIFY2(page.contains(shown), qPrintable(shown));
    const QStringList other = before ? QStringList{QStringLiteral("Алфа Нова"), QStringLiteral("BG206543217"),
                                                   QStringLiteral("Нова ООД"), QStringLiteral("ул. Морска")}
                                     : QStringList{QStringLiteral("BG131468980"), QStringLiteral("бул. Витоша"),
                                                   QStringLiteral("ул. Шипка")};
    for (const QString &gone : other)
        QVERIFY2(!page.contains(gone), qPrintable(gone));

    // The e-invoice.
    const EInvoiceBuild e = EInvoiceService(b->d(), QString()).build(id);
    QCOMPARE(e.problems, QStringList());
    QCOMPARE(e.invoice.buyer.name, partner);
    QCOMPARE(e.invoice.buyer.vatId, vatNumber);
    QCOMPARE(e.invoice.buyer.companyId, eik);
    QCOMPARE(e.invoice.buyer.street, street);
    QCOMPARE(e.invoice.seller.name, company);
    QCOMPARE(e.invoice.seller.street, companyStreet);

    // The VAT sales ledger.
    const auto row = std::find_if(sales.rows.cbegin(), sales.rows.cend(),
                                  [&](const VatLedgerRow &r) { return r.documentId == id; });
    QVERIFY(row != sales.rows.cend());
    QCOMPARE(row->partnerName, partner);
    QCOMPARE(row->partnerTaxId, vatNumber);

    // The SAF-T file's invoice.
    const auto invoices = records(section(saft, "SalesInvoices"), QStringLiteral("Invoice"));
    const auto inv = std::find_if(invoices.cbegin(), invoices.cend(), [&](const QHash<QString, QString> &i) {
        return i.value(QStringLiteral("TransactionID")) == QString::number(id);
    });
    QVERIFY(inv != invoices.cend());
    QCOMPARE(inv->value(QStringLiteral("CustomerInfo/Name")), partner);
    QCOMPARE(inv->value(QStringLiteral("CustomerInfo/CustomerID")), QStringLiteral("10") + eik);
    QCOMPARE(inv->value(QStringLiteral("CustomerInfo/BillingAddress/City")),
             before ? QStringLiteral("София") : QStringLiteral("Бургас"));
}

QTEST_GUILESS_MAIN(TestNoteParties)
#include "tst_noteparties.moc"
