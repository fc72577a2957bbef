#include "napsubmitter.h"
#include "postfixture.h"

#include "services/company.h"
#include "services/companyadmin.h"
#include "services/vat.h"
#include "services/vatfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString User = QStringLiteral("Иван Петров");

// The refusal of a VIES deal to a buyer who has no VAT number of another member state.
QString buyerRefusal(const QString &deal, const QString &partner, const QString &has)
{
    return QStringLiteral("Сделката „%1“ изисква ДДС номер на клиента от друга държава членка. Контрагентът „%2“ %3: "
                          "въведете номера му в „Номенклатури › Контрагенти“ или изберете друг вид сделка.")
        .arg(deal, partner, has);
}

const QString NoVatNumber = QStringLiteral("няма ДДС номер");

struct ViesBooks : PostBooks {
    qint64 mueller = 0; // DE, no VAT number, its register number in the ЕИК field

    ViesBooks()
    {
        mueller = partnerOf(QStringLiteral("Müller GmbH"), QStringLiteral("DE"), {}, QStringLiteral("HRB 12345"));
        db->exec(QStringLiteral("UPDATE partners SET vat_number = 'DE123456789' WHERE id = ?"), {german});
        CompanyInfo company;
        company.name = QStringLiteral("Тест Трейд ООД");
        company.eik = QStringLiteral("175074752");
        company.vatNumber = QStringLiteral("BG175074752");
        company.address = QStringLiteral("ул. Шипка 6, София");
        CompanyService(d()).insertCompany(company);
        const NapSubmitter submitter = test::sofiaSubmitter(User);
        CompanyAdmin(d(), User).setSubmitter(submitter);
    }
    qint64 partnerOf(const QString &name, const QString &country, const QString &vatNumber, const QString &eik = {})
    {
        const qint64 id = partner(name, eik);
        db->exec(QStringLiteral("UPDATE partners SET country = ?, vat_number = NULLIF(?, '') WHERE id = ?"),
                 {country, vatNumber, id});
        return id;
    }
    // A sales invoice of one line of goods or services of the base in cents at 0 %.
    static DocumentInput sale(qint64 partnerId, qint64 cents, const QString &deal, const QDate &date)
    {
        DocumentInput in = invoice(partnerId, {goodsLine(QStringLiteral("Машина"), 1'000'000, cents * 10'000, 0, deal)},
                                   date);
        in.typeCode = QStringLiteral("ФА");
        return in;
    }
    // An invoice posted as the program posted it before buyers were checked: a draft marked posted, with no kept
    // parties.
    qint64 postedEarlier(qint64 partnerId, qint64 cents, const QString &deal, const QDate &date, const QString &number)
    {
        const SavedDocument saved = service().save(sale(partnerId, cents, deal, date), false);
        db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = ? WHERE id = ?"), {number, saved.id});
        return saved.id;
    }
    // Kept as issued by the build that posted it: the register number and no VAT number.
    void keptAsIssued(qint64 supply)
    {
        db->exec(QStringLiteral("INSERT INTO document_parties (document_id, company_name, company_eik, "
                                "company_vat_number, company_address, company_representative, partner_name, "
                                "partner_eik, partner_vat_number, partner_address, partner_city, partner_country, "
                                "partner_email, language) VALUES (?, 'Тест Трейд ООД', '175074752', 'BG175074752', "
                                "'ул. Шипка 6, София', '', 'Müller GmbH', 'HRB 12345', '', '', '', 'DE', '', 'bg')"),
                 {supply});
    }
    // The label of a document as the notes name it ("КИ 0000000211 от 05.04.2026").
    QString label(qint64 id) const
    {
        return db->scalar(QStringLiteral("SELECT type_code || ' ' || number FROM documents WHERE id = ?"), {id})
            .toString();
    }
    int documents() const { return count(QStringLiteral("SELECT COUNT(*) FROM documents")); }
    QString status(qint64 id) const
    {
        return db->scalar(QStringLiteral("SELECT status FROM documents WHERE id = ?"), {id}).toString();
    }
    QString deal(qint64 id) const
    {
        return db->scalar(QStringLiteral("SELECT group_concat(deal_code) FROM vat_entries WHERE document_id = ?"), {id})
            .toString();
    }
    // The VIES rows of the month of 2026 as "key goods triangular services".
    QStringList vies(int month = 3) const
    {
        QStringList rows;
        for (const ViesRow &r : VatService{d(), User}.vies(2026, month))
            rows << QStringLiteral("%1 %2 %3 %4").arg(r.partnerTaxId, r.goods.toPlainString(),
                                                      r.triangular.toPlainString(), r.services.toPlainString());
        return rows;
    }
};

} // namespace

class TestViesBuyer : public QObject {
    Q_OBJECT

private slots:
    void issued_data();
    void issued();
    void draftPostedOnceTheNumberIsThere();
    void notesOfAnEarlierSupply();
    void reclassified();
    void viesFile_data();
    void viesFile();
    void reversalOfAnEarlierMonth_data();
    void reversalOfAnEarlierMonth();
    void stornoOfAnEarlierCreditNote();
};

// A supply of the VIES declaration is issued only to a buyer with the VAT number of another member state: saved
// as issued otherwise, it is refused and leaves nothing behind.
void TestViesBuyer::issued_data()
{
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("vatNumber");
    QTest::addColumn<QString>("deal"); // empty: the default deal
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("vies");

    const QString name = QStringLiteral("Клиент");
    QTest::newRow("0 % to Germany, no VAT number: ВОД by default")
        << "DE" << QString() << QString() << buyerRefusal(QStringLiteral("ВОД"), name, NoVatNumber) << QString();
    QTest::newRow("ВОД by hand to a Bulgarian number")
        << "BG" << "BG175074752" << "ВОД"
        << buyerRefusal(QStringLiteral("ВОД"), name,
                        QStringLiteral("е с ДДС номер BG175074752, който не е от друга държава членка"))
        << QString();
    QTest::newRow("У21 by hand to a Bulgarian number")
        << "BG" << "BG175074752" << "У21"
        << buyerRefusal(QStringLiteral("У21"), name,
                        QStringLiteral("е с ДДС номер BG175074752, който не е от друга държава членка"))
        << QString();
    QTest::newRow("ТРИ to a Greek number under GR")
        << "GR" << "GR094259216" << "ТРИ"
        << buyerRefusal(QStringLiteral("ТРИ"), name,
                        QStringLiteral("е с ДДС номер GR094259216, който не е от друга държава членка"))
        << QString();
    QTest::newRow("У21 to a non-member with a number")
        << "CH" << "CHE123456789" << "У21"
        << buyerRefusal(QStringLiteral("У21"), name,
                        QStringLiteral("е с ДДС номер CHE123456789, който не е от друга държава членка"))
        << QString();
    // 5 000,00 of goods, of a triangular operation and of services under the buyer's number.
    QTest::newRow("ВОД by default to a German number")
        << "DE" << "DE123456789" << QString() << QString() << "DE123456789 5000.00 0.00 0.00";
    QTest::newRow("ТРИ to a Greek number under EL")
        << "GR" << "EL094259216" << "ТРИ" << QString() << "EL094259216 0.00 5000.00 0.00";
    QTest::newRow("У21 to an Austrian number")
        << "AT" << "ATU12345678" << "У21" << QString() << "ATU12345678 0.00 0.00 5000.00";
    QTest::newRow("ВОД to a Northern Ireland number")
        << "GB" << "XI123456789" << "ВОД" << QString() << "XI123456789 5000.00 0.00 0.00";
    QTest::newRow("ТРИ to a Northern Ireland number")
        << "GB" << "XI123456789" << "ТРИ" << QString() << "XI123456789 0.00 5000.00 0.00";
    QTest::newRow("У21 to a Northern Ireland number")
        << "GB" << "XI123456789" << "У21"
        << QStringLiteral("Сделката „У21“ не е за клиента „Клиент“ с ДДС номер XI123456789 от Северна Ирландия. "
                          "Услугите за Северна Ирландия са извън VIES: за тях е сделката „Д69“ (доставка с място на "
                          "изпълнение извън страната, клетка 23).")
        << QString();
    QTest::newRow("ВОД to a German number a digit short")
        << "DE" << "DE12345678" << QString()
        << QStringLiteral("Сделката „ВОД“ изисква ДДС номер на клиента от друга държава членка. Номерът на "
                          "контрагента „Клиент“ DE12345678 не е във формата на ДДС номерата на Германия. Въведете "
                          "верния в „Номенклатури › Контрагенти“ или изберете друг вид сделка.")
        << QString();
    QTest::newRow("export to a non-member without a number")
        << "CH" << QString() << "ИЗН" << QString() << QString();
}

void TestViesBuyer::issued()
{
    QFETCH(QString, country);
    QFETCH(QString, vatNumber);
    QFETCH(QString, deal);
    QFETCH(QString, refusal);
    QFETCH(QString, vies);
    ViesBooks b;
    const qint64 client = b.partnerOf(QStringLiteral("Клиент"), country, vatNumber);
    const int documents = b.documents();
    const SavedDocument saved = b.service().save(ViesBooks::sale(client, 500'000, deal, QDate(2026, 3, 12)), true);
    QCOMPARE(saved.error, refusal);
    if (!refusal.isEmpty()) {
        QCOMPARE(b.documents(), documents);
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM vat_entries")), 0);
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM entries")), 0);
    } else {
        QCOMPARE(b.status(saved.id), QStringLiteral("posted"));
    }
    QCOMPARE(b.vies(), vies.isEmpty() ? QStringList() : QStringList{vies});
}

// A draft is refused at posting until the buyer's card has the number, and is then declared under it.
void TestViesBuyer::draftPostedOnceTheNumberIsThere()
{
    ViesBooks b;
    const SavedDocument draft = b.service().save(ViesBooks::sale(b.mueller, 500'000, {}, QDate(2026, 3, 12)), false);
    QCOMPARE(draft.error, QString());
    QCOMPARE(b.service().post(draft.id).error, buyerRefusal(QStringLiteral("ВОД"), QStringLiteral("Müller GmbH"),
                                                            NoVatNumber));
    QCOMPARE(b.status(draft.id), QStringLiteral("draft"));
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT COALESCE(number, '') FROM documents WHERE id = ?"), {draft.id})
                 .toString(),
             QString());

    b.db->exec(QStringLiteral("UPDATE partners SET vat_number = 'DE811220642' WHERE id = ?"), {b.mueller});
    QCOMPARE(b.service().post(draft.id).error, QString());
    // The card's number is the document's as issued: taken away after, it stays the declared one.
    b.db->exec(QStringLiteral("UPDATE partners SET vat_number = NULL WHERE id = ?"), {b.mueller});
    QCOMPARE(b.vies(), QStringList{QStringLiteral("DE811220642 5000.00 0.00 0.00")});
}

// A supply posted before buyers were checked can still be taken back, by a storno or a credit note, but not be
// added to by a debit note. A credit note of a supply declared under the buyer's number needs that number still.
void TestViesBuyer::notesOfAnEarlierSupply()
{
    ViesBooks b;
    const qint64 supply = b.postedEarlier(b.mueller, 500'000, QStringLiteral("ВОД"), QDate(2026, 3, 12),
                                          QStringLiteral("0000000210"));
    DocumentService s = b.service();
    const QString refusal = buyerRefusal(QStringLiteral("ВОД"), QStringLiteral("Müller GmbH"), NoVatNumber);
    const QList<DocLine> thousand = {goodsLine(QStringLiteral("Отстъпка"), 1'000'000, 1'000'000'000, 0)};
    const int documents = b.documents();
    QCOMPARE(s.debitNoteLines(supply, QDate(2026, 3, 16), thousand, QStringLiteral("доплащане")).error, refusal);
    QCOMPARE(b.documents(), documents);
    const OpResult credit = s.creditNoteLines(supply, QDate(2026, 3, 16), thousand, QStringLiteral("отстъпка"));
    QCOMPARE(credit.error, QString());
    QCOMPARE(b.deal(credit.id), QStringLiteral("ВОД"));
    QCOMPARE(s.storno(credit.id, QDate(2026, 3, 17)).error, QString());
    QCOMPARE(s.storno(supply, QDate(2026, 3, 18)).error, QString());
    // 5 000,00 − 1 000,00 + 1 000,00 − 5 000,00 under the register number: nothing left to declare.
    QCOMPARE(b.vies(), QStringList());

    // The whole credit note of a supply to the German number, whose card has lost it since.
    const SavedDocument good = s.save(ViesBooks::sale(b.german, 200'000, {}, QDate(2026, 3, 20)), true);
    QCOMPARE(good.error, QString());
    b.db->exec(QStringLiteral("UPDATE partners SET vat_number = NULL WHERE id = ?"), {b.german});
    QCOMPARE(s.creditNote(good.id, QDate(2026, 3, 21), QStringLiteral("върнати")).error,
             buyerRefusal(QStringLiteral("ВОД"), QStringLiteral("Гама"), NoVatNumber));
    b.db->exec(QStringLiteral("UPDATE partners SET vat_number = 'DE123456789' WHERE id = ?"), {b.german});
    QCOMPARE(s.creditNote(good.id, QDate(2026, 3, 21), QStringLiteral("върнати")).error, QString());
    QCOMPARE(b.vies(), QStringList());
}

// A posted sale is not turned into a VIES supply of a buyer without the number.
void TestViesBuyer::reclassified()
{
    ViesBooks b;
    const SavedDocument sale = b.service().save(ViesBooks::sale(b.mueller, 500'000, QStringLiteral("ИЗН"),
                                                                QDate(2026, 3, 12)),
                                                true);
    QCOMPARE(sale.error, QString());
    const VatService vat{b.d(), User};
    for (const char *code : {"ВОД", "ТРИ"})
        QCOMPARE(vat.reclassify(sale.id, QString::fromUtf8(code), User).error,
                 buyerRefusal(QString::fromUtf8(code), QStringLiteral("Müller GmbH"), NoVatNumber));
    QCOMPARE(b.deal(sale.id), QStringLiteral("ИЗН"));
    QCOMPARE(vat.reclassify(sale.id, QStringLiteral("Д69"), User).error, QString());
}

// The month's files are refused, naming the document, rather than declare in VIES a supply posted before buyers
// were checked under the buyer's register number, a Bulgarian number or none; once it is reversed in the month,
// they are written.
void TestViesBuyer::viesFile_data()
{
    QTest::addColumn<QString>("eik");
    QTest::addColumn<QString>("vatNumber");
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QString>("reason");
    const QString member = QStringLiteral("VIES декларацията иска ДДС номер на клиента от друга държава членка.");
    QTest::newRow("register number") << "HRB 12345" << QString() << "под „HRB 12345“" << member;
    QTest::newRow("nothing") << QString() << QString() << "без идентификатор" << member;
    QTest::newRow("Bulgarian number") << "175074752" << "BG175074752" << "под „BG175074752“" << member;
    QTest::newRow("German number a digit short")
        << QString() << "DE12345678" << "под „DE12345678“"
        << "DE12345678 не е във формата на ДДС номерата на Германия.";
}

void TestViesBuyer::viesFile()
{
    QFETCH(QString, eik);
    QFETCH(QString, vatNumber);
    QFETCH(QString, declared);
    QFETCH(QString, reason);
    ViesBooks b;
    b.db->exec(QStringLiteral("UPDATE partners SET eik = NULLIF(?, ''), vat_number = NULLIF(?, '') WHERE id = ?"),
               {eik, vatNumber, b.mueller});
    // A supply to the German number in the month is declared either way.
    QCOMPARE(b.service().save(ViesBooks::sale(b.german, 100'000, {}, QDate(2026, 3, 5)), true).error, QString());
    const qint64 supply = b.postedEarlier(b.mueller, 500'000, QStringLiteral("ВОД"), QDate(2026, 3, 12),
                                          QStringLiteral("0000000210"));
    const VatService vat{b.d(), User};
    QTemporaryDir folder;
    QCOMPARE(writeNapFiles(vat, 2026, 3, folder.path()).error,
             QStringLiteral("Файловете за НАП не са създадени: в VIES.TXT документ ФА 0000000210 от 12.03.2026 на "
                            "„Müller GmbH“ би бил деклариран %1, а %2 Сторнирайте документа и го издайте с ДДС "
                            "номера на клиента или с друг вид сделка.")
                 .arg(declared, reason));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());

    QCOMPARE(b.service().storno(supply, QDate(2026, 3, 25)).error, QString());
    const NapExport written = writeNapFiles(vat, 2026, 3, folder.path());
    QCOMPARE(written.error, QString());
    QVERIFY(written.written.contains(QStringLiteral("VIES.TXT")));
    // 1 000,00 to the German number; the supply and its storno cancel.
    QCOMPARE(b.vies(), QStringList{QStringLiteral("DE123456789 1000.00 0.00 0.00")});
}

// A storno or credit note in April of a March supply posted without the buyer's VAT number takes back what VIES
// could not declare: April's files are written without it, and the notice says March's declaration is corrected.
void TestViesBuyer::reversalOfAnEarlierMonth_data()
{
    QTest::addColumn<bool>("credit");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("amount");
    // The whole 5 000,00 taken back, or 1 000,00 of it.
    QTest::newRow("storno") << false << "HRB 12345 -5000.00 0.00 0.00" << QStringLiteral("\u22125\u00A0000,00");
    QTest::newRow("credit note") << true << "HRB 12345 -1000.00 0.00 0.00" << QStringLiteral("\u22121\u00A0000,00");
}

void TestViesBuyer::reversalOfAnEarlierMonth()
{
    QFETCH(bool, credit);
    QFETCH(QString, row);
    QFETCH(QString, amount);
    ViesBooks b;
    const qint64 supply = b.postedEarlier(b.mueller, 500'000, QStringLiteral("ВОД"), QDate(2026, 3, 12),
                                          QStringLiteral("0000000210"));
    b.keptAsIssued(supply);
    DocumentService s = b.service();
    // A supply of April to the German number is declared as usual.
    QCOMPARE(s.save(ViesBooks::sale(b.german, 100'000, {}, QDate(2026, 4, 2)), true).error, QString());
    const OpResult back = credit
        ? s.creditNoteLines(supply, QDate(2026, 4, 5),
                            {goodsLine(QStringLiteral("Отстъпка"), 1'000'000, 1'000'000'000, 0)},
                            QStringLiteral("отстъпка"))
        : s.storno(supply, QDate(2026, 4, 5));
    QCOMPARE(back.error, QString());
    QCOMPARE(b.vies(4), (QStringList{QStringLiteral("DE123456789 1000.00 0.00 0.00"), row}));

    QTemporaryDir folder;
    const NapExport written = writeNapFiles(VatService{b.d(), User}, 2026, 4, folder.path());
    QCOMPARE(written.error, QString());
    QCOMPARE(written.written, (QStringList{QStringLiteral("DEKLAR.TXT"), QStringLiteral("PRODAGBI.TXT"),
                                           QStringLiteral("POKUPKI.TXT"), QStringLiteral("VIES.TXT")}));
    QFile vies(QDir(folder.path()).filePath(QStringLiteral("VIES.TXT")));
    QVERIFY(vies.open(QIODevice::ReadOnly));
    const QByteArray text = vies.readAll();
    QVERIFY(text.contains("DE123456789"));
    QVERIFY(!text.contains("HRB"));
    const QString label = b.db->scalar(QStringLiteral("SELECT type_code || ' ' || number || ' от 05.04.2026' FROM "
                                                      "documents WHERE id = ?"),
                                       {back.id})
                              .toString();
    QCOMPARE(written.notes,
             QStringList{QStringLiteral("Документ %1 на „Müller GmbH“ (%2 EUR под „HRB 12345“) не е включен във "
                                        "VIES.TXT: той връща доставка № 0000000210 от 12.03.2026, а VIES не декларира "
                                        "клиента под „HRB 12345“. Коригирайте VIES декларацията за 03.2026.")
                             .arg(label, amount)});

    // A supply of April posted the old way to the same register number is still refused, even where the row stays
    // below nothing (2 000,00 − 5 000,00 after the storno).
    b.postedEarlier(b.mueller, 200'000, QStringLiteral("ВОД"), QDate(2026, 4, 20), QStringLiteral("0000000220"));
    QCOMPARE(writeNapFiles(VatService{b.d(), User}, 2026, 4, folder.path()).error,
             QStringLiteral("Файловете за НАП не са създадени: в VIES.TXT документ ФА 0000000220 от 20.04.2026 на "
                            "„Müller GmbH“ би бил деклариран под „HRB 12345“, а VIES декларацията иска ДДС номер на "
                            "клиента от друга държава членка. Сторнирайте документа и го издайте с ДДС номера на "
                            "клиента или с друг вид сделка."));
}

// The storno in May of April's credit note of that March supply restores what the note took back: May's files are
// written without it, and the notice names March's declaration, that of the supply, as the one to correct.
void TestViesBuyer::stornoOfAnEarlierCreditNote()
{
    ViesBooks b;
    const qint64 supply = b.postedEarlier(b.mueller, 500'000, QStringLiteral("ВОД"), QDate(2026, 3, 12),
                                          QStringLiteral("0000000210"));
    b.keptAsIssued(supply);
    DocumentService s = b.service();
    const OpResult credit = s.creditNoteLines(supply, QDate(2026, 4, 5),
                                              {goodsLine(QStringLiteral("Отстъпка"), 1'000'000, 1'000'000'000, 0)},
                                              QStringLiteral("отстъпка"));
    QCOMPARE(credit.error, QString());
    QCOMPARE(s.save(ViesBooks::sale(b.german, 100'000, {}, QDate(2026, 5, 2)), true).error, QString());
    const OpResult storno = s.storno(credit.id, QDate(2026, 5, 10));
    QCOMPARE(storno.error, QString());
    // +1 000,00 under the register number, beside 1 000,00 to the German number.
    QCOMPARE(b.vies(5), (QStringList{QStringLiteral("DE123456789 1000.00 0.00 0.00"),
                                     QStringLiteral("HRB 12345 1000.00 0.00 0.00")}));

    QTemporaryDir folder;
    const NapExport written = writeNapFiles(VatService{b.d(), User}, 2026, 5, folder.path());
    QCOMPARE(written.error, QString());
    QCOMPARE(written.written, (QStringList{QStringLiteral("DEKLAR.TXT"), QStringLiteral("PRODAGBI.TXT"),
                                           QStringLiteral("POKUPKI.TXT"), QStringLiteral("VIES.TXT")}));
    QFile vies(QDir(folder.path()).filePath(QStringLiteral("VIES.TXT")));
    QVERIFY(vies.open(QIODevice::ReadOnly));
    const QByteArray text = vies.readAll();
    QVERIFY(text.contains("DE123456789"));
    QVERIFY(!text.contains("HRB"));
    QCOMPARE(written.notes,
             QStringList{QStringLiteral("Документ %1 от 10.05.2026 на „Müller GmbH“ (1\u00A0000,00 EUR под "
                                        "„HRB 12345“) не е включен във VIES.TXT: той коригира доставка № 0000000210 "
                                        "от 12.03.2026, а VIES не декларира клиента под „HRB 12345“. Коригирайте VIES "
                                        "декларацията за 03.2026.")
                             .arg(b.label(storno.id))});
}

QTEST_GUILESS_MAIN(TestViesBuyer)
#include "tst_viesbuyer.moc"
