// A posted month's declarations keep the rate of the work-accident fund its payroll was worked out with.

#include "payrollfixture.h"

#include "services/declarations.h"
#include "services/documents.h"
#include "services/payroll.h"

using namespace tuvel;
using tuvel::test::PayrollBooks;

namespace {

const QString Clerk = QStringLiteral("Иван Петров");

// One employment contract of 2 000,00 on the general profile, born after 1959, hired this year (no seniority).
// Worked out by hand for a full month, each fund's part on its own:
// employer ДОО 10,92 % = 218,40, health 4,8 % = 96,00, УПФ 2,8 % = 56,00, and ТЗПБ 0,4 % = 8,00: 378,40;
// at ТЗПБ 0,9 % it is 18,00, and the employer's part 388,40.
struct Staff : PayrollBooks {
    qint64 employee = 0;

    Staff()
    {
        employee = hire(QStringLiteral("2026-01-01"), 200000,
                        QStringLiteral("name = 'Петър Иванов Стоянов', egn = '8501011234'"));
    }
    PayrollService payroll() const { return PayrollService{d(), Clerk}; }
    DeclarationService declarations() const { return DeclarationService(d(), Clerk); }
    DocumentService documents() const
    {
        DocumentService service(d(), Clerk, PostingAccounts{});
        service.guard = rights::entry::Hr;
        return service;
    }
    // Prepares and posts the month; the payroll document's id.
    qint64 post(int month)
    {
        const OpResult made = payroll().prepare(2026, month);
        if (!made.ok()) {
            qWarning() << made.error;
            return 0;
        }
        const OpResult posted = documents().post(made.id);
        return posted.ok() ? made.id : 0;
    }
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

QTEST_GUILESS_MAIN(TestPayrollDeclared)
#include "tst_payrolldeclared.moc"
