// A posted month's declarations keep the rate of the work-accident fund its payroll was worked out with, and a
// storno names the declaration files already made for the periods it changes.

#include "payrollfixture.h"

using namespace tuvel;
using tuvel::test::PayrollDesk;

namespace {

const QString Clerk = QStringLiteral("Иван Петров");

// One employment contract of 2 000,00 on the general profile, born after 1959, hired this year (no seniority).
// Worked out by hand for a full month, each fund's part on its own:
// employer ДОО 10,92 % = 218,40, health 4,8 % = 96,00, УПФ 2,8 % = 56,00, and ТЗПБ 0,4 % = 8,00: 378,40;
// at ТЗПБ 0,9 % it is 18,00, and the employer's part 388,40.
struct Staff : PayrollDesk {
    qint64 employee = 0;

    Staff() : PayrollDesk(Clerk)
    {
        employee = hire(QStringLiteral("2026-01-01"), 200000,
                        QStringLiteral("name = 'Петър Иванов Стоянов', egn = '8501011234'"));
    }
    // Prepares and posts the month; the payroll document's id.
    qint64 post(int month) const { return prepareAndPost(month); }
    qint64 journal(qint64 document, const QString &debit, const QString &credit) const
    {
        return db->scalar(QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM entries WHERE document_id = ? AND "
                                         "debit_code = ? AND credit_code = ?"),
                          {document, debit, credit})
            .toLongLong();
    }
};

} // namespace

class TestPayrollDeclared : public QObject {
    Q_OBJECT

private slots:
    void postedMonthKeepsItsTzpbRate();
    void stornoNamesTheFilesMade_data();
    void stornoNamesTheFilesMade();
};

// July posted at ТЗПБ 0,4 %, then the rate set to 0,9 %: July's Declaration 1 still declares 0,4 %, whose employer
// rates give the employer's contributions its journal holds; August, not yet made, takes 0,9 %.
void TestPayrollDeclared::postedMonthKeepsItsTzpbRate()
{
    Staff s;
    QCOMPARE(s.payroll().setTzpbRate(QStringLiteral("0,4")).error, QString());
    const qint64 july = s.post(7);
    QVERIFY(july > 0);
    QCOMPARE(s.journal(july, QStringLiteral("605"), QStringLiteral("461")), qint64(37840));
    QCOMPARE(s.payroll().setTzpbRate(QStringLiteral("0,9")).error, QString());

    const QList<Form1Record> records = s.declarations().form1(2026, 7);
    QCOMPARE(records.size(), 1);
    const Form1Record &r = records.first();
    QCOMPARE(r.tzpb_rate.micros, qint64(400000));
    QVERIFY(r.rates_found);
    const qint64 employerRate =
        r.rates.doo_employer.micros + r.rates.health_employer.micros + r.rates.upf_employer.micros + r.tzpb_rate.micros;
    QCOMPARE(employerRate, qint64(18920000));
    QCOMPARE(percentOf(r.insurable_cents, Decimal{employerRate}).cents, qint64(37840));
    QVERIFY(DeclarationService::form1Fields(r, 2026, 7, {}, {}).contains(QStringLiteral("0.4")));
    QVERIFY(!DeclarationService::form1Fields(r, 2026, 7, {}, {}).contains(QStringLiteral("0.9")));

    // The month's reprint says the rates its lines hold.
    const Payroll stored = s.payroll().payroll(2026, 7);
    QCOMPARE(stored.tzpb_rate.micros, qint64(400000));
    QCOMPARE(stored.employer_rate.micros, qint64(18920000));
    QCOMPARE(stored.total().employer_cents.cents, qint64(37840));

    // A month made now takes the rate set.
    const Payroll august = s.payroll().payroll(2026, 8);
    QCOMPARE(august.tzpb_rate.micros, qint64(900000));
    QCOMPARE(august.total().employer_cents.cents, qint64(38840));

    // Lines kept without their rate, in a file that could not tell it at its upgrade, read the setting.
    s.db->exec(QStringLiteral("UPDATE payroll_lines SET tzpb_micros = NULL WHERE document_id = ?"), {july});
    QCOMPARE(s.declarations().form1(2026, 7).first().tzpb_rate.micros, qint64(900000));
}

// The storno of a posted payroll, or of the annual equalisation's order, is told the declaration files already made
// for the periods it changes, and goes through.
void TestPayrollDeclared::stornoNamesTheFilesMade_data()
{
    QTest::addColumn<bool>("equalisation");
    QTest::addColumn<QString>("paidOn"); // July's pay
    QTest::addColumn<QStringList>("made"); // "KIND year month"
    QTest::addColumn<QString>("note");
    const QString due = QStringLiteral(": подайте коригиращи в портала на НАП.");
    QTest::newRow("none made") << false << QString() << QStringList{} << QString();
    QTest::newRow("other periods' files") << false << QStringLiteral("2026-08-05")
                                          << QStringList{"D1 2026 6", "D6 2026 8", "D6TAX 2026 7", "SPR73 2025 0"}
                                          << QString();
    QTest::newRow("the month's Declarations 1 and 6")
        << false << QString() << QStringList{"D6 2026 7", "D1 2026 7", "D1 2026 7"}
        << QStringLiteral("Вече са създадени декларации за 07.2026 (Декларация обр. 1, Декларация обр. 6 за вноските)")
               + due;
    QTest::newRow("the tax of the month it was paid in, and the year's report")
        << false << QStringLiteral("2026-08-05") << QStringList{"D1 2026 7", "D6TAX 2026 8", "SPR73 2026 0"}
        << QStringLiteral("Вече са създадени декларации за 07.2026 (Декларация обр. 1), 08.2026 (Декларация обр. 6 "
                          "за данъка) и 2026 г. (Справка по чл. 73)")
               + due;
    // 2025 settled on 20.01.2026 with 50,00 more tax withheld.
    QTest::newRow("equalisation") << true << QString()
                                  << QStringList{"D1 2026 1", "D6TAX 2026 1", "SPR73 2025 0"}
                                  << QStringLiteral("Вече са създадени декларации за 01.2026 (Декларация обр. 6 за "
                                                    "данъка) и 2025 г. (Справка по чл. 73)")
                                         + due;
}

void TestPayrollDeclared::stornoNamesTheFilesMade()
{
    QFETCH(bool, equalisation);
    QFETCH(QString, paidOn);
    QFETCH(QStringList, made);
    QFETCH(QString, note);
    Staff s;
    qint64 document = 0;
    QDate day;
    if (equalisation) {
        document = s.oneLineDocument(QStringLiteral("МО"), QStringLiteral("order"), QStringLiteral("2026-01-20"),
                                     QStringLiteral("421"), QStringLiteral("454"), true);
        s.db->exec(QStringLiteral("INSERT INTO annual_tax (year, employee_id, income_cents, tax_cents, withheld_cents, "
                                  "diff_cents, settled_on, document_id) VALUES (2025, ?, 2400000, 216000, 211000, "
                                  "5000, '2026-01-20', ?)"),
                   {s.employee, document});
        day = QDate(2026, 1, 20);
    } else {
        document = s.post(7);
        QVERIFY(document > 0);
        if (!paidOn.isEmpty())
            QCOMPARE(s.declarations().setPaidOn(2026, 7, QDate::fromString(paidOn, Qt::ISODate)).error, QString());
        day = QDate(2026, 7, 31);
    }
    for (const QString &file : made) {
        const QStringList parts = file.split(QLatin1Char(' '));
        QCOMPARE(s.declarations().logFile(parts.at(0), parts.at(1).toInt(), parts.at(2).toInt(), QStringLiteral("F"), 1)
                     .error,
                 QString());
    }
    QCOMPARE(s.declarations().filesBeforeStorno(document), note);
    QCOMPARE(s.documents().storno(document, day).error, QString());
}

QTEST_GUILESS_MAIN(TestPayrollDeclared)
#include "tst_payrolldeclared.moc"
