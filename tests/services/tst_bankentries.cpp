// What a statement's movements book beyond partners' invoices: the closing of a statement without balances, the
// program's payments to the budget it executes, and the bank's charges inside its entries.

#include "paymentfixture.h"

#include "services/documents.h"
#include "services/profittax.h"

#include <QTemporaryDir>

using namespace tuvel;
using tuvel::test::PaymentBooks;

namespace {

const QDate Execution(2026, 4, 10);

const QString TaxIban = QStringLiteral("BG88BNBG96618000195001");
const QString DooIban = QStringLiteral("BG97BNBG96618000112001");
const QString DeltaIban = QStringLiteral("BG44UNCR70001512345678");
const QString PayrollTax = QStringLiteral("Данък по чл. 42 ЗДДФЛ върху заплатите за м. 03.2026");

// The books of a budget payment's statement: the chart's liabilities, the supplier Делта ООД with its IBAN.
struct BudgetBooks : PaymentBooks {
    qint64 delta = 0;
    BudgetBooks()
    {
        for (const char *code : {"454", "461"})
            account(QString::fromLatin1(code), QStringLiteral("passive"), QStringLiteral("4"));
        delta = partner(QStringLiteral("Делта ООД"));
        db->exec(QStringLiteral("UPDATE partners SET iban = ? WHERE id = ?"), {DeltaIban, delta});
    }
    // The April statement of one payment of the cents (positive) to the payee.
    OpResult statement(const QString &day, qint64 cents, const QString &name, const QString &iban,
                       const QString &details, QStringList *notes = nullptr) const
    {
        const QString text = QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n%1;-%2;%3;%4;%5\n")
                                 .arg(day, Money{cents}.toPlainString(), name, iban, details);
        return bank().importStatement(text.toUtf8(), day + QStringLiteral(".csv"), 0, notes);
    }
    // The draft's lines: debit, credit, cents and note.
    QStringList lines(qint64 doc) const
    {
        QStringList out;
        QSqlQuery q = db->exec(QStringLiteral("SELECT debit_code || ' ' || credit_code || ' ' || amount_cents || ' ' || "
                                              "note FROM entries WHERE document_id = ? ORDER BY line_no"),
                               {doc});
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // The draft's line: debit, credit, cents, partner and note.
    QString lineOf(qint64 doc) const
    {
        QSqlQuery q = db->exec(QStringLiteral("SELECT debit_code || ' ' || credit_code || ' ' || amount_cents || ' ' || "
                                              "COALESCE(partner_id, 0) || ' ' || note FROM entries WHERE document_id = ?"),
                               {doc});
        return q.next() ? q.value(0).toString() : QString();
    }
};

} // namespace

class TestBankEntries : public QObject {
    Q_OBJECT

private slots:
    void closingOfAStatementWithoutBalances_data();
    void closingOfAStatementWithoutBalances();
    void budgetPaymentOnAStatement_data();
    void budgetPaymentOnAStatement();
    void budgetPaymentExecutedOnce();
    void taxOfABudgetPayment_data();
    void taxOfABudgetPayment();
    void budgetOrderExecutedTwice_data();
    void budgetOrderExecutedTwice();
    void budgetPaymentToTheNewestOrder();
    void budgetOrderNamedLaterInTheFile_data();
    void budgetOrderNamedLaterInTheFile();
    void budgetOrderHeldLosesATie();
    void camtChargesInsideAnEntry_data();
    void camtChargesInsideAnEntry();
};

// A statement without balances closes at the books of its day, the movements of earlier statements still in draft
// and its own: a payment booked by hand after the last statement is no difference.
void TestBankEntries::closingOfAStatementWithoutBalances_data()
{
    QTest::addColumn<bool>("postFirst");
    QTest::addColumn<qint64>("closing"); // of the second statement
    QTest::addColumn<qint64>("booked");  // on 31.03 before it is posted
    QTest::addColumn<qint64>("draft");
    // 9 500,00 + 500,00 = 10 000,00 posted; − 2 000,00 by hand = 8 000,00; + 500,00 = 8 500,00.
    QTest::newRow("posted before") << true << qint64(850000) << qint64(800000) << qint64(50000);
    // 9 500,00 − 2 000,00 = 7 500,00 in the books; + 500,00 in the first draft + 500,00 = 8 500,00, the first once.
    QTest::newRow("first still a draft") << false << qint64(850000) << qint64(750000) << qint64(100000);
}

void TestBankEntries::closingOfAStatementWithoutBalances()
{
    QFETCH(bool, postFirst);
    QFETCH(qint64, closing);
    QFETCH(qint64, booked);
    QFETCH(qint64, draft);
    PaymentBooks b;
    b.opening(QStringLiteral("503"), 2026, 0, 950000);
    const auto balance = [](const char *type, const char *amount, const char *day) {
        return QByteArray("<Bal><Tp><CdOrPrtry><Cd>") + type + "</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">" + amount
               + "</Amt><CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>" + day + "</Dt></Dt></Bal>";
    };
    const QByteArray first = "<?xml version=\"1.0\"?><Document><BkToCstmrStmt><Stmt><Id>M-1</Id><Acct><Id><IBAN>"
                             + PaymentBooks::OwnIban.toLatin1() + "</IBAN></Id><Ccy>EUR</Ccy></Acct>"
                             + balance("OPBD", "9500.00", "2026-03-01") + balance("CLBD", "10000.00", "2026-03-15")
                             + "<Ntry><Amt Ccy=\"EUR\">500.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><BookgDt><Dt>2026-03-10"
                               "</Dt></BookgDt><AddtlNtryInf>аванс</AddtlNtryInf></Ntry></Stmt></BkToCstmrStmt>"
                               "</Document>";
    const OpResult one = b.bank().importStatement(first, QStringLiteral("1-15.xml"), 0);
    QCOMPARE(one.error, QString());
    if (postFirst)
        b.post(one.id);
    // Paid on 17.03 and booked by hand.
    b.payment(QDate(2026, 3, 17), {PaymentBooks::line(QStringLiteral("401"), QStringLiteral("503"), 200000)}, {});
    const OpResult two = b.bank().importStatement(
        QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n31.03.2026;500.00;Делта;;аванс\n").toUtf8(),
        QStringLiteral("18-31.csv"), 0);
    QCOMPARE(two.error, QString());
    Reconciliation r = b.bank().reconcile(QStringLiteral("503"));
    QCOMPARE(r.fileName, QStringLiteral("18-31.csv"));
    QCOMPARE(r.closing, Money{closing});
    QCOMPARE(r.booked, Money{booked});
    QCOMPARE(r.draft, Money{draft});
    QCOMPARE(r.closing - r.booked - r.draft, Money{});
    if (!postFirst)
        b.post(one.id);
    b.post(two.id);
    r = b.bank().reconcile(QStringLiteral("503"));
    QCOMPARE(r.booked, Money{closing});
    QCOMPARE(r.draft, Money{});
}


// A payment to the budget that comes back on a statement pays the liability of the program's order it executes,
// never a supplier's invoice whose number its text holds; one that executes no order is left to the user, and an
// ordinary supplier's payment still pays the invoice it names.
void TestBankEntries::budgetPaymentOnAStatement_data()
{
    QTest::addColumn<QString>("code");   // of the order exported, none when empty
    QTest::addColumn<qint64>("ordered"); // cents
    QTest::addColumn<QString>("basis");
    QTest::addColumn<QString>("number"); // Делта's open invoice of 600,00
    QTest::addColumn<qint64>("cents");   // paid on the statement
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("iban");
    QTest::addColumn<QString>("details"); // "%1" stands for the order's end-to-end id
    QTest::addColumn<QString>("line");    // "%1" for the order's id, "%2" for Делта's
    QTest::addColumn<qint64>("settled");  // on Делта's invoice
    QTest::addColumn<bool>("unmatched");  // told as no order's

    QTest::newRow("income tax beside invoice 42")
        << "tax" << qint64(123400) << PayrollTax << "0000000042" << qint64(123400) << "НАП" << TaxIban << PayrollTax
        << "454 503 123400 0 Плащане към НАП: " + PayrollTax + " (TUVEL-BP-%1)" << qint64(0) << false;
    QTest::newRow("VAT beside invoice 3")
        << "tax" << qint64(50000) << "ДДС за 03.2026" << "0000000003" << qint64(50000) << "НАП" << TaxIban
        << "ДДС за 03.2026" << "4532 503 50000 0 Плащане към НАП: ДДС за 03.2026 (TUVEL-BP-%1)" << qint64(0) << false;
    QTest::newRow("contributions")
        << "doo" << qint64(25035) << "Вноски за ДОО върху заплатите за м. 03.2026" << "0000000003" << qint64(25035)
        << "НАП" << DooIban << "ДОО 03.2026 3"
        << "461 503 25035 0 Плащане към НАП: Вноски за ДОО върху заплатите за м. 03.2026 (TUVEL-BP-%1)" << qint64(0)
        << false;
    QTest::newRow("by its end-to-end id")
        << "tax" << qint64(123400) << PayrollTax << "0000000042" << qint64(123400) << "НАП" << "" << "%1 чл. 42"
        << "454 503 123400 0 Плащане към НАП: " + PayrollTax + " (TUVEL-BP-%1)" << qint64(0) << false;
    QTest::newRow("no IBAN on the statement")
        << "tax" << qint64(123400) << PayrollTax << "0000000042" << qint64(123400) << "НАП" << "" << PayrollTax
        << "454 503 123400 0 Плащане към НАП: " + PayrollTax + " (TUVEL-BP-%1)" << qint64(0) << false;
    QTest::newRow("no order of the program")
        << "" << qint64(0) << "" << "0000000042" << qint64(123400) << "НАП" << TaxIban << PayrollTax
        << "454 503 123400 0 Плащане към НАП без нареждане от програмата" << qint64(0) << true;
    QTest::newRow("another amount than the order's")
        << "tax" << qint64(123400) << PayrollTax << "0000000042" << qint64(120000) << "НАП" << TaxIban << PayrollTax
        << "454 503 120000 0 Плащане към НАП без нареждане от програмата" << qint64(0) << true;
    QTest::newRow("a supplier's invoice")
        << "tax" << qint64(123400) << PayrollTax << "0000000042" << qint64(60000) << "Делта ООД" << DeltaIban
        << "ф-ра 42" << "401 503 60000 %2 Плащане към Делта ООД по ф-ра 0000000042" << qint64(60000) << false;
}

void TestBankEntries::budgetPaymentOnAStatement()
{
    QFETCH(QString, code);
    QFETCH(qint64, ordered);
    QFETCH(QString, basis);
    QFETCH(QString, number);
    QFETCH(qint64, cents);
    QFETCH(QString, name);
    QFETCH(QString, iban);
    QFETCH(QString, details);
    QFETCH(QString, line);
    QFETCH(qint64, settled);
    QFETCH(bool, unmatched);
    BudgetBooks b;
    const qint64 bill = b.openItem(b.delta, QStringLiteral("401"), number, QStringLiteral("2026-03-10"),
                                   QStringLiteral("2026-04-10"), 60000);
    qint64 order = 0;
    if (!code.isEmpty()) {
        order = b.cash().orderBudgetPayment(code, Money{ordered}, basis).id;
        QVERIFY(order > 0);
        QTemporaryDir dir;
        QCOMPARE(b.bank().exportSepa(dir.filePath(QStringLiteral("sepa.xml")), Execution, 0).error, QString());
    }
    QStringList notes;
    const OpResult r = b.statement(QStringLiteral("15.04.2026"), cents, name, iban,
                                   details.contains(QLatin1String("%1"))
                                       ? details.arg(QStringLiteral("TUVEL-BP-%1").arg(order))
                                       : details,
                                   &notes);
    QCOMPARE(r.error, QString());
    QCOMPARE(b.lineOf(r.id), QString(line).replace(QLatin1String("%1"), QString::number(order))
                                  .replace(QLatin1String("%2"), QString::number(b.delta)));
    QCOMPARE(b.count(QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM settlements WHERE open_item_id = ?"),
                     {bill}),
             settled);
    const QString told = QStringLiteral("Движение 1 за %1 EUR към сметка на бюджета BG88 BNBG 9661 8000 1950 01 не "
                                        "съответства на плащане към бюджета, изпратено от програмата: записано е по "
                                        "сметка 454 — проверете я.")
                             .arg(Money{cents}.toString());
    QCOMPARE(notes.filter(QStringLiteral("Движение")), unmatched ? QStringList{told} : QStringList());
}

// A budget payment is executed by one statement's line: a second payment of the same figures matches no order, and
// the storno of the statement gives the order back to the next one.
void TestBankEntries::budgetPaymentExecutedOnce()
{
    BudgetBooks b;
    const qint64 order = b.cash().orderBudgetPayment(QStringLiteral("tax"), Money{123400}, PayrollTax).id;
    QTemporaryDir dir;
    QCOMPARE(b.bank().exportSepa(dir.filePath(QStringLiteral("sepa.xml")), Execution, 0).error, QString());
    const QString paid = QStringLiteral("454 503 123400 0 Плащане към НАП: %1 (TUVEL-BP-%2)").arg(PayrollTax).arg(order);
    const OpResult first = b.statement(QStringLiteral("15.04.2026"), 123400, QStringLiteral("НАП"), TaxIban, PayrollTax);
    QCOMPARE(first.error, QString());
    QCOMPARE(b.lineOf(first.id), paid);
    b.post(first.id);
    const OpResult again = b.statement(QStringLiteral("16.04.2026"), 123400, QStringLiteral("НАП"), TaxIban, PayrollTax);
    QCOMPARE(again.error, QString());
    QCOMPARE(b.lineOf(again.id), QStringLiteral("454 503 123400 0 Плащане към НАП без нареждане от програмата"));
    QVERIFY(DocumentService(b.d(), PaymentBooks::Actor, PostingAccounts{}).deleteDraft(again.id).ok());
    QCOMPARE(DocumentService(b.d(), PaymentBooks::Actor, PostingAccounts{}).storno(first.id, QDate(2026, 4, 20)).error,
             QString());
    // A camt.053 that names the payment by the end-to-end id the file gave it alone.
    const QByteArray camt = "<?xml version=\"1.0\"?><Document><BkToCstmrStmt><Stmt><Id>A-21</Id><Acct><Id><IBAN>"
                            + PaymentBooks::OwnIban.toLatin1()
                            + "</IBAN></Id><Ccy>EUR</Ccy></Acct><Ntry><Amt Ccy=\"EUR\">1234.00</Amt><CdtDbtInd>DBIT"
                              "</CdtDbtInd><BookgDt><Dt>2026-04-21</Dt></BookgDt><NtryDtls><TxDtls><Refs><EndToEndId>"
                            + QStringLiteral("TUVEL-BP-%1").arg(order).toLatin1()
                            + "</EndToEndId></Refs><RmtInf><Ustrd>чл. 42</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>"
                              "</Stmt></BkToCstmrStmt></Document>";
    const OpResult next = b.bank().importStatement(camt, QStringLiteral("21.xml"), 0);
    QCOMPARE(next.error, QString());
    QCOMPARE(b.lineOf(next.id), paid);
}

// The tax a payment to the budget pays, read from its order's basis, else from the movement's own text: VAT on 4532,
// the corporate tax and the tax on expenses on the payables their last accruals chose (4541 without one), the tax of
// individuals' income on 454. A payment whose tax neither names stays on 454 and is told, and pays no supplier's
// invoice its text seems to name. Each is 2 400,00 to the agency's tax account.
void TestBankEntries::taxOfABudgetPayment_data()
{
    QTest::addColumn<QString>("basis"); // of the order exported, none when empty
    QTest::addColumn<qint64>("cents");  // paid on the statement; the order is of 2 400,00
    QTest::addColumn<QString>("details"); // "%1" stands for the order's end-to-end id
    QTest::addColumn<bool>("accrued");    // the 2025 accruals of the corporate tax (on 4549) and on expenses (4548)
    QTest::addColumn<QString>("line");    // "%1" for the order's id
    QTest::addColumn<QString>("told");    // "%1" for the order's id; empty for none

    const QString unmatched = QStringLiteral("Движение 1 за 2\u00A0400,00 EUR към сметка на бюджета BG88 BNBG 9661 8000 1950 "
                                             "01 не съответства на плащане към бюджета, изпратено от програмата: "
                                             "записано е по сметка %1 — проверете я.");
    const QString vat = QStringLiteral("Данък добавена стойност за 03.2026");
    QTest::newRow("VAT in words") << vat << qint64(240000) << vat << false
                                  << "4532 503 240000 Плащане към НАП: " + vat + " (TUVEL-BP-%1)" << QString();
    QTest::newRow("VAT inside the basis")
        << "Плащане ДДС м.03.2026" << qint64(240000) << "Плащане ДДС м.03.2026" << false
        << "4532 503 240000 Плащане към НАП: Плащане ДДС м.03.2026 (TUVEL-BP-%1)" << QString();
    QTest::newRow("VAT from e-banking") << "" << qint64(240000) << "ддс за 03.2026" << false
                                        << "4532 503 240000 Плащане към НАП без нареждане от програмата"
                                        << unmatched.arg(QStringLiteral("4532"));
    QTest::newRow("basis silent, the line says VAT")
        << "Плащане м.03.2026" << qint64(240000) << "ДДС Плащане м.03.2026" << false
        << "4532 503 240000 Плащане към НАП: Плащане м.03.2026 (TUVEL-BP-%1)" << QString();
    QTest::newRow("corporate tax to its chosen payable")
        << "Корпоративен данък за 2025 г." << qint64(240000) << "Корпоративен данък за 2025 г." << true
        << "4549 503 240000 Плащане към НАП: Корпоративен данък за 2025 г. (TUVEL-BP-%1)" << QString();
    QTest::newRow("corporate tax never accrued")
        << "Корпоративен данък за 2025 г." << qint64(240000) << "Корпоративен данък за 2025 г." << false
        << "4541 503 240000 Плащане към НАП: Корпоративен данък за 2025 г. (TUVEL-BP-%1)" << QString();
    QTest::newRow("corporate tax from e-banking")
        << "" << qint64(240000) << "годишен КОРПОРАТИВЕН данък 2025" << true
        << "4549 503 240000 Плащане към НАП без нареждане от програмата" << unmatched.arg(QStringLiteral("4549"));
    QTest::newRow("the law named") << "" << qint64(240000) << "Данък по ЗКПО 2025" << true
                                   << "4549 503 240000 Плащане към НАП без нареждане от програмата"
                                   << unmatched.arg(QStringLiteral("4549"));
    QTest::newRow("tax on expenses")
        << "Данък върху разходите за 2025 г." << qint64(240000) << "Данък върху разходите за 2025 г." << true
        << "4548 503 240000 Плащане към НАП: Данък върху разходите за 2025 г. (TUVEL-BP-%1)" << QString();
    // The ДДФЛ order of the same amount and month is not what a line naming VAT pays.
    QTest::newRow("VAT beside an income tax order of the month")
        << "Данък по чл. 42 ЗДДФЛ върху заплатите за м. 03.2026" << qint64(240000) << "ддс за 03.2026" << false
        << "4532 503 240000 Плащане към НАП без нареждане от програмата" << unmatched.arg(QStringLiteral("4532"));
    QTest::newRow("income tax from e-banking")
        << "" << qint64(240000) << "данък по чл. 42 за 03.2026" << false
        << "454 503 240000 Плащане към НАП без нареждане от програмата" << unmatched.arg(QStringLiteral("454"));
    // Named by its end-to-end id but of 2 000,00: the order's tax, and the order waits for its own payment.
    QTest::newRow("named with another amount")
        << "ДДС за 03.2026" << qint64(200000) << "%1" << false << "4532 503 200000 Плащане към НАП: ДДС за 03.2026"
        << "Движение 1 за 2\u00A0000,00 EUR назовава плащането към бюджета „ДДС за 03.2026“ (TUVEL-BP-%1) за 2\u00A0400,00 "
           "EUR, но сумата му е друга: записано е по сметка 4532 — проверете го при банката.";
    const QString unnamed = QStringLiteral(
        "Движение 1 за 2\u00A0400,00 EUR към сметка на бюджета BG88 BNBG 9661 8000 1950 01 не съответства на плащане "
        "към бюджета, изпратено от програмата, и основанието му не назовава данъка: записано е по сметка 454 — "
        "проверете кой данък плаща и сметката.");
    // Interest is an expense and a tax withheld at source has its own payable: neither pays the tax it names.
    QTest::newRow("interest on VAT") << "" << qint64(240000) << "Лихва за просрочен ДДС 02.2026" << false
                                     << "454 503 240000 Плащане към НАП без нареждане от програмата" << unnamed;
    const QString withheld = QStringLiteral("Данък при източника по чл. 194 ЗКПО 1 тр. 2027");
    const QString unknown = QStringLiteral("Движение 1 за 2\u00A0400,00 EUR изпълнява плащането към бюджета „%1“ "
                                           "(TUVEL-BP-%2), чието задължение програмата не познава: записано е по "
                                           "сметка 454 — проверете я.");
    QTest::newRow("tax withheld at source")
        << withheld << qint64(240000) << withheld << true
        << "454 503 240000 Плащане към НАП: " + withheld + " (TUVEL-BP-%1)" << unknown.arg(withheld, QStringLiteral("%1"));
    const QString expenses = QStringLiteral("Данък върху разходите за 2026 г.");
    QTest::newRow("tax on expenses never accrued")
        << expenses << qint64(240000) << expenses << false
        << "454 503 240000 Плащане към НАП: " + expenses + " (TUVEL-BP-%1)" << unknown.arg(expenses, QStringLiteral("%1"));
    QTest::newRow("no tax named")
        << "" << qint64(240000) << "Плащане по акт 123" << false
        << "454 503 240000 Плащане към НАП без нареждане от програмата"
        << "Движение 1 за 2\u00A0400,00 EUR към сметка на бюджета BG88 BNBG 9661 8000 1950 01 не съответства на плащане "
           "към бюджета, изпратено от програмата, и основанието му не назовава данъка: записано е по сметка 454 — "
           "проверете кой данък плаща и сметката.";
}

void TestBankEntries::taxOfABudgetPayment()
{
    QFETCH(QString, basis);
    QFETCH(qint64, cents);
    QFETCH(QString, details);
    QFETCH(bool, accrued);
    QFETCH(QString, line);
    QFETCH(QString, told);
    BudgetBooks b;
    for (const char *code : {"4541", "4548", "4549"})
        b.account(QString::fromLatin1(code), QStringLiteral("passive"), QStringLiteral("4"));
    for (const char *code : {"609", "691"})
        b.account(QString::fromLatin1(code), QStringLiteral("expense"), QStringLiteral("6"));
    const qint64 bill = b.openItem(b.delta, QStringLiteral("401"), QStringLiteral("0000000123"),
                                   QStringLiteral("2026-03-10"), QStringLiteral("2026-04-10"), 240000);
    if (accrued) {
        EntryLine profit = PaymentBooks::line(QStringLiteral("691"), QStringLiteral("4549"), 250000);
        profit.note = ProfitTaxService::accruedNote();
        const qint64 one = b.document(QDate(2025, 12, 31), {profit}, 0, false);
        b.db->exec(QStringLiteral("UPDATE documents SET basis = 'Корпоративен данък за 2025 г.: 10 % върху данъчна "
                                  "печалба 25 000,00' WHERE id = ?"),
                   {one});
        b.post(one);
        const qint64 two = b.document(QDate(2025, 12, 31),
                                      {PaymentBooks::line(QStringLiteral("609"), QStringLiteral("4548"), 30000)}, 0, false);
        b.db->exec(QStringLiteral("UPDATE documents SET basis = 'Данък върху разходите за 2025 г.' WHERE id = ?"), {two});
        b.post(two);
    }
    qint64 order = 0;
    if (!basis.isEmpty()) {
        order = b.cash().orderBudgetPayment(QStringLiteral("tax"), Money{240000}, basis).id;
        QVERIFY(order > 0);
        QTemporaryDir dir;
        QCOMPARE(b.bank().exportSepa(dir.filePath(QStringLiteral("sepa.xml")), Execution, 0).error, QString());
    }
    const QString id = QStringLiteral("TUVEL-BP-%1").arg(order);
    QStringList notes;
    const OpResult r = b.statement(QStringLiteral("15.04.2026"), cents, QStringLiteral("НАП"), TaxIban,
                                   QString(details).replace(QLatin1String("%1"), id), &notes);
    QCOMPARE(r.error, QString());
    QCOMPARE(b.lines(r.id), QStringList{QString(line).replace(QLatin1String("%1"), QString::number(order))});
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM settlements WHERE open_item_id = ?"), {bill}), 0);
    QCOMPARE(notes.filter(QStringLiteral("Движение")),
             told.isEmpty() ? QStringList() : QStringList{QString(told).replace(QLatin1String("%1"), QString::number(order))});
}

// A budget payment the bank executed twice (its file run again) is the same order both times: the second line books
// what the first did, is told, and takes no other order of the same figures, which waits for its own payment.
void TestBankEntries::budgetOrderExecutedTwice_data()
{
    QTest::addColumn<bool>("oneFile"); // both lines in one statement, else the first posted in an earlier one
    QTest::newRow("in one file") << true;
    QTest::newRow("in a later file") << false;
}

void TestBankEntries::budgetOrderExecutedTwice()
{
    QFETCH(bool, oneFile);
    BudgetBooks b;
    const qint64 march = b.cash().orderBudgetPayment(QStringLiteral("tax"), Money{50000}, QStringLiteral("ДДС за 03.2026")).id;
    const qint64 february =
        b.cash().orderBudgetPayment(QStringLiteral("tax"), Money{50000}, QStringLiteral("ДДС за 02.2026")).id;
    QTemporaryDir dir;
    QCOMPARE(b.bank().exportSepa(dir.filePath(QStringLiteral("sepa.xml")), Execution, 0).error, QString());
    const QString id = QStringLiteral("TUVEL-BP-%1").arg(march);
    const auto camt = [&](const char *day, int entries) {
        QByteArray out = QByteArray("<?xml version=\"1.0\"?><Document><BkToCstmrStmt><Stmt><Id>B-") + day
                         + "</Id><Acct><Id><IBAN>" + PaymentBooks::OwnIban.toLatin1() + "</IBAN></Id><Ccy>EUR</Ccy></Acct>";
        for (int i = 0; i < entries; ++i)
            out += "<Ntry><Amt Ccy=\"EUR\">500.00</Amt><CdtDbtInd>DBIT</CdtDbtInd><BookgDt><Dt>2026-04-" + QByteArray(day)
                   + "</Dt></BookgDt><NtryDtls><TxDtls><Refs><EndToEndId>" + id.toLatin1()
                   + "</EndToEndId></Refs><RltdPties><CdtrAcct><Id><IBAN>" + TaxIban.toLatin1()
                   + "</IBAN></Id></CdtrAcct></RltdPties><RmtInf><Ustrd>ДДС</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>";
        return out + "</Stmt></BkToCstmrStmt></Document>";
    };
    const QString paid = QStringLiteral("4532 503 50000 Плащане към НАП: ДДС за 03.2026 (%1)").arg(id);
    QStringList notes;
    OpResult r;
    if (oneFile) {
        r = b.bank().importStatement(camt("15", 2), QStringLiteral("15.xml"), 0, &notes);
        QCOMPARE(r.error, QString());
        QCOMPARE(b.lines(r.id), (QStringList{paid, paid}));
    } else {
        const OpResult first = b.bank().importStatement(camt("15", 1), QStringLiteral("15.xml"), 0, &notes);
        QCOMPARE(first.error, QString());
        QCOMPARE(b.lines(first.id), QStringList{paid});
        b.post(first.id);
        notes.clear();
        r = b.bank().importStatement(camt("16", 1), QStringLiteral("16.xml"), 0, &notes);
        QCOMPARE(r.error, QString());
        QCOMPARE(b.lines(r.id), QStringList{paid});
    }
    const QString no = oneFile ? QStringLiteral("2") : QStringLiteral("1");
    QCOMPARE(notes.filter(QStringLiteral("Движение")),
             QStringList{QStringLiteral("Движение %1 за 500,00 EUR е записано по сметка 4532 като плащането към "
                                        "бюджета „%2“ (ДДС за 03.2026), което вече е изпълнено: „%2“ е платено "
                                        "повторно — проверете при банката.")
                             .arg(no, id)});
    b.post(r.id);
    // February's order still waits for its payment.
    const OpResult next = b.statement(QStringLiteral("20.04.2026"), 50000, QStringLiteral("НАП"), TaxIban,
                                      QStringLiteral("ДДС за 02.2026"));
    QCOMPARE(next.error, QString());
    QCOMPARE(b.lines(next.id),
             QStringList{QStringLiteral("4532 503 50000 Плащане към НАП: ДДС за 02.2026 (TUVEL-BP-%1)").arg(february)});
}

// A payment of an order's budget account and amount whose text names neither its basis nor its period executes the
// newest such order: an older one may have been paid before its payments were marked.
void TestBankEntries::budgetPaymentToTheNewestOrder()
{
    BudgetBooks b;
    QTemporaryDir dir;
    b.cash().orderBudgetPayment(QStringLiteral("tax"), Money{50000}, QStringLiteral("ДДС за 02.2026"));
    QCOMPARE(b.bank().exportSepa(dir.filePath(QStringLiteral("one.xml")), QDate(2026, 3, 12), 0).error, QString());
    b.db->exec(QStringLiteral("UPDATE budget_payments SET exported_at = '2026-03-12 09:00:00'"));
    const qint64 march = b.cash().orderBudgetPayment(QStringLiteral("tax"), Money{50000}, QStringLiteral("ДДС за 03.2026")).id;
    QCOMPARE(b.bank().exportSepa(dir.filePath(QStringLiteral("two.xml")), Execution, 0).error, QString());
    const OpResult r = b.statement(QStringLiteral("15.04.2026"), 50000, QStringLiteral("НАП"), TaxIban,
                                   QStringLiteral("ДДС"));
    QCOMPARE(r.error, QString());
    QCOMPARE(b.lines(r.id),
             QStringList{QStringLiteral("4532 503 50000 Плащане към НАП: ДДС за 03.2026 (TUVEL-BP-%1)").arg(march)});
}

// An order a later line of the statement names by its end-to-end id, of its amount, is left for that line: the
// line before it, of the same account and amount and naming neither order, executes the other order. A line whose
// text names the order's period still takes it, and the naming line is told as paid twice.
void TestBankEntries::budgetOrderNamedLaterInTheFile_data()
{
    QTest::addColumn<QByteArray>("before"); // the amount of a line naming March's order before them, or empty
    QTest::addColumn<QByteArray>("text");   // of the first line, naming no end-to-end id
    QTest::addColumn<QByteArray>("amount"); // of the second line, naming March's order
    QTest::addColumn<QByteArray>("charges"); // the bank's charges inside the second line
    QTest::addColumn<QStringList>("lines"); // %F February's id, %M March's
    QTest::addColumn<QString>("note");      // the one note's beginning, or empty
    const QString feb = QStringLiteral("4532 503 50000 Плащане към НАП: ДДС за 02.2026 (%F)");
    const QString mar = QStringLiteral("4532 503 50000 Плащане към НАП: ДДС за 03.2026 (%M)");
    QTest::newRow("text naming no order") << QByteArray() << QByteArray("ДДС") << QByteArray("500.00")
                                          << QByteArray() << QStringList{feb, mar} << QString();
    // 501,20 going out with 1,20 of charges inside executes the order of 500,00 it names.
    QTest::newRow("named with charges inside")
        << QByteArray() << QByteArray("ДДС") << QByteArray("501.20")
        << QByteArray("<Chrgs><Amt Ccy=\"EUR\">1.20</Amt></Chrgs>")
        << QStringList{feb, mar, QStringLiteral("629 503 120 Банкови такси")} << QString();
    QTest::newRow("text naming March") << QByteArray() << QByteArray("ДДС за 03.2026") << QByteArray("500.00")
                                       << QByteArray()
                                       << QStringList{mar, mar}
                                       << QStringLiteral("Движение 2 за 500,00 EUR е записано по сметка 4532 като "
                                                         "плащането към бюджета „%M“");
    const QString other = QStringLiteral("4532 503 40000 Плащане към НАП: ДДС за 03.2026");
    QTest::newRow("named at another amount") << QByteArray() << QByteArray("ДДС") << QByteArray("400.00")
                                             << QByteArray()
                                             << QStringList{mar, other}
                                             << QStringLiteral("Движение 2 за 400,00 EUR назовава плащането към "
                                                               "бюджета „ДДС за 03.2026“ (%M)");
    // A line of another amount naming March's order first gives back no hold it did not take.
    QTest::newRow("named at another amount before") << QByteArray("400.00") << QByteArray("ДДС") << QByteArray("500.00")
                                                    << QByteArray()
                                                    << QStringList{other, feb, mar}
                                                    << QStringLiteral("Движение 1 за 400,00 EUR назовава плащането "
                                                                      "към бюджета „ДДС за 03.2026“ (%M)");
}

void TestBankEntries::budgetOrderNamedLaterInTheFile()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, amount);
    QFETCH(QByteArray, charges);
    QFETCH(QStringList, lines);
    QFETCH(QString, note);
    BudgetBooks b;
    QTemporaryDir dir;
    const qint64 february =
        b.cash().orderBudgetPayment(QStringLiteral("tax"), Money{50000}, QStringLiteral("ДДС за 02.2026")).id;
    QCOMPARE(b.bank().exportSepa(dir.filePath(QStringLiteral("one.xml")), QDate(2026, 3, 12), 0).error, QString());
    b.db->exec(QStringLiteral("UPDATE budget_payments SET exported_at = '2026-03-12 09:00:00'"));
    const qint64 march = b.cash().orderBudgetPayment(QStringLiteral("tax"), Money{50000}, QStringLiteral("ДДС за 03.2026")).id;
    QCOMPARE(b.bank().exportSepa(dir.filePath(QStringLiteral("two.xml")), Execution, 0).error, QString());
    const auto entry = [](const QByteArray &sum, const QByteArray &refs, const QByteArray &details,
                          const QByteArray &fees = {}) {
        return "<Ntry><Amt Ccy=\"EUR\">" + sum + "</Amt><CdtDbtInd>DBIT</CdtDbtInd><BookgDt><Dt>2026-04-15</Dt>"
               "</BookgDt>" + fees + "<NtryDtls><TxDtls>" + refs + "<RltdPties><CdtrAcct><Id><IBAN>" + TaxIban.toLatin1()
               + "</IBAN></Id></CdtrAcct></RltdPties><RmtInf><Ustrd>" + details
               + "</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>";
    };
    const QByteArray named = "<Refs><EndToEndId>TUVEL-BP-" + QByteArray::number(march) + "</EndToEndId></Refs>";
    const QByteArray camt = "<?xml version=\"1.0\"?><Document><BkToCstmrStmt><Stmt><Id>B-15</Id><Acct><Id><IBAN>"
                            + PaymentBooks::OwnIban.toLatin1() + "</IBAN></Id><Ccy>EUR</Ccy></Acct>"
                            + (before.isEmpty() ? QByteArray() : entry(before, named, "ДДС"))
                            + entry("500.00", {}, text) + entry(amount, named, "ДДС", charges)
                            + "</Stmt></BkToCstmrStmt></Document>";
    const auto ids = [&](QString t) {
        return t.replace(QStringLiteral("%F"), QStringLiteral("TUVEL-BP-%1").arg(february))
            .replace(QStringLiteral("%M"), QStringLiteral("TUVEL-BP-%1").arg(march));
    };
    QStringList expected;
    for (const QString &l : std::as_const(lines))
        expected << ids(l);
    QStringList notes;
    const OpResult r = b.bank().importStatement(camt, QStringLiteral("15.xml"), 0, &notes);
    QCOMPARE(r.error, QString());
    QCOMPARE(b.lines(r.id), expected);
    const QStringList told = notes.filter(QStringLiteral("Движение"));
    QCOMPARE(told.size(), note.isEmpty() ? 0 : 1);
    if (!note.isEmpty())
        QVERIFY2(told.first().startsWith(ids(note)), qPrintable(told.first()));
}

// Of two orders a line's text names alike (their month), the one no later line names by its id: VAT of 03.2026
// exported first and the payroll's tax of 03.2026, a line „Плащане 03.2026“ and then a line naming the VAT's id.
void TestBankEntries::budgetOrderHeldLosesATie()
{
    BudgetBooks b;
    QTemporaryDir dir;
    const qint64 vat = b.cash().orderBudgetPayment(QStringLiteral("tax"), Money{50000}, QStringLiteral("ДДС за 03.2026")).id;
    const qint64 payroll = b.cash().orderBudgetPayment(QStringLiteral("tax"), Money{50000}, PayrollTax).id;
    QCOMPARE(b.bank().exportSepa(dir.filePath(QStringLiteral("sepa.xml")), Execution, 0).error, QString());
    const auto entry = [](const QByteArray &refs, const QByteArray &details) {
        return "<Ntry><Amt Ccy=\"EUR\">500.00</Amt><CdtDbtInd>DBIT</CdtDbtInd><BookgDt><Dt>2026-04-15</Dt></BookgDt>"
               "<NtryDtls><TxDtls>" + refs + "<RltdPties><CdtrAcct><Id><IBAN>" + TaxIban.toLatin1()
               + "</IBAN></Id></CdtrAcct></RltdPties><RmtInf><Ustrd>" + details
               + "</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>";
    };
    const QByteArray camt =
        "<?xml version=\"1.0\"?><Document><BkToCstmrStmt><Stmt><Id>B-15</Id><Acct><Id><IBAN>"
        + PaymentBooks::OwnIban.toLatin1() + "</IBAN></Id><Ccy>EUR</Ccy></Acct>" + entry({}, "Плащане 03.2026")
        + entry("<Refs><EndToEndId>TUVEL-BP-" + QByteArray::number(vat) + "</EndToEndId></Refs>", "ДДС")
        + "</Stmt></BkToCstmrStmt></Document>";
    QStringList notes;
    const OpResult r = b.bank().importStatement(camt, QStringLiteral("15.xml"), 0, &notes);
    QCOMPARE(r.error, QString());
    QCOMPARE(b.lines(r.id),
             (QStringList{QStringLiteral("454 503 50000 Плащане към НАП: %1 (TUVEL-BP-%2)").arg(PayrollTax).arg(payroll),
                          QStringLiteral("4532 503 50000 Плащане към НАП: ДДС за 03.2026 (TUVEL-BP-%1)").arg(vat)}));
    QCOMPARE(notes.filter(QStringLiteral("Движение")), QStringList());
}

// An entry's charges inside its amount are the bank's fee: Бета pays ф-ра 101 of 800,00 and 798,00 come in with
// 2,00 of charges; Делта's ф-ра 55 of 1 000,00 is paid with 1 002,00 going out. Charges the entry does not include
// are only told.
void TestBankEntries::camtChargesInsideAnEntry_data()
{
    QTest::addColumn<QByteArray>("charges");
    QTest::addColumn<bool>("credit");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<qint64>("settled"); // on the invoice
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<QString>("fee"); // the account of the company's rule for bank fees; "-" for a chart without 629
    const QByteArray record = "<Rcrd><Amt Ccy=\"EUR\">2.00</Amt><CdtDbtInd>DBIT</CdtDbtInd>";
    const QStringList received{QStringLiteral("503 411 80000 Постъпление от Бета АД по ф-ра 101"),
                               QStringLiteral("629 503 200 Банкови такси")};
    QTest::newRow("included") << "<Chrgs><TtlChrgsAndTaxAmt Ccy=\"EUR\">2.00</TtlChrgsAndTaxAmt>" + record
                                     + "<ChrgInclInd>true</ChrgInclInd></Rcrd></Chrgs>"
                              << true << received << qint64(80000) << QStringList() << QString();
    QTest::newRow("indicator absent") << "<Chrgs>" + record + "</Rcrd></Chrgs>" << true << received << qint64(80000)
                                      << QStringList() << QString();
    QTest::newRow("total alone") << QByteArray("<Chrgs><TtlChrgsAndTaxAmt Ccy=\"EUR\">2.00</TtlChrgsAndTaxAmt></Chrgs>")
                                 << true << received << qint64(80000) << QStringList() << QString();
    QTest::newRow("older version") << QByteArray("<Chrgs><Amt Ccy=\"EUR\">2.00</Amt></Chrgs>") << true << received
                                   << qint64(80000) << QStringList() << QString();
    QTest::newRow("not included")
        << "<Chrgs>" + record + "<ChrgInclInd>false</ChrgInclInd></Rcrd></Chrgs>" << true
        << QStringList{QStringLiteral("503 411 79800 Постъпление от Бета АД по ф-ра 101")} << qint64(79800)
        << QStringList{QStringLiteral("Движение 1 за 798,00 EUR: банката посочва такси 2,00 EUR извън сумата му; не "
                                      "са осчетоводени.")}
        << QString();
    QTest::newRow("a payment") << "<Chrgs>" + record + "<ChrgInclInd>true</ChrgInclInd></Rcrd></Chrgs>" << false
                               << QStringList{QStringLiteral("401 503 100000 Плащане към Делта ООД по ф-ра 55"),
                                              QStringLiteral("629 503 200 Банкови такси")}
                               << qint64(100000) << QStringList() << QString();
    QTest::newRow("the company's fee account")
        << "<Chrgs>" + record + "<ChrgInclInd>true</ChrgInclInd></Rcrd></Chrgs>" << true
        << QStringList{received.first(), QStringLiteral("6291 503 200 Банкови такси")} << qint64(80000)
        << QStringList() << "6291";
    QTest::newRow("no account for fees")
        << "<Chrgs>" + record + "<ChrgInclInd>true</ChrgInclInd></Rcrd></Chrgs>" << true
        << QStringList{QStringLiteral("503 411 79800 Постъпление от Бета АД по ф-ра 101")} << qint64(79800)
        << QStringList{QStringLiteral("Движение 1 за 798,00 EUR включва банкови такси 2,00 EUR, но сметкопланът "
                                      "няма сметка за тях (629 или правило за текст „такс“): не са осчетоводени.")}
        << "-";
}

void TestBankEntries::camtChargesInsideAnEntry()
{
    QFETCH(QByteArray, charges);
    QFETCH(bool, credit);
    QFETCH(QStringList, lines);
    QFETCH(qint64, settled);
    QFETCH(QStringList, notes);
    QFETCH(QString, fee);
    BudgetBooks b;
    if (fee == QLatin1String("-")) {
        b.db->exec(QStringLiteral("DELETE FROM accounts WHERE code = '629'"));
    } else if (!fee.isEmpty()) {
        b.account(fee, QStringLiteral("expense"), QStringLiteral("6"));
        b.db->exec(QStringLiteral("INSERT INTO posting_rules (kind, match, debit, note) VALUES ('bank_text', 'такс', ?, "
                                  "'Банкови такси')"),
                   {fee});
    }
    const qint64 item = credit ? b.openItem(b.beta, QStringLiteral("411"), QStringLiteral("101"),
                                            QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31"), 80000)
                               : b.openItem(b.delta, QStringLiteral("401"), QStringLiteral("55"),
                                            QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31"), 100000);
    const QByteArray party = credit ? "<Dbtr><Nm>Бета АД</Nm></Dbtr>" : "<Cdtr><Nm>Делта ООД</Nm></Cdtr>";
    const QByteArray file =
        "<?xml version=\"1.0\"?><Document><BkToCstmrStmt><Stmt><Id>C-7</Id><CreDtTm>2026-03-20T18:00:00</CreDtTm>"
        "<Acct><Id><IBAN>" + PaymentBooks::OwnIban.toLatin1() + "</IBAN></Id><Ccy>EUR</Ccy></Acct><Ntry><Amt Ccy=\"EUR\">"
        + (credit ? "798.00" : "1002.00") + "</Amt><CdtDbtInd>" + (credit ? "CRDT" : "DBIT")
        + "</CdtDbtInd><BookgDt><Dt>2026-03-20</Dt></BookgDt>" + charges + "<NtryDtls><TxDtls><RltdPties>" + party
        + "</RltdPties><RmtInf><Ustrd>ф-ра " + (credit ? "101" : "55")
        + "</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry></Stmt></BkToCstmrStmt></Document>";
    QStringList said;
    const OpResult r = b.bank().importStatement(file, QStringLiteral("c.xml"), 0, &said);
    QCOMPARE(r.error, QString());
    QCOMPARE(b.lines(r.id), lines);
    QCOMPARE(b.count(QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM settlements WHERE open_item_id = ?"),
                     {item}),
             settled);
    QCOMPARE(said.filter(QStringLiteral("такси")), notes);
    // The statement's own movement stays as the bank booked it.
    QCOMPARE(b.count(QStringLiteral("SELECT closing_cents FROM bank_statements")), credit ? 79800 : -100200);
}

QTEST_GUILESS_MAIN(TestBankEntries)
#include "tst_bankentries.moc"
