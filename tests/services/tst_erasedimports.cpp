// A partner whose data are erased here, named only in the texts of a bank statement (a counterparty, a remittance
// text) or of a supplier's e-invoice (its note, a line): the file is refused without naming her and nothing is
// written, so that the movements and the draft kept do not bring her name back. A live card of the name lets it in.

#include "einvoicedemo.h"
#include "ledgerfixture.h"
#include "supplierubl.h"

#include "core/access.h"
#include "services/bank.h"
#include "services/cashaccounts.h"
#include "services/einvoice.h"
#include "services/gdpr.h"
#include "services/partners.h"
#include "services/postingrules.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString Actor = QStringLiteral("Мария Иванова");
const QString OwnIban = QStringLiteral("BG80BNBG96611020345678");
const QString Ivan = QStringLiteral("Иван Петров Иванов");

// Erases the partner once a keeping period of a year has run out; the refusal, or empty.
QString erase(const Database &db, qint64 id)
{
    const GdprService gdpr{db, access::System};
    if (!gdpr.setKeepYears(1).ok())
        return QStringLiteral("no keeping period");
    db.damageCheck().waitForFinished();
    return gdpr.erase(QStringLiteral("partner-%1").arg(id), QDate(2027, 3, 21)).error;
}

// Иван Петров Иванов, ЕГН 7501020018, a supplier of the demo, erased; the refusal, or empty.
QString eraseIvan(const Demo &d)
{
    PartnerInput p;
    p.name = Ivan;
    p.eik = QStringLiteral("7501020018");
    p.country = QStringLiteral("BG");
    const qint64 ivan = PartnerService{*d.db, Chief}.save(p).id;
    return ivan > 0 ? erase(*d.db, ivan) : QStringLiteral("no card");
}

// The company Алфа ООД, its bank account on 503, and Иван Петров Иванов, ЕГН 7501020018, erased.
struct Statements : LedgerBooks {
    Statements()
    {
        PostingRuleService::insertDefaults(*db);
        db->exec(QStringLiteral("INSERT INTO company (id, name) VALUES (1, 'Алфа ООД')"));
        CashAccount a;
        a.kind = QStringLiteral("bank");
        a.name = QStringLiteral("Основна сметка");
        a.accountCode = QStringLiteral("503");
        a.iban = OwnIban;
        a.isDefault = true;
        if (const OpResult r = CashAccountService{d(), Actor}.save(a); !r.ok())
            qFatal("%s", qPrintable(r.error));
        if (const QString e = erase(*db, partner(Ivan, QStringLiteral("7501020018"))); !e.isEmpty())
            qFatal("%s", qPrintable(e));
    }
};

// An MT940 statement of 20.03.2026: one credit of 120,00 whose :86: is `text`, after a credit of 5,00 of the bank's.
QByteArray mt940(const QString &text)
{
    return ":20:STMT\n:25:" + OwnIban.toLatin1()
           + "\n:28C:7/1\n:60F:C260319EUR0,00\n"
             ":61:2603200320C5,00NTRFNONREF\n:86:Лихва\n"
             ":61:2603200320C120,00NTRFNONREF\n:86:"
           + text.toUtf8() + "\n:62F:C260320EUR125,00\n";
}

// A camt.053 statement of 20.03.2026 of one credit of 120,00 from the payer, with its remittance text.
QByteArray camt(const QString &payer, const QString &text)
{
    return "<?xml version=\"1.0\"?><Document><BkToCstmrStmt><Stmt><Id>C-9</Id><CreDtTm>2026-03-20T18:00:00</CreDtTm>"
           "<Acct><Id><IBAN>" + OwnIban.toLatin1() + "</IBAN></Id><Ccy>EUR</Ccy></Acct><Ntry><Amt Ccy=\"EUR\">120.00"
           "</Amt><CdtDbtInd>CRDT</CdtDbtInd><BookgDt><Dt>2026-03-20</Dt></BookgDt><NtryDtls><TxDtls><RltdPties><Dbtr>"
           "<Nm>" + payer.toUtf8() + "</Nm></Dbtr></RltdPties><RmtInf><Ustrd>" + text.toUtf8()
           + "</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry></Stmt></BkToCstmrStmt></Document>";
}

} // namespace

class TestErasedImports : public QObject {
    Q_OBJECT

private slots:
    void statementTexts_data();
    void statementTexts();
    void invoiceTexts_data();
    void invoiceTexts();
    void statementLiveNames_data();
    void statementLiveNames();
    void liveNamesStamp_data();
    void liveNamesStamp();
    void invoiceFileTexts_data();
    void invoiceFileTexts();
};

void TestErasedImports::statementTexts_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("namesake"); // a live card of her name, of an ЕГН of its own
    QTest::addColumn<QString>("error");
    const QString tail = QStringLiteral(" назовава лице с данни, заличени в тази фирма: извлечението не може да бъде "
                                        "внесено.");
    const QString byName = QStringLiteral("Движение 2: името на контрагента") + tail;
    const QString inText = QStringLiteral("Движение 2: основанието") + tail;
    const auto csv = [](const QString &name, const QString &details) {
        return LedgerBooks::statementCsv({{500, QStringLiteral("Банка"), QString(), QStringLiteral("лихва")},
                                          {12000, name, QString(), details}});
    };
    QTest::newRow("CSV, her as the payer") << csv(Ivan, QStringLiteral("ф-ра 12")) << false << byName;
    QTest::newRow("CSV, her in other case and spacing")
        << csv(QStringLiteral("ИВАН  петров Иванов"), QStringLiteral("ф-ра 12")) << false << byName;
    QTest::newRow("CSV, her in the text") << csv(QStringLiteral("Бета АД"), QStringLiteral("за „Иван Петров Иванов“"))
                                          << false << inText;
    QTest::newRow("MT940, her as the payer") << mt940(QStringLiteral("?20ф-ра 12?32Иван Петров Иванов")) << false
                                             << byName;
    QTest::newRow("MT940, her in a free :86:") << mt940(QStringLiteral("Вноска от Иван Петров Иванов")) << false
                                               << inText;
    QTest::newRow("camt.053, her as the payer") << camt(Ivan, QStringLiteral("ф-ра 12")) << false
                                                << QStringLiteral("Движение 1: името на контрагента") + tail;
    QTest::newRow("camt.053, her in Ustrd") << camt(QStringLiteral("Бета АД"), QStringLiteral("ф-ра на Иван Петров Иванов"))
                                            << false << QStringLiteral("Движение 1: основанието") + tail;
    QTest::newRow("a live namesake pays") << csv(Ivan, QStringLiteral("ф-ра 12 Иван Петров Иванов")) << true
                                          << QString();
    QTest::newRow("a one-word name and another's") << csv(QStringLiteral("Иванов"), QStringLiteral("за Иван Колев"))
                                                   << false << QString();
}

// A statement naming her is refused whole and leaves the file as it was; with a live card of the name it is the
// card's, and comes in with the text as the bank wrote it.
void TestErasedImports::statementTexts()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, namesake);
    QFETCH(QString, error);
    Statements s;
    if (namesake)
        s.partner(Ivan, QStringLiteral("6507120007"));
    const QString before = snapshot(*s.db);
    const OpResult r = BankService{s.d(), Actor}.importStatement(file, QStringLiteral("март.txt"), 0);
    QCOMPARE(r.error, error);
    if (!error.isEmpty()) {
        QCOMPARE(snapshot(*s.db), before);
        return;
    }
    QCOMPARE(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM bank_statement_movements")).toInt(), 2);
}

void TestErasedImports::invoiceTexts_data()
{
    QTest::addColumn<QByteArray>("note");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("error");
    const QString tail = QStringLiteral(" назовава лице с данни, заличени в тази фирма: фактурата не може да бъде "
                                        "внесена.");
    QTest::newRow("her in the note") << QByteArray("<cbc:Note>Консултация за Иван Петров Иванов</cbc:Note>")
                                     << QByteArray("Консултация") << "Бележката на фактурата" + tail;
    QTest::newRow("her in a line") << QByteArray() << QByteArray("Обучение на „Иван Петров Иванов“")
                                   << "Ред 1: наименованието" + tail;
    QTest::newRow("other texts") << QByteArray("<cbc:Note>Консултация за Иван Колев</cbc:Note>")
                                 << QByteArray("Консултация") << QString();
}

// A company's invoice whose note or line names her: refused, no supplier card nor draft made. The file would stay
// whole with the draft, so its name cannot be left out of it.
void TestErasedImports::invoiceTexts()
{
    QFETCH(QByteArray, note);
    QFETCH(QByteArray, line);
    QFETCH(QString, error);
    Demo d;
    QCOMPARE(eraseIvan(d), QString());
    const QString before = snapshotBesideRefusals(*d.db);
    const QByteArray file = supplierFile(party("Нова ЕООД", "BG175074752", "BG", "175074752"),
                                         group("S", "20", "100.00", "20.00", "120.00"),
                                         invoiceLine("1", line, "1", "100.00", "100"), note);
    const EInvoiceImport r = d.einvoices().import(file, QStringLiteral("nova.xml"));
    QCOMPARE(r.error, error);
    if (!error.isEmpty()) {
        QCOMPARE(r.documentId, qint64(0));
        QCOMPARE(snapshotBesideRefusals(*d.db), before);
        return;
    }
    QVERIFY(r.documentId > 0);
}

void TestErasedImports::statementLiveNames_data()
{
    QTest::addColumn<QString>("live"); // what makes a name live, ?1 her name
    QTest::addColumn<QString>("payee");
    QTest::addColumn<QString>("error");
    const QString refused = QStringLiteral("Движение 2: името на контрагента назовава лице с данни, заличени в тази "
                                           "фирма: извлечението не може да бъде внесено.");
    const QString employee = QStringLiteral("INSERT INTO employees (name, hired_on, salary_cents, anonymised) "
                                            "VALUES (?1, '2025-01-01', 150000, %1)");
    QTest::newRow("the salary of a namesake employee") << employee.arg(0) << Ivan << QString();
    QTest::newRow("an erased employee's row shields nothing") << employee.arg(1) << Ivan << refused;
    QTest::newRow("a transfer to the company named after her")
        << "UPDATE company SET name = ?1 || ' ЕООД'" << Ivan + QStringLiteral(" ЕООД") << QString();
    QTest::newRow("a firm of her name that is not the company")
        << "UPDATE company SET name = 'Бета АД' WHERE ?1 <> ''" << Ivan + QStringLiteral(" ЕООД") << refused;
    QTest::newRow("the company's representative of her name") << "UPDATE company SET representative = ?1" << Ivan
                                                              << QString();
}

// Her name as that of a live employee, of the company itself or of its representative is theirs: the salary paid to a
// namesake and a transfer between the company's own accounts come in.
void TestErasedImports::statementLiveNames()
{
    QFETCH(QString, live);
    QFETCH(QString, payee);
    QFETCH(QString, error);
    Statements s;
    s.db->exec(live, {Ivan});
    const QByteArray file = LedgerBooks::statementCsv(
        {{500, QStringLiteral("Банка"), QString(), QStringLiteral("лихва")},
         {-150000, payee, QString(), QStringLiteral("Заплата 03.2026")}});
    const OpResult r = BankService{s.d(), Actor}.importStatement(file, QStringLiteral("март.txt"), 0);
    QCOMPARE(r.error, error);
    QCOMPARE(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM bank_statement_movements")).toInt(),
             error.isEmpty() ? 2 : 0);
}

void TestErasedImports::liveNamesStamp_data()
{
    QTest::addColumn<QString>("change"); // ?1 the live employee
    QTest::newRow("an employee hired") << "INSERT INTO employees (name, hired_on, salary_cents) SELECT "
                                          "'Петър Колев', '2026-01-01', 100000 WHERE ?1 > 0";
    QTest::newRow("an employee renamed") << "UPDATE employees SET name = 'Георги Петров' WHERE id = ?1";
    QTest::newRow("an employee erased") << "UPDATE employees SET name = 'Заличено лице', anonymised = 1 WHERE id = ?1";
    QTest::newRow("the company renamed") << "UPDATE company SET name = 'Алфа Нова ООД' WHERE ?1 > 0";
    QTest::newRow("the representative changed") << "UPDATE company SET representative = 'Петър Колев' WHERE ?1 > 0";
}

// The journal import's save holds its texts again when the stamp moved: a namesake employee renamed or erased, or
// the company renamed or given another representative, since the table was read moves it.
void TestErasedImports::liveNamesStamp()
{
    QFETCH(QString, change);
    Statements s;
    const qint64 employee = s.db->exec(QStringLiteral("INSERT INTO employees (name, hired_on, salary_cents) VALUES "
                                                      "(?, '2025-01-01', 150000)"),
                                       {Ivan})
                                .lastInsertId()
                                .toLongLong();
    const QString before = erasedNamesStamp(*s.db);
    s.db->exec(change, {employee});
    QVERIFY(erasedNamesStamp(*s.db) != before);
}

void TestErasedImports::invoiceFileTexts_data()
{
    QTest::addColumn<QByteArray>("supplier");
    QTest::addColumn<QByteArray>("extra"); // of the header
    QTest::addColumn<QByteArray>("lineNote");
    QTest::addColumn<QString>("employee"); // a live one's name
    QTest::addColumn<QString>("error");
    const QByteArray nova = party("Нова ЕООД", "BG175074752", "BG", "175074752");
    const QByteArray namesake = party("Иван Петров Иванов", "BG6507120007", "BG", "6507120007");
    const QByteArray contact = "<cac:Contact><cbc:Name>Иван Петров Иванов</cbc:Name></cac:Contact>";
    const auto in = [](const char *element) {
        return QStringLiteral("Текстът на елемента %1 във файла назовава лице с данни, заличени в тази фирма: "
                              "фактурата не може да бъде внесена.")
            .arg(QLatin1String(element));
    };
    QTest::newRow("a new namesake supplier's own name in its note")
        << namesake << QByteArray("<cbc:Note>Консултации – Иван Петров Иванов</cbc:Note>") << QByteArray()
        << QString() << QString();
    QTest::newRow("the buyer reference") << nova << QByteArray("<cbc:BuyerReference>Иван Петров Иванов</cbc:BuyerReference>")
                                         << QByteArray() << QString() << in("Invoice/cbc:BuyerReference");
    QTest::newRow("the payment terms")
        << nova << QByteArray("<cac:PaymentTerms><cbc:Note>Плаща Иван Петров Иванов</cbc:Note></cac:PaymentTerms>")
        << QByteArray() << QString() << in("cac:PaymentTerms/cbc:Note");
    QTest::newRow("a note past the reader's cap")
        << nova << "<cbc:Note>" + QByteArray(9990, 'x') + "</cbc:Note><cbc:Note>за Иван Петров Иванов</cbc:Note>"
        << QByteArray() << QString() << in("Invoice/cbc:Note");
    QTest::newRow("a line's note") << nova << QByteArray() << QByteArray("Изпълнител: Иван Петров Иванов") << QString()
                                   << in("cac:InvoiceLine/cbc:Note");
    QTest::newRow("the supplier's contact") << nova + contact << QByteArray() << QByteArray() << QString() << QString();
    QTest::newRow("the supplier's contact named in its note")
        << nova + contact << QByteArray("<cbc:Note>Обадете се на Иван Петров Иванов</cbc:Note>") << QByteArray()
        << QString() << QString();
    QTest::newRow("a contact of another party")
        << nova
        << "<cac:PayeeParty><cac:PartyName><cbc:Name>Бета АД</cbc:Name></cac:PartyName>" + contact + "</cac:PayeeParty>"
        << QByteArray() << QString() << in("cac:Contact/cbc:Name");
    QTest::newRow("a contact who is a live employee's namesake")
        << nova + contact << QByteArray() << QByteArray() << Ivan << QString();
    QTest::newRow("an embedded file is not read")
        << nova
        << QByteArray("<cac:AdditionalDocumentReference><cbc:ID>1</cbc:ID><cac:Attachment>"
                      "<cbc:EmbeddedDocumentBinaryObject mimeCode=\"text/plain\" filename=\"a.txt\">Иван Петров "
                      "Иванов</cbc:EmbeddedDocumentBinaryObject></cac:Attachment></cac:AdditionalDocumentReference>")
        << QByteArray() << QString() << QString();
}

// Every text of the kept file is held against her name, the binary objects it embeds aside; a namesake supplier's
// own name, the card the import makes for it, its contact person's and a live employee's name are theirs.
void TestErasedImports::invoiceFileTexts()
{
    QFETCH(QByteArray, supplier);
    QFETCH(QByteArray, extra);
    QFETCH(QByteArray, lineNote);
    QFETCH(QString, employee);
    QFETCH(QString, error);
    Demo d;
    QCOMPARE(eraseIvan(d), QString());
    if (!employee.isEmpty())
        d.db->exec(QStringLiteral("INSERT INTO employees (name, hired_on, salary_cents) VALUES (?, '2025-01-01', "
                                  "150000)"),
                   {employee});
    QByteArray line = invoiceLine("1", "Консултация", "1", "100.00", "100");
    if (!lineNote.isEmpty())
        line.replace("</cbc:ID>", "</cbc:ID><cbc:Note>" + lineNote + "</cbc:Note>");
    const QString before = snapshotBesideRefusals(*d.db);
    const QByteArray file = supplierFile(supplier, group("S", "20", "100.00", "20.00", "120.00"), line, extra);
    const EInvoiceImport r = d.einvoices().import(file, QStringLiteral("file.xml"));
    QCOMPARE(r.error, error);
    if (!error.isEmpty()) {
        QCOMPARE(r.documentId, qint64(0));
        QCOMPARE(snapshotBesideRefusals(*d.db), before);
        return;
    }
    QVERIFY(r.documentId > 0);
}

QTEST_GUILESS_MAIN(TestErasedImports)

#include "tst_erasedimports.moc"
