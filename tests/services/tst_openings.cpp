/*
 * Tests the opening balances service end to end on a real books database: typed, added, moved,
 * removed and imported balances. The tests build their own books, call the service, then check the
 * returned error text, the rows and, for many writes, the audit log. Amounts are signed cents,
 * debit positive and credit negative, and partner 0 means no partner. Refusal tests compare the
 * state before and after the call, so the state must be read once the setup is finished and just
 * before the call under test. Functions ending in _data supply the rows that the test of the same
 * name fetches.
 */
#include "bookfixture.h"
#include "ledgerfixture.h"

#include "core/access.h"
#include "core/periods.h"
#include "services/documents.h"
#include "services/openings.h"

using namespace tuvel;
using tuvel::test::Books;
using tuvel::test::workbookText;
using Cell = tuvel::XlsxWriter::Cell;

namespace {

// Expected word for word from each blocked call on 2025, so typed changes, removal and import must
// all report the freeze with the same text.
const QString YearFrozen2025 = QStringLiteral("В 2025 г. има приключени периоди; началните салда не могат да се променят.");

// Sections, groups 40 and 41, the postable 401, 411 and 4111, the result accounts 601 and 701.
struct Openings : Books {
    // These ids are set in the constructor. Until then they are 0, which the service calls below
    // use for "no partner".
    qint64 alfa = 0;
    qint64 beta = 0;

    Openings()
    {
        // The base chart comes first, since the accounts below are added to it. 411 and 4111 are
        // separate postable accounts, both given 41, although one code is a prefix of the other.
        smallChart();
        account(QStringLiteral("401"), QStringLiteral("passive"), QStringLiteral("40"), QStringLiteral("Доставчици"));
        account(QStringLiteral("411"), QStringLiteral("active_passive"), QStringLiteral("41"), QStringLiteral("Клиенти"));
        account(QStringLiteral("4111"), QStringLiteral("active"), QStringLiteral("41"), QStringLiteral("Клиенти в страната"));
        account(QStringLiteral("601"), QStringLiteral("expense"), QStringLiteral("60"));
        account(QStringLiteral("701"), QStringLiteral("income"), QStringLiteral("70"));
        // The name and the number are both used by the import tests to find the same partner.
        alfa = partner(QStringLiteral("Алфа ООД"), QStringLiteral("175074752"));
        beta = partner(QStringLiteral("Бета ЕООД"), QStringLiteral("831826092"));
    }

    // A new service over the same database at each call. Tests that need another user's rights
    // build their own instead.
    OpeningBalanceService service() const { return OpeningBalanceService{d(), tuvel::access::System}; }
    // Counts in the table itself, not through balances(), so a fault in the listing cannot hide a
    // row that was left behind or lost.
    int rows(int year) const
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM opening_balances WHERE fiscal_year = ?"), {year});
    }
};

// Takes cents, not euros: eur(100000) is 1 000,00 and eur(-25000) is 250,00 on the credit side.
Money eur(qint64 cents)
{
    return Money{cents};
}

} // namespace

// Qt Test runs each private slot as a test and pairs it with its _data slot by name, so the two
// must be renamed together. No books are shared between slots, so their order carries no state.
class TestOpenings : public QObject {
    Q_OBJECT

private slots:
    void setReplacesAndLists();
    void setRefuses_data();
    void setRefuses();
    void frozenByClosedMonth();
    void removeGoesThroughSet();
    void moveIsOneWrite_data();
    void moveIsOneWrite();
    void addRefusesATakenRow();
    void differenceSign();
    void refusesWithoutRight();

    void importsGoodFile();
    void importReadsEveryTextForm();
    void importRefusesBadLine_data();
    void importRefusesBadLine();
    void importStorageFailureChangesNothing_data();
    void importStorageFailureChangesNothing();
    void requiredPartner_data();
    void requiredPartner();

    void cashOpeningHeldToPayments_data();
    void cashOpeningHeldToPayments();
};

// A second set for the same year, account and partner overwrites the first: 100000 and then -25000
// leave one row of -25000, not a sum of 75000. The log shows the sign as a side, Дт or Кт, with
// the amount unsigned.
void TestOpenings::setReplacesAndLists()
{
    Openings b;
    const OpeningBalanceService s = b.service();
    QVERIFY(s.set(2025, QStringLiteral("4111"), 0, eur(100000)).ok());
    QCOMPARE(b.lastAction(), QStringLiteral("Начално салдо 2025 г. по сметка 4111: 1\u00A0000,00 Дт"));
    QVERIFY(s.set(2025, QStringLiteral("4111"), 0, eur(-25000)).ok());
    QCOMPARE(b.lastAction(), QStringLiteral("Начално салдо 2025 г. по сметка 4111: 250,00 Кт"));
    QCOMPARE(b.rows(2025), 1);
    // No year or account in the query: it relies on this being the single row in the table so far.
    QCOMPARE(b.count(QStringLiteral("SELECT amount_cents FROM opening_balances")), -25000);

    // Stored in the reverse of the expected order, so the list has to sort: by account, then the
    // row without a partner, then Алфа before Бета. The 2024 row must not appear, which leaves
    // three rows for 411 and one for 4111.
    QVERIFY(s.set(2025, QStringLiteral("411"), b.beta, eur(300)).ok());
    QVERIFY(s.set(2025, QStringLiteral("411"), b.alfa, eur(200)).ok());
    QVERIFY(s.set(2025, QStringLiteral("411"), 0, eur(100)).ok());
    QVERIFY(s.set(2024, QStringLiteral("411"), 0, eur(999)).ok());
    const QList<OpeningBalance> list = s.balances(2025);
    QCOMPARE(list.size(), 4);
    QCOMPARE(list.at(0).account, QStringLiteral("411"));
    QCOMPARE(list.at(0).partnerId, 0);
    QCOMPARE(list.at(0).partnerName, QString());
    QCOMPARE(list.at(0).accountName, QStringLiteral("Клиенти"));
    QCOMPARE(list.at(1).partnerName, QStringLiteral("Алфа ООД"));
    QCOMPARE(list.at(1).partnerId, b.alfa);
    QCOMPARE(list.at(1).amount, eur(200));
    QCOMPARE(list.at(2).partnerName, QStringLiteral("Бета ЕООД"));
    QCOMPARE(list.at(3).account, QStringLiteral("4111"));
    QVERIFY(list.at(3).id > 0);

    // A zero amount deletes, and is audited even when there was nothing to delete.
    const int audits = b.audits();
    QVERIFY(s.set(2025, QStringLiteral("411"), b.alfa, Money{}).ok());
    QVERIFY(s.set(2025, QStringLiteral("401"), 0, Money{}).ok());
    // One record for Алфа's row, which existed, and one for 401, which had none.
    QCOMPARE(b.audits(), audits + 2);
    QCOMPARE(b.lastAction(), QStringLiteral("Начално салдо 2025 г. по сметка 401: изтрито"));
    // Four rows less Алфа's. The zero for 401 must not be stored as a row of its own.
    QCOMPARE(b.rows(2025), 3);
    QCOMPARE(b.rows(2024), 1);
}

// The first four codes fail as accounts, 601 and 701 exist but fail by their type, and the last
// row has a good account with a partner id that does not exist.
void TestOpenings::setRefuses_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<qint64>("partner");
    QTest::addColumn<QString>("error");
    QTest::newRow("section") << "7" << qint64(0) << "Няма активна аналитична сметка 7.";
    QTest::newRow("group") << "41" << qint64(0) << "Няма активна аналитична сметка 41.";
    QTest::newRow("missing") << "499" << qint64(0) << "Няма активна аналитична сметка 499.";
    // The code is not trimmed before the lookup, and the message quotes it as given, hence the two
    // spaces before 411.
    QTest::newRow("untrimmed code") << " 411" << qint64(0) << "Няма активна аналитична сметка  411.";
    QTest::newRow("expense") << "601" << qint64(0) << "Сметките за разходи и приходи нямат начално салдо.";
    QTest::newRow("income") << "701" << qint64(0) << "Сметките за разходи и приходи нямат начално салдо.";
    QTest::newRow("unknown partner") << "411" << qint64(9999) << "Няма такъв контрагент.";
}

// The books start without openings, so a count of 0 proves nothing was written. A refused call
// must not be audited either.
void TestOpenings::setRefuses()
{
    QFETCH(QString, account);
    QFETCH(qint64, partner);
    QFETCH(QString, error);
    Openings b;
    const int audits = b.audits();
    const OpResult r = b.service().set(2025, account, partner, eur(100));
    QCOMPARE(r.error, error);
    QCOMPARE(b.rows(2025), 0);
    QCOMPARE(b.audits(), audits);
}

// One closed month is enough to freeze the openings of its whole year, while the years on both
// sides stay open.
void TestOpenings::frozenByClosedMonth()
{
    Openings b;
    const OpeningBalanceService s = b.service();
    QVERIFY(s.set(2025, QStringLiteral("411"), 0, eur(100)).ok());
    QVERIFY(!s.locked(2025));
    QCOMPARE(s.checkYear(2025), QString());
    // Taken while the year is open, so that the later removal names a row that exists and can fail
    // only because of the freeze.
    const qint64 row = s.balances(2025).at(0).id;

    const OpResult closed = PeriodService(b.d(), tuvel::access::System).close(2025, 1);
    QVERIFY2(closed.ok(), qPrintable(closed.error));
    QVERIFY(s.locked(2025));
    QVERIFY(!s.locked(2024));
    QCOMPARE(s.checkYear(2025), YearFrozen2025);
    QCOMPARE(s.set(2025, QStringLiteral("411"), 0, eur(500)).error, YearFrozen2025);
    QCOMPARE(s.remove(row).error, YearFrozen2025);
    QCOMPARE(s.importCsv(2025, QStringLiteral("411;;1,00;\n"), false).error, YearFrozen2025);
    // This text would fail as a file too. Getting the year's message shows that the year is
    // checked before the text is read.
    QCOMPARE(s.importCsv(2025, QStringLiteral("this is not read"), false).error, YearFrozen2025);
    QCOMPARE(s.balances(2025).at(0).amount, eur(100));

    // Closing January 2025 freezes neither the year before nor the year after.
    QVERIFY(s.set(2024, QStringLiteral("411"), 0, eur(1)).ok());
    QVERIFY(s.set(2026, QStringLiteral("411"), 0, eur(1)).ok());
}

// Removal takes a row id but follows the rules of a zero amount: the log gets the same "изтрито"
// text, and the account must still be active.
void TestOpenings::removeGoesThroughSet()
{
    Openings b;
    const OpeningBalanceService s = b.service();
    QVERIFY(s.set(2025, QStringLiteral("411"), b.alfa, eur(100)).ok());
    QVERIFY(s.set(2025, QStringLiteral("4111"), 0, eur(100)).ok());
    // A copy of both rows, 411 first and 4111 second. Its ids remain usable after the first row is
    // deleted.
    const QList<OpeningBalance> list = s.balances(2025);

    QCOMPARE(s.remove(424242).error, QStringLiteral("Записът не съществува."));
    QVERIFY(s.remove(list.at(0).id).ok());
    QCOMPARE(b.lastAction(), QStringLiteral("Начално салдо 2025 г. по сметка 411: изтрито"));
    QCOMPARE(b.rows(2025), 1);

    // The row of an account deactivated afterwards stays.
    b.db->exec(QStringLiteral("UPDATE accounts SET active = 0 WHERE code = '4111'"));
    QCOMPARE(s.remove(list.at(1).id).error, QStringLiteral("Няма активна аналитична сметка 4111."));
    QCOMPARE(b.rows(2025), 1);
}

// The columns give where Бета's row should go and what the whole year must look like afterwards.
// Refused moves expect the starting state again.
void TestOpenings::moveIsOneWrite_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("partner"); // "A" Алфа, "B" Бета, "" none, else an id
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("after"); // account|partner|cents, by account and partner
    // The three starting rows, which balance: -130000 + 100000 + 30000 = 0. A partner of 0 stands
    // for none; the letters are replaced by real ids in the test.
    const QString before = QStringLiteral("401|0|-130000;411|A|100000;411|B|30000");
    QTest::newRow("onto Алфа") << "411" << "A" << qint64(30000)
                               << "Сметка 411 вече има начално салдо за „Алфа ООД“. Редактирайте него." << before;
    QTest::newRow("onto 401 without partner") << "401" << "" << qint64(30000)
                                              << "Сметка 401 вече има начално салдо без контрагент. Редактирайте него."
                                              << before;
    QTest::newRow("unknown partner") << "411" << "9999" << qint64(30000) << "Няма такъв контрагент." << before;
    // 100000000000000 cents is 1 000 000 000 000,00, over the limit of 99 999 999 999,99. The
    // target itself is free, so the amount alone causes the refusal.
    QTest::newRow("past the bound") << "4111" << "" << qint64(100000000000000)
                                    << "Сумата 1\u00A0000\u00A0000\u00A0000\u00A0000,00 EUR е твърде голяма: най-много "
                                       "99\u00A0999\u00A0999\u00A0999,99 EUR."
                                    << before;
    QTest::newRow("to 4111") << "4111" << "" << qint64(30000) << ""
                             << "401|0|-130000;411|A|100000;4111|0|30000";
    // 411 without a partner is a different row from 411 with Алфа, so it is free and sorts before
    // hers.
    QTest::newRow("to 411 without partner, 250,00") << "411" << "" << qint64(25000) << ""
                                                    << "401|0|-130000;411|0|25000;411|A|100000";
    // The target is the row being moved. It must not count as taken, or changing just the amount
    // would be impossible.
    QTest::newRow("same row, 250,00") << "411" << "B" << qint64(25000) << ""
                                      << "401|0|-130000;411|A|100000;411|B|25000";
}

// Бета's row given another account, partner or amount: the old row and the new one in one write, never half of it,
// and never over a balance that stands.
void TestOpenings::moveIsOneWrite()
{
    QFETCH(QString, account);
    QFETCH(QString, partner);
    QFETCH(qint64, amount);
    QFETCH(QString, error);
    QFETCH(QString, after);
    Openings b;
    const OpeningBalanceService s = b.service();
    QVERIFY(s.set(2025, QStringLiteral("411"), b.alfa, eur(100000)).ok());
    QVERIFY(s.set(2025, QStringLiteral("411"), b.beta, eur(30000)).ok());
    QVERIFY(s.set(2025, QStringLiteral("401"), 0, eur(-130000)).ok());
    // Found by partner rather than by position, so the test does not depend on the order of the
    // list.
    qint64 betaRow = 0;
    for (const OpeningBalance &row : s.balances(2025)) {
        if (row.partnerId == b.beta)
            betaRow = row.id;
    }
    // An empty text converts to 0, which is "no partner", and "9999" to an id that does not exist.
    const qint64 partnerId = partner == QLatin1String("A") ? b.alfa
                             : partner == QLatin1String("B") ? b.beta
                                                              : partner.toLongLong();
    const int audits = b.audits();
    QCOMPARE(s.move(betaRow, account, partnerId, eur(amount)).error, error);
    // Done here because the ids exist only once the books are built, after the data rows were
    // made.
    after.replace(QStringLiteral("|A|"), QStringLiteral("|%1|").arg(b.alfa))
        .replace(QStringLiteral("|B|"), QStringLiteral("|%1|").arg(b.beta));
    QCOMPARE(openingsState(b.d(), 2025), after);
    if (!error.isEmpty())
        QCOMPARE(b.audits(), audits);
    // Repeated with every target, bad ones included: with the unknown partner or the excessive
    // amount the answer is still the missing row, so the row is looked up before the target is
    // judged.
    QCOMPARE(s.move(424242, account, partnerId, eur(amount)).error, QStringLiteral("Записът не съществува."));
}

// A new row for Алфа's 411, which has 1 000,00, would replace it: refused, as a move onto it is. One for another
// partner is added beside it.
void TestOpenings::addRefusesATakenRow()
{
    Openings b;
    const OpeningBalanceService s = b.service();
    QVERIFY(s.set(2025, QStringLiteral("411"), b.alfa, eur(100000)).ok());
    const int audits = b.audits();
    QCOMPARE(s.add(2025, QStringLiteral("411"), b.alfa, eur(50000)).error,
             QStringLiteral("Сметка 411 вече има начално салдо за „Алфа ООД“. Редактирайте него."));
    // The refused add leaves no audit record. With set, the same arguments would have overwritten
    // the 1 000,00.
    QCOMPARE(b.audits(), audits);
    QCOMPARE(openingsState(b.d(), 2025), QStringLiteral("411|%1|100000").arg(b.alfa));
    QCOMPARE(s.add(2025, QStringLiteral("411"), b.beta, eur(50000)).error, QString());
    QCOMPARE(openingsState(b.d(), 2025), QStringLiteral("411|%1|100000;411|%2|50000").arg(b.alfa).arg(b.beta));
}

// The difference is the plain sum of the signed amounts, so a positive result means too much
// debit: 1000 - 400 = 600, then 1000 - 1500 = -500, and 500 more on 4111 brings it to zero. A year
// without rows also gives zero.
void TestOpenings::differenceSign()
{
    Openings b;
    const OpeningBalanceService s = b.service();
    QCOMPARE(s.difference(2025), Money{});
    QVERIFY(s.set(2025, QStringLiteral("411"), 0, eur(1000)).ok());
    QVERIFY(s.set(2025, QStringLiteral("401"), 0, eur(-400)).ok());
    QCOMPARE(s.difference(2025), eur(600));
    QVERIFY(s.set(2025, QStringLiteral("401"), 0, eur(-1500)).ok());
    QCOMPARE(s.difference(2025), eur(-500));
    QVERIFY(s.set(2025, QStringLiteral("4111"), 0, eur(500)).ok());
    QCOMPARE(s.difference(2025), Money{});
}

void TestOpenings::refusesWithoutRight()
{
    Openings b;
    // Stored with system rights, so the limited user has an existing row to try to change and
    // remove.
    QVERIFY(b.service().set(2025, QStringLiteral("411"), 0, eur(100)).ok());
    const OpeningBalanceService s{b.d(), b.auditor()};
    // Only the start of the text is fixed here. The other calls must return exactly what
    // checkYear() returned, whatever follows that start.
    const QString refusal = s.checkYear(2025);
    QVERIFY(refusal.startsWith(QStringLiteral("Нямате право за това действие")));
    QCOMPARE(s.set(2025, QStringLiteral("411"), 0, eur(5)).error, refusal);
    // Reading is allowed without the right: balances() still returns the row whose removal is
    // refused.
    QCOMPARE(s.remove(s.balances(2025).at(0).id).error, refusal);
    QCOMPARE(s.importCsv(2025, QStringLiteral("411;;1;\n"), false).error, refusal);
    QCOMPARE(s.balances(2025).at(0).amount, eur(100));
}

// An import replaces all openings of its year and adds up lines with the same account and partner
// before storing them.
void TestOpenings::importsGoodFile()
{
    Openings b;
    const OpeningBalanceService s = b.service();
    QVERIFY(s.set(2025, QStringLiteral("401"), 0, eur(-777)).ok()); // not in the file: goes
    QVERIFY(s.set(2024, QStringLiteral("401"), 0, eur(-777)).ok()); // another year: stays
    const int audits = b.audits();

    // Алфа, found once by name in lower case and once by number, gets 10000 - 3000 = 7000. 4111
    // gets 123456 - 56 = 123400, with a comma in one amount and a point in the other. Бета comes
    // to 0 and gets no row.
    const QString text = QStringLiteral(
        "Начални салда 2025\n"
        "сметка;контрагент;дебит;кредит\n"
        "411;алфа оод;100,00;\n"
        "411;175074752;;30,00\n"
        "4111;;1 234,56;\n"
        "\n"
        "411;Бета ЕООД;50,00;50,00\n"
        "4111;;;0.56\n");
    const OpResult r = s.importCsv(2025, text, false);
    QCOMPARE(r.error, QString());
    // On success the id holds the number of lines read, not a row id. The title, the header and
    // the blank line are not counted, but Бета's line is, though it stores nothing.
    QCOMPARE(r.id, 5);
    // One record for the whole import, not one per line or per stored row.
    QCOMPARE(b.audits(), audits + 1);
    QCOMPARE(b.lastAction(), QStringLiteral("Импортирани начални салда за 2025 г. (5 реда)"));
    const QList<OpeningBalance> list = s.balances(2025);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).account, QStringLiteral("411"));
    QCOMPARE(list.at(0).partnerId, b.alfa);
    QCOMPARE(list.at(0).amount, eur(7000));
    QCOMPARE(list.at(1).account, QStringLiteral("4111"));
    QCOMPARE(list.at(1).amount, eur(123400));
    QCOMPARE(b.rows(2024), 1);

    // Leva: converted line by line at 1.95583 before lines are added together.
    const OpResult leva = s.importCsv(2025, QStringLiteral("411;;1,00;\n411;;1,00;\n4111;;1 955,83;\n"), true);
    QCOMPARE(leva.error, QString());
    QCOMPARE(leva.id, 3);
    QCOMPARE(b.lastAction(), QStringLiteral("Импортирани начални салда за 2025 г. (3 реда), суми от лева по 1,95583"));
    const QList<OpeningBalance> converted = s.balances(2025);
    // 1,00 / 1.95583 is about 0,511, so each line gives 51 cents and the two together 102. The 1
    // 955,83 on the other account is exactly 1 000,00.
    QCOMPARE(converted.at(0).amount, eur(102));
    QCOMPARE(converted.at(1).amount, eur(100000));
}

void TestOpenings::importReadsEveryTextForm()
{
    // The same two balances in each form, with and without a header, a byte order mark, CRLF
    // endings, tabs or quotes. In the workbook the account 401 is a number and must still match
    // the code 401.
    const QStringList forms = {
        QStringLiteral("411;Алфа ООД;1000,50;\n401;;;200\n"),
        // The empty credit left off the end of the line.
        QStringLiteral("411;Алфа ООД;1000,50\n401;;;200\n"),
        QStringLiteral("\uFEFFсметка;контрагент;дебит;кредит\r\n411;Алфа ООД;1000,50;\r\n401;;;200\r\n"),
        QStringLiteral("411\tАлфа ООД\t1000,50\t\n401\t\t\t200\n"),
        // As a spreadsheet writes it: quoted texts, and an amount quoted for its separator-like comma.
        QStringLiteral("\"411\";\"Алфа ООД\";\"1 000,50\";\"\"\n\"401\";\"\";\"\";\"200,00\"\n"),
        // A workbook's first sheet: amounts as numbers or texts; the empty credit of the first line is not stored.
        workbookText({{Cell{QStringLiteral("сметка")}, Cell{QStringLiteral("контрагент")}, Cell{QStringLiteral("дебит")},
                       Cell{QStringLiteral("кредит")}},
                      {Cell{QStringLiteral("411")}, Cell{QStringLiteral("Алфа ООД")}, Cell{1000.5, false, true}},
                      {Cell{401.0}, Cell{}, Cell{}, Cell{QStringLiteral("200,00")}}}),
        // Lines ending at CR alone were read as one line, which gave one wrong balance.
        QStringLiteral("сметка;контрагент;дебит;кредит\r411;Алфа ООД;1000,50;\r401;;;200\r"),
    };
    // New books for each form, so rows left by an earlier one cannot make a later one pass. 401
    // sorts before 411, so the credit of 200,00 comes first although its line is second.
    for (const QString &text : forms) {
        Openings b;
        const OpeningBalanceService s = b.service();
        const OpResult r = s.importCsv(2025, text, false);
        QCOMPARE(r.error, QString());
        QCOMPARE(r.id, 2);
        const QList<OpeningBalance> list = s.balances(2025);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).amount, eur(-20000));
        QCOMPARE(list.at(1).amount, eur(100050));
        QCOMPARE(list.at(1).partnerId, b.alfa);
    }
}

void TestOpenings::importRefusesBadLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    // A header is skipped only before the first balance line. After that its first field is read
    // as an account code and refused.
    QTest::newRow("header after data") << "411;;1;\nсметка;контрагент;дебит;кредит\n"
                                       << "Ред 2: сметка сметка не може да има начално салдо.";
    // Blank lines are skipped but still counted, so the message gives the line as an editor
    // numbers it: 4, not 3.
    QTest::newRow("total line") << "411;;1;\n4111;;2;\n\nОбщо;;3;\n" << "Ред 4: сметка Общо не може да има начално салдо.";
    // Separators alone do not make a blank line. The account is empty, which leaves two spaces in
    // the message.
    QTest::newRow("empty fields") << ";;;\n" << "Ред 1: сметка  не може да има начално салдо.";
    QTest::newRow("group") << "41;;1;\n" << "Ред 1: сметка 41 не може да има начално салдо.";
    QTest::newRow("expense") << "601;;1;\n" << "Ред 1: сметка 601 не може да има начално салдо.";
    QTest::newRow("unknown partner") << "411;Гама АД;1;\n" << "Ред 1: няма контрагент „Гама АД“ (име или ЕИК).";
    QTest::newRow("negative debit") << "411;;-1;\n" << "Ред 1: невалидна сума.";
    // The sign here is the typographic minus, not the hyphen of the row above. Both are refused,
    // since the side is given by the column.
    QTest::newRow("negative credit") << "411;;;−1\n" << "Ред 1: невалидна сума.";
    // The middle character is the letter O, which must not be dropped or read as a zero.
    QTest::newRow("not an amount") << "411;;1O0;\n" << "Ред 1: невалидна сума.";
    // Neither rounded to cents nor read as one thousand and five.
    QTest::newRow("three decimals") << "411;;1,005;\n" << "Ред 1: невалидна сума.";
    QTest::newRow("no lines") << "сметка;контрагент;дебит;кредит\n\n" << "Файлът няма редове с начални салда.";
    QTest::newRow("empty") << "" << "Файлът няма редове с начални салда.";
    // The length is passed because the bytes begin with a NUL, where a plain C string would end.
    QTest::newRow("binary") << QString::fromUtf8(QByteArray("\x00\x01\x02\xff", 4))
                            << "Файлът не е текст в UTF-8. Запишете таблицата като CSV (UTF-8) и опитайте отново.";
    // The first two lines are good, yet nothing of them may be stored.
    QTest::newRow("later line bad") << "411;;1;\n4111;;2;\n401;;;x\n" << "Ред 3: невалидна сума.";
    // Past the bound of money: a line, and the sum of two lines of one account.
    const QString bound = QStringLiteral(" EUR е твърде голяма: най-много 99\u00A0999\u00A0999\u00A0999,99 EUR.");
    QTest::newRow("amount past the bound") << "411;;92233720368547749;\n411;;92233720368547749;\n"
                                           << "Ред 1: Сумата 92\u00A0233\u00A0720\u00A0368\u00A0547\u00A0749,00" + bound;
    // Each line is under the limit of 99 999 999 999,99. The total of 120 000 000 000,00 is not,
    // and is reported at the line that passes it.
    QTest::newRow("sum past the bound") << "411;;60000000000;\n411;;60000000000;\n"
                                        << "Ред 2: Сумата 120\u00A0000\u00A0000\u00A0000,00" + bound;
}

void TestOpenings::importRefusesBadLine()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    Openings b;
    const OpeningBalanceService s = b.service();
    // None of the texts holds this balance in a form that could be stored, so an import that
    // cleared the year before checking its lines would lose it.
    QVERIFY(s.set(2025, QStringLiteral("401"), 0, eur(-777)).ok());
    const int audits = b.audits();
    const OpResult r = s.importCsv(2025, text, false);
    QCOMPARE(r.error, error);
    QCOMPARE(r.id, 0);
    QCOMPARE(b.rows(2025), 1);
    QCOMPARE(s.balances(2025).at(0).amount, eur(-777));
    QCOMPARE(b.audits(), audits);
}

void TestOpenings::importStorageFailureChangesNothing_data()
{
    test::storageFailureModes();
}

void TestOpenings::importStorageFailureChangesNothing()
{
    QFETCH(QString, mode);
    Openings b;
    const OpeningBalanceService s = b.service();
    QVERIFY(s.set(2025, QStringLiteral("401"), 0, eur(-777)).ok());
    // The old rows are gone and the new ones written when the audit record fails.
    test::failOn(*b.db, mode, QStringLiteral("INSERT ON audit_log"));
    // Taken after the failure is set up, so that anything the setup leaves in the database is in
    // both snapshots.
    const QString before = test::snapshot(*b.db);
    const OpResult r = s.importCsv(2025, QStringLiteral("411;Алфа ООД;100;\n4111;;;100\n"), false);
    QCOMPARE(r.error, QStringLiteral("Диск пълен"));
    QCOMPARE(r.id, 0);
    QCOMPARE(test::snapshot(*b.db), before);
    QCOMPARE(b.db->depth, 0);
}

// An account whose partner is required takes no balance without one, typed or imported; a kept but optional partner
// does not ask for one.
void TestOpenings::requiredPartner_data()
{
    QTest::addColumn<int>("required");
    QTest::addColumn<QString>("partner");
    QTest::addColumn<QString>("error"); // of the form; the import's names its line
    QTest::newRow("required, with partner") << 1 << "Алфа ООД" << "";
    QTest::newRow("required, without partner") << 1 << "" << "Сметка 411 се води по контрагенти; посочете контрагент.";
    QTest::newRow("optional, without partner") << 0 << "" << "";
}

// Goes through import, set and add on the same rule, then through deletion, which the rule must
// not block.
void TestOpenings::requiredPartner()
{
    QFETCH(int, required);
    QFETCH(QString, partner);
    QFETCH(QString, error);
    Openings b;
    b.db->exec(QStringLiteral("INSERT INTO account_features (account_code, feature, required) VALUES ('411', 'partner', ?)"),
               {required});
    const OpeningBalanceService s = b.service();
    // The same 7,77 credit is in the file below, so 401 stays at one row whether the import
    // succeeds or is refused.
    QVERIFY(s.set(2026, QStringLiteral("401"), 0, eur(-777)).ok());
    const qint64 partnerId = partner.isEmpty() ? 0 : b.alfa;
    const QString before = test::snapshot(*b.db);

    // 12 000,00 EUR on the debit of 411 is 1 200 000 cents, with the partner's id or none.
    const OpResult imported = s.importCsv(2026, QStringLiteral("401;;;7,77\n411;%1;12000,00;\n").arg(partner), false);
    // COALESCE turns a missing partner into 0, so one query serves both the row with Алфа and the
    // row without a partner.
    if (error.isEmpty()) {
        QCOMPARE(imported.error, QString());
        QCOMPARE(b.count(QStringLiteral("SELECT amount_cents FROM opening_balances WHERE fiscal_year = 2026 "
                                        "AND account_code = '411' AND COALESCE(partner_id, 0) = ?"),
                         {partnerId}),
                 1200000);
    } else {
        QCOMPARE(imported.error, QStringLiteral("Ред 2: сметка 411 се води по контрагенти; посочете контрагент."));
        QCOMPARE(test::snapshot(*b.db), before);
    }

    // Clears what the import stored, or the add below would be refused as a taken row. It must
    // succeed even without the required partner, since a zero amount only deletes.
    QVERIFY(s.set(2026, QStringLiteral("411"), partnerId, Money{}).ok());
    const QString cleared = test::snapshot(*b.db);
    QCOMPARE(s.add(2026, QStringLiteral("411"), partnerId, eur(1200000)).error, error);
    if (!error.isEmpty()) {
        QCOMPARE(s.set(2026, QStringLiteral("411"), partnerId, eur(-500)).error, error);
        QCOMPARE(test::snapshot(*b.db), cleared);
        // A balance stored so before stays deletable.
        b.db->exec(QStringLiteral("INSERT INTO opening_balances (account_code, fiscal_year, amount_cents) "
                                  "VALUES ('411', 2026, 500)"));
        QVERIFY(s.set(2026, QStringLiteral("411"), 0, Money{}).ok());
        // The one row left is that of 401.
        QCOMPARE(b.rows(2026), 1);
    }
}

// The first word of the change selects the call made by the test, and the number at its end the
// new amount. Moving the balance away counts as an opening of 0,00 for the register, as deleting
// it does.
void TestOpenings::cashOpeningHeldToPayments_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("error");
    QTest::addColumn<qint64>("opening"); // of 501 for 2026 afterwards

    // The register opens 2026 with 1 000,00 and pays 800,00 on 15.01: lowered to 300,00 it would hold −500,00 from
    // that day, deleted −800,00; 800,00 leaves it at 0,00.
    const QString shortOf = QStringLiteral("Каса няма достатъчна наличност към 15.01.2026: с начално салдо %1 EUR "
                                           "наличността би била %2 EUR.");
    QTest::newRow("lowered below what was paid") << "set 300" << shortOf.arg("300,00", "−500,00") << qint64(100000);
    QTest::newRow("deleted") << "remove" << shortOf.arg("0,00", "−800,00") << qint64(100000);
    QTest::newRow("moved to another account") << "move" << shortOf.arg("0,00", "−800,00") << qint64(100000);
    QTest::newRow("lowered to what was paid") << "set 800" << "" << qint64(80000);
    // The total is still 1 000,00, but 700,00 of it now lies on 503. The check is on the
    // register's own account, not on the year's total.
    QTest::newRow("imported lower") << "import" << shortOf.arg("300,00", "−500,00") << qint64(100000);
    QTest::newRow("imported as it was") << "import same" << "" << qint64(100000);
    QTest::newRow("control off") << "off, set 300" << "" << qint64(30000);
}

void TestOpenings::cashOpeningHeldToPayments()
{
    QFETCH(QString, change);
    QFETCH(QString, error);
    QFETCH(qint64, opening);
    tuvel::test::LedgerBooks b;
    // This ties account 501 to a cash register. The refusal names it by its name, Каса, not by the
    // account code.
    b.db->exec(QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code, is_default) VALUES "
                              "('bank', 'Банка', '503', 1), ('cash', 'Каса', '501', 1)"));
    const OpeningBalanceService openings{b.d(), access::System};
    // Must come before the payment, which would otherwise take 800,00 out of an empty register.
    QCOMPARE(openings.set(2026, QStringLiteral("501"), 0, Money{100000}).error, QString());
    DocumentInput payment;
    payment.typeCode = QStringLiteral("РКО");
    payment.date = QDate(2026, 1, 15);
    payment.partnerLabel = QStringLiteral("Каса");
    payment.basis = QStringLiteral("Касова операция");
    const EntryLine out = tuvel::test::LedgerBooks::line(QStringLiteral("602"), QStringLiteral("501"), 80000);
    const OpResult paid = DocumentService(b.d(), access::System, PostingAccounts{}).saveLines(payment, {out}, true);
    QCOMPARE(paid.error, QString());
    // Switched off only after the payment is stored, so the change of the opening is the one step
    // that runs without the control.
    if (change.startsWith(QLatin1String("off")))
        b.db->exec(QStringLiteral("UPDATE settings SET value = '0' WHERE key = 'cash.block_negative'"));
    // The table holds a single row at this point, so no filter is needed to find the one to remove
    // or move.
    const qint64 row = b.db->scalar(QStringLiteral("SELECT rowid FROM opening_balances")).toLongLong();
    const int audits = b.audits();

    // Changes that match no earlier branch end in set: both texts ending in 300 give 30000, "set
    // 800" gives 80000.
    OpResult r;
    if (change == QLatin1String("remove"))
        r = openings.remove(row);
    else if (change == QLatin1String("move"))
        r = openings.move(row, QStringLiteral("503"), 0, Money{100000});
    else if (change.startsWith(QLatin1String("import")))
        r = openings.importCsv(2026,
                               change.endsWith(QLatin1String("same")) ? QStringLiteral("501;;1000,00;\n")
                                                                      : QStringLiteral("501;;300,00;\n503;;700,00;\n"),
                               false);
    else
        r = openings.set(2026, QStringLiteral("501"), 0, Money{change.endsWith(QLatin1String("300")) ? 30000 : 80000});
    QCOMPARE(r.error, error);
    // COALESCE gives 0 rather than null if 501 has no row left, so a balance wrongly deleted or
    // moved shows up as 0 against the expected amount.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM opening_balances WHERE "
                                         "fiscal_year = 2026 AND account_code = '501'"))
                 .toLongLong(),
             opening);
    // Exactly one row must remain: a refused move or import may not leave its new row on 503
    // behind.
    if (!error.isEmpty()) {
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM opening_balances")).toLongLong(), 1);
        QCOMPARE(b.audits(), audits);
    }
}

// Runs the tests without a GUI. The moc file is included below because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestOpenings)
#include "tst_openings.moc"
