#include "doubtfulfixture.h"

#include "services/currencies.h"
#include "services/profittax.h"

#include <functional>

using namespace tuvel;
using tuvel::test::Actor;
using tuvel::test::AsOf;
using tuvel::test::Doubtful;
using tuvel::test::LedgerBooks;

class TestDoubtfulItems : public QObject {
    Q_OBJECT

private slots:
    void buckets_data();
    void buckets();
    void ageingMatchesLedger();
    void impairment();
    void writeOffs();
    void writeOffTakesTheImpairment();
    void writeOffOnTheItemsAccount_data();
    void writeOffOnTheItemsAccount();
    void writeOffInCurrency_data();
    void writeOffInCurrency();
    void writeOffOfNoEuro();
    void draftWriteOffStopsRevaluation();
    void draftWriteOffKeepsTheImpairment();
    void draftWriteOffWaitsForChanges_data();
    void draftWriteOffWaitsForChanges();
    void paymentReversesImpairment_data();
    void paymentReversesImpairment();
    void profitTaxRows_data();
    void profitTaxRows();
    void limitationRun_data();
    void limitationRun();
    void impairmentsWithinReceivables_data();
    void impairmentsWithinReceivables();
    void approvals();
    void rights();
};

void TestDoubtfulItems::buckets_data()
{
    QTest::addColumn<qint32>("daysLate");
    QTest::addColumn<int>("bucket");
    QTest::newRow("due on the date") << 0 << 0;
    QTest::newRow("1 day") << 1 << 1;
    QTest::newRow("30 days") << 30 << 1;
    QTest::newRow("31 days") << 31 << 2;
    QTest::newRow("60 days") << 60 << 2;
    QTest::newRow("61 days") << 61 << 3;
    QTest::newRow("90 days") << 90 << 3;
    QTest::newRow("91 days") << 91 << 4;
    QTest::newRow("no due date") << -1 << 0;
}

void TestDoubtfulItems::buckets()
{
    QFETCH(qint32, daysLate);
    QFETCH(int, bucket);
    Doubtful b;
    const QDate due = daysLate < 0 ? QDate() : AsOf.addDays(-daysLate);
    b.sale(b.alfa, QDate(2025, 10, 1), 12345, 0, due);
    const QList<AgeingRow> rows = b.service().ageing(SettlementSide::Receivable, AsOf);
    QCOMPARE(rows.size(), 1);
    const QList<Money> got{rows[0].notDue, rows[0].upTo30, rows[0].upTo60, rows[0].upTo90, rows[0].over90};
    for (int i = 0; i < got.size(); ++i)
        QCOMPARE(got[i].cents, i == bucket ? 12345 : 0);
}

void TestDoubtfulItems::ageingMatchesLedger()
{
    Doubtful b;
    // Алфа: 100.00 due 31 January, 30.00 paid, so 70.00 is 43 days late; 50.00 not yet due.
    const QString first = LedgerBooks::docKey(b.sale(b.alfa, QDate(2026, 1, 1), 10000, 0, QDate(2026, 1, 31)));
    b.sale(b.alfa, QDate(2026, 3, 1), 5000, 0, QDate(2026, 3, 31));
    SettlementInput in;
    in.key = first;
    in.amount = Money{3000};
    b.payment(QDate(2026, 2, 10), {LedgerBooks::line(QStringLiteral("503"), QStringLiteral("411"), 3000, b.alfa)}, {in});
    // Бета: 200.00 due 1 December, 104 days late; an invoice dated after the date is left out.
    b.sale(b.beta, QDate(2025, 11, 1), 20000, 0, QDate(2025, 12, 1));
    b.sale(b.beta, QDate(2026, 3, 20), 999, 0, QDate(2026, 3, 1));

    const QList<AgeingRow> rows = b.service().ageing(SettlementSide::Receivable, AsOf);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].partnerName, QStringLiteral("Алфа"));
    QCOMPARE(rows[0].count, 2);
    QCOMPARE(rows[0].notDue.cents, 5000);
    QCOMPARE(rows[0].upTo60.cents, 7000);
    QCOMPARE(rows[0].total().cents, 12000);
    QCOMPARE(rows[1].partnerName, QStringLiteral("Бета"));
    QCOMPARE(rows[1].count, 1);
    QCOMPARE(rows[1].over90.cents, 20000);
    for (const AgeingRow &row : rows)
        QCOMPARE(row.total().cents, b.balance411(row.partnerId));
    QVERIFY(b.service().ageing(SettlementSide::Payable, AsOf).isEmpty());
}

void TestDoubtfulItems::impairment()
{
    Doubtful b;
    const QString key = LedgerBooks::docKey(b.sale(b.alfa, QDate(2026, 1, 1), 10000, 0, QDate(2026, 1, 31)));
    b.pay(key, 4000);
    const QString payable =
        LedgerBooks::docKey(b.invoice(QStringLiteral("ФП"), DocKind::Buy, b.beta, QDate(2026, 1, 5), 5000, 0));
    const auto impair = [&](const QString &k, qint64 cents, const QString &expense, const QString &allowance) {
        return b.service().impair(k, Money{cents}, AsOf, expense, allowance, QStringLiteral("702"), true).error;
    };
    QCOMPARE(impair(key, 6001, QStringLiteral("629"), QStringLiteral("504")),
             QStringLiteral("Обезценката е до остатъка по вземането: 60,00 EUR."));
    QCOMPARE(impair(key, 0, QStringLiteral("629"), QStringLiteral("504")),
             QStringLiteral("Обезценката е до остатъка по вземането: 60,00 EUR."));
    QCOMPARE(impair(payable, 100, QStringLiteral("629"), QStringLiteral("504")),
             QStringLiteral("Изберете неплатено вземане."));
    QCOMPARE(impair(key, 100, QStringLiteral("629"), QStringLiteral("629")),
             QStringLiteral("Изберете сметка за разхода и различна сметка за обезценката."));
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE type_code = 'МО'")), 0);

    QCOMPARE(impair(key, 6000, QStringLiteral("629"), QStringLiteral("504")), QString());
    QVERIFY(b.isOpen(key));
    QCOMPARE(b.count(QStringLiteral("SELECT SUM(amount_cents) FROM entries WHERE debit_code = '629' "
                                    "AND credit_code = '504'")),
             6000);
}

void TestDoubtfulItems::writeOffs()
{
    Doubtful b;
    const QString key = LedgerBooks::docKey(b.sale(b.alfa, QDate(2026, 1, 1), 10000, 0, QDate(2026, 1, 31)));
    b.payByAlfa(key, 4000);
    const QString reference = b.settlements().item(key)->reference();

    // A draft payment blocks the write-off until it is gone.
    const qint64 draft = b.payByAlfa(key, 1000, false);
    QCOMPARE(b.service().writeOff(key, AsOf, QStringLiteral("629"), true, false).error,
             QStringLiteral("По %1 има плащане в чернова. Осчетоводете го или го изтрийте.").arg(reference));
    b.db->exec(QStringLiteral("DELETE FROM documents WHERE id = ?"), {draft});
    QCOMPARE(b.service().writeOff(key, AsOf, QStringLiteral("nope"), true, false).error,
             QStringLiteral("Изберете сметката, за чиято сметка се отписва вземането (разход или обезценка)."));

    const OpResult done = b.service().writeOff(key, AsOf, QStringLiteral("629"), true, false);
    QCOMPARE(done.error, QString());
    QVERIFY(!b.isOpen(key));
    QCOMPARE(b.count(QStringLiteral("SELECT amount_cents FROM entries WHERE document_id = ? AND debit_code = '629' "
                                    "AND credit_code = '411'"),
                     {done.id}),
             6000);
    QCOMPARE(b.balance411(b.alfa), 0);
    QCOMPARE(b.service().writeOff(key, AsOf, QStringLiteral("629"), true, false).error,
             QStringLiteral("Изберете неплатено вземане или задължение."));
    QCOMPARE(b.service().impair(key, Money{100}, AsOf, QStringLiteral("629"), QStringLiteral("504"), QStringLiteral("702"), true).error,
             QStringLiteral("Изберете неплатено вземане."));

    // A payable is debited to 401 and credited to the income account.
    const qint64 bill = b.invoice(QStringLiteral("ФП"), DocKind::Buy, b.beta, QDate(2026, 1, 5), 5000, 0);
    const OpResult payable = b.service().writeOff(LedgerBooks::docKey(bill), AsOf, QStringLiteral("702"), true, false);
    QCOMPARE(payable.error, QString());
    QCOMPARE(b.count(QStringLiteral("SELECT amount_cents FROM entries WHERE document_id = ? AND debit_code = '401' "
                                    "AND credit_code = '702'"),
                     {payable.id}),
             5000);
    QVERIFY(b.db->scalar(QStringLiteral("SELECT basis FROM documents WHERE id = ?"), {payable.id})
                .toString()
                .startsWith(QStringLiteral("Отписване на задължение по ")));
    QVERIFY(b.service().ageing(SettlementSide::Payable, AsOf).isEmpty());
}

// Invoice of 1 200,00 impaired by 600,00 and written off: 600,00 off 491, the other 600,00 to the expense 699.
void TestDoubtfulItems::writeOffTakesTheImpairment()
{
    Doubtful b;
    const QString key = LedgerBooks::docKey(b.sale(b.alfa, QDate(2026, 1, 10), 120000, 0, QDate(2026, 2, 9)));
    b.impair(key, 60000, QDate(2026, 3, 31));
    QCOMPARE(b.balance(QStringLiteral("491")), -60000);

    const QString before = tuvel::test::snapshot(b.d());
    QCOMPARE(b.service().writeOff(key, QDate(2026, 4, 30), QStringLiteral("491"), true, false).error,
             QStringLiteral("Обезценените 600,00 EUR се отписват от сметка 491; изберете сметка за разхода за "
                            "останалите 600,00 EUR."));
    QCOMPARE(tuvel::test::snapshot(b.d()), before);

    const OpResult done = b.service().writeOff(key, QDate(2026, 4, 30), QStringLiteral("699"), true, false);
    QVERIFY2(done.ok(), qPrintable(done.error));
    QCOMPARE(b.lines(done.id), (QStringList{QStringLiteral("491/411 60000"), QStringLiteral("699/411 60000")}));
    QVERIFY(!b.isOpen(key));
    QCOMPARE(b.balance(QStringLiteral("491")), 0);
    QCOMPARE(b.balance(QStringLiteral("411")), 0);
    QCOMPARE(b.balance(QStringLiteral("699")), 120000); // 600,00 impaired + 600,00 written off
    QCOMPARE(b.balance(QStringLiteral("709")), 0);      // a write-off is no payment: nothing reversed
    QCOMPARE(b.held(key), Money{});

    // Impaired whole (500,00), the write-off takes all of it off 491 and nothing to expense.
    const QString whole = LedgerBooks::docKey(b.sale(b.alfa, QDate(2026, 1, 12), 50000, 0, QDate(2026, 2, 11)));
    b.impair(whole, 50000, QDate(2026, 3, 31));
    const OpResult gone = b.service().writeOff(whole, QDate(2026, 4, 30), QStringLiteral("699"), false, false);
    QVERIFY2(gone.ok(), qPrintable(gone.error));
    QCOMPARE(b.lines(gone.id), QStringList{QStringLiteral("491/411 50000")});
    QCOMPARE(b.held(whole), Money{50000}); // a draft takes nothing out yet
    QVERIFY(b.documents().post(gone.id).ok());
    QCOMPARE(b.held(whole), Money{});
    QCOMPARE(b.balance(QStringLiteral("491")), 0);
    QCOMPARE(b.balance(QStringLiteral("709")), 0);

    // 1 000,00 impaired by 500,00, then 600,00 paid: the payment took back 500,00 × 600 / 1 000 = 300,00, so the
    // write-off takes the 200,00 held off 491, the other 200,00 to 699, and takes nothing more back.
    const QString part = LedgerBooks::docKey(b.sale(b.alfa, QDate(2026, 1, 14), 100000, 0, QDate(2026, 2, 13)));
    b.impair(part, 50000, QDate(2026, 3, 31));
    b.bankPay(part, 60000, QDate(2026, 4, 10));
    QCOMPARE(b.balance(QStringLiteral("709")), -30000);
    const OpResult rest = b.service().writeOff(part, QDate(2026, 4, 30), QStringLiteral("699"), true, false);
    QVERIFY2(rest.ok(), qPrintable(rest.error));
    QCOMPARE(b.lines(rest.id), (QStringList{QStringLiteral("491/411 20000"), QStringLiteral("699/411 20000")}));
    QCOMPARE(b.held(part), Money{});
    QCOMPARE(b.balance(QStringLiteral("491")), 0);
    QCOMPARE(b.balance(QStringLiteral("709")), -30000);
}

// A write-off settles the item on the account it stands on: a sale of 1 200,00 on 4111 (as an exchange file brings
// it) is written off Дт 699 Кт 4111 1 200,00, or, impaired by 600,00 first (Дт 699 Кт 491 600,00), Дт 491 Кт 4111
// 600,00 and Дт 699 Кт 4111 600,00; a purchase on 4011 Дт 4011 Кт 709; one on 411 as before. Nothing is left open.
void TestDoubtfulItems::writeOffOnTheItemsAccount_data()
{
    QTest::addColumn<bool>("sale");
    QTest::addColumn<QString>("party");
    QTest::addColumn<qint64>("impaired");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("sale on 4111") << true << "4111" << qint64(0) << "699" << QStringList{"699/4111 120000"};
    QTest::newRow("impaired sale on 4111")
        << true << "4111" << qint64(60000) << "699" << QStringList{"491/4111 60000", "699/4111 60000"};
    QTest::newRow("purchase on 4011") << false << "4011" << qint64(0) << "709" << QStringList{"4011/709 120000"};
    QTest::newRow("sale on 411") << true << "411" << qint64(0) << "699" << QStringList{"699/411 120000"};
}

void TestDoubtfulItems::writeOffOnTheItemsAccount()
{
    QFETCH(bool, sale);
    QFETCH(QString, party);
    QFETCH(qint64, impaired);
    QFETCH(QString, account);
    QFETCH(QStringList, expected);
    Doubtful b;
    b.subAccounts();
    const qint64 id = b.invoice(sale ? QStringLiteral("ФА") : QStringLiteral("ФП"), sale ? DocKind::Sell : DocKind::Buy,
                                sale ? b.alfa : b.beta, QDate(2026, 1, 10), 120000, 0, QDate(2026, 2, 9), 0, false);
    b.standOn(id, sale, party);
    b.post(id);
    const QString key = LedgerBooks::docKey(id);
    if (impaired > 0) {
        b.impair(key, impaired, QDate(2026, 3, 31));
        QCOMPARE(b.balance(QStringLiteral("491")), -impaired);
    }
    const OpResult done = b.service().writeOff(key, QDate(2026, 4, 30), account, true, false);
    QVERIFY2(done.ok(), qPrintable(done.error));
    QCOMPARE(b.lines(done.id), expected);
    QCOMPARE(b.remainders(key), (QList<qint64>{0, 0}));
    QCOMPARE(b.balance(party), 0);
    QCOMPARE(b.balance(QStringLiteral("491")), 0);
    QCOMPARE(b.balance(account), sale ? 120000 : -120000);
    QCOMPARE(b.balance(sale ? QStringLiteral("411") : QStringLiteral("401")), 0);
}

// ФА or ФП of 15.01.2026 for 1 000,00 USD at 1,08: 925,93 EUR. Written off on 30.11.2026, the lines of the partner
// account take off the currency remainder each settles, as its settlement rows do, at the item's book rate: what is
// left in dollars for 1 EUR of what is left in euro.
void TestDoubtfulItems::writeOffInCurrency_data()
{
    QTest::addColumn<bool>("sale");
    QTest::addColumn<QList<qint64>>("paidBefore"); // euro, USD
    QTest::addColumn<qint64>("impaired");
    QTest::addColumn<qint64>("revaluedAt"); // USD for 1 EUR on 31.10.2026, in millionths; 0 for none
    QTest::addColumn<QList<qint64>>("open"); // euro, USD
    QTest::addColumn<QString>("account");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<qint64>("takenBack"); // of the allowance into 709, given back by the storno
    QTest::addColumn<qint64>("heldAgain"); // the allowance after the storno, as before the write-off

    QTest::newRow("receivable") << true << QList<qint64>{0, 0} << qint64(0) << qint64(0)
                                << QList<qint64>{92593, 100000} << "699"
                                << QStringList{QStringLiteral("699/411 92593 USD 100000 1079995")} << qint64(0) << qint64(0);
    QTest::newRow("payable") << false << QList<qint64>{0, 0} << qint64(0) << qint64(0)
                             << QList<qint64>{92593, 100000} << "709"
                             << QStringList{QStringLiteral("401/709 92593 USD 100000 1079995")} << qint64(0) << qint64(0);
    // 400,00 USD paid at the book value 925,93 × 400 / 1 000 = 370,37: left 555,56 EUR and 600,00 USD, at
    // 600,00 / 555,56 = 1,0799914 → 1,079991.
    QTest::newRow("receivable part paid") << true << QList<qint64>{37037, 40000} << qint64(0) << qint64(0)
                                          << QList<qint64>{55556, 60000} << "699"
                                          << QStringList{QStringLiteral("699/411 55556 USD 60000 1079991")} << qint64(0)
                                          << qint64(0);
    // Impaired by 500,00: its line takes 1 000,00 × 500,00 / 925,93 = 539,998 → 540,00 USD, the rest 460,00; both
    // at 1 000,00 / 925,93 = 1,0799952 → 1,079995.
    QTest::newRow("impaired receivable") << true << QList<qint64>{0, 0} << qint64(50000) << qint64(0)
                                         << QList<qint64>{92593, 100000} << "699"
                                         << QStringList{QStringLiteral("491/411 50000 USD 54000 1079995"),
                                                        QStringLiteral("699/411 42593 USD 46000 1079995")}
                                         << qint64(0) << qint64(50000);
    // Impaired by 900,00, then revalued at 1,12: 1 000,00 / 1,12 = 892,857 → 892,86 EUR left (Дт 624 Кт 411 33,07).
    // The allowance takes all of it; its 7,14 past the receivable goes back to income. The storno takes back the
    // whole write-off: 900,00 on 491 again, nothing left in 709. The rate is 1 000,00 / 892,86 = 1,1199964 →
    // 1,119996.
    QTest::newRow("impaired, revalued down")
        << true << QList<qint64>{0, 0} << qint64(90000) << qint64(1120000) << QList<qint64>{89286, 100000} << "699"
        << QStringList{QStringLiteral("491/411 89286 USD 100000 1119996"), QStringLiteral("491/709 714  0 0")} << qint64(714)
        << qint64(90000);
}

void TestDoubtfulItems::writeOffInCurrency()
{
    QFETCH(bool, sale);
    QFETCH(QList<qint64>, paidBefore);
    QFETCH(qint64, impaired);
    QFETCH(qint64, revaluedAt);
    QFETCH(QList<qint64>, open);
    QFETCH(QString, account);
    QFETCH(QStringList, expected);
    QFETCH(qint64, takenBack);
    QFETCH(qint64, heldAgain);
    Doubtful b;
    const QString key = b.dollarInvoice(sale);
    if (paidBefore.first() > 0)
        b.payInDollars(key, paidBefore.first(), paidBefore.last(), QDate(2026, 3, 2));
    if (impaired > 0)
        b.impair(key, impaired, QDate(2026, 6, 30));
    if (revaluedAt > 0) {
        const CurrencyService fx(b.d(), Actor);
        const QDate end(2026, 10, 31);
        QVERIFY(fx.setRate(QStringLiteral("USD"), end, Decimal{revaluedAt}).ok());
        const OpResult revalued = fx.revalue(end, true);
        QVERIFY2(revalued.ok(), qPrintable(revalued.error));
        QCOMPARE(b.lines(revalued.id), QStringList{QStringLiteral("624/411 3307")});
    }
    QCOMPARE(b.remainders(key), open);
    // The partner accounts ask for the currency and rate on every line.
    b.db->exec(QStringLiteral("INSERT INTO account_features (account_code, feature, required) VALUES "
                              "('411', 'currency', 1), ('401', 'currency', 1)"));

    const OpResult done = b.service().writeOff(key, QDate(2026, 11, 30), account, true, false);
    QVERIFY2(done.ok(), qPrintable(done.error));
    QStringList lines;
    QSqlQuery q = b.db->exec(QStringLiteral("SELECT debit_code || '/' || credit_code || ' ' || amount_cents || ' ' || "
                                            "COALESCE(currency, '') || ' ' || COALESCE(fx_amount_cents, 0) || ' ' || "
                                            "COALESCE(fx_rate_micros, 0) FROM entries WHERE document_id = ? ORDER BY line_no"),
                             {done.id});
    while (q.next())
        lines << q.value(0).toString();
    QCOMPARE(lines, expected);
    // Settled in euro and in dollars: nothing of it is left open, nor of its allowance.
    QCOMPARE(b.remainders(key), (QList<qint64>{0, 0}));
    const SettlementSide side = sale ? SettlementSide::Receivable : SettlementSide::Payable;
    for (const OpenItem &item : b.settlements().items(side, true))
        QVERIFY(item.key != key);
    QCOMPARE(b.balance(sale ? QStringLiteral("411") : QStringLiteral("401")), 0);
    QCOMPARE(b.held(key), Money{});
    QCOMPARE(b.balance(QStringLiteral("491")), 0);
    if (sale)
        QCOMPARE(b.balance(QStringLiteral("709")), -takenBack);

    // Its storno reopens both remainders and gives the allowance back to the receivable.
    QVERIFY(b.documents().storno(done.id, QDate(2026, 12, 1)).ok());
    QCOMPARE(b.remainders(key), open);
    QCOMPARE(b.held(key), Money{heldAgain});
    QCOMPARE(b.balance(QStringLiteral("491")), -heldAgain);
    QCOMPARE(b.balance(QStringLiteral("709")), 0);
}

// 925,93 EUR received for 900,00 USD leaves no euro and 100,00 USD: there is nothing to write off until the
// revaluation gives the dollars a value in euro; the refusal writes nothing.
void TestDoubtfulItems::writeOffOfNoEuro()
{
    Doubtful b;
    const QString key = b.dollarInvoice(true);
    b.payInDollars(key, 92593, 90000, QDate(2026, 3, 2));
    QCOMPARE(b.remainders(key), (QList<qint64>{0, 10000}));
    const QString before = tuvel::test::snapshot(b.d());
    QCOMPARE(b.service().writeOff(key, QDate(2026, 11, 30), QStringLiteral("699"), true, false).error,
             QStringLiteral("По %1 не остава стойност в евро за отписване, а остават 100,00 USD. Направете първо "
                            "„Преоценка на валутните позиции“: тя им дава стойност в евро.")
                 .arg(b.settlements().item(key)->reference()));
    QCOMPARE(tuvel::test::snapshot(b.d()), before);
}

// A write-off in dollars left a draft settles the item as a payment would: the revaluation waits for it.
void TestDoubtfulItems::draftWriteOffStopsRevaluation()
{
    Doubtful b;
    const QString key = b.dollarInvoice(true);
    QVERIFY(b.service().writeOff(key, QDate(2026, 10, 30), QStringLiteral("699"), false, false).ok());
    const CurrencyService fx(b.d(), Actor);
    const QDate end(2026, 10, 31);
    QVERIFY(fx.setRate(QStringLiteral("USD"), end, Decimal{1120000}).ok());
    QCOMPARE(fx.revalue(end, true).error,
             QStringLiteral("Има отписване във валута в чернова. Осчетоводете го или го изтрийте преди преоценката."));
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM fx_revaluations")), 0);
}

// A write-off left a draft took the impairment as it stood: while it waits, the impairment neither grows nor goes,
// and a draft posted after it changed is refused.
void TestDoubtfulItems::draftWriteOffKeepsTheImpairment()
{
    Doubtful b;
    const auto refused = [&](const std::function<OpResult()> &op, const QString &error) {
        const QString before = tuvel::test::snapshot(b.d());
        QCOMPARE(op().error, error);
        QCOMPARE(tuvel::test::snapshot(b.d()), before);
    };

    // ФА 1 for 500,00 of 10.11.2020, due 10.12.2020, impaired whole on 31.03.2026 and written off on the conditions
    // of чл. 37 on 30.04: the draft takes 500,00 off 491. The impairment's storno on 05.05 would leave it nothing to
    // take.
    const QString first = LedgerBooks::docKey(b.sale(b.alfa, QDate(2020, 11, 10), 50000, 0, QDate(2020, 12, 10)));
    b.impair(first, 50000, QDate(2026, 3, 31));
    const qint64 impairment = b.count(QStringLiteral("SELECT MAX(id) FROM documents"));
    const OpResult draft = b.service().writeOff(first, QDate(2026, 4, 30), QStringLiteral("699"), false, true);
    QVERIFY2(draft.ok(), qPrintable(draft.error));
    QCOMPARE(b.lines(draft.id), QStringList{QStringLiteral("491/411 50000")});
    refused([&] { return b.documents().storno(impairment, QDate(2026, 5, 5)); },
            QStringLiteral("По ФА 1 има отписване в чернова. Осчетоводете го или го изтрийте преди сторното на "
                           "обезценката."));
    // Made again after the storno, the write-off takes the 500,00 to 699: booked once, deducted once.
    QVERIFY(b.documents().deleteDraft(draft.id).ok());
    QVERIFY(b.documents().storno(impairment, QDate(2026, 5, 5)).ok());
    const OpResult again = b.service().writeOff(first, QDate(2026, 5, 6), QStringLiteral("699"), true, true);
    QVERIFY2(again.ok(), qPrintable(again.error));
    QCOMPARE(b.lines(again.id), QStringList{QStringLiteral("699/411 50000")});
    QCOMPARE(b.balance(QStringLiteral("491")), 0);
    QCOMPARE(b.balance(QStringLiteral("699")), 50000); // 500,00 − 500,00 impaired and stornoed + 500,00 written off
    const ProfitTaxComputation tax = ProfitTaxService(b.d(), Actor).compute(2026);
    QCOMPARE(tax.accountingResult.cents, -50000);
    QCOMPARE(tax.taxResult.cents, -50000);

    // ФА 2 for 1 200,00, written off on 20.12.2026 to 699 with nothing impaired: an impairment on 28.12 is refused.
    const QString second = LedgerBooks::docKey(b.sale(b.beta, QDate(2026, 1, 10), 120000, 0, QDate(2026, 2, 9)));
    const OpResult expensed = b.service().writeOff(second, QDate(2026, 12, 20), QStringLiteral("699"), false, false);
    QVERIFY2(expensed.ok(), qPrintable(expensed.error));
    QCOMPARE(b.lines(expensed.id), QStringList{QStringLiteral("699/411 120000")});
    const auto impairSecond = [&](bool post) {
        return b.service().impair(second, Money{120000}, QDate(2026, 12, 28), QStringLiteral("699"),
                                  QStringLiteral("491"), QStringLiteral("709"), post);
    };
    const QString waits = QStringLiteral("По ФА 2 има отписване в чернова. Осчетоводете го или го изтрийте преди "
                                         "обезценката.");
    refused([&] { return impairSecond(true); }, waits);
    refused([&] { return impairSecond(false); }, waits);
    // An impairment draft saved before the write-off: posted after it, the write-off's posting on 31.12 would book
    // 2 400,00 to 699 for a loss of 1 200,00 and leave 1 200,00 on 491 for a closed item. It waits for the draft.
    QVERIFY(b.documents().deleteDraft(expensed.id).ok());
    const OpResult impairDraft = impairSecond(false);
    QVERIFY2(impairDraft.ok(), qPrintable(impairDraft.error));
    const OpResult waiting = b.service().writeOff(second, QDate(2026, 12, 20), QStringLiteral("699"), false, false);
    QVERIFY2(waiting.ok(), qPrintable(waiting.error));
    refused([&] { return b.documents().post(impairDraft.id); }, waits);
    QVERIFY(b.documents().deleteDraft(waiting.id).ok());
    QVERIFY(b.documents().post(impairDraft.id).ok());
    const OpResult fresh = b.service().writeOff(second, QDate(2026, 12, 31), QStringLiteral("699"), true, false);
    QVERIFY2(fresh.ok(), qPrintable(fresh.error));
    QCOMPARE(b.lines(fresh.id), QStringList{QStringLiteral("491/411 120000")});
    QCOMPARE(b.balance(QStringLiteral("491")), 0);
    QCOMPARE(b.balance(QStringLiteral("699")), 50000 + 120000);
    QCOMPARE(b.held(second), Money{});
}

// ФА 1 of 10.01.2026 for 1 200,00 to Алфа, impaired 600,00 on 30.11 (699/491); its write-off is saved a draft on
// 28.12. Whatever would change what the receivable holds of the impairment, posted on 30.12, waits until the draft
// is posted or deleted, told what waits and what to do; deleted, it posts and 491 holds what it leaves.
void TestDoubtfulItems::draftWriteOffWaitsForChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("refusal"); // %1: the reference of the payment reversed
    QTest::addColumn<qint64>("allowance"); // 491 after the change, credit negative
    const QString waits = QStringLiteral("%1 по ФА 1 (Алфа) чака отписването в чернова от 28.12.2026 („Операции“): ");
    // 600,00 + 600,00.
    QTest::newRow("an impairment draft saved before")
        << QStringLiteral("impairment")
        << QStringLiteral("По ФА 1 има отписване в чернова. Осчетоводете го или го изтрийте преди обезценката.")
        << qint64(-120000);
    // 300,00 of 1 200,00 takes back 600,00 × 300 / 1 200 = 150,00.
    QTest::newRow("a payment") << QStringLiteral("payment")
                               << waits.arg(QStringLiteral("Плащането"))
            + QStringLiteral("ако вземането е платено, изтрийте черновата; иначе я осчетоводете и махнете плащането от "
                             "документа.")
                               << qint64(-45000);
    // ФА 2 of 01.02 for 300,00, paid on 10.02 and credited whole on 15.02: the 300,00 paid, set off onto ФА 1,
    // takes back 150,00 as the payment does (491/709).
    QTest::newRow("a set-off") << QStringLiteral("set-off")
                               << waits.arg(QStringLiteral("Прихващането"))
            + QStringLiteral("ако вземането се погасява с прихващането, изтрийте черновата; иначе я осчетоводете без "
                             "прихващането.")
                               << qint64(-45000);
    // Paid 300,00 on 10.12 (150,00 back); its storno gives the 150,00 back to 491.
    QTest::newRow("a payment's storno")
        << QStringLiteral("payment storno")
        << waits.arg(QStringLiteral("Сторното на %1"))
            + QStringLiteral("изтрийте черновата и след сторното отпишете вземането отново.")
        << qint64(-60000);
    // The item goes, and with it the 600,00.
    QTest::newRow("the invoice's storno")
        << QStringLiteral("storno")
        << waits.arg(QStringLiteral("Сторното"))
            + QStringLiteral("ако фактурата отпада, изтрийте черновата; иначе я осчетоводете без сторното.")
        << qint64(0);
    QTest::newRow("a credit note of the invoice")
        << QStringLiteral("credit note")
        << waits.arg(QStringLiteral("Кредитното известие"))
            + QStringLiteral("ако сделката отпада, изтрийте черновата; иначе я осчетоводете без известието.")
        << qint64(0);
}

void TestDoubtfulItems::draftWriteOffWaitsForChanges()
{
    QFETCH(QString, change);
    QFETCH(QString, refusal);
    QFETCH(qint64, allowance);
    Doubtful b;
    const QDate day(2026, 12, 30);
    const qint64 invoice = b.sale(b.alfa, QDate(2026, 1, 10), 120000, 0, QDate(2026, 2, 9));
    const QString key = LedgerBooks::docKey(invoice);
    b.impair(key, 60000, QDate(2026, 11, 30));
    qint64 draft = 0;
    if (change == QLatin1String("impairment")) {
        const OpResult saved = b.service().impair(key, Money{60000}, QDate(2026, 12, 27), QStringLiteral("699"),
                                                  QStringLiteral("491"), QStringLiteral("709"), false);
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        draft = saved.id;
    }
    QString overpaid;
    if (change == QLatin1String("set-off")) {
        const qint64 second = b.sale(b.alfa, QDate(2026, 2, 1), 30000, 0, QDate(2026, 3, 3));
        overpaid = LedgerBooks::docKey(second);
        b.bankPay(overpaid, 30000, QDate(2026, 2, 10));
        QVERIFY(b.documents().creditNote(second, QDate(2026, 2, 15), QStringLiteral("Отказ от поръчката")).ok());
    }
    qint64 paid = 0;
    if (change == QLatin1String("payment storno")) {
        paid = b.bankPay(key, 30000, QDate(2026, 12, 10));
        refusal = refusal.arg(b.documents().repository.load(paid)->reference());
    }
    const OpResult writeOff = b.service().writeOff(key, QDate(2026, 12, 28), QStringLiteral("699"), false, false);
    QVERIFY2(writeOff.ok(), qPrintable(writeOff.error));
    const std::function<OpResult()> act = [&]() -> OpResult {
        if (change == QLatin1String("impairment"))
            return b.documents().post(draft);
        if (change == QLatin1String("payment"))
            return b.bankPayment(key, 30000, day);
        if (change == QLatin1String("set-off"))
            return b.service().setOff(overpaid, key, day);
        if (change == QLatin1String("payment storno"))
            return b.documents().storno(paid, day);
        if (change == QLatin1String("storno"))
            return b.documents().storno(invoice, day);
        return b.documents().creditNote(invoice, day, QStringLiteral("Отказ от поръчката"));
    };
    const QString snapshot = tuvel::test::snapshot(b.d());
    QCOMPARE(act().error, refusal);
    QCOMPARE(tuvel::test::snapshot(b.d()), snapshot);
    QVERIFY(b.documents().deleteDraft(writeOff.id).ok());
    const OpResult done = act();
    QVERIFY2(done.ok(), qPrintable(done.error));
    QCOMPARE(b.balance(QStringLiteral("491")), allowance);
}

void TestDoubtfulItems::paymentReversesImpairment_data()
{
    QTest::addColumn<qint64>("invoice");
    QTest::addColumn<qint64>("paidBefore"); // before the impairment, no impairment to reverse
    QTest::addColumn<qint64>("impaired");
    QTest::addColumn<QList<qint64>>("payments");
    QTest::addColumn<QList<qint64>>("reversed"); // each payment's reversal
    QTest::newRow("paid in full") << qint64(120000) << qint64(0) << qint64(60000) << QList<qint64>{120000}
                                  << QList<qint64>{60000};
    // 600,00 × 400,00 / 1 200,00 = 200,00; the payment that clears the item takes the other 400,00.
    QTest::newRow("paid in two parts") << qint64(120000) << qint64(0) << qint64(60000) << QList<qint64>{40000, 80000}
                                       << QList<qint64>{20000, 40000};
    // 200,00 paid before leaves 1 000,00 impaired by 500,00: 500,00 × 300,00 / 1 000,00 = 150,00, then the rest.
    QTest::newRow("part paid before the impairment") << qint64(120000) << qint64(20000) << qint64(50000)
                                                     << QList<qint64>{30000, 70000} << QList<qint64>{15000, 35000};
    // 100,00 × 100,00 / 300,00 = 33,333 → 33,33; the payment that clears the item takes the other 66,67.
    QTest::newRow("shares rounded") << qint64(30000) << qint64(0) << qint64(10000) << QList<qint64>{10000, 20000}
                                    << QList<qint64>{3333, 6667};
}

void TestDoubtfulItems::paymentReversesImpairment()
{
    QFETCH(qint64, invoice);
    QFETCH(qint64, paidBefore);
    QFETCH(qint64, impaired);
    QFETCH(QList<qint64>, payments);
    QFETCH(QList<qint64>, reversed);
    Doubtful b;
    const QString key = LedgerBooks::docKey(b.sale(b.alfa, QDate(2026, 1, 10), invoice, 0, QDate(2026, 2, 9)));
    if (paidBefore > 0)
        b.bankPay(key, paidBefore, QDate(2026, 2, 20));
    QCOMPARE(b.balance(QStringLiteral("491")), 0);
    b.impair(key, impaired, QDate(2026, 3, 31));

    qint64 back = 0;
    qint64 last = 0;
    for (int i = 0; i < payments.size(); ++i) {
        const QDate on(2026, 5 + i, 15);
        last = b.bankPay(key, payments.at(i), on);
        QCOMPARE(b.lines(last), (QStringList{QStringLiteral("503/411 %1").arg(payments.at(i)),
                                             QStringLiteral("491/709 %1").arg(reversed.at(i))}));
        // In the payment's own month: the line is the payment's.
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM ledger_lines WHERE document_id = ? AND doc_date = ? "
                                        "AND debit_code = '491'"),
                         {last, isoDate(on)}),
                 1);
        back += reversed.at(i);
        QCOMPARE(b.balance(QStringLiteral("491")), back - impaired);
        QCOMPARE(b.held(key), Money{impaired - back});
    }
    QVERIFY(!b.isOpen(key));
    QCOMPARE(b.balance(QStringLiteral("491")), 0);
    QCOMPARE(b.balance(QStringLiteral("709")), -impaired);
    QCOMPARE(b.balance(QStringLiteral("699")) + b.balance(QStringLiteral("709")), 0); // nothing left in the result

    // The last payment reversed: its reversal of the impairment goes with it.
    QVERIFY(b.documents().storno(last, QDate(2026, 12, 1)).ok());
    QCOMPARE(b.held(key), Money{reversed.last()});
    QCOMPARE(b.balance(QStringLiteral("491")), -reversed.last());
}

void TestDoubtfulItems::profitTaxRows_data()
{
    // The invoice's shortest limitation has run by the write-off, its limitation of five years not before 2027.
    QTest::addColumn<QDate>("impairedOn"); // 600,00 of the invoice of 1 200,00 due 10.12.2022; invalid: none
    QTest::addColumn<bool>("paid");        // in full on 15.05.2026
    QTest::addColumn<int>("writeOff");     // on 30.04.2026: 0 none, 1 on the conditions of чл. 37, 2 without
    QTest::addColumn<bool>("credited");    // whole on 20.04.2026, and the note reversed on 25.04.2026
    QTest::addColumn<qint64>("result");    // the accounting result of 2026
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<qint64>("taxResult");
    const QDate march(2026, 3, 31);
    const QDate december(2025, 12, 15);
    const QString impairment = QStringLiteral("+60000 Разходи от обезценка на вземания · ЗКПО, чл. 34");
    // Impairment 600,00 expensed and added back: no tax effect in the year.
    QTest::newRow("impairment") << march << false << 0 << false << qint64(-60000) << QStringList{impairment} << qint64(0);
    // Reversed at the payment: 709 600,00 is no income for tax.
    QTest::newRow("impaired and paid") << march << true << 0 << false << qint64(0)
                                       << QStringList{impairment,
                                                      QStringLiteral("-60000 Възстановена обезценка на платени "
                                                                     "вземания · ЗКПО, чл. 34")}
                                       << qint64(0);
    QTest::newRow("impaired in 2025, paid") << december << true << 0 << false << qint64(60000)
                                            << QStringList{QStringLiteral("-60000 Възстановена обезценка на платени "
                                                                          "вземания · ЗКПО, чл. 34")}
                                            << qint64(0);
    // −600,00 impaired − 600,00 written off = −1 200,00; on the conditions both count for tax.
    QTest::newRow("written off on the conditions")
        << march << false << 1 << false << qint64(-120000)
        << QStringList{impairment, QStringLiteral("-60000 Обезценка на отписани вземания · ЗКПО, чл. 34 и 37")}
        << qint64(-120000);
    // Without them neither does: 600,00 stays added back and the 600,00 written off is added back too.
    QTest::newRow("written off without the conditions")
        << march << false << 2 << false << qint64(-120000)
        << QStringList{impairment,
                       QStringLiteral("+60000 Отписани вземания без условията на чл. 37 · ЗКПО, чл. 37")}
        << qint64(0);
    QTest::newRow("impaired in 2025, written off on the conditions")
        << december << false << 1 << false << qint64(-60000)
        << QStringList{QStringLiteral("-60000 Обезценка на отписани вземания · ЗКПО, чл. 34 и 37")} << qint64(-120000);
    // The note takes the receivable and its impairment back in 2026, its storno both again: the rows are those of
    // the impairment alone.
    QTest::newRow("impaired, credited whole, the note's storno")
        << march << false << 0 << true << qint64(-60000) << QStringList{impairment} << qint64(0);
    QTest::newRow("impaired in 2025, credited whole, the note's storno")
        << december << false << 0 << true << qint64(0) << QStringList{} << qint64(0);
    QTest::newRow("not impaired, written off on the conditions") << QDate() << false << 1 << false << qint64(-120000)
                                                                 << QStringList{} << qint64(-120000);
    QTest::newRow("not impaired, written off without the conditions")
        << QDate() << false << 2 << false << qint64(-120000)
        << QStringList{QStringLiteral("+120000 Отписани вземания без условията на чл. 37 · ЗКПО, чл. 37")} << qint64(0);
}

void TestDoubtfulItems::profitTaxRows()
{
    QFETCH(QDate, impairedOn);
    QFETCH(bool, paid);
    QFETCH(int, writeOff);
    QFETCH(bool, credited);
    Doubtful b;
    const QString key = LedgerBooks::docKey(b.sale(b.alfa, QDate(2022, 11, 10), 120000, 0, QDate(2022, 12, 10)));
    if (impairedOn.isValid())
        b.impair(key, 60000, impairedOn);
    if (paid)
        b.bankPay(key, 120000, QDate(2026, 5, 15));
    if (credited) {
        const qint64 invoice = key.mid(4).toLongLong();
        const OpResult note = b.documents().creditNote(invoice, QDate(2026, 4, 20), QStringLiteral("Грешка"));
        QVERIFY2(note.ok(), qPrintable(note.error));
        QVERIFY(b.documents().storno(note.id, QDate(2026, 4, 25)).ok());
    }
    if (writeOff != 0)
        QVERIFY(b.service().writeOff(key, QDate(2026, 4, 30), QStringLiteral("699"), true, writeOff == 1).ok());

    const ProfitTaxComputation c = ProfitTaxService(b.d(), Actor).compute(2026);
    QTEST(c.accountingResult.cents, "result");
    QTEST(tuvel::test::receivableTaxRows(c), "rows");
    QTEST(c.taxResult.cents, "taxResult");
}

// Алфа's invoice of 120,00 and Бета's of 50,00, impaired by 30,00 first, through 699/491 and back into 709. Steps on
// Алфа's: "impair N", "draft N" (an impairment left a draft), "post" (of the last draft), "pay N", "writeoff",
// "credit" (the whole credit note), "lower N" (a credit note of lines), "storno" (of the invoice), "unpay" (the storno of the last payment), "unimpair k"
// (the storno of the k-th impairment), each followed by what 491 holds for Алфа after it (a credit positive), or
// "!" when it is refused and changes nothing.
void TestDoubtfulItems::limitationRun_data()
{
    QTest::addColumn<QDate>("due"); // invalid: the item has none, and its date counts
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("on");
    QTest::addColumn<bool>("run");

    // Paid on time on the due day itself, the claim runs from then five years to the end of the same date, or of
    // the working day after it when that is not one (31.01.2026 is a Saturday: to Monday 02.02.2026).
    const QDate none;
    QTest::newRow("due 31.01.2021, its last day") << QDate(2021, 1, 31) << none << QDate(2026, 1, 31) << false;
    QTest::newRow("due 31.01.2021, the Sunday after") << QDate(2021, 1, 31) << none << QDate(2026, 2, 1) << false;
    QTest::newRow("due 31.01.2021, the Monday after") << QDate(2021, 1, 31) << none << QDate(2026, 2, 2) << false;
    QTest::newRow("due 31.01.2021, the Tuesday after") << QDate(2021, 1, 31) << none << QDate(2026, 2, 3) << true;
    QTest::newRow("due 31.01.2021, a day before") << QDate(2021, 1, 31) << none << QDate(2026, 1, 30) << false;
    // A 29 February ends on the last day of February of a year without one.
    QTest::newRow("due 29.02.2020, on 28.02.2025") << QDate(2020, 2, 29) << none << QDate(2025, 2, 28) << false;
    QTest::newRow("due 29.02.2020, on 01.03.2025") << QDate(2020, 2, 29) << none << QDate(2025, 3, 1) << true;
    // A 28 February ends on the 28th of a leap year, not at the month's end.
    QTest::newRow("due 28.02.2023, on 28.02.2028") << QDate(2023, 2, 28) << none << QDate(2028, 2, 28) << false;
    QTest::newRow("due 28.02.2023, on 29.02.2028") << QDate(2023, 2, 28) << none << QDate(2028, 2, 29) << true;
    QTest::newRow("due 30.04.2021, on 30.04.2026") << QDate(2021, 4, 30) << none << QDate(2026, 4, 30) << false;
    QTest::newRow("due 30.04.2021, on 01.05.2026") << QDate(2021, 4, 30) << none << QDate(2026, 5, 1) << true;
    QTest::newRow("due 31.12.2020, on 31.12.2025") << QDate(2020, 12, 31) << none << QDate(2025, 12, 31) << false;
    QTest::newRow("due 31.12.2020, on 01.01.2026") << QDate(2020, 12, 31) << none << QDate(2026, 1, 1) << true;
    QTest::newRow("no due date, dated 15.03.2021, on 15.03.2026")
        << none << QDate(2021, 3, 15) << QDate(2026, 3, 15) << false;
    // 15.03.2026 is a Sunday.
    QTest::newRow("no due date, dated 15.03.2021, on 16.03.2026")
        << none << QDate(2021, 3, 15) << QDate(2026, 3, 16) << false;
    QTest::newRow("no due date, dated 15.03.2021, on 17.03.2026")
        << none << QDate(2021, 3, 15) << QDate(2026, 3, 17) << true;
    QTest::newRow("no dates") << none << none << QDate(2030, 1, 1) << false;
}

void TestDoubtfulItems::limitationRun()
{
    QFETCH(QDate, due);
    QFETCH(QDate, date);
    QFETCH(QDate, on);
    QFETCH(bool, run);
    OpenItem item;
    item.dueDate = due;
    item.docDate = date;
    QCOMPARE(ReceivablesService::limitationRun(item, {}, on), run);
}

void TestDoubtfulItems::impairmentsWithinReceivables_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<qint64>("total");    // 491 for both at the end, a credit positive
    QTest::addColumn<QString>("refusal"); // of the first step refused

    const QString within = QStringLiteral("Обезценката е до необезценената част на вземането: 50,00 EUR (от остатъка "
                                          "120,00 EUR вече са обезценени 70,00 EUR).");
    // 70,00 of 120,00 leave 50,00 to impair: a second 70,00 is refused, 50,00 taken; then nothing is left.
    QTest::newRow("two impairments past the remainder")
        << "impair 7000 7000; impair 7000 !; impair 5000 12000; impair 1 !" << qint64(15000) << within;
    QTest::newRow("a draft posted past the remainder")
        << "draft 7000 0; impair 7000 7000; post !" << qint64(10000) << within;
    // The write-off takes 70,00 off 491 and 50,00 to the expense; after two impairments all 120,00 off 491.
    QTest::newRow("a write-off after one impairment") << "impair 7000 7000; writeoff 0" << qint64(3000) << "";
    QTest::newRow("a write-off after two impairments")
        << "impair 7000 7000; impair 5000 12000; writeoff 0" << qint64(3000) << "";
    // The receivable gone with the invoice takes its 70,00 back into 709.
    QTest::newRow("the whole credit note of an impaired invoice") << "impair 7000 7000; credit 0" << qint64(3000) << "";
    QTest::newRow("the storno of an impaired invoice") << "impair 7000 7000; storno 0" << qint64(3000) << "";
    // 60,00 paid of 120,00 take back 70,00 × 60/120 = 35,00; the credit note the other 35,00.
    QTest::newRow("the whole credit note after a part payment")
        << "impair 7000 7000; pay 6000 3500; credit 0" << qint64(3000) << "";
    const QString drawn = QStringLiteral("От обезценката на вземането по ФА 1 вече е взето с плащане, отписване или "
                                         "кредитно известие: по сметка 491 остават %1 EUR, а сторното е за 70,00 EUR. "
                                         "Сторнирайте първо тях.");
    QTest::newRow("the storno of an impairment after a write-off")
        << "impair 7000 7000; writeoff 0; unimpair 1 !" << qint64(3000) << drawn.arg(QStringLiteral("0,00"));
    QTest::newRow("the storno of an impairment after a part payment")
        << "impair 7000 7000; pay 6000 3500; unimpair 1 !" << qint64(6500) << drawn.arg(QStringLiteral("35,00"));
    QTest::newRow("the storno of an impairment after the credit note")
        << "impair 7000 7000; credit 0; unimpair 1 !" << qint64(3000) << drawn.arg(QStringLiteral("0,00"));
    // A credit note of 50,00 + 20 % leaves 60,00 owed: of the 100,00 impaired 40,00 go back into 709.
    QTest::newRow("a credit note of lines below the impairment")
        << "impair 10000 10000; lower 5000 6000; writeoff 0" << qint64(3000) << "";
    // With nothing taken, or the payment reversed, the impairment goes whole.
    QTest::newRow("the storno of an impairment untouched") << "impair 7000 7000; unimpair 1 0" << qint64(3000) << "";
    QTest::newRow("the storno of an impairment after the payment reversed")
        << "impair 7000 7000; pay 6000 3500; unpay 7000; unimpair 1 0" << qint64(3000) << "";
    // Of 70,00 and 20,00 a payment of 60,00 took 45,00: the second impairment may go, 45,00 − 20,00 = 25,00 left.
    QTest::newRow("the storno of the later impairment beside a payment")
        << "impair 7000 7000; impair 2000 9000; pay 6000 4500; unimpair 2 2500" << qint64(5500) << "";
}

void TestDoubtfulItems::impairmentsWithinReceivables()
{
    QFETCH(QString, steps);
    QFETCH(qint64, total);
    QFETCH(QString, refusal);
    Doubtful b;
    const qint64 invoice = b.sale(b.alfa, QDate(2026, 1, 10), 12000, 0, QDate(2026, 2, 9));
    const QString key = LedgerBooks::docKey(invoice);
    b.impair(LedgerBooks::docKey(b.sale(b.beta, QDate(2026, 1, 10), 5000, 0, QDate(2026, 2, 9))), 3000,
             QDate(2026, 2, 28));
    const QDate day(2026, 3, 31);
    const auto held = [&] {
        return -b.count(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN debit_code = '491' THEN amount_cents ELSE 0 "
                                       "END) - SUM(CASE WHEN credit_code = '491' THEN amount_cents ELSE 0 END), 0) "
                                       "FROM ledger_lines WHERE partner_id = ?"),
                        {b.alfa});
    };
    QList<qint64> impairments;
    qint64 draft = 0;
    qint64 paid = 0;
    QString firstRefusal;
    for (const QString &step : steps.split(QLatin1Char(';'))) {
        const QStringList w = step.simplified().split(QLatin1Char(' '));
        const QString op = w.first();
        const QString expected = w.last();
        const QString before = tuvel::test::snapshot(b.d());
        OpResult r;
        const auto impair = [&](bool post) {
            return b.service().impair(key, Money{w[1].toLongLong()}, day, QStringLiteral("699"), QStringLiteral("491"),
                                      QStringLiteral("709"), post);
        };
        if (op == QLatin1String("impair")) {
            r = impair(true);
            if (r.ok())
                impairments << r.id;
        } else if (op == QLatin1String("draft")) {
            r = impair(false);
            draft = r.id;
        } else if (op == QLatin1String("post")) {
            r = b.documents().post(draft);
        } else if (op == QLatin1String("pay")) {
            paid = b.bankPay(key, w[1].toLongLong(), day);
        } else if (op == QLatin1String("unpay")) {
            r = b.documents().storno(paid, day);
        } else if (op == QLatin1String("writeoff")) {
            r = b.service().writeOff(key, day, QStringLiteral("699"), true, false);
        } else if (op == QLatin1String("credit")) {
            QCOMPARE(b.documents().creditNoteRefusal(invoice, day), QString());
            r = b.documents().creditNote(invoice, day, QStringLiteral("Грешка във фактурата"));
        } else if (op == QLatin1String("storno")) {
            r = b.documents().storno(invoice, day);
        } else if (op == QLatin1String("lower")) {
            DocLine line;
            line.description = QStringLiteral("Отбив");
            line.price = Decimal{w[1].toLongLong() * 10'000};
            line.dealCode = QStringLiteral("20");
            r = b.documents().creditNoteLines(invoice, day, {line}, QStringLiteral("отбив"));
        } else if (op == QLatin1String("unimpair")) {
            r = b.documents().storno(impairments.at(w[1].toInt() - 1), day);
        } else {
            QFAIL(qPrintable(op));
        }
        if (expected == QLatin1String("!")) {
            QVERIFY2(!r.ok(), qPrintable(step));
            QCOMPARE(tuvel::test::snapshot(b.d()), before);
            if (firstRefusal.isEmpty())
                firstRefusal = r.error;
            continue;
        }
        QVERIFY2(r.ok(), qPrintable(step + QStringLiteral(": ") + r.error));
        QCOMPARE(held(), expected.toLongLong());
        // What the program counts as held is what 491 holds, never more than the remainder.
        QCOMPARE(b.held(key).cents, held());
        const std::optional<OpenItem> item = b.settlements().item(key);
        QVERIFY(held() <= std::max<qint64>(item->reversed ? 0 : (item->amount - item->paid).cents, 0));
    }
    QCOMPARE(firstRefusal, refusal);
    QCOMPARE(-b.balance(QStringLiteral("491")), total);
}

void TestDoubtfulItems::approvals()
{
    Doubtful b;
    const qint64 invoice = b.sale(b.alfa, QDate(2026, 1, 1), 500000, 0);
    const auto approve = [&](qint64 id, const QString &user) { return b.service(user).approve(id).error; };
    const QString ana = QStringLiteral("ana");
    const QString boris = QStringLiteral("boris");
    const QString vera = QStringLiteral("vera");

    const qint64 one = b.order(invoice, 100000, ana);
    QVERIFY(b.service().isApproved(one));
    QCOMPARE(approve(one, boris), QStringLiteral("Одобрението на плащания не е включено."));

    QVERIFY(b.service().setApproval(1, std::nullopt).ok());
    QCOMPARE(b.service().approvalState(one), QStringLiteral("чака одобрение"));
    QCOMPARE(approve(one, ana), QStringLiteral("Плащане, наредено от вас, се одобрява от друг потребител."));
    QCOMPARE(approve(one, boris), QString());
    QCOMPARE(approve(one, vera), QStringLiteral("Плащането вече е одобрено."));
    QCOMPARE(b.service().approvalState(one), QStringLiteral("одобрено от boris"));

    // Two levels from 1,000.00: below it one approval suffices, at it two people are needed.
    QVERIFY(b.service().setApproval(2, Money{100000}).ok());
    QCOMPARE(b.lastRecord().action, QStringLiteral("Одобрение на плащания: 2 нива, второ от 1\u00A0000,00 EUR"));
    const qint64 small = b.order(invoice, 99999, ana);
    QCOMPARE(approve(small, boris), QString());
    QVERIFY(b.service().isApproved(small));
    QVERIFY(!b.service().isApproved(one));
    QCOMPARE(b.service().approvalState(one), QStringLiteral("одобрено от boris · чака второ одобрение"));
    QCOMPARE(approve(one, boris), QStringLiteral("Второто одобрение е от друг потребител."));
    QCOMPARE(approve(one, ana), QStringLiteral("Плащане, наредено от вас, се одобрява от друг потребител."));
    QCOMPARE(approve(one, vera), QString());
    QCOMPARE(b.service().approvalState(one), QStringLiteral("одобрено от boris и vera"));

    const qint64 sent = b.order(invoice, 5000, ana);
    b.db->exec(QStringLiteral("UPDATE payment_orders SET exported_at = '2026-03-01T10:00:00' WHERE id = ?"), {sent});
    QCOMPARE(approve(sent, boris), QStringLiteral("Плащането вече е изпратено към банката."));

    QCOMPARE(b.service().setApproval(3, std::nullopt).error, QStringLiteral("Нивата на одобрение са 0, 1 или 2."));
    QCOMPARE(b.service().setApproval(-1, std::nullopt).error, QStringLiteral("Нивата на одобрение са 0, 1 или 2."));
    QCOMPARE(b.service().setApproval(2, Money{-1}).error, QStringLiteral("Прагът не може да е отрицателен."));
    b.db->exec(QStringLiteral("UPDATE settings SET value = '5' WHERE key = 'payments.approval_levels'"));
    QCOMPARE(b.service().approvalLevels(), 2);
    b.db->exec(QStringLiteral("UPDATE settings SET value = 'x' WHERE key = 'payments.approval_levels'"));
    QCOMPARE(b.service().approvalLevels(), 0);
    QCOMPARE(b.service().approvalState(one), QString());
}

void TestDoubtfulItems::rights()
{
    Doubtful b;
    const qint64 invoice = b.sale(b.alfa, QDate(2026, 1, 1), 10000, 0, QDate(2026, 1, 31));
    const QString key = LedgerBooks::docKey(invoice);
    b.db->exec(QStringLiteral("UPDATE settings SET value = '1' WHERE key = 'payments.approval_levels'"));
    const qint64 order = b.order(invoice, 5000, QStringLiteral("Борис"));
    b.db->exec(QStringLiteral("INSERT INTO roles (code, name, note, builtin) VALUES ('clerk', 'Деловодител', '', 0)"));
    for (const char *right : {"sales.view", "sales.enter"})
        b.db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('clerk', ?)"),
                   {QString::fromLatin1(right)});
    b.db->exec(QStringLiteral("INSERT INTO users (login, full_name, role) VALUES ('ana', 'Ана', 'clerk')"));
    const QString ana = QStringLiteral("Ана");
    // Writing off needs the posting right even when the document is only saved as a draft.
    QCOMPARE(b.service(ana).writeOff(key, AsOf, QStringLiteral("629"), false, false).error,
             b.refusal(ana, QStringLiteral("sales.post")));
    QCOMPARE(b.service(ana).approve(order).error, b.refusal(ana, QStringLiteral("bank.approve")));
    QCOMPARE(b.service(ana).setApproval(1, std::nullopt).error, b.refusal(ana, QStringLiteral("admin.settings")));
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE type_code = 'МО'")), 0);
}

QTEST_GUILESS_MAIN(TestDoubtfulItems)
#include "tst_doubtfulitems.moc"
