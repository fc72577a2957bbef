/*
 * Runs the year-end close and the carry of balances into the next year against a small ledger
 * built in code, and checks the documents, openings, settings and messages they leave. YearBooks
 * holds a year worked out by hand and still open, SaleYear a year already closed and carried; a
 * test builds its own books, so what it writes stays out of the next one. The service objects are
 * made afresh for a call or a test, and what passes between close, storno and carry goes through
 * the database. The order matters: a final carry wants the year's revenue and costs closed first,
 * the storno of the close opens the year again, and the mark in 'opening.provisional_year' stands
 * until the next final carry. Refusal tests compare a snapshot of the database from just before
 * the call with one after it.
 */
#include "ledgerfixture.h"
#include "statementfixture.h"

#include "services/closing.h"
#include "services/documents.h"
#include "services/openings.h"
#include "services/reports.h"

using namespace tuvel;
using tuvel::test::LedgerBooks;

namespace {

// The lines of a document as "debit/credit cents note", in line order.
QStringList entryLines(const Database &db, qint64 id)
{
    QStringList list;
    QSqlQuery q = db.exec(QStringLiteral("SELECT debit_code, credit_code, amount_cents, note FROM entries WHERE "
                                         "document_id = ? ORDER BY line_no"),
                          {id});
    // The note is filled in last, so a per cent sign in it is never taken for a placeholder. The
    // tests compare the whole text, which pins the side, the amount and the wording of a line at
    // once.
    while (q.next())
        list << QStringLiteral("%1/%2 %3 %4")
                    .arg(q.value(0).toString(), q.value(1).toString())
                    .arg(q.value(2).toLongLong())
                    .arg(q.value(3).toString());
    return list;
}

// The year 2025, worked out by hand (cents, debit positive):
//   openings: 101 −50000, 503 30000, 411 (А) 20000
//   posted:   411/702 15000 (А), 411/702 5000 (Б), 602/401 10000 (В), 503/411 8000 (А), 411/702 1000 (no partner),
//             401/503 4000 (В)
//   closing:  101 −50000, 503 34000, 411 33000 (А 27000, Б 5000, none 1000), 401 −6000 (В), 602 10000, 702 −21000
// The year's result is 702 − 602 = 11000 of profit: 123 ends at −11000.
struct YearBooks : LedgerBooks {
    // Ids of the partners А, Б and В of the table above. They are filled in by the constructor and
    // must be set before a line or opening uses them: 0 means no partner.
    qint64 a = 0;
    qint64 b = 0;
    qint64 c = 0;

    YearBooks()
    {
        // The groups 10 and 12 go in before 101 and 123, which name them as their parent.
        // closingRefusals later removes 123 or turns it into a group to see the close refused.
        account(QStringLiteral("10"), QStringLiteral("group"), QStringLiteral("1"));
        account(QStringLiteral("101"), QStringLiteral("passive"), QStringLiteral("10"));
        account(QStringLiteral("12"), QStringLiteral("group"), QStringLiteral("1"));
        account(QStringLiteral("123"), QStringLiteral("active_passive"), QStringLiteral("12"));
        // 401 and 411 are kept by partner, which is why expectedOpenings() has one row for each
        // partner on them and a single row for the other accounts.
        db->exec(QStringLiteral("INSERT INTO account_features (account_code, feature) VALUES ('401', 'partner'), "
                                "('411', 'partner')"));
        a = partner(QStringLiteral("Алфа ООД"));
        b = partner(QStringLiteral("Бета ЕООД"));
        c = partner(QStringLiteral("Вега АД"));
        // The three openings add up to zero (−50000 + 30000 + 20000). Keep them so when changing
        // one: the carried openings are later checked to have no difference.
        opening(QStringLiteral("101"), 2025, 0, -50000);
        opening(QStringLiteral("503"), 2025, 0, 30000);
        opening(QStringLiteral("411"), 2025, a, 20000);
        // Partner А on 411 ends at 20000 + 15000 − 8000 = 27000. The documents are posted at once,
        // as the close is refused while the year has a draft.
        document(QDate(2025, 3, 10), {line(QStringLiteral("411"), QStringLiteral("702"), 15000, a)});
        document(QDate(2025, 4, 5), {line(QStringLiteral("411"), QStringLiteral("702"), 5000, b)});
        document(QDate(2025, 5, 1), {line(QStringLiteral("602"), QStringLiteral("401"), 10000, c)});
        document(QDate(2025, 6, 1), {line(QStringLiteral("503"), QStringLiteral("411"), 8000, a)});
        // With no partner on 411, this line gives the row "411|0|1000" of the carried openings: a
        // balance without a partner must be carried too, and not be added to А or Б.
        document(QDate(2025, 7, 1), {line(QStringLiteral("411"), QStringLiteral("702"), 1000)});
        document(QDate(2025, 8, 1), {line(QStringLiteral("401"), QStringLiteral("503"), 4000, c)});
    }

    // The user matters for the refusal of rights: the tests pass another name to see the close or
    // carry turned down.
    ClosingService service(const QString &user = QStringLiteral("Мария")) const { return ClosingService{*db, user}; }

    // The next year's openings as "account|partner|cents", partner 0 for none, by account and partner.
    QStringList openings(int year) const
    {
        QStringList list;
        // A missing partner becomes 0 and so sorts before the real ids. expectedOpenings() is
        // written in this order, and the lists are compared row by row.
        QSqlQuery q = db->exec(QStringLiteral("SELECT account_code, COALESCE(partner_id, 0), amount_cents FROM "
                                              "opening_balances WHERE fiscal_year = ? ORDER BY 1, 2"),
                               {year});
        while (q.next())
            list << QStringLiteral("%1|%2|%3").arg(q.value(0).toString()).arg(q.value(1).toLongLong()).arg(
                        q.value(2).toLongLong());
        return list;
    }

    // The rows add up to zero: −50000 − 11000 − 6000 + 1000 + 27000 + 5000 + 34000. 602 and 702
    // are absent because their balances have gone to 123. А comes before Б as its partner was
    // entered first. provisionalCarryIsReplacedByTheFinalOne changes rows by position, so a row
    // added here moves its indexes.
    QStringList expectedOpenings() const
    {
        return {QStringLiteral("101|0|-50000"), QStringLiteral("123|0|-11000"), QStringLiteral("401|%1|-6000").arg(c),
                QStringLiteral("411|0|1000"),   QStringLiteral("411|%1|27000").arg(a),
                QStringLiteral("411|%1|5000").arg(b), QStringLiteral("503|0|34000")};
    }

    // Plants the mark by hand, whether or not the key has a row yet. The value is text and is not
    // checked here, which lets provisionalYearSetting store words and numbers that are too large.
    void provisional(const QString &value) const
    {
        db->exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('opening.provisional_year', ?) "
                                "ON CONFLICT (key) DO UPDATE SET value = excluded.value"),
                 {value});
    }

    // Reads the stored text itself, where provisionalYear() gives the service's reading of it. Qt
    // holds a null and an empty string equal, so comparing with QString() means "no year marked"
    // in either case.
    QString setting() const
    {
        return db->scalar(QStringLiteral("SELECT value FROM settings WHERE key = 'opening.provisional_year'")).toString();
    }
};

// 2025: one sale 411/702 1 000,00, closed (702/123 1 000,00) and carried into 2026: 411 1 000,00 and 123
// −1 000,00 open it, final.
struct SaleYear : LedgerBooks {
    // Id of the closing document, kept because the storno is asked for by document id.
    qint64 closing = 0;

    // The close comes before the carry, since a final carry is refused while a revenue or cost
    // account has a balance. A failure here aborts the program: a QVERIFY would merely leave the
    // constructor, and the test would go on with half-built books.
    SaleYear()
    {
        account(QStringLiteral("123"), QStringLiteral("active_passive"), QStringLiteral("1"));
        document(QDate(2025, 6, 10), {line(QStringLiteral("411"), QStringLiteral("702"), 100000)});
        const OpResult closed = service().closeYear(2025);
        if (!closed.ok())
            qFatal("%s", qPrintable(closed.error));
        closing = closed.id;
        if (const OpResult carried = service().carryForward(2025, false); !carried.ok())
            qFatal("%s", qPrintable(carried.error));
    }

    ClosingService service() const { return ClosingService{*db, QStringLiteral("Мария")}; }
    QString setting() const
    {
        return db->scalar(QStringLiteral("SELECT value FROM settings WHERE key = 'opening.provisional_year'")).toString();
    }
    // Hides the opening() of LedgerBooks, which writes a row; this one reads 2026. It sums the
    // rows of an account over its partners, and gives 0 where there are none.
    qint64 opening(const QString &code) const
    {
        return db->scalar(QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM opening_balances "
                                         "WHERE fiscal_year = 2026 AND account_code = ?"),
                          {code})
            .toLongLong();
    }
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is not a test itself: it fills
// the table for the slot of the same name, which then runs once for each row, so the two names
// must be changed together.
class TestClosing : public QObject {
    Q_OBJECT

private slots:
    void closingPostsOneDocumentAgainst123();
    void deferralsStayOnTheBalance_data();
    void deferralsStayOnTheBalance();
    void closingRefusals_data();
    void closingRefusals();
    void closingTwiceAndAfterReversal();
    void stornoOfTheCloseFallsInItsYear_data();
    void stornoOfTheCloseFallsInItsYear();
    void checklistFollowsTheStornoOfTheClose();
    void closedYearsAndYearsWithBooks();
    void closedYearRefusesWrites_data();
    void closedYearRefusesWrites();
    void carryAfterClosingOpensTheNextYear();
    void provisionalCarryIsReplacedByTheFinalOne();
    void carryRefusals();
    void carryWithoutResultIsFinal();
    void changedOpeningsWaitForTheCarry_data();
    void changedOpeningsWaitForTheCarry();
    void provisionalYearSetting_data();
    void provisionalYearSetting();
};

// The close takes each balance off by an entry on its opposite side: the debit of 602 is credited
// against 123, the credit of 702 debited. 702 has 15000 + 5000 + 1000 = 21000, so 123 ends at
// 10000 − 21000 = −11000.
void TestClosing::closingPostsOneDocumentAgainst123()
{
    YearBooks y;
    const OpResult r = y.service().closeYear(2025);
    QVERIFY2(r.ok(), qPrintable(r.error));
    const auto doc = y.repo().load(r.id);
    QVERIFY(doc);
    QCOMPARE(doc->typeCode, QStringLiteral("ПС"));
    QCOMPARE(doc->date, QDate(2025, 12, 31));
    QCOMPARE(doc->basis, QStringLiteral("Приключване на приходите и разходите за 2025 г."));
    QCOMPARE(y.db->scalar(QStringLiteral("SELECT status FROM documents WHERE id = ?"), {r.id}).toString(),
             QStringLiteral("posted"));
    QCOMPARE(entryLines(*y.db, r.id), (QStringList{QStringLiteral("123/602 10000 Приключване на сметка 602"),
                                                   QStringLiteral("702/123 21000 Приключване на сметка 702")}));
    QVERIFY(y.service().yearClosed(2025));
    // The range runs to 31.12, the day of the closing document, so the amounts take the close in.
    // A range ending a day earlier would still show the balances of 602 and 702.
    const QHash<QString, Amounts> after = Reports{*y.db, false}.accountAmounts({QDate(2025, 1, 1), QDate(2025, 12, 31)});
    QCOMPARE(after.value(QStringLiteral("602")).closing().cents, 0);
    QCOMPARE(after.value(QStringLiteral("702")).closing().cents, 0);
    QCOMPARE(after.value(QStringLiteral("123")).closing().cents, -11000);
}

// Both rows expect the same openings: a provisional carry puts the running result on 123 itself,
// with no closing document behind it.
void TestClosing::deferralsStayOnTheBalance_data()
{
    QTest::addColumn<bool>("provisional");
    QTest::newRow("closed and carried") << false;
    QTest::newRow("carried provisionally") << true;
}

// The close takes March's result of 600,00 to 123 and leaves 651 and 753 as they are; the carry brings them into the
// next year beside 123.
void TestClosing::deferralsStayOnTheBalance()
{
    QFETCH(bool, provisional);
    tuvel::test::StatementBooks b;
    b.deferrals();
    const ClosingService service{*b.db, QStringLiteral("Мария")};
    // The provisional row skips the close, so the checks of 123 below also prove that the carry
    // works the result out from the open accounts.
    if (!provisional) {
        const OpResult closed = service.closeYear(2026);
        QVERIFY2(closed.ok(), qPrintable(closed.error));
        // Costs of 10000 + 25000 against revenue of 90000 + 5000 give −60000 on 123, the amount
        // expected in the next year's openings. 651 and 753 must not appear among the lines.
        QCOMPARE(entryLines(*b.db, closed.id), (QStringList{QStringLiteral("123/602 10000 Приключване на сметка 602"),
                                                            QStringLiteral("123/604 25000 Приключване на сметка 604"),
                                                            QStringLiteral("702/123 90000 Приключване на сметка 702"),
                                                            QStringLiteral("709/123 5000 Приключване на сметка 709")}));
    }
    const OpResult carried = service.carryForward(2026, provisional);
    QVERIFY2(carried.ok(), qPrintable(carried.error));
    const auto opening = [&](const QString &code) {
        return b.db
            ->scalar(QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM opening_balances WHERE fiscal_year = "
                                    "2027 AND account_code = ?"),
                     {code})
            .toLongLong();
    };
    QCOMPARE(opening(QStringLiteral("651")), 120000);
    QCOMPARE(opening(QStringLiteral("753")), -1000000);
    QCOMPARE(opening(QStringLiteral("123")), -60000);
    QCOMPARE(opening(QStringLiteral("602")), 0);
    QCOMPARE(opening(QStringLiteral("702")), 0);
    // The openings of a year must balance. A deferral left behind, or a result counted twice,
    // would show here as a difference.
    QCOMPARE(Ledger(*b.db).openingDifference(2027).cents, 0);
}

// The first column names the change made to the books, the second the message expected. The row
// "auditor" leaves the message empty because the test asks the fixture for it.
void TestClosing::closingRefusals_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("error");
    QTest::newRow("draft in the year") << "draft" << "Първо осчетоводете или изтрийте черновите за 2025 г. (1).";
    QTest::newRow("no account 123") << "no123" << "Липсва сметка 123 за резултата.";
    QTest::newRow("123 is a group") << "group123" << "Липсва сметка 123 за резултата.";
    // The books are those of 2025; the test asks for 2024, which has no entries, and no empty
    // closing document may be posted for it.
    QTest::newRow("nothing to close") << "empty" << "Няма салда по сметките за приходи и разходи за 2024 г.";
    QTest::newRow("no right") << "auditor" << "";
}

void TestClosing::closingRefusals()
{
    QFETCH(QString, setup);
    QFETCH(QString, error);
    YearBooks y;
    QString user = QStringLiteral("Мария");
    int year = 2025;
    // The last argument leaves the document a draft. One is enough to stop the close, and the
    // message gives their number in brackets, here 1.
    if (setup == QLatin1String("draft"))
        y.document(QDate(2025, 11, 3), {LedgerBooks::line(QStringLiteral("602"), QStringLiteral("503"), 99)}, 0, false);
    if (setup == QLatin1String("no123"))
        y.db->exec(QStringLiteral("DELETE FROM accounts WHERE code = '123'"));
    if (setup == QLatin1String("group123"))
        y.db->exec(QStringLiteral("UPDATE accounts SET kind = 'group' WHERE code = '123'"));
    if (setup == QLatin1String("empty"))
        year = 2024;
    // The name changes along with the right: the service must be asked as "maria", the user that
    // auditor() sets up, or the close would go through under the default user.
    if (setup == QLatin1String("auditor")) {
        y.auditor();
        user = QStringLiteral("maria");
        error = y.refusal(user, QStringLiteral("fs.close"));
        QVERIFY(!error.isEmpty());
    }
    // Taken after the setup, so that a difference can come from closeYear() alone.
    const QString before = tuvel::test::snapshot(*y.db);
    const OpResult r = y.service(user).closeYear(year);
    QCOMPARE(r.error, error);
    if (setup != QLatin1String("auditor")) // a refused right is journalled
        QCOMPARE(tuvel::test::snapshot(*y.db), before);
    QVERIFY(!y.service().yearClosed(year));
}

// A year is closed once until its close is reversed. The second close after the storno must post a
// new document, hence the check that the ids differ, and not bring the first one back.
void TestClosing::closingTwiceAndAfterReversal()
{
    YearBooks y;
    const OpResult first = y.service().closeYear(2025);
    QVERIFY(first.ok());
    QCOMPARE(y.service().closeYear(2025).error, QStringLiteral("Приходите и разходите за 2025 г. вече са приключени."));
    DocumentService documents(*y.db, QStringLiteral("Мария"), PostingAccounts{});
    // Dated on the day of the close; stornoOfTheCloseFallsInItsYear shows the other dates refused.
    QVERIFY(documents.storno(first.id, QDate(2025, 12, 31)).ok());
    QVERIFY(!y.service().yearClosed(2025));
    const OpResult again = y.service().closeYear(2025);
    QVERIFY2(again.ok(), qPrintable(again.error));
    QVERIFY(again.id != first.id);
    QVERIFY(y.service().yearClosed(2025));
}

// The rows vary the date of the storno and one locked month. The last is the one that goes
// through, marked by an empty error.
void TestClosing::stornoOfTheCloseFallsInItsYear_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("locked"); // the month of the date locked first
    QTest::addColumn<QString>("error");
    const QString inItsYear = QStringLiteral("Сторното на приключването на 2025 г. се датира в годината, която отваря "
                                             "отново: сторнирайте с дата 31.12.2025.");
    QTest::newRow("in the next year") << QDate(2026, 1, 15) << 0 << inItsYear;
    // The openings carried into 2026 could not be carried again after a second close.
    QTest::newRow("in a locked month of the next year")
        << QDate(2026, 1, 15) << 1
        << QStringLiteral("Приключването на 2025 г. не може да бъде сторнирано, докато в 2026 г. има приключени "
                          "периоди: началните салда на 2026 г. не биха могли да се прехвърлят отново. Първо отключете "
                          "периодите на 2026 г.");
    QTest::newRow("before the close") << QDate(2025, 12, 30) << 0 << inItsYear;
    // The day is right and the month is not open, so the ordinary refusal of a locked period
    // answers here.
    QTest::newRow("on the close's day, December locked")
        << QDate(2025, 12, 31) << 12 << QStringLiteral("Период 12.2025 е приключен. Отключете го от Файл › Периоди.");
    QTest::newRow("on the close's day") << QDate(2025, 12, 31) << 0 << QString();
}

// The storno of a close falls in the year it opens again, which then closes on its 1 000,00 as before; the openings
// already carried into 2026 are marked to be carried again, until the carry after the second close.
void TestClosing::stornoOfTheCloseFallsInItsYear()
{
    QFETCH(QDate, date);
    QFETCH(int, locked);
    QFETCH(QString, error);
    SaleYear y;
    QCOMPARE(y.setting(), QString());
    // The month is locked in the year of the date. The carry in SaleYear may already have made the
    // periods of 2026, so an existing row is changed and a missing one added.
    if (locked != 0)
        y.db->exec(QStringLiteral("INSERT INTO periods (year, month, status) VALUES (?, ?, 'closed') "
                                  "ON CONFLICT (year, month) DO UPDATE SET status = 'closed'"),
                   {date.year(), locked});
    const QString before = tuvel::test::snapshot(*y.db);
    const OpResult r = DocumentService(*y.db, QStringLiteral("Мария"), PostingAccounts{}).storno(y.closing, date);
    QCOMPARE(r.error, error);
    // A refused storno must leave the close standing and the database as it was; the rest of the
    // test is for the row that succeeds.
    if (!error.isEmpty()) {
        QCOMPARE(tuvel::test::snapshot(*y.db), before);
        QVERIFY(y.service().yearClosed(2025));
        return;
    }
    QVERIFY(!y.service().yearClosed(2025));
    QCOMPARE(y.service().provisionalYear(), 2026);
    // The storno has given 702 its 100000 back, so the second close posts the same single line as
    // the first. Had the storno counted as turnover of its own beside the close, the amount would
    // be different.
    const OpResult again = y.service().closeYear(2025);
    QVERIFY2(again.ok(), qPrintable(again.error));
    QCOMPARE(entryLines(*y.db, again.id), QStringList{QStringLiteral("702/123 100000 Приключване на сметка 702")});
    const QHash<QString, Amounts> year = Reports{*y.db, false}.accountAmounts({QDate(2025, 1, 1), QDate(2025, 12, 31)});
    QCOMPARE(year.value(QStringLiteral("702")).closing().cents, 0);
    QCOMPARE(year.value(QStringLiteral("123")).closing().cents, -100000);
    // The second close does not clear the mark: the openings of 2026 are still those of the first
    // close until they are carried again.
    QCOMPARE(y.service().provisionalYear(), 2026);
    QVERIFY(y.service().carryForward(2025, false).ok());
    QCOMPARE(y.setting(), QString());
    QCOMPARE(y.opening(QStringLiteral("411")), 100000);
    QCOMPARE(y.opening(QStringLiteral("123")), -100000);
}

// The month-end checklist of January 2026 along close, carry, storno of the close, a second close and its carry:
// the openings are flagged from the storno until the carry after the second close, as carried before 2025 closed
// only while it is open.
void TestClosing::checklistFollowsTheStornoOfTheClose()
{
    SaleYear y;
    // The lines of the checklist that speak of 2025, as "title: detail".
    const auto of2025 = [&] {
        QStringList lines;
        for (const ClosingCheck &c : y.service().checklist(2026, 1).checks) {
            if ((c.title + c.detail).contains(QStringLiteral("2025")))
                lines << c.title + QStringLiteral(": ") + c.detail;
        }
        return lines;
    };
    const QString title = QStringLiteral("Началните салда за 2026 г. са окончателни: ");
    const QStringList open{title + QStringLiteral("Предварителни: 2025 г. не е приключена")};
    const QStringList carryAgain{title + QStringLiteral("Предварителни: 2025 г. е приключена, прехвърлете салдата ѝ "
                                                        "отново")};
    QCOMPARE(of2025(), QStringList());
    DocumentService documents(*y.db, QStringLiteral("Мария"), PostingAccounts{});
    qint64 closing = y.closing;
    // The second round reverses the close made in the first, which is why closing takes the new id
    // each time; with the old id the storno would be asked of a document already reversed.
    for (int round = 1; round <= 2; ++round) {
        QVERIFY(documents.storno(closing, QDate(2025, 12, 31)).ok());
        QCOMPARE(of2025(), open);
        const OpResult again = y.service().closeYear(2025);
        QVERIFY2(again.ok(), qPrintable(again.error));
        closing = again.id;
        QCOMPARE(of2025(), carryAgain);
        QVERIFY(y.service().carryForward(2025, false).ok());
        QCOMPARE(of2025(), QStringList());
    }
}

// Covers what counts as a year with books and as a closed year. Drafts count for neither, and a
// closing document has to be posted and not reversed to close its year.
void TestClosing::closedYearsAndYearsWithBooks()
{
    YearBooks y;
    // A draft alone gives a year no books; a closing draft closes nothing.
    y.document(QDate(2026, 2, 1), {y.line(QStringLiteral("411"), QStringLiteral("702"), 700)}, 0, false);
    y.document(QDate(2024, 12, 31), {y.line(QStringLiteral("702"), QStringLiteral("123"), 100)}, 0, false,
               QStringLiteral("ПС"));
    QVERIFY(y.service().hasBooks(2025));
    QVERIFY(!y.service().hasBooks(2024));
    QVERIFY(!y.service().hasBooks(2026));
    QCOMPARE(y.service().closedYears(), QList<int>{});
    // An earlier year closed by a posted closing document, then 2025: the latest first.
    y.document(QDate(2023, 12, 31), {y.line(QStringLiteral("702"), QStringLiteral("123"), 100)}, 0, true,
               QStringLiteral("ПС"));
    const OpResult closed = y.service().closeYear(2025);
    QVERIFY2(closed.ok(), qPrintable(closed.error));
    // The order is part of the check: 2025 before 2023, although the document of 2023 was entered
    // first.
    QCOMPARE(y.service().closedYears(), (QList<int>{2025, 2023}));
    // The reversed closing no longer closes its year.
    QVERIFY(DocumentService(*y.db, QStringLiteral("Мария"), PostingAccounts{}).storno(closed.id, QDate(2025, 12, 31)).ok());
    QCOMPARE(y.service().closedYears(), QList<int>{2023});
}

// The three refused writes reach the closed year by different ways: a new document, a storno and a
// copy. The last row is dated in 2026 and must succeed, which shows that the close blocks its own
// year and not later ones.
void TestClosing::closedYearRefusesWrites_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("error");
    const QString closed = QStringLiteral("2025 г. е приключена (документ ПС). Първо сторнирайте приключването на "
                                          "годината, после въведете операцията.");
    QTest::newRow("memorial order in November") << "order" << QDate(2025, 11, 30) << closed;
    QTest::newRow("storno dated in the year") << "storno" << QDate(2025, 12, 31) << closed;
    QTest::newRow("copy dated in the year") << "clone" << QDate(2025, 1, 2) << closed;
    QTest::newRow("memorial order of the next year") << "order" << QDate(2026, 1, 5) << QString();
}

void TestClosing::closedYearRefusesWrites()
{
    QFETCH(QString, op);
    QFETCH(QDate, date);
    QFETCH(QString, error);
    YearBooks y;
    // Entered before the close, as the closed year would refuse it; the storno and the copy need
    // an existing document to start from.
    const qint64 sale = y.document(QDate(2025, 9, 1), {LedgerBooks::line(QStringLiteral("411"), QStringLiteral("702"),
                                                                         2000, y.a)});
    QVERIFY(y.service().closeYear(2025).ok());
    const QString before = tuvel::test::snapshot(*y.db);
    DocumentService documents(*y.db, QStringLiteral("Мария"), PostingAccounts{});
    OpResult r;
    if (op == QLatin1String("order")) {
        DocumentInput input;
        input.typeCode = QStringLiteral("МО");
        input.date = date;
        input.basis = QStringLiteral("Изписване");
        r = documents.saveLines(input, {LedgerBooks::line(QStringLiteral("602"), QStringLiteral("503"), 500)}, true);
    } else if (op == QLatin1String("storno")) {
        r = documents.storno(sale, date);
    } else {
        r = documents.clone(sale, date);
    }
    QCOMPARE(r.error, error);
    if (!error.isEmpty())
        QCOMPARE(tuvel::test::snapshot(*y.db), before);
}

// The final carry after a close. The mark for 2026 is planted first so that its clearing can be
// seen; without it an empty setting would prove nothing.
void TestClosing::carryAfterClosingOpensTheNextYear()
{
    YearBooks y;
    y.provisional(QStringLiteral("2026"));
    QVERIFY(y.service().closeYear(2025).ok());
    y.opening(QStringLiteral("501"), 2026, 0, 777); // replaced by the carry
    const OpResult r = y.service().carryForward(2025, false);
    QVERIFY2(r.ok(), qPrintable(r.error));
    // For a carry the id of the result holds the number of rows written, not a document: 101, 123,
    // 401, three on 411 and 503 make 7.
    QCOMPARE(r.id, 7);
    QCOMPARE(y.openings(2026), y.expectedOpenings());
    QCOMPARE(y.setting(), QString());
    QCOMPARE(y.lastRecord().action, QStringLiteral("Прехвърлени начални салда от 2025 г. в 2026 г. (7 реда)"));
    QCOMPARE(y.lastRecord().entity, QStringLiteral("opening_balances"));
    QCOMPARE(y.db->scalar(QStringLiteral("SELECT COUNT(*) FROM periods WHERE year = 2026")).toInt(), 12);

    // The next year's trial balance opens with them.
    const Reports reports{*y.db, false};
    // January is the first month of the year, so the opening amounts of the report are the carried
    // rows with no turnover before them. 411 shows its three rows together: 27000 + 5000 + 1000 =
    // 33000.
    const QHash<QString, Amounts> jan = reports.accountAmounts({QDate(2026, 1, 1), QDate(2026, 1, 31)});
    QCOMPARE(jan.value(QStringLiteral("101")).opening.cents, -50000);
    QCOMPARE(jan.value(QStringLiteral("123")).opening.cents, -11000);
    QCOMPARE(jan.value(QStringLiteral("401")).opening.cents, -6000);
    QCOMPARE(jan.value(QStringLiteral("411")).opening.cents, 33000);
    QCOMPARE(jan.value(QStringLiteral("503")).opening.cents, 34000);
    QCOMPARE(jan.value(QStringLiteral("602")).opening.cents, 0);
    QCOMPARE(jan.value(QStringLiteral("702")).opening.cents, 0);
    QCOMPARE(jan.value(QStringLiteral("501")).opening.cents, 0);
    const QHash<QString, Amounts> byPartner = reports.partnerAmounts({QDate(2026, 1, 1), QDate(2026, 1, 31)});
    QCOMPARE(byPartner.value(Ledger::partnerKey(QStringLiteral("411"), y.a)).opening.cents, 27000);
    QCOMPARE(byPartner.value(Ledger::partnerKey(QStringLiteral("411"), y.b)).opening.cents, 5000);
    QCOMPARE(Ledger(*y.db).openingDifference(2026).cents, 0);

    // Running it again gives the same rows.
    QCOMPARE(y.service().carryForward(2025, false).id, 7);
    QCOMPARE(y.openings(2026), y.expectedOpenings());
}

// A provisional carry leaves 2025 open, so the December sale can still be posted. The openings of
// 2026 are then out of date until the final carry rewrites them.
void TestClosing::provisionalCarryIsReplacedByTheFinalOne()
{
    YearBooks y;
    const OpResult provisional = y.service().carryForward(2025, true);
    QVERIFY2(provisional.ok(), qPrintable(provisional.error));
    // 123 carries the running result: 10000 − 21000.
    QCOMPARE(y.openings(2026), y.expectedOpenings());
    QCOMPARE(y.setting(), QStringLiteral("2026"));
    QCOMPARE(y.service().provisionalYear(), 2026);
    QCOMPARE(y.lastRecord().action,
             QStringLiteral("Прехвърлени предварителни начални салда от 2025 г. в 2026 г. (7 реда)"));

    // A sale in December changes the result; the final carry after the closing replaces the rows.
    y.document(QDate(2025, 12, 20), {LedgerBooks::line(QStringLiteral("503"), QStringLiteral("702"), 2500)});
    // The final carry is refused on the first account that still has a balance, 602 here, and the
    // refusal comes before the close and not after it.
    QCOMPARE(y.service().carryForward(2025, false).error,
             QStringLiteral("Първо приключете приходите и разходите за 2025 г. (сметка 602 има салдо)."));
    QVERIFY(y.service().closeYear(2025).ok());
    QCOMPARE(y.service().carryForward(2025, false).id, 7);
    QStringList expected = y.expectedOpenings();
    // The sale of 2500 adds to the profit and to 503: −11000 − 2500 = −13500 and 34000 + 2500 =
    // 36500. The positions 1 and 6 are those of 123 and 503 in expectedOpenings().
    expected[1] = QStringLiteral("123|0|-13500");
    expected[6] = QStringLiteral("503|0|36500");
    QCOMPARE(y.openings(2026), expected);
    QCOMPARE(y.setting(), QString());
    QCOMPARE(y.service().provisionalYear(), 0);
}

void TestClosing::carryRefusals()
{
    YearBooks y;
    QVERIFY(y.service().carryForward(2025, true).ok());
    // An UPDATE locks the month only where its row exists, so it follows the carry;
    // carryAfterClosingOpensTheNextYear finds twelve periods for 2026 after one.
    y.db->exec(QStringLiteral("UPDATE periods SET status = 'closed' WHERE year = 2026 AND month = 1"));
    const QString before = tuvel::test::snapshot(*y.db);
    QCOMPARE(y.service().carryForward(2025, true).error,
             QStringLiteral("В 2026 г. има приключени периоди; началните салда не могат да се променят."));
    QCOMPARE(tuvel::test::snapshot(*y.db), before);
    QCOMPARE(y.openings(2026), y.expectedOpenings());

    // January is still locked at this point, yet the message expected is that of the missing
    // right: a user without it is not told about the periods.
    y.auditor();
    QCOMPARE(y.service(QStringLiteral("maria")).carryForward(2025, true).error,
             y.refusal(QStringLiteral("maria"), QStringLiteral("fs.close")));
}

// With costs of 10000 and revenue of 21000 − 11000 = 10000 there is nothing a later close could
// move to 123. The carry is asked for as provisional, but it marks no year and is journalled as a
// final one.
void TestClosing::carryWithoutResultIsFinal()
{
    YearBooks y;
    // 702 brought to 10000 of credit: the result of classes 6 and 7 is zero.
    y.document(QDate(2025, 9, 1), {LedgerBooks::line(QStringLiteral("702"), QStringLiteral("503"), 11000)});
    y.provisional(QStringLiteral("2026"));
    const OpResult r = y.service().carryForward(2025, true);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.id, 6); // 123 has no balance
    // The year is cleared from the setting while its row stays: the UPDATE below relies on finding
    // it.
    QCOMPARE(y.setting(), QString());
    QCOMPARE(y.lastRecord().action, QStringLiteral("Прехвърлени начални салда от 2025 г. в 2026 г. (6 реда)"));

    // A setting that names another year is left alone.
    y.db->exec(QStringLiteral("UPDATE settings SET value = '2031' WHERE key = 'opening.provisional_year'"));
    QVERIFY(y.service().carryForward(2025, true).ok());
    QCOMPARE(y.setting(), QStringLiteral("2031"));
}

// The text of a write is read by the test: "set", an account and an amount, with "open " in front
// to leave 2026 unclosed. The number is the year expected to be marked afterwards, 0 for none.
void TestClosing::changedOpeningsWaitForTheCarry_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<int>("provisional");
    // 2025 closed and carried into 2026, 2026 (a sale 411/702 100,00) closed and carried into 2027: a change of
    // 2026's openings leaves 2027's to be carried again; a write that leaves them as they were marks nothing, and
    // so does one while 2026 stands open (2027's openings typed, or carried provisional and marked already).
    QTest::newRow("an opening set") << "set 501 100,00" << 2027;
    // 340,00 is the 34000 that the carry from 2025 has already put on 503, so the write changes
    // nothing.
    QTest::newRow("an opening set as it was") << "set 503 340,00" << 0;
    QTest::newRow("openings imported") << "import" << 2027;
    QTest::newRow("2025 carried again with a change") << "carry changed" << 2027;
    QTest::newRow("2025 carried again as it was") << "carry" << 0;
    QTest::newRow("an opening set while 2026 is open") << "open set 501 100,00" << 0;
}

void TestClosing::changedOpeningsWaitForTheCarry()
{
    QFETCH(QString, write);
    QFETCH(int, provisional);
    YearBooks y;
    QVERIFY(y.service().closeYear(2025).ok());
    QVERIFY(y.service().carryForward(2025, false).ok());
    y.document(QDate(2026, 5, 1), {LedgerBooks::line(QStringLiteral("411"), QStringLiteral("702"), 10000)});
    const bool open = write.startsWith(QLatin1String("open "));
    // Leaves 2026 open, carries it provisionally and then wipes the mark by hand. 2027 so has
    // openings and no mark, and the write that follows must not set one.
    if (open) {
        write = write.mid(5);
        // Typed as if carried: 2026's result on 123.
        QVERIFY(y.service().carryForward(2026, true).ok());
        y.provisional(QString());
    } else {
        QVERIFY(y.service().closeYear(2026).ok());
        QVERIFY(y.service().carryForward(2026, false).ok());
    }
    // Both ways must start with no year marked, or the result after the write could be left over
    // from the preparation.
    QCOMPARE(y.service().provisionalYear(), 0);
    const OpeningBalanceService openings{*y.db, QStringLiteral("Мария")};
    OpResult r;
    if (write.startsWith(QLatin1String("set"))) {
        const QStringList parts = write.split(QLatin1Char(' '));
        // The amount is taken without a check that it could be read, so a new row in the table
        // needs one that Money::parse accepts.
        r = openings.set(2026, parts.at(1), 0, *Money::parse(parts.at(2)));
    } else if (write == QLatin1String("import")) {
        // 101 keeps its 500,00 of credit while 503 goes from 340,00 to 500,00, so the import does
        // change the openings.
        r = openings.importCsv(2026, QStringLiteral("101;;;500,00\n503;;500,00;\n"), false);
    } else {
        // A change of 2025's openings leaves 2026's to be carried again, and the carry moves that on to 2027.
        if (write == QLatin1String("carry changed")) {
            QVERIFY(openings.set(2025, QStringLiteral("501"), 0, Money{2500}).ok());
            QCOMPARE(y.service().provisionalYear(), 2026);
        }
        r = y.service().carryForward(2025, false);
    }
    QVERIFY2(r.ok(), qPrintable(r.error));
    // With "carry changed" the mark moves from 2026 to 2027: the carry settles the first and, by
    // changing it, puts the second out of date.
    QCOMPARE(y.service().provisionalYear(), provisional);
    if (provisional == 0)
        return;
    QCOMPARE(y.service().provisionalReason(2027), QStringLiteral("2026 г. е приключена, прехвърлете салдата ѝ отново"));
    // Carried again, 2027's openings are final.
    QVERIFY(y.service().carryForward(2026, false).ok());
    QCOMPARE(y.service().provisionalYear(), 0);
}

void TestClosing::provisionalYearSetting_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("year");
    QTest::newRow("year") << "2026" << 2026;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("text") << "две" << 0;
    QTest::newRow("too large") << "99999999999" << 0;
    QTest::newRow("missing") << "<none>" << 0;
}

void TestClosing::provisionalYearSetting()
{
    QFETCH(QString, value);
    QFETCH(int, year);
    YearBooks y;
    if (value == QLatin1String("<none>"))
        y.db->exec(QStringLiteral("DELETE FROM settings WHERE key = 'opening.provisional_year'"));
    else
        y.provisional(value);
    QCOMPARE(y.service().provisionalYear(), year);
}

// Makes a main() with a QCoreApplication and no window system, so the tests run without a display.
QTEST_GUILESS_MAIN(TestClosing)
#include "tst_closing.moc"
