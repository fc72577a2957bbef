/*
 * Checks the second accounting book, which keeps corrections beside the main book's entries,
 * through BookService and the balance sheet built from both. Each test starts with fresh books
 * from SecondBooks, posts main-book documents with the inherited helpers and enters corrections
 * through the service; rows that the service would not write are put into the tables by SQL. Order
 * matters in the closings: a year closes in the second book only after the main book's year, and
 * after earlier years with corrections. Amounts are in cents.
 */
#include "ledgerfixture.h"

#include "services/books.h"
#include "services/statementforms.h"

using namespace tuvel;
using tuvel::test::LedgerBooks;

namespace {

// A company that keeps the second book, with the expense 601, the income 701, the asset 241 and the result 123.
struct SecondBooks : LedgerBooks {
    SecondBooks()
    {
        // The groups 12 and 24 are made before the accounts placed under them. Group 24 also
        // serves addRefusals, as an account that can't be booked on.
        account(QStringLiteral("12"), QStringLiteral("group"), QStringLiteral("1"));
        account(QStringLiteral("123"), QStringLiteral("active_passive"), QStringLiteral("12"));
        account(QStringLiteral("24"), QStringLiteral("group"), QStringLiteral("2"));
        account(QStringLiteral("241"), QStringLiteral("active"), QStringLiteral("24"));
        account(QStringLiteral("601"), QStringLiteral("expense"), QStringLiteral("60"));
        account(QStringLiteral("701"), QStringLiteral("income"), QStringLiteral("70"));
        keep(QStringLiteral("1"));
    }

    void keep(const QString &value) const
    {
        // Writes the setting directly, past the checks of setKept(), so a test can store any text
        // or turn the book off while it holds corrections. It changes an existing row and adds
        // none.
        db->exec(QStringLiteral("UPDATE settings SET value = ? WHERE key = 'books.second'"), {value});
    }

    // Makes a new service for every call, so it holds no state between the steps of a test. The
    // default user acts in most tests; the checks of rights pass another name.
    BookService service(const QString &user = QStringLiteral("Мария")) const { return BookService{*db, user}; }

    // Only fills the fields and checks nothing, so the refusal tests can hand over an invalid
    // date, a zero amount or a blank note.
    static BookAdjustment make(const QDate &date, const QString &debit, const QString &credit, qint64 cents,
                               const QString &note = QStringLiteral("Разлика в амортизацията"))
    {
        BookAdjustment a;
        a.date = date;
        a.debit = debit;
        a.credit = credit;
        a.amount = Money{cents};
        a.note = note;
        return a;
    }

    qint64 added(const QDate &date, const QString &debit, const QString &credit, qint64 cents)
    {
        const OpResult r = service().add(make(date, debit, credit, cents));
        // QVERIFY returns without a value and so can't stand in a function that returns one. A
        // correction that a test builds on ends the program when it is refused, and the message is
        // the service's own.
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return r.id;
    }

    // The main book's year closed by a posted "ПС".
    void closeMainYear(int year)
    {
        // What marks the year as closed is the document's type and date; the 1,00 is small but not
        // zero, so that resultLeavesClosingsOut would notice it in the result.
        document(QDate(year, 12, 31), {line(QStringLiteral("702"), QStringLiteral("123"), 100)}, 0, true,
                 QStringLiteral("ПС"));
    }

    // The rows of book_adjustments written by the closing, as "date debit/credit cents note".
    QStringList closingRows() const
    {
        // Ordered by id, that is in the order in which the closing wrote the rows, so the tests
        // pin that order too. Corrections entered by hand are of another kind and stay out.
        QStringList list;
        QSqlQuery q = db->exec(QStringLiteral("SELECT doc_date, debit_code, credit_code, amount_cents, note FROM "
                                              "book_adjustments WHERE kind = 'closing' ORDER BY id"));
        while (q.next())
            list << QStringLiteral("%1 %2/%3 %4 %5")
                        .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString())
                        .arg(q.value(3).toLongLong())
                        .arg(q.value(4).toString());
        return list;
    }
};

// Ends on 31 December, the date that the closings of both books bear.
const ReportRange Year2025{QDate(2025, 1, 1), QDate(2025, 12, 31)};

} // namespace

class TestBooks : public QObject {
    Q_OBJECT

private slots:
    // QtTest fills the table from the slot with the _data ending and runs the slot of the same
    // name once for each row.
    void bases_data();
    void bases();
    void keptOnlyForOne_data();
    void keptOnlyForOne();
    void switchingOffNeedsNoCorrections();
    void addRefusals_data();
    void addRefusals();
    void addStoresTheSimplifiedNote();
    void reversals();
    void closingWritesRowsPerAccount();
    void closingObstacles();
    void resultLeavesClosingsOut();
    void trialBalanceAddsCorrections();
    void earlierCorrectionsOfResults_data();
    void earlierCorrectionsOfResults();
};

// The second basis is the one of the two that the main book doesn't use. Without a company row the
// main basis counts as national, and the second one is then international.
void TestBooks::bases_data()
{
    QTest::addColumn<QString>("basis");
    QTest::addColumn<QString>("main");
    QTest::addColumn<QString>("second");
    QTest::newRow("international") << "МСС" << "МСС" << "НСС";
    QTest::newRow("national") << "НСС" << "НСС" << "МСС";
    QTest::newRow("no company row") << "" << "НСС" << "МСС";
}

void TestBooks::bases()
{
    QFETCH(QString, basis);
    QFETCH(QString, main);
    QFETCH(QString, second);
    SecondBooks b;
    // The row is removed first so that the inserted one can take id 1, and so that an empty basis
    // in the table can stand for no company at all.
    b.db->exec(QStringLiteral("DELETE FROM company"));
    if (!basis.isEmpty())
        b.db->exec(QStringLiteral("INSERT INTO company (id, name, accounting_basis) VALUES (1, 'Фирма', ?)"), {basis});
    QCOMPARE(b.service().mainBasis(), main);
    QCOMPARE(b.service().secondBasis(), second);
}

// Only the exact text 1 turns the book on; the word true does not, and neither does a missing row.
void TestBooks::keptOnlyForOne_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("kept");
    QTest::newRow("one") << "1" << true;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("true") << "true" << false;
    QTest::newRow("no row") << "<none>" << false;
}

void TestBooks::keptOnlyForOne()
{
    QFETCH(QString, value);
    QFETCH(bool, kept);
    SecondBooks b;
    // The marker isn't a value to store: it asks for the row itself to be deleted, which keep()
    // could not do.
    if (value == QLatin1String("<none>"))
        b.db->exec(QStringLiteral("DELETE FROM settings WHERE key = 'books.second'"));
    else
        b.keep(value);
    QCOMPARE(b.service().kept(), kept);
}

void TestBooks::switchingOffNeedsNoCorrections()
{
    SecondBooks b;
    // A closed year alone is no obstacle to turning the book off: only corrections are, and the
    // row of the year is still there afterwards.
    b.db->exec(QStringLiteral("INSERT INTO book_years (year, closed_on) VALUES (2024, '2025-02-01')"));
    QVERIFY(b.service().setKept(false).ok());
    QVERIFY(!b.service().kept());
    QCOMPARE(b.lastRecord().action, QStringLiteral("Изключена втора книга"));
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM book_years")).toInt(), 1);
    QVERIFY(b.service().setKept(true).ok());
    // The record names the basis of the second book, so the fixture's company keeps its main book
    // on the national one.
    QCOMPARE(b.lastRecord().action, QStringLiteral("Включена втора книга по МСС"));

    // The correction and its reversal cancel out in the balances, yet both rows remain, and the
    // book can't be turned off while it has rows. The test is for their existence, not for a
    // balance of zero.
    const qint64 id = b.added(QDate(2025, 3, 1), QStringLiteral("601"), QStringLiteral("241"), 500);
    QVERIFY(b.service().reverse(id).ok());
    QCOMPARE(b.service().setKept(false).error,
             QStringLiteral("Втората книга има корекции и не може да бъде изключена."));
    QVERIFY(b.service().kept());

    // The book is already kept at this point, so the call would change nothing; it is refused all
    // the same because the user lacks the right.
    b.auditor();
    QCOMPARE(b.service(QStringLiteral("maria")).setKept(true).error,
             b.refusal(QStringLiteral("maria"), QStringLiteral("admin.settings")));
}

// Each row breaks one rule, except the first, which breaks two: with an invalid date and a zero
// amount the message about the date has to come, which pins the order of the checks.
void TestBooks::addRefusals_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("debit");
    QTest::addColumn<QString>("credit");
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("error");
    const QDate d(2025, 6, 30);
    const QString n = QStringLiteral("Провизия");
    QTest::newRow("invalid date before zero amount")
        << QDate() << "601" << "241" << qint64(0) << n << "Въведете дата на корекцията.";
    QTest::newRow("closed year")
        << QDate(2024, 5, 1) << "601" << "241" << qint64(100) << n
        << "2024 г. е приключена във втората книга. Въведете корекцията в следващата година.";
    QTest::newRow("zero") << d << "601" << "241" << qint64(0) << n
                          << "Сумата на корекцията е по-голяма от нула; обратна корекция се прави с разменени сметки.";
    QTest::newRow("negative") << d << "601" << "241" << qint64(-5) << n
                              << "Сумата на корекцията е по-голяма от нула; обратна корекция се прави с разменени сметки.";
    QTest::newRow("same account") << d << "241" << "241" << qint64(100) << n
                                  << "Дебитната и кредитната сметка са една и съща.";
    QTest::newRow("unknown debit") << d << "999" << "241" << qint64(100) << n << "Няма сметка 999.";
    QTest::newRow("group credit") << d << "601" << "24" << qint64(100) << n
                                  << "Сметка 24 е група; изберете нейна подсметка.";
    // The blank note holds spaces and a tab, so a test for an empty string alone would let it
    // through.
    QTest::newRow("blank note") << d << "601" << "241" << qint64(100) << " \t "
                                << "Въведете основание: каква е разликата между двете бази.";
    QTest::newRow("book not kept") << d << "601" << "241" << qint64(100) << n
                                   << "Втората книга не се води. Включете я от „Отчети › Втора книга“.";
}

void TestBooks::addRefusals()
{
    QFETCH(QDate, date);
    QFETCH(QString, debit);
    QFETCH(QString, credit);
    QFETCH(qint64, cents);
    QFETCH(QString, note);
    QFETCH(QString, error);
    SecondBooks b;
    // Closed in every row of the table, though only the row dated in 2024 meets it; the others use
    // 30.06.2025.
    b.db->exec(QStringLiteral("INSERT INTO book_years (year, closed_on) VALUES (2024, '2025-02-01')"));
    // Found by the name of the table's row, so renaming that row in addRefusals_data means
    // renaming it here, or the book stays on and the correction is accepted.
    if (QByteArray(QTest::currentDataTag()) == "book not kept")
        b.keep(QStringLiteral("0"));
    // A refusal must leave nothing behind, so the books are compared as a whole and not only by
    // the number of corrections.
    const QString before = tuvel::test::snapshot(*b.db);
    QCOMPARE(b.service().add(SecondBooks::make(date, debit, credit, cents, note)).error, error);
    QCOMPARE(tuvel::test::snapshot(*b.db), before);
}

void TestBooks::addStoresTheSimplifiedNote()
{
    SecondBooks b;
    BookAdjustment a = SecondBooks::make(QDate(2025, 6, 30), QStringLiteral("601"), QStringLiteral("241"), 123456,
                                         QStringLiteral("  Разлика   в\tамортизацията "));
    // A caller can't choose these two: the correction is stored as an ordinary one under an id of
    // its own. If the kind were taken over, an entry made by hand would pass for a closing row,
    // which can't be reversed and is left out of the result.
    a.kind = QStringLiteral("closing");
    a.id = 99;
    const OpResult r = b.service().add(a);
    QVERIFY2(r.ok(), qPrintable(r.error));
    const auto stored = b.service().adjustment(r.id);
    QVERIFY(stored);
    // Spaces at both ends are gone, and the runs of spaces and the tab inside have become single
    // spaces. The record in the log below carries the same cleaned text.
    QCOMPARE(stored->note, QStringLiteral("Разлика в амортизацията"));
    QCOMPARE(stored->kind, QStringLiteral("adjust"));
    QCOMPARE(stored->amount.cents, 123456);
    QCOMPARE(stored->createdBy, QStringLiteral("Мария"));
    // 123456 cents are written as 1 234,56, with a no-break space between the thousands; an
    // ordinary space in the expected text would not match.
    QCOMPARE(b.lastRecord().action,
             QStringLiteral("Корекция във втората книга: Дт 601 / Кт 241 · 1\u00a0234,56 · Разлика в амортизацията"));
    QCOMPARE(b.lastRecord().entity, QStringLiteral("book_adjustment"));
    QCOMPARE(b.lastRecord().entityId, r.id);
}

// A reversal is a new correction with the two accounts swapped and the same positive amount and
// date. The two rows point at each other, which is how a second reversal, and the reversal of a
// reversal, are recognised and refused.
void TestBooks::reversals()
{
    SecondBooks b;
    const qint64 id = b.added(QDate(2025, 3, 1), QStringLiteral("601"), QStringLiteral("241"), 500);
    const OpResult back = b.service().reverse(id);
    QVERIFY2(back.ok(), qPrintable(back.error));
    const auto reversal = b.service().adjustment(back.id);
    QCOMPARE(reversal->debit, QStringLiteral("241"));
    QCOMPARE(reversal->credit, QStringLiteral("601"));
    QCOMPARE(reversal->amount.cents, 500);
    QCOMPARE(reversal->date, QDate(2025, 3, 1));
    QCOMPARE(reversal->note, QStringLiteral("Сторно: Разлика в амортизацията"));
    QCOMPARE(reversal->reverses, id);
    QCOMPARE(b.service().adjustment(id)->reversedBy, back.id);
    QCOMPARE(b.service().reverse(id).error, QStringLiteral("Корекцията вече е сторнирана."));
    QCOMPARE(b.service().reverse(back.id).error,
             QStringLiteral("Това е сторно на друга корекция; въведете корекцията отново, ако е нужна."));
    QCOMPARE(b.service().reverse(4242).error, QStringLiteral("Няма такава корекция."));

    // Added before 2024 is marked closed, because add() refuses a date in a closed year; the test
    // needs an old correction whose year closed later.
    const qint64 old = b.added(QDate(2024, 3, 1), QStringLiteral("241"), QStringLiteral("123"), 700);
    b.db->exec(QStringLiteral("INSERT INTO book_years (year, closed_on) VALUES (2024, '2025-02-01')"));
    QCOMPARE(b.service().reverse(old).error,
             QStringLiteral("2024 г. е приключена във втората книга. Въведете корекцията в следващата година."));
    // Put in by SQL, as add() stores whatever it gets as an ordinary correction. The row is the
    // newest, so the highest id is its own. It is dated in 2025, which isn't closed, so the
    // refusal comes from its kind and not from the year.
    b.db->exec(QStringLiteral("INSERT INTO book_adjustments (doc_date, debit_code, credit_code, amount_cents, kind) "
                              "VALUES ('2025-12-31', '123', '601', 10, 'closing')"));
    const qint64 closing = b.db->scalar(QStringLiteral("SELECT MAX(id) FROM book_adjustments")).toLongLong();
    QCOMPARE(b.service().reverse(closing).error, QStringLiteral("Записът за приключване не се сторнира."));
}

void TestBooks::closingWritesRowsPerAccount()
{
    SecondBooks b;
    b.added(QDate(2025, 4, 1), QStringLiteral("601"), QStringLiteral("241"), 10000);
    b.added(QDate(2025, 5, 1), QStringLiteral("241"), QStringLiteral("701"), 3000);
    b.added(QDate(2025, 6, 1), QStringLiteral("601"), QStringLiteral("701"), 5000);
    // The main book's year has to be closed first, or closeYear() would refuse.
    b.closeMainYear(2025);
    const OpResult r = b.service().closeYear(2025);
    QVERIFY2(r.ok(), qPrintable(r.error));
    // 601: 10000 + 5000 of debit; 701: 3000 + 5000 of credit.
    QCOMPARE(r.id, 2);
    // 601 has a debit balance of 15000 and is credited against 123; 701 has a credit balance of
    // 8000 and is debited. Both end at zero, and 123 keeps the loss of 7000.
    QCOMPARE(b.closingRows(),
             (QStringList{QStringLiteral("2025-12-31 123/601 15000 Приключване на корекциите по сметка 601"),
                          QStringLiteral("2025-12-31 701/123 8000 Приключване на корекциите по сметка 701")}));
    QVERIFY(b.service().yearClosed(2025));
    QCOMPARE(b.lastRecord().action, QStringLiteral("Приключена 2025 г. във втората книга (2 записа)"));
    QCOMPARE(b.service().closeYear(2025).error, QStringLiteral("2025 г. вече е приключена във втората книга."));
}

void TestBooks::closingObstacles()
{
    SecondBooks b;
    b.added(QDate(2024, 8, 1), QStringLiteral("601"), QStringLiteral("241"), 100);
    // Two obstacles hold at once, as 2024 is also open in the second book because of its
    // correction. The one about the main book is reported first.
    QCOMPARE(b.service().closeYear(2025).error, QStringLiteral("Първо приключете 2025 г. в основната книга."));
    b.closeMainYear(2025);
    QCOMPARE(b.service().closeYear(2025).error, QStringLiteral("Първо приключете 2024 г. във втората книга."));
    // 2025 is not closed either but has no corrections, so it isn't in the list; it would not hold
    // up the closing of 2026.
    QCOMPARE(b.service().openYearsBefore(2026), (QList<int>{2024}));

    // 2024 closes; a year without income or expense corrections closes with no rows.
    b.closeMainYear(2024);
    QCOMPARE(b.service().closeYear(2024).id, 1);
    const OpResult empty = b.service().closeYear(2025);
    QVERIFY2(empty.ok(), qPrintable(empty.error));
    // No rows were needed, yet the year counts as closed. Success is told by ok(), and an id of 0
    // here is not a failure.
    QCOMPARE(empty.id, 0);
    QVERIFY(b.service().yearClosed(2025));

    b.keep(QStringLiteral("0"));
    QCOMPARE(b.service().closingObstacle(2026), QStringLiteral("Втората книга не се води."));
    b.keep(QStringLiteral("1"));
    // 2026 isn't closed in the main book, so that obstacle would apply as well; the missing right
    // is reported before it.
    b.auditor();
    QCOMPARE(b.service(QStringLiteral("maria")).closeYear(2026).error,
             b.refusal(QStringLiteral("maria"), QStringLiteral("fs.close")));
}

// The result comes as a pair: the main book's own, 20000 − 7000 = 13000, and what the corrections
// add to it, 400 − 1500 = −1100.
void TestBooks::resultLeavesClosingsOut()
{
    SecondBooks b;
    // Main book: 702 credit 20000, 602 debit 7000; its closing document does not count.
    b.document(QDate(2025, 2, 1), {LedgerBooks::line(QStringLiteral("411"), QStringLiteral("702"), 20000)});
    b.document(QDate(2025, 2, 2), {LedgerBooks::line(QStringLiteral("602"), QStringLiteral("401"), 7000)});
    b.added(QDate(2025, 4, 1), QStringLiteral("601"), QStringLiteral("241"), 1500);
    b.added(QDate(2025, 5, 1), QStringLiteral("241"), QStringLiteral("701"), 400);
    const auto before = b.service().result(Year2025);
    QCOMPARE(before.first.cents, 13000);
    QCOMPARE(before.second.cents, -1100);
    // Both books are closed and the same figures are expected again. Counted in, the main closing
    // would take 100 off the income and give 12900, and the closing rows of the second book would
    // bring its −1100 to 0.
    b.closeMainYear(2025);
    QVERIFY(b.service().closeYear(2025).ok());
    const auto after = b.service().result(Year2025);
    QCOMPARE(after.first.cents, 13000);
    QCOMPARE(after.second.cents, -1100);
}

void TestBooks::trialBalanceAddsCorrections()
{
    SecondBooks b;
    b.account(QStringLiteral("101"), QStringLiteral("passive"), QStringLiteral("1"));
    // Opening balances are signed: debit above zero, credit below. These two cancel out, so the
    // main book starts balanced.
    b.opening(QStringLiteral("241"), 2025, 0, 50000);
    b.opening(QStringLiteral("101"), 2025, 0, -50000);
    b.document(QDate(2025, 2, 1), {LedgerBooks::line(QStringLiteral("411"), QStringLiteral("702"), 20000)});
    b.added(QDate(2024, 11, 1), QStringLiteral("241"), QStringLiteral("123"), 900); // earlier year counts
    b.added(QDate(2025, 4, 1), QStringLiteral("601"), QStringLiteral("241"), 1500);
    b.added(QDate(2025, 7, 1), QStringLiteral("601"), QStringLiteral("241"), 99999); // after the end
    const QList<BookRow> rows = b.service().trialBalance({QDate(2025, 1, 1), QDate(2025, 6, 30)});
    QStringList got;
    Money second;
    for (const BookRow &r : rows) {
        got << QStringLiteral("%1 %2 %3 %4").arg(r.code).arg(r.main.cents).arg(r.debit.cents).arg(r.credit.cents);
        // The balance of an account in the second book is the main one plus the corrections' debit
        // less their credit; for 241 that is 50000 + 900 − 1500 = 49400. Over all accounts the sum
        // must be 0, since a correction debits and credits the same amount.
        second += r.main + r.debit - r.credit;
    }
    // The rows come ordered by code. 123 and 601 have nothing in the main book and are listed for
    // their corrections alone, and the 99999 of July is missing because the range ends in June.
    QCOMPARE(got, (QStringList{QStringLiteral("101 -50000 0 0"), QStringLiteral("123 0 0 900"),
                               QStringLiteral("241 50000 900 1500"), QStringLiteral("411 20000 0 0"),
                               QStringLiteral("601 0 1500 0"), QStringLiteral("702 -20000 0 0")}));
    QCOMPARE(second.cents, 0);
    QCOMPARE(rows.at(2).name, QStringLiteral("Сметка 241"));
}

// Both ranges must give the same figures. In the March one the cost of February and the correction
// of January lie before its start, so the current result has to be counted from the beginning of
// the year and not from the range.
void TestBooks::earlierCorrectionsOfResults_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::newRow("the year") << QDate(2027, 1, 1) << QDate(2027, 12, 31);
    QTest::newRow("march, january's correction before it") << QDate(2027, 3, 1) << QDate(2027, 3, 31);
}

// The main book: a sale of 1 000,00 in 2026 closed into 123 and carried into 2027, a cost of 200,00 on 10.02.2027.
// The second book: 2026's correction 601/241 300,00, its 2026 not closed, and 601/241 50,00 on 15.01.2027. The
// second book's balance sheet of 2027 shows this year's loss of 250,00 as the current result and last year's
// correction inside the earlier years' result: 1 000,00 − 300,00 = 700,00 on 05510.
void TestBooks::earlierCorrectionsOfResults()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    SecondBooks b;
    b.document(QDate(2026, 5, 1), {LedgerBooks::line(QStringLiteral("411"), QStringLiteral("702"), 100000)});
    b.document(QDate(2026, 12, 31), {LedgerBooks::line(QStringLiteral("702"), QStringLiteral("123"), 100000)}, 0,
               true, QStringLiteral("ПС"));
    // The balances carried into 2027 are entered by hand: the receivable of 1 000,00 and, as a
    // credit, the result of 2026 on 123. The correction of 2026 is not in them; the second book
    // has to bring it in itself.
    b.opening(QStringLiteral("411"), 2027, 0, 100000);
    b.opening(QStringLiteral("123"), 2027, 0, -100000);
    b.document(QDate(2027, 2, 10), {LedgerBooks::line(QStringLiteral("602"), QStringLiteral("401"), 20000)});
    b.added(QDate(2026, 11, 1), QStringLiteral("601"), QStringLiteral("241"), 30000);
    b.added(QDate(2027, 1, 15), QStringLiteral("601"), QStringLiteral("241"), 5000);
    const FormStatement bs = StatementForms{*b.db, QString(), true}.balanceSheet({from, to});
    // The cost of 200,00 and this year's correction of 50,00. Were last year's 300,00 counted here
    // too, the loss would be 550,00.
    QCOMPARE(bs.amount(QStringLiteral("05600")).cents, qint64(-25000));
    QCOMPARE(bs.amount(QStringLiteral("05510")).cents, qint64(70000));
    QCOMPARE(bs.amount(QStringLiteral("05520")).cents, qint64(0));
    // 70000 − 25000 = 45000: last year's correction lowers the total once, through the earlier
    // years' result.
    QCOMPARE(bs.amount(QStringLiteral("05000")).cents, qint64(45000));
}

QTEST_GUILESS_MAIN(TestBooks)
#include "tst_books.moc"
