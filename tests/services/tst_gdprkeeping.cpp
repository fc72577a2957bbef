#include "adminfixture.h"

#include "core/datetext.h"
#include "core/document.h"
#include "services/gdpr.h"

using namespace tuvel;

namespace {

struct Staff : test::Books {
    Staff()
    {
        db->exec(QStringLiteral("INSERT INTO company (id, name) VALUES (1, 'Алфа ООД')"));
        // The check of the pages reads the file beside it, and the log cannot be emptied while it does.
        db->damageCheck().waitForFinished();
    }
    GdprService service() const { return GdprService{d(), access::System}; }

    qint64 employee(const QString &leftOn) const
    {
        return db
            ->exec(QStringLiteral("INSERT INTO employees (name, egn, hired_on, left_on, salary_cents) "
                                  "VALUES ('Мария Колева', '7001010000', '2015-02-01', ?, 100000)"),
                   {leftOn})
            .lastInsertId()
            .toLongLong();
    }
    // A payroll of the month ending on `date` naming the employee: posted, a draft, or posted and reversed by its
    // storno, as the word before the day says ("draft 2019-03-31", "reversed 2019-03-31"; a bare day is posted).
    void payroll(qint64 employeeId, const QString &payroll) const
    {
        const QString date = payroll.section(QLatin1Char(' '), -1);
        const QString how = payroll.section(QLatin1Char(' '), 0, -2);
        const bool draft = how == QLatin1String("draft");
        const qint64 doc =
            db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, number, doc_date, status) "
                                    "VALUES ('ВЗ', 'payroll', ?, ?, ?)"),
                     {draft ? QVariant() : QVariant(date), date,
                      draft ? QStringLiteral("draft") : QStringLiteral("posted")})
                .lastInsertId()
                .toLongLong();
        db->exec(QStringLiteral("INSERT INTO payroll_lines (document_id, employee_id, gross_cents, insurable_cents, "
                                "employee_cents, tax_cents, net_cents, employer_cents) "
                                "VALUES (?, ?, 100000, 100000, 13780, 8622, 77598, 18920)"),
                 {doc, employeeId});
        if (how == QLatin1String("reversed"))
            db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, number, doc_date, status, storno_of) "
                                    "VALUES ('СТ', 'storno', ?, ?, 'posted', ?)"),
                     {date, date, doc});
    }
};

} // namespace

class TestGdprKeeping : public QObject {
    Q_OBJECT

private slots:
    void payrollsKeepEmployee_data();
    void payrollsKeepEmployee();
};

void TestGdprKeeping::payrollsKeepEmployee_data()
{
    QTest::addColumn<int>("keep");
    QTest::addColumn<QString>("leftOn");
    QTest::addColumn<QStringList>("payrolls");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("partnerObstacle"); // a partner of her id, whose last document is of 20.05.2019
    const QString kept = QStringLiteral("Пази се до %1 включително: ведомостите за заплати се пазят 50 години.");
    const QString general = QStringLiteral("Пази се до %1 включително.");
    // Paid monthly from January 2017 to her leaving on 31.03.2019: the payrolls of 2019 are kept 50 years from
    // 01.01.2020, through 31.12.2069, long after her own 10 years, through 31.03.2029.
    QStringList months;
    for (QDate m(2017, 1, 31); m <= QDate(2019, 3, 31); m = m.addDays(1).addMonths(1).addDays(-1))
        months << isoDate(m);
    QTest::newRow("payrolls 2017-2019, the day after her own period")
        << 10 << "2019-03-31" << months << QDate(2029, 4, 1) << kept.arg(QStringLiteral("31.12.2069"))
        << general.arg(QStringLiteral("20.05.2029"));
    QTest::newRow("payrolls, their last kept day")
        << 10 << "2019-03-31" << months << QDate(2069, 12, 31) << kept.arg(QStringLiteral("31.12.2069")) << "";
    QTest::newRow("payrolls, their period over") << 10 << "2019-03-31" << months << QDate(2070, 1, 1) << "" << "";
    // Her leave compensation paid with January's payroll after she left on 31.12.2019: kept through 31.12.2070.
    QTest::newRow("a payroll after leaving")
        << 10 << "2019-12-31" << QStringList{"2019-12-31", "2020-01-31"} << QDate(2070, 12, 31)
        << kept.arg(QStringLiteral("31.12.2070")) << "";
    QTest::newRow("hired and left without pay") << 10 << "2019-03-31" << QStringList{} << QDate(2029, 3, 31)
                                                << general.arg(QStringLiteral("31.03.2029"))
                                                << general.arg(QStringLiteral("20.05.2029"));
    QTest::newRow("without pay, her period over")
        << 10 << "2019-03-31" << QStringList{} << QDate(2029, 4, 1) << "" << general.arg(QStringLiteral("20.05.2029"));
    QTest::newRow("a draft payroll only")
        << 10 << "2019-03-31" << QStringList{"draft 2019-03-31"} << QDate(2029, 4, 1) << ""
        << general.arg(QStringLiteral("20.05.2029"));
    // The payroll of 2019 taken back by its storno: the one of 2018 keeps her, through 31.12.2068.
    QTest::newRow("the latest payroll reversed, the earlier kept")
        << 10 << "2019-03-31" << QStringList{"2018-12-31", "reversed 2019-01-31"} << QDate(2068, 12, 31)
        << kept.arg(QStringLiteral("31.12.2068")) << "";
    QTest::newRow("the latest payroll reversed, the earlier's period over")
        << 10 << "2019-03-31" << QStringList{"2018-12-31", "reversed 2019-01-31"} << QDate(2069, 1, 1) << "" << "";
    // 60 years from 31.03.2019 end after the payrolls' 31.12.2069: her own period stands, without the payrolls'.
    QTest::newRow("her own period longer") << 60 << "2019-03-31" << months << QDate(2079, 3, 31)
                                           << general.arg(QStringLiteral("31.03.2079"))
                                           << general.arg(QStringLiteral("20.05.2079"));
    QTest::newRow("her own period longer, over")
        << 60 << "2019-03-31" << months << QDate(2079, 4, 1) << "" << general.arg(QStringLiteral("20.05.2079"));
}

// An employee on a posted payroll is kept as long as the payrolls are, 50 years from the start of the year after
// the latest one no reversal takes back, or her own keep period from her leaving when that ends later. The refusal
// changes nothing; a partner of the same id is not kept by her payrolls.
void TestGdprKeeping::payrollsKeepEmployee()
{
    QFETCH(int, keep);
    QFETCH(QString, leftOn);
    QFETCH(QStringList, payrolls);
    QFETCH(QDate, today);
    QFETCH(QString, obstacle);
    QFETCH(QString, partnerObstacle);
    Staff b;
    const qint64 id = b.employee(leftOn);
    for (const QString &payroll : payrolls)
        b.payroll(id, payroll);
    b.db->exec(QStringLiteral("INSERT INTO partners (id, name, eik) VALUES (?, 'Петър Иванов', '7501010010')"), {id});
    b.db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, partner_id) "
                              "VALUES ('МО', 'order', '2019-05-20', ?)"),
               {id});
    QVERIFY(b.service().setKeepYears(keep).ok());

    const QString reference = QStringLiteral("employee-%1").arg(id);
    QCOMPARE(b.service().eraseObstacle(*b.service().person(reference), today), obstacle);
    QCOMPARE(b.service().eraseObstacle(*b.service().person(QStringLiteral("partner-%1").arg(id)), today),
             partnerObstacle);

    b.db->damageCheck().waitForFinished();
    const QString before = test::snapshot(b.d());
    const OpResult erased = b.service().erase(reference, today);
    if (obstacle.isEmpty()) {
        QCOMPARE(erased.error, QString());
        QCOMPARE(erased.id, id);
    } else {
        QCOMPARE(erased.error, obstacle);
        QCOMPARE(erased.id, 0);
        QCOMPARE(test::snapshot(b.d()), before);
    }
}

QTEST_GUILESS_MAIN(TestGdprKeeping)
#include "tst_gdprkeeping.moc"
