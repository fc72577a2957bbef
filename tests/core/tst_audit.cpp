/*
 * Runs the change capture against a temporary company database: triggers queue row changes in
 * audit_pending, and writeAudit(), or failing that the outermost commit, turns the queue into the
 * JSON details of an audit_log row. Company supplies the file with one partner and an emptied
 * queue, and its helpers read the log, the queue and the installed triggers with plain SQL. Taking
 * the queue empties it, so a test writes, takes and then compares, and drains whatever its own
 * setup queued before the change it checks. Tests of the installation close the handle and open
 * the same path again, because the triggers are checked at opening.
 */
#include "core/audit.h"
#include "testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

using namespace tuvel;
using tuvel::test::errorOf;

namespace {

// The last three columns stay QVariant so that a test can tell SQL NULL from an empty text or a
// zero id, which toString() and toLongLong() would make equal.
struct AuditRow {
    QString user;
    QString action;
    QVariant entity;
    QVariant entityId;
    QVariant details;
};

// The handle db and path() come from the base. Tests replace db by a new handle on the same path,
// so nothing taken from the old handle may be used after a reset.
struct Company : test::TempCompany {
    // Id of the partner row the constructor inserts. It lives in the file, so it stays valid when
    // the file is reopened, and captured changes carry it as text in their key.
    qint64 partner = 0;

    Company()
    {
        partner = db->exec(QStringLiteral("INSERT INTO partners (name) VALUES ('Алфа ООД')")).lastInsertId().toLongLong();
        // Drops what the setup queued. An insert left here would stand ahead of the change under
        // test and break the checks that expect exactly one change.
        audit::takePending(*db, 100);
    }

    // Meant for COUNT queries, which give one row whatever the tables hold.
    int count(const QString &sql) const { return db->scalar(sql).toInt(); }
    int auditCount() const { return count(QStringLiteral("SELECT COUNT(*) FROM audit_log")); }
    int pendingCount() const { return count(QStringLiteral("SELECT COUNT(*) FROM audit_pending")); }

    AuditRow lastAudit() const
    {
        // The highest id is the row written last, so this must be read before anything else adds a
        // record.
        QSqlQuery q = db->exec(QStringLiteral(
            "SELECT user_name, action, entity, entity_id, details FROM audit_log ORDER BY id DESC LIMIT 1"));
        // An empty log gives a row of nulls on which isNull() also holds, so a null check needs
        // auditCount() beside it where it matters that a row was written.
        if (!q.next())
            return {};
        return {q.value(0).toString(), q.value(1).toString(), q.value(2), q.value(3), q.value(4)};
    }

    // The captured changes of the pending queue, taken.
    QJsonArray take() const
    {
        // An empty queue gives a text that doesn't parse, and the chain then ends in an empty
        // array instead of failing. The limit of 100 is above what the callers queue, so no change
        // is hidden behind "more".
        return QJsonDocument::fromJson(audit::takePending(*db, 100).toUtf8()).object().value(u"changes").toArray();
    }

    // The order by name makes the lists of two openings comparable element by element.
    QStringList triggerTexts() const
    {
        QStringList texts;
        QSqlQuery q = db->exec(
            QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'audit_cap_%' ORDER BY name"));
        while (q.next())
            texts << q.value(0).toString();
        return texts;
    }

    // The value the capture keeps about itself in the settings. The tests don't interpret it; they
    // check its length and that reopening leaves it as it was.
    QString digest() const
    {
        return db->scalar(QStringLiteral("SELECT value FROM settings WHERE key = 'audit.capture'")).toString();
    }
};

// An index or key that isn't there gives an empty object, not a crash. A check that a field is
// absent would hold on that too, so callers compare the number of changes first where it matters.
QJsonObject fieldsOf(const QJsonArray &changes, int i = 0)
{
    return changes.at(i).toObject().value(u"fields").toObject();
}

// The [old, new] form in which a change stores a field: an insert has null on the left, a delete
// null on the right.
QJsonArray pair(const QJsonValue &oldValue, const QJsonValue &newValue)
{
    return QJsonArray{oldValue, newValue};
}

// A queue of five changes: three that a record lists, the second with its fields out of order, and two that it
// leaves out; and the changes of the three as a record lists them.
void queueFive(const Database &db)
{
    // The rows go straight into the queue, past the triggers, so they can hold content that is not
    // a change at all. They queue as keys 1, 7, 2, 8, 3; 7 has no field and 8 is not JSON, which
    // leaves 1, 2 and 3 to be listed.
    db.exec(QStringLiteral(
        "INSERT INTO audit_pending (entity, entity_key, op, change, ordered) VALUES "
        "('partners', '1', 'update', '{\"city\":[null,\"Русе\"]}', 1), ('partners', '7', 'update', '{}', 0), "
        "('partners', '2', 'update', '{\"name\":[\"а\",\"б\"],\"eik\":[null,\"1\"]}', 0), "
        "('partners', '8', 'update', 'не е JSON', 0), ('partners', '3', 'delete', '{\"city\":[\"Русе\",null]}', 1)"));
}

// Compared character for character, so the texts fix the form as well as the content: no spaces,
// and the keys sorted as fields, key, op, table.
const QString FirstOfFive =
    QStringLiteral(R"({"fields":{"city":[null,"Русе"]},"key":"1","op":"update","table":"partners"})");
// The queue holds name before eik; the expected text has them sorted.
const QString SecondOfFive =
    QStringLiteral(R"({"fields":{"eik":[null,"1"],"name":["а","б"]},"key":"2","op":"update","table":"partners"})");
const QString ThirdOfFive =
    QStringLiteral(R"({"fields":{"city":["Русе",null]},"key":"3","op":"delete","table":"partners"})");

} // namespace

// Qt Test runs the private slots one by one, and a slot ending in _data supplies the rows for its
// namesake. The class has no fields, so nothing carries over from one test to the next.
class TestAudit : public QObject {
    Q_OBJECT

private slots:
    void tablesAndTriggers()
    {
        // Every captured table is a table of the file, named once, and is watched by its own triggers: an update
        // trigger each, and nothing else under the capture's name.
        const QStringList tables = audit::capturedTables();
        // Two tables that must be there. With an empty list the loops below would have nothing to
        // check and pass.
        QVERIFY(tables.contains(QStringLiteral("partners")) && tables.contains(QStringLiteral("documents")));
        // A table named twice makes the set smaller than the list.
        QCOMPARE(QSet<QString>(tables.cbegin(), tables.cend()).size(), tables.size());

        Company c;
        QVERIFY(c.db->captureActive);
        // Faults are gathered rather than stopping at the first, so that one failing run names
        // every table concerned.
        QStringList faults;
        for (const QString &table : tables) {
            if (c.count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '%1'")
                            .arg(table))
                != 1)
                faults << table + QStringLiteral(": no such table");
            // A single arg() fills both places of %1, so the trigger must carry the table's name
            // and also sit on that table.
            if (c.count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND "
                                       "name = 'audit_cap_%1_u' AND tbl_name = '%1'")
                            .arg(table))
                != 1)
                faults << table + QStringLiteral(": no update trigger");
        }
        // The opposite direction: the loop above finds missing triggers, this one finds strays.
        // Insert and delete triggers are accepted but not demanded, since some tables are watched
        // for updates without them.
        QSqlQuery q = c.db->exec(QStringLiteral(
            "SELECT name, tbl_name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'audit_cap_%'"));
        while (q.next()) {
            const QString name = q.value(0).toString();
            const QString table = q.value(1).toString();
            const bool known = tables.contains(table)
                               && (name == QStringLiteral("audit_cap_%1_u").arg(table)
                                   || name == QStringLiteral("audit_cap_%1_i").arg(table)
                                   || name == QStringLiteral("audit_cap_%1_d").arg(table));
            if (!known)
                faults << name + QStringLiteral(" on ") + table;
        }
        QCOMPARE(faults, QStringList());
        const QStringList texts = c.triggerTexts();
        QCOMPARE(c.digest().size(), 64);
        // These three tables have no insert trigger, so a new document or period queues nothing;
        // whichOperationsAreCaptured() checks the effect.
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name IN "
                                        "('audit_cap_company_i', 'audit_cap_documents_i', 'audit_cap_periods_i')")),
                 0);

        // Reopening an unchanged file rewrites nothing.
        const QString digest = c.digest();
        // The old handle is closed before the path is opened again. Assigning directly would open
        // the second one while the first still holds the file.
        c.db.reset();
        c.db = Database::open(c.path());
        QCOMPARE(c.triggerTexts(), texts);
        QCOMPARE(c.digest(), digest);
        // Opening the file must not itself queue changes.
        QCOMPARE(c.pendingCount(), 0);

        // A lost trigger (a rebuilt table) makes the opening install them all again.
        c.db->exec(QStringLiteral("DROP TRIGGER audit_cap_partners_u"));
        // The DROP leaves the stored digest as it was, so that value alone can't tell the opening
        // that a trigger is gone.
        c.db.reset();
        c.db = Database::open(c.path());
        QCOMPARE(c.triggerTexts(), texts);
        QCOMPARE(c.digest(), digest);
        // Installing the triggers anew is not an audited event.
        QCOMPARE(c.auditCount(), 0);

        // A trigger whose name only matches the pattern is dropped as a whole name, however it is spelt.
        c.db->exec(QStringLiteral("CREATE TRIGGER \"audit_cap_odd \"\"name\" AFTER UPDATE ON partners BEGIN "
                                  "SELECT 1; END"));
        // The doubled quote in the SQL stands for one, so the name is audit_cap_odd "name, with a
        // space and a quote in it. A statement that drops it has to quote the name again in the
        // same way. Equal texts afterwards show that it is gone and the regular ones are back.
        c.db.reset();
        c.db = Database::open(c.path());
        QCOMPARE(c.triggerTexts(), texts);
    }

    // Every table of the file is either under the capture or named as one whose rows its operations record: a new
    // table is placed in one of the two lists.
    void everyTableIsCapturedOrRecordedByItsOperations()
    {
        const QStringList captured = audit::capturedTables();
        const QStringList uncaptured = audit::uncapturedTables();
        // Duplicates in the captured list are checked in tablesAndTriggers().
        QCOMPARE(QSet<QString>(uncaptured.cbegin(), uncaptured.cend()).size(), uncaptured.size());
        Company c;
        QStringList unplaced;
        QStringList both;
        QStringList tables;
        // SQLite keeps its own tables, such as sqlite_sequence, under the sqlite_ prefix; they
        // belong in neither list.
        QSqlQuery q = c.db->exec(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
        while (q.next()) {
            const QString table = q.value(0).toString();
            tables << table;
            // A table in exactly one list passes silently. In both, its changes would be recorded
            // twice over by intent; in neither, nobody has decided how they are recorded.
            if (captured.contains(table) && uncaptured.contains(table))
                both << table;
            else if (!captured.contains(table) && !uncaptured.contains(table))
                unplaced << table;
        }
        QCOMPARE(unplaced, QStringList());
        QCOMPARE(both, QStringList());
        // The other direction for the uncaptured list: an entry whose table no longer exists. For
        // the captured list tablesAndTriggers() does the same.
        QStringList gone;
        for (const QString &table : uncaptured)
            if (!tables.contains(table))
                gone << table;
        QCOMPARE(gone, QStringList());
    }

    // The master data that payments, postings and files rely on: inserted, changed (old → new) and deleted rows
    // are captured under their key; a counter the program moves at every document is not.
    void masterDataIsCaptured_data()
    {
        // A row's update may change just one captured field, because the test compares the whole
        // fields object. The texts in before and after become JSON numbers where they read as
        // integers.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("writes"); // insert, update, delete
        QTest::addColumn<QString>("key");        // of the updated row
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("counter"); // an update that files nothing, or empty

        // The key is the IBAN itself, so the update changes the key too, and the change is
        // expected under the new one. The update and the delete have no WHERE and rely on this
        // being the table's only row.
        QTest::newRow("bank account's IBAN")
            << QStringLiteral("bank_accounts")
            << QStringList{QStringLiteral("INSERT INTO bank_accounts (iban, account_code, name) "
                                          "VALUES ('BG80BNBG96611020345678', '503', 'Основна')"),
                           QStringLiteral("UPDATE bank_accounts SET iban = 'BG53BNBG96611020345679'"),
                           QStringLiteral("DELETE FROM bank_accounts")}
            << QStringLiteral("BG53BNBG96611020345679") << QStringLiteral("iban")
            << QStringLiteral("BG80BNBG96611020345678") << QStringLiteral("BG53BNBG96611020345679") << QString();
        QTest::newRow("currency")
            << QStringLiteral("currencies")
            << QStringList{QStringLiteral("INSERT INTO currencies (code, name) VALUES ('XTS', 'Тест')"),
                           QStringLiteral("UPDATE currencies SET name = 'Проба' WHERE code = 'XTS'"),
                           QStringLiteral("DELETE FROM currencies WHERE code = 'XTS'")}
            << QStringLiteral("XTS") << QStringLiteral("name") << QStringLiteral("Тест") << QStringLiteral("Проба")
            << QString();
        // The key is the id, 7, and not the code, which is the field that changes here.
        QTest::newRow("warehouse")
            << QStringLiteral("warehouses")
            << QStringList{QStringLiteral("INSERT INTO warehouses (id, code, name) VALUES (7, 'С7', 'Склад 7')"),
                           QStringLiteral("UPDATE warehouses SET code = 'С8' WHERE id = 7"),
                           QStringLiteral("DELETE FROM warehouses WHERE id = 7")}
            << QStringLiteral("7") << QStringLiteral("code") << QStringLiteral("С7") << QStringLiteral("С8") << QString();
        QTest::newRow("unit")
            << QStringLiteral("units")
            << QStringList{QStringLiteral("INSERT INTO units (code, name) VALUES ('кут', 'кутия')"),
                           QStringLiteral("UPDATE units SET name = 'кашон' WHERE code = 'кут'"),
                           QStringLiteral("DELETE FROM units WHERE code = 'кут'")}
            << QStringLiteral("кут") << QStringLiteral("name") << QStringLiteral("кутия") << QStringLiteral("кашон")
            << QString();
        QTest::newRow("VAT deal")
            << QStringLiteral("vat_deals")
            << QStringList{QStringLiteral("INSERT INTO vat_deals (code, name, rate_micros, reporting) "
                                          "VALUES ('т1', 'Тест', 200000, 'sales')"),
                           QStringLiteral("UPDATE vat_deals SET rate_micros = 90000 WHERE code = 'т1'"),
                           QStringLiteral("DELETE FROM vat_deals WHERE code = 'т1'")}
            << QStringLiteral("т1") << QStringLiteral("rate_micros") << QStringLiteral("200000")
            << QStringLiteral("90000") << QString();
        QTest::newRow("document type")
            << QStringLiteral("doc_types")
            << QStringList{QStringLiteral("INSERT INTO doc_types (code, name, kind, journal, numbering) "
                                          "VALUES ('ТТ', 'Тест', 'order', 'Общ', 'auto')"),
                           QStringLiteral("UPDATE doc_types SET numbering = 'external' WHERE code = 'ТТ'"),
                           QStringLiteral("DELETE FROM doc_types WHERE code = 'ТТ'")}
            << QStringLiteral("ТТ") << QStringLiteral("numbering") << QStringLiteral("auto")
            << QStringLiteral("external") << QString();
        // The insert gives no rate_micros, yet the old value is 0: the column's default has to be
        // captured as [null, 0], like a value that was written out.
        QTest::newRow("pay element")
            << QStringLiteral("pay_elements")
            << QStringList{QStringLiteral("INSERT INTO pay_elements (code, name, kind, calc) "
                                          "VALUES ('НОЩ', 'Нощен труд', 'earning', 'hourly')"),
                           QStringLiteral("UPDATE pay_elements SET rate_micros = 150000 WHERE code = 'НОЩ'"),
                           QStringLiteral("DELETE FROM pay_elements WHERE code = 'НОЩ'")}
            << QStringLiteral("НОЩ") << QStringLiteral("rate_micros") << QStringLiteral("0")
            << QStringLiteral("150000") << QString();
        // The update moves last_no from 1999 to 2999 and next_no from 1000 to 1001, and only
        // last_no may appear. The counter statement then moves next_no alone and must queue
        // nothing.
        QTest::newRow("number range, its next number left out")
            << QStringLiteral("doc_number_ranges")
            << QStringList{QStringLiteral("INSERT INTO doc_number_ranges (id, type_code, name, first_no, next_no, "
                                          "last_no) VALUES (9, 'ФА', 'Магазин', 1000, 1000, 1999)"),
                           QStringLiteral("UPDATE doc_number_ranges SET last_no = 2999, next_no = 1001 WHERE id = 9"),
                           QStringLiteral("DELETE FROM doc_number_ranges WHERE id = 9")}
            << QStringLiteral("9") << QStringLiteral("last_no") << QStringLiteral("1999") << QStringLiteral("2999")
            << QStringLiteral("UPDATE doc_number_ranges SET next_no = next_no + 1 WHERE id = 9");
    }

    // Takes one row through insert, update and delete, emptying the queue after each step so that
    // every check sees a single change.
    void masterDataIsCaptured()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, writes);
        QFETCH(QString, key);
        QFETCH(QString, field);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, counter);
        Company c;
        // A file of an earlier version, whose capture left the table out, gets its triggers when it opens.
        for (const char *event : {"_i", "_u", "_d"})
            c.db->exec(QStringLiteral("DROP TRIGGER audit_cap_%1%2").arg(table, QLatin1String(event)));
        // The drops above have no IF EXISTS, so each table in the data needs all three triggers
        // beforehand.
        c.db.reset();
        c.db = Database::open(c.path());
        // The bank account row refers to account 503. OR IGNORE covers a file that already has it.
        c.db->exec(QStringLiteral("INSERT OR IGNORE INTO accounts (code, name, kind) VALUES ('503', 'Банка', 'active')"));
        // Clears what the account insert may have queued, or the first take() could return two
        // changes.
        audit::takePending(*c.db, 100);
        // A value as the capture writes it: a number column's value is a JSON number.
        const auto value = [](const QString &text) {
            // Decided by the look of the text, not by the column: "200000" becomes a number, "С7"
            // stays text. A text column holding only digits would therefore need other values in
            // its data row.
            bool number = false;
            const qint64 n = text.toLongLong(&number);
            return number ? QJsonValue(n) : QJsonValue(text);
        };

        c.db->exec(writes.at(0));
        QJsonArray changes = c.take();
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.at(0).toObject().value(u"table").toString(), table);
        QCOMPARE(changes.at(0).toObject().value(u"op").toString(), QStringLiteral("insert"));
        // Only the one field is compared, as an insert lists the row's other filled columns too.
        QCOMPARE(fieldsOf(changes).value(field), QJsonValue(pair(QJsonValue::Null, value(before))));
        // Checked for all tables, though it says something only for the one that has the column.
        QVERIFY(!fieldsOf(changes).contains(u"next_no"));

        c.db->exec(writes.at(1));
        changes = c.take();
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.at(0).toObject().value(u"op").toString(), QStringLiteral("update"));
        QCOMPARE(changes.at(0).toObject().value(u"key").toString(), key);
        // The whole object is compared, so columns the update left alone must not be listed. The
        // extra parentheses keep the commas within the braces from splitting the macro's
        // arguments.
        QCOMPARE(fieldsOf(changes), (QJsonObject{{field, pair(value(before), value(after))}}));

        if (!counter.isEmpty()) {
            c.db->exec(counter);
            QCOMPARE(c.pendingCount(), 0);
        }

        c.db->exec(writes.at(2));
        changes = c.take();
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.at(0).toObject().value(u"op").toString(), QStringLiteral("delete"));
        // The delete goes under the key the row had last; for the bank account that is the IBAN
        // set by the update.
        QCOMPARE(changes.at(0).toObject().value(u"key").toString(), key);
        QCOMPARE(fieldsOf(changes).value(field), QJsonValue(pair(value(after), QJsonValue::Null)));
    }

    void recordTakesTheChangesOfItsTransaction()
    {
        Company c;
        const int before = c.auditCount();
        {
            Transaction tx(*c.db);
            // Two columns in one statement make one change with two fields, not two changes.
            c.db->exec(QStringLiteral("UPDATE partners SET city = 'София', eik = '123' WHERE id = ?"), {c.partner});
            writeAudit(*c.db, QStringLiteral("Мария"), QStringLiteral("Променен контрагент Алфа ООД"),
                       QStringLiteral("partner"), c.partner);
            tx.commit();
        }
        // Exactly one more: the record has emptied the queue, so the commit finds nothing left to
        // file.
        QCOMPARE(c.auditCount(), before + 1);
        const AuditRow row = c.lastAudit();
        QCOMPARE(row.user, QStringLiteral("Мария"));
        QCOMPARE(row.action, QStringLiteral("Променен контрагент Алфа ООД"));
        QCOMPARE(row.entity.toString(), QStringLiteral("partner"));
        QCOMPARE(row.entityId.toLongLong(), c.partner);
        // The id appears as text in the change's key, while the entity_id column compared above is
        // read as a number.
        QCOMPARE(row.details.toString(),
                 QStringLiteral(R"({"changes":[{"fields":{"city":[null,"София"],"eik":[null,"123"]},)"
                                R"("key":"%1","op":"update","table":"partners"}]})")
                     .arg(c.partner));
        QCOMPARE(c.pendingCount(), 0);
    }

    void unclaimedChangesAreFiledAtTheOutermostCommit()
    {
        Company c;
        const int before = c.auditCount();
        {
            Transaction outer(*c.db);
            {
                Transaction inner(*c.db);
                c.db->exec(QStringLiteral("UPDATE partners SET city = 'Варна' WHERE id = ?"), {c.partner});
                // The inner commit must leave the queue alone, because a record written later in
                // the outer transaction could still claim the change.
                inner.commit();
            }
            QCOMPARE(c.auditCount(), before);
            outer.commit();
        }
        QCOMPARE(c.auditCount(), before + 1);
        const AuditRow row = c.lastAudit();
        // Without a writeAudit() call there is no user, action or entity to go by, so the commit
        // supplies a fixed user and action and leaves the entity columns null.
        QCOMPARE(row.user, QStringLiteral("Система"));
        QCOMPARE(row.action, QStringLiteral("Промяна на данни без отделен запис"));
        QVERIFY(row.entity.isNull());
        QVERIFY(row.entityId.isNull());
        QVERIFY(row.details.toString().contains(QStringLiteral(R"("city":[null,"Варна"])")));

        // A commit with an empty queue adds nothing.
        {
            Transaction tx(*c.db);
            c.db->exec(QStringLiteral("INSERT INTO audit_log (user_name, action) VALUES ('x', 'y')"));
            tx.commit();
        }
        // One for the unclaimed change above and one for the row just inserted by hand; a record
        // filed for an empty queue would make it three.
        QCOMPARE(c.auditCount(), before + 2);
    }

    void rollbackLeavesNoTrace()
    {
        Company c;
        const int before = c.auditCount();
        {
            // There is no commit in this block, so leaving it rolls back. The record goes, and so
            // do both updates: the one it had claimed and the one queued after it.
            Transaction tx(*c.db);
            c.db->exec(QStringLiteral("UPDATE partners SET city = 'Русе' WHERE id = ?"), {c.partner});
            writeAudit(*c.db, QStringLiteral("Мария"), QStringLiteral("Променен контрагент"));
            c.db->exec(QStringLiteral("UPDATE partners SET eik = '1' WHERE id = ?"), {c.partner});
        }
        QCOMPARE(c.auditCount(), before);
        QCOMPARE(c.pendingCount(), 0);
        // The partner was created without a city, so null is the state before the transaction.
        QVERIFY(c.db->scalar(QStringLiteral("SELECT city FROM partners")).isNull());
        // The change the connection queued and rolled back gives the next record no details.
        writeAudit(*c.db, QStringLiteral("Мария"), QStringLiteral("Нищо променено"));
        QVERIFY(c.lastAudit().details.isNull());
        QCOMPARE(c.auditCount(), before + 1);

        // A savepoint rolled back takes its captured changes with it.
        {
            // The inner block ends without a commit and the outer goes on. The eik change must
            // leave the queue together with the row's value, or the record would report something
            // that didn't happen.
            Transaction outer(*c.db);
            c.db->exec(QStringLiteral("UPDATE partners SET city = 'Бургас' WHERE id = ?"), {c.partner});
            {
                Transaction inner(*c.db);
                c.db->exec(QStringLiteral("UPDATE partners SET eik = '2' WHERE id = ?"), {c.partner});
            }
            writeAudit(*c.db, QStringLiteral("Мария"), QStringLiteral("Променен контрагент"));
            outer.commit();
        }
        const QJsonArray changes =
            QJsonDocument::fromJson(c.lastAudit().details.toString().toUtf8()).object().value(u"changes").toArray();
        QCOMPARE(changes.size(), 1);
        QCOMPARE(fieldsOf(changes).keys(), QStringList{QStringLiteral("city")});
    }

    // What another connection left queued, outside any transaction, goes into the next record of this one.
    void queueOfAnotherConnectionIsTaken()
    {
        Company c;
        // A second writable handle on the same file, with its triggers active.
        const auto other = Database::open(c.path());
        other->exec(QStringLiteral("UPDATE partners SET city = 'Видин' WHERE id = ?"), {c.partner});
        // Seen through the first handle: the queue is a table of the file, not memory of the
        // connection that made the change.
        QCOMPARE(c.pendingCount(), 1);
        // This connection has changed nothing itself, so the record must look into the table and
        // not rely on its own writes.
        writeAudit(*c.db, QStringLiteral("Мария"), QStringLiteral("Запис"));
        QVERIFY2(c.lastAudit().details.toString().contains(QStringLiteral(R"("city":[null,"Видин"])")),
                 qPrintable(c.lastAudit().details.toString()));
        QCOMPARE(c.pendingCount(), 0);
    }

    void detailsLimitsNotesAndNulls()
    {
        Company c;
        // One transaction spans the whole test, so no commit files the queue between the steps and
        // each record takes exactly what was queued since the one before.
        Transaction tx(*c.db);
        for (int i = 0; i < 25; ++i)
            c.db->exec(QStringLiteral("UPDATE partners SET city = ? WHERE id = ?"), {QString::number(i), c.partner});
        // An empty entity and an id of 0 stand for none and must reach the log as NULL, as checked
        // below.
        writeAudit(*c.db, QStringLiteral("Мария"), QStringLiteral("Много промени"), QString(), 0,
                   QStringLiteral("бележка"));
        const QJsonObject details = QJsonDocument::fromJson(c.lastAudit().details.toString().toUtf8()).object();
        QCOMPARE(details.keys(),
                 (QStringList{QStringLiteral("changes"), QStringLiteral("more"), QStringLiteral("note")}));
        QCOMPARE(details.value(u"changes").toArray().size(), 20);
        // 25 updates, each to a new city, less the 20 listed.
        QCOMPARE(details.value(u"more").toInt(), 5);
        QCOMPARE(details.value(u"note").toString(), QStringLiteral("бележка"));
        QVERIFY(c.lastAudit().entity.isNull());
        QVERIFY(c.lastAudit().entityId.isNull());
        QCOMPARE(c.pendingCount(), 0);

        writeAudit(*c.db, QStringLiteral("Мария"), QStringLiteral("Само бележка"), QString(), 0,
                   QStringLiteral("текст"));
        // With an empty queue the details hold the note alone, without an empty "changes" list.
        QCOMPARE(c.lastAudit().details.toString(), QStringLiteral(R"({"note":"текст"})"));
        writeAudit(*c.db, QStringLiteral("Мария"), QStringLiteral("Нищо"));
        // With neither note nor changes the column is NULL, not an empty object.
        QVERIFY(c.lastAudit().details.isNull());

        // Without a note the record is put together in the insert: the first twenty changes in their order, the
        // changes that are no objects with fields neither listed nor counted.
        c.db->exec(QStringLiteral("INSERT INTO audit_pending (entity, entity_key, op, change) VALUES "
                                  "('partners', '7', 'update', '{}'), ('partners', '8', 'update', 'не е JSON')"));
        // The city still holds "24" from the first loop, so the update to "0" is a real change as
        // well. The 23 changes here are mixed with three rows that can't be listed: two ahead of
        // them and one after the fifth.
        for (int i = 0; i < 23; ++i) {
            c.db->exec(QStringLiteral("UPDATE partners SET city = ? WHERE id = ?"), {QString::number(i), c.partner});
            if (i == 4)
                c.db->exec(QStringLiteral("INSERT INTO audit_pending (entity, entity_key, op, change) VALUES "
                                          "('partners', '9', 'update', '[1]')"));
        }
        writeAudit(*c.db, QStringLiteral("Мария"), QStringLiteral("Без бележка"), QStringLiteral("partners"), c.partner);
        const QJsonObject plain = QJsonDocument::fromJson(c.lastAudit().details.toString().toUtf8()).object();
        QCOMPARE(plain.keys(), (QStringList{QStringLiteral("changes"), QStringLiteral("more")}));
        const QJsonArray listed = plain.value(u"changes").toArray();
        QCOMPARE(listed.size(), 20);
        // The new values must run 0 to 19 without a gap, which shows that the unlisted rows took
        // none of the twenty places.
        for (int i = 0; i < 20; ++i)
            QCOMPARE(fieldsOf(listed, i).value(u"city").toArray().at(1).toString(), QString::number(i));
        // 23 less 20. Counting the three unlisted rows as well would give 6.
        QCOMPARE(plain.value(u"more").toInt(), 3);
        QCOMPARE(c.pendingCount(), 0);
        tx.commit();
    }

    // The first changes a record lists are counted among those it lists, the others only as "more"; the queue is
    // emptied whatever the limit.
    void detailsListTheFirstChanges_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("details");
        const QString all = QStringLiteral("{\"changes\":[%1,%2,%3]}").arg(FirstOfFive, SecondOfFive, ThirdOfFive);
        // With nothing to list the text is empty, not an object that holds only "more".
        QTest::newRow("none listed") << 0 << QString();
        // Two more, not four: "more" counts the changes that could have been listed, so keys 7 and
        // 8 are left out of it.
        QTest::newRow("one, two more") << 1 << QStringLiteral("{\"changes\":[%1],\"more\":2}").arg(FirstOfFive);
        QTest::newRow("two, one more")
            << 2 << QStringLiteral("{\"changes\":[%1,%2],\"more\":1}").arg(FirstOfFive, SecondOfFive);
        // The third listed change is the fifth row of the queue, so the limit counts listed
        // changes, not rows read.
        QTest::newRow("three of a longer queue") << 3 << all;
        // A limit between the three changes and the five rows. There must be no "more", although
        // the queue is longer than the limit.
        QTest::newRow("more than there are, fewer than the queue") << 4 << all;
        QTest::newRow("the whole queue") << 20 << all;
    }

    void detailsListTheFirstChanges()
    {
        QFETCH(int, limit);
        QFETCH(QString, details);
        Company c;
        queueFive(*c.db);
        QCOMPARE(audit::takePending(*c.db, limit), details);
        // The rows beyond the limit and those that can't be listed are removed too, even with a
        // limit of 0.
        QCOMPARE(c.pendingCount(), 0);
    }

    // The changes no record took are filed as a record lists them; a queue of none that it lists is emptied
    // without a record.
    void unclaimedChangesAreListedAsARecordListsThem()
    {
        Company c;
        const int before = c.auditCount();
        {
            Transaction tx(*c.db);
            // Both rows are without a field object, so the commit has to empty the queue and still
            // write no record.
            c.db->exec(QStringLiteral("INSERT INTO audit_pending (entity, entity_key, op, change) VALUES "
                                      "('partners', '7', 'update', '{}'), ('partners', '8', 'update', '[1]')"));
            tx.commit();
        }
        QCOMPARE(c.auditCount(), before);
        QCOMPARE(c.pendingCount(), 0);
        {
            Transaction tx(*c.db);
            // Queued inside the transaction, because it is its commit that files them.
            queueFive(*c.db);
            tx.commit();
        }
        QCOMPARE(c.auditCount(), before + 1);
        QCOMPARE(c.lastAudit().details.toString(),
                 QStringLiteral("{\"changes\":[%1,%2,%3]}").arg(FirstOfFive, SecondOfFive, ThirdOfFive));
        QCOMPARE(c.pendingCount(), 0);
    }

    // The details text is the compact JSON with every object's keys in order, as a JSON writer gives it back:
    // changes that hold no field are left out, and texts keep their escapes.
    void detailsTextIsCompactSortedJson()
    {
        Company c;
        // Not committed, so leaving the test rolls everything back. The queue is taken by hand
        // within it.
        Transaction tx(*c.db);
        // The name holds a quote, a backslash, a line break and a tab, which JSON has to escape.
        // It is bound as a parameter, so SQL quoting plays no part.
        c.db->exec(QStringLiteral("UPDATE partners SET name = ?, city = 'Русе' WHERE id = ?"),
                   {QStringLiteral("Бета \"1\"\\\n\tООД"), c.partner});
        c.db->exec(QStringLiteral("INSERT INTO audit_pending (entity, entity_key, op, change) VALUES "
                                  "('partners', '7', 'update', '{}'), ('partners', '8', 'update', 'не е JSON')"));
        c.db->exec(QStringLiteral("DELETE FROM partners WHERE id = ?"), {c.partner});
        // A change captured before the triggers were renewed, its fields out of order.
        c.db->exec(QStringLiteral("INSERT INTO audit_pending (entity, entity_key, op, change) VALUES "
                                  "('partners', '9', 'update', '{\"vat_number\":[null,\"BG1\"],\"city\":[\"Ямбол\",null]}')"));
        const QString details = audit::takePending(*c.db, 100);
        const QJsonDocument parsed = QJsonDocument::fromJson(details.toUtf8());
        QVERIFY(parsed.isObject());
        // Qt's compact writer sorts the keys and leaves out spaces. Parsing and writing back
        // changes nothing only if the text already had that form, escapes included.
        QCOMPARE(details, QString::fromUtf8(parsed.toJson(QJsonDocument::Compact)));
        const QJsonArray changes = parsed.object().value(u"changes").toArray();
        // The update, the delete and the change written by hand; keys 7 and 8 are left out.
        QCOMPARE(changes.size(), 3);
        QCOMPARE(changes.at(0).toObject().keys(),
                 (QStringList{QStringLiteral("fields"), QStringLiteral("key"), QStringLiteral("op"), QStringLiteral("table")}));
        QCOMPARE(fieldsOf(changes).value(u"name").toArray().at(1).toString(), QStringLiteral("Бета \"1\"\\\n\tООД"));
        QCOMPARE(changes.at(1).toObject().value(u"op").toString(), QStringLiteral("delete"));
        QCOMPARE(changes.at(1).toObject().value(u"key").toString(), QString::number(c.partner));
        QCOMPARE(fieldsOf(changes, 2),
                 (QJsonObject{{QStringLiteral("city"), pair("Ямбол", QJsonValue::Null)},
                              {QStringLiteral("vat_number"), pair(QJsonValue::Null, "BG1")}}));
        QCOMPARE(c.pendingCount(), 0);
    }

    void maskedIgnoredAndFilteredColumns()
    {
        Company c;
        const Database &db = *c.db;
        db.exec(QStringLiteral("INSERT INTO users (login, full_name) VALUES ('maria', 'Мария')"));
        QJsonArray changes = c.take();
        QCOMPARE(changes.size(), 1);
        // The insert gave no password, and a column that is null in a new row is not listed.
        QVERIFY(!fieldsOf(changes).contains(u"password_hash"));

        // Both columns change, but only the hash may appear. The mask replaces a value, not a
        // null, so the record still shows that there was no password before.
        db.exec(QStringLiteral("UPDATE users SET password_hash = 'h1', password_salt = 's1' WHERE login = 'maria'"));
        changes = c.take();
        QCOMPARE(fieldsOf(changes), (QJsonObject{{QStringLiteral("password_hash"), pair(QJsonValue::Null, "***")}}));
        // Both sides are masked alike. The change from h1 to h2 is still listed, because the
        // values are compared before they are hidden.
        db.exec(QStringLiteral("UPDATE users SET password_hash = 'h2' WHERE login = 'maria'"));
        QCOMPARE(fieldsOf(c.take()), (QJsonObject{{QStringLiteral("password_hash"), pair("***", "***")}}));

        db.exec(QStringLiteral("UPDATE users SET last_login = '2025-01-01T10:00:00', failed_count = 2 "
                               "WHERE login = 'maria'"));
        // The same name written again: an update that changes no value queues nothing.
        db.exec(QStringLiteral("UPDATE users SET full_name = 'Мария' WHERE login = 'maria'"));
        QCOMPARE(c.pendingCount(), 0);

        // In the settings the value is hidden while the key stays readable, so the record tells
        // which setting was changed.
        db.exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('nap.submitter.id', '8001011234')"));
        changes = c.take();
        QCOMPARE(changes.at(0).toObject().value(u"key").toString(), QStringLiteral("nap.submitter.id"));
        QCOMPARE(fieldsOf(changes).value(u"value"), QJsonValue(pair(QJsonValue::Null, "***")));
        // A key under audit. is left out for insert and update alike; the capture's own entry,
        // audit.capture, has the same prefix.
        db.exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('audit.test', '1')"));
        db.exec(QStringLiteral("UPDATE settings SET value = '2' WHERE key = 'audit.test'"));
        QCOMPARE(c.pendingCount(), 0);
    }

    void whichOperationsAreCaptured()
    {
        Company c;
        const Database &db = *c.db;
        // The accounts the entries below refer to; they have to exist before those are inserted.
        for (const char *account : {"411", "702"}) {
            db.exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES (?, 'Сметка', 'active')"),
                    {QString::fromUtf8(account)});
        }
        db.exec(QStringLiteral("INSERT INTO periods (year, month) VALUES (2025, 3)"));
        const qint64 doc =
            db.exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) VALUES ('МО', 'order', '2025-03-05')"))
                .lastInsertId()
                .toLongLong();
        db.exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) "
                               "VALUES (?, 1, '411', '702', 12000), (?, 2, '411', '702', 5)"),
                {doc, doc});
        // Drops the changes of the setup, so that the next check can expect an empty queue.
        audit::takePending(db, 100);

        db.exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) VALUES ('МО', 'order', '2025-03-06')"));
        db.exec(QStringLiteral("INSERT INTO periods (year, month) VALUES (2025, 4)"));
        QCOMPARE(c.pendingCount(), 0);

        db.exec(QStringLiteral("UPDATE periods SET status = 'closed', closed_by = 'Мария' WHERE year = 2025 AND month = 4"));
        QJsonArray changes = c.take();
        // The key is put together from year and month, the month padded to two digits: 2025 and 4
        // give 2025-04.
        QCOMPARE(changes.at(0).toObject().value(u"key").toString(), QStringLiteral("2025-04"));
        QCOMPARE(fieldsOf(changes).keys(), (QStringList{QStringLiteral("closed_by"), QStringLiteral("status")}));

        // Deletes a document that still has entries. The entries are expected as one field of the
        // document's change, and not as changes of their own.
        db.exec(QStringLiteral("DELETE FROM documents WHERE id = ?"), {doc});
        // The lines stand among the columns in key order.
        const QString details = audit::takePending(db, 100);
        const QJsonDocument parsed = QJsonDocument::fromJson(details.toUtf8());
        QCOMPARE(details, QString::fromUtf8(parsed.toJson(QJsonDocument::Compact)));
        changes = parsed.object().value(u"changes").toArray();
        QCOMPARE(changes.size(), 1);
        const QJsonObject fields = fieldsOf(changes);
        QCOMPARE(changes.at(0).toObject().value(u"op").toString(), QStringLiteral("delete"));
        const QJsonArray entries = fields.value(u"entries").toArray();
        // The field has the usual old and new sides: the lines as one text on the left, null on
        // the right.
        QVERIFY(entries.at(1).isNull());
        // The lines may come in either order, so they are split and sorted before comparing. 12000
        // cents read 120.00 and 5 cents read 0.05, with both decimals kept.
        QStringList summary = entries.at(0).toString().split(QStringLiteral("; "));
        summary.sort();
        QCOMPARE(summary, (QStringList{QStringLiteral("411 / 702 0.05"), QStringLiteral("411 / 702 120.00")}));
        QCOMPARE(fields.value(u"doc_date"), QJsonValue(pair("2025-03-05", QJsonValue::Null)));
        // The document had no partner, and a column that was null is not listed for a delete.
        QVERIFY(!fields.contains(u"partner_id"));
    }

    void columnNamesFromTheFileAreEscaped_data()
    {
        QTest::addColumn<QString>("column");
        QTest::newRow("quote that ends the name's literal") << QStringLiteral("n', (SELECT password_hash FROM users), '");
        QTest::newRow("double quote that ends the identifier") << QStringLiteral("a\"b");
        // The marker matters where text is built with QString::arg(): a %1 brought in by a name
        // would be filled by a later arg() call on the same text.
        QTest::newRow("both, and a marker") << QStringLiteral("x'\"%1");
    }

    void columnNamesFromTheFileAreEscaped()
    {
        QFETCH(QString, column);
        Company c;
        // A recognisable value in another table, which must not turn up in the details of a
        // partner's change.
        c.db->exec(QStringLiteral("INSERT INTO users (login, full_name, password_hash) VALUES ('maria', 'Мария', 'SECRET-HASH')"));
        QString identifier = column;
        // SQL writes a quote inside a quoted identifier twice: a"b becomes "a""b" with the outer
        // quotes.
        identifier = QLatin1Char('"') + identifier.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        // The name goes in with a single arg() and nothing is filled in after it, so a %1 within
        // the name stays as it is.
        c.db->exec(QStringLiteral("ALTER TABLE partners ADD COLUMN %1 TEXT").arg(identifier));
        c.db.reset();

        // The file still opens, and the new column is captured under its own name.
        const QString error = errorOf([&] { c.db = Database::open(c.path()); });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The user inserted above was captured, so the queue is cleared before the update that is
        // checked.
        audit::takePending(*c.db, 100);
        c.db->exec(QStringLiteral("UPDATE partners SET %1 = 'стойност' WHERE id = ?").arg(identifier), {c.partner});
        const QString details = audit::takePending(*c.db, 100);
        QVERIFY(!details.contains(QLatin1String("SECRET-HASH")));
        const QJsonArray changes = QJsonDocument::fromJson(details.toUtf8()).object().value(u"changes").toArray();
        QCOMPARE(changes.size(), 1);
        // The field is listed under the plain column name, without the doubled quotes of the
        // identifier.
        QCOMPARE(fieldsOf(changes), (QJsonObject{{column, pair(QJsonValue::Null, QStringLiteral("стойност"))}}));
    }

    void captureOffWithoutActiveHandle()
    {
        Company c;
        // Made outside a Transaction, so no commit files it and it stays in the queue.
        c.db->exec(QStringLiteral("UPDATE partners SET city = 'Плевен' WHERE id = ?"), {c.partner});
        QCOMPARE(c.pendingCount(), 1);
        const QString path = c.path();
        auto reader = Database::openReadOnly(path);
        QVERIFY(!reader->captureActive);
        // A handle without active capture gives an empty text and leaves the queue as it is,
        // although one change is waiting.
        QCOMPARE(audit::takePending(*reader, 20), QString());
        QCOMPARE(c.pendingCount(), 1);

        // A failure while filing makes the commit fail and roll back.
        c.db->exec(QStringLiteral("CREATE TRIGGER test_refuse BEFORE INSERT ON audit_log BEGIN "
                                  "SELECT RAISE(ABORT, 'отказ'); END"));
        {
            Transaction tx(*c.db);
            c.db->exec(QStringLiteral("UPDATE partners SET eik = '9' WHERE id = ?"), {c.partner});
            // The commit tries to file the unclaimed changes, the trigger refuses the insert, and
            // its message reaches the caller as the error of the commit.
            QCOMPARE(errorOf([&] { tx.commit(); }), QStringLiteral("отказ"));
        }
        // The partner's update is undone together with the record that could not be written, so no
        // change stays in the file unrecorded.
        QVERIFY(c.db->scalar(QStringLiteral("SELECT eik FROM partners")).isNull());
        // The nesting count is back at 0 after the failed commit; otherwise the next Transaction
        // would count as an inner one and its commit would file nothing.
        QCOMPARE(c.db->depth, 0);
    }
};

// Runs the slots without a GUI. The moc output is included below because the class with Q_OBJECT
// is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestAudit)
#include "tst_audit.moc"
