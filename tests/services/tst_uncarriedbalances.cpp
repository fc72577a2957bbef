// What reads a bank, cash or card account's balance in a new year before the balances of the year before are
// carried into its openings: the revaluation of the currency positions, the controls of tills and card takings, and
// a bank statement's balances against the books.

#include "fxfixture.h"
#include "paymentfixture.h"

#include "core/ledger.h"
#include "services/assistant.h"
#include "services/cashaccounts.h"
#include "services/closing.h"
#include "services/documents.h"
#include "services/monthend.h"
#include "services/postingrules.h"

using namespace tuvel;
using tuvel::test::FxBooks;
using tuvel::test::LedgerBooks;
using tuvel::test::PaymentBooks;

namespace {

const QString User = QStringLiteral("Тест");

// The refusal for the account `name` read on `day` of 2027 while 2026, not closed, was never carried.
QString uncarried(const QString &name, const QString &day)
{
    return QStringLiteral("Липсват началните салда за 2027 г. и наличността по „%1“ към %2 не е известна: 2026 г. не е "
                          "приключена и салдата ѝ не са прехвърлени. Прехвърлете ги от Отчети › Начални салда при "
                          "период от 2026 г.")
        .arg(name, day);
}

} // namespace

class TestUncarriedBalances : public QObject {
    Q_OBJECT

private slots:
    void revaluationWaitsForTheCarry_data();
    void revaluationWaitsForTheCarry();
    void cashControlsWaitForTheCarry_data();
    void cashControlsWaitForTheCarry();
    void currencyTillPaysWhatItKeeps();
    void statementWaitsForTheCarry_data();
    void statementWaitsForTheCarry();
};

void TestUncarriedBalances::revaluationWaitsForTheCarry_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("carried");
    QTest::addColumn<QString>("error");

    const QString refusal = uncarried(QStringLiteral("Банка USD"), QStringLiteral("31.01.2027"));
    const QString step = QStringLiteral("Преоценка на валутните позиции: ");
    QTest::newRow("by hand") << "hand" << false << refusal;
    QTest::newRow("month-end step") << "month" << false << step + refusal;
    QTest::newRow("monthly task") << "task" << false << step + refusal;
    // The month's check tells the reason, not the whole 952,38 as a difference.
    QTest::newRow("month-end check") << "check" << false << refusal;
    QTest::newRow("month-end check, carried provisionally") << "check" << true << QStringLiteral("Изпълнено ✓");
    // A draft an older build made of the year's lines alone, Дт 504 Кт 724 952,38, is not posted.
    QTest::newRow("older build's draft") << "draft" << false << refusal;
    // A provisional carry puts 952,38 on 504: at the same 1,05 there is nothing to revalue.
    QTest::newRow("by hand, carried provisionally")
        << "hand" << true
        << QStringLiteral("Няма курсови разлики към 31.01.2027: валутните позиции са по същия курс.");
}

// USD 1 000,00 came on 504 on 10.11.2026 at 1,17 (854,70 EUR) and were revalued on 31.12.2026 at 1,05 to 952,38
// (504/724 97,68). With no movement in January 2027, the year's lines give 504 0,00 EUR against the 1 000,00 USD of
// all years: revalued at 1,05 they would put the whole 952,38 on 724 again.
void TestUncarriedBalances::revaluationWaitsForTheCarry()
{
    QFETCH(QString, way);
    QFETCH(bool, carried);
    QFETCH(QString, error);
    FxBooks b;
    EntryLine in = LedgerBooks::line(QStringLiteral("504"), QStringLiteral("503"), 85470);
    in.currency = QStringLiteral("USD");
    in.fxAmount = Money{100000};
    b.document(QDate(2026, 11, 10), {in}, 0, true, QStringLiteral("БИ"));
    const CurrencyService fx = b.currencies();
    QVERIFY(fx.setRate(QStringLiteral("USD"), QDate(2026, 12, 31), Decimal{1'050'000}).ok());
    const OpResult december = fx.revalue(QDate(2026, 12, 31), true);
    QVERIFY2(december.ok(), qPrintable(december.error));
    QCOMPARE(b.lines(december.id), QStringList{QStringLiteral("504/724 9768")});
    QVERIFY(fx.setRate(QStringLiteral("USD"), QDate(2027, 1, 31), Decimal{1'050'000}).ok());
    if (carried) {
        b.account(QStringLiteral("123"), QStringLiteral("active_passive"), QStringLiteral("1"));
        const OpResult carry = ClosingService{*b.db, User}.carryForward(2026, true);
        QVERIFY2(carry.ok(), qPrintable(carry.error));
    }

    const MonthEndService monthEnd(*b.db, User);
    const auto revaluationStep = [&] {
        const QList<MonthStep> steps = monthEnd.steps(2027, 1);
        const auto it = std::find_if(steps.cbegin(), steps.cend(),
                                     [](const MonthStep &s) { return s.key == QLatin1String("revaluation"); });
        return it == steps.cend() ? MonthStep{} : *it;
    };
    if (!carried) {
        QCOMPARE(revaluationStep().state, QStringLiteral("blocked"));
        QCOMPARE(revaluationStep().detail, uncarried(QStringLiteral("Банка USD"), QStringLiteral("31.01.2027")));
    }
    DocumentService documents(*b.db, User, PostingAccounts{});
    qint64 draft = 0;
    if (way == QLatin1String("draft")) {
        DocumentInput memorial;
        memorial.typeCode = QStringLiteral("МО");
        memorial.date = QDate(2027, 1, 31);
        memorial.basis = CurrencyService::revaluationBasis(memorial.date);
        const OpResult saved =
            documents.saveLines(memorial, {LedgerBooks::line(QStringLiteral("504"), QStringLiteral("724"), 95238)}, false);
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        draft = saved.id;
        // An older version's draft of bank positions alone, known by its record.
        b.db->exec(QStringLiteral("INSERT INTO fx_revaluation_documents (document_id) VALUES (?)"), {draft});
    }
    const qint64 count = b.count(QStringLiteral("SELECT COUNT(*) FROM documents"));
    QString refused;
    if (way == QLatin1String("check")) {
        const ClosingChecklist list = ClosingService{*b.db, User}.checklist(2027, 1);
        const auto check = std::find_if(list.checks.cbegin(), list.checks.cend(), [](const ClosingCheck &c) {
            return c.title == QStringLiteral("Валутните позиции са преоценени");
        });
        QVERIFY(check != list.checks.cend());
        QCOMPARE(check->state, carried ? ClosingCheck::Ok : ClosingCheck::Warn);
        refused = check->detail;
    } else if (way == QLatin1String("draft")) {
        refused = documents.post(draft).error;
        QVERIFY(!DocumentRepository(*b.db).load(draft)->posted);
    } else if (way == QLatin1String("hand")) {
        refused = fx.revalue(QDate(2027, 1, 31), true).error;
    } else if (way == QLatin1String("month")) {
        refused = monthEnd.run(2027, 1, true).error;
    } else {
        QString message;
        refused = TaskService(*b.db, User).runMonthly(QDate(2027, 2, 1), &message).error;
    }
    QCOMPARE(refused, error);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents")), count);
    QCOMPARE(Ledger(*b.db).balance(QStringLiteral("504"), QDate(2027, 1, 31)), Money{carried ? 95238 : 0});
}

void TestUncarriedBalances::cashControlsWaitForTheCarry_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("carried");
    QTest::addColumn<bool>("covered"); // the year's own lines already hold what goes out
    QTest::addColumn<QString>("error"); // of the control; of the month's check its detail, "" when it passes

    QTest::newRow("till payment") << "till" << false << false
                                  << uncarried(QStringLiteral("Каса"), QStringLiteral("05.01.2027"));
    QTest::newRow("till payment, carried") << "till" << true << false << "";
    QTest::newRow("till payment, covered") << "till" << false << true << "";
    QTest::newRow("card takings") << "pos" << false << false
                                  << uncarried(QStringLiteral("ПОС"), QStringLiteral("03.01.2027"));
    QTest::newRow("card takings, carried") << "pos" << true << false << "";
    QTest::newRow("card takings, covered") << "pos" << false << true << "";
    QTest::newRow("month-end check") << "check" << false << false
                                     << uncarried(QStringLiteral("Каса"), QStringLiteral("01.01.2027"));
    QTest::newRow("month-end check, carried") << "check" << true << false << "";
    QTest::newRow("month-end check, covered") << "check" << false << true << "";
}

// The till „Каса“ took 300,00 on 15.12.2026 and the card account „ПОС“ 200,00 of takings on 30.12.2026; 2026 is
// neither closed nor carried. In January 2027 the till pays out 100,00 and the takings of December are settled on
// 03.01: read from the lines of 2027 alone, both accounts would hold 0,00. Covered, the till took 150,00 and the
// card account 200,00 on 02.01.2027 as well, which the year's lines alone show: nothing waits for the carry.
void TestUncarriedBalances::cashControlsWaitForTheCarry()
{
    QFETCH(QString, control);
    QFETCH(bool, carried);
    QFETCH(bool, covered);
    QFETCH(QString, error);
    LedgerBooks b;
    b.account(QStringLiteral("123"), QStringLiteral("active_passive"), QStringLiteral("1"));
    b.db->exec(QStringLiteral("INSERT INTO cash_accounts (id, kind, name, account_code, is_default) VALUES "
                              "(1, 'bank', 'Банка', '503', 1), (2, 'cash', 'Каса', '501', 1)"));
    b.db->exec(QStringLiteral("INSERT INTO cash_accounts (id, kind, name, account_code, fee_account, "
                              "settle_account_id) VALUES (3, 'pos', 'ПОС', '502', '629', 1)"));
    b.document(QDate(2026, 12, 15), {LedgerBooks::line(QStringLiteral("501"), QStringLiteral("503"), 30000)});
    b.document(QDate(2026, 12, 30), {LedgerBooks::line(QStringLiteral("502"), QStringLiteral("702"), 20000)});
    if (covered) {
        b.document(QDate(2027, 1, 2), {LedgerBooks::line(QStringLiteral("501"), QStringLiteral("702"), 15000)});
        b.document(QDate(2027, 1, 2), {LedgerBooks::line(QStringLiteral("502"), QStringLiteral("702"), 20000)});
    }
    if (carried) {
        const OpResult carry = ClosingService{*b.db, User}.carryForward(2026, true);
        QVERIFY2(carry.ok(), qPrintable(carry.error));
    }
    const CashAccountService cash{*b.db, User};
    const EntryLine payment = LedgerBooks::line(QStringLiteral("602"), QStringLiteral("501"), 10000);
    if (control == QLatin1String("till")) {
        Document doc;
        doc.typeCode = QStringLiteral("РКО");
        doc.kind = DocKind::Cash;
        doc.date = QDate(2027, 1, 5);
        doc.lines = {payment};
        QCOMPARE(cash.cashProblem(doc), error);
    } else if (control == QLatin1String("pos")) {
        QCOMPARE(cash.posSettlement(3, QDate(2027, 1, 3), Money{20000}, Money{}).error, error);
    } else {
        b.document(QDate(2027, 1, 5), {payment});
        const ClosingChecklist list = ClosingService{*b.db, User}.checklist(2027, 1);
        const auto check = std::find_if(list.checks.cbegin(), list.checks.cend(), [](const ClosingCheck &c) {
            return c.title == QStringLiteral("Касовата наличност не е отрицателна · Каса");
        });
        QVERIFY(check != list.checks.cend());
        QCOMPARE(check->state, error.isEmpty() ? ClosingCheck::Ok : ClosingCheck::Warn);
        QCOMPARE(check->detail, error.isEmpty() ? QStringLiteral("Изпълнено ✓") : error);
    }
}

// A till in dollars took USD 500,00 at 1,25 (400,00 EUR) on 15.12.2026 and paid 1,00 EUR by a line without the
// currency on 20.12, so it is held in euro as well; 2026 is not carried. On 12.01.2027 it pays USD 300,00 (240,00
// EUR): the euro of 2027 alone hold nothing, but the dollars it keeps, read over every year, cover the payment.
void TestUncarriedBalances::currencyTillPaysWhatItKeeps()
{
    FxBooks b;
    b.cashInDollars();
    b.account(QStringLiteral("123"), QStringLiteral("active_passive"), QStringLiteral("1"));
    EntryLine in = LedgerBooks::line(QStringLiteral("501"), QStringLiteral("702"), 40000);
    in.currency = QStringLiteral("USD");
    in.fxAmount = Money{50000};
    in.fxRate = Decimal{1'250'000};
    b.document(QDate(2026, 12, 15), {in}, 0, true, QStringLiteral("ПКО"));
    b.document(QDate(2026, 12, 20), {LedgerBooks::line(QStringLiteral("602"), QStringLiteral("501"), 100)}, 0, true,
               QStringLiteral("РКО"));
    EntryLine out = LedgerBooks::line(QStringLiteral("602"), QStringLiteral("501"), 24000);
    out.currency = QStringLiteral("USD");
    out.fxAmount = Money{30000};
    out.fxRate = Decimal{1'250'000};
    Document payment;
    payment.typeCode = QStringLiteral("РКО");
    payment.kind = DocKind::Cash;
    payment.date = QDate(2027, 1, 12);
    payment.lines = {out};
    QCOMPARE(CashAccountService(*b.db, {}).cashProblem(payment), QString());
    out.fxAmount = Money{60000};
    out.amount = Money{48000};
    payment.lines = {out};
    QCOMPARE(CashAccountService(*b.db, {}).cashProblem(payment),
             QStringLiteral("Каса USD няма достатъчна наличност към 12.01.2027: налични са 500,00 USD, а документът "
                            "изплаща 600,00 USD."));
}

void TestUncarriedBalances::statementWaitsForTheCarry_data()
{
    QTest::addColumn<bool>("balances"); // a camt.053 with its opening and closing, else a CSV of the movement alone
    QTest::addColumn<bool>("carried");
    QTest::newRow("statement's balances") << true << false;
    QTest::newRow("statement's balances, carried provisionally") << true << true;
    QTest::newRow("no balances") << false << false;
    QTest::newRow("no balances, carried provisionally") << false << true;
}

// „Основна сметка“ on 503 took 1 000,00 on 15.12.2026; 2026 is neither closed nor carried. The statement of January
// 2027 takes 250,00 on 05.01: it opens with those 1 000,00 and closes with 1 250,00, given or not. Read from the
// lines of 2027 alone the books hold 0,00 on 04.01 and 250,00 once it is posted: a false difference of 1 000,00 at
// both ends, and a closing of 250,00 for the file that gives none.
void TestUncarriedBalances::statementWaitsForTheCarry()
{
    QFETCH(bool, balances);
    QFETCH(bool, carried);
    PaymentBooks b;
    PostingRuleService::insertDefaults(*b.db);
    b.account(QStringLiteral("123"), QStringLiteral("active_passive"), QStringLiteral("1"));
    b.document(QDate(2026, 12, 15), {LedgerBooks::line(QStringLiteral("503"), QStringLiteral("702"), 100000)});
    if (carried) {
        const OpResult carry = ClosingService{*b.db, User}.carryForward(2026, true);
        QVERIFY2(carry.ok(), qPrintable(carry.error));
    }
    const auto balance = [](const char *type, const char *amount, const char *day) {
        return QByteArray("<Bal><Tp><CdOrPrtry><Cd>") + type + "</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">" + amount
               + "</Amt><CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>" + day + "</Dt></Dt></Bal>";
    };
    const QByteArray camt = "<?xml version=\"1.0\"?><Document><BkToCstmrStmt><Stmt><Id>S-1</Id><Acct><Id><IBAN>"
                            + PaymentBooks::OwnIban.toLatin1() + "</IBAN></Id><Ccy>EUR</Ccy></Acct>"
                            + balance("OPBD", "1000.00", "2027-01-04") + balance("CLBD", "1250.00", "2027-01-05")
                            + "<Ntry><Amt Ccy=\"EUR\">250.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><BookgDt><Dt>2027-01-05"
                              "</Dt></BookgDt><NtryDtls><TxDtls><RltdPties><Dbtr><Nm>Делта</Nm></Dbtr></RltdPties>"
                              "<RmtInf><Ustrd>аванс</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry></Stmt></BkToCstmrStmt>"
                              "</Document>";
    const QByteArray csv =
        QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n05.01.2027;250.00;Делта;;аванс\n").toUtf8();
    QStringList notes;
    const OpResult imported = b.bank().importStatement(balances ? camt : csv,
                                                       balances ? QStringLiteral("january.xml")
                                                                : QStringLiteral("january.csv"),
                                                       0, &notes);
    QVERIFY2(imported.ok(), qPrintable(imported.error));
    const QStringList opening = notes.filter(QStringLiteral("Началното салдо на извлечението"));
    QCOMPARE(opening, carried || !balances
                          ? QStringList()
                          : QStringList{QStringLiteral("Началното салдо на извлечението 1\u00A0000,00 не е сверено със "
                                                       "сметка 503. ")
                                        + uncarried(QStringLiteral("Основна сметка"), QStringLiteral("04.01.2027"))});

    b.post(imported.id);
    const Reconciliation r = b.bank().reconcile(QStringLiteral("503"));
    const QString missing = uncarried(QStringLiteral("Основна сметка"), QStringLiteral("05.01.2027"));
    QCOMPARE(r.closing, Money{125000});
    QCOMPARE(r.booked, Money{carried ? 125000 : 25000});
    QCOMPARE(r.uncarried, carried ? QString() : missing);
    const ClosingChecklist list = ClosingService{*b.db, User}.checklist(2027, 1);
    const auto check = std::find_if(list.checks.cbegin(), list.checks.cend(), [](const ClosingCheck &c) {
        return c.title == QStringLiteral("Банково равнение · сметка 503");
    });
    QVERIFY(check != list.checks.cend());
    QCOMPARE(check->state, carried ? ClosingCheck::Ok : ClosingCheck::Warn);
    QCOMPARE(check->detail,
             carried ? QStringLiteral("Равнено с извлечение %1 ✓").arg(r.statementRef) : missing);
}

QTEST_GUILESS_MAIN(TestUncarriedBalances)
#include "tst_uncarriedbalances.moc"
