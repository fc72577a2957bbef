// The checks of a company file, each finding its one fault, and the repairs of the three that can be mended.

#include "bookfixture.h"

#include "core/access.h"
#include "services/attachments.h"
#include "services/attachmentstore.h"
#include "services/integrity.h"

#include <functional>

using namespace tuvel;
using namespace tuvel::test;

namespace {

// Acting user for the attachment service and for the repairs that must succeed. repairRefusals()
// swaps in c.auditor() to get a refusal, so this name has to hold the right that the auditor
// lacks.
const QString User = QStringLiteral("Мария Иванова");

// A small chart, the periods of 2026 and two posted invoices numbered 1 and 2.
struct Checked : Books {
    // With invoices set to false the company has only its accounts and periods, so numbering() can
    // test a series that holds no numbers but its own.
    explicit Checked(bool invoices = true)
    {
        account(QStringLiteral("411"), QStringLiteral("active_passive"));
        account(QStringLiteral("702"), QStringLiteral("income"));
        for (int m = 1; m <= 12; ++m)
            db->exec(QStringLiteral("INSERT INTO periods (year, month) VALUES (2026, ?)"), {m});
        // The date pattern has room for one digit, so n may go up to 9 at most. After the two
        // invoices the series' next number is at least 3.
        for (int n = 1; invoices && n <= 2; ++n)
            posted(QStringLiteral("ФА"), n, QStringLiteral("2026-03-0%1").arg(n));
        // Has to come last: the inserts above leave rows in audit_pending, which check 7 would
        // report in every test.
        quiet();
    }
    // The direct writes of the fixture leave captured changes that no audit record took.
    void quiet() const { db->exec(QStringLiteral("DELETE FROM audit_pending")); }
    // A posted document with one line, which may be a line the schema's checks would refuse.
    qint64 posted(const QString &type, int number, const QString &date, bool withLine = true,
                  const QString &credit = QStringLiteral("702"), qint64 cents = 12000) const
    {
        // The number is stored twice: as text padded to ten digits, so 3 becomes 0000000003, and
        // as the plain integer in number_seq.
        const QString no = QStringLiteral("%1").arg(number, 10, 10, QLatin1Char('0'));
        if (!withLine) {
            next(type, number);
            return db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, number, number_seq, doc_date, status) "
                                           "VALUES (?, 'sale', ?, ?, ?, 'posted')"),
                            {type, no, number, date})
                .lastInsertId()
                .toLongLong();
        }
        // The document starts without number or status, gets its line, and is posted only by the
        // UPDATE at the end. The branch above has no line to add and inserts the row already
        // posted.
        const qint64 id =
            db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) VALUES (?, 'sale', ?)"),
                     {type, date})
                .lastInsertId()
                .toLongLong();
        {
            // Lets SQLite accept a line that breaks a CHECK, such as account 411 on both sides or
            // an amount of 0. The setting belongs to the connection, so it is switched off right
            // after the insert to keep later writes checked.
            db->exec(QStringLiteral("PRAGMA ignore_check_constraints = ON"));
            db->exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) "
                                    "VALUES (?, 1, '411', ?, ?)"),
                     {id, credit, cents});
            db->exec(QStringLiteral("PRAGMA ignore_check_constraints = OFF"));
        }
        db->exec(QStringLiteral("UPDATE documents SET number = ?, number_seq = ?, status = 'posted' WHERE id = ?"),
                 {no, number, id});
        next(type, number);
        return id;
    }
    // The series' next number beyond a number just used.
    void next(const QString &type, int number) const
    {
        // MAX keeps the series from moving back: after 7 and then 8 it stands at 9 or higher, and
        // a repeated lower number changes nothing. A type without a row in doc_series is passed
        // over silently, as the UPDATE matches no row.
        db->exec(QStringLiteral("UPDATE doc_series SET next_no = MAX(next_no, ?) WHERE type_code = ?"),
                 {number + 1, type});
    }
    // The numbers (1 to 11) of the checks that fail.
    QList<int> failed() const
    {
        // Numbers are positions in the list from run() plus one, so failures at indexes 0 and 3
        // give {1, 4}. The result is ascending, and expected lists must be written in that order.
        QList<int> out;
        const QList<IntegrityCheck> checks = IntegrityService(*db).run();
        for (int i = 0; i < checks.size(); ++i) {
            if (!checks[i].ok)
                out << i + 1;
        }
        return out;
    }
    // Runs the whole set of checks afresh on each call, so the result reflects the database as it
    // is now. The number must lie between 1 and the number of checks.
    IntegrityCheck check(int number) const { return IntegrityService(*db).run().at(number - 1); }
    void unchecked(const QString &sql) const
    {
        db->exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
        db->exec(QStringLiteral("PRAGMA ignore_check_constraints = ON"));
        db->exec(sql);
        db->exec(QStringLiteral("PRAGMA ignore_check_constraints = OFF"));
        db->exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    }
};

using Damage = std::function<void(Checked &)>;

} // namespace

// Lets QtTest store the functions as column values and fetch them by type. The macro specialises a
// Qt template and therefore stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Damage)

class TestIntegrity : public QObject {
    Q_OBJECT

private slots:
    void cleanCompany();
    // QtTest calls a slot ending in _data first, then runs the slot of the same name once for each
    // row. Each run builds its own Checked, so no damage carries over.
    void damages_data();
    void damages();
    void numbering_data();
    void numbering();
    void repairs();
    void contentsRepair();
    void repairRefusals();
};

void TestIntegrity::cleanCompany()
{
    Checked c;
    const QList<IntegrityCheck> checks = IntegrityService(*c.db).run();
    // The count is pinned because failed() and check() address the checks by position; a check
    // added or moved would shift the numbers used throughout these tests.
    QCOMPARE(checks.size(), 11);
    for (const IntegrityCheck &check : checks)
        QVERIFY2(check.ok, qPrintable(check.title + QStringLiteral(": ") + check.detail));
    QVERIFY(IntegrityService(*c.db).allOk());
    QCOMPARE(checks[0].title, QStringLiteral("Файлът на базата е цял (SQLite integrity_check)"));
    QCOMPARE(checks[4].detail, QStringLiteral("Изпълнено ✓"));
    // This check reports a number of records even when it passes, so only the end of the text is
    // compared.
    QVERIFY(checks[9].detail.endsWith(QStringLiteral(" записа")));
}

void TestIntegrity::damages_data()
{
    // The column failed lists every check the damage trips, while check picks the one whose detail
    // and repair key are compared. An empty detail skips that comparison; an empty repair asserts
    // that no repair is offered.
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<QList<int>>("failed");
    QTest::addColumn<int>("check");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("repair");

    QTest::newRow("journal line without its document")
        << Damage([](Checked &c) {
               c.unchecked(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, "
                                          "amount_cents) VALUES (999, 1, '411', '702', 100)"));
           })
        << QList<int>{2} << 2 << "1 нарушена връзка" << "";
    // The deal code is taken from an existing row of vat_deals, so the missing document 998 is the
    // only broken link.
    QTest::newRow("VAT entry without its document")
        << Damage([](Checked &c) {
               c.unchecked(QStringLiteral("INSERT INTO vat_entries (document_id, deal_code, base_cents, vat_cents, "
                                          "period) SELECT 998, code, 100, 20, '2026-03' FROM vat_deals LIMIT 1"));
           })
        << QList<int>{2} << 2 << "1 нарушена връзка" << "";
    // Number 3 follows the fixture's 1 and 2, so the numbering check stays quiet and only the
    // missing line counts.
    QTest::newRow("posted document without lines")
        << Damage([](Checked &c) { c.posted(QStringLiteral("ФА"), 3, QStringLiteral("2026-03-05"), false); })
        << QList<int>{3} << 3 << "1 документ без статии" << "";
    QTest::newRow("a draft without lines is no fault")
        << Damage([](Checked &c) {
               c.db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) VALUES ('МО', 'op', "
                                         "'2026-03-05')"));
           })
        << QList<int>{} << 3 << "Изпълнено ✓" << "";
    // SQLite's own check sees the schema's CHECK broken as well.
    QTest::newRow("line with one account on both sides")
        << Damage([](Checked &c) { c.posted(QStringLiteral("ФА"), 3, QStringLiteral("2026-03-05"), true, "411"); })
        << QList<int>{1, 4} << 4 << "1 неравнена статия" << "";
    QTest::newRow("line of zero")
        << Damage([](Checked &c) {
               c.posted(QStringLiteral("ФА"), 3, QStringLiteral("2026-03-05"), true, "702", 0);
           })
        << QList<int>{1, 4} << 4 << "1 неравнена статия" << "";
    // Three documents fall in two months, November 2025 twice and December once, and the months
    // are what is counted. The fixture has periods for 2026 only.
    QTest::newRow("months without a period")
        << Damage([](Checked &c) {
               c.db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) VALUES ('МО', 'op', "
                                         "'2025-11-05'), ('МО', 'op', '2025-11-20'), ('МО', 'op', '2025-12-01')"));
           })
        << QList<int>{6} << 6 << "2 месеца без период" << "periods";
    QTest::newRow("change without an audit record")
        << Damage([](Checked &c) {
               c.db->exec(QStringLiteral("INSERT INTO audit_pending (entity, entity_key, op, change) VALUES "
                                         "('partners', '1', 'update', 'name')"));
           })
        << QList<int>{7} << 7 << "1 промяна без запис" << "pending";
    // Each year is summed on its own: 2025 gives 5000 - 5000 = 0 and is not mentioned, 2026 is
    // left with 1000 cents, shown as 10,00.
    QTest::newRow("opening balances of one year unbalanced by 10 euro")
        << Damage([](Checked &c) {
               c.db->exec(QStringLiteral("INSERT INTO opening_balances (account_code, fiscal_year, amount_cents) "
                                         "VALUES ('411', 2025, 5000), ('702', 2025, -5000), ('411', 2026, 1000)"));
           })
        << QList<int>{8} << 8 << "2026 г.: 10,00" << "";
    // The missing original 997 is also a broken foreign key, so check 2 fails along with check 9.
    QTest::newRow("storno of a document that is not there")
        << Damage([](Checked &c) {
               c.unchecked(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, storno_of) VALUES "
                                          "('МО', 'op', '2026-03-05', 997)"));
           })
        << QList<int>{2, 9} << 9 << "1 без оригинал" << "";
    QTest::newRow("audit trail open to changes")
        << Damage([](Checked &c) { c.db->exec(QStringLiteral("DROP TRIGGER audit_no_update")); }) << QList<int>{10}
        << 10 << "" << "";
    QTest::newRow("attached content missing from the store")
        << Damage([](Checked &c) {
               c.db->exec(QStringLiteral("INSERT INTO attachments (sha256, file_name, size) VALUES ('abc', 'a.pdf', 3)"));
           })
        << QList<int>{11} << 11 << "1 файл липсва; върнете файла „…orx-files“ от копие" << "contents";
    // add() puts the bytes in the store; marking the row as destroyed by plain SQL leaves them
    // there.
    QTest::newRow("destroyed content left in the store")
        << Damage([](Checked &c) {
               const qint64 id = AttachmentService(*c.db, User).add(QStringLiteral("a.txt"), "bytes", {}, 0, 0, {}).id;
               c.db->exec(QStringLiteral("UPDATE attachments SET destroyed_at = '2026-03-01T10:00:00' WHERE id = ?"),
                          {id});
           })
        << QList<int>{11} << 11 << "1 унищожен файл още е в хранилището" << "contents";
}

void TestIntegrity::damages()
{
    QFETCH(Damage, damage);
    QFETCH(QList<int>, failed);
    QFETCH(int, check);
    QFETCH(QString, detail);
    QFETCH(QString, repair);
    Checked c;
    damage(c);
    // The damage's own writes are captured as pending changes too and would trip check 7 beside
    // the expected one. Where check 7 is the subject, the pending row must survive.
    if (!failed.contains(7))
        c.quiet();
    QCOMPARE(c.failed(), failed);
    const IntegrityCheck found = c.check(check);
    if (!detail.isEmpty())
        QCOMPARE(found.detail, detail);
    QCOMPARE(found.repairKey, repair);
}

void TestIntegrity::numbering_data()
{
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<int>("next");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("repair");
    // Numbers 3 and 4 are missing between 2 and 5, and 6 is free. A gap alone offers no repair;
    // the next row gets one because its next number is already used.
    QTest::newRow("gap, next free") << QList<int>{1, 2, 5} << 6 << "ФА: 2 пропуснати номера" << "";
    QTest::newRow("gap, next used") << QList<int>{1, 2, 5} << 5
                                    << "ФА: 2 пропуснати номера; ФА: следващият номер 5 вече е използван" << "series";
    QTest::newRow("no gap before the first") << QList<int>{7, 8} << 9 << "Изпълнено ✓" << "";
    // The two documents numbered 2 are of different types, and the clash shows only because both
    // types count in one series.
    QTest::newRow("a number twice") << QList<int>{1, 2, 2} << 3 << "ФА: 1 повторен номер" << "";
}

void TestIntegrity::numbering()
{
    QFETCH(QList<int>, numbers);
    QFETCH(int, next);
    QFETCH(QString, detail);
    QFETCH(QString, repair);
    Checked c(false);
    // The last one is a credit note, which shares the series of the invoices.
    for (qsizetype i = 0; i < numbers.size(); ++i)
        c.posted(i + 1 == numbers.size() ? QStringLiteral("КИ") : QStringLiteral("ФА"), numbers[i],
                 QStringLiteral("2026-03-10"));
    c.db->exec(QStringLiteral("UPDATE doc_types SET series = 'ФА' WHERE code = 'КИ'"));
    // Overwrites whatever posted() left in the series, so the row's own value is tested. Pending
    // changes are not cleared here, since only check 5 is read.
    c.db->exec(QStringLiteral("UPDATE doc_series SET next_no = ? WHERE type_code = 'ФА'"), {next});
    const IntegrityCheck found = c.check(5);
    QCOMPARE(found.detail, detail);
    QCOMPARE(found.repairKey, repair);
}

void TestIntegrity::repairs()
{
    Checked c;
    // A range of 100..199 whose next number lags behind its numbers, and a default series whose next is used.
    c.db->exec(QStringLiteral("INSERT INTO doc_number_ranges (type_code, name, first_no, next_no, last_no) VALUES "
                              "('ФА', 'Обект 2', 100, 100, 199)"));
    c.posted(QStringLiteral("ФА"), 100, QStringLiteral("2026-03-03"));
    c.posted(QStringLiteral("ФА"), 101, QStringLiteral("2026-03-04"));
    // Posting 100 and 101 pushed the default series to 102 but left the range at 100. Setting the
    // series back to 2, which an invoice already uses, makes both lag.
    c.db->exec(QStringLiteral("UPDATE doc_series SET next_no = 2 WHERE type_code = 'ФА'"));
    QCOMPARE(c.check(5).repairKey, QStringLiteral("series"));
    QVERIFY(IntegrityService(*c.db).repair(QStringLiteral("series"), User).ok());
    // The default series goes to 3 and not to 102, because 100 and 101 belong to the range, which
    // moves to 102 itself.
    QCOMPARE(c.db->scalar(QStringLiteral("SELECT next_no FROM doc_series WHERE type_code = 'ФА'")).toInt(), 3);
    QCOMPARE(c.db->scalar(QStringLiteral("SELECT next_no FROM doc_number_ranges")).toInt(), 102);
    QCOMPARE(c.lastAction(),
             QStringLiteral("Поправка на целостта: следващият номер на 2 серии е преместен след използваните"));
    QVERIFY(c.check(5).ok);

    // Periods: every month of a year with documents, closed months kept closed.
    c.db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) VALUES ('МО', 'op', '2025-06-01')"));
    // A closed month lets the count below show that the repair adds the twelve months of 2025
    // without reopening or replacing existing periods.
    c.db->exec(QStringLiteral("UPDATE periods SET status = 'closed' WHERE year = 2026 AND month = 1"));
    QVERIFY(IntegrityService(*c.db).repair(QStringLiteral("periods"), User).ok());
    QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM periods WHERE year = 2025")), 12);
    QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM periods WHERE status = 'closed'")), 1);
    QVERIFY(c.check(6).ok);

    // Pending changes go into the repair's record.
    c.db->exec(QStringLiteral("INSERT INTO audit_pending (entity, entity_key, op, change) VALUES "
                              "('partners', '1', 'update', 'name')"));
    QVERIFY(IntegrityService(*c.db).repair(QStringLiteral("pending"), User).ok());
    QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM audit_pending")), 0);
    // All the checks must pass after the three repairs in a row, so no repair may leave a new
    // fault behind, such as pending changes of its own.
    QVERIFY(c.failed().isEmpty());
}

// The repair of the contents removes what destructions left and says that a lost content must come from a copy.
void TestIntegrity::contentsRepair()
{
    // The two files need different bytes, since contents are looked up by their sha256. One ends
    // up destroyed but still stored, the other live but without its content.
    Checked c;
    const AttachmentService files(*c.db, User);
    const qint64 left = files.add(QStringLiteral("a.txt"), "left", {}, 0, 0, {}).id;
    c.db->exec(QStringLiteral("UPDATE attachments SET destroyed_at = '2026-03-01T10:00:00' WHERE id = ?"), {left});
    const qint64 lost = files.add(QStringLiteral("b.txt"), "lost", {}, 0, 0, {}).id;
    QVERIFY(AttachmentStore(*c.db).remove(files.attachment(lost)->sha256));
    c.quiet();
    QCOMPARE(c.check(11).detail, QStringLiteral("1 файл липсва; върнете файла „…orx-files“ от копие; 1 унищожен файл "
                                                "още е в хранилището"));
    // Succeeds although one content stays lost, because there was something to remove. The check
    // below then still reports the missing half.
    QVERIFY(IntegrityService(*c.db).repair(QStringLiteral("contents"), User).ok());
    QCOMPARE(c.lastAction(), QStringLiteral("Поправка на целостта: изтрито е съдържанието на 1 унищожен прикачен "
                                            "файл; съдържанието на 1 файл липсва и трябва да се върне от копие"));
    QVERIFY(!AttachmentStore(*c.db).has(files.attachment(left)->sha256));
    QCOMPARE(c.check(11).detail, QStringLiteral("1 файл липсва; върнете файла „…orx-files“ от копие"));

    // With nothing to remove it only says what to do, and records nothing.
    const qint64 records = c.count(QStringLiteral("SELECT COUNT(*) FROM audit_log"));
    QCOMPARE(IntegrityService(*c.db).repair(QStringLiteral("contents"), User).error,
             QStringLiteral("Съдържанието на 1 прикачен файл липсва и програмата не може да го създаде отново. "
                            "Върнете файла „%1“ от копие: от архива до него или от копието на прикачените файлове до "
                            "архив.")
                 .arg(QFileInfo(AttachmentStore::pathFor(c.path())).fileName()));
    QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM audit_log")), records);
}

void TestIntegrity::repairRefusals()
{
    Checked c;
    // A key without a repair is refused with a message, even for a user who may repair.
    QCOMPARE(IntegrityService(*c.db).repair(QStringLiteral("storno"), User).error,
             QStringLiteral("За тази проверка няма автоматична поправка."));
    const QString auditor = c.auditor();
    QCOMPARE(IntegrityService(*c.db).repair(QStringLiteral("series"), auditor).error,
             access::denied(*c.db, auditor, QStringLiteral("admin.settings")));
    // Covers both refusals above: neither may leave an audit record.
    QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE entity = 'integrity'")), 0);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestIntegrity)

#include "tst_integrity.moc"
