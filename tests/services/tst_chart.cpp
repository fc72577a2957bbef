/*
 * Exercises saving, importing and checking accounts against a database built by the Books fixture,
 * and the decoding of table files, which needs no database. A test first puts rows in place with
 * b.account or plain SQL, which goes around the chart rules, then calls ChartService and reads the
 * result back with SQL. Refusals are compared by their exact message, and mostly also by showing
 * that nothing was stored. Functions ending in _data supply rows that Qt Test feeds one at a time
 * to the function of the same name without the suffix. No test relies on rows left by another,
 * because those that use a database create their own Books.
 */
#include "bookfixture.h"

#include "core/access.h"
#include "core/zip.h"
#include "services/analytics.h"
#include "services/chart.h"
#include "services/tabletext.h"

using namespace tuvel;
using tuvel::test::Books;
using tuvel::test::workbookText;
using Cell = tuvel::XlsxWriter::Cell;

namespace {

// Shared by the save tests and the import tests; the importer puts the line number and the code in
// front of this same text, so a change of wording shows up in both.
const QString CodeMessage = QStringLiteral("Номерът на сметката е от 1 до 12 цифри и не започва с 0.");

// Builds an active account with a fixed name. Leaving parent empty asks save to look for the
// parent itself; a test that needs another name or an inactive account edits the result or fills
// AccountInput directly.
AccountInput input(const QString &code, const QString &kind, const QString &parent = {},
                   const QString &analytics = {})
{
    return AccountInput{code, QStringLiteral("Сметка"), kind, parent, analytics, true};
}

// COALESCE turns a NULL parent into the visible text <null>. Without it a stored NULL and a stored
// empty string would both come back as an empty QString and compare equal.
QString parentOf(const Books &b, const QString &code)
{
    return b.db->scalar(QStringLiteral("SELECT COALESCE(parent_code, '<null>') FROM accounts WHERE code = ?"), {code})
        .toString();
}

} // namespace

// Qt Test finds the tests through the private slots, so a new test has to be declared there or it
// does not run. A _data slot is not a test itself; it runs before its partner to fill the table.
class TestChart : public QObject {
    Q_OBJECT

private slots:
    void refusesBadInput_data();
    void refusesBadInput();
    void findsParent_data();
    void findsParent();
    void checksSections();
    void changeRules();
    void seedsFeatures();
    void auditsOnlySuccess();
    void refusalInsideCallerTransaction();
    void refusesWithoutRight();

    void importsGoodFile();
    void importReadsEveryTextForm();
    void importKeepsStoredValues();
    void importIsAllOrNothing();
    void importStorageFailureChangesNothing_data();
    void importStorageFailureChangesNothing();
    void importRefusesEmptyOrForeignFiles_data();
    void importRefusesEmptyOrForeignFiles();
    void readsTableFiles_data();
    void readsTableFiles();
};

// The flag isNew states what the caller expects to find. With true the code must be unused, so 41
// from the small chart is refused; with false it must exist, so 4999 is refused.
void TestChart::refusesBadInput_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<QString>("error");

    QTest::newRow("zero") << "0" << "group" << true << CodeMessage;
    QTest::newRow("leading zero") << "012" << "active" << true << CodeMessage;
    QTest::newRow("letter") << "4a" << "active" << true << CodeMessage;
    // One digit over the limit; checksSections saves a code of exactly twelve digits.
    QTest::newRow("thirteen digits") << "4111111111111" << "active" << true << CodeMessage;
    // U+0661 is a digit by Unicode, so a check with QChar::isDigit would let it through. The row
    // holds the code rule to the digits 0 to 9.
    QTest::newRow("arabic-indic digit") << QStringLiteral("4\u0661") << "active" << true << CodeMessage;
    // save takes the kind only in its stored spelling. Capitals and Bulgarian names are understood
    // by importCsv, which has to translate them before saving.
    QTest::newRow("kind in capitals") << "4111" << "Active" << true << "Изберете вид на сметката.";
    QTest::newRow("kind as Bulgarian name") << "4111" << "група" << true << "Изберете вид на сметката.";
    QTest::newRow("existing") << "41" << "group" << true << "Сметка 41 вече съществува.";
    QTest::newRow("missing") << "4999" << "active" << false << "Няма сметка 4999.";
}

void TestChart::refusesBadInput()
{
    QFETCH(QString, code);
    QFETCH(QString, kind);
    QFETCH(bool, isNew);
    QFETCH(QString, error);
    Books b;
    b.smallChart();
    const int before = b.count(QStringLiteral("SELECT COUNT(*) FROM accounts"));
    const ChartService chart{b.d(), tuvel::access::System};
    QCOMPARE(chart.save(input(code, kind), isNew).error, error);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM accounts")), before);

    // Code and kind are valid here, so the name is what gets refused: three spaces count as no
    // name at all.
    AccountInput noName = input(QStringLiteral("4111"), QStringLiteral("active"));
    noName.name = QStringLiteral("   ");
    QCOMPARE(chart.save(noName, true).error, QStringLiteral("Въведете наименование на сметката."));
}

// The account being saved is always 4111, and the columns describe what stands above it. An empty
// parent asks for a search from the longest shorter prefix down: 411, then 41, then 4.
void TestChart::findsParent_data()
{
    QTest::addColumn<QString>("kind411"); // empty: no account 411
    QTest::addColumn<bool>("group41");
    QTest::addColumn<bool>("section4");
    QTest::addColumn<QString>("parent"); // given parent, or empty
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("error");

    QTest::newRow("nearest group") << "group" << true << true << "" << "411" << "";
    // 411 exists but is active_passive, so it cannot hold sub-accounts; the search moves on to 41,
    // which is a group.
    QTest::newRow("skips a posting account") << "active_passive" << true << true << "" << "41" << "";
    // Neither 411 nor 41 is a group here, so the search ends at 4.
    QTest::newRow("falls back to the section") << "active_passive" << false << true << "" << "4" << "";
    // When section4 is false, kind411 describes account 4 instead of 411: empty leaves 4 out of
    // the table, and "active" stores it as a posting account. Both cases must give the same
    // message.
    QTest::newRow("section missing") << "" << false << false << ""
                                     << "" << "Сметка 4 трябва да е групова, за да има подсметки.";
    QTest::newRow("section not a group") << "active" << false << false << ""
                                         << "" << "Сметка 4 трябва да е групова, за да има подсметки.";
    // A given parent wins over the search. It has to be a group and a shorter prefix of the code,
    // but not the nearest one: 4 is accepted although the group 411 exists.
    QTest::newRow("given section over nearer group") << "group" << true << true << "4" << "4" << "";
    QTest::newRow("given parent not a prefix") << "group" << true << true << "42"
                                               << "" << "Сметка 4111 не може да е подсметка на 42.";
    // 4111 does begin with 4111, so a plain prefix test would pass; the parent must also be
    // shorter than the code.
    QTest::newRow("given parent is itself") << "group" << true << true << "4111"
                                            << "" << "Сметка 4111 не може да е подсметка на 4111.";
    // A given parent that is not a group is refused. There is no fallback to 41, unlike in the
    // search, which simply skips a posting account.
    QTest::newRow("given parent not a group") << "active" << true << true << "411"
                                              << "" << "Сметка 411 трябва да е групова, за да има подсметки.";
}

void TestChart::findsParent()
{
    QFETCH(QString, kind411);
    QFETCH(bool, group41);
    QFETCH(bool, section4);
    QFETCH(QString, parent);
    QFETCH(QString, expected);
    QFETCH(QString, error);
    Books b;
    // After the next few lines account 4 is a group if section4 is true, a posting account if
    // kind411 is "active", and absent otherwise.
    b.account(QStringLiteral("4"), section4 ? QStringLiteral("group") : QStringLiteral("active"));
    if (!section4)
        b.db->exec(QStringLiteral("DELETE FROM accounts WHERE code = '4'"));
    if (!section4 && kind411 == QLatin1String("active"))
        b.account(QStringLiteral("4"), QStringLiteral("active"));
    b.account(QStringLiteral("41"), group41 ? QStringLiteral("group") : QStringLiteral("active"),
              section4 ? QStringLiteral("4") : QString());
    // 411 hangs under 41 only when 41 is a group, so that the seeded rows themselves form a valid
    // tree.
    if (!kind411.isEmpty() && section4)
        b.account(QStringLiteral("411"), kind411, group41 ? QStringLiteral("41") : QStringLiteral("4"));

    const ChartService chart{b.d(), tuvel::access::System};
    // The spaces around the code are deliberate: the lookups below use "4111", so save has to trim
    // the code before it checks and stores it.
    const OpResult r = chart.save(input(QStringLiteral(" 4111 "), QStringLiteral("active"), parent), true);
    QCOMPARE(r.error, error);
    // The id is 0 after a success as well as after a refusal, so a caller has to look at the error
    // or ok() to tell them apart.
    QCOMPARE(r.id, 0);
    if (error.isEmpty())
        QCOMPARE(parentOf(b, QStringLiteral("4111")), expected);
    else
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE code = '4111'")), 0);
}

// Starts without the small chart, so section 5 can be refused twice and then added, and the later
// codes find their parents among the rows saved here.
void TestChart::checksSections()
{
    Books b;
    const ChartService chart{b.d(), tuvel::access::System};
    QCOMPARE(chart.save(input(QStringLiteral("5"), QStringLiteral("active")), true).error,
             QStringLiteral("Едноцифрените сметки са раздели (групови)."));
    // A one-digit code has no shorter prefix, so naming itself as parent is an error and is not
    // read as "no parent".
    QCOMPARE(chart.save(input(QStringLiteral("5"), QStringLiteral("group"), QStringLiteral("5")), true).error,
             QStringLiteral("Сметка 5 не може да е подсметка на 5."));
    QCOMPARE(chart.save(input(QStringLiteral("5"), QStringLiteral("group")), true).error, QString());
    QCOMPARE(parentOf(b, QStringLiteral("5")), QStringLiteral("<null>"));

    // A two-digit code hangs under its section; twelve digits are the longest code.
    QVERIFY(chart.save(input(QStringLiteral("50"), QStringLiteral("group")), true).ok());
    // The search passes over prefixes that do not exist: from 50123456789 down to 501 there is no
    // account, and 50 is the first one found.
    QVERIFY(chart.save(input(QStringLiteral("501234567890"), QStringLiteral("active")), true).ok());
    QCOMPARE(parentOf(b, QStringLiteral("501234567890")), QStringLiteral("50"));
}

void TestChart::changeRules()
{
    Books b;
    b.smallChart();
    b.account(QStringLiteral("411"), QStringLiteral("active_passive"), QStringLiteral("41"));
    b.account(QStringLiteral("412"), QStringLiteral("active_passive"), QStringLiteral("41"));
    b.account(QStringLiteral("401"), QStringLiteral("passive"), QStringLiteral("40"));
    // 419 is not stored yet, so its sub-account 4191 first goes under 4. The UPDATE below then
    // moves it; plain SQL is needed because save does not change a stored parent. The last
    // argument makes 4191 inactive.
    b.account(QStringLiteral("4191"), QStringLiteral("active"), QStringLiteral("4"), {}, {}, false);
    b.account(QStringLiteral("419"), QStringLiteral("group"), QStringLiteral("41"));
    b.db->exec(QStringLiteral("UPDATE accounts SET parent_code = '419' WHERE code = '4191'"));
    const ChartService chart{b.d(), tuvel::access::System};

    // Movements: a draft line or an opening balance of any year keeps the account from becoming a group.
    QVERIFY(!chart.hasMovements(QStringLiteral("411")));
    // One draft line touches both of its accounts, so 411 and 401 have movements from here on.
    b.draftLine(QStringLiteral("411"), QStringLiteral("401"));
    QVERIFY(chart.hasMovements(QStringLiteral("411")));
    QVERIFY(chart.hasMovements(QStringLiteral("401")));
    QCOMPARE(chart.save(input(QStringLiteral("411"), QStringLiteral("group")), false).error,
             QStringLiteral("Сметка 411 има движения и не може да стане групова."));
    // 412 has no draft line, so this single opening balance is all that can block the change to a
    // group.
    b.db->exec(QStringLiteral("INSERT INTO opening_balances (account_code, fiscal_year, amount_cents) VALUES ('412', 2019, 5)"));
    QCOMPARE(chart.save(input(QStringLiteral("412"), QStringLiteral("group")), false).error,
             QStringLiteral("Сметка 412 има движения и не може да стане групова."));

    // A group with only an inactive sub-account still has sub-accounts.
    QCOMPARE(chart.save(input(QStringLiteral("419"), QStringLiteral("passive")), false).error,
             QStringLiteral("Сметка 419 има подсметки и трябва да остане групова."));

    // A different parent is checked but never stored.
    QCOMPARE(chart.save(input(QStringLiteral("411"), QStringLiteral("passive"), QStringLiteral("42")), false).error,
             QStringLiteral("Сметка 411 не може да е подсметка на 42."));
    // 411 has a draft line, yet its kind goes from active_passive to passive: movements block the
    // step to a group, not this one between posting kinds.
    QVERIFY(chart.save(input(QStringLiteral("411"), QStringLiteral("passive"), QStringLiteral("4")), false).ok());
    QCOMPARE(parentOf(b, QStringLiteral("411")), QStringLiteral("41"));

    // Deactivating an account with postings is allowed.
    AccountInput off{QStringLiteral("411"), QStringLiteral("  Клиенти  "), QStringLiteral("active_passive"), {},
                     QStringLiteral("  по контрагенти "), false};
    QVERIFY(chart.save(off, false).ok());
    QSqlQuery q = b.db->exec(QStringLiteral("SELECT name, kind, analytics, active FROM accounts WHERE code = '411'"));
    QVERIFY(q.next());
    // Name and analytics were passed with spaces around them and are stored trimmed.
    QCOMPARE(q.value(0).toString(), QStringLiteral("Клиенти"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("active_passive"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("по контрагенти"));
    QCOMPARE(q.value(3).toInt(), 0);
    // Changing the analytics seeds nothing.
    const AnalyticsService analytics{b.d(), {}};
    // The same description on a new account would give the feature partner, as seedsFeatures
    // shows.
    QVERIFY(analytics.featuresOf(QStringLiteral("411")).isEmpty());
    // An inactive account still exists for save, but takes nothing new.
    QVERIFY(accountExists(b.d(), QStringLiteral("411"), AccountScope::Any));
    QVERIFY(!accountExists(b.d(), QStringLiteral("411"), AccountScope::Postable));
    // accountExists compares the code as given, while save trims it. A caller that passes on typed
    // text has to trim it first.
    QVERIFY(!accountExists(b.d(), QStringLiteral(" 411"), AccountScope::Any));
    // 41 is a group, and groups hold sub-accounts, not postings.
    QVERIFY(!accountExists(b.d(), QStringLiteral("41"), AccountScope::Postable));
}

// Covers how the free-text description of a new account turns into rows of account_features: which
// texts match, which accounts get none, and what a repeated seeding leaves alone.
void TestChart::seedsFeatures()
{
    Books b;
    b.smallChart();
    const ChartService chart{b.d(), tuvel::access::System};
    const AnalyticsService analytics{b.d(), {}};
    QVERIFY(chart.save(input(QStringLiteral("304"), QStringLiteral("active"), {}, QStringLiteral("по стоки, количествено")), true).ok());
    // The same text that gives 304 two features gives a group none, while the save itself
    // succeeds.
    QVERIFY(chart.save(input(QStringLiteral("30"), QStringLiteral("group"), {}, QStringLiteral("по стоки, количествено")), true).ok());
    QVERIFY(chart.save(input(QStringLiteral("411"), QStringLiteral("active"), {}, QStringLiteral(" по контрагенти ")), true).ok());
    // The capital letter makes the description unknown, so 422 gets no features, and save does not
    // complain. The importer is stricter and refuses a description it does not know. For 411
    // above, the outer spaces do not matter.
    QVERIFY(chart.save(input(QStringLiteral("422"), QStringLiteral("active"), {}, QStringLiteral("По контрагенти")), true).ok());

    const QList<AccountFeature> goods = analytics.accountFeatures(QStringLiteral("304"));
    QCOMPARE(goods.size(), 2);
    QCOMPARE(goods.at(0).feature, QStringLiteral("item"));
    QCOMPARE(goods.at(1).feature, QStringLiteral("quantity"));
    QVERIFY(!goods.at(0).required && !goods.at(1).required);
    QVERIFY(analytics.featuresOf(QStringLiteral("30")).isEmpty());
    QCOMPARE(analytics.featuresOf(QStringLiteral("411")), QSet<QString>{QStringLiteral("partner")});
    QVERIFY(analytics.featuresOf(QStringLiteral("422")).isEmpty());

    // Seeding keeps an existing row and its required flag.
    b.db->exec(QStringLiteral("UPDATE account_features SET required = 1 WHERE account_code = '304' AND feature = 'item'"));
    Transaction tx(b.d());
    // Repeating the description adds nothing, and the second one adds employee without removing
    // item and quantity, which it does not mention. That makes 2 + 1 = 3 features.
    AnalyticsService::seedFromDescription(b.d(), QStringLiteral("304"), QStringLiteral("по стоки, количествено"));
    AnalyticsService::seedFromDescription(b.d(), QStringLiteral("304"), QStringLiteral("по служители"));
    tx.commit();
    const QList<AccountFeature> after = analytics.accountFeatures(QStringLiteral("304"));
    QCOMPARE(after.size(), 3);
    // employee was added last but is listed first, so the list is not in order of insertion. at(1)
    // is therefore item, the row marked as required above.
    QCOMPARE(after.at(0).feature, QStringLiteral("employee"));
    QVERIFY(after.at(1).required);
}

void TestChart::auditsOnlySuccess()
{
    Books b;
    b.smallChart();
    const ChartService chart{b.d(), QStringLiteral("Иван Петров")};
    // Later counts are taken relative to this one, so records written while the fixture was set up
    // do not matter.
    const int before = b.audits();
    QVERIFY(!chart.save(input(QStringLiteral("4a"), QStringLiteral("active")), true).ok());
    // A section cannot become a posting account, so this is a refused change after a refused
    // addition; neither may leave a record.
    QVERIFY(!chart.save(input(QStringLiteral("4"), QStringLiteral("passive")), false).ok());
    QCOMPARE(b.audits(), before);
    AccountInput in{QStringLiteral("411"), QStringLiteral("Клиенти"), QStringLiteral("active"), {}, {}, true};
    QVERIFY(chart.save(in, true).ok());
    QCOMPARE(b.audits(), before + 1);
    QCOMPARE(b.lastAction(), QStringLiteral("Добавена сметка 411 Клиенти"));
    in.active = false;
    QVERIFY(chart.save(in, false).ok());
    QCOMPARE(b.audits(), before + 2);
    QCOMPARE(b.lastAction(), QStringLiteral("Променена сметка 411 Клиенти (неактивна)"));
    // Records without an entity are skipped, so this reads the latest record that has one.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT entity FROM audit_log WHERE entity IS NOT NULL ORDER BY id DESC LIMIT 1")).toString(),
             QStringLiteral("account"));
}

// Guards callers that save several accounts in one transaction: a refused save in the middle must
// not undo or close what the caller has open.
void TestChart::refusalInsideCallerTransaction()
{
    Books b;
    b.smallChart();
    const ChartService chart{b.d(), tuvel::access::System};
    {
        Transaction outer(b.d());
        QVERIFY(chart.save(input(QStringLiteral("411"), QStringLiteral("active")), true).ok());
        // The second 411 is refused as existing. Had the refusal rolled back the outer
        // transaction, 411 would be missing from the count of 2 below.
        QVERIFY(!chart.save(input(QStringLiteral("411"), QStringLiteral("active")), true).ok());
        QVERIFY(chart.save(input(QStringLiteral("412"), QStringLiteral("active")), true).ok());
        outer.commit();
    }
    // Counted after the block has ended, so the result is what the outer transaction really left
    // behind.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE code IN ('411', '412')")), 2);
}

void TestChart::refusesWithoutRight()
{
    Books b;
    b.smallChart();
    const ChartService chart{b.d(), b.auditor()};
    const QString refusal = chart.save(input(QStringLiteral("411"), QStringLiteral("active")), true).error;
    QVERIFY(refusal.startsWith(QStringLiteral("Нямате право за това действие")));
    // The second line has a bad code and a bad kind, yet the list holds just the missing right:
    // the right is checked before any line is reported.
    const ChartImportResult r = chart.importCsv(QStringLiteral("411;Клиенти;active\n4a;x\n"));
    QCOMPARE(r.errors, QStringList(refusal));
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE code = '411'")), 0);

    // The program's own actor always may.
    QVERIFY(ChartService(b.d(), tuvel::access::System).save(input(QStringLiteral("411"), QStringLiteral("active")), true).ok());
}

// The file is untidy on purpose: a title and a header before the data, a blank line, sub-accounts
// before their groups, a repeated code, a dash for no analytics and an extra fifth column. None of
// these is an error.
void TestChart::importsGoodFile()
{
    Books b;
    const ChartService chart{b.d(), tuvel::access::System};
    const QString text = QStringLiteral(
        "Сметкоплан на фирмата\n"
        "сметка;наименование;вид;аналитичност\n"
        "4111;Клиенти в страната;активна;по контрагенти\n"
        "411;Клиенти;Групова;\n"
        "4;Разчети\n"
        "\n"
        "41;Разчети с клиенти;group;—\n"
        "4111;Клиенти - страна;;\n"
        "3;Материали\n"
        "304;Стоки;ACTIVE;по стоки, количествено;бележка\n");
    const ChartImportResult r = chart.importCsv(text);
    // Joining the errors with line feeds (character 10) makes a failing comparison print the
    // messages themselves.
    QCOMPARE(r.errors.join(QLatin1Char(10)), QString());
    QCOMPARE(r.added, 6);
    QCOMPARE(r.changed, 1);
    // 4111 stands before 411 in the file and still ends up under it, so parents have to be saved
    // before their sub-accounts whatever the order of lines.
    QCOMPARE(parentOf(b, QStringLiteral("4111")), QStringLiteral("411"));
    QCOMPARE(parentOf(b, QStringLiteral("4")), QStringLiteral("<null>"));
    // The second line for 4111 leaves kind and analytics empty, so it replaces the name and keeps
    // the values from the first line.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT name || '|' || kind || '|' || analytics FROM accounts WHERE code = '4111'")).toString(),
             QStringLiteral("Клиенти - страна|active|по контрагенти"));
    const AnalyticsService analytics{b.d(), {}};
    const QSet<QString> goods = {QStringLiteral("item"), QStringLiteral("quantity")};
    QCOMPARE(analytics.featuresOf(QStringLiteral("304")), goods);
}

void TestChart::importReadsEveryTextForm()
{
    // The same chart written as a spreadsheet would: semicolons or TABs, BOM, CRLF, quoted fields.
    const QStringList forms = {
        QStringLiteral("4;Разчети;group\n41;Клиенти;group\n411;Клиенти;Активно-пасивна;по контрагенти\n"),
        QStringLiteral("\uFEFF4;Разчети;group\r\n41;Клиенти;group\r\n411;Клиенти;Активно-пасивна;по контрагенти\r\n"),
        QStringLiteral("4\tРазчети\tgroup\n41\tКлиенти\tgroup\n411\tКлиенти\tactive_passive\tпо контрагенти"),
        QStringLiteral("\"4\";\"Разчети\";\"group\"\n41;Клиенти;group\n \"411\" ; \"Клиенти\";active_passive;\"по контрагенти\"\n"),
        // A spreadsheet's "Macintosh CSV": lines end at CR alone.
        QStringLiteral("4;Разчети;group\r41;Клиенти;group\r411;Клиенти;Активно-пасивна;по контрагенти\r"),
        workbookText({{Cell{QStringLiteral("Сметкоплан на фирмата"), true}},
                      {Cell{QStringLiteral("сметка")}, Cell{QStringLiteral("наименование")}, Cell{QStringLiteral("вид")}},
                      {Cell{4.0}, Cell{QStringLiteral("Разчети")}, Cell{QStringLiteral("group")}},
                      {},
                      {Cell{QStringLiteral("41"), false, true}, Cell{QStringLiteral("Клиенти")}, Cell{QStringLiteral("group")}},
                      {Cell{QStringLiteral("411")}, Cell{QStringLiteral("Клиенти")}, Cell{QStringLiteral("Активно-пасивна")},
                       Cell{QStringLiteral("по контрагенти")}}}),
    };
    // Every form holds the same three codes, so each needs a fresh Books; in a shared one, the
    // second form would add nothing.
    for (const QString &text : forms) {
        Books b;
        const ChartService chart{b.d(), tuvel::access::System};
        const ChartImportResult r = chart.importCsv(text);
        QCOMPARE(r.errors.join(QLatin1Char(10)), QString());
        // In the workbook form section 4 is a numeric cell, 4.0. It has to arrive as the code 4,
        // or 41 would have no section to hang under.
        QCOMPARE(r.added, 3);
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT name || '|' || kind || '|' || analytics || '|' || parent_code "
                                             "FROM accounts WHERE code = '411'")).toString(),
                 QStringLiteral("Клиенти|active_passive|по контрагенти|41"));
    }

    // A quoted name keeps its separators, line breaks and doubled quotes (as one); in a line with both, ";" separates.
    Books b;
    const ChartService chart{b.d(), tuvel::access::System};
    const ChartImportResult r = chart.importCsv(QStringLiteral(
        "4;Разчети;group\n"
        "41;\"Клиенти; вътрешни\";group\n"
        "411;\"Фирма \"\"Изток\"\"\";active\n"
        "412;Доставчици\tстари;active\n"
        "413\t\"Клиенти; чужбина\"\tactive\n"
        "414;\"Клиенти\r\nпо договори\";active\n"
        "415;Още;active\n"));
    QCOMPARE(r.errors.join(QLatin1Char(10)), QString());
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT name FROM accounts WHERE code = '41'")).toString(),
             QStringLiteral("Клиенти; вътрешни"));
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT name FROM accounts WHERE code = '411'")).toString(),
             QStringLiteral("Фирма \"Изток\""));
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT name FROM accounts WHERE code = '412'")).toString(),
             QStringLiteral("Доставчици\tстари"));
    // The semicolon in the line for 413 is inside quotes, so it does not count when the separator
    // is chosen, and the TABs separate the fields.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT name FROM accounts WHERE code = '413'")).toString(),
             QStringLiteral("Клиенти; чужбина"));
    // A CR LF inside quotes does not end the record and is stored as a single line feed.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT name FROM accounts WHERE code = '414'")).toString(),
             QStringLiteral("Клиенти\nпо договори"));
    // 415 follows the field that spans two lines, so reaching seven shows that reading went on
    // correctly after it.
    QCOMPARE(r.added, 7);
}

void TestChart::importKeepsStoredValues()
{
    Books b;
    b.smallChart();
    b.account(QStringLiteral("411"), QStringLiteral("active_passive"), QStringLiteral("41"), QStringLiteral("Клиенти"));
    b.account(QStringLiteral("412"), QStringLiteral("active"), QStringLiteral("4"), QStringLiteral("Аванси"),
              QStringLiteral("по контрагенти"), false);
    const ChartService chart{b.d(), tuvel::access::System};
    const int audits = b.audits();

    // An empty field or a dash means "keep what is stored", even for the name. These lines
    // therefore equal the stored accounts and must cause neither a change nor an audit record.
    ChartImportResult r = chart.importCsv(QStringLiteral("411;;;\n411;Клиенти;;—\n412;;;\n"));
    QCOMPARE(r.errors.join(QLatin1Char(10)), QString());
    QCOMPARE(r.added, 0);
    QCOMPARE(r.changed, 0);
    QCOMPARE(b.audits(), audits);

    // A change keeps the parent, the active flag and the stored analytics.
    r = chart.importCsv(QStringLiteral("412;Аванси на доставчици;пасивна;—\n"));
    QCOMPARE(r.errors.join(QLatin1Char(10)), QString());
    QCOMPARE(r.changed, 1);
    // 412 was seeded under 4 and inactive, and the file has no column for either, so both survive.
    // The dash keeps the old analytics, while name and kind are replaced.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT name || '|' || kind || '|' || analytics || '|' || parent_code || '|' || active "
                                         "FROM accounts WHERE code = '412'")).toString(),
             QStringLiteral("Аванси на доставчици|passive|по контрагенти|4|0"));
}

void TestChart::importIsAllOrNothing()
{
    Books b;
    b.smallChart();
    const ChartService chart{b.d(), tuvel::access::System};
    const int audits = b.audits();
    const ChartImportResult r = chart.importCsv(QStringLiteral(
        "сметка;наименование;вид;аналитичност\n"
        "411;Клиенти;active;по контрагенти\n"
        "4a;Грешна;active\n"
        "4121;Без вид\n"
        "413;Проекти;active;по проекти\n"
        "414;Странна;полуактивна\n"
        "415;Вярна;active\n"));
    QCOMPARE(r.errors, (QStringList{
                           QStringLiteral("Ред 5: непозната аналитичност „по проекти“."),
                           QStringLiteral("Ред 6: непознат вид „полуактивна“."),
                           QStringLiteral("Ред 4 (сметка 4121): Изберете вид на сметката."),
                           QStringLiteral("Ред 3 (сметка 4a): ") + CodeMessage,
                       }));
    QCOMPARE(r.added, 0);
    QCOMPARE(r.changed, 0);
    // Both lines are correct by themselves; the errors elsewhere in the file keep them out, along
    // with the features that 411 would have received.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE code IN ('411', '415')")), 0);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM account_features")), 0);
    QCOMPARE(b.audits(), audits);

    // The same code twice: added by the first line, changed by the second.
    const ChartImportResult twice = chart.importCsv(QStringLiteral("411;Клиенти;active\n411;Клиенти в страната;\n411;Клиенти в страната\n"));
    QCOMPARE(twice.errors.join(QLatin1Char(10)), QString());
    QCOMPARE(twice.added, 1);
    // The third line repeats the name that the second one stored, so it is not counted as a
    // change.
    QCOMPARE(twice.changed, 1);
}

void TestChart::importStorageFailureChangesNothing_data()
{
    test::storageFailureModes();
}

// Shows that an error from the database in the middle of an import undoes the lines written before
// it, in each failure mode supplied by the fixture.
void TestChart::importStorageFailureChangesNothing()
{
    QFETCH(QString, mode);
    Books b;
    b.smallChart();
    b.account(QStringLiteral("411"), QStringLiteral("active"), QStringLiteral("41"), QStringLiteral("Клиенти"));
    // The write of the second of four lines fails at its audit record.
    test::failOn(*b.db, mode, QStringLiteral("INSERT ON audit_log"), QStringLiteral("NEW.action LIKE '%сметка 412 %'"));
    // Taken after failOn, so whatever that call sets up is part of both snapshots and cannot show
    // up as a difference.
    const QString before = test::snapshot(*b.db);
    const ChartService chart{b.d(), tuvel::access::System};
    const ChartImportResult r = chart.importCsv(QStringLiteral(
        "411;Клиенти в страната;active\n412;Аванси;active\n413;Други;active;по контрагенти\n414;Още;active\n"));
    QVERIFY(!r.errors.isEmpty());
    // The storage error is reported like any other, with the line and code being written when it
    // struck.
    QCOMPARE(r.errors.first(), QStringLiteral("Ред 2 (сметка 412): Диск пълен"));
    // 411 had already been changed when 412 failed, but the counts must describe what is stored in
    // the end, which is nothing.
    QCOMPARE(r.added + r.changed, 0);
    QCOMPARE(test::snapshot(*b.db), before);
    QCOMPARE(b.db->depth, 0);
}

void TestChart::importRefusesEmptyOrForeignFiles_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    const QString noAccounts =
        QStringLiteral("Във файла няма сметки. Очакват се колони: сметка; наименование; вид; аналитичност.");
    const QString notText = QStringLiteral("Файлът не е текст в UTF-8. Запишете таблицата като CSV (UTF-8) и опитайте отново.");
    // An empty text gets the same message as a file with nothing but a header: in both there is no
    // data line.
    QTest::newRow("empty") << QString() << noAccounts;
    QTest::newRow("only a header") << QStringLiteral("\uFEFFсметка;наименование;вид;аналитичност\r\n\r\n") << noAccounts;
    // The length is given because the bytes include zeros, and a QByteArray made from the bare
    // literal would stop at the first one.
    QTest::newRow("binary") << QString::fromUtf8(QByteArray("PK\x03\x04\x14\x00\x06\x00\x08\x00\xff\xfe", 12)) << notText;
    // A code that starts with a digit outside the basic plane is a data line, refused by the code rule.
    QTest::newRow("astral digit") << QStringLiteral("\U0001D7D211;Клиенти;active\n")
                                  << QStringLiteral("Ред 1 (сметка \U0001D7D211): ") + CodeMessage;
    // QString::fromUtf8 has already replaced the malformed bytes here, so importCsv can no longer
    // recover the letters. Raw bytes in this encoding are read by tabletext::fromFile, as
    // readsTableFiles checks.
    QTest::newRow("windows-1251") << QString::fromUtf8(QByteArray("411;\xca\xeb\xe8\xe5\xed\xf2\xe8;active\n")) << notText;
}

void TestChart::importRefusesEmptyOrForeignFiles()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    Books b;
    b.smallChart();
    const ChartService chart{b.d(), tuvel::access::System};
    const ChartImportResult r = chart.importCsv(text);
    QCOMPARE(r.errors, QStringList(error));
    // 11 is the number of accounts in the small chart, so this figure has to follow when that
    // fixture changes.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM accounts")), 11);
}

void TestChart::readsTableFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("result"); // the text, or the error
    QTest::newRow("UTF-8 text") << QByteArray("411;Клиенти\r\n") << true << QStringLiteral("411;Клиенти\r\n");
    // Decoding an empty file succeeds with an empty text; it is importCsv that then refuses it for
    // having no accounts.
    QTest::newRow("empty file") << QByteArray() << true << QString();
    // "401;Доставчици" in Windows-1251; and a name in quotes whose capital before the closing quote, C2 93, is a
    // well-formed UTF-8 pair among seven bytes that form none.
    QTest::newRow("Windows-1251 text") << QByteArray("401;\xC4\xEE\xF1\xF2\xE0\xE2\xF7\xE8\xF6\xE8\r\n") << true
                                       << QStringLiteral("401;Доставчици\r\n");
    QTest::newRow("Windows-1251 with a UTF-8 pair") << QByteArray("401;\x84\xC0\xC1\xC2\x93 \xC5\xCE\xCE\xC4\n") << true
                                                    << QStringLiteral("401;„АБВ“ ЕООД\n");
    const QString stray = QStringLiteral("Файлът не е текст в UTF-8: на ред %1 има байт, който не е част от знак в "
                                         "UTF-8. Запишете таблицата като CSV (UTF-8) и опитайте отново.");
    // UTF-8 with one byte of Windows-1251 ("№"), or a letter cut off at the end: the line is named, CR, LF and
    // CR LF each ending one.
    QTest::newRow("UTF-8 with a stray byte") << QByteArray("401;Доставчици\r\n411;Клиенти \xB9 1\r\n") << false
                                             << stray.arg(2);
    QTest::newRow("stray byte after CR lines") << QByteArray("401;Доставчици\r411;Клиенти\r\n\r503;Каса\xFF\n")
                                               << false << stray.arg(4);
    QTest::newRow("UTF-8 cut in a letter") << QByteArray("401;Доставчици\n411;Клиенти\n").chopped(2) << false
                                           << stray.arg(2);
    XlsxWriter ragged;
    ragged.rows = {{Cell{QStringLiteral("сметка")}, Cell{QStringLiteral("дебит")}, Cell{QStringLiteral("кредит")}},
                   {},
                   {Cell{QStringLiteral("411")}, Cell{12.5, false, true}},
                   {Cell{QStringLiteral("а; б")}, Cell{QStringLiteral("в\r\nг")}}};
    // The widest row has three cells, so "411;12.5" gets one more separator. The empty row stays
    // an empty line without separators. A cell containing a semicolon is quoted, and a line break
    // inside a cell becomes a space.
    QTest::newRow("workbook rows as wide as the widest") << ragged.toBytes() << true
                                                        << QStringLiteral("сметка;дебит;кредит\n\n411;12.5;\n\"а; б\";в г;");
    XlsxWriter empty;
    QTest::newRow("empty first sheet") << empty.toBytes() << false
                                       << QStringLiteral("Първият лист на работната книга е празен.");
    // The first four bytes decide that the file is read as a workbook; when that fails, it is
    // refused and not tried again as text.
    QTest::newRow("text that starts like a workbook") << QByteArray("PK\x03\x04;411;Клиенти\n") << false
                                                      << QStringLiteral("Файлът не е .xlsx работна книга.");
    // The beginning stays intact, so the file is still taken for a workbook, but a ZIP archive
    // keeps its directory at the end, and that is now damaged.
    QByteArray cut = empty.toBytes();
    cut.chop(30);
    QTest::newRow("cut workbook") << cut << false << QStringLiteral("Файлът не е .xlsx работна книга.");
    // One cell in column XFD and 200 short rows: padded to its width they would pass the reader's bound.
    ZipWriter wide;
    // XFD is column 16384, and 201 rows of that width make 3,293,184 cells, above the bound of
    // 2,000,000, although just 201 cells hold a value. The bound must therefore apply to the
    // padded size.
    wide.add(QStringLiteral("xl/worksheets/sheet1.xml"),
             "<worksheet><sheetData><row><c r=\"XFD1\"><v>1</v></c></row>"
                 + QByteArray("<row><c><v>1</v></c></row>").repeated(200) + "</sheetData></worksheet>");
    QTest::newRow("one wide row over many short ones")
        << wide.finish() << false << QStringLiteral("Листът е твърде голям: над 2 000 000 клетки.");
}

void TestChart::readsTableFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(QString, result);
    // The marker text shows whether fromFile wrote to its output: on failure only the error may be
    // set, and the caller's text has to stay as it was.
    QString text = QStringLiteral("untouched");
    QString error;
    QCOMPARE(tabletext::fromFile(bytes, &text, &error), ok);
    QCOMPARE(ok ? text : error, result);
    if (!ok)
        QCOMPARE(text, QStringLiteral("untouched"));
}

// Runs the tests without a GUI application. The moc file included below is needed because the
// Q_OBJECT class is declared in this .cpp and not in a header; without it the program does not
// link.
QTEST_GUILESS_MAIN(TestChart)
#include "tst_chart.moc"
