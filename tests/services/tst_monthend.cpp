// Corrections of past periods, and the month-end procedures over the services that own them.

#include "bookfixture.h"

#include "core/document.h"
#include "services/assets.h"
#include "services/corrections.h"
#include "services/deferrals.h"
#include "services/documents.h"
#include "services/monthend.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString User = QStringLiteral("Мария Иванова");

// The book the tests run on: the constructor adds the accounts they post to, and the two service
// getters build a new service over the same database on each call. Nothing is carried from one
// call to the next except what the database holds, so a check that follows a write reads stored
// state.
struct Month : Books {
    Month()
    {
        // Each group is added before the account that names it as its parent. 602 and 503 are the
        // two sides of the corrections; 241 is the account that the depreciation test sums.
        account(QStringLiteral("2"), QStringLiteral("group"));
        account(QStringLiteral("20"), QStringLiteral("group"), QStringLiteral("2"));
        account(QStringLiteral("204"), QStringLiteral("active"), QStringLiteral("20"));
        account(QStringLiteral("24"), QStringLiteral("group"), QStringLiteral("2"));
        account(QStringLiteral("241"), QStringLiteral("passive"), QStringLiteral("24"));
        account(QStringLiteral("6"), QStringLiteral("group"));
        account(QStringLiteral("602"), QStringLiteral("expense"), QStringLiteral("6"));
        account(QStringLiteral("603"), QStringLiteral("expense"), QStringLiteral("6"));
        account(QStringLiteral("503"), QStringLiteral("active"));
    }
    CorrectionService corrections() const { return CorrectionService(*db, User); }
    MonthEndService monthEnd() const { return MonthEndService(*db, User); }
    // A correction that is valid apart from the date and period passed in: 250,00 from 602 to 503.
    // A refusal test starts from it and spoils one field, so the message can only come from that
    // field.
    CorrectionInput input(const QDate &date, int year, int month) const
    {
        CorrectionInput in;
        in.date = date;
        in.periodYear = year;
        in.periodMonth = month;
        // The spaces at both ends are deliberate: correctionMonths expects the document's basis to
        // hold the reason without them.
        in.reason = QStringLiteral("  пропуснат наем ");
        in.debit = QStringLiteral("602");
        in.credit = QStringLiteral("503");
        in.amount = Money{25000};
        return in;
    }
    // A machine of 12 000,00 EUR at 15 % a year, commissioned in March 2025: 150,00 a month.
    void machine() const
    {
        FixedAsset a;
        a.inventoryNo = QStringLiteral("A-1");
        a.name = QStringLiteral("Струг");
        a.taxCategory = QStringLiteral("II");
        a.commissionedOn = QDate(2025, 3, 10);
        a.cost = Money{1200000};
        // Decimal counts millionths here, so 15000000 is 15. The month's part is 12 000,00 × 15 %
        // / 12 = 150,00.
        a.rate = Decimal{15000000};
        a.taxRate = Decimal{15000000};
        const OpResult r = AssetService{*db, User}.save(a);
        // QVERIFY2 returns from the function it stands in, so a failure here ends machine() but
        // not the test that called it; the test is still marked as failed.
        QVERIFY2(r.ok(), qPrintable(r.error));
    }
    // Puts each step on one line as key=state:detail, in the order the service gives them. The
    // tests pick steps by position: first() is depreciation and at(1) is deferrals.
    QStringList states(int year, int month) const
    {
        QStringList out;
        for (const MonthStep &s : monthEnd().steps(year, month))
            out << s.key + QLatin1Char('=') + s.state + QLatin1Char(':') + s.detail;
        return out;
    }
};

} // namespace

// Qt Test runs each slot once, or once per row where a slot with the same name and _data exists.
// Each test builds its own Month, so none depends on documents or closed months left by another.
class TestMonthEnd : public QObject {
    Q_OBJECT

private slots:
    void correctionMonths_data();
    void correctionMonths();
    void correctionRefusals();
    void correctionListed();
    void correctionReversed_data();
    void correctionReversed();
    void nothingToDo();
    void depreciation();
    void deferralDraftThenPosted();
};

// The period must lie in a month before the document's; the day plays no part. April 2025 takes
// March and refuses both April itself and May.
void TestMonthEnd::correctionMonths_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("the month before") << QDate(2025, 4, 10) << 2025 << 3 << true;
    QTest::newRow("the same month") << QDate(2025, 4, 10) << 2025 << 4 << false;
    QTest::newRow("a later month") << QDate(2025, 4, 10) << 2025 << 5 << false;
    // Month 12 is greater than month 1, so this row passes only if the year is compared before the
    // month.
    QTest::newRow("the year before") << QDate(2026, 1, 3) << 2025 << 12 << true;
}

void TestMonthEnd::correctionMonths()
{
    QFETCH(QDate, date);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(bool, accepted);
    Month m;
    const OpResult r = m.corrections().create(m.input(date, year, month));
    if (!accepted) {
        QCOMPARE(r.error, QStringLiteral("Корекцията е за период преди месеца на документа. Грешка от текущия период "
                                         "се поправя със сторно."));
        // A refusal must leave nothing behind, not even a draft; the rest of the test needs a
        // created document, hence the early return.
        QCOMPARE(m.count(QStringLiteral("SELECT COUNT(*) FROM documents")), 0);
        return;
    }
    QVERIFY2(r.ok(), qPrintable(r.error));
    // periodOf gives the year first, as 2025-03, while the basis and the action log write the same
    // period as 03.2025. The month is padded to two digits in both.
    const QString period = QStringLiteral("%1-%2").arg(year).arg(month, 2, 10, QLatin1Char('0'));
    QCOMPARE(m.corrections().periodOf(r.id), period);
    QCOMPARE(m.db->scalar(QStringLiteral("SELECT type_code || '|' || basis || '|' || partner_label || '|' || status "
                                         "FROM documents WHERE id = ?"),
                          {r.id})
                 .toString(),
             QStringLiteral("МО|Корекция за м. %1.%2: пропуснат наем|Корекция|draft")
                 .arg(month, 2, 10, QLatin1Char('0'))
                 .arg(year));
    QCOMPARE(m.lastAction(), QStringLiteral("Корекция за период %1.%2 като чернова")
                                 .arg(month, 2, 10, QLatin1Char('0'))
                                 .arg(year));
}

void TestMonthEnd::correctionRefusals()
{
    Month m;
    // Month 13 would also fail as later than April, so the message expected here shows that the
    // range of the month is checked before the two periods are compared.
    CorrectionInput in = m.input(QDate(2025, 4, 10), 2025, 13);
    QCOMPARE(m.corrections().create(in).error, QStringLiteral("Периодът на грешката е във вид мм.гггг."));
    in = m.input(QDate(), 2025, 3);
    QCOMPARE(m.corrections().create(in).error, QStringLiteral("Датата е във вид дд.мм.гггг."));
    in = m.input(QDate(2025, 4, 10), 2025, 3);
    // A reason made only of spaces counts as empty.
    in.reason = QStringLiteral("   ");
    QCOMPARE(m.corrections().create(in).error, QStringLiteral("Опишете грешката, която се коригира."));
    for (const qint64 cents : {qint64(0), qint64(-500)}) {
        in = m.input(QDate(2025, 4, 10), 2025, 3);
        in.amount = Money{cents};
        QCOMPARE(m.corrections().create(in).error,
                 QStringLiteral("Въведете положителна сума. Грешна статия се обръща, като се разменят дебитът и "
                                "кредитът."));
    }
    // None of the five refused attempts has left a correction row.
    QCOMPARE(m.count(QStringLiteral("SELECT COUNT(*) FROM corrections")), 0);
}

void TestMonthEnd::correctionListed()
{
    Month m;
    const OpResult first = m.corrections().create(m.input(QDate(2025, 4, 10), 2025, 3));
    CorrectionInput second = m.input(QDate(2025, 4, 12), 2025, 2);
    second.amount = Money{1050};
    const OpResult other = m.corrections().create(second);
    QVERIFY(first.ok() && other.ok());
    const QList<Correction> list = m.corrections().corrections(QDate(2025, 4, 1), QDate(2025, 4, 30));
    QCOMPARE(list.size(), 2);
    // The second correction, dated 12.04 for February, is listed ahead of the one dated 10.04 for
    // March.
    QCOMPARE(list[0].documentId, other.id);
    // A draft is shown by its type and the word for draft in place of a number.
    QCOMPARE(list[0].reference, QStringLiteral("МО (чернова)"));
    QCOMPARE(list[0].period, QStringLiteral("02.2025"));
    QCOMPARE(list[0].accounts, QStringLiteral("602 / 503"));
    QCOMPARE(list[0].amount.cents, 1050);
    QVERIFY(!list[0].posted);
    // Deleting the draft takes its correction row with it.
    m.db->exec(QStringLiteral("DELETE FROM documents WHERE id = ?"), {other.id});
    // The document was deleted by plain SQL, not through a service, so the database itself has to
    // remove the dependent row. One of the two corrections stays.
    QCOMPARE(m.count(QStringLiteral("SELECT COUNT(*) FROM corrections")), 1);
}

// The range starts on 1 April in each row and ends at "to", that day included.
void TestMonthEnd::correctionReversed_data()
{
    QTest::addColumn<QDate>("stornoDate");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<bool>("reversed");
    QTest::newRow("storno in the range") << QDate(2025, 4, 20) << QDate(2025, 4, 30) << true;
    QTest::newRow("storno on the last day") << QDate(2025, 4, 30) << QDate(2025, 4, 30) << true;
    // This row and the next have the same storno of 1 May and differ only in the range's end.
    // Whether a correction counts as reversed therefore depends on the range asked for.
    QTest::newRow("storno the day after") << QDate(2025, 5, 1) << QDate(2025, 4, 30) << false;
    QTest::newRow("range into the storno's month") << QDate(2025, 5, 1) << QDate(2025, 5, 31) << true;
}

// A posted correction reversed by a storno dated by the range's end; the storno itself is no correction.
void TestMonthEnd::correctionReversed()
{
    QFETCH(QDate, stornoDate);
    QFETCH(QDate, to);
    QFETCH(bool, reversed);
    Month m;
    DocumentService documents(*m.db, User, PostingAccounts{});
    const OpResult made = m.corrections().create(m.input(QDate(2025, 4, 10), 2025, 3));
    QVERIFY2(made.ok(), qPrintable(made.error));
    // create leaves a draft, so the correction is posted before its storno is made.
    QVERIFY2(documents.post(made.id).ok(), "post");
    const OpResult back = documents.storno(made.id, stornoDate);
    QVERIFY2(back.ok(), qPrintable(back.error));
    const QList<Correction> list = m.corrections().corrections(QDate(2025, 4, 1), to);
    // The size stays 1 even where the storno's own date falls in the range.
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0].documentId, made.id);
    QVERIFY(list[0].posted);
    QCOMPARE(list[0].reversed, reversed);
    // A reversal sets the flag only: the correction keeps its full 250,00 and is not netted to
    // zero.
    QCOMPARE(list[0].amount.cents, 25000);
}

void TestMonthEnd::nothingToDo()
{
    Month m;
    QCOMPARE(m.states(2025, 3),
             (QStringList{"depreciation=none:няма активи за амортизиране", "deferrals=none:няма разсрочвания",
                          "recurring=none:няма месечни шаблони", "revaluation=none:няма позиции във валута"}));
    // Steps in state "none" do not count as pending, and a run with nothing pending returns an
    // error instead of an empty success.
    QCOMPARE(m.monthEnd().pending(2025, 3), 0);
    QCOMPARE(m.monthEnd().run(2025, 3, true).error, QStringLiteral("Няма чакащи месечни процедури за 03.2025."));
}

// 150,00 a month: pending, then a draft, then posted; a closed month blocks it.
void TestMonthEnd::depreciation()
{
    Month m;
    m.machine();
    QCOMPARE(m.states(2025, 4).first(), QStringLiteral("depreciation=pending:150,00 EUR за 1 актив"));
    QCOMPARE(m.monthEnd().pending(2025, 4), 1);
    QStringList lines;
    QCOMPARE(m.monthEnd().run(2025, 4, false, &lines).id, 1);
    // Only the procedure that had work is reported; the steps with nothing to do add no line.
    QCOMPARE(lines, QStringList{QStringLiteral("Амортизации: готово")});
    // A draft does not complete the step: it stays pending, with the draft's id for reference,
    // until a run with true posts it.
    const MonthStep draft = m.monthEnd().steps(2025, 4).first();
    QCOMPARE(draft.state, QStringLiteral("pending"));
    QCOMPARE(draft.detail, QStringLiteral("ордерът е в чернова"));
    QVERIFY(draft.documentId > 0);
    QCOMPARE(m.monthEnd().run(2025, 4, true).id, 1);
    QCOMPARE(m.states(2025, 4).first(), QStringLiteral("depreciation=done:начислени"));
    // One month's 150,00 in posted lines shows that the second run did not post the charge twice,
    // which would give 300,00.
    QCOMPARE(m.db->scalar(QStringLiteral("SELECT SUM(amount_cents) FROM entries e JOIN documents d ON d.id = "
                                         "e.document_id WHERE d.status = 'posted' AND e.credit_code = '241'"))
                 .toLongLong(),
             15000);

    // May has its own 150,00 due, and the step still shows it, but closing the month turns pending
    // into blocked. A blocked step is left out of the pending count and the run is refused.
    m.closeMonth(2025, 5);
    QCOMPARE(m.states(2025, 5).first(),
             QStringLiteral("depreciation=blocked:150,00 EUR за 1 актив · периодът е приключен"));
    QCOMPARE(m.monthEnd().pending(2025, 5), 0);
    QCOMPARE(m.monthEnd().run(2025, 5, true).error, QStringLiteral("Период 05.2025 е приключен."));
}

// A deferred expense of 1 200,00 over 11.2026–10.2027, 100,00 a month: the run as drafts leaves the month's order a
// draft, the step says so, and the posted run posts it in its place.
void TestMonthEnd::deferralDraftThenPosted()
{
    Month m;
    m.account(QStringLiteral("4"), QStringLiteral("group"));
    m.account(QStringLiteral("490"), QStringLiteral("active"), QStringLiteral("4"));
    m.account(QStringLiteral("609"), QStringLiteral("expense"), QStringLiteral("6"));
    Deferral insurance;
    insurance.name = QStringLiteral("Застраховка");
    // 1 200,00 over the twelve months from November to October gives 10000 cents a month.
    insurance.total = Money{120000};
    insurance.start = QDate(2026, 11, 1);
    insurance.end = QDate(2027, 10, 31);
    insurance.balanceAccount = QStringLiteral("490");
    insurance.resultAccount = QStringLiteral("609");
    const DeferralService deferrals(*m.db, User);
    const OpResult saved = deferrals.save(insurance);
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    QCOMPARE(m.states(2026, 11).at(1), QStringLiteral("deferrals=pending:1 част за признаване"));

    QStringList lines;
    QCOMPARE(m.monthEnd().run(2026, 11, false, &lines).id, 1);
    QCOMPARE(lines, QStringList{QStringLiteral("Разсрочени разходи и приходи: готово")});
    const MonthStep draft = m.monthEnd().steps(2026, 11).at(1);
    QCOMPARE(draft.state, QStringLiteral("pending"));
    QCOMPARE(draft.detail, QStringLiteral("ордерът е в чернова"));
    QVERIFY(draft.documentId > 0);
    // Recognised amounts come from posted orders only, so the draft adds nothing yet.
    QCOMPARE(deferrals.recognised(saved.id), Money{});

    QCOMPARE(m.monthEnd().run(2026, 11, true).id, 1);
    QCOMPARE(m.states(2026, 11).at(1), QStringLiteral("deferrals=done:признати до месеца"));
    QCOMPARE(deferrals.recognised(saved.id), Money{10000});
    // No draft remains after the posted run. Together with the sum below, 10000 and not 20000,
    // this shows one order for the month, dated on its last day.
    QCOMPARE(m.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE status = 'draft'")), 0);
    QCOMPARE(m.db->scalar(QStringLiteral("SELECT SUM(amount_cents) FROM entries e JOIN documents d ON d.id = "
                                         "e.document_id WHERE d.status = 'posted' AND e.debit_code = '609' AND "
                                         "e.credit_code = '490' AND d.doc_date = '2026-11-30'"))
                 .toLongLong(),
             10000);
    QCOMPARE(m.monthEnd().pending(2026, 11), 0);
}

// Runs the tests under QCoreApplication, with no GUI. The moc output is included below because the
// Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestMonthEnd)

#include "tst_monthend.moc"
