#include "fxfixture.h"

#include "core/ledger.h"
#include "services/analytics.h"
#include "services/assistant.h"
#include "services/currencies.h"
#include "services/cashaccounts.h"
#include "services/closing.h"
#include "services/documents.h"
#include "services/monthend.h"

using namespace tuvel;
using tuvel::test::FxBooks;
using tuvel::test::LedgerBooks;

namespace {

// The line of an exchange difference, gain positive, on the item's account.
QString differenceLine(const QString &party, qint64 gain)
{
    return gain > 0 ? QStringLiteral("%1/724 %2").arg(party).arg(gain) : QStringLiteral("624/%1 %2").arg(party).arg(-gain);
}

} // namespace

class TestFxOperations : public QObject {
    Q_OBJECT

private slots:
    void paymentsAndRevaluation_data();
    void paymentsAndRevaluation();
    void workedPayment_data();
    void workedPayment();
    void paymentOnTheItemsAccount_data();
    void paymentOnTheItemsAccount();
    void paymentRefusals_data();
    void paymentRefusals();
    void revaluationCases();
    void inactiveAccountIsRevalued();
    void typedOpeningIsNotRevalued_data();
    void typedOpeningIsNotRevalued();
    void euroLinesAreRevalued_data();
    void euroLinesAreRevalued();
    void euroFeeStandingIsNotRevalued_data();
    void euroFeeStandingIsNotRevalued();
    void revaluationStornoOnItsDay();
    void revaluationRefusals();
    void revaluationAfterTransfer_data();
    void revaluationAfterTransfer();
    void transferWaitsForTheCarryOfCurrency();
    void revaluationPostingFailureLeavesNothing();
    void monthEndReplacesItsDraft_data();
    void monthEndReplacesItsDraft();
    void monthEndWantsTheClosingRate_data();
    void monthEndWantsTheClosingRate();
    void draftAfterANewerRate_data();
    void draftAfterANewerRate();
    void draftAtAStaleRate();
};

// Every figure below was worked out by hand: euro = currency × 1,000,000 / rate, the book value of a part =
// remaining euro × part / remaining currency, both rounded half away from zero.
void TestFxOperations::paymentsAndRevaluation_data()
{
    QTest::addColumn<bool>("sale");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QList<qint64>>("figures"); // F, r0, P1, r1, P2, r2, r3 (revaluation), r4
    QTest::addColumn<QList<qint64>>("expected"); // E, e1, d1, e2, d2, revaluation, e3, d3 (d: gain positive)

    // USD 1,234.56 at 1.083417 = 113,951 cents (1,139.51).
    // 400.00 at 1.091283 = 366.54; carried 1,139.51 × 400 / 1,234.56 = 369.20; loss 2.66.
    // 333.33 at 1.076549 = 309.63; carried 772.31 × 333.33 / 834.56 = 307.67; gain 1.96.
    // 501.23 left, carried 462.64; at 1.102938 worth 454.45: revaluation −8.19.
    // 501.23 at 1.069871 = 468.50; carried 454.45 (the revalued rest): gain 14.05.
    const QList<qint64> usd{123456, 1083417, 40000, 1091283, 33333, 1076549, 1102938, 1069871};
    QTest::newRow("receivable USD") << true << "USD" << usd
                                    << QList<qint64>{113951, 36654, -266, 30963, 196, -819, 46850, 1405};
    // The same amounts owed: a payable gains when less euro leaves than was carried.
    QTest::newRow("payable USD") << false << "USD" << usd
                                 << QList<qint64>{113951, 36654, 266, 30963, -196, -819, 46850, -1405};

    // GBP 2,500.00 at 0.857193 = 2,916.50.
    // 1,000.01 at 0.861107 = 1,161.31; carried 2,916.50 × 1,000.01 / 2,500.00 = 1,166.61; loss 5.30.
    // 499.99 at 0.849372 = 588.66; carried 1,749.89 × 499.99 / 1,499.99 = 583.29; gain 5.37.
    // 1,000.00 left, carried 1,166.60; at 0.846645 worth 1,181.13: revaluation +14.53.
    // 1,000.00 at 0.853017 = 1,172.31 against 1,181.13: loss 8.82.
    const QList<qint64> gbp{250000, 857193, 100001, 861107, 49999, 849372, 846645, 853017};
    QTest::newRow("receivable GBP") << true << "GBP" << gbp
                                    << QList<qint64>{291650, 116131, -530, 58866, 537, 1453, 117231, -882};
    QTest::newRow("payable GBP") << false << "GBP" << gbp
                                 << QList<qint64>{291650, 116131, 530, 58866, -537, 1453, 117231, 882};
}

void TestFxOperations::paymentsAndRevaluation()
{
    QFETCH(bool, sale);
    QFETCH(QString, currency);
    QFETCH(QList<qint64>, figures);
    QFETCH(QList<qint64>, expected);
    FxBooks b;
    const QString party = sale ? QStringLiteral("411") : QStringLiteral("401");
    const qint64 partner = b.partner(QStringLiteral("Глобекс"));
    const qint64 invoice = b.fxInvoice(sale, partner, currency, expected[0], figures[0]);
    const QString key = LedgerBooks::docKey(invoice);
    const CurrencyService fx = b.currencies();
    const auto expectLines = [&](qint64 doc, qint64 euro, qint64 gain) {
        QStringList want{sale ? QStringLiteral("503/411 %1").arg(euro) : QStringLiteral("401/503 %1").arg(euro)};
        if (gain != 0)
            want << differenceLine(party, gain);
        QCOMPARE(b.lines(doc), want);
    };

    const OpResult first = fx.pay(key, QDate(2026, 3, 10), 1, Money{figures[2]}, Decimal{figures[3]}, true, std::nullopt);
    QVERIFY2(first.ok(), qPrintable(first.error));
    expectLines(first.id, expected[1], expected[2]);
    const OpResult second = fx.pay(key, QDate(2026, 3, 20), 1, Money{figures[4]}, Decimal{figures[5]}, true, std::nullopt);
    QVERIFY2(second.ok(), qPrintable(second.error));
    expectLines(second.id, expected[3], expected[4]);

    QVERIFY(fx.setRate(currency, QDate(2026, 3, 31), Decimal{figures[6]}).ok());
    const OpResult revaluation = fx.revalue(QDate(2026, 3, 31), true);
    QVERIFY2(revaluation.ok(), qPrintable(revaluation.error));
    const qint64 change = expected[5];
    const bool grows = change > 0;
    const QString revalued = sale ? (grows ? QStringLiteral("411/724") : QStringLiteral("624/411"))
                                  : (grows ? QStringLiteral("624/401") : QStringLiteral("401/724"));
    QCOMPARE(b.lines(revaluation.id), QStringList{QStringLiteral("%1 %2").arg(revalued).arg(std::abs(change))});
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT amount_cents FROM fx_revaluations WHERE item_key = ?"), {key}).toLongLong(),
             change);

    const qint64 rest = figures[0] - figures[2] - figures[4];
    const OpResult last = fx.pay(key, QDate(2026, 4, 15), 1, Money{rest}, Decimal{figures[7]}, true, std::nullopt);
    QVERIFY2(last.ok(), qPrintable(last.error));
    expectLines(last.id, expected[6], expected[7]);

    // Both remainders reach zero together, and so does the partner's account.
    const OpenItem item = *b.settlements().item(key);
    QCOMPARE(item.fxAmount - item.fxPaid, Money{});
    QCOMPARE(item.amount - item.paid, Money{});
    QCOMPARE(Ledger(*b.db).balance(party, QDate(2026, 4, 30)), Money{});
    QVERIFY(fx.positions(QDate(2026, 4, 30)).isEmpty());
}

void TestFxOperations::workedPayment_data()
{
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<qint64>("rate");
    QTest::addColumn<qint64>("euro"); // -1: not given
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<qint64>("settledEuro");

    // USD 1,000.00 booked at 909.09. 400.00 at 1.05 = 380.95 against 909.09 × 400 / 1,000 = 363.64.
    QTest::newRow("part at a rate") << qint64(40000) << qint64(1050000) << qint64(-1)
                                    << QStringList{"503/411 38095", "411/724 1731"} << qint64(36364);
    // With 380.00 on the statement the rate passed does not count: 380.00 − 363.64.
    QTest::newRow("euro amount given") << qint64(40000) << qint64(0) << qint64(38000)
                                       << QStringList{"503/411 38000", "411/724 1636"} << qint64(36364);
    // All of it at 1.10 = 909.09: exactly the carried value, so no difference line.
    QTest::newRow("no difference") << qint64(100000) << qint64(1100000) << qint64(-1) << QStringList{"503/411 90909"}
                                   << qint64(90909);
    // All of it at 1.20 = 833.33 against the whole 909.09.
    QTest::newRow("last clears the euro") << qint64(100000) << qint64(1200000) << qint64(-1)
                                          << QStringList{"503/411 83333", "624/411 7576"} << qint64(90909);
}

void TestFxOperations::workedPayment()
{
    QFETCH(qint64, amount);
    QFETCH(qint64, rate);
    QFETCH(qint64, euro);
    QFETCH(qint64, settledEuro);
    FxBooks b;
    const qint64 partner = b.partner(QStringLiteral("Акме"));
    const QString key = LedgerBooks::docKey(b.fxInvoice(true, partner, QStringLiteral("USD"), 90909, 100000));
    const std::optional<Money> given = euro < 0 ? std::nullopt : std::optional<Money>(Money{euro});
    const OpResult r = b.currencies().pay(key, QDate(2026, 3, 10), 1, Money{amount}, Decimal{rate}, true, given);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QTEST(b.lines(r.id), "lines");
    QSqlQuery q = b.db->exec(QStringLiteral("SELECT amount_cents, fx_amount_cents FROM settlements WHERE payment_doc_id = ?"),
                             {r.id});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toLongLong(), settledEuro);
    QCOMPARE(q.value(1).toLongLong(), amount);
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT kind FROM accounts WHERE code = '724'")).toString(),
             QStringLiteral("income"));
}

// An invoice on a sub-account of 411 or 401 (as an exchange file brings it) is paid and revalued on it. USD 1 000,00
// booked at 1,10 = 909,09. Paid at 1,08 = 925,93: a receivable gains 16,84, a payable loses them. Another such
// invoice revalued on 31.03 at 1,05 = 952,38: 43,29 more.
void TestFxOperations::paymentOnTheItemsAccount_data()
{
    QTest::addColumn<bool>("sale");
    QTest::addColumn<QString>("party");
    QTest::addColumn<QStringList>("paid");
    QTest::addColumn<QString>("revalued");
    QTest::newRow("sale on 4111") << true << "4111" << QStringList{"503/4111 92593", "4111/724 1684"} << "4111/724 4329";
    QTest::newRow("sale on 411") << true << "411" << QStringList{"503/411 92593", "411/724 1684"} << "411/724 4329";
    QTest::newRow("purchase on 4011") << false << "4011" << QStringList{"4011/503 92593", "624/4011 1684"} << "624/4011 4329";
    QTest::newRow("purchase on 401") << false << "401" << QStringList{"401/503 92593", "624/401 1684"} << "624/401 4329";
}

void TestFxOperations::paymentOnTheItemsAccount()
{
    QFETCH(bool, sale);
    QFETCH(QString, party);
    QFETCH(QString, revalued);
    FxBooks b;
    b.subAccounts();
    const qint64 partner = b.partner(QStringLiteral("Акме"));
    const QString usd = QStringLiteral("USD");
    const QString paid = LedgerBooks::docKey(b.fxInvoice(sale, partner, usd, 90909, 100000, QDate(2026, 3, 2), party));
    b.fxInvoice(sale, partner, usd, 90909, 100000, QDate(2026, 3, 2), party);
    const OpResult r = b.currencies().pay(paid, QDate(2026, 3, 10), 1, Money{100000}, Decimal{1080000}, true, std::nullopt);
    QCOMPARE(r.error, QString());
    QTEST(b.lines(r.id), "paid");
    const OpenItem item = *b.settlements().item(paid);
    QCOMPARE(item.amount - item.paid, Money{});
    QCOMPARE(item.fxAmount - item.fxPaid, Money{});
    QVERIFY(b.currencies().setRate(usd, QDate(2026, 3, 31), Decimal{1050000}).ok());
    const OpResult revaluation = b.currencies().revalue(QDate(2026, 3, 31), true);
    QCOMPARE(revaluation.error, QString());
    QCOMPARE(b.lines(revaluation.id), QStringList{revalued});
    // The account holds the other invoice alone, at its new value.
    QCOMPARE(Ledger(*b.db).balance(party, QDate(2026, 3, 31)), Money{sale ? 95238 : -95238});
}

void TestFxOperations::paymentRefusals_data()
{
    QTest::addColumn<QString>("item"); // "usd", "euro", "none", "paid" or "draft"
    QTest::addColumn<qint64>("account");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<qint64>("rate");
    QTest::addColumn<QString>("message"); // %1 the reference of the item

    const QString unpaid = QStringLiteral("Изберете неплатена фактура.");
    const QString remainder = QStringLiteral("Сумата е до остатъка по %1: %2 USD.");
    QTest::newRow("no item") << "none" << qint64(1) << qint64(100) << qint64(1050000) << unpaid;
    QTest::newRow("euro item") << "euro" << qint64(1) << qint64(100) << qint64(1050000)
                               << "%1 е в евро и се плаща с обикновен банков или касов документ.";
    QTest::newRow("paid in full") << "paid" << qint64(1) << qint64(100) << qint64(1050000) << unpaid;
    QTest::newRow("draft waiting") << "draft" << qint64(1) << qint64(100) << qint64(1050000)
                                   << "По %1 има плащане в чернова. Осчетоводете го или го изтрийте.";
    QTest::newRow("one cent over") << "usd" << qint64(1) << qint64(100001) << qint64(1050000) << remainder;
    QTest::newRow("nothing") << "usd" << qint64(1) << qint64(0) << qint64(1050000) << remainder;
    QTest::newRow("no rate") << "usd" << qint64(1) << qint64(100) << qint64(0)
                             << "Въведете курса на плащането: колко USD са 1 EUR.";
    QTest::newRow("card account") << "usd" << qint64(4) << qint64(100) << qint64(1050000)
                                  << "Изберете банкова сметка или каса.";
    QTest::newRow("unknown account") << "usd" << qint64(9) << qint64(100) << qint64(1050000)
                                     << "Изберете банкова сметка или каса.";
    QTest::newRow("other currency") << "usd" << qint64(3) << qint64(100) << qint64(1050000)
                                    << "„Банка GBP“ е в GBP, а %1 е в USD. Изберете сметка в същата валута или в евро.";
    // One cent at 1,000 for a euro is a thousandth of a cent.
    QTest::newRow("too small") << "usd" << qint64(2) << qint64(1) << qint64(1000000000)
                               << "Сумата е твърде малка за този курс.";
}

void TestFxOperations::paymentRefusals()
{
    QFETCH(QString, item);
    QFETCH(qint64, account);
    QFETCH(qint64, amount);
    QFETCH(qint64, rate);
    QFETCH(QString, message);
    FxBooks b;
    const qint64 partner = b.partner(QStringLiteral("Акме"));
    QString key = QStringLiteral("doc:999");
    if (item == QLatin1String("euro")) {
        key = LedgerBooks::docKey(b.sale(partner, QDate(2026, 3, 2), 10000, 2000));
    } else if (item != QLatin1String("none")) {
        key = LedgerBooks::docKey(b.fxInvoice(true, partner, QStringLiteral("USD"), 90909, 100000));
        if (item == QLatin1String("paid"))
            b.pay(key, 90909, true, 100000);
        if (item == QLatin1String("draft"))
            b.pay(key, 100, false, 110);
    }
    const QString reference = key == QLatin1String("doc:999") ? QString() : b.settlements().item(key)->reference();
    const qint64 documents = b.count(QStringLiteral("SELECT COUNT(*) FROM documents"));
    const OpResult r =
        b.currencies().pay(key, QDate(2026, 3, 10), account, Money{amount}, Decimal{rate}, true, std::nullopt);
    QString want = message;
    want.replace(QLatin1String("%1"), reference).replace(QLatin1String("%2"), Money{100000}.toString());
    QCOMPARE(r.error, want);
    QCOMPARE(r.id, 0);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents")), documents);
}

void TestFxOperations::revaluationCases()
{
    FxBooks b;
    const CurrencyService fx = b.currencies();
    const QDate end(2026, 3, 31);
    const qint64 acme = b.partner(QStringLiteral("Акме"));
    const qint64 initech = b.partner(QStringLiteral("Инитех"));
    // USD 1,000.00 at 909.09 on both sides; at 1.05 each is worth 952.38 (95,238.1 rounded): 43.29 more.
    const QString receivable = LedgerBooks::docKey(b.fxInvoice(true, acme, QStringLiteral("USD"), 90909, 100000));
    const QString payable = LedgerBooks::docKey(b.fxInvoice(false, initech, QStringLiteral("USD"), 90909, 100000));
    // An invoice after the date is no position yet.
    b.fxInvoice(true, acme, QStringLiteral("USD"), 1000, 1100, QDate(2026, 4, 2));
    // The USD bank account holds USD 500.00 carried at 450.00; at 1.25 it is worth 400.00.
    EntryLine cash = LedgerBooks::line(QStringLiteral("504"), QStringLiteral("702"), 45000);
    cash.currency = QStringLiteral("USD");
    cash.fxAmount = Money{50000};
    b.document(QDate(2026, 3, 5), {cash});
    QVERIFY(fx.setRate(QStringLiteral("USD"), end, Decimal{1050000}).ok());

    QList<FxPosition> positions = fx.positions(end);
    QCOMPARE(positions.size(), 3);
    QCOMPARE(positions[0].key, receivable);
    QCOMPARE(positions[0].currentEur, Money{95238});
    QCOMPARE(positions[1].key, payable);
    QCOMPARE(positions[2].kind, QStringLiteral("cash"));
    QCOMPARE(positions[2].fxAmount, Money{50000});
    QCOMPARE(positions[2].bookEur, Money{45000});
    QCOMPARE(positions[2].currentEur, Money{47619}); // 50,000 × 1,000,000 / 1,050,000 = 47,619.05

    const OpResult r = fx.revalue(end, true);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(b.lines(r.id), (QStringList{"411/724 4329", "624/401 4329", "504/724 2619"}));
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM fx_revaluations WHERE rate_micros = 1050000 "
                                    "AND amount_cents = 4329")),
             2);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM fx_revaluations")), 2);
    positions = fx.positions(end);
    for (const FxPosition &p : positions)
        QCOMPARE(p.bookEur, p.currentEur);
    QCOMPARE(fx.revalue(end, true).error,
             QStringLiteral("Няма курсови разлики към 31.03.2026: валутните позиции са по същия курс."));

    // At 1.25 the bank's 500.00 are worth 400.00 against the 476.19 now carried.
    QVERIFY(fx.setRate(QStringLiteral("USD"), QDate(2026, 4, 30), Decimal{1250000}).ok());
    const OpResult april = fx.revalue(QDate(2026, 4, 30), false);
    QVERIFY(april.ok());
    QCOMPARE(b.lines(april.id).last(), QStringLiteral("624/504 7619"));
    QCOMPARE(fx.revalue(QDate(2026, 4, 30), true).error,
             QStringLiteral("Има преоценка в чернова. Осчетоводете я или я изтрийте от „Операции“."));
}

// An account set inactive with dollars on it still holds them: USD 5 000,00 carried at 4 500,00 are worth 4 761,90
// at 1,05 (500 000 × 1 000 000 / 1 050 000 = 476 190,48 cents), a gain of 261,90.
void TestFxOperations::inactiveAccountIsRevalued()
{
    FxBooks b;
    const CurrencyService fx = b.currencies();
    const QDate end(2026, 3, 31);
    EntryLine cash = LedgerBooks::line(QStringLiteral("504"), QStringLiteral("702"), 450000);
    cash.currency = QStringLiteral("USD");
    cash.fxAmount = Money{500000};
    b.document(QDate(2026, 3, 5), {cash});
    const CashAccountService accounts(*b.db, QStringLiteral("Тест"));
    std::optional<CashAccount> usd;
    for (const CashAccount &a : accounts.accounts(QString(), false)) {
        if (a.id == 2)
            usd = a;
    }
    QVERIFY(usd);
    usd->active = false;
    const OpResult saved = accounts.save(*usd);
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    QCOMPARE(b.count(QStringLiteral("SELECT active FROM cash_accounts WHERE id = 2")), 0);
    QVERIFY(fx.setRate(QStringLiteral("USD"), end, Decimal{1050000}).ok());

    const QList<FxPosition> positions = fx.positions(end);
    QCOMPARE(positions.size(), 1);
    QCOMPARE(positions[0].account, QStringLiteral("504"));
    QCOMPARE(positions[0].bookEur, Money{450000});
    QCOMPARE(positions[0].currentEur, Money{476190});
    const OpResult r = fx.revalue(end, true);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(b.lines(r.id), QStringList{QStringLiteral("504/724 26190")});
}

// USD 10 000 on 504 typed in as an opening of 9 090,91 EUR (at 1,10): the books hold no amount in dollars, so at the
// same 1,10 nothing changes and 504 is not written off. An invoice of USD 1 000 booked at 952,38 (at 1,05) is worth
// 909,09 at 1,10 (100 000 × 1 000 000 / 1 100 000 = 90 909,09 cents): a loss of 43,29, revalued as before.
// The closing checklist and the month-end tell the invoice's difference, and then the revaluation done, with 504
// named beside it.
void TestFxOperations::typedOpeningIsNotRevalued_data()
{
    QTest::addColumn<bool>("withInvoice");
    QTest::addColumn<QString>("check");      // before the revaluation, then after it
    QTest::addColumn<QString>("checkAfter"); // state:detail
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("stepAfter");
    const QString left = QStringLiteral("Без наличност във валутата, не се преоценява: 504");
    const QString unknown = QStringLiteral("1 сметка във валута без известна наличност във валутата");
    QTest::newRow("account alone") << false << "warn:" + left << "warn:" + left << "blocked:" + unknown
                                   << "blocked:" + unknown;
    QTest::newRow("beside an invoice")
        << true << "warn:Разлики по курса: 43,29 · " + left << "ok:Изпълнено ✓ · " + left
        << "pending:1 позиция с курсови разлики общо 43,29 EUR · " + unknown
        << "done:направена към 31.01.2026 · " + unknown;
}

void TestFxOperations::typedOpeningIsNotRevalued()
{
    QFETCH(bool, withInvoice);
    FxBooks b;
    const CurrencyService fx = b.currencies();
    const QDate end(2026, 1, 31);
    b.opening(QStringLiteral("504"), 2026, 0, 909091);
    if (withInvoice)
        b.fxInvoice(true, b.partner(QStringLiteral("Акме")), QStringLiteral("USD"), 95238, 100000, QDate(2026, 1, 10));
    QVERIFY(fx.setRate(QStringLiteral("USD"), end, Decimal{1100000}).ok());
    const QString notice = QStringLiteral(
        "Сметка 504 „Банка USD“ не се преоценява: наличността ѝ в USD не е известна, защото началното ѝ салдо е "
        "въведено на ръка в евро. Въведете началното салдо с документ в USD (сумата във валутата и курса) вместо на "
        "ръка и направете преоценката отново.");

    const QList<FxPosition> positions = fx.positions(end);
    QCOMPARE(positions.size(), withInvoice ? 2 : 1);
    const FxPosition &cash = positions.last();
    QCOMPARE(cash.account, QStringLiteral("504"));
    QCOMPARE(cash.bookEur, Money{909091});
    QCOMPARE(cash.currentEur, Money{909091});
    QCOMPARE(cash.unrevalued, notice);

    const auto check = [&] {
        const ClosingChecklist list = ClosingService{*b.db, QStringLiteral("Тест")}.checklist(2026, 1);
        for (const ClosingCheck &c : list.checks) {
            if (c.title == QStringLiteral("Валутните позиции са преоценени"))
                return (c.state == ClosingCheck::Ok ? QStringLiteral("ok:") : QStringLiteral("warn:")) + c.detail;
        }
        return QString();
    };
    const auto step = [&] {
        const MonthStep s = MonthEndService(*b.db, QStringLiteral("Тест")).steps(2026, 1).last();
        return s.state + QLatin1Char(':') + s.detail;
    };
    QTEST(check(), "check");
    QTEST(step(), "step");

    const qint64 documents = b.count(QStringLiteral("SELECT COUNT(*) FROM documents"));
    const OpResult r = fx.revalue(end, true);
    if (withInvoice) {
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(b.lines(r.id), QStringList{QStringLiteral("624/411 4329")});
    } else {
        QCOMPARE(r.error, notice);
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents")), documents);
    }
    QCOMPARE(Ledger(*b.db).balance(QStringLiteral("504"), end), Money{909091});
    QTEST(check(), "checkAfter");
    QTEST(step(), "stepAfter");
}

void TestFxOperations::euroLinesAreRevalued_data()
{
    QTest::addColumn<bool>("fee");
    QTest::addColumn<QString>("line");
    // A fee of 5,00 keyed without its currency and stornoed the same day, then keyed again with USD 5,50: 504 holds
    // USD 994,50 carried at 904,09 EUR, worth 947,14 at 1,05 (99 450 × 1 000 000 / 1 050 000 = 94 714,29 cents).
    QTest::newRow("a fee stornoed and keyed again") << true << "504/724 4305";
    // A difference of 5,00 booked 624/504 with no currency amount: USD 1 000,00 carried at 904,09 EUR, worth 952,38.
    QTest::newRow("a difference on the account") << false << "504/724 4829";
}

// USD 1 000 put on 504 for 909,09 EUR on 05.11.2026. Lines in euro alone are in its book value already; its amount
// in dollars comes from its lines in dollars, so it is revalued as any account.
void TestFxOperations::euroLinesAreRevalued()
{
    QFETCH(bool, fee);
    FxBooks b;
    const CurrencyService fx = b.currencies();
    const QDate end(2026, 11, 30);
    b.dollarsOn504();
    if (fee) {
        const QDate day(2026, 11, 10);
        const qint64 mistaken = b.document(day, {LedgerBooks::line(QStringLiteral("629"), QStringLiteral("504"), 500)});
        const OpResult storno = DocumentService(*b.db, QStringLiteral("Тест"), PostingAccounts{}).storno(mistaken, day);
        QVERIFY2(storno.ok(), qPrintable(storno.error));
        EntryLine again = LedgerBooks::line(QStringLiteral("629"), QStringLiteral("504"), 500);
        again.currency = QStringLiteral("USD");
        again.fxAmount = Money{550};
        b.document(day, {again});
    } else {
        QVERIFY(fx.ensureDifferenceAccounts().ok());
        b.document(QDate(2026, 11, 20), {LedgerBooks::line(QStringLiteral("624"), QStringLiteral("504"), 500)});
    }
    QVERIFY(fx.setRate(QStringLiteral("USD"), end, Decimal{1050000}).ok());
    const QList<FxPosition> positions = fx.positions(end);
    QCOMPARE(positions.size(), 1);
    QCOMPARE(positions[0].unrevalued, QString());
    QCOMPARE(positions[0].bookEur, Money{90409});
    QCOMPARE(positions[0].fxAmount, Money{fee ? 99450 : 100000});

    const OpResult r = fx.revalue(end, true);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QFETCH(QString, line);
    QCOMPARE(b.lines(r.id), QStringList{line});
}

// A fee of 5,00 keyed in euro alone that stands: the bank took dollars the books do not know of, so the account is
// not revalued (at 1,05 it would book 48,29 where the USD 994,50 it holds give 43,05) and nothing is written.
void TestFxOperations::euroFeeStandingIsNotRevalued_data()
{
    QTest::addColumn<bool>("named");
    QTest::newRow("in euro alone") << false;
    QTest::newRow("in dollars without an amount") << true;
}

void TestFxOperations::euroFeeStandingIsNotRevalued()
{
    QFETCH(bool, named);
    FxBooks b;
    const CurrencyService fx = b.currencies();
    const QDate end(2026, 11, 30);
    b.dollarsOn504();
    EntryLine fee = LedgerBooks::line(QStringLiteral("629"), QStringLiteral("504"), 500);
    if (named)
        fee.currency = QStringLiteral("USD");
    b.document(QDate(2026, 11, 10), {fee});
    QVERIFY(fx.setRate(QStringLiteral("USD"), end, Decimal{1050000}).ok());
    const QList<FxPosition> positions = fx.positions(end);
    QCOMPARE(positions.size(), 1);
    QVERIFY2(positions[0].unrevalued.startsWith(QStringLiteral("Сметка 504 ")), qPrintable(positions[0].unrevalued));
    QVERIFY2(positions[0].unrevalued.contains(QStringLiteral(" от 10.11.2026 я движи без сума в USD.")),
             qPrintable(positions[0].unrevalued));
    QCOMPARE(positions[0].currentEur, positions[0].bookEur);
    const QString before = tuvel::test::snapshot(*b.db);
    QCOMPARE(fx.revalue(end, true).error, positions[0].unrevalued);
    QCOMPARE(tuvel::test::snapshot(*b.db), before);
}

// USD 1 000 invoiced on 02.12.2026 at 909,09 EUR is worth 952,38 at 1,05 on 31.12 (+43,29) and 961,54 at 1,04
// (100 000 × 1 000 000 / 1 040 000 = 96 153,85 cents): +52,45 once the first revaluation is reversed. Its storno asked
// for on 12.01.2027 is dated 31.12.2026, so that 411 in the ledger is the open item's 961,54 and 724 holds 52,45 for
// 2026 alone.
void TestFxOperations::revaluationStornoOnItsDay()
{
    FxBooks b;
    const CurrencyService fx = b.currencies();
    const QDate end(2026, 12, 31);
    const QDate working(2027, 1, 12);
    const QString key = LedgerBooks::docKey(
        b.fxInvoice(true, b.partner(QStringLiteral("Акме")), QStringLiteral("USD"), 90909, 100000, QDate(2026, 12, 2)));
    QVERIFY(fx.setRate(QStringLiteral("USD"), end, Decimal{1050000}).ok());
    const OpResult first = fx.revalue(end, true);
    QVERIFY2(first.ok(), qPrintable(first.error));
    QCOMPARE(b.lines(first.id), QStringList{QStringLiteral("411/724 4329")});

    DocumentService documents(*b.db, QStringLiteral("Тест"), PostingAccounts{});
    QCOMPARE(documents.stornoDay(first.id, working), end);
    QCOMPARE(documents.storno(first.id, working).error,
             QStringLiteral("Сторното на преоценката се датира с нейната дата, за да върне разликите към същия ден: "
                            "сторнирайте с дата 31.12.2026."));
    // A closed month of its day refuses it as any write there, and before its form opens, as no other day is left.
    QCOMPARE(documents.stornoRefusal(first.id), QString());
    b.closeMonth(2026, 12);
    const QString closed = QStringLiteral("Период 12.2026 е приключен. Отключете го от Файл › Периоди.");
    QCOMPARE(documents.stornoRefusal(first.id), closed);
    QCOMPARE(documents.storno(first.id, end).error, closed);
    b.db->exec(QStringLiteral("UPDATE periods SET status = 'open' WHERE year = 2026 AND month = 12"));
    QCOMPARE(documents.stornoRefusal(first.id), QString());
    const OpResult storno = documents.storno(first.id, documents.stornoDay(first.id, working));
    QVERIFY2(storno.ok(), qPrintable(storno.error));

    QVERIFY(fx.setRate(QStringLiteral("USD"), end, Decimal{1040000}).ok());
    const OpResult again = fx.revalue(end, true);
    QVERIFY2(again.ok(), qPrintable(again.error));
    QCOMPARE(b.lines(again.id), QStringList{QStringLiteral("411/724 5245")});
    const Ledger ledger(*b.db);
    QCOMPARE(b.settlements().item(key)->amount, Money{96154});
    QCOMPARE(ledger.balance(QStringLiteral("411"), end), Money{96154});
    QCOMPARE(ledger.balance(QStringLiteral("724"), end), Money{-5245});
}

void TestFxOperations::revaluationRefusals()
{
    FxBooks b;
    const CurrencyService fx = b.currencies();
    const QDate end(2026, 3, 31);
    const qint64 acme = b.partner(QStringLiteral("Акме"));
    const QString usd = LedgerBooks::docKey(b.fxInvoice(true, acme, QStringLiteral("USD"), 90909, 100000));
    b.fxInvoice(false, acme, QStringLiteral("GBP"), 11000, 10000);
    QVERIFY(fx.setRate(QStringLiteral("USD"), end, Decimal{1050000}).ok());
    QCOMPARE(fx.revalue(QDate(), true).error, QStringLiteral("Въведете датата на преоценката."));
    // One position without a rate stops all of it.
    QCOMPARE(fx.revalue(end, true).error,
             QStringLiteral("Няма курс на GBP към 31.03.2026. Изтеглете курсовете или въведете курса в "
                            "„Номенклатури › Валутни курсове“."));
    QVERIFY(fx.setRate(QStringLiteral("GBP"), end, Decimal{900000}).ok());
    b.pay(usd, 100, false, 110);
    QCOMPARE(fx.revalue(end, true).error,
             QStringLiteral("Има плащане във валута в чернова. Осчетоводете го или го изтрийте преди преоценката."));
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM fx_revaluations")), 0);
    // An auditor may not revalue.
    QVERIFY(CurrencyService(*b.db, b.auditor()).revalue(end, true).error.startsWith(QStringLiteral("Нямате право")));
}

void TestFxOperations::revaluationPostingFailureLeavesNothing()
{
    FxBooks b;
    const CurrencyService fx = b.currencies();
    const qint64 acme = b.partner(QStringLiteral("Акме"));
    b.fxInvoice(true, acme, QStringLiteral("USD"), 90909, 100000);
    QVERIFY(fx.setRate(QStringLiteral("USD"), QDate(2026, 3, 31), Decimal{1050000}).ok());
    b.closeMonth(2026, 3);
    const qint64 documents = b.count(QStringLiteral("SELECT COUNT(*) FROM documents"));
    QVERIFY(!fx.revalue(QDate(2026, 3, 31), true).ok());
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents")), documents);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM fx_revaluations")), 0);
}

void TestFxOperations::monthEndReplacesItsDraft_data()
{
    QTest::addColumn<bool>("item");
    QTest::addColumn<QString>("pending");
    QTest::addColumn<QString>("line");
    // USD 1,000.00 booked at 909.09; at 1.05 worth 952.38 (95,238.1 rounded): 43.29 more.
    QTest::newRow("open item") << true << "1 позиция с курсови разлики общо 43,29 EUR" << "411/724 4329";
    // USD 500.00 in the bank carried at 450.00; at 1.05 worth 476.19 (47,619.05 rounded): 26.19 more.
    QTest::newRow("bank account alone") << false << "1 позиция с курсови разлики общо 26,19 EUR" << "504/724 2619";
}

// A month-end run as drafts, then posted: the posted run makes the revaluation in place of its own draft.
void TestFxOperations::monthEndReplacesItsDraft()
{
    QFETCH(bool, item);
    FxBooks b;
    const QDate end(2026, 3, 31);
    if (item) {
        b.fxInvoice(true, b.partner(QStringLiteral("Акме")), QStringLiteral("USD"), 90909, 100000);
    } else {
        EntryLine cash = LedgerBooks::line(QStringLiteral("504"), QStringLiteral("702"), 45000);
        cash.currency = QStringLiteral("USD");
        cash.fxAmount = Money{50000};
        b.document(QDate(2026, 3, 5), {cash});
    }
    QVERIFY(b.currencies().setRate(QStringLiteral("USD"), end, Decimal{1050000}).ok());
    const MonthEndService month(*b.db, QStringLiteral("Тест"));
    const auto revaluation = [&] { return month.steps(2026, 3).last(); };
    const auto state = [&] { return revaluation().state + QLatin1Char(':') + revaluation().detail; };
    QFETCH(QString, pending);
    QCOMPARE(state(), QStringLiteral("pending:") + pending);

    QStringList lines;
    QCOMPARE(month.run(2026, 3, false, &lines).error, QString());
    QCOMPARE(lines, QStringList{QStringLiteral("Преоценка на валутните позиции: готово")});
    const qint64 draft = revaluation().documentId;
    QVERIFY(draft > 0);
    QCOMPARE(state(), QStringLiteral("pending:ордерът е в чернова"));
    // Run as drafts again: still one draft.
    QCOMPARE(month.run(2026, 3, false).error, QString());
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE status = 'draft'")), 1);

    lines.clear();
    QCOMPARE(month.run(2026, 3, true, &lines).error, QString());
    QCOMPARE(lines, QStringList{QStringLiteral("Преоценка на валутните позиции: готово")});
    QCOMPARE(state(), QStringLiteral("done:направена към 31.03.2026"));
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE status = 'draft'")), 0);
    const qint64 posted = revaluation().documentId;
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE basis LIKE 'Преоценка%'")), 1);
    QFETCH(QString, line);
    QCOMPARE(b.lines(posted), QStringList{line});
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM fx_revaluations")), item ? 1 : 0);
    for (const FxPosition &p : b.currencies().positions(end))
        QCOMPARE(p.bookEur, p.currentEur);
}

// USD 10 000,00 put on the dollar account 5042 on 10.02.2027 at 1,0800: 10 000 / 1,08 = 9 259,26. Revalued first
// on 28.02 at 1,05 (10 000 / 1,05 = 9 523,81, a gain of 264,55), when asked. The map moves 5042 to 50421 on 31.03
// with its dollars; revalued on 30.06 at 1,10 the dollars are worth 10 000 / 1,10 = 9 090,91, all on 50421, and
// 5042 holds nothing.
void TestFxOperations::revaluationAfterTransfer_data()
{
    QTest::addColumn<bool>("revaluedBefore");
    QTest::addColumn<QString>("moved");
    QTest::addColumn<QString>("revalued");
    QTest::newRow("booked at 1,08") << false << "50421/5042 925926 USD 1000000" << "624/50421 16835";
    QTest::newRow("revalued at 1,05 before") << true << "50421/5042 952381 USD 1000000" << "624/50421 43290";
}

void TestFxOperations::revaluationAfterTransfer()
{
    QFETCH(bool, revaluedBefore);
    QFETCH(QString, moved);
    QFETCH(QString, revalued);
    FxBooks b;
    b.account(QStringLiteral("5042"), QStringLiteral("active"), QStringLiteral("5"));
    b.account(QStringLiteral("50421"), QStringLiteral("active"), QStringLiteral("5"));
    b.db->exec(QStringLiteral("INSERT INTO cash_accounts (id, kind, name, account_code, currency) VALUES "
                              "(5, 'bank', 'Долари стара', '5042', 'USD'), (6, 'bank', 'Долари', '50421', 'USD')"));
    const CurrencyService fx = b.currencies();
    EntryLine in = LedgerBooks::line(QStringLiteral("5042"), QStringLiteral("503"), 925926);
    in.currency = QStringLiteral("USD");
    in.fxAmount = Money{1000000};
    b.document(QDate(2027, 2, 10), {in});
    if (revaluedBefore) {
        QVERIFY(fx.setRate(QStringLiteral("USD"), QDate(2027, 2, 28), Decimal{1050000}).ok());
        const OpResult first = fx.revalue(QDate(2027, 2, 28), true);
        QVERIFY2(first.ok(), qPrintable(first.error));
        QCOMPARE(b.lines(first.id), QStringList{QStringLiteral("5042/724 26455")});
    }

    const AnalyticsService map{b.d(), QStringLiteral("Тест")};
    QCOMPARE(map.saveMap(0, QStringLiteral("5042"), QStringLiteral("50421"), {}).error, QString());
    const OpResult transfer = map.transferBalances(QDate(2027, 3, 31), true);
    QVERIFY2(transfer.ok(), qPrintable(transfer.error));
    const std::optional<Document> moving = b.repo().load(transfer.id);
    QVERIFY(moving);
    QStringList lines;
    for (const EntryLine &l : moving->lines)
        lines << QStringLiteral("%1/%2 %3 %4 %5").arg(l.debit, l.credit).arg(l.amount.cents).arg(l.currency).arg(l.fxAmount.cents);
    QCOMPARE(lines, QStringList{moved});
    const QDate june(2027, 6, 30);
    QCOMPARE(fx.fxBalance(QStringLiteral("5042"), QStringLiteral("USD"), june).cents, 0);
    QCOMPARE(fx.fxBalance(QStringLiteral("50421"), QStringLiteral("USD"), june).cents, 1000000);

    QVERIFY(fx.setRate(QStringLiteral("USD"), june, Decimal{1100000}).ok());
    const OpResult r = fx.revalue(june, true);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(b.lines(r.id), QStringList{revalued});
    QCOMPARE(Ledger(*b.db).balance(QStringLiteral("50421"), june).cents, 909091);
    QCOMPARE(Ledger(*b.db).balance(QStringLiteral("5042"), june).cents, 0);
}

// USD 10 000,00 on 5042 on 10.12.2026 at 1,0800 (10 000 / 1,08 = 9 259,26) and USD 1 000,00 on 15.01.2027 at 1,1000
// (1 000 / 1,10 = 909,09). While 2026 is not carried into the openings of 2027, the year's balance of 5042 is the
// 909,09 alone against USD 11 000: the transfer of 31.03.2027 to 50421 is refused and writes nothing. Once carried,
// 5042 holds 9 259,26 + 909,09 = 10 168,35, all of it USD 11 000, and moves to 50421 in one line.
void TestFxOperations::transferWaitsForTheCarryOfCurrency()
{
    FxBooks b;
    b.account(QStringLiteral("5042"), QStringLiteral("active"), QStringLiteral("5"));
    b.account(QStringLiteral("50421"), QStringLiteral("active"), QStringLiteral("5"));
    b.db->exec(QStringLiteral("INSERT INTO cash_accounts (id, kind, name, account_code, currency) VALUES "
                              "(5, 'bank', 'Долари стара', '5042', 'USD'), (6, 'bank', 'Долари', '50421', 'USD')"));
    const auto dollars = [&](const QDate &date, qint64 euro, qint64 fx) {
        EntryLine in = LedgerBooks::line(QStringLiteral("5042"), QStringLiteral("503"), euro);
        in.currency = QStringLiteral("USD");
        in.fxAmount = Money{fx};
        b.document(date, {in});
    };
    dollars(QDate(2026, 12, 10), 925926, 1000000);
    dollars(QDate(2027, 1, 15), 90909, 100000);

    const AnalyticsService map{b.d(), QStringLiteral("Тест")};
    QCOMPARE(map.saveMap(0, QStringLiteral("5042"), QStringLiteral("50421"), {}).error, QString());
    const QDate day(2027, 3, 31);
    const QString documents = QStringLiteral("SELECT COUNT(*) FROM documents");
    const qint64 before = b.count(documents);
    for (const bool post : {false, true})
        QCOMPARE(map.transferBalances(day, post).error,
                 QStringLiteral("Сметка 5042 има салдо във валута от предходни години: първо прехвърлете салдата на "
                                "2026 г. в началните салда за 2027 г."));
    QCOMPARE(b.count(documents), before);
    QCOMPARE(b.count(QStringLiteral("SELECT active FROM accounts WHERE code = '5042'")), 1);

    const OpResult carried = ClosingService{b.d(), QStringLiteral("Тест")}.carryForward(2026, false);
    QVERIFY2(carried.ok(), qPrintable(carried.error));
    const OpResult transfer = map.transferBalances(day, true);
    QVERIFY2(transfer.ok(), qPrintable(transfer.error));
    const std::optional<Document> moving = b.repo().load(transfer.id);
    QVERIFY(moving);
    QStringList lines;
    for (const EntryLine &l : moving->lines)
        lines << QStringLiteral("%1/%2 %3 %4 %5").arg(l.debit, l.credit).arg(l.amount.cents).arg(l.currency).arg(l.fxAmount.cents);
    QCOMPARE(lines, QStringList{QStringLiteral("50421/5042 1016835 USD 1100000")});
    const CurrencyService fx = b.currencies();
    QCOMPARE(fx.fxBalance(QStringLiteral("50421"), QStringLiteral("USD"), day).cents, 1100000);
    QCOMPARE(fx.fxBalance(QStringLiteral("5042"), QStringLiteral("USD"), day).cents, 0);
    QCOMPARE(Ledger(*b.db).balance(QStringLiteral("50421"), day).cents, 1016835);
    QCOMPARE(Ledger(*b.db).balance(QStringLiteral("5042"), day).cents, 0);
}

// The month's revaluation takes the rate of its last day, or of the bank's last business day before it (weekends,
// 1 January, Good Friday, Easter Monday, 1 May, 25 and 26 December): an older rate is no closing rate. An invoice of
// USD 1 000,00 booked at 909,09 and USD 5 000,00 in the bank carried at 4 545,45 (both at 1,10); at 1,05 they are
// worth 1 000 / 1,05 = 952,38 (+43,29) and 5 000 / 1,05 = 4 761,90 (+216,45), 259,74 in all. An invoice of
// GBP 500,00 booked at 0,85 (588,24) with no rate of GBP at all is named beside the stale USD; at 0,85 it leaves no
// difference.
void TestFxOperations::monthEndWantsTheClosingRate_data()
{
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QDate>("latest"); // the day of the latest stored rate
    QTest::addColumn<qint64>("rate");
    QTest::addColumn<bool>("closing");
    QTest::addColumn<bool>("pounds"); // the GBP invoice too
    QTest::newRow("20.03 for Tuesday 31.03.2026: stale")
        << QDate(2026, 3, 31) << QDate(2026, 3, 20) << qint64(1100000) << false << false;
    QTest::newRow("20.03 for Tuesday 31.03.2026: stale, GBP never rated")
        << QDate(2026, 3, 31) << QDate(2026, 3, 20) << qint64(1100000) << false << true;
    QTest::newRow("31.03 for Tuesday 31.03.2026")
        << QDate(2026, 3, 31) << QDate(2026, 3, 31) << qint64(1050000) << true << false;
    QTest::newRow("Friday 29.05 for Sunday 31.05.2026")
        << QDate(2026, 5, 31) << QDate(2026, 5, 29) << qint64(1050000) << true << false;
    QTest::newRow("30.12 for Thursday 31.12.2026: stale")
        << QDate(2026, 12, 31) << QDate(2026, 12, 30) << qint64(1050000) << false << false;
    QTest::newRow("Thursday 28.03 for Sunday 31.03.2024 after Good Friday")
        << QDate(2024, 3, 31) << QDate(2024, 3, 28) << qint64(1050000) << true << false;
}

void TestFxOperations::monthEndWantsTheClosingRate()
{
    QFETCH(QDate, last);
    QFETCH(QDate, latest);
    QFETCH(qint64, rate);
    QFETCH(bool, closing);
    QFETCH(bool, pounds);
    FxBooks b;
    const QDate first(last.year(), last.month(), 2);
    b.fxInvoice(true, b.partner(QStringLiteral("Акме")), QStringLiteral("USD"), 90909, 100000, first);
    if (pounds)
        b.fxInvoice(true, b.partner(QStringLiteral("Бета")), QStringLiteral("GBP"), 58824, 50000, first);
    EntryLine cash = LedgerBooks::line(QStringLiteral("504"), QStringLiteral("702"), 454545);
    cash.currency = QStringLiteral("USD");
    cash.fxAmount = Money{500000};
    b.document(first, {cash});
    const CurrencyService fx = b.currencies();
    QVERIFY(fx.setRate(QStringLiteral("USD"), first.addDays(1), Decimal{1100000}).ok());
    QVERIFY(fx.setRate(QStringLiteral("USD"), latest, Decimal{rate}).ok());

    const MonthEndService month(*b.db, QStringLiteral("Тест"));
    const auto step = [&] {
        const MonthStep s = month.steps(last.year(), last.month()).last();
        return s.state + QLatin1Char(':') + s.detail;
    };
    const auto check = [&] {
        for (const ClosingCheck &c : ClosingService{*b.db, QStringLiteral("Тест")}.checklist(last.year(), last.month()).checks) {
            if (c.title == QStringLiteral("Валутните позиции са преоценени"))
                return (c.state == ClosingCheck::Ok ? QStringLiteral("ok:") : QStringLiteral("warn:")) + c.detail;
        }
        return QString();
    };
    const QString documents = QStringLiteral("SELECT COUNT(*) FROM documents");
    if (!closing) {
        const QString stale = QStringLiteral("%1USD: последният курс е от %2")
                                  .arg(pounds ? QStringLiteral("GBP: няма курс; ") : QString(),
                                       latest.toString(QStringLiteral("dd.MM.yyyy")));
        const QString lastText = last.toString(QStringLiteral("dd.MM.yyyy"));
        const QString refusal = QStringLiteral("Няма курс към %1 (%2). Изтеглете курсовете или въведете курса в "
                                               "„Номенклатури › Валутни курсове“.")
                                    .arg(lastText, stale);
        QCOMPARE(step(), QStringLiteral("blocked:няма курс към %1 за %2 позиции (%3)")
                             .arg(lastText, pounds ? QStringLiteral("3") : QStringLiteral("2"), stale));
        QCOMPARE(check(), QStringLiteral("warn:Няма курс към края на месеца · ") + stale);
        const qint64 before = b.count(documents);
        for (const bool post : {false, true}) {
            QCOMPARE(fx.revalue(last, post).error, refusal);
            QStringList lines;
            QCOMPARE(month.run(last.year(), last.month(), post, &lines).error,
                     QStringLiteral("Преоценка на валутните позиции: ") + refusal);
            QCOMPARE(lines, QStringList{QStringLiteral("Преоценка на валутните позиции: ") + refusal});
        }
        // The monthly task, on the first day of the next month, tells it too.
        QString message;
        QVERIFY(!TaskService(*b.db, QStringLiteral("Тест")).runMonthly(last.addDays(1), &message).ok());
        QCOMPARE(message, QStringLiteral("Преоценка на валутните позиции: ") + refusal);
        QCOMPARE(b.count(documents), before);
        // A rate typed by hand for the last day is the closing rate.
        QVERIFY(fx.setRate(QStringLiteral("USD"), last, Decimal{1050000}).ok());
        if (pounds)
            QVERIFY(fx.setRate(QStringLiteral("GBP"), last, Decimal{850000}).ok());
    }
    QCOMPARE(step(), QStringLiteral("pending:2 позиции с курсови разлики общо 259,74 EUR"));
    QCOMPARE(check(), QStringLiteral("warn:Разлики по курса: 259,74"));
    QStringList lines;
    QCOMPARE(month.run(last.year(), last.month(), true, &lines).error, QString());
    QCOMPARE(lines, QStringList{QStringLiteral("Преоценка на валутните позиции: готово")});
    const MonthStep done = month.steps(last.year(), last.month()).last();
    QCOMPARE(done.state, QStringLiteral("done"));
    QCOMPARE(b.lines(done.documentId), (QStringList{"411/724 4329", "504/724 21645"}));
    QCOMPARE(check(), QStringLiteral("ok:Изпълнено ✓"));
}

// A draft keeps the rate it was made at: a rate stored later for a day up to its date makes it wrong. On Sunday
// 31.05.2026 the draft takes Friday's 1,10 (Thursday's is 1,12); then 1,05 is typed for 31.05. An invoice of USD
// 1 000,00 booked at 1,12 (892,86): +16,23 at 1,10 (909,09), +59,52 at 1,05 (952,38). USD 5 000,00 in the bank
// carried at 4 464,29 (1,12): +81,16 at 1,10 (4 545,45), +165,34 at 1,08 (4 629,63), +297,61 at 1,05 (4 761,90).
void TestFxOperations::draftAfterANewerRate_data()
{
    QTest::addColumn<bool>("item");
    QTest::addColumn<qint64>("typed"); // a rate typed for 31.05 before the draft is made, 0 for none
    QTest::addColumn<bool>("moved"); // instead of a new rate, USD 1 000,00 come in on 29.05 after the draft
    QTest::addColumn<QString>("drafted");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("line");
    const QString redo = QStringLiteral(": разликата в черновата вече не е вярна. Изтрийте черновата от „Операции“ и "
                                        "направете преоценката отново.");
    const QString rateChanged =
        QStringLiteral("След като преоценката е направена, курсът на USD към 31.05.2026 се промени от 1,1 на 1,05") + redo;
    QTest::newRow("open item") << true << qint64(0) << false << "411/724 1623" << rateChanged << "411/724 5952";
    // The draft keeps no rate of a bank account, but the balance it still finds at Friday's 1,10 gives its 81,16:
    // the rate changed, not the balance.
    QTest::newRow("bank account alone") << false << qint64(0) << false << "504/724 8116" << rateChanged
                                        << "504/724 29761";
    // Made at 1,08 typed for 31.05, which 1,05 then replaces: no rate kept gives the draft's 165,34 from the balance,
    // and nothing moved the account since; either may have changed.
    QTest::newRow("bank account, the day's rate typed over")
        << false << qint64(1080000) << false << "504/724 16534"
        << QStringLiteral("След като преоценката е направена, курсът на USD към 31.05.2026 или наличността по сметка "
                          "504 „Банка USD“ се промени")
               + redo
        << "504/724 29761";
    // USD 1 000,00 in at 1,12 (892,86): USD 6 000,00 carried at 5 357,15 are 5 454,55 at 1,10, +97,40. Thursday's
    // 1,12 does not give the draft's 81,16 either: the balance changed.
    QTest::newRow("bank account moved since")
        << false << qint64(0) << true << "504/724 8116"
        << QStringLiteral("След като преоценката е направена, наличността по сметка 504 „Банка USD“ се промени") + redo
        << "504/724 9740";
}

void TestFxOperations::draftAfterANewerRate()
{
    QFETCH(bool, item);
    QFETCH(qint64, typed);
    QFETCH(bool, moved);
    QFETCH(QString, drafted);
    QFETCH(QString, error);
    QFETCH(QString, line);
    FxBooks b;
    const QDate last(2026, 5, 31);
    const auto dollars = [&](const QDate &day, qint64 euro, qint64 usd) {
        EntryLine cash = LedgerBooks::line(QStringLiteral("504"), QStringLiteral("702"), euro);
        cash.currency = QStringLiteral("USD");
        cash.fxAmount = Money{usd};
        b.document(day, {cash});
    };
    if (item)
        b.fxInvoice(true, b.partner(QStringLiteral("Акме")), QStringLiteral("USD"), 89286, 100000, QDate(2026, 5, 4));
    else
        dollars(QDate(2026, 5, 4), 446429, 500000);
    const CurrencyService fx = b.currencies();
    QVERIFY(fx.setRate(QStringLiteral("USD"), QDate(2026, 5, 28), Decimal{1120000}).ok());
    QVERIFY(fx.setRate(QStringLiteral("USD"), QDate(2026, 5, 29), Decimal{1100000}).ok());
    if (typed > 0)
        QVERIFY(fx.setRate(QStringLiteral("USD"), last, Decimal{typed}).ok());
    const MonthEndService month(*b.db, QStringLiteral("Тест"));
    QCOMPARE(month.run(2026, 5, false).error, QString());
    const qint64 draft = month.steps(2026, 5).last().documentId;
    QCOMPARE(b.lines(draft), QStringList{drafted});

    if (moved)
        dollars(QDate(2026, 5, 29), 89286, 100000);
    else
        QVERIFY(fx.setRate(QStringLiteral("USD"), last, Decimal{1050000}).ok());
    DocumentService documents(*b.db, QStringLiteral("Тест"), PostingAccounts{});
    QCOMPARE(documents.post(draft).error, error);
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT status FROM documents WHERE id = ?"), {draft}).toString(),
             QStringLiteral("draft"));
    // The month-end makes it again at the rate now stored.
    QCOMPARE(month.run(2026, 5, true).error, QString());
    const MonthStep done = month.steps(2026, 5).last();
    QCOMPARE(done.state, QStringLiteral("done"));
    QCOMPARE(b.lines(done.documentId), QStringList{line});
}

// A draft the month-end made as an earlier version did, at Friday's rate of 20.03 for Tuesday 31.03.2026: the
// invoice of USD 1 000,00 booked at 892,86 (1,12) gains 16,23 at 1,10 (909,09). It is not posted at that rate, nor
// once 1,05 is stored for 31.03; the month-end makes it again at 1,05: 952,38, +59,52.
void TestFxOperations::draftAtAStaleRate()
{
    FxBooks b;
    const QDate end(2026, 3, 31);
    const qint64 acme = b.partner(QStringLiteral("Акме"));
    const QString key = LedgerBooks::docKey(b.fxInvoice(true, acme, QStringLiteral("USD"), 89286, 100000));
    const CurrencyService fx = b.currencies();
    QVERIFY(fx.setRate(QStringLiteral("USD"), QDate(2026, 3, 20), Decimal{1100000}).ok());
    QVERIFY(fx.ensureDifferenceAccounts().ok());
    Document made;
    made.typeCode = QStringLiteral("МО");
    made.date = end;
    made.basis = CurrencyService::revaluationBasis(end);
    made.lines = {LedgerBooks::line(QStringLiteral("411"), QStringLiteral("724"), 1623, acme)};
    const qint64 draft = b.olderRevaluation(made);
    b.db->exec(QStringLiteral("INSERT INTO fx_revaluations (document_id, item_key, as_of, rate_micros, amount_cents) "
                              "VALUES (?, ?, '2026-03-31', 1100000, 1623)"),
               {draft, key});

    const MonthEndService month(*b.db, QStringLiteral("Тест"));
    const MonthStep step = month.steps(2026, 3).last();
    QCOMPARE(step.state + QLatin1Char(':') + step.detail,
             QStringLiteral("blocked:няма курс към 31.03.2026 за 1 позиция (USD: последният курс е от 20.03.2026) · "
                            "ордерът е в чернова"));
    QCOMPARE(step.documentId, draft);
    DocumentService documents(*b.db, QStringLiteral("Тест"), PostingAccounts{});
    QCOMPARE(documents.post(draft).error,
             QStringLiteral("Няма курс към 31.03.2026 (USD: последният курс е от 20.03.2026). Изтеглете курсовете или "
                            "въведете курса в „Номенклатури › Валутни курсове“, изтрийте черновата от „Операции“ и "
                            "направете преоценката отново."));
    QVERIFY(!month.run(2026, 3, true).ok());
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT status FROM documents WHERE id = ?"), {draft}).toString(),
             QStringLiteral("draft"));

    QVERIFY(fx.setRate(QStringLiteral("USD"), end, Decimal{1050000}).ok());
    QCOMPARE(documents.post(draft).error,
             QStringLiteral("След като преоценката е направена, курсът на USD към 31.03.2026 се промени от 1,1 на 1,05: "
                            "разликата в черновата вече не е вярна. Изтрийте черновата от „Операции“ и направете "
                            "преоценката отново."));
    QCOMPARE(month.run(2026, 3, true).error, QString());
    const MonthStep done = month.steps(2026, 3).last();
    QCOMPARE(done.state, QStringLiteral("done"));
    QCOMPARE(b.lines(done.documentId), QStringList{QStringLiteral("411/724 5952")});
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE status = 'draft'")), 0);
}

QTEST_GUILESS_MAIN(TestFxOperations)
#include "tst_fxoperations.moc"
