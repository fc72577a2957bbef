// Ledger queries against a small hand-computed journal.

#include "core/document.h"
#include "core/ledger.h"

#include "testsupport.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

// Checks what Ledger answers for openings, movements, turnovers, balances, trial balances and
// account lines against amounts worked out by hand. The journal is written once, by
// initTestCase(), which hands lists of these lines to TestLedger::document(); the tests after it
// just read the data, mainly through a Ledger built on the shared connection. Amounts are in
// cents, and openings and balances are signed: debit positive, credit negative. Since one journal
// feeds all the expectations, a line changed or added there shifts the expected numbers of several
// tests at once.
struct Line {
    const char *debit;
    const char *credit;
    qint64 cents;
    const char *note;
    int lineNo;
};

// Takes yyyy-MM-dd. A mistyped date gives an invalid QDate and no error here, so the mistake shows
// up later as a failed comparison.
QDate d(const char *iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

} // namespace

// Qt Test calls initTestCase() before the other slots and runs turnover(), balance() and
// trialBalance() once per row of the _data slot named after them. No slot changes the journal
// after initTestCase(), so the tests do not depend on their order.
class TestLedger : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void openings();
    void movementsAndPeriodTurnover();
    void turnover_data();
    void turnover();
    void balance_data();
    void balance();
    void trialBalance_data();
    void trialBalance();
    void accountLines();
    void emptyAccount();

private:
    // The type and the notes are read as UTF-8 and may be Cyrillic; kind, number, date and account
    // codes are read as Latin-1 and have to stay within it. A null number and a stornoOf of 0 are
    // stored as NULL. Returns the new document's id, which a later storno needs.
    qint64 document(const char *type, const char *kind, const char *number, const char *date,
                    const QList<Line> &lines, bool posted = true, qint64 stornoOf = 0);

    TempCompany company_;
    // Borrowed from company_, which owns the connection; null until initTestCase() has run.
    Database *db_ = nullptr;
};

qint64 TestLedger::document(const char *type, const char *kind, const char *number, const char *date,
                            const QList<Line> &lines, bool posted, qint64 stornoOf)
{
    db_->exec(QStringLiteral("INSERT INTO documents (type_code, kind, number, doc_date, storno_of) "
                             "VALUES (?, ?, ?, ?, ?)"),
              {QString::fromUtf8(type), QString::fromLatin1(kind),
               number ? QVariant(QString::fromLatin1(number)) : QVariant(),
               QString::fromLatin1(date), stornoOf > 0 ? QVariant(stornoOf) : QVariant()});
    // Has to be read before the entries go in: last_insert_rowid() gives the latest insert on the
    // connection, which would then be an entry and not the document.
    const qint64 id = db_->scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
    // The rows go in as the list has them, with the line number taken from lineNo, so a test can
    // make insertion order and line order differ.
    for (const Line &l : lines)
        db_->exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, "
                                 "amount_cents, note) VALUES (?, ?, ?, ?, ?, ?)"),
                  {id, l.lineNo, QString::fromLatin1(l.debit), QString::fromLatin1(l.credit), l.cents,
                   QString::fromUtf8(l.note)});
    // Posting comes last, once the lines are in. With posted = false the row keeps the status the
    // insert gave it, and the tests expect such a document to count nowhere.
    if (posted)
        db_->exec(QStringLiteral("UPDATE documents SET status = 'posted' WHERE id = ?"), {id});
    return id;
}

void TestLedger::initTestCase()
{
    db_ = company_.db.get();
    // Code, parent, name, kind. Parents stand before their children, so a parent_code names a row
    // that is already there. 602 gets neither opening nor entries, which is what emptyAccount()
    // relies on.
    const QList<QStringList> accounts{
        {"4", "", "Разчети", "group"},        {"41", "4", "Клиенти", "group"},
        {"411", "41", "Клиенти", "active"},   {"4111", "411", "Клиенти в страната", "active"},
        {"401", "4", "Доставчици", "passive"}, {"4532", "4", "ДДС за продажбите", "passive"},
        {"5", "", "Финансови средства", "group"}, {"503", "5", "Разплащателна сметка", "active"},
        {"6", "", "Разходи", "group"},        {"602", "6", "Външни услуги", "expense"},
        {"7", "", "Приходи", "group"},        {"702", "7", "Приходи от продажби на стоки", "income"},
    };
    // An empty parent is stored as NULL, not as an empty code.
    for (const QStringList &a : accounts)
        db_->exec(QStringLiteral("INSERT INTO accounts (code, parent_code, name, kind) VALUES (?, ?, ?, ?)"),
                  {a[0], a[1].isEmpty() ? QVariant() : QVariant(a[1]), a[2], a[3]});
    // A new company file already has some document types, ФА among them; OR IGNORE leaves such
    // rows as they are and adds the rest.
    for (const char *type : {"ФА", "БИ", "МО", "СТ"})
        db_->exec(QStringLiteral("INSERT OR IGNORE INTO doc_types (code, name, kind, journal, numbering) "
                                 "VALUES (?, ?, 'order', 'Общ', 'auto')"),
                  {QString::fromUtf8(type), QString::fromUtf8(type)});
    db_->exec(QStringLiteral("INSERT INTO partners (id, name) VALUES (1, 'Алфа ООД'), (2, 'Бета ЕООД')"));

    // Opening balances: 411 per partner, 503 and 401 without; one unbalanced row on 4111.
    db_->exec(QStringLiteral("INSERT INTO opening_balances (account_code, fiscal_year, partner_id, amount_cents) VALUES "
                             "('411', 2025, 1, 10000), ('411', 2025, 2, 5000), ('503', 2025, NULL, 20000), "
                             "('401', 2025, 1, -35000), ('4111', 2025, NULL, 700), ('411', 2024, 1, 99999)"));

    // Lines of 411 in 2025: debit 10000 + 2000 + 3000 + 4000 − 4000, credit 7000 + 1000.
    document("ФА", "sell", "0000000001", "2025-01-01",
             {{"411", "4532", 2000, "ДДС 20 %", 2}, {"411", "702", 10000, "Продажба", 1}});
    document("БИ", "bank", "5", "2025-01-15", {{"503", "411", 7000, "Плащане", 1}});
    // The draft, with no number. Its 50000 is larger than the year's whole turnover, so any query
    // that counted it would miss its expected value by far.
    document("МО", "order", nullptr, "2025-02-01", {{"411", "702", 50000, "Чернова", 1}}, false);
    document("ФА", "sell", "0000000002", "2025-03-14", {{"411", "702", 3000, "", 1}});
    // The id is kept because the storno below refers to it.
    const qint64 third = document("ФА", "sell", "0000000003", "2025-03-15", {{"411", "702", 4000, "", 1}});
    // The storno repeats the accounts on the same sides with a negative amount, so it lowers the
    // debit of 411 (4000 − 4000 = 0) and adds nothing to its credit.
    document("СТ", "storno", "0000000003", "2025-03-31", {{"411", "702", -4000, "Сторно: ", 1}}, true, third);
    document("БИ", "bank", "6", "2025-12-31", {{"503", "411", 1000, "", 1}});
    // This line and the next lie just outside 2025, on 2 January 2026 and 31 December 2024, to
    // catch a query that lets a neighbouring year in.
    document("ФА", "sell", "0000000004", "2026-01-02", {{"411", "702", 800, "", 1}});
    document("ФА", "sell", "0000000009", "2024-12-31", {{"411", "702", 123, "", 1}});
}

void TestLedger::openings()
{
    const Ledger ledger(*db_);
    // The opening adds up the partners: 10000 + 5000.
    QCOMPARE(ledger.yearOpening(QStringLiteral("411"), 2025).cents, qint64(15000));
    QCOMPARE(ledger.yearOpening(QStringLiteral("503"), 2025).cents, qint64(20000));
    QCOMPARE(ledger.yearOpening(QStringLiteral("401"), 2025).cents, qint64(-35000));
    // A heading does not gather its sub-accounts: 411 and 4111 have openings, 41 still gives 0.
    QCOMPARE(ledger.yearOpening(QStringLiteral("41"), 2025).cents, qint64(0));
    QCOMPARE(ledger.yearOpening(QStringLiteral("411"), 2024).cents, qint64(99999));
    // Without opening rows a year starts from 0; the 2025 closing of 22000 is not carried over.
    QCOMPARE(ledger.yearOpening(QStringLiteral("411"), 2026).cents, qint64(0));
    // The sum of all openings of the year, 0 when debit and credit agree: 15000 + 20000 − 35000 +
    // 700 = 700, left by the row on 4111. A year with no rows gives 0 as well.
    QCOMPARE(ledger.openingDifference(2025).cents, qint64(700));
    QCOMPARE(ledger.openingDifference(2024).cents, qint64(99999));
    QCOMPARE(ledger.openingDifference(2030).cents, qint64(0));
}

void TestLedger::movementsAndPeriodTurnover()
{
    const Ledger ledger(*db_);
    const QString a411 = QStringLiteral("411");
    // Debit side: 12000 + 3000 + 4000 − 4000 = 15000. Credit side below: 7000 + 1000 = 8000.
    QCOMPARE(ledger.movement(a411, d("2025-01-01"), d("2025-12-31"), true).cents, qint64(15000));
    QCOMPARE(ledger.movement(a411, d("2025-01-01"), d("2025-12-31"), false).cents, qint64(8000));
    QCOMPARE(ledger.movement(QStringLiteral("503"), d("2025-01-01"), d("2025-12-31"), true).cents, qint64(8000));
    QCOMPARE(ledger.movement(QStringLiteral("503"), d("2025-01-01"), d("2025-12-31"), false).cents, qint64(0));
    QCOMPARE(ledger.movement(QStringLiteral("41"), d("2025-01-01"), d("2025-12-31"), true).cents, qint64(0));
    // Both ends of the range are included.
    QCOMPARE(ledger.movement(a411, d("2025-01-01"), d("2025-01-01"), true).cents, qint64(12000));
    QCOMPARE(ledger.movement(a411, d("2025-12-31"), d("2025-12-31"), false).cents, qint64(1000));

    // An entry counts once, not once per side: 15000 debited to 411 plus 8000 debited to 503.
    QCOMPARE(ledger.periodTurnover(d("2025-01-01"), d("2025-12-31")).cents, qint64(23000));
    QCOMPARE(ledger.periodTurnover(d("2025-01-15"), d("2025-01-15")).cents, qint64(7000));
    QCOMPARE(ledger.periodTurnover(d("2025-02-01"), d("2025-02-28")).cents, qint64(0)); // the draft only
    // Adds 800 from 2026 and 123 from 2024 to the 23000.
    QCOMPARE(ledger.periodTurnover(d("2024-01-01"), d("2026-12-31")).cents, qint64(23923));
}

void TestLedger::turnover_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<qint64>("opening");
    QTest::addColumn<qint64>("debit");
    QTest::addColumn<qint64>("credit");

    // The opening is the balance before the first day. From 1 January that is the year's opening
    // alone, so the sales of 1 January fall in the debit.
    QTest::newRow("from 1 January") << "411" << d("2025-01-01") << d("2025-03-31") << qint64(15000) << qint64(15000) << qint64(7000);
    // The opening takes in what came before 15 March: 15000 + 12000 − 7000 + 3000 = 23000. In the
    // range itself the sale and its storno cancel out to a debit of 0.
    QTest::newRow("from 15 March") << "411" << d("2025-03-15") << d("2025-03-31") << qint64(23000) << qint64(0) << qint64(0);
    QTest::newRow("one day") << "411" << d("2025-03-14") << d("2025-03-14") << qint64(20000) << qint64(3000) << qint64(0);
    // The opening belongs to the year of the first day, while the movements run on into January:
    // 1000 credit from 31 December and 800 debit from 2 January.
    QTest::newRow("across the year end") << "411" << d("2025-12-01") << d("2026-01-31") << qint64(23000) << qint64(800) << qint64(1000);
    QTest::newRow("next year") << "411" << d("2026-01-01") << d("2026-12-31") << qint64(0) << qint64(800) << qint64(0);
    // An income account opens on the credit side, so negative. The storno lowers the credit: 3000
    // + 4000 − 4000 = 3000.
    QTest::newRow("income account") << "702" << d("2025-02-01") << d("2025-12-31") << qint64(-10000) << qint64(0) << qint64(3000);
    QTest::newRow("sub-account") << "4111" << d("2025-06-01") << d("2025-06-30") << qint64(700) << qint64(0) << qint64(0);
    QTest::newRow("group heading") << "41" << d("2025-06-01") << d("2025-06-30") << qint64(0) << qint64(0) << qint64(0);
    // A reversed range is no error: the opening is still that of the first day, and no movement
    // falls inside.
    QTest::newRow("range ending before it starts") << "411" << d("2025-03-15") << d("2025-03-01") << qint64(23000) << qint64(0) << qint64(0);
}

void TestLedger::turnover()
{
    QFETCH(QString, account);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(qint64, opening);
    QFETCH(qint64, debit);
    QFETCH(qint64, credit);
    const AccountTurnover t = Ledger(*db_).turnover(account, from, to);
    QCOMPARE(t.opening.cents, opening);
    QCOMPARE(t.debit.cents, debit);
    QCOMPARE(t.credit.cents, credit);
}

void TestLedger::balance_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<qint64>("balance");

    // The day itself is included: 15000 + 12000 = 27000.
    QTest::newRow("1 January") << "411" << d("2025-01-01") << qint64(27000);
    QTest::newRow("after the payment") << "411" << d("2025-01-15") << qint64(20000);
    QTest::newRow("draft ignored") << "411" << d("2025-02-28") << qint64(20000);
    QTest::newRow("after the storno") << "411" << d("2025-03-31") << qint64(23000);
    QTest::newRow("year end") << "411" << d("2025-12-31") << qint64(22000);
    // Balances start afresh with the year of the date: 0 + 800, with nothing left of 2025.
    QTest::newRow("next year") << "411" << d("2026-01-31") << qint64(800);
    QTest::newRow("bank") << "503" << d("2025-12-31") << qint64(28000);
    QTest::newRow("supplier") << "401" << d("2025-06-30") << qint64(-35000);
    QTest::newRow("income") << "702" << d("2025-12-31") << qint64(-13000);
}

void TestLedger::balance()
{
    QFETCH(QString, account);
    QFETCH(QDate, date);
    QFETCH(qint64, balance);
    // value() gives 0 for an account missing from the closings, the same as the balance of an
    // account without entries.
    QCOMPARE(Ledger(*db_).balance(account, date).cents, balance);
    // The closings of the whole chart give the same balance, from any day of the year up to the date.
    QCOMPARE(Ledger(*db_).closings(QDate(date.year(), 1, 1), date).value(account), balance);
    QCOMPARE(Ledger(*db_).closings(date, date).value(account), balance);
}

void TestLedger::trialBalance_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("accounts");

    // The accounts with an opening or a posted entry in 2025, in text order. The list stays the
    // same for a single day because an account with nothing but an opening at that date still
    // appears, such as 4532 on 14 March. Headings and 602 stay out.
    const QStringList year{"401", "411", "4111", "4532", "503", "702"};
    QTest::newRow("the year") << d("2025-01-01") << d("2025-12-31") << year;
    QTest::newRow("from 15 March") << d("2025-03-15") << d("2025-06-30") << year;
    QTest::newRow("one day") << d("2025-03-14") << d("2025-03-14") << year;
    QTest::newRow("across the year end") << d("2025-12-01") << d("2026-01-31") << year;
    QTest::newRow("range ending before it starts") << d("2025-03-15") << d("2025-03-01") << year;
    // 2026 has no openings and one posted sale, which touches these two accounts.
    QTest::newRow("next year") << d("2026-01-01") << d("2026-12-31") << QStringList{"411", "702"};
    QTest::newRow("a year without books") << d("2030-01-01") << d("2030-12-31") << QStringList{};
}

void TestLedger::trialBalance()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, accounts);
    const Ledger ledger(*db_);
    const QMap<QString, AccountTurnover> all = ledger.turnovers(from, to);
    QCOMPARE(all.keys(), accounts);
    const QHash<QString, qint64> closings = ledger.closings(from, to);
    QStringList closed = closings.keys();
    // A QHash has no order of its own, while the keys of the QMap above come sorted.
    closed.sort();
    QCOMPARE(closed, accounts);
    // Each account as its own turnover gives it.
    QSqlQuery codes = db_->exec(QStringLiteral("SELECT code FROM accounts ORDER BY code"));
    // Runs through the whole chart, including accounts absent from both results; for those the
    // default value has to agree with what turnover() gives for the account alone.
    while (codes.next()) {
        const QString account = codes.value(0).toString();
        const AccountTurnover one = ledger.turnover(account, from, to);
        const AccountTurnover fromAll = all.value(account);
        QCOMPARE(fromAll.opening.cents, one.opening.cents);
        QCOMPARE(fromAll.debit.cents, one.debit.cents);
        QCOMPARE(fromAll.credit.cents, one.credit.cents);
        QCOMPARE(closings.value(account), one.closing().cents);
    }
}

void TestLedger::accountLines()
{
    const Ledger ledger(*db_);
    const QList<LedgerLine> lines = ledger.lines(QStringLiteral("411"), d("2025-01-01"), d("2025-01-31"));
    QCOMPARE(lines.size(), 3);
    // The reference is the type and the number without its leading zeros: 0000000001 becomes 1.
    QCOMPARE(lines[0].reference, QStringLiteral("ФА 1"));
    QCOMPARE(lines[0].date, d("2025-01-01"));
    QVERIFY(lines[0].isDebit);
    QCOMPARE(lines[0].otherAccount, QStringLiteral("702"));
    QCOMPARE(lines[0].amount.cents, qint64(10000));
    QCOMPARE(lines[0].note, QStringLiteral("Продажба"));
    QCOMPARE(lines[1].otherAccount, QStringLiteral("4532")); // line 2 of the same document
    QCOMPARE(lines[1].documentId, lines[0].documentId);
    QCOMPARE(lines[2].reference, QStringLiteral("БИ 5"));
    QVERIFY(!lines[2].isDebit);
    QCOMPARE(lines[2].otherAccount, QStringLiteral("503"));
    QCOMPARE(lines[2].amount.cents, qint64(7000));

    // The same journal line from the other side.
    const QList<LedgerLine> income = ledger.lines(QStringLiteral("702"), d("2025-01-01"), d("2025-12-31"));
    QStringList seen;
    for (const LedgerLine &l : income) {
        QVERIFY(!l.isDebit);
        QCOMPARE(l.otherAccount, QStringLiteral("411"));
        // The two texts go into one arg() call, so neither is searched for placeholders
        // afterwards.
        seen << QStringLiteral("%1 %2 %3").arg(l.reference, isoDate(l.date)).arg(l.amount.cents);
    }
    // By date, with 702 seen from the credit side; the storno keeps its negative amount and stays
    // a credit line.
    QCOMPARE(seen, (QStringList{QStringLiteral("ФА 1 2025-01-01 10000"), QStringLiteral("ФА 2 2025-03-14 3000"),
                                QStringLiteral("ФА 3 2025-03-15 4000"), QStringLiteral("СТ 3 2025-03-31 -4000")}));

    QVERIFY(ledger.lines(QStringLiteral("41"), d("2025-01-01"), d("2025-12-31")).isEmpty());
    QVERIFY(ledger.lines(QStringLiteral("411"), d("2025-02-01"), d("2025-02-28")).isEmpty()); // the draft
}

void TestLedger::emptyAccount()
{
    const Ledger ledger(*db_);
    const AccountTurnover t = ledger.turnover(QStringLiteral("602"), d("2025-03-15"), d("2025-12-31"));
    QCOMPARE(t.opening.cents, qint64(0));
    QCOMPARE(t.debit.cents, qint64(0));
    QCOMPARE(t.credit.cents, qint64(0));
    QCOMPARE(ledger.balance(QStringLiteral("602"), d("2025-12-31")).cents, qint64(0));
    QVERIFY(ledger.lines(QStringLiteral("602"), d("2025-01-01"), d("2025-12-31")).isEmpty());
}

QTEST_GUILESS_MAIN(TestLedger)
#include "tst_ledger.moc"
