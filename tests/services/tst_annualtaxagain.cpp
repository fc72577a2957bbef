// A year settled without any difference, settled again: when it is, and what it tells of the files made before.

#include "bookfixture.h"

#include "services/declarations.h"
#include "services/documents.h"

using namespace tuvel;
using tuvel::test::Books;

namespace {

const QString Clerk = QStringLiteral("Иван Петров");

// A company that pays salaries on account 421 and withholds the tax on 454. Антон works there from January to
// November 2026 at 2,000.00 (own contributions 13.78 % = 275.60, tax 10 % of 1,724.40 = 172.44): base 22,000.00 −
// 3,031.60 = 18,968.40, tax 1,896.84, as withheld; the year is settled on 20 January 2027 with no order.
struct Firm : Books {
    qint64 anton = 0;

    Firm()
    {
        for (const char *code : {"604", "421", "454"})
            account(QLatin1String(code), QStringLiteral("passive"));
        db->exec(QStringLiteral("INSERT OR REPLACE INTO company (id, name, eik, representative) "
                                "VALUES (1, 'Алфа & Бета ООД', '123456789', 'Георги Георгиев')"));
        anton = hire(QStringLiteral("Антон Петров Иванов"), QStringLiteral("8001011234"));
        for (int m = 1; m <= 11; ++m)
            pay(anton, QDate(2026, m, 1).addMonths(1).addDays(-1), 17244);
    }

    DeclarationService service() const { return DeclarationService(d(), Clerk); }

    qint64 hire(const QString &name, const QString &egn, const QString &hiredOn = QStringLiteral("2020-01-01"))
    {
        return db->exec(QStringLiteral("INSERT INTO employees (name, egn, hired_on, salary_cents) VALUES (?, ?, ?, 200000)"),
                        {name, egn, hiredOn})
            .lastInsertId()
            .toLongLong();
    }

    // A posted payroll of the month with one line of 2,000.00, own contributions 275.60 and the tax withheld.
    void pay(qint64 employee, const QDate &date, qint64 tax)
    {
        const qint64 doc = oneLineDocument(QStringLiteral("ВЗ"), QStringLiteral("payroll"), date.toString(Qt::ISODate),
                                           QStringLiteral("604"), QStringLiteral("421"), false);
        db->exec(QStringLiteral("INSERT INTO payroll_lines (document_id, employee_id, gross_cents, insurable_cents, "
                                "employee_cents, tax_cents, net_cents, employer_cents, profile) "
                                "VALUES (?, ?, 200000, 200000, 27560, ?, ?, 0, 'T3')"),
                 {doc, employee, tax, 200000 - 27560 - tax});
        const OpResult posted = DocumentService(d(), Clerk, PostingAccounts{}).post(doc);
        QVERIFY2(posted.ok(), qPrintable(posted.error));
    }

    QString settledOn() const
    {
        return db->scalar(QStringLiteral("SELECT group_concat(DISTINCT settled_on) FROM annual_tax WHERE year = 2026"))
            .toString();
    }
};

} // namespace

class TestAnnualTaxAgain : public QObject {
    Q_OBJECT
private slots:
    void filesMadeBefore_data();
    void filesMadeBefore();
    void nothingToSettleAgain_data();
    void nothingToSettleAgain();
};

// Борис, hired on 1 December, has December's 2,000.00 (own 275.60): with a voluntary insurance of 500.00, capped at
// a tenth of 1,724.40, 172.44, his tax is 10 % of 1,551.96 = 155.20 and 17.24 of the 172.44 withheld goes back
// (454/421, no line in the tax declaration); with no relief and 150.00 withheld, 172.44 − 150.00 = 22.44 is withheld
// in January 2027 and the declaration of that month gains a line of kind 9.
void TestAnnualTaxAgain::filesMadeBefore_data()
{
    QTest::addColumn<qint64>("relief");
    QTest::addColumn<qint64>("withheld");
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<QString>("note");
    const QString report = QStringLiteral("Справката по чл. 73 за 2026 г. е създадена преди промяната: създайте я отново.");
    const QString january = QStringLiteral("Декларация обр. 6 за данъка за 01.2027 е създадена преди промяната: "
                                           "създайте я отново.");
    QTest::newRow("report made, refund") << qint64(50000) << qint64(17244) << QStringList{"2026"} << report;
    QTest::newRow("both made, withheld short")
        << qint64(0) << qint64(15000) << QStringList{"2026", "2027-1"} << january + QLatin1Char(' ') + report;
    QTest::newRow("tax file made, refund") << qint64(50000) << qint64(17244) << QStringList{"2027-1"} << QString();
    QTest::newRow("none made, withheld short") << qint64(0) << qint64(15000) << QStringList{} << QString();
}

void TestAnnualTaxAgain::filesMadeBefore()
{
    QFETCH(qint64, relief);
    QFETCH(qint64, withheld);
    QFETCH(QStringList, logged);
    QFETCH(QString, note);
    Firm f;
    const NotedResult even = f.service().settleAnnualTax(2026, QDate(2027, 1, 20), true);
    QVERIFY2(even.ok(), qPrintable(even.error));
    QCOMPARE(even.id, 0);
    QCOMPARE(even.note, QString());
    for (const QString &m : logged) {
        const bool month = m.contains('-');
        QVERIFY(f.service()
                    .logFile(month ? QStringLiteral("D6TAX") : QStringLiteral("SPR73"), m.section('-', 0, 0).toInt(),
                             m.section('-', 1).toInt(),
                             month ? QStringLiteral("NRA62007.TXT") : QStringLiteral("SPR73_6.xml"), 1)
                    .ok());
    }
    const qint64 boris = f.hire(QStringLiteral("Борис Колев Стоев"), QStringLiteral("8101011234"),
                                QStringLiteral("2026-12-01"));
    if (relief != 0) {
        TaxRelief r;
        r.year = 2026;
        r.employee_id = boris;
        r.kind = QStringLiteral("voluntary");
        r.amount_cents = Money{relief};
        QVERIFY(f.service().addRelief(r).ok());
    }
    f.pay(boris, QDate(2026, 12, 31), withheld);

    const NotedResult again = f.service().settleAnnualTax(2026, QDate(2027, 1, 25), true);
    QVERIFY2(again.ok(), qPrintable(again.error));
    QVERIFY(again.id > 0);
    QCOMPARE(again.note, note);
    const QList<Form6Group> groups = f.service().form6Tax(2027, 1);
    if (withheld == 17244) {
        QVERIFY(groups.isEmpty());
    } else {
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups.first().kind, 9);
        QCOMPARE(groups.first().date, QDate(2027, 1, 25));
        QCOMPARE(groups.first().amounts[6], Money{2244});
    }
}

// Ана (hired long ago) works the whole of 2026 with Антон's pay and December at the same: 24,000.00 − 3,307.20 =
// 20,692.80, tax 2,069.28, as withheld; both are settled on 20 January 2027 with no difference. Settled again with
// nothing changed, the year is refused and keeps its day; once Ана has left on 30 November she is no main employee
// at the year's end, and the year is settled anew for Антон alone.
void TestAnnualTaxAgain::nothingToSettleAgain_data()
{
    QTest::addColumn<bool>("left");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("settledOn");
    QTest::addColumn<int>("rows");
    QTest::newRow("nothing changed") << false << QStringLiteral("Годишният данък за 2026 г. вече е изравнен.")
                                     << QStringLiteral("2027-01-20") << 2;
    QTest::newRow("one has left") << true << QString() << QStringLiteral("2027-01-25") << 1;
}

void TestAnnualTaxAgain::nothingToSettleAgain()
{
    QFETCH(bool, left);
    QFETCH(QString, error);
    QFETCH(QString, settledOn);
    QFETCH(int, rows);
    Firm f;
    const qint64 ana = f.hire(QStringLiteral("Ана Иванова Стоева"), QStringLiteral("8201011234"));
    for (int m = 1; m <= 12; ++m)
        f.pay(ana, QDate(2026, m, 1).addMonths(1).addDays(-1), 17244);
    const NotedResult even = f.service().settleAnnualTax(2026, QDate(2027, 1, 20), true);
    QVERIFY2(even.ok(), qPrintable(even.error));
    QCOMPARE(even.id, 0);
    if (left)
        f.db->exec(QStringLiteral("UPDATE employees SET left_on = '2026-11-30' WHERE id = ?"), {ana});
    const int audits = f.count(QStringLiteral("SELECT COUNT(*) FROM audit_log"));

    const NotedResult again = f.service().settleAnnualTax(2026, QDate(2027, 1, 25), true);
    QCOMPARE(again.error, error);
    QCOMPARE(again.id, 0);
    QCOMPARE(f.settledOn(), settledOn);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM annual_tax WHERE year = 2026")), rows);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM annual_tax WHERE year = 2026 AND employee_id = ?"),
                     {f.anton}),
             1);
    // A refusal writes nothing; the year settled anew records the replacement and the settlement.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM audit_log")), audits + (left ? 2 : 0));
}

QTEST_GUILESS_MAIN(TestAnnualTaxAgain)
#include "tst_annualtaxagain.moc"
