// A mailing of a month's payslips submitted again: the slips already sent of the same payroll are not sent twice.

#include "services/mailfixture.h"
#include "ui/journalsession.h"

#include "services/mail.h"
#include "ui/forms/forms.h"

#include "testsupport.h"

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
    qint64 employee(const QString &name, const QString &email)
    {
        return db->exec(QStringLiteral("INSERT INTO employees (name, egn, hired_on, salary_cents, email) "
                                       "VALUES (?, '7001011234', '2020-01-01', 100000, ?)"),
                        {name, email})
            .lastInsertId()
            .toLongLong();
    }
    // A posted payroll of March 2026 with a line for each, reversing `reversed` when given; the document's id.
    qint64 payroll(const QList<qint64> &employees, qint64 reversed = 0)
    {
        if (reversed > 0)
            db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, status, number, storno_of) "
                                    "VALUES ('ВЗ', 'payroll', '2026-03-31', 'posted', 'С1', ?)"),
                     {reversed});
        const qint64 doc = db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, status, number) "
                                                   "VALUES ('ВЗ', 'payroll', '2026-03-31', 'posted', ?)"),
                                    {QString::number(reversed + 1)})
                               .lastInsertId()
                               .toLongLong();
        for (qint64 e : employees)
            db->exec(QStringLiteral("INSERT INTO payroll_lines (document_id, employee_id, gross_cents, insurable_cents, "
                                    "employee_cents, tax_cents, net_cents, employer_cents, profile) "
                                    "VALUES (?, ?, 100000, 100000, 13780, 8622, 77598, 19420, 'T3')"),
                     {doc, e});
        return doc;
    }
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
};

QTEST_MAIN(TestPayslipMail)
#include "tst_payslipmail.moc"
