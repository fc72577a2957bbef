// A mailing of a month's payslips submitted again: the slips already sent of the same payroll are not sent twice.

#include "services/mailfixture.h"
#include "ui/journalsession.h"

#include "services/mail.h"
#include "ui/forms/forms.h"

#include "payslipfixture.h"
#include "testsupport.h"
#include "toolrun.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

struct PayslipSession : JournalSession {
    Forms forms;

    void mailVia(quint16 port)
    {
        const MailSettings s{QStringLiteral("localhost"), port, QStringLiteral("none"), {},
                             QStringLiteral("office@vuruzur.bg"), QStringLiteral("Вурузур ООД")};
        QVERIFY(MailService(*db, QStringLiteral("Иван Петров")).saveSettings(s).ok());
    }
    qint64 employee(const QString &name, const QString &email, const QString &contract = QStringLiteral("labour"),
                    qint64 salary = 100000)
    {
        return mailedEmployee(*db, name, email, contract, salary);
    }
    qint64 payroll(const QList<qint64> &employees, qint64 reversed = 0) { return postedPayroll(*db, employees, reversed); }
};

} // namespace

class TestPayslipMail : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The server refuses Борис's address: the mailing stops after Ана's slip. Submitted again once his address is
    // mended, it sends his and Вера's, not Ана's; a third time nothing is left. A slip goes again to an address
    // changed since, and the payroll of the month made again is mailed whole.
    void stoppedMailingGoesOn()
    {
        SmtpServer server({QStringLiteral("--refuse"), QStringLiteral("boris@firma.bg")});
        QVERIFY(server.port != 0);
        PayslipSession s;
        s.mailVia(server.port);
        const qint64 ana = s.employee(QStringLiteral("Ана Петрова"), QStringLiteral("ana@firma.bg"));
        const qint64 boris = s.employee(QStringLiteral("Борис Иванов"), QStringLiteral("boris@firma.bg"));
        const qint64 vera = s.employee(QStringLiteral("Вера Колева"), QStringLiteral("vera@firma.bg"));
        const qint64 first = s.payroll({ana, boris, vera});
        const QString key = QStringLiteral("payslipmail:2026-3");
        const auto submit = [&] {
            const QVariantMap answer = s.forms.submit(key, {});
            return answer.value(answer.value("ok").toBool() ? "message" : "error").toString();
        };
        // Who got the messages from the n-th on.
        const auto recipients = [&](int from) {
            QStringList to;
            for (int n = from; n <= server.received(); ++n)
                to << server.message(n).value("to").toString();
            return to;
        };

        QCOMPARE(submit(), QStringLiteral("Сървърът не приема получателя boris@firma.bg: 550 5.1.1 No such user here "
                                          "Изпратени са 1 фиш."));
        QCOMPARE(recipients(1), QStringList{QStringLiteral("ana@firma.bg")});

        s.db->exec(QStringLiteral("UPDATE employees SET email = 'boris.i@firma.bg' WHERE id = ?"), {boris});
        QCOMPARE(submit(), QStringLiteral("Изпратени са 2 фиша за 03.2026. Изпратени по-рано: 1 фиш."));
        QCOMPARE(recipients(2), (QStringList{QStringLiteral("boris.i@firma.bg"), QStringLiteral("vera@firma.bg")}));
        QCOMPARE(submit(), QStringLiteral("Всички фишове за 03.2026 вече са изпратени: 3 фиша."));
        QCOMPARE(server.received(), 3);

        s.db->exec(QStringLiteral("UPDATE employees SET email = 'vera.k@firma.bg' WHERE id = ?"), {vera});
        QCOMPARE(submit(), QStringLiteral("Изпратени са 1 фиш за 03.2026. Изпратени по-рано: 2 фиша."));
        QCOMPARE(recipients(4), QStringList{QStringLiteral("vera.k@firma.bg")});

        s.payroll({ana, boris, vera}, first);
        QCOMPARE(submit(), QStringLiteral("Изпратени са 3 фиша за 03.2026."));
        QCOMPARE(recipients(5), (QStringList{QStringLiteral("ana@firma.bg"), QStringLiteral("boris.i@firma.bg"),
                                             QStringLiteral("vera.k@firma.bg")}));
    }

    void twoContractsOfOnePerson_data()
    {
        QTest::addColumn<bool>("earlierRecord");
        QTest::newRow("first mailing") << false;
        // As a mailing recorded a slip by the name alone: it tells neither contract.
        QTest::newRow("a record by her name") << true;
    }

    // Мария Иванова works under a labour contract (1 650,00) and a civil one (500,00), both in the payroll of March
    // 2026 with the same address: each contract's slip goes on the first mailing, neither on the second.
    void twoContractsOfOnePerson()
    {
        QFETCH(bool, earlierRecord);
        SmtpServer server;
        QVERIFY(server.port != 0);
        PayslipSession s;
        s.mailVia(server.port);
        const QString maria = QStringLiteral("Мария Иванова");
        const qint64 labour = s.employee(maria, QStringLiteral("maria@firma.bg"), QStringLiteral("labour"), 165000);
        const qint64 civil = s.employee(maria, QStringLiteral("maria@firma.bg"), QStringLiteral("civil"), 50000);
        const qint64 doc = s.payroll({});
        // Labour: contributions 13,78 % = 227,37, tax 10 % of 1 422,63 = 142,26, net 1 280,37; employer 19,42 % =
        // 320,43. Civil: 25 % costs, 375,00 under the minimum wage is not insured, tax 37,50, net 462,50.
        s.db->exec(QStringLiteral("INSERT INTO payroll_lines (document_id, employee_id, gross_cents, insurable_cents, "
                                  "employee_cents, tax_cents, net_cents, employer_cents, profile) VALUES "
                                  "(?1, ?2, 165000, 165000, 22737, 14226, 128037, 32043, 'T3'), "
                                  "(?1, ?3, 50000, 0, 0, 3750, 46250, 0, 'CIV')"),
                   {doc, labour, civil});
        if (earlierRecord)
            s.db->exec(QStringLiteral("INSERT INTO audit_log (user_name, action, entity, entity_id) VALUES ('Иван Петров', "
                                      "'Изпратено по пощата: Фиш за 03.2026 на Мария Иванова до maria@firma.bg "
                                      "(1 прикачен файл)', 'payroll', ?)"),
                       {doc});
        const auto submit = [&] {
            const QVariantMap answer = s.forms.submit(QStringLiteral("payslipmail:2026-3"), {});
            return answer.value(answer.value("ok").toBool() ? "message" : "error").toString();
        };

        QCOMPARE(submit(), QStringLiteral("Изпратени са 2 фиша за 03.2026."));
        QCOMPARE(server.received(), 2);
        QStringList nets;
        for (int n = 1; n <= 2; ++n) {
            QTemporaryDir parts;
            QCOMPARE(server.message(n, parts.path()).value("to").toString(), QStringLiteral("maria@firma.bg"));
            const QString text = pdfText(QDir(parts.path()).filePath(QStringLiteral("1"))).simplified();
            for (const QString &net : {QStringLiteral("1 280,37"), QStringLiteral("462,50")}) {
                if (text.contains(net))
                    nets << net;
            }
        }
        QCOMPARE(nets, (QStringList{QStringLiteral("1 280,37"), QStringLiteral("462,50")}));

        QCOMPARE(submit(), QStringLiteral("Всички фишове за 03.2026 вече са изпратени: 2 фиша."));
        QCOMPARE(server.received(), 2);
    }
};

QTEST_MAIN(TestPayslipMail)
#include "tst_payslipmail.moc"
