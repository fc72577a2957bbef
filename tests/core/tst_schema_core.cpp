// The company-file schema of the first seventeen migrations: scripts, integrity triggers,
// constraints, views, seed rows and the data carried over when an older file is upgraded.

#include "testsupport.h"

#include <QFile>
#include <QFileInfo>

using namespace tuvel;
using namespace tuvel::test;

namespace {

// What `errorOf` gave matches the expected outcome: an empty text for success, the exact
// trigger message, or the beginning of SQLite's own constraint message ("CHECK constraint failed").
bool outcomeMatches(const QString &error, const QString &expected)
{
    // SQLite adds the table and column or the expression after the colon, as in "UNIQUE constraint
    // failed: partners.name", so these two kinds are compared by their beginning. Any other text
    // must match in full, and an empty expectation accepts an empty error alone.
    if (expected.endsWith(QLatin1String("constraint failed")))
        return error.startsWith(expected);
    return error == expected;
}

// Versions count from 1 and the list from 0, so version 3 reads the entry at index 2. A script
// that cannot be opened comes back as empty text, which scriptsInOrder reports for the first
// seventeen.
QString scriptText(int version)
{
    QFile file(Database::migrationScripts().at(version - 1));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Writes a company file that ran only the scripts 1 to `version`, with some rows of that time.
void writeFileAtVersion(const QString &path, int version, const QStringList &rows)
{
    // The name ties the two blocks below together: the first registers the connection under it,
    // the second hands it to Database.
    const QString name = QStringLiteral("schema-fixture");
    {
        // The handle lives in its own block so that it is gone before Database takes over. The
        // connection stays registered and open under its name after that.
        QSqlDatabase conn = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        conn.setDatabaseName(path);
        // QVERIFY leaves the enclosing function with a plain return, so this helper has to return
        // void.
        QVERIFY(conn.open());
    }
    {
        // Database is built directly here because Database::open would run the remaining
        // migrations at once. That is also why configure is called by hand.
        Database raw(name, path);
        raw.configure();
        for (int n = 1; n <= version; ++n)
            raw.execScript(scriptText(n));
        // The rows go in while the schema is still the old one, so they may use just the tables
        // and columns of that version. Later migrations then find them as existing data.
        for (const QString &row : rows)
            raw.exec(row);
        raw.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
    }
}

// Reads the first value of a query as text and spells a NULL as "null", so that tables of expected
// strings can tell NULL from empty text. An aggregate such as group_concat over no rows is NULL
// and shows up the same way.
QString text(const Database &db, const QString &sql)
{
    const QVariant v = db.scalar(sql);
    return v.isNull() ? QStringLiteral("null") : v.toString();
}

} // namespace

// Works on three company files prepared before the first test. The small journal serves integrity
// and views, the untouched new file serves seedRows, and the upgraded one serves
// upgradeCarriesData. Those tests pair a table of SQL with the expected text, so a new rule
// usually needs one more row and no new code. Tests that change a file for good, such as reopening
// it or upgrading from version 9, make a file of their own.
class TestSchemaCore : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this by its name before the other slots; if it fails, none of them run.
    void initTestCase();

    void scriptsInOrder();
    void newFileRunsEveryScriptOnce();

    void integrity_data();
    void integrity();

    void views_data();
    void views();

    void seedRows_data();
    void seedRows();

    void upgradeCarriesData_data();
    void upgradeCarriesData();
    void employerRateKeepsUserValue();

private:
    // A current file with a small journal: drafts, posted documents, a closed month, a filed VAT month.
    TempCompany ledger_;
    // A new file, as every company starts.
    TempCompany fresh_;
    // A file written at version 3 with older data, then upgraded by opening it.
    QTemporaryDir upgradeDir_;
    // Declared after the folder, so it is destroyed first and the database is closed before
    // QTemporaryDir deletes the files.
    std::unique_ptr<Database> upgraded_;
};

void TestSchemaCore::initTestCase()
{
    QVERIFY(ledger_.db);
    const Database &db = *ledger_.db;
    // The order matters. Accounts and partners come before the rows that name them, and entries,
    // lines, dimensions, VAT rows and settlements go in while their documents are still drafts.
    // Posting, closing January and filing April come last, because the triggers tested below would
    // refuse the earlier rows afterwards. The ids are fixed since the integrity table refers to
    // them by number.
    const QStringList rows = {
        QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('4', 'Разчети', 'group')"),
        QStringLiteral("INSERT INTO accounts (code, parent_code, name, kind) VALUES ('411', '4', 'Клиенти', 'active_passive')"),
        QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('702', 'Приходи от продажби на стоки', 'income')"),
        QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('503', 'Разплащателна сметка', 'active')"),
        QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('504', 'Валутна сметка', 'active')"),
        QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('629', 'Други разходи', 'expense')"),
        QStringLiteral("INSERT INTO partners (id, name) VALUES (1, 'Алфа ООД')"),
        // 1: draft of March; 2 and 4: invoices posted below; 3: draft of January, closed below.
        QStringLiteral("INSERT INTO documents (id, type_code, kind, doc_date) VALUES (1, 'МО', 'order', '2025-03-05')"),
        QStringLiteral("INSERT INTO documents (id, type_code, kind, doc_date, partner_id, vat_base_cents, vat_amount_cents) "
                       "VALUES (2, 'ФА', 'sell', '2025-03-06', 1, 10000, 2000)"),
        QStringLiteral("INSERT INTO documents (id, type_code, kind, doc_date) VALUES (3, 'МО', 'order', '2025-01-10')"),
        QStringLiteral("INSERT INTO documents (id, type_code, kind, doc_date) VALUES (4, 'ФА', 'sell', '2025-04-02')"),
        QStringLiteral("INSERT INTO entries (id, document_id, line_no, debit_code, credit_code, amount_cents) VALUES (1, 1, 1, '411', '702', 100)"),
        QStringLiteral("INSERT INTO entries (id, document_id, line_no, debit_code, credit_code, amount_cents) VALUES (2, 2, 1, '411', '702', 12000)"),
        QStringLiteral("INSERT INTO entries (id, document_id, line_no, debit_code, credit_code, amount_cents) VALUES (3, 3, 1, '411', '702', 300)"),
        QStringLiteral("INSERT INTO entries (id, document_id, line_no, debit_code, credit_code, amount_cents) VALUES (4, 4, 1, '411', '702', 400)"),
        QStringLiteral("INSERT INTO dimensions (id, code, name) VALUES (1, 'CC', 'Разходен център'), (2, 'PR', 'Проект')"),
        QStringLiteral("INSERT INTO dimension_values (id, dimension_id, code, name) VALUES (1, 1, 'A', 'Офис'), (2, 2, 'X', 'Обект X')"),
        QStringLiteral("INSERT INTO entry_dims (entry_id, dimension_id, value_id) VALUES (1, 1, 1), (2, 1, 1)"),
        QStringLiteral("INSERT INTO document_lines (id, document_id, line_no, description, quantity_micros, price_micros, base_cents, "
                       "vat_rate_micros, vat_cents, deal_code, account_code) VALUES "
                       "(1, 1, 1, 'Услуга', 1000000, 1000000, 100, 20000000, 20, '20', '702'), "
                       "(2, 2, 1, 'Стока', 1000000, 100000000, 10000, 20000000, 2000, '20', '702')"),
        QStringLiteral("INSERT INTO vat_entries (id, document_id, deal_code, base_cents, vat_cents, rate_micros, period) VALUES "
                       "(1, 1, '20', 100, 20, 20000000, '2025-03'), (2, 2, '20', 10000, 2000, 20000000, '2025-03'), "
                       "(3, 4, '20', 400, 80, 20000000, '2025-04')"),
        QStringLiteral("INSERT INTO open_items (id, partner_id, account_code, number, doc_date, amount_cents) "
                       "VALUES (1, 1, '411', 'ОП-1', '2024-12-01', 5000)"),
        QStringLiteral("INSERT INTO settlements (id, payment_doc_id, line_no, invoice_doc_id, amount_cents) VALUES "
                       "(1, 1, 1, 2, 100), (2, 4, 1, 2, 400)"),
        QStringLiteral("INSERT INTO bank_statements (account_code, iban, statement_ref, statement_date, closing_cents) "
                       "VALUES ('503', 'BG80BNBG96611020345678', '2025-001', '2025-03-31', 0)"),
        QStringLiteral("INSERT INTO cash_accounts (id, kind, name, account_code, iban) "
                       "VALUES (1, 'bank', 'Банка', '503', 'BG80BNBG96611020345678')"),
        QStringLiteral("INSERT INTO attachments (id, sha256, file_name, size) VALUES (1, 'aa', 'a.pdf', 10)"),
        QStringLiteral("INSERT INTO attachments (id, sha256, file_name, size, destroyed_at) VALUES (2, 'bb', 'b.pdf', 20, '2025-01-01T10:00:00')"),
        QStringLiteral("INSERT INTO audit_log (user_name, action) VALUES ('Система', 'Проба')"),
        QStringLiteral("INSERT INTO signin_log (login, ok) VALUES ('ivan', 0)"),
        QStringLiteral("UPDATE documents SET status = 'posted', number = '0000000001', number_seq = 1 WHERE id = 2"),
        QStringLiteral("UPDATE documents SET status = 'posted', number = '0000000002', number_seq = 2 WHERE id = 4"),
        QStringLiteral("INSERT INTO periods (year, month, status) VALUES (2025, 1, 'closed')"),
        QStringLiteral("INSERT INTO vat_periods (year, month, filed_at) VALUES (2025, 4, '2025-05-10T09:00:00')"),
    };
    // Every row must go in without error, and the failing SQL is printed with its message. These
    // rows are written outside the transactions that integrity rolls back, so they stay for all
    // tests.
    for (const QString &row : rows) {
        const QString error = errorOf([&] { db.exec(row); });
        QVERIFY2(error.isEmpty(), qPrintable(row + QLatin1String(": ") + error));
    }

    // Older data: a file at version 3 opened by the current program.
    QVERIFY(upgradeDir_.isValid());
    // The path is kept because the same file is written at version 3 and then opened as a current
    // one.
    const QString path = upgradeDir_.filePath(QStringLiteral("old.orx"));
    // Each document stands for one case of the VAT migration. Number 1 has 900 on 10,000, number
    // 12 an uneven 1,949, number 9 negative sums, number 10 no base, number 11 a zero base and
    // number 7 an unknown VAT. Partners vary by country, one in small letters and one empty, and
    // two bank accounts share ledger account 503. The expected outcome of each is in
    // upgradeCarriesData_data.
    writeFileAtVersion(path, 3, {
        QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('4', 'Разчети', 'group')"),
        QStringLiteral("INSERT INTO accounts (code, name, kind, analytics) VALUES ('411', 'Клиенти', 'active_passive', 'по контрагенти')"),
        QStringLiteral("INSERT INTO accounts (code, name, kind, analytics) VALUES ('304', 'Стоки', 'active', 'по стоки, количествено')"),
        QStringLiteral("INSERT INTO accounts (code, name, kind, analytics) VALUES ('421', 'Персонал', 'passive', 'по служители')"),
        QStringLiteral("INSERT INTO accounts (code, name, kind, analytics) VALUES ('702', 'Приходи', 'income', 'по контрагенти, по стоки')"),
        QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('501', 'Каса в евро', 'active')"),
        QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('503', 'Разплащателна сметка', 'active')"),
        QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('504', 'Валутна сметка', 'active')"),
        QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('629', 'Други разходи', 'expense')"),
        QStringLiteral("INSERT INTO users (login, full_name, role) VALUES ('ivan', 'Иван Петров', 'chief_accountant')"),
        QStringLiteral("INSERT INTO partners (id, name, country) VALUES (1, 'Гръцки клиент', 'gr'), (2, 'Американски клиент', 'US'), "
                       "(3, 'Доставчик', 'BG'), (4, 'Без държава', '')"),
        QStringLiteral("INSERT INTO documents (id, type_code, kind, doc_date, partner_id, vat_base_cents, vat_amount_cents) VALUES "
                       "(1, 'ФА', 'sell', '2024-12-05', 3, 10000, 900), "
                       "(2, 'ФА', 'sell', '2025-01-10', 1, 10000, 0), "
                       "(3, 'ФА', 'sell', '2025-01-11', 2, 10000, 0), "
                       "(4, 'ФА', 'sell', '2025-01-12', NULL, 10000, 0), "
                       "(5, 'ФП', 'buy', '2025-01-13', 3, 10000, 0), "
                       "(6, 'ФП', 'buy', '2025-01-14', 3, 10000, 900), "
                       "(7, 'ФП', 'buy', '2025-01-15', 3, 10000, NULL), "
                       "(8, 'ПР', 'vop', '2025-01-16', 1, 10000, 2000), "
                       "(9, 'ФА', 'sell', '2025-02-01', 3, -5000, -1000), "
                       "(10, 'МО', 'order', '2025-02-02', NULL, NULL, NULL), "
                       "(11, 'ФА', 'sell', '2025-02-03', 4, 0, 0), "
                       "(12, 'ФА', 'sell', '2025-02-04', 1, 10000, 1949)"),
        QStringLiteral("INSERT INTO periods (year, month, status) VALUES (2024, 12, 'closed')"),
        QStringLiteral("INSERT INTO bank_accounts (iban, account_code, bic, name) VALUES "
                       "('BG22BNBG96611020345678', '503', 'BNBGBGSD', 'Сметка Б'), "
                       "('BG11BNBG96611020345678', '503', NULL, ''), "
                       "('BG33BNBG96611020345678', '504', NULL, NULL)"),
    });
    // Opening is what upgrades: the scripts from 4 onwards run over the rows written above. An
    // exception is turned into text so that the reason is printed.
    const QString error = errorOf([&] { upgraded_ = Database::open(path); });
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(upgraded_->schemaVersion(), Database::latestSchemaVersion());
    QCOMPARE(upgraded_->upgradedFrom(), 3);
    // A copy of the file has to exist after an upgrade, in contrast to reopening a current file,
    // which makes none.
    QVERIFY(QFileInfo::exists(upgraded_->upgradeBackupPath()));
}

// Fixes the names and order of the first seventeen scripts and checks that the splitter keeps
// their triggers whole. The position in the list is the version number, so moving or inserting a
// script among these would change what an existing file counts as already run.
void TestSchemaCore::scriptsInOrder()
{
    const QStringList expected = {
        QStringLiteral("001_init.sql"),        QStringLiteral("002_reference.sql"),
        QStringLiteral("003_settlements.sql"), QStringLiteral("004_vat.sql"),
        QStringLiteral("005_reports.sql"),     QStringLiteral("006_admin.sql"),
        QStringLiteral("007_operations.sql"),  QStringLiteral("008_automation.sql"),
        QStringLiteral("009_corrections.sql"), QStringLiteral("010_legal_2026.sql"),
        QStringLiteral("011_security.sql"),    QStringLiteral("012_administration.sql"),
        QStringLiteral("013_vat_deals.sql"),   QStringLiteral("014_analytics.sql"),
        QStringLiteral("015_cash_accounts.sql"), QStringLiteral("016_attachments.sql"),
        QStringLiteral("017_items_lines.sql"),
    };
    const QStringList &scripts = Database::migrationScripts();
    // At least, not exactly: later migrations may be added at the end without touching this test.
    // Checking the size first also keeps at(i) within the list.
    QVERIFY(scripts.size() >= expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(scripts.at(i), QStringLiteral(":/sql/") + expected.at(i));

    // Every trigger of a script is split as one statement, ending with its own "END;".
    for (int n = 1; n <= expected.size(); ++n) {
        const QString script = scriptText(n);
        QVERIFY(!script.isEmpty());
        const QStringList statements = splitSqlScript(script);
        // Counts triggers in the raw text where the keyword starts a line, to compare with what
        // the splitter returns. A trigger glued to the end of another kind of statement would be
        // missing from split and make the two numbers differ.
        const int triggers = int(script.count(QLatin1String("\nCREATE TRIGGER ")));
        int split = 0;
        for (const QString &s : statements) {
            // A trigger body has semicolons of its own. Cut at an inner one, the first piece would
            // not end with END;, and two triggers joined together would contain the keyword twice.
            if (s.startsWith(QLatin1String("CREATE TRIGGER"))) {
                ++split;
                QVERIFY2(s.endsWith(QLatin1String("\nEND;")), qPrintable(s));
                QCOMPARE(s.count(QLatin1String("CREATE TRIGGER")), 1);
            }
        }
        QCOMPARE(split, triggers);
    }
}

// Creates a file, closes it and opens it again, to show that the migrations of a current file are
// not repeated.
void TestSchemaCore::newFileRunsEveryScriptOnce()
{
    // A company of its own, because the test closes and reopens it while ledger_ and fresh_ must
    // stay open for the others.
    TempCompany company;
    QCOMPARE(company.db->schemaVersion(), Database::latestSchemaVersion());
    // One script raises the version by one, so the latest version equals the length of the list.
    QCOMPARE(Database::latestSchemaVersion(), int(Database::migrationScripts().size()));
    // A row of the user's own, to prove below that the second opening kept the data.
    company.db->exec(QStringLiteral("INSERT INTO partners (name) VALUES ('Бета ЕООД')"));
    // Closes the first connection, so that the second opening starts from the file on disk.
    company.db.reset();

    // Reopening a current file runs nothing again and makes no copy.
    auto again = Database::open(company.path());
    QCOMPARE(again->schemaVersion(), Database::latestSchemaVersion());
    QVERIFY(again->upgradeBackupPath().isEmpty());
    // One partner means the data survived, and one ФА row means the seed script did not insert it
    // a second time.
    QCOMPARE(again->scalar(QStringLiteral("SELECT COUNT(*) FROM partners")).toInt(), 1);
    QCOMPARE(again->scalar(QStringLiteral("SELECT COUNT(*) FROM doc_types WHERE code = 'ФА'")).toInt(), 1);
    QVERIFY(!QFileInfo::exists(company.dir.filePath(QStringLiteral("backups"))));
}

// Lists attempts to change the journal and what the database must answer. The setup statements of
// a row must succeed, then its single statement is tried. The expected text is empty for success,
// a whole trigger message, or the start of a constraint message. Rows often come in pairs, one
// refused and one allowed, so that a trigger which blocks too much is noticed as well as one which
// blocks too little.
void TestSchemaCore::integrity_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("expected");

    // These texts are compared letter by letter with what the triggers raise, so rewording a
    // message in a migration means changing it here too.
    const QString postedDoc = QStringLiteral("Осчетоводен документ не може да бъде променян.");
    const QString closed = QStringLiteral("Периодът е приключен.");
    const QString frozenEntries = QStringLiteral("Статиите на осчетоводен документ не могат да се променят.");
    const QString frozenPayments = QStringLiteral("Разплащанията на осчетоводен документ не могат да се променят.");
    const QString filed = QStringLiteral("Данъчният период е подаден в НАП.");
    const QString frozenLines = QStringLiteral("Редовете на осчетоводен документ не могат да се променят.");
    const QString usedAccount = QStringLiteral("Сметка с движение не може да бъде изтрита. Деактивирайте я.");
    const QString audit = QStringLiteral("Одитната следа не може да бъде променяна.");
    const QString check = QStringLiteral("CHECK constraint failed");
    const QString unique = QStringLiteral("UNIQUE constraint failed");
    // Left null on purpose: Qt treats a null and an empty QString as equal, so it matches the
    // empty text errorOf gives on success.
    const QString ok;
    const QStringList none;

    // Documents.
    QTest::newRow("delete posted document") << none << QStringLiteral("DELETE FROM documents WHERE id = 2")
                                            << QStringLiteral("Осчетоводен документ не може да бъде изтрит.");
    // Document 3 is a draft and could be deleted as such; its date in closed January is what stops
    // it.
    QTest::newRow("delete draft in closed month") << none << QStringLiteral("DELETE FROM documents WHERE id = 3") << closed;
    // Document 1 owns an entry with a dimension, an invoice line, a VAT row and a settlement.
    // Deleting the draft has to succeed with all of these in place.
    QTest::newRow("delete draft with its lines") << none << QStringLiteral("DELETE FROM documents WHERE id = 1") << ok;
    // Document 9 is given a number together with the status, so the refusal comes from the missing
    // entries and not from the check that a posted document has a number.
    QTest::newRow("post without entries")
        << QStringList{QStringLiteral("INSERT INTO documents (id, type_code, kind, doc_date) VALUES (9, 'МО', 'order', '2025-03-10')")}
        << QStringLiteral("UPDATE documents SET status = 'posted', number = '9', number_seq = 9 WHERE id = 9")
        << QStringLiteral("Документ без статии не може да бъде осчетоводен.");
    QTest::newRow("post with entries") << none
                                       << QStringLiteral("UPDATE documents SET status = 'posted', number = '5', number_seq = 5 WHERE id = 1")
                                       << ok;
    // Payment state, due date and the name of the poster stay open after posting. The rows that
    // follow show fields that do not: basis, status, VAT rate, posting order, place and related
    // invoice.
    QTest::newRow("pay posted document") << none
                                         << QStringLiteral("UPDATE documents SET paid = 1, due_date = '2025-04-06', posted_by = 'Иван' WHERE id = 2")
                                         << ok;
    QTest::newRow("basis of posted document") << none << QStringLiteral("UPDATE documents SET basis = 'друго' WHERE id = 2") << postedDoc;
    QTest::newRow("unpost document") << none << QStringLiteral("UPDATE documents SET status = 'draft' WHERE id = 2") << postedDoc;
    QTest::newRow("VAT rate of posted document") << none
                                                 << QStringLiteral("UPDATE documents SET vat_rate_micros = 9000000 WHERE id = 2")
                                                 << postedDoc;
    QTest::newRow("posting order of posted document")
        << none << QStringLiteral("UPDATE documents SET posting_seq = 7 WHERE id = 2") << postedDoc;
    // The draft takes position 7 first, so the insert fails on the unique value and not on a rule
    // about posted documents.
    QTest::newRow("posting order taken twice")
        << QStringList{QStringLiteral("UPDATE documents SET posting_seq = 7 WHERE id = 1")}
        << QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, posting_seq) VALUES ('МО', 'order', "
                          "'2025-03-10', 7)")
        << unique;
    QTest::newRow("place of posted invoice") << none << QStringLiteral("UPDATE documents SET place = 'Варна' WHERE id = 2") << postedDoc;
    QTest::newRow("related invoice of posted note") << none
                                                    << QStringLiteral("UPDATE documents SET related_doc_id = 4 WHERE id = 2")
                                                    << postedDoc;
    // The same two fields that are frozen on document 2 can be edited on a draft.
    QTest::newRow("place of draft") << none << QStringLiteral("UPDATE documents SET place = 'Варна', basis = 'б' WHERE id = 1") << ok;
    // Marking as paid is allowed even on a posted document of an open month, so the refusal here
    // is due to the closed month alone.
    QTest::newRow("pay draft in closed month") << none << QStringLiteral("UPDATE documents SET paid = 1 WHERE id = 3") << closed;
    // Document 1 starts in open March. The new date has to be tested as well as the old one, or a
    // draft could be slipped into a closed month.
    QTest::newRow("move draft into closed month") << none
                                                  << QStringLiteral("UPDATE documents SET doc_date = '2025-01-15' WHERE id = 1")
                                                  << closed;
    // 31 January is the last day still covered by the closed month; the next row inserts on 1
    // February, the first day outside it.
    QTest::newRow("insert in closed month")
        << none << QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) VALUES ('МО', 'order', '2025-01-31')") << closed;
    QTest::newRow("insert in open month")
        << none << QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) VALUES ('МО', 'order', '2025-02-01')") << ok;
    QTest::newRow("posted without number")
        << none << QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, status) VALUES ('МО', 'order', '2025-03-01', 'posted')")
        << check;
    // Dates are compared as text, and '2025-3-01' would neither sort properly nor match a month
    // written as 2025-03.
    QTest::newRow("date not ISO")
        << none << QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) VALUES ('МО', 'order', '2025-3-01')") << check;
    // Document 2 already holds sequence 1 of type ФА. The new row is a draft, so a sequence counts
    // as taken before posting.
    QTest::newRow("number used twice")
        << none << QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, number_seq) VALUES ('ФА', 'sell', '2025-03-01', 1)")
        << unique;
    // The sequence is unique within a type, so МО may have its own number 1.
    QTest::newRow("same number in another type")
        << none << QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, number_seq) VALUES ('МО', 'order', '2025-03-01', 1)")
        << ok;
    const QString standing = QStringLiteral("Документът вече е сторниран или кредитиран изцяло.");
    // The setup inserts a first storno of document 2, which succeeds; a second one naming the same
    // document is refused.
    QTest::newRow("second storno")
        << QStringList{QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, storno_of) VALUES ('СТ', 'storno', '2025-03-07', 2)")}
        << QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, storno_of) VALUES ('СТ', 'storno', '2025-03-08', 2)")
        << standing;
    // Document 20 starts without a link and gets it by an update, so the rule has to hold for
    // updates of storno_of as well as for inserts.
    QTest::newRow("second reversal moved onto the document")
        << QStringList{QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, storno_of) VALUES ('СТ', 'storno', '2025-03-07', 2)"),
                       QStringLiteral("INSERT INTO documents (id, type_code, kind, doc_date) VALUES (20, 'СТ', 'storno', '2025-03-08')")}
        << QStringLiteral("UPDATE documents SET storno_of = 2 WHERE id = 20") << standing;
    // A whole credit note that its storno took back leaves the invoice to be reversed again.
    QTest::newRow("storno after the reversal's storno")
        << QStringList{QStringLiteral("INSERT INTO documents (id, type_code, kind, doc_date, storno_of) VALUES (20, 'КИ', 'sell', '2025-03-07', 2)"),
                       QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, storno_of) VALUES ('СТ', 'sell', '2025-03-08', 20)")}
        << QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, storno_of) VALUES ('СТ', 'sell', '2025-03-09', 2)")
        << ok;
    // The company table has a single possible row, the one with id 1.
    QTest::newRow("company other than 1") << none << QStringLiteral("INSERT INTO company (id, name) VALUES (2, 'Друга')") << check;
    // Succeeds because initTestCase does not insert a company; with one present the id would be
    // taken.
    QTest::newRow("company 1") << none << QStringLiteral("INSERT INTO company (id, name) VALUES (1, 'Фирма')") << ok;
    QTest::newRow("unknown accounting basis")
        << none << QStringLiteral("INSERT INTO company (id, name, accounting_basis) VALUES (1, 'Фирма', 'IFRS')") << check;

    // Journal lines and accounts.
    QTest::newRow("entry into posted document")
        << none
        << QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) VALUES (2, 2, '411', '702', 5)")
        << frozenEntries;
    QTest::newRow("change entry of posted document") << none << QStringLiteral("UPDATE entries SET note = 'x' WHERE id = 2") << frozenEntries;
    QTest::newRow("move entry into posted document") << none << QStringLiteral("UPDATE entries SET document_id = 2, line_no = 7 WHERE id = 1")
                                                     << frozenEntries;
    QTest::newRow("delete entry of posted document") << none << QStringLiteral("DELETE FROM entries WHERE id = 2") << frozenEntries;
    // A negative amount is valid in an entry; an amount of zero is not, as a later row shows.
    QTest::newRow("change entry of draft") << none << QStringLiteral("UPDATE entries SET amount_cents = -100 WHERE id = 1") << ok;
    // Account 4 is of kind group and only sums up the accounts below it, so it cannot take entries
    // itself.
    QTest::newRow("entry on group account")
        << none
        << QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) VALUES (1, 2, '4', '702', 5)")
        << QStringLiteral("Не може да се осчетоводява по групова сметка.");
    QTest::newRow("entry with one account twice")
        << none
        << QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) VALUES (1, 2, '411', '411', 5)")
        << check;
    QTest::newRow("entry of zero")
        << none
        << QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) VALUES (1, 2, '411', '702', 0)")
        << check;
    // Account 702 is named in the entries of the journal, and one such entry is enough to keep it.
    QTest::newRow("delete account with entries") << none << QStringLiteral("DELETE FROM accounts WHERE code = '702'") << usedAccount;
    // Account 504 has no entries. An opening balance alone also counts as use, while the next row
    // deletes the same account freely without it.
    QTest::newRow("delete account with opening balance")
        << QStringList{QStringLiteral("INSERT INTO opening_balances (account_code, fiscal_year, amount_cents) VALUES ('504', 2025, 100)")}
        << QStringLiteral("DELETE FROM accounts WHERE code = '504'") << usedAccount;
    QTest::newRow("delete unused account") << none << QStringLiteral("DELETE FROM accounts WHERE code = '504'") << ok;
    QTest::newRow("partner name twice") << none << QStringLiteral("INSERT INTO partners (name) VALUES ('Алфа ООД')") << unique;

    // Audit trail and sign-in journal.
    QTest::newRow("change audit record") << none << QStringLiteral("UPDATE audit_log SET action = 'x'") << audit;
    // SQLite triggers fire per row, so an UPDATE or DELETE on an empty table would pass unnoticed.
    // This is why initTestCase writes one record into audit_log and one into signin_log.
    QTest::newRow("delete audit record") << none << QStringLiteral("DELETE FROM audit_log") << audit;
    // An erasure of personal data, while its row stands, overwrites what a record says, never who made it or when.
    const QStringList erasing{QStringLiteral("INSERT INTO erasing (person) VALUES ('partner-1')")};
    QTest::newRow("audit record in an erasure") << erasing
                                                << QStringLiteral("UPDATE audit_log SET action = 'x', details = NULL") << ok;
    QTest::newRow("audit record's author in an erasure") << erasing << QStringLiteral("UPDATE audit_log SET user_name = 'x'")
                                                         << audit;
    QTest::newRow("audit record's time in an erasure") << erasing << QStringLiteral("UPDATE audit_log SET ts = 'x'") << audit;
    // An erasure loosens the rule for updates of the text alone; records still cannot be removed.
    QTest::newRow("delete audit record in an erasure") << erasing << QStringLiteral("DELETE FROM audit_log") << audit;
    QTest::newRow("add audit record") << none << QStringLiteral("INSERT INTO audit_log (user_name, action) VALUES ('Иван', 'Вход')") << ok;
    // The sign-in journal can be neither changed nor deleted from, each with a message of its own.
    QTest::newRow("change sign-in journal") << none << QStringLiteral("UPDATE signin_log SET ok = 1")
                                            << QStringLiteral("Журналът на входовете не може да бъде променян.");
    QTest::newRow("delete sign-in journal") << none << QStringLiteral("DELETE FROM signin_log")
                                            << QStringLiteral("Журналът на входовете не може да бъде изтриван.");
    QTest::newRow("unknown pending operation")
        << none << QStringLiteral("INSERT INTO audit_pending (entity, entity_key, op, change) VALUES ('x', '1', 'merge', '{}')") << check;

    // Settlements, payment orders, bank statements.
    QTest::newRow("settle with posted payment")
        << none << QStringLiteral("INSERT INTO settlements (payment_doc_id, line_no, open_item_id, amount_cents) VALUES (4, 2, 1, 10)")
        << frozenPayments;
    // Settlement 2 belongs to payment document 4, which is posted. The next row removes settlement
    // 1, whose payment is the draft with number 1.
    QTest::newRow("remove settlement of posted payment") << none << QStringLiteral("DELETE FROM settlements WHERE id = 2") << frozenPayments;
    QTest::newRow("remove settlement of draft") << none << QStringLiteral("DELETE FROM settlements WHERE id = 1") << ok;
    // Refused although the payment is a draft: a settlement is not edited at all, it is deleted
    // and entered again.
    QTest::newRow("edit settlement") << none << QStringLiteral("UPDATE settlements SET amount_cents = 50 WHERE id = 1")
                                     << QStringLiteral("Разплащанията не се редактират; изтрийте черновата и я въведете отново.");
    // A settlement pays exactly one thing, an invoice or an open item. Naming both fails here,
    // naming neither fails in the next row, and the open item alone passes after that.
    QTest::newRow("settle invoice and item at once")
        << none
        << QStringLiteral("INSERT INTO settlements (payment_doc_id, line_no, invoice_doc_id, open_item_id, amount_cents) VALUES (1, 2, 2, 1, 10)")
        << check;
    QTest::newRow("settle nothing")
        << none << QStringLiteral("INSERT INTO settlements (payment_doc_id, line_no, amount_cents) VALUES (1, 2, 10)") << check;
    QTest::newRow("settle open item")
        << none << QStringLiteral("INSERT INTO settlements (payment_doc_id, line_no, open_item_id, amount_cents) VALUES (1, 2, 1, 10)") << ok;
    // A payment order follows a similar rule: it needs something to pay, and an invoice is enough.
    QTest::newRow("payment order for nothing") << none << QStringLiteral("INSERT INTO payment_orders (amount_cents) VALUES (10)") << check;
    QTest::newRow("payment order for invoice")
        << none << QStringLiteral("INSERT INTO payment_orders (invoice_doc_id, amount_cents) VALUES (2, 10)") << ok;
    // Repeats the statement from initTestCase value for value, so importing the same statement
    // again is stopped by the database itself.
    QTest::newRow("statement imported twice")
        << none
        << QStringLiteral("INSERT INTO bank_statements (account_code, iban, statement_ref, statement_date, closing_cents) "
                          "VALUES ('503', 'BG80BNBG96611020345678', '2025-001', '2025-03-31', 0)")
        << unique;

    // Administration tables.
    QTest::newRow("posting rule without text")
        << none << QStringLiteral("INSERT INTO posting_rules (kind, match, debit) VALUES ('bank_text', '', '629')") << check;
    // The credit account may be left out of a rule that looks for a bank text; a search text that
    // is empty may not be used, as the row above shows.
    QTest::newRow("posting rule")
        << none << QStringLiteral("INSERT INTO posting_rules (kind, match, debit) VALUES ('bank_text', 'лихва', '629')") << ok;
    // The check looks at the form, four digits, a hyphen and two digits, and not at the value of
    // the month, so 13 passes while the single digit in the next row fails.
    QTest::newRow("correction period of digits")
        << none << QStringLiteral("INSERT INTO corrections (document_id, period) VALUES (1, '2025-13')") << ok;
    QTest::newRow("correction period with one-digit month")
        << none << QStringLiteral("INSERT INTO corrections (document_id, period) VALUES (1, '2025-3')") << check;
    // A day of the month beyond 31 is refused when the template is stored.
    QTest::newRow("template on day 32")
        << none << QStringLiteral("INSERT INTO doc_templates (name, document_id, day) VALUES ('Наем', 2, 32)") << check;
    // The next number may stand one past the last, 200 after 199, which marks a range with nothing
    // left. The two rows below go one step too far on either side: 201 past the end and 99 before
    // the start.
    QTest::newRow("range used up")
        << none
        << QStringLiteral("INSERT INTO doc_number_ranges (type_code, name, first_no, next_no, last_no) VALUES ('ФА', 'Магазин', 100, 200, 199)")
        << ok;
    QTest::newRow("range next beyond the end")
        << none
        << QStringLiteral("INSERT INTO doc_number_ranges (type_code, name, first_no, next_no, last_no) VALUES ('ФА', 'Магазин', 100, 201, 199)")
        << check;
    QTest::newRow("range next before the start")
        << none
        << QStringLiteral("INSERT INTO doc_number_ranges (type_code, name, first_no, next_no, last_no) VALUES ('ФА', 'Магазин', 100, 99, 199)")
        << check;

    // VAT entries.
    QTest::newRow("VAT amount of posted document") << none << QStringLiteral("UPDATE vat_entries SET vat_cents = 1 WHERE id = 2")
                                                   << QStringLiteral("Сумите по ДДС на осчетоводен документ не могат да бъдат променяни.");
    // The row belongs to a draft, so the old document alone would allow the change; the new one,
    // document 2, is posted and must be tested too.
    QTest::newRow("VAT row of draft moved onto posted document")
        << none << QStringLiteral("UPDATE vat_entries SET document_id = 2 WHERE id = 1")
        << QStringLiteral("Сумите по ДДС на осчетоводен документ не могат да бъдат променяни.");
    // March is open and April is filed, so here it is the new period that forbids the move. In the
    // next row the old period is the filed one.
    QTest::newRow("VAT row moved into filed month") << none << QStringLiteral("UPDATE vat_entries SET period = '2025-04' WHERE id = 2")
                                                    << filed;
    QTest::newRow("VAT row of filed month re-dealt") << none << QStringLiteral("UPDATE vat_entries SET deal_code = '09' WHERE id = 3")
                                                     << filed;
    // Posting freezes the amounts but not the classification: deal and period may still change as
    // long as neither month is filed.
    QTest::newRow("VAT row moved between open months")
        << none << QStringLiteral("UPDATE vat_entries SET period = '2025-05', deal_code = 'ВОД' WHERE id = 2") << ok;
    QTest::newRow("delete VAT row of posted document") << none << QStringLiteral("DELETE FROM vat_entries WHERE id = 2")
                                                       << QStringLiteral("Записите по ДДС на осчетоводен документ не могат да бъдат изтривани.");
    // Document 4 is posted and April is filed, so no further row may join that month's figures.
    QTest::newRow("VAT row for posted document in filed month")
        << none << QStringLiteral("INSERT INTO vat_entries (document_id, deal_code, base_cents, period) VALUES (4, 'ИЗН', 5, '2025-04')")
        << filed;
    // The same insert for a draft passes: a filed month binds the VAT rows of posted documents.
    // The next row likewise moves a draft's own row into April.
    QTest::newRow("VAT row for draft in filed month")
        << none << QStringLiteral("INSERT INTO vat_entries (document_id, deal_code, base_cents, period) VALUES (1, 'ИЗН', 5, '2025-04')")
        << ok;
    QTest::newRow("VAT row of draft changed") << none
                                              << QStringLiteral("UPDATE vat_entries SET base_cents = 7, period = '2025-04' WHERE id = 1")
                                              << ok;
    QTest::newRow("VAT row of unknown source")
        << none
        << QStringLiteral("INSERT INTO vat_entries (document_id, deal_code, base_cents, period, source) VALUES (1, '20', 5, '2025-03', 'x')")
        << check;

    // Dimensions of journal lines and account maps.
    QTest::newRow("value of another dimension")
        << none << QStringLiteral("INSERT INTO entry_dims (entry_id, dimension_id, value_id) VALUES (1, 2, 1)")
        << QStringLiteral("Стойността не е от този аналитичен признак.");
    // Value 2 belongs to dimension 2, so the pair fits; value 1 in the row above belongs to
    // dimension 1 and does not.
    QTest::newRow("value of its dimension")
        << none << QStringLiteral("INSERT INTO entry_dims (entry_id, dimension_id, value_id) VALUES (1, 2, 2)") << ok;
    QTest::newRow("dimension on posted line")
        << none << QStringLiteral("INSERT INTO entry_dims (entry_id, dimension_id, value_id) VALUES (2, 2, 2)") << frozenEntries;
    // The setup adds a second value to dimension 1. The new value therefore fits its dimension,
    // and the posted entry is the one reason left to refuse.
    QTest::newRow("dimension of posted line changed")
        << QStringList{QStringLiteral("INSERT INTO dimension_values (id, dimension_id, code, name) VALUES (3, 1, 'B', 'Склад')")}
        << QStringLiteral("UPDATE entry_dims SET value_id = 3 WHERE entry_id = 2") << frozenEntries;
    // The draft entry first gets a value for dimension 2, which entry 2 does not have. Moving it
    // causes no duplicate, so the refusal comes from the posted target.
    QTest::newRow("dimension moved onto posted line")
        << QStringList{QStringLiteral("INSERT INTO entry_dims (entry_id, dimension_id, value_id) VALUES (1, 2, 2)")}
        << QStringLiteral("UPDATE entry_dims SET entry_id = 2 WHERE entry_id = 1 AND dimension_id = 2") << frozenEntries;
    // The same change of value as on the posted line, here on a draft, where it must work.
    QTest::newRow("dimension of draft line changed")
        << QStringList{QStringLiteral("INSERT INTO dimension_values (id, dimension_id, code, name) VALUES (3, 1, 'B', 'Склад')")}
        << QStringLiteral("UPDATE entry_dims SET value_id = 3 WHERE entry_id = 1") << ok;
    QTest::newRow("dimension of posted line removed") << none << QStringLiteral("DELETE FROM entry_dims WHERE entry_id = 2") << frozenEntries;
    // An account cannot be replaced by itself.
    QTest::newRow("account mapped onto itself")
        << none << QStringLiteral("INSERT INTO account_map (old_code, new_code) VALUES ('503', '503')") << check;

    // Cash accounts.
    QTest::newRow("two cash accounts with one IBAN")
        << none
        << QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code, iban) VALUES ('bank', 'Втора', '504', 'BG80BNBG96611020345678')")
        << unique;
    // The IBAN is left out, so the clash is on ledger account 503 alone. The row above does the
    // reverse, with the same IBAN on the free account 504.
    QTest::newRow("two cash accounts on one ledger account")
        << none << QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code) VALUES ('cash', 'Каса', '503')") << unique;
    // SQLite treats NULLs as distinct under UNIQUE, so several tills and terminals without an IBAN
    // can exist side by side.
    QTest::newRow("cash accounts without IBAN")
        << QStringList{QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code) VALUES ('cash', 'Каса', '504')")}
        << QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code) VALUES ('pos', 'ПОС', '629')") << ok;

    // Attachments.
    QTest::newRow("delete attachment") << none << QStringLiteral("DELETE FROM attachments WHERE id = 1")
                                       << QStringLiteral("Записът за прикачен файл не се изтрива. Съдържанието се унищожава след срока за съхранение.");
    // Attachment 2 already has a destruction time in the fixture, which freezes its row.
    QTest::newRow("note of destroyed file") << none << QStringLiteral("UPDATE attachments SET note = 'x' WHERE id = 2")
                                            << QStringLiteral("Унищожен файл не се променя.");
    // While an erasure stands, the file name and note of a destroyed file may be overwritten,
    // since they can contain personal data.
    QTest::newRow("destroyed file's name in an erasure")
        << erasing << QStringLiteral("UPDATE attachments SET file_name = 'x', note = '' WHERE id = 2") << ok;
    // The destruction itself cannot be undone, with or without an erasure.
    QTest::newRow("destroyed file brought back in an erasure")
        << erasing << QStringLiteral("UPDATE attachments SET destroyed_at = NULL WHERE id = 2")
        << QStringLiteral("Унищожен файл не се променя.");
    // The freeze goes by the state before the update, so destroying a file and writing a note
    // about it fit into one statement.
    QTest::newRow("destroy live file")
        << none << QStringLiteral("UPDATE attachments SET destroyed_at = '2026-01-01T00:00:00', note = 'x' WHERE id = 1") << ok;
    // Links name their target by a fixed set of words; invoice is not among them, and document is.
    QTest::newRow("link to unknown entity")
        << none << QStringLiteral("INSERT INTO attachment_links (attachment_id, entity, entity_id) VALUES (1, 'invoice', 2)") << check;
    QTest::newRow("link to document")
        << none << QStringLiteral("INSERT INTO attachment_links (attachment_id, entity, entity_id) VALUES (1, 'document', 2)") << ok;

    // Invoice lines.
    const QString line = QStringLiteral(
        "INSERT INTO document_lines (document_id, line_no, description, quantity_micros, price_micros, base_cents, "
        "vat_rate_micros, vat_cents, deal_code, account_code) VALUES (%1, 2, 'Ред', 1000000, 1000000, 100, 20000000, 20, '20', '702')");
    QTest::newRow("line into posted invoice") << none << line.arg(2) << frozenLines;
    QTest::newRow("line into draft") << none << line.arg(1) << ok;
    QTest::newRow("line of posted invoice changed") << none << QStringLiteral("UPDATE document_lines SET description = 'x' WHERE id = 2")
                                                    << frozenLines;
    QTest::newRow("line moved into posted invoice")
        << none << QStringLiteral("UPDATE document_lines SET document_id = 2, line_no = 5 WHERE id = 1") << frozenLines;
    QTest::newRow("line of posted invoice removed") << none << QStringLiteral("DELETE FROM document_lines WHERE id = 2") << frozenLines;
    QTest::newRow("line of draft changed") << none << QStringLiteral("UPDATE document_lines SET description = 'x' WHERE id = 1") << ok;
}

void TestSchemaCore::integrity()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, statement);
    QFETCH(QString, expected);

    // The journal built by initTestCase is shared by all rows of the table, which is why nothing
    // here may be committed.
    const Database &db = *ledger_.db;
    // Every row works on the same journal and leaves it as it was: the transaction is never committed.
    Transaction tx(db);
    // A failing setup statement is reported as such. Otherwise its error could pass for the
    // refusal that the row expects. QVERIFY2 returns early, and tx leaves its scope then too, so a
    // failed row does not disturb the next.
    for (const QString &s : setup) {
        const QString error = errorOf([&] { db.exec(s); });
        QVERIFY2(error.isEmpty(), qPrintable(s + QLatin1String(": ") + error));
    }
    const QString error = errorOf([&] { db.exec(statement); });
    // Prints the text actually received, because the expected one can be read from the row while
    // the answer of the database cannot.
    QVERIFY2(outcomeMatches(error, expected), qPrintable(QStringLiteral("got \"%1\"").arg(error)));
}

// Lists queries on the views over the journal of initTestCase, with each answer joined into one
// string.
void TestSchemaCore::views_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("expected");

    // The table holds year 2025 and month 1 as two numbers; the view gives them as 2025-01, padded
    // to match the start of a date.
    QTest::newRow("closed months") << QStringLiteral("SELECT group_concat(ym) FROM closed_months") << QStringLiteral("2025-01");
    QTest::newRow("filed VAT months") << QStringLiteral("SELECT group_concat(ym) FROM vat_filed_months") << QStringLiteral("2025-04");
    // Entries 1 and 3 belong to drafts and must not appear. The inner ORDER BY settles the order
    // in which group_concat joins the ids.
    QTest::newRow("posted lines only")
        << QStringLiteral("SELECT group_concat(entry_id) FROM (SELECT entry_id FROM ledger_lines ORDER BY entry_id)") << QStringLiteral("2,4");
    // In SQL, joining with a NULL makes the whole result NULL, so one missing field would turn
    // this answer into "null".
    QTest::newRow("line with document fields")
        << QStringLiteral("SELECT doc_date || '|' || type_code || '|' || kind || '|' || number || '|' || partner_id || '|' || debit_code "
                          "|| '|' || credit_code || '|' || amount_cents FROM ledger_lines WHERE entry_id = 2")
        << QStringLiteral("2025-03-06|ФА|sell|0000000001|1|411|702|12000");
    // Pins both the names and the order of the columns. A migration that builds this view anew has
    // to keep them, or add to this list.
    QTest::newRow("ledger line columns")
        << QStringLiteral("SELECT group_concat(name) FROM pragma_table_info('ledger_lines')")
        << QStringLiteral("entry_id,document_id,line_no,doc_date,posted_at,type_code,kind,number,basis,partner_id,partner_label,"
                          "debit_code,credit_code,amount_cents,note,quantity_micros,unit,currency,fx_amount_cents,fx_rate_micros,"
                          "item_id,employee_id");
    // GLOB has no repeat count, so every digit is written out. It returns 1 on a match; the space
    // that SQLite's own datetime() puts between date and time would give 0.
    QTest::newRow("time of insert is local with T")
        << QStringLiteral("SELECT created_at GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9]' "
                          "FROM documents WHERE id = 1")
        << QStringLiteral("1");
}

void TestSchemaCore::views()
{
    QFETCH(QString, query);
    QFETCH(QString, expected);
    // Runs outside a transaction since the queries only read.
    QCOMPARE(text(*ledger_.db, query), expected);
}

// Lists what the migrations themselves put into a new file. Many queries name their codes or keys
// explicitly, so rows added by later migrations do not disturb them.
void TestSchemaCore::seedRows_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("expected");

    // COALESCE turns a missing series into empty text; without it a type without a series would
    // give NULL for the whole line.
    const QString type = QStringLiteral("SELECT name || '|' || kind || '|' || journal || '|' || numbering || '|' || pad_width || '|' "
                                        "|| COALESCE(series, '') FROM doc_types WHERE code = '%1'");
    // Automatic numbers padded to ten digits, as in the 0000000001 given to the invoice of the
    // fixture.
    QTest::newRow("sales invoice") << type.arg(QStringLiteral("ФА")) << QStringLiteral("Фактура за продажба|sell|Продажби|auto|10|");
    // The number comes from the supplier's paper, so there is nothing to pad and no counter is
    // kept.
    QTest::newRow("purchase invoice") << type.arg(QStringLiteral("ФП")) << QStringLiteral("Фактура за покупка|buy|Покупки|external|0|");
    QTest::newRow("storno") << type.arg(QStringLiteral("СТ")) << QStringLiteral("Сторно|storno|Общ|original|0|");
    QTest::newRow("payroll sheet") << type.arg(QStringLiteral("ВЗ")) << QStringLiteral("Ведомост за заплати|payroll|ТРЗ|auto|0|");
    // The last field names ФА: credit and debit notes draw their numbers from the invoice series
    // and have no counter of their own.
    QTest::newRow("credit note") << type.arg(QStringLiteral("КИ")) << QStringLiteral("Кредитно известие|sell|Продажби|auto|10|ФА");
    QTest::newRow("debit note") << type.arg(QStringLiteral("ДИ")) << QStringLiteral("Дебитно известие|sell|Продажби|auto|10|ФА");
    QTest::newRow("closing entry") << type.arg(QStringLiteral("ПС")) << QStringLiteral("Приключвателна статия|order|Общ|auto|0|");
    // Thirteen types are asked for and nine have a counter. ФП is numbered externally, СТ takes
    // the original's number, and КИ and ДИ share the series of ФА. Each counter starts at 1.
    QTest::newRow("series of the first types")
        << QStringLiteral("SELECT group_concat(type_code || '=' || next_no) FROM (SELECT type_code, next_no FROM doc_series "
                          "WHERE type_code IN ('ФА', 'ФП', 'ПР', 'БИ', 'ПКО', 'РКО', 'МО', 'ВЗ', 'СР', 'СТ', 'КИ', 'ДИ', 'ПС') ORDER BY rowid)")
        << QStringLiteral("ФА=1,ПР=1,БИ=1,ПКО=1,РКО=1,МО=1,ВЗ=1,СР=1,ПС=1");

    // Missing values are spelled out, "null" for the rate and "-" for a cell of the return, so
    // that a rate of 0 and no rate at all remain different in the expected text.
    const QString deal = QStringLiteral(
        "SELECT name || '|' || COALESCE(rate_micros, 'null') || '|' || side || '|' || COALESCE(sale_base, '-') || '|' || "
        "COALESCE(sale_vat, '-') || '|' || COALESCE(purchase_base, '-') || '|' || COALESCE(purchase_vat, '-') || '|' || in_total "
        "|| '|' || no_credit || '|' || vies || '|' || sort || '|' || reporting || '|' || basis || '|' || active FROM vat_deals WHERE code = '%1'");
    QTest::newRow("deal 20") << deal.arg(QStringLiteral("20"))
                             << QStringLiteral("Облагаема доставка, 20 %|20000000|sale|11|12|-|-|1|0||10|Продажби к. 11 и 12|ЗДДС, чл. 66, ал. 1|1");
    // A true zero rate, stored as 0, with a base cell, no VAT cell, and goods as its VIES kind.
    QTest::newRow("deal ВОД") << deal.arg(QStringLiteral("ВОД"))
                              << QStringLiteral("Вътреобщностна доставка на стоки|0|sale|20|-|-|-|1|0|goods|30|Продажби к. 20 · VIES|ЗДДС, чл. 53|1");
    // Side both: one document fills the sales cells 14 and 15 and the purchase cells 10 and 11.
    QTest::newRow("deal ОН") << deal.arg(QStringLiteral("ОН"))
                             << QStringLiteral("Получена доставка с обратно начисляване|20000000|both|14|15|10|11|1|0||120|"
                                               "Протокол по чл. 117 · продажби к. 14 и 15, покупки к. 10 и 11|ЗДДС, чл. 82, ал. 2-6|1");
    // No rate and no VAT cell, only the base in cell 9, and the no_credit flag set to 1.
    QTest::newRow("deal БДК") << deal.arg(QStringLiteral("БДК"))
                              << QStringLiteral("Покупка без право на данъчен кредит или без данък|null|purchase|-|-|9|-|0|1||230|Покупки к. 9|ЗДДС, чл. 70|1");
    // Left out of the total (in_total is 0) although it has a sales cell, and listed for VIES as
    // services.
    QTest::newRow("deal У21") << deal.arg(QStringLiteral("У21"))
                              << QStringLiteral("Услуга по чл. 21, ал. 2 с място на изпълнение в друга държава членка|null|sale|22|-|-|-|0|0|"
                                                "services|60|Продажби к. 22 · VIES|ЗДДС, чл. 21, ал. 2|1");
    // Counts fifteen named codes, so a missing one is noticed while further deals may be added.
    QTest::newRow("deals of the first migrations")
        << QStringLiteral("SELECT COUNT(*) FROM vat_deals WHERE code IN ('20', '09', 'ВОД', 'ИЗН', 'Д140', 'У21', 'Д69', 'ОСВ', 'ТРИ', "
                          "'ВОП', 'ОН', 'ПДК', 'ЧДК', 'БДК', 'ТРП')")
        << QStringLiteral("15");

    // A parameter is found by key and first day of validity. Values are text, so 2300.00 keeps its
    // zeros, and the source вграден marks rows that came with the program.
    const QString param = QStringLiteral("SELECT value || '|' || source FROM legal_params WHERE key = '%1' AND valid_from = '%2'");
    QTest::newRow("standard VAT rate") << param.arg(QStringLiteral("vat.rate.standard"), QStringLiteral("2007-01-01")) << QStringLiteral("20|вграден");
    QTest::newRow("lev per euro") << param.arg(QStringLiteral("currency.bgn_per_eur"), QStringLiteral("1999-01-01")) << QStringLiteral("1.95583|вграден");
    QTest::newRow("cash payment limit") << param.arg(QStringLiteral("cash.payment_limit"), QStringLiteral("2026-01-01")) << QStringLiteral("5112.92|вграден");
    // The figure after a later script corrected it. What happens to a value the user changed is
    // tested in employerRateKeepsUserValue.
    QTest::newRow("employer rate corrected") << param.arg(QStringLiteral("payroll.employer_rate"), QStringLiteral("2026-01-01"))
                                             << QStringLiteral("18.52|вграден");
    // The value for a day is the row with the latest valid_from not after it. On 31 July the
    // August row does not count yet; the next row asks one day later and gets the new amount.
    QTest::newRow("insurable income to July")
        << QStringLiteral("SELECT value FROM legal_params WHERE key = 'payroll.max_insurable' AND valid_from <= '2026-07-31' "
                          "ORDER BY valid_from DESC LIMIT 1")
        << QStringLiteral("2111.64");
    QTest::newRow("insurable income from August")
        << QStringLiteral("SELECT value FROM legal_params WHERE key = 'payroll.max_insurable' AND valid_from <= '2026-08-01' "
                          "ORDER BY valid_from DESC LIMIT 1")
        << QStringLiteral("2300.00");
    // Sorted by key in descending order, tzpb_min comes before tzpb_max, hence 0.4 first.
    QTest::newRow("work accident fund") << QStringLiteral("SELECT group_concat(value) FROM (SELECT value FROM legal_params "
                                                          "WHERE key IN ('payroll.tzpb_min', 'payroll.tzpb_max') ORDER BY key DESC)")
                                        << QStringLiteral("0.4,1.1");
    // The value is empty text, not NULL; with NULL the join would give "null" and not the bare
    // source.
    QTest::newRow("extra non-working days") << param.arg(QStringLiteral("calendar.extra_nonworking"), QStringLiteral("2026-01-01"))
                                            << QStringLiteral("|вграден");
    // A yearly deadline is stored as month and day without a year.
    QTest::newRow("corporate return") << param.arg(QStringLiteral("calendar.corporate_return"), QStringLiteral("2021-01-01"))
                                      << QStringLiteral("06-30|вграден");
    QTest::newRow("definition of a deadline")
        << QStringLiteral("SELECT title || '|' || section || '|' || kind || '|' || basis || '|' || sort FROM legal_param_defs "
                          "WHERE key = 'calendar.contributions_day'")
        << QStringLiteral("Ден от месеца за осигуровки и данък по чл. 42|Срокове|day|КСО, чл. 7; ЗДДФЛ, чл. 65, ал. 11|110");

    // The inner SELECT yields NULL when the key does not exist, and COALESCE makes that "missing",
    // so an absent setting cannot be mistaken for an empty one.
    const QString setting = QStringLiteral("SELECT COALESCE((SELECT value FROM settings WHERE key = '%1'), 'missing')");
    QTest::newRow("auto VAT") << setting.arg(QStringLiteral("auto_vat")) << QStringLiteral("1");
    QTest::newRow("leva not shown") << setting.arg(QStringLiteral("show_bgn")) << QStringLiteral("0");
    // A later script deletes this key; the upgrade table checks the same for an older file.
    QTest::newRow("two factor removed") << setting.arg(QStringLiteral("two_factor")) << QStringLiteral("missing");
    QTest::newRow("automatic sign-out") << setting.arg(QStringLiteral("auto_signout")) << QStringLiteral("1");
    QTest::newRow("four eyes") << setting.arg(QStringLiteral("four_eyes")) << QStringLiteral("0");
    // Lies between the bounds 0.4 and 1.1 tested above.
    QTest::newRow("work accident rate") << setting.arg(QStringLiteral("payroll.tzpb_rate")) << QStringLiteral("0.9");
    QTest::newRow("lock after") << setting.arg(QStringLiteral("security.lock_after")) << QStringLiteral("5");
    QTest::newRow("password length") << setting.arg(QStringLiteral("security.password_min_length")) << QStringLiteral("10");
    QTest::newRow("backup interval") << setting.arg(QStringLiteral("backup_interval_hours")) << QStringLiteral("4");
    QTest::newRow("stock method") << setting.arg(QStringLiteral("policy.stock_method")) << QStringLiteral("average");
    // Settings keep the rate as text with two decimals, while the tax category below holds it in
    // millionths of a percent, 33333333.
    QTest::newRow("depreciation VI") << setting.arg(QStringLiteral("policy.depr_rate.VI")) << QStringLiteral("33.33");
    QTest::newRow("cash limit blocks") << setting.arg(QStringLiteral("cash.block_limit")) << QStringLiteral("1");
    QTest::newRow("sale issues stock") << setting.arg(QStringLiteral("stock.sale_issue")) << QStringLiteral("1");

    QTest::newRow("tax category VI") << QStringLiteral("SELECT max_rate_micros FROM tax_categories WHERE code = 'VI'")
                                     << QStringLiteral("33333333");
    QTest::newRow("tax category IV")
        << QStringLiteral("SELECT name || '|' || max_rate_micros FROM tax_categories WHERE code = 'IV'")
        << QStringLiteral("Компютри, периферни устройства, софтуер, мобилни телефони|50000000");
    // Ordered by rowid, that is by insertion. All three are marked as built in.
    QTest::newRow("built-in roles")
        << QStringLiteral("SELECT group_concat(code || ':' || name || ':' || builtin) FROM (SELECT * FROM roles ORDER BY rowid)")
        << QStringLiteral("chief_accountant:Главен счетоводител:1,accountant:Оперативен счетоводител:1,auditor:Одитор:1");
    // The chief accountant is missing from the answer because role_rights has no rows for that
    // role, and GROUP BY lists only codes that occur.
    QTest::newRow("rights per role")
        << QStringLiteral("SELECT group_concat(role_code || '=' || n) FROM (SELECT role_code, COUNT(*) AS n FROM role_rights "
                          "GROUP BY role_code ORDER BY role_code)")
        << QStringLiteral("accountant=38,auditor=13");
    // Thirteen keys, the same number as in the row above. Except for admin.audit they are all view
    // rights.
    QTest::newRow("auditor rights")
        << QStringLiteral("SELECT group_concat(right_key) FROM (SELECT right_key FROM role_rights WHERE role_code = 'auditor' "
                          "ORDER BY right_key)")
        << QStringLiteral("admin.audit,admin.view,bank.view,buy.view,fa.view,fs.view,hr.view,inv.view,nom.view,ops.view,rep.view,"
                          "sales.view,vat.view");
    // Approving payments, closing, managing nomenclatures and four administration rights must not
    // be granted to this role; a count of 0 covers all seven at once.
    QTest::newRow("accountant lacks")
        << QStringLiteral("SELECT COUNT(*) FROM role_rights WHERE role_code = 'accountant' AND right_key IN ('bank.approve', 'fs.close', "
                          "'nom.manage', 'admin.company', 'admin.users', 'admin.settings', 'admin.backup')")
        << QStringLiteral("0");
    // The patterns take every right to enter, delete or post, plus the one for partners: 25 of the
    // role's 38.
    QTest::newRow("accountant enters and posts")
        << QStringLiteral("SELECT COUNT(*) FROM role_rights WHERE role_code = 'accountant' AND (right_key LIKE '%.enter' "
                          "OR right_key LIKE '%.delete' OR right_key LIKE '%.post' OR right_key = 'nom.partners')")
        << QStringLiteral("25");
    // The first number shows that all fifteen units exist, the second that each of them is active.
    QTest::newRow("units")
        << QStringLiteral("SELECT COUNT(*) || '|' || SUM(active) FROM units WHERE code IN ('бр', 'кг', 'г', 'т', 'л', 'м', 'м2', 'м3', 'ч', "
                          "'ден', 'мес', 'км', 'компл', 'оп', 'кВтч')")
        << QStringLiteral("15|15");
    QTest::newRow("kilowatt hour") << QStringLiteral("SELECT name FROM units WHERE code = 'кВтч'") << QStringLiteral("киловатчас");
    // Two counts of lines and two of account mappings, for BS and PL in turn. A script that adds a
    // line to either has to raise the number here.
    QTest::newRow("statement lines")
        << QStringLiteral("SELECT (SELECT COUNT(*) FROM statement_lines WHERE statement = 'BS') || '|' || "
                          "(SELECT COUNT(*) FROM statement_lines WHERE statement = 'PL') || '|' || "
                          "(SELECT COUNT(*) FROM statement_map WHERE statement = 'BS') || '|' || "
                          "(SELECT COUNT(*) FROM statement_map WHERE statement = 'PL')")
        << QStringLiteral("14|17|12|12");
    // A total is not stored as a figure but as a formula over the codes of other lines.
    QTest::newRow("equity total")
        << QStringLiteral("SELECT sort || '|' || label || '|' || kind || '|' || formula FROM statement_lines WHERE statement = 'BS' AND code = 'P.A'")
        << QStringLiteral("80|А. Собствен капитал|total|P.A1+P.A2+P.A3+P.A4");
    // Accounts beginning with 4 can stand on either side: a debit balance goes to line A.V and a
    // credit balance to P.B.
    QTest::newRow("receivables on both sides")
        << QStringLiteral("SELECT group_concat(measure || '>' || line_code) FROM (SELECT * FROM statement_map WHERE statement = 'BS' "
                          "AND prefix = '4' ORDER BY measure)")
        << QStringLiteral("credit_balance>P.B,debit_balance>A.V");
    QTest::newRow("result of the year")
        << QStringLiteral("SELECT formula FROM statement_lines WHERE statement = 'PL' AND code = 'RES'") << QStringLiteral("RT-ET");
    QTest::newRow("budget accounts")
        << QStringLiteral("SELECT group_concat(code || ':' || iban || ':' || payee) FROM (SELECT * FROM budget_accounts ORDER BY sort)")
        << QStringLiteral("tax:BG88BNBG96618000195001:НАП,doo:BG97BNBG96618000112001:НАП,health:BG16BNBG96618000112101:НАП,"
                          "dzpo:BG65BNBG96618000111801:НАП");
    // All four accounts must state their source in the same words.
    QTest::newRow("budget accounts source")
        << QStringLiteral("SELECT COUNT(*) FROM budget_accounts WHERE source LIKE '%в сила от 02.10.2023 г.%'") << QStringLiteral("4");
    // The built-in rules post to account 629, and a new file has no chart yet. The upgraded file
    // does have 629 and receives them.
    QTest::newRow("no posting rules without 629") << QStringLiteral("SELECT COUNT(*) FROM posting_rules") << QStringLiteral("0");
    // Cash accounts are derived from ledger accounts, so without a chart there are none; the
    // counterpart is the last row of upgradeCarriesData_data.
    QTest::newRow("no cash accounts without chart") << QStringLiteral("SELECT COUNT(*) FROM cash_accounts") << QStringLiteral("0");
}

void TestSchemaCore::seedRows()
{
    QFETCH(QString, query);
    QFETCH(QString, expected);
    // Reads from the file that no test writes to, so the answers are those of the scripts alone.
    QCOMPARE(text(*fresh_.db, query), expected);
}

// Lists what the later scripts must have made of the version 3 rows written in initTestCase; the
// document numbers refer to those rows.
void TestSchemaCore::upgradeCarriesData_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("expected");

    // The old documents had amounts but no rate. The migration works it out from VAT and base, and
    // this query shows a NULL rate as "null".
    const QString rate = QStringLiteral("SELECT COALESCE(vat_rate_micros, 'null') FROM documents WHERE id = %1");
    // 900 on 10,000 is 9 %. Document 1 lies in December 2024, which is closed, so the migration
    // must be able to write where an ordinary change is refused.
    QTest::newRow("rate derived in closed month") << rate.arg(1) << QStringLiteral("9000000");
    // 1,949 on 10,000 is 19.49 %, rounded to a whole percent.
    QTest::newRow("rate rounded") << rate.arg(12) << QStringLiteral("19000000");
    // −1,000 on −5,000 is again 20 %: the signs cancel out.
    QTest::newRow("rate of credit note") << rate.arg(9) << QStringLiteral("20000000");
    QTest::newRow("no rate without base") << rate.arg(10) << QStringLiteral("null");
    // A base of 0 cannot be divided by, so the rate stays NULL and the upgrade must not fail.
    QTest::newRow("no rate of zero base") << rate.arg(11) << QStringLiteral("null");
    QTest::newRow("no rate without VAT") << rate.arg(7) << QStringLiteral("null");

    // group_concat shows no row as "null" and two rows as two codes, so each expectation also
    // proves that exactly one VAT row was made.
    const QString deal = QStringLiteral("SELECT group_concat(deal_code) FROM vat_entries WHERE document_id = %1");
    QTest::newRow("reduced rate sale") << deal.arg(1) << QStringLiteral("09");
    // The country is stored as gr in small letters and still has to be recognised as a member
    // state.
    QTest::newRow("zero-rated sale to Greece") << deal.arg(2) << QStringLiteral("ВОД");
    QTest::newRow("zero-rated sale to the US") << deal.arg(3) << QStringLiteral("ИЗН");
    // Without a partner there is no country to go by, and the sale is treated as an export.
    QTest::newRow("zero-rated sale without partner") << deal.arg(4) << QStringLiteral("ИЗН");
    // Purchases are told apart by their VAT: an amount of 0 or an unknown one gives БДК, an amount
    // such as 900 gives ПДК.
    QTest::newRow("purchase without VAT") << deal.arg(5) << QStringLiteral("БДК");
    QTest::newRow("purchase with VAT") << deal.arg(6) << QStringLiteral("ПДК");
    QTest::newRow("purchase with VAT unknown") << deal.arg(7) << QStringLiteral("БДК");
    // The document kind vop decides here, although its partner is the Greek one and its VAT is
    // 2,000.
    QTest::newRow("acquisition") << deal.arg(8) << QStringLiteral("ВОП");
    QTest::newRow("credit note at 20 %") << deal.arg(9) << QStringLiteral("20");
    QTest::newRow("no VAT row without base") << deal.arg(10) << QStringLiteral("null");
    // A base of 0 still gets a VAT row, unlike the NULL base of document 10. The empty country
    // counts like an unknown one.
    QTest::newRow("zero base without country") << deal.arg(11) << QStringLiteral("ИЗН");
    // In the VAT row the unknown VAT becomes 0 and so does the rate, while the document itself
    // keeps a NULL rate. The period is taken from the document date.
    QTest::newRow("VAT row of unknown VAT")
        << QStringLiteral("SELECT period || '|' || base_cents || '|' || vat_cents || '|' || rate_micros || '|' || source "
                          "FROM vat_entries WHERE document_id = 7")
        << QStringLiteral("2025-01|10000|0|0|auto");
    // The signs of a credit note are kept, so it lowers the totals of its month.
    QTest::newRow("VAT row of credit note")
        << QStringLiteral("SELECT period || '|' || base_cents || '|' || vat_cents || '|' || rate_micros FROM vat_entries WHERE document_id = 9")
        << QStringLiteral("2025-02|-5000|-1000|20000000");

    // Ordered by id, that is by insertion. These rules exist because the old file had account 629;
    // their credit side is left empty.
    QTest::newRow("bank posting rules")
        << QStringLiteral("SELECT group_concat(kind || ':' || match || ':' || debit || ':' || COALESCE(credit, '-') || ':' || note, ';') "
                          "FROM (SELECT * FROM posting_rules ORDER BY id)")
        << QStringLiteral("bank_text:такс:629:-:Банкови такси;bank_text:комис:629:-:Банкови комисиони");
    QTest::newRow("two factor setting removed") << QStringLiteral("SELECT COUNT(*) FROM settings WHERE key = 'two_factor'")
                                                << QStringLiteral("0");
    // This user was there before the sign-in columns, so they must have usable defaults: counters
    // at 0 and no password hash.
    QTest::newRow("existing user gets defaults")
        << QStringLiteral("SELECT failed_count || '|' || totp_enabled || '|' || totp_last_step || '|' || COALESCE(password_hash, 'null') "
                          "FROM users WHERE login = 'ivan'")
        << QStringLiteral("0|0|0|null");

    // Older files described the analysis of an account in free text; the migration turns known
    // texts into separate features, none of them required.
    const QString features = QStringLiteral("SELECT group_concat(feature || ':' || required) FROM (SELECT * FROM account_features "
                                            "WHERE account_code = '%1' ORDER BY feature)");
    QTest::newRow("features of customers") << features.arg(QStringLiteral("411")) << QStringLiteral("partner:0");
    // One text can yield two features: goods give item, and counting by quantity gives quantity.
    QTest::newRow("features of goods") << features.arg(QStringLiteral("304")) << QStringLiteral("item:0,quantity:0");
    QTest::newRow("features of staff") << features.arg(QStringLiteral("421")) << QStringLiteral("employee:0");
    // The account's text joins two known phrases, but that combination is not itself a known text,
    // so nothing is guessed and no features are added.
    QTest::newRow("features only for exact texts") << features.arg(QStringLiteral("702")) << QStringLiteral("null");

    // Two old bank accounts shared ledger account 503, and a ledger account may have one cash
    // account. The one starting with BG11 is kept, though it was inserted second. Its empty name,
    // like the NULL name on 504, is replaced by the name of the ledger account. Till 501 and the
    // bank account on 503 become the defaults of their kinds.
    QTest::newRow("cash accounts carried over")
        << QStringLiteral("SELECT group_concat(kind || ':' || account_code || ':' || COALESCE(iban, '-') || ':' || COALESCE(bic, '-') || ':' "
                          "|| name || ':' || is_default, ';') FROM (SELECT * FROM cash_accounts ORDER BY account_code)")
        << QStringLiteral("cash:501:-:-:Каса в евро:1;bank:503:BG11BNBG96611020345678:-:Разплащателна сметка:1;"
                          "bank:504:BG33BNBG96611020345678:-:Валутна сметка:0");
}

void TestSchemaCore::upgradeCarriesData()
{
    QFETCH(QString, query);
    QFETCH(QString, expected);
    // Without an opened file the next line would dereference a null pointer.
    QVERIFY(upgraded_);
    QCOMPARE(text(*upgraded_, query), expected);
}

// Upgrades a file from version 9 in which the user had already changed legal values and settings.
// It shows which of them later scripts leave alone and which they replace.
void TestSchemaCore::employerRateKeepsUserValue()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rate.orx"));
    // At version 9 the employer rate already exists, so it is updated. The insurable income from
    // August and the work accident rate are inserted ahead of the scripts that bring their own
    // values.
    writeFileAtVersion(path, 9, {
        QStringLiteral("UPDATE legal_params SET value = '19.12' WHERE key = 'payroll.employer_rate'"),
        QStringLiteral("INSERT INTO legal_params (key, valid_from, value) VALUES ('payroll.max_insurable', '2026-08-01', '9999')"),
        QStringLiteral("INSERT INTO settings (key, value) VALUES ('payroll.tzpb_rate', '0.5')"),
    });
    // Declared after dir, so the database is closed before the folder is deleted.
    auto db = Database::open(path);
    QCOMPARE(db->upgradedFrom(), 9);
    // The correction to 18.52 must pass over a value that the user set, here 19.12.
    QCOMPARE(text(*db, QStringLiteral("SELECT value FROM legal_params WHERE key = 'payroll.employer_rate'")), QStringLiteral("19.12"));
    // The August amount is treated differently: the script's 2300.00 replaces the 9999 entered
    // earlier for the same day.
    QCOMPARE(text(*db, QStringLiteral("SELECT value FROM legal_params WHERE key = 'payroll.max_insurable' AND valid_from = '2026-08-01'")),
             QStringLiteral("2300.00"));
    // The default of 0.9 seen in a new file must not overwrite an existing setting.
    QCOMPARE(text(*db, QStringLiteral("SELECT value FROM settings WHERE key = 'payroll.tzpb_rate'")), QStringLiteral("0.5"));
}

// The tests need the SQLite driver and resources but no window, so a main without a GUI is enough.
QTEST_GUILESS_MAIN(TestSchemaCore)
#include "tst_schema_core.moc"
