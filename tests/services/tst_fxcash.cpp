// Cash registers in a currency: what they pay out, what a revaluation moves in them, and cash paid on an invoice in
// a currency against the limit of a payment in cash.

#include "fxfixture.h"

#include "core/ledger.h"
#include "services/cashaccounts.h"
#include "services/closing.h"
#include "services/documents.h"

using namespace tuvel;
using tuvel::test::FxBooks;
using tuvel::test::LedgerBooks;

class TestFxCash : public QObject {
    Q_OBJECT

private slots:
    void cashRegisterInCurrency();
    void cashDealInCurrency_data();
    void cashDealInCurrency();
    void cashCheckAtMonthEnd_data();
    void cashCheckAtMonthEnd();
    void revaluationMovesNoCash_data();
    void revaluationMovesNoCash();
    void euroLineTakenBack_data();
    void euroLineTakenBack();
    void basisMakesNoRevaluation_data();
    void basisMakesNoRevaluation();
};

// A register in USD pays out the dollars it took in whatever the rates; its euro rest is squared by the revaluation.
void TestFxCash::cashRegisterInCurrency()
{
    FxBooks b;
    b.cashInDollars();
    const qint64 partner = b.partner(QStringLiteral("Акме"));
    const CurrencyService fx = b.currencies();
    // 100,00 USD in at 1,25: 80,00 EUR. ФП of 200,00 USD at 1,25: 160,00 EUR.
    const QString sale = LedgerBooks::docKey(b.fxInvoice(true, partner, QStringLiteral("USD"), 8000, 10000));
    const QString purchase = LedgerBooks::docKey(b.fxInvoice(false, partner, QStringLiteral("USD"), 16000, 20000));
    const OpResult in = fx.pay(sale, QDate(2026, 3, 5), 4, Money{10000}, Decimal{1'250'000}, true, std::nullopt);
    QVERIFY2(in.ok(), qPrintable(in.error));
    QCOMPARE(b.lines(in.id), QStringList{QStringLiteral("501/411 8000")});

    const qint64 documents = b.count(QStringLiteral("SELECT COUNT(*) FROM documents"));
    const OpResult over = fx.pay(purchase, QDate(2026, 3, 10), 4, Money{10001}, Decimal{1'200'000}, true, std::nullopt);
    QCOMPARE(over.error, QStringLiteral("Каса USD няма достатъчна наличност към 10.03.2026: налични са 100,00 USD, а "
                                        "документът изплаща 100,01 USD."));
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents")), documents);

    // 101,00 USD at 1,30 are 77,69 EUR, less than the 80,00 held, but more dollars than the register holds.
    const OpResult more = fx.pay(purchase, QDate(2026, 3, 10), 4, Money{10100}, Decimal{1'300'000}, true, std::nullopt);
    QCOMPARE(more.error, QStringLiteral("Каса USD няма достатъчна наличност към 10.03.2026: налични са 100,00 USD, а "
                                        "документът изплаща 101,00 USD."));

    // 100,00 USD out at 1,20: 83,33 EUR, more euro than came in; the purchase carried 80,00 for them: 3,33 lost.
    const OpResult out = fx.pay(purchase, QDate(2026, 3, 10), 4, Money{10000}, Decimal{1'200'000}, true, std::nullopt);
    QVERIFY2(out.ok(), qPrintable(out.error));
    QCOMPARE(b.lines(out.id), (QStringList{QStringLiteral("401/501 8333"), QStringLiteral("624/401 333")}));
    QCOMPARE(fx.fxBalance(QStringLiteral("501"), QStringLiteral("USD"), QDate(2026, 3, 31)), Money{});
    QCOMPARE(Ledger(*b.db).balance(QStringLiteral("501"), QDate(2026, 3, 31)), Money{-333});
    // Dated before that payment, 1,00 USD more would leave the register short of dollars from 10.03 on.
    QCOMPARE(fx.pay(purchase, QDate(2026, 3, 6), 4, Money{100}, Decimal{1'200'000}, true, std::nullopt).error,
             QStringLiteral("Каса USD няма достатъчна наличност към 10.03.2026: налични са 0,00 USD, а документът "
                            "изплаща 1,00 USD."));

    // At 1,25 the 100,00 USD owed are still 80,00; the empty register's −3,33 EUR is the gain on the dollars held.
    QVERIFY(fx.setRate(QStringLiteral("USD"), QDate(2026, 3, 31), Decimal{1'250'000}).ok());
    const OpResult revaluation = fx.revalue(QDate(2026, 3, 31), true);
    QVERIFY2(revaluation.ok(), qPrintable(revaluation.error));
    QCOMPARE(b.lines(revaluation.id), QStringList{QStringLiteral("501/724 333")});
    QCOMPARE(Ledger(*b.db).balance(QStringLiteral("501"), QDate(2026, 3, 31)), Money{});
    QCOMPARE(fx.fxBalance(QStringLiteral("501"), QStringLiteral("USD"), QDate(2026, 3, 31)), Money{});
    // The revaluation's line in euro leaves the register kept in dollars.
    QCOMPARE(fx.pay(purchase, QDate(2026, 3, 31), 4, Money{1}, Decimal{1'250'000}, true, std::nullopt).error,
             QStringLiteral("Каса USD няма достатъчна наличност към 31.03.2026: налични са 0,00 USD, а "
                            "документът изплаща 0,01 USD."));

    // An opening keyed in by hand (80,00 EUR, no dollars recorded) is checked in euro: 100,00 USD at 1,25 go out.
    FxBooks o;
    o.cashInDollars();
    o.db->exec(QStringLiteral("INSERT INTO opening_balances (account_code, fiscal_year, amount_cents) "
                              "VALUES ('501', 2026, 8000)"));
    const QString owed = LedgerBooks::docKey(
        o.fxInvoice(false, o.partner(QStringLiteral("Акме")), QStringLiteral("USD"), 16000, 20000));
    const OpResult opened = o.currencies().pay(owed, QDate(2026, 3, 10), 4, Money{10000}, Decimal{1'250'000}, true,
                                               std::nullopt);
    QVERIFY2(opened.ok(), qPrintable(opened.error));
    QCOMPARE(o.lines(opened.id), QStringList{QStringLiteral("401/501 8000")});

    // With 10,00 EUR opened by hand and 1 000,00 USD taken in at 1,25 (800,00 EUR), the dollars go out at 1,20
    // (833,33 EUR, more than the 810,00 EUR held).
    FxBooks h;
    h.cashInDollars();
    h.db->exec(QStringLiteral("INSERT INTO opening_balances (account_code, fiscal_year, amount_cents) "
                              "VALUES ('501', 2026, 1000)"));
    const qint64 acme = h.partner(QStringLiteral("Акме"));
    const QString sold = LedgerBooks::docKey(h.fxInvoice(true, acme, QStringLiteral("USD"), 80000, 100000));
    const QString bought = LedgerBooks::docKey(h.fxInvoice(false, acme, QStringLiteral("USD"), 83333, 100000));
    QVERIFY(h.currencies().pay(sold, QDate(2026, 3, 5), 4, Money{100000}, Decimal{1'250'000}, true, std::nullopt).ok());
    const OpResult both = h.currencies().pay(bought, QDate(2026, 3, 10), 4, Money{100000}, Decimal{1'200'000}, true,
                                             std::nullopt);
    QVERIFY2(both.ok(), qPrintable(both.error));
    QCOMPARE(h.lines(both.id), QStringList{QStringLiteral("401/501 83333")});

    // Lines keyed in euro alone are checked in euro: 800,00 EUR put in pay out 100,00 USD at 1,25 (80,00 EUR),
    // and 500,00 EUR more than the register holds are refused, not let through as paying out no dollars.
    FxBooks e;
    e.cashInDollars();
    e.document(QDate(2026, 3, 3), {LedgerBooks::line(QStringLiteral("501"), QStringLiteral("503"), 80000)});
    const QString bill = LedgerBooks::docKey(
        e.fxInvoice(false, e.partner(QStringLiteral("Акме")), QStringLiteral("USD"), 16000, 20000));
    const OpResult byEuro = e.currencies().pay(bill, QDate(2026, 3, 10), 4, Money{10000}, Decimal{1'250'000}, true,
                                               std::nullopt);
    QVERIFY2(byEuro.ok(), qPrintable(byEuro.error));
    Document expense;
    expense.typeCode = QStringLiteral("МО");
    expense.date = QDate(2026, 3, 11);
    expense.lines = {LedgerBooks::line(QStringLiteral("602"), QStringLiteral("501"), 122001)};
    QCOMPARE(CashAccountService(*e.db, {}).cashProblem(expense),
             QStringLiteral("Каса USD няма достатъчна наличност към 11.03.2026: налични са 720,00 EUR, а документът "
                            "изплаща 1\u00A0220,01 EUR."));
}

void TestFxCash::cashDealInCurrency_data()
{
    QTest::addColumn<qint64>("usd");         // of the sale in USD of 10.03.2026
    QTest::addColumn<qint64>("euro");        // its euro total at the day's rate
    QTest::addColumn<qint64>("first");       // USD paid in cash on 20.03 at `firstRate`, 0 for none
    QTest::addColumn<qint64>("firstRate");
    QTest::addColumn<qint64>("closingRate"); // of the revaluation of 31.03
    QTest::addColumn<qint64>("revalued");    // what the revaluation adds to the sale
    QTest::addColumn<qint64>("paid");        // USD paid in cash on 15.04 at `payRate`
    QTest::addColumn<qint64>("payRate");
    QTest::addColumn<QString>("error");      // of that payment

    const QString partOf = QStringLiteral("Плащането в брой от %1 EUR по ФА 120 от 10.03.2026 е част от плащане от "
                                          "%2 EUR, което достига ограничението от 5\u00A0112,92 EUR (Закон за "
                                          "ограничаване на плащанията в брой). Платете по банка или изключете контрола "
                                          "от „Банка и каса › Сметки и каси“.");
    // 5 600,00 USD at 1,09 = 5 137,61 EUR booked; revalued at 1,10 to 5 090,91 (-46,70). Paid in full on 15.04 at
    // 1,10: the deal is 5 600,00 / 1,10 = 5 090,91, below the limit.
    QTest::newRow("worth less on the day of the payment")
        << qint64(560000) << qint64(513761) << qint64(0) << qint64(0) << qint64(1'100'000) << qint64(-4670)
        << qint64(560000) << qint64(1'100'000) << QString();
    // 5 500,00 USD at 1,08 = 5 092,59 EUR. 2 000,00 USD paid on 20.03 at 1,08 (1 851,85): the deal 5 092,59 is below
    // the limit. The 3 500,00 left, 3 240,74 booked, are revalued at 1,07 to 3 271,03 (+30,29); paid on 15.04 at
    // 1,07 the deal is 5 500,00 / 1,07 = 5 140,19.
    QTest::newRow("worth more on the day of the payment")
        << qint64(550000) << qint64(509259) << qint64(200000) << qint64(1'080'000) << qint64(1'070'000)
        << qint64(3029) << qint64(350000) << qint64(1'070'000)
        << partOf.arg(QStringLiteral("3\u00A0271,03"), QStringLiteral("5\u00A0140,19"));
    // The day's rate decides, not the month end's. Revalued at 1,09 to 5 045,87 (-46,72), 1 000,00 USD paid on 15.04
    // at 1,07 (934,58) are part of 5 500,00 / 1,07 = 5 140,19.
    QTest::newRow("above the limit at the day's rate alone")
        << qint64(550000) << qint64(509259) << qint64(0) << qint64(0) << qint64(1'090'000) << qint64(-4672)
        << qint64(100000) << qint64(1'070'000)
        << partOf.arg(QStringLiteral("934,58"), QStringLiteral("5\u00A0140,19"));
    // Revalued at 1,07 to 5 140,19 (+47,60), 1 000,00 USD paid on 15.04 at 1,09 are part of 5 500,00 / 1,09 =
    // 5 045,87.
    QTest::newRow("below the limit at the day's rate alone")
        << qint64(550000) << qint64(509259) << qint64(0) << qint64(0) << qint64(1'070'000) << qint64(4760)
        << qint64(100000) << qint64(1'090'000) << QString();
}

// A payment in a currency is valued at the rate of its day, and so is the deal it is part of: the invoice's amount
// in its currency at that rate, neither as booked nor as revalued at a month end.
void TestFxCash::cashDealInCurrency()
{
    QFETCH(qint64, usd);
    QFETCH(qint64, euro);
    QFETCH(qint64, first);
    QFETCH(qint64, firstRate);
    QFETCH(qint64, closingRate);
    QFETCH(qint64, revalued);
    QFETCH(qint64, paid);
    QFETCH(qint64, payRate);
    QFETCH(QString, error);
    FxBooks b;
    b.cashInDollars();
    const CurrencyService fx = b.currencies();
    b.nextNumber = 120;
    const QString key = LedgerBooks::docKey(
        b.fxInvoice(true, b.partner(QStringLiteral("Акме")), QStringLiteral("USD"), euro, usd, QDate(2026, 3, 10)));
    if (first > 0) {
        const OpResult part =
            fx.pay(key, QDate(2026, 3, 20), 4, Money{first}, Decimal{firstRate}, true, std::nullopt);
        QVERIFY2(part.ok(), qPrintable(part.error));
    }
    QVERIFY(fx.setRate(QStringLiteral("USD"), QDate(2026, 3, 31), Decimal{closingRate}).ok());
    const OpResult revaluation = fx.revalue(QDate(2026, 3, 31), true);
    QVERIFY2(revaluation.ok(), qPrintable(revaluation.error));
    QCOMPARE(b.settlements().item(key)->revalued, Money{revalued});

    const qint64 documents = b.count(QStringLiteral("SELECT COUNT(*) FROM documents"));
    const OpResult payment =
        fx.pay(key, QDate(2026, 4, 15), 4, Money{paid}, Decimal{payRate}, true, std::nullopt);
    QCOMPARE(payment.error, error);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents")), documents + (error.isEmpty() ? 1 : 0));
}

void TestFxCash::cashCheckAtMonthEnd_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<qint64>("usdOut"); // paid out of the register on 10.03.2026
    QTest::addColumn<qint64>("rate");
    QTest::addColumn<QString>("detail"); // empty: no warning

    // 100,00 USD in at 1,25 (80,00 EUR) on 05.03, out at 1,20 (83,33 EUR): 0,00 USD held, −3,33 EUR before the
    // revaluation.
    QTest::newRow("USD register emptied") << "usd" << qint64(10000) << qint64(1'200'000) << QString();
    // 101,00 USD out at 1,30 are 77,69 EUR: 2,31 EUR left, but 1,00 USD more than came in.
    QTest::newRow("USD register below zero in dollars")
        << "usd" << qint64(10100) << qint64(1'300'000) << QStringLiteral("−1,00 USD на 10.03.2026");
    // 80,00 EUR put in by a line in euro alone on 03.03, or opened by hand: 80,00 − 83,33 = −3,33 EUR.
    QTest::newRow("USD register with a line in euro alone")
        << "euro line" << qint64(10000) << qint64(1'200'000) << QStringLiteral("−3,33 на 10.03.2026");
    QTest::newRow("USD register opened by hand")
        << "opening" << qint64(10000) << qint64(1'200'000) << QStringLiteral("−3,33 на 10.03.2026");
    // A euro register: 100,00 EUR out of nothing.
    QTest::newRow("euro register") << "eur" << qint64(0) << qint64(0) << QStringLiteral("−100,00 на 10.03.2026");
}

// The month-end warning judges a register by what it holds in the currency its books carry whole.
void TestFxCash::cashCheckAtMonthEnd()
{
    QFETCH(QString, setup);
    QFETCH(qint64, usdOut);
    QFETCH(qint64, rate);
    QFETCH(QString, detail);
    FxBooks b;
    b.cashInDollars();
    b.db->exec(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES ('cash.block_negative', '0')"));
    QString title = QStringLiteral("Касовата наличност не е отрицателна · Каса USD");
    if (setup == QLatin1String("eur")) {
        b.db->exec(QStringLiteral("UPDATE cash_accounts SET kind = 'cash', name = 'Каса EUR' WHERE id = 1"));
        b.document(QDate(2026, 3, 10), {LedgerBooks::line(QStringLiteral("602"), QStringLiteral("503"), 10000)});
        title = QStringLiteral("Касовата наличност не е отрицателна · Каса EUR");
    } else {
        const qint64 partner = b.partner(QStringLiteral("Акме"));
        const CurrencyService fx = b.currencies();
        if (setup == QLatin1String("usd")) {
            const QString sale = LedgerBooks::docKey(b.fxInvoice(true, partner, QStringLiteral("USD"), 8000, 10000));
            QVERIFY(fx.pay(sale, QDate(2026, 3, 5), 4, Money{10000}, Decimal{1'250'000}, true, std::nullopt).ok());
        } else if (setup == QLatin1String("euro line")) {
            b.document(QDate(2026, 3, 3), {LedgerBooks::line(QStringLiteral("501"), QStringLiteral("503"), 8000)});
        } else {
            b.db->exec(QStringLiteral("INSERT INTO opening_balances (account_code, fiscal_year, amount_cents) "
                                      "VALUES ('501', 2026, 8000)"));
        }
        const QString purchase =
            LedgerBooks::docKey(b.fxInvoice(false, partner, QStringLiteral("USD"), 16000, 20000));
        const OpResult out =
            fx.pay(purchase, QDate(2026, 3, 10), 4, Money{usdOut}, Decimal{rate}, true, std::nullopt);
        QVERIFY2(out.ok(), qPrintable(out.error));
    }
    const ClosingChecklist list = ClosingService{*b.db, QStringLiteral("Тест")}.checklist(2026, 3);
    const auto check = std::find_if(list.checks.cbegin(), list.checks.cend(),
                                    [&](const ClosingCheck &c) { return c.title == title; });
    QVERIFY(check != list.checks.cend());
    QCOMPARE(check->state, detail.isEmpty() ? ClosingCheck::Ok : ClosingCheck::Warn);
    QCOMPARE(check->detail, detail.isEmpty() ? QStringLiteral("Изпълнено ✓") : detail);
}

void TestFxCash::revaluationMovesNoCash_data()
{
    QTest::addColumn<QString>("setup");
    QTest::newRow("storno of a gain, red") << "gain";
    QTest::newRow("storno of a gain, reverse entry") << "gain, reverse entry";
    QTest::newRow("loss after the dollars went out") << "loss";
}

// A revaluation moves the euro value of a register in dollars and no dollar: neither it nor its storno is held to
// what the register holds in euro.
void TestFxCash::revaluationMovesNoCash()
{
    QFETCH(QString, setup);
    FxBooks b;
    b.cashInDollars();
    b.db->exec(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES ('storno_reverse', ?)"),
               {setup.endsWith(QLatin1String("reverse entry")) ? QStringLiteral("1") : QStringLiteral("0")});
    const qint64 partner = b.partner(QStringLiteral("Акме"));
    const CurrencyService fx = b.currencies();
    if (setup.startsWith(QLatin1String("gain"))) {
        // 100,00 USD in on 05.03 at 1,25 (80,00 EUR), out on 10.03 at 1,20 (83,33 EUR): at 1,25 on 31.03 the empty
        // register's −3,33 EUR is a gain, 501/724 3,33. Its storno takes the 3,33 EUR back and no dollar.
        const QString sale = LedgerBooks::docKey(b.fxInvoice(true, partner, QStringLiteral("USD"), 8000, 10000));
        const QString purchase = LedgerBooks::docKey(b.fxInvoice(false, partner, QStringLiteral("USD"), 8000, 10000));
        QVERIFY(fx.pay(sale, QDate(2026, 3, 5), 4, Money{10000}, Decimal{1'250'000}, true, std::nullopt).ok());
        QVERIFY(fx.pay(purchase, QDate(2026, 3, 10), 4, Money{10000}, Decimal{1'200'000}, true, std::nullopt).ok());
        QVERIFY(fx.setRate(QStringLiteral("USD"), QDate(2026, 3, 31), Decimal{1'250'000}).ok());
        const OpResult revaluation = fx.revalue(QDate(2026, 3, 31), true);
        QVERIFY2(revaluation.ok(), qPrintable(revaluation.error));
        QCOMPARE(b.lines(revaluation.id), QStringList{QStringLiteral("501/724 333")});
        const OpResult storno =
            DocumentService(*b.db, QStringLiteral("Тест"), PostingAccounts{}).storno(revaluation.id, QDate(2026, 3, 31));
        QVERIFY2(storno.ok(), qPrintable(storno.error));
        QCOMPARE(Ledger(*b.db).balance(QStringLiteral("501"), QDate(2026, 3, 31)), Money{-333});
        QCOMPARE(Ledger(*b.db).balance(QStringLiteral("724"), QDate(2026, 3, 31)), Money{});
        return;
    }
    // 1 000,00 USD in on 01.03 at 1,25 (800,00 EUR), out on 02.04 at 1,28 (781,25 EUR); March's revaluation at 1,30,
    // made after that, values the 1 000,00 USD held on 31.03 at 769,23 EUR: a loss of 30,77, 624/501.
    const QString sale =
        LedgerBooks::docKey(b.fxInvoice(true, partner, QStringLiteral("USD"), 80000, 100000, QDate(2026, 3, 1)));
    const QString purchase =
        LedgerBooks::docKey(b.fxInvoice(false, partner, QStringLiteral("USD"), 78125, 100000, QDate(2026, 4, 2)));
    QVERIFY(fx.pay(sale, QDate(2026, 3, 1), 4, Money{100000}, Decimal{1'250'000}, true, std::nullopt).ok());
    QVERIFY(fx.pay(purchase, QDate(2026, 4, 2), 4, Money{100000}, Decimal{1'280'000}, true, std::nullopt).ok());
    QVERIFY(fx.setRate(QStringLiteral("USD"), QDate(2026, 3, 31), Decimal{1'300'000}).ok());
    const OpResult revaluation = fx.revalue(QDate(2026, 3, 31), true);
    QVERIFY2(revaluation.ok(), qPrintable(revaluation.error));
    QCOMPARE(b.lines(revaluation.id), QStringList{QStringLiteral("624/501 3077")});
    QCOMPARE(Ledger(*b.db).balance(QStringLiteral("501"), QDate(2026, 3, 31)), Money{76923});
    QCOMPARE(fx.fxBalance(QStringLiteral("501"), QStringLiteral("USD"), QDate(2026, 4, 30)), Money{});
}

void TestFxCash::euroLineTakenBack_data()
{
    QTest::addColumn<bool>("stornoed");
    QTest::addColumn<QString>("detail"); // of February's check once the payment is posted anyway

    // Without the line taken back the register is kept in dollars: 1 000,00 USD held, 1 040,00 paid out, although
    // the 952,38 EUR it holds cover the 945,45.
    QTest::newRow("euro line stornoed") << true << QStringLiteral("−40,00 USD на 10.02.2027");
    // A line in euro alone that stands leaves the register held in euro as well: neither its 844,70 EUR
    // (854,70 − 10,00) nor its dollars cover the payment, and the month's check reads the euro, short by 100,75.
    QTest::newRow("euro line standing") << false << QStringLiteral("−100,75 на 10.02.2027");
}

// USD 1 000,00 in on 05.01.2027 at 1,17 (854,70 EUR); 10,00 EUR paid out on 06.01 by a line without the currency,
// stornoed on 07.01; the revaluation of 31.01 at 1,05 makes the dollars 952,38 EUR (501/724 97,68). On 10.02 the
// register pays out USD 1 040,00 at 1,10, 945,45 EUR: less euro than it holds, more dollars.
void TestFxCash::euroLineTakenBack()
{
    QFETCH(bool, stornoed);
    QFETCH(QString, detail);
    FxBooks b;
    b.cashInDollars();
    const CurrencyService fx = b.currencies();
    EntryLine in = LedgerBooks::line(QStringLiteral("501"), QStringLiteral("503"), 85470);
    in.currency = QStringLiteral("USD");
    in.fxAmount = Money{100000};
    in.fxRate = Decimal{1'170'000};
    b.document(QDate(2027, 1, 5), {in}, 0, true, QStringLiteral("ПКО"));
    const qint64 euro = b.document(QDate(2027, 1, 6),
                                   {LedgerBooks::line(QStringLiteral("602"), QStringLiteral("501"), 1000)}, 0, true,
                                   QStringLiteral("РКО"));
    if (stornoed) {
        DocumentService documents(*b.db, QStringLiteral("Тест"), PostingAccounts{});
        const OpResult storno = documents.storno(euro, QDate(2027, 1, 7));
        QVERIFY2(storno.ok(), qPrintable(storno.error));
        QVERIFY(fx.setRate(QStringLiteral("USD"), QDate(2027, 1, 31), Decimal{1'050'000}).ok());
        const OpResult revaluation = fx.revalue(QDate(2027, 1, 31), true);
        QVERIFY2(revaluation.ok(), qPrintable(revaluation.error));
        QCOMPARE(b.lines(revaluation.id), QStringList{QStringLiteral("501/724 9768")});
    }

    EntryLine out = LedgerBooks::line(QStringLiteral("602"), QStringLiteral("501"), 94545);
    out.currency = QStringLiteral("USD");
    out.fxAmount = Money{104000};
    out.fxRate = Decimal{1'100'000};
    Document payment;
    payment.typeCode = QStringLiteral("РКО");
    payment.kind = DocKind::Cash;
    payment.date = QDate(2027, 2, 10);
    payment.lines = {out};
    QCOMPARE(CashAccountService(*b.db, {}).cashProblem(payment),
             QStringLiteral("Каса USD няма достатъчна наличност към 10.02.2027: налични са 1\u00A0000,00 USD, а "
                            "документът изплаща 1\u00A0040,00 USD."));

    b.document(payment.date, payment.lines);
    const ClosingChecklist list = ClosingService{*b.db, QStringLiteral("Тест")}.checklist(2027, 2);
    const auto check = std::find_if(list.checks.cbegin(), list.checks.cend(), [](const ClosingCheck &c) {
        return c.title == QStringLiteral("Касовата наличност не е отрицателна · Каса USD");
    });
    QVERIFY(check != list.checks.cend());
    QCOMPARE(check->state, ClosingCheck::Warn);
    QCOMPARE(check->detail, detail);
}

void TestFxCash::basisMakesNoRevaluation_data()
{
    QTest::addColumn<qint64>("held"); // in the euro till since 01.03.2026
    QTest::addColumn<bool>("toAlfa");
    QTest::addColumn<QString>("error");
    const QString limit = QStringLiteral("Плащането в брой от 9\u00A0000,00 EUR достига ограничението от 5\u00A0112,92 EUR "
                                         "(Закон за ограничаване на плащанията в брой). Платете по банка или изключете "
                                         "контрола от „Банка и каса › Сметки и каси“.");
    // Paid to nobody, the 9 000,00 are held to the 100,00 the till holds.
    QTest::newRow("till short") << qint64(10000) << false
                                << QStringLiteral("Каса няма достатъчна наличност към 10.03.2026: налични са 100,00 "
                                                  "EUR, а документът изплаща 9\u00A0000,00 EUR.");
    // Paid to Алфа, the limit of a cash payment refuses it first, whatever the till holds.
    QTest::newRow("till short, to Алфа") << qint64(10000) << true << limit;
    QTest::newRow("over the limit") << qint64(10000000) << true << limit;
}

// A memorial order keyed by hand under the revaluation's basis pays 9 000,00 in cash out of the euro till: it is no
// revaluation, and the till's balance and the limit of a cash payment hold for it.
void TestFxCash::basisMakesNoRevaluation()
{
    QFETCH(qint64, held);
    QFETCH(bool, toAlfa);
    QFETCH(QString, error);
    FxBooks b;
    b.db->exec(QStringLiteral("UPDATE cash_accounts SET kind = 'cash', name = 'Каса', currency = 'EUR' WHERE id = 4"));
    const qint64 alfa = toAlfa ? b.partner(QStringLiteral("Алфа")) : 0;
    b.document(QDate(2026, 3, 1), {LedgerBooks::line(QStringLiteral("501"), QStringLiteral("503"), held)}, 0, true,
               QStringLiteral("ПКО"));
    DocumentInput memorial;
    memorial.typeCode = QStringLiteral("МО");
    memorial.date = QDate(2026, 3, 10);
    memorial.partnerId = alfa;
    memorial.basis = QStringLiteral("Преоценка на валутните позиции към 10.03.2026");
    DocumentService documents(*b.db, QStringLiteral("Тест"), PostingAccounts{});
    const OpResult posted =
        documents.saveLines(memorial, {LedgerBooks::line(QStringLiteral("401"), QStringLiteral("501"), 900000, alfa)}, true);
    QCOMPARE(posted.error, error);
    QCOMPARE(Ledger(*b.db).balance(QStringLiteral("501"), QDate(2026, 3, 31)), Money{held});
}

QTEST_GUILESS_MAIN(TestFxCash)
#include "tst_fxcash.moc"
