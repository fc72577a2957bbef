#include "hrfixture.h"

using namespace tuvel;
using tuvel::test::Clerk;
using tuvel::test::People;

namespace {

// An employee's card saved: a stored one of an employment or of a civil contract, or a new one.
enum Card { Stored, New, Civil };

} // namespace

Q_DECLARE_METATYPE(Card)

// Whether the hire and leaving dates of a card hold back over pay entries, absences and standing payrolls.
class TestHrEmployment : public QObject {
    Q_OBJECT

private slots:
    void employmentAroundEntries_data();
    void employmentAroundEntries();
    void employmentAroundAbsencesAndPayrolls_data();
    void employmentAroundAbsencesAndPayrolls();
    void employmentAroundDraftPayroll();
    void leavingBeforeEnteredLeave();
};

// A hire or leaving date keyed later may not leave an entered month outside the employment: a bonus for 03.2026 of
// one employed from 01.01.2026. Where March is posted the entry cannot be deleted, so its payroll is reversed first.
// An entry an older file holds for a month already outside (left 27.02.2026) does not hold back a change of the IBAN.
void TestHrEmployment::employmentAroundEntries_data()
{
    QTest::addColumn<QDate>("storedLeft");
    QTest::addColumn<bool>("posted");
    QTest::addColumn<QDate>("hired");
    QTest::addColumn<QDate>("left");
    QTest::addColumn<QString>("error");
    QTest::newRow("leaving before the month") << QDate() << false << QDate(2026, 1, 1) << QDate(2026, 2, 27)
                                              << "Мария Иванова има „Бонус“ за 03.2026, а с дата на напускане "
                                                 "27.02.2026 месецът остава извън работата. Първо изтрийте записа.";
    QTest::newRow("leaving in the month") << QDate() << false << QDate(2026, 1, 1) << QDate(2026, 3, 1) << QString();
    QTest::newRow("hire after the month") << QDate() << false << QDate(2026, 4, 1) << QDate()
                                          << "Мария Иванова има „Бонус“ за 03.2026, а с дата на постъпване "
                                             "01.04.2026 месецът остава извън работата. Първо изтрийте записа.";
    QTest::newRow("hire in the month") << QDate() << false << QDate(2026, 3, 31) << QDate() << QString();
    QTest::newRow("leaving before a posted month")
        << QDate() << true << QDate(2026, 1, 1) << QDate(2026, 2, 27)
        << "Мария Иванова има „Бонус“ за 03.2026, а с дата на напускане 27.02.2026 месецът остава извън работата. "
           "Ведомостта за 03.2026 е осчетоводена: първо я сторнирайте, после изтрийте записа.";
    QTest::newRow("entry already outside") << QDate(2026, 2, 27) << true << QDate(2026, 1, 1) << QDate(2026, 2, 27)
                                           << QString();
    QTest::newRow("already outside, hire moved") << QDate(2026, 2, 27) << false << QDate(2026, 2, 1)
                                                 << QDate(2026, 2, 27) << QString();
}

void TestHrEmployment::employmentAroundEntries()
{
    QFETCH(QDate, storedLeft);
    QFETCH(bool, posted);
    QFETCH(QDate, hired);
    QFETCH(QDate, left);
    QFETCH(QString, error);
    People b;
    const qint64 id = b.hire(QStringLiteral("2026-01-01"), 200000, QStringLiteral("name = 'Мария Иванова'"),
                             storedLeft.toString(Qt::ISODate));
    if (storedLeft.isValid()) {
        // Entered before the month had to lie within the employment.
        b.db->exec(QStringLiteral("INSERT INTO pay_entries (employee_id, year, month, element_code, amount_cents) "
                                  "VALUES (?, 2026, 3, 'БОНУС', 50000)"),
                   {id});
    } else {
        PayEntry entry;
        entry.employee_id = id;
        entry.year = 2026;
        entry.month = 3;
        entry.element_code = QStringLiteral("БОНУС");
        entry.amount_cents = Money{50000};
        QVERIFY(b.hr().addEntry(entry).ok());
    }
    if (posted) {
        // A colleague keeps March's payroll from being empty.
        b.hire(QStringLiteral("2026-01-01"), 200000);
        b.postMonth(2026, 3);
    }
    const PayrollService staff{b.d(), Clerk};
    Employee e = staff.employees().first();
    e.hired_on = hired;
    e.left_on = left;
    e.iban = QStringLiteral("BG80BNBG96611020345678");
    QCOMPARE(staff.saveEmployee(e).error, error);
    const Employee stored = staff.employees().first();
    QCOMPARE(stored.hired_on, error.isEmpty() ? hired : QDate(2026, 1, 1));
    QCOMPARE(stored.left_on, error.isEmpty() ? left : storedLeft);
    QCOMPARE(stored.iban, error.isEmpty() ? e.iban : QString());
}

// The card of one employed at 2 200,00 (0,6 % a year for seniority) may not change a day of a month whose payroll
// stands posted or in draft, whether or not it holds her line, nor the whole years of service on its last day the
// seniority pay reads: its lines and declarations would no longer match the employment. A new card changes every
// month its dates keep. Nor may new dates leave outside the employment an absence of hers; where a month of the
// absence is posted it is deleted only after a reversal. A reversed payroll holds nothing back, nor does an absence an
// older file holds outside the stored dates. A colleague employed throughout keeps each payroll from being empty.
void TestHrEmployment::employmentAroundAbsencesAndPayrolls_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("posted"); // the month of 2026 posted, 0 for none
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<int>("draft"); // the month of 2026 in draft after it, 0 for none
    QTest::addColumn<Card>("card"); // a new one is saved after the payrolls, its stored dates unused
    QTest::addColumn<QDate>("storedHired");
    QTest::addColumn<QDate>("storedLeft");
    QTest::addColumn<QDate>("hired");
    QTest::addColumn<QDate>("left");
    QTest::addColumn<QString>("error");
    const QString leave = absencekind::PaidLeave;
    const QString none;
    const QDate start(2026, 1, 1);
    const QString july = QStringLiteral("Ведомостта за 07.2026 е осчетоводена, а промяната на датата на напускане на "
                                        "Мария Иванова засяга този месец. Първо сторнирайте ведомостта.");
    const QString hireJuly = QStringLiteral("Ведомостта за 07.2026 %1, а промяната на датата на постъпване на %2 "
                                            "засяга този месец. %3");
    const QString posted = QStringLiteral("е осчетоводена");
    const QString reverse = QStringLiteral("Първо сторнирайте ведомостта.");
    const QString draft = QStringLiteral("е в чернова");
    const QString deleteDraft = QStringLiteral("Първо изтрийте черновата.");
    QTest::newRow("absence after the new leaving date")
        << leave << "2026-08-10" << "2026-08-14" << 0 << false << 0 << Stored << start << QDate() << start
        << QDate(2026, 7, 31)
        << "Мария Иванова има „Платен отпуск“ от 10.08.2026 до 14.08.2026, а с дата на напускане 31.07.2026 "
           "отсъствието остава извън работата. Първо изтрийте отсъствието.";
    QTest::newRow("absence up to the leaving date") << leave << "2026-08-10" << "2026-08-14" << 0 << false << 0
                                                    << Stored << start << QDate() << start << QDate(2026, 8, 14)
                                                    << QString();
    QTest::newRow("absence before the new hire date")
        << absencekind::Sick << "2026-03-02" << "2026-03-06" << 0 << false << 0 << Stored << start << QDate()
        << QDate(2026, 3, 9) << QDate()
        << "Мария Иванова има „Болничен“ от 02.03.2026 до 06.03.2026, а с дата на постъпване 09.03.2026 "
           "отсъствието остава извън работата. Първо изтрийте отсъствието.";
    QTest::newRow("absence already outside") << leave << "2026-08-10" << "2026-08-14" << 0 << false << 0 << Stored
                                             << start << QDate(2026, 7, 31) << start << QDate(2026, 7, 31)
                                             << QString();
    // June stays as posted; July, which the change does touch, holds the leave's last three days.
    QTest::newRow("absence from a posted month")
        << leave << "2026-06-29" << "2026-07-03" << 6 << false << 0 << Stored << start << QDate() << start
        << QDate(2026, 6, 30)
        << "Мария Иванова има „Платен отпуск“ от 29.06.2026 до 03.07.2026, а с дата на напускане 30.06.2026 "
           "отсъствието остава извън работата. Ведомостта за 06.2026 е осчетоводена: първо я сторнирайте, после "
           "изтрийте отсъствието.";
    QTest::newRow("posted month after the new leaving date") << none << none << none << 7 << false << 0 << Stored
                                                             << start << QDate() << start << QDate(2026, 6, 30)
                                                             << july;
    // The posted line pays all 23 working days of July to one employed on 1 of them.
    QTest::newRow("leaving in the posted month") << none << none << none << 7 << false << 0 << Stored << start
                                                 << QDate() << start << QDate(2026, 7, 1) << july;
    // 01.07–15.07.2026 hold 11 of July's 23 working days: 2 200,00 × 11 ÷ 23 = 1 052,17 would be due, where the posted
    // line keeps 2 200,00 and the declaration 23 insured days.
    QTest::newRow("leaving mid posted month") << none << none << none << 7 << false << 0 << Stored << start
                                              << QDate() << start << QDate(2026, 7, 15) << july;
    QTest::newRow("reversed payroll's month") << none << none << none << 7 << true << 0 << Stored << start
                                              << QDate() << start << QDate(2026, 6, 30) << QString();
    QTest::newRow("reversed payroll, leaving mid month") << none << none << none << 7 << true << 0 << Stored
                                                         << start << QDate() << start << QDate(2026, 7, 15)
                                                         << QString();
    QTest::newRow("posted month before the new hire date")
        << none << none << none << 1 << false << 0 << Stored << start << QDate() << QDate(2026, 2, 1) << QDate()
        << "Ведомостта за 01.2026 е осчетоводена, а промяната на датата на постъпване на Мария Иванова засяга този "
           "месец. Първо сторнирайте ведомостта.";
    // March 2026 has 21 working days (3 March a holiday); 16.03–31.03 hold 12: 2 200,00 × 12 ÷ 21 = 1 257,14 would
    // be due, where the posted line keeps 2 200,00.
    QTest::newRow("hire moved within the posted month")
        << none << none << none << 3 << false << 0 << Stored << QDate(2026, 3, 1) << QDate() << QDate(2026, 3, 16)
        << QDate()
        << "Ведомостта за 03.2026 е осчетоводена, а промяната на датата на постъпване на Мария Иванова засяга този "
           "месец. Първо сторнирайте ведомостта.";
    // July's posted payroll holds the colleague alone and would miss her.
    QTest::newRow("leaving cleared, a later month posted") << none << none << none << 7 << false << 0 << Stored
                                                           << start << QDate(2026, 6, 30) << start << QDate()
                                                           << july;
    QTest::newRow("leaving moved on, none posted after") << none << none << none << 6 << false << 0 << Stored
                                                         << start << QDate(2026, 6, 30) << start << QDate(2026, 8, 31)
                                                         << QString();
    // July posted and August's draft hold the colleague alone: July's 23 working days and August's 21 would each miss
    // her 2 200,00, and the declarations for 07 and 08 would have no record of her.
    QTest::newRow("new card hired into a posted month")
        << none << none << none << 7 << false << 8 << New << QDate() << QDate() << QDate(2026, 7, 1) << QDate()
        << hireJuly.arg(posted, QStringLiteral("Мария Нова"), reverse);
    QTest::newRow("new card hired into the draft's month")
        << none << none << none << 7 << false << 8 << New << QDate() << QDate() << QDate(2026, 8, 3) << QDate()
        << "Ведомостта за 08.2026 е в чернова, а промяната на датата на постъпване на Мария Нова засяга този месец. "
           "Първо изтрийте черновата.";
    QTest::newRow("new card hired after the standing months") << none << none << none << 7 << false << 8 << New
                                                              << QDate() << QDate() << QDate(2026, 9, 1) << QDate()
                                                              << QString();
    QTest::newRow("new card of an employment before the posted month")
        << none << none << none << 7 << false << 0 << New << QDate() << QDate() << QDate(2026, 2, 1)
        << QDate(2026, 6, 30) << QString();
    // On 31.07.2026 one hired 15.08.2020 has 5 years 11 months: 5 × 0,6 % = 3 %, 66,00 on 2 200,00; hired 15.06.2020,
    // 6 years 1 month: 3,6 %, 79,20. July would pay 2 266,00 where 2 279,20 is due.
    QTest::newRow("hire corrected across a seniority year, draft")
        << none << none << none << 0 << false << 7 << Stored << QDate(2020, 8, 15) << QDate() << QDate(2020, 6, 15)
        << QDate() << hireJuly.arg(draft, QStringLiteral("Мария Иванова"), deleteDraft);
    QTest::newRow("hire corrected across a seniority year, posted")
        << none << none << none << 7 << false << 0 << Stored << QDate(2020, 8, 15) << QDate() << QDate(2020, 6, 15)
        << QDate() << hireJuly.arg(posted, QStringLiteral("Мария Иванова"), reverse);
    // 5 years 11 months and 5 years 10 months: 5 whole years either way.
    QTest::newRow("hire corrected within a seniority year") << none << none << none << 0 << false << 7 << Stored
                                                            << QDate(2020, 8, 15) << QDate() << QDate(2020, 8, 20)
                                                            << QDate() << QString();
    // A civil contract's fee has no seniority pay.
    QTest::newRow("civil contract's hire corrected across a year")
        << none << none << none << 0 << false << 7 << Civil << QDate(2020, 8, 15) << QDate() << QDate(2020, 6, 15)
        << QDate() << QString();
}

void TestHrEmployment::employmentAroundAbsencesAndPayrolls()
{
    QFETCH(QString, kind);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, posted);
    QFETCH(bool, reversed);
    QFETCH(int, draft);
    QFETCH(Card, card);
    QFETCH(QDate, storedHired);
    QFETCH(QDate, storedLeft);
    QFETCH(QDate, hired);
    QFETCH(QDate, left);
    QFETCH(QString, error);
    People b;
    b.db->exec(QStringLiteral("INSERT OR REPLACE INTO legal_params (key, valid_from, value) "
                              "VALUES ('payroll.seniority_rate', '2026-01-01', '0.6')"));
    const qint64 id = card == New ? 0
                                  : b.hire(storedHired.toString(Qt::ISODate), 220000,
                                           card == Civil ? QStringLiteral("name = 'Мария Иванова', contract_kind = "
                                                                          "'civil', insurance_profile = '%1'")
                                                               .arg(insprofile::Civil)
                                                         : QStringLiteral("name = 'Мария Иванова'"),
                                           storedLeft.toString(Qt::ISODate));
    if (!kind.isEmpty())
        b.PayrollBooks::absence(id, kind, from, to);
    if (posted > 0 || draft > 0)
        b.hire(QStringLiteral("2026-01-01"), 200000);
    if (posted > 0) {
        b.postMonth(2026, posted);
        if (reversed) {
            const qint64 doc =
                b.db->scalar(QStringLiteral("SELECT id FROM documents WHERE type_code = 'ВЗ'")).toLongLong();
            DocumentService documents(b.d(), Clerk, PostingAccounts{});
            documents.guard = rights::entry::Hr;
            QCOMPARE(documents.storno(doc, QDate(2026, posted + 1, 5)).error, QString());
        }
    }
    const PayrollService staff{b.d(), Clerk};
    if (draft > 0) {
        const OpResult made = staff.prepare(2026, draft);
        QVERIFY2(made.ok(), qPrintable(made.error));
    }
    const QString before = tuvel::test::snapshot(*b.db);
    Employee e = b.employee(id);
    if (card == New) {
        e.name = QStringLiteral("Мария Нова");
        e.salary_cents = Money{220000};
    }
    e.hired_on = hired;
    e.left_on = left;
    const OpResult saved = staff.saveEmployee(e);
    QCOMPARE(saved.error, error);
    if (!error.isEmpty()) {
        QCOMPARE(tuvel::test::snapshot(*b.db), before);
    } else {
        const Employee stored = b.employee(saved.id);
        QCOMPARE(stored.hired_on, hired);
        QCOMPARE(stored.left_on, left);
    }
}

// Hired 01.03.2026 at 2 200,00, with March's payroll in draft holding her line of 2 200,00 for the month's 21 working
// days: a hire date of 01.04.2026 would leave the draft paying March to one hired in April. Refused until the draft
// is deleted.
void TestHrEmployment::employmentAroundDraftPayroll()
{
    People b;
    const qint64 id = b.hire(QStringLiteral("2026-03-01"), 220000, QStringLiteral("name = 'Мария Иванова'"));
    const PayrollService staff{b.d(), Clerk};
    const OpResult draft = staff.prepare(2026, 3);
    QVERIFY2(draft.ok(), qPrintable(draft.error));
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT gross_cents || ' / ' || worked_days FROM payroll_lines WHERE "
                                         "document_id = ? AND employee_id = ?"),
                          {draft.id, id})
                 .toString(),
             QStringLiteral("220000 / 21"));
    const QString before = tuvel::test::snapshot(*b.db);
    Employee e = b.employee(id);
    e.hired_on = QDate(2026, 4, 1);
    QCOMPARE(staff.saveEmployee(e).error,
             QStringLiteral("Ведомостта за 03.2026 е в чернова, а промяната на датата на постъпване на Мария Иванова "
                            "засяга този месец. Първо изтрийте черновата."));
    QCOMPARE(tuvel::test::snapshot(*b.db), before);
    DocumentService documents(b.d(), Clerk, PostingAccounts{});
    documents.guard = rights::entry::Hr;
    QCOMPARE(documents.deleteDraft(draft.id).error, QString());
    QCOMPARE(staff.saveEmployee(e).error, QString());
    QCOMPARE(b.employee(id).hired_on, QDate(2026, 4, 1));
}

// 20 days a year at 2 200,00, no seniority; 3 days taken in March 2026 and 5 (10.08–14.08.2026) entered ahead. The
// leaving date 31.07.2026 is refused while August's leave stands; once it is deleted the termination pays the days
// earned to July, 20 × 7 ÷ 12 = 11,67: 12, less the 3 taken: 9 days at June's daily pay, 2 200,00 ÷ 22 working days =
// 100,00: 900,00.
void TestHrEmployment::leavingBeforeEnteredLeave()
{
    People b;
    const qint64 id = b.hire(QStringLiteral("2020-01-01"), 220000, QStringLiteral("name = 'Мария Иванова'"));
    b.PayrollBooks::absence(id, absencekind::PaidLeave, QStringLiteral("2026-03-10"), QStringLiteral("2026-03-12"));
    const OpResult august =
        b.hr().addAbsence(b.absence(id, absencekind::PaidLeave, QDate(2026, 8, 10), QDate(2026, 8, 14)));
    QVERIFY2(august.ok(), qPrintable(august.error));
    b.postMonth(2026, 6);
    const PayrollService staff{b.d(), Clerk};
    Employee e = staff.employees().first();
    e.left_on = QDate(2026, 7, 31);
    QCOMPARE(staff.saveEmployee(e).error,
             QStringLiteral("Мария Иванова има „Платен отпуск“ от 10.08.2026 до 14.08.2026, а с дата на напускане "
                            "31.07.2026 отсъствието остава извън работата. Първо изтрийте отсъствието."));
    QVERIFY(!staff.employees().first().left_on.isValid());
    QVERIFY(b.hr().removeAbsence(august.id).ok());
    QCOMPARE(staff.saveEmployee(e).error, QString());
    const TerminationPay t = b.hr().termination(id, QDate(2026, 7, 31), Decimal{0}, Decimal{0});
    QCOMPARE(t.unused_leave_days, 9);
    QCOMPARE(t.unused_leave_pay.cents, 90000);
}

QTEST_GUILESS_MAIN(TestHrEmployment)
#include "tst_hremployment.moc"
