#include "paymentfixture.h"

#include "services/users.h"

using namespace tuvel;
using tuvel::test::PaymentBooks;

class TestPaymentApproval : public QObject {
    Q_OBJECT

private slots:
    void approverRenamed_data();
    void approverRenamed();
};

void TestPaymentApproval::approverRenamed_data()
{
    QTest::addColumn<qint32>("levels");
    QTest::addColumn<QString>("renamed"); // the login of the user renamed
    QTest::addColumn<QString>("login");   // the new login, or the old one where the name changes
    QTest::addColumn<QString>("name");    // the new name, or the old one where the login changes
    QTest::addColumn<QString>("error");
    const QString waits = QStringLiteral("Потребителят „%1“ е наредил или одобрил 1 платежно нареждане, което още не е "
                                         "изпратено към банката: в тях той е записан с досегашните си име и "
                                         "потребителско име. Изпратете първо нарежданията към банката, после сменете "
                                         "имената.");
    // One level: the person who ordered the payment would approve it under the new login.
    QTest::newRow("own order, login changed")
        << 1 << "maria" << "m.ivanova" << "Мария Иванова" << waits.arg(QStringLiteral("Мария Иванова"));
    // Two levels: the first approver would give the second approval under a new name.
    QTest::newRow("first approver, name changed")
        << 2 << "boris" << "boris" << "Борис Б. Борисов" << waits.arg(QStringLiteral("Борис Борисов"));
    // A user who neither ordered nor approved a waiting order is renamed freely.
    QTest::newRow("no order of hers") << 2 << "vera" << "v.vasileva" << "Вера Василева" << QString();
    // Ordered under her login and approved under her name, she is the same person.
    QTest::newRow("own order under her login") << 1 << QString() << "maria" << QString() << QString();
}

// Who ordered a payment never approves it, and two approvals come from two people: while an order waits for the bank,
// the names it holds stay theirs.
void TestPaymentApproval::approverRenamed()
{
    QFETCH(qint32, levels);
    QFETCH(QString, renamed);
    QFETCH(QString, login);
    QFETCH(QString, name);
    QFETCH(QString, error);
    PaymentBooks b;
    const QHash<QString, QString> people{{QStringLiteral("ivan"), PaymentBooks::Actor},
                                         {QStringLiteral("maria"), QStringLiteral("Мария Иванова")},
                                         {QStringLiteral("boris"), QStringLiteral("Борис Борисов")},
                                         {QStringLiteral("vera"), QStringLiteral("Вера Василева")}};
    QHash<QString, qint64> ids;
    for (const QString &who : {QStringLiteral("ivan"), QStringLiteral("maria"), QStringLiteral("boris"),
                               QStringLiteral("vera")}) {
        UserInput user;
        user.login = who;
        user.fullName = people.value(who);
        user.role = QStringLiteral("chief_accountant");
        const OpResult saved = UserService(b.d(), PaymentBooks::Actor).save(user);
        QCOMPARE(saved.error, QString());
        ids.insert(who, saved.id);
    }
    QCOMPARE(b.receivables().setApproval(levels, std::nullopt).error, QString());
    // 5 000,00 ordered by Мария, signed in under her name as the program signs a user in.
    const qint64 bill = b.bill(b.beta, 500000);
    const OpResult order = BankService{b.d(), renamed.isEmpty() ? login : people.value(QStringLiteral("maria"))}
                               .orderPayment(PaymentBooks::docKey(bill));
    QCOMPARE(order.error, QString());
    if (renamed.isEmpty()) {
        QCOMPARE(b.receivables(people.value(QStringLiteral("maria"))).approve(order.id).error,
                 QStringLiteral("Плащане, наредено от вас, се одобрява от друг потребител."));
        return;
    }
    if (levels == 2)
        QCOMPARE(b.receivables(people.value(QStringLiteral("boris"))).approve(order.id).error, QString());

    UserInput change;
    change.id = ids.value(renamed);
    change.login = login;
    change.fullName = name;
    change.role = QStringLiteral("chief_accountant");
    const OpResult r = UserService(b.d(), PaymentBooks::Actor).save(change);
    QCOMPARE(r.error, error);
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT login || ' ' || full_name FROM users WHERE id = ?"), {change.id})
                 .toString(),
             error.isEmpty() ? login + QLatin1Char(' ') + name : renamed + QLatin1Char(' ') + people.value(renamed));
    // Under the names kept, the same person is refused the approval as before.
    if (!error.isEmpty()) {
        QCOMPARE(b.receivables(people.value(renamed)).approve(order.id).error,
                 levels == 1 ? QStringLiteral("Плащане, наредено от вас, се одобрява от друг потребител.")
                             : QStringLiteral("Второто одобрение е от друг потребител."));
        QVERIFY(!b.receivables().isApproved(order.id));
    }
}

QTEST_GUILESS_MAIN(TestPaymentApproval)
#include "tst_paymentapproval.moc"
