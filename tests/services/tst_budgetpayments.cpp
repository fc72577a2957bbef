/*
 * Checks how the cash service keeps the accounts of the state budget and the payments ordered to
 * them, from the seeded list to the removal of a pending order. Each test builds its own
 * PaymentBooks, so nothing carries over from one test to the next. Results are read back through
 * the service, the audit trail or a row count. An order is stored without a final IBAN: while it
 * is pending, the list shows the one its budget account has now. Errors and audit texts are
 * compared word for word, so a new wording in the service fails here.
 */
#include "paymentfixture.h"

using namespace tuvel;
using tuvel::test::PaymentBooks;

class TestBudgetPayments : public QObject {
    Q_OBJECT

private slots:
    void seededAccounts();
    void saveAccount();
    void orderChecks_data();
    void orderChecks();
    void orderStoresSimplifiedBasis();
    void removeAndList();
};

void TestBudgetPayments::seededAccounts()
{
    PaymentBooks b;
    const QList<BudgetAccount> list = b.cash().budgetAccounts();
    QCOMPARE(list.size(), 4);
    QStringList codes;
    for (const BudgetAccount &a : list)
        codes << a.code;
    // The order counts as well as the content: saveAccount() reaches doo with at(1) and tax with
    // at(0).
    QCOMPARE(codes, (QStringList{QStringLiteral("tax"), QStringLiteral("doo"), QStringLiteral("health"), QStringLiteral("dzpo")}));
    QCOMPARE(list[1].iban, QStringLiteral("BG97BNBG96618000112001"));
    QCOMPARE(list[1].payee, QStringLiteral("НАП"));
}

void TestBudgetPayments::saveAccount()
{
    PaymentBooks b;
    // Typed in lower case and in groups; the comparison with BetaIban below holds because the
    // service brings the IBAN to its stored form first.
    QCOMPARE(b.cash().saveBudgetAccount(QStringLiteral("doo"), QStringLiteral(" bg18 rzbb 9155 0123 4567 89")).error, QString());
    const BudgetAccount doo = b.cash().budgetAccounts().at(1);
    QCOMPARE(doo.iban, PaymentBooks::BetaIban);
    QCOMPARE(doo.source, QStringLiteral("въведена от %1 на %2")
                             .arg(PaymentBooks::Actor, QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))));
    QCOMPARE(b.lastRecord().action, QStringLiteral("Променена сметка на бюджета „doo“"));
    QCOMPARE(b.lastRecord().entity, QStringLiteral("budget_account"));

    // Taken after the accepted change, so that the same count further down proves that none of the
    // three refusals wrote to the audit trail.
    const int audits = b.audits();
    // Wrong check digits are refused before the code is looked at.
    QCOMPARE(b.cash().saveBudgetAccount(QStringLiteral("nope"), QStringLiteral("BG19RZBB91550123456789")).error,
             QStringLiteral("Невалиден IBAN."));
    // The same unknown code with a valid IBAN gets past the first check and reaches the one for
    // the code.
    QCOMPARE(b.cash().saveBudgetAccount(QStringLiteral("nope"), PaymentBooks::BetaIban).error,
             QStringLiteral("Няма такава сметка на бюджета."));
    const QString accountant = b.accountant();
    // Code and IBAN are both acceptable here, so the missing right admin.settings is the one thing
    // left to refuse the call.
    QCOMPARE(CashAccountService(b.d(), accountant).saveBudgetAccount(QStringLiteral("tax"), PaymentBooks::BetaIban).error,
             b.refusal(accountant, QStringLiteral("admin.settings")));
    QCOMPARE(b.audits(), audits);
    QCOMPARE(b.cash().budgetAccounts().at(0).iban, QStringLiteral("BG88BNBG96618000195001"));
}

void TestBudgetPayments::orderChecks_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("basis");
    QTest::addColumn<bool>("withEik");
    QTest::addColumn<QString>("error");
    const QString basis = QStringLiteral("ДДС за 02.2026");
    // Code and amount are both wrong in this row; the error for the code shows which of them is
    // checked first.
    QTest::newRow("unknown code before amount") << "xyz" << qint64(0) << basis << true << "Изберете за какво е плащането.";
    QTest::newRow("zero") << "tax" << qint64(0) << basis << true << "Въведете сума, по-голяма от нула.";
    QTest::newRow("negative") << "tax" << qint64(-5) << basis << true << "Въведете сума, по-голяма от нула.";
    QTest::newRow("blank basis") << "tax" << qint64(100) << QStringLiteral(" \t ") << true
                                 << "Въведете основание: вид на данъка или осигуровката и период.";
    QTest::newRow("121 characters") << "tax" << qint64(100) << QString(121, QChar(0x0414)) << true
                                    << "Основанието е до 120 знака.";
    // The raw text has 2 + 118 + 5 = 125 characters. Trimmed, and with the three inner blanks made
    // one, it has 118 + 1 + 1 = 120, so the length must be measured after simplifying.
    QTest::newRow("120 characters after simplifying") << "tax" << qint64(100)
                                                      << (QStringLiteral("  ") + QString(118, QChar(0x0414)) + QStringLiteral("   x "))
                                                      << true << "";
    QTest::newRow("no EIK") << "tax" << qint64(100) << basis << false
                            << "Фирмата няма ЕИК. Въведете го в „Файл › Данни за фирмата“: преводът към НАП го изисква.";
}

void TestBudgetPayments::orderChecks()
{
    QFETCH(QString, code);
    QFETCH(qint64, cents);
    QFETCH(QString, basis);
    QFETCH(bool, withEik);
    QFETCH(QString, error);
    PaymentBooks b;
    if (!withEik)
        b.db->exec(QStringLiteral("UPDATE company SET eik = '  '"));
    const OpResult r = b.cash().orderBudgetPayment(code, Money{cents}, basis);
    QCOMPARE(r.error, error);
    // An accepted order writes one row and a refused one none, so the count also shows that
    // nothing is stored before the checks end.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM budget_payments")), error.isEmpty() ? 1 : 0);
    QCOMPARE(r.id > 0, error.isEmpty());
}

void TestBudgetPayments::orderStoresSimplifiedBasis()
{
    PaymentBooks b;
    const OpResult r = b.cash().orderBudgetPayment(QStringLiteral("doo"), Money{123456}, QStringLiteral("  ДОО   за\n02.2026 "));
    QCOMPARE(r.error, QString());
    const BudgetPayment p = b.cash().budgetPayments(false).at(0);
    QCOMPARE(p.id, r.id);
    QCOMPARE(p.basis, QStringLiteral("ДОО за 02.2026"));
    QCOMPARE(p.amount, Money{123456});
    QCOMPARE(p.iban, QStringLiteral("BG97BNBG96618000112001"));
    QCOMPARE(p.createdBy, PaymentBooks::Actor);
    QVERIFY(p.createdAt.isValid());
    QVERIFY(!p.exportedAt.isValid());
    // The amount of 123456 cents is written with a no-break space between the thousands; an
    // ordinary space would not match.
    QCOMPARE(b.lastRecord().action, QStringLiteral("Наредено плащане към бюджета: 1\u00A0234,56 EUR, ДОО за 02.2026"));
    QCOMPARE(b.lastRecord().entityId, r.id);
    // A corrected IBAN applies to the pending order.
    QVERIFY(b.cash().saveBudgetAccount(QStringLiteral("doo"), PaymentBooks::BetaIban).ok());
    // The order was made under the old IBAN and is not touched in between, yet the list already
    // gives the new one.
    QCOMPARE(b.cash().budgetPayments(true).at(0).iban, PaymentBooks::BetaIban);
}

// Pending orders newest first, then exported ones newest first; only pending ones can be removed.
void TestBudgetPayments::removeAndList()
{
    PaymentBooks b;
    const qint64 a = b.cash().orderBudgetPayment(QStringLiteral("tax"), Money{100}, QStringLiteral("а")).id;
    const qint64 c = b.cash().orderBudgetPayment(QStringLiteral("tax"), Money{200}, QStringLiteral("в")).id;
    const qint64 d = b.cash().orderBudgetPayment(QStringLiteral("tax"), Money{300}, QStringLiteral("г")).id;
    const qint64 e = b.cash().orderBudgetPayment(QStringLiteral("tax"), Money{400}, QStringLiteral("д")).id;
    // Marks a and c as exported straight in the table, since no bank file is written in this test.
    b.db->exec(QStringLiteral("UPDATE budget_payments SET exported_at = '2026-03-01T10:00:00' WHERE id IN (?, ?)"), {a, c});
    QList<qint64> ids;
    for (const BudgetPayment &p : b.cash().budgetPayments(false))
        ids << p.id;
    // Both exported orders have the same export time, so between them the later order c comes
    // first.
    QCOMPARE(ids, (QList<qint64>{e, d, c, a}));
    QCOMPARE(b.cash().budgetPayments(false).at(2).exportedAt, QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    QCOMPARE(b.cash().budgetPayments(true).size(), 2);

    QCOMPARE(b.cash().removeBudgetPayment(a).error, QStringLiteral("Плащането вече е във файл за банката."));
    // An id that does not exist gets the same refusal as an exported payment.
    QCOMPARE(b.cash().removeBudgetPayment(999).error, QStringLiteral("Плащането вече е във файл за банката."));
    QCOMPARE(b.cash().removeBudgetPayment(d).error, QString());
    QCOMPARE(b.lastRecord().action, QStringLiteral("Отказано плащане към бюджета"));
    QCOMPARE(b.lastRecord().entityId, d);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM budget_payments")), 3);
    const QString auditor = b.auditor();
    // Payment e is still pending and could be removed, so the refusal comes from the missing right
    // bank.enter alone.
    QCOMPARE(CashAccountService(b.d(), auditor).removeBudgetPayment(e).error, b.refusal(auditor, QStringLiteral("bank.enter")));
}

// Makes a main() without a GUI. The moc file is included after it because the Q_OBJECT class is
// declared in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestBudgetPayments)
#include "tst_budgetpayments.moc"
