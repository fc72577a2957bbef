/*
 * Checks how personal data of employees and partners is listed, kept for a term, exported and
 * erased, through GdprService on real SQLite books. People fills the tables by plain SQL with
 * known values, and the secret lists name what must be gone afterwards. The tests first show that
 * a value is present, then erase on a chosen day and search rows, the audit trail, the attachment
 * store and the raw bytes of the files. The order matters in them: a keep period has to be set
 * before an erasure goes, and a running page check has to end first, since the write-ahead log
 * can't be emptied beside a reader.
 */
#include "adminfixture.h"
#include "saftfixture.h"
#include "saftxml.h"

#include "core/document.h"
#include "core/wholefile.h"
#include "services/attachments.h"
#include "services/attachmentstore.h"
#include "services/gdpr.h"
#include "services/hr.h"
#include "services/partners.h"
#include "services/payroll.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlRecord>

using namespace tuvel;
using tuvel::test::AdminBooks;

namespace {

// What the file holds on one employee and that erasure must overwrite.
const QStringList EmployeeSecrets = {
    QStringLiteral("Гергана Петкова"), QStringLiteral("8501011234"),  QStringLiteral("1985-01-01"),
    QStringLiteral("BG80BNBG96611020345678"), QStringLiteral("ТД-17/2015"), QStringLiteral("gergana@example.bg"),
    QStringLiteral("+359888123456"), QStringLiteral("ул. Роза 5"), QStringLiteral("24111003"),
    QStringLiteral("68134"), QStringLiteral("Е2015000123"), QStringLiteral("бележка за Гергана"),
    QStringLiteral("дарение от Гергана")};

// The values fullPartner() stores, the checked name PETAR IVANOV among them. The ЕИК stands here
// without the spaces it is stored with, so a search by contains() finds it in either form. A value
// added to fullPartner() that erasure must overwrite belongs here too, or no test looks for it.
const QStringList PartnerSecrets = {QStringLiteral("Петър Иванов"), QStringLiteral("7501010010"),
                                    QStringLiteral("BG7501010010"), QStringLiteral("Пловдив"),
                                    QStringLiteral("ул. Липа 3"),   QStringLiteral("petar@example.bg"),
                                    QStringLiteral("BG18RZBB91550123456789"), QStringLiteral("PETAR IVANOV")};

// Books with persons inserted by plain SQL instead of through the services, so that a test
// controls exact column values, such as an ЕИК with spaces around it. The amounts go in as integer
// cents and come back from the export as decimals.
struct People : AdminBooks {
    People()
    {
        // The two accounts, the company's name and the document type are the ground the helpers
        // stand on: the export prints Алфа ООД, and fullEmployee() and document() file their
        // documents under type ТС.
        account(QStringLiteral("501"), QStringLiteral("active"));
        account(QStringLiteral("411"), QStringLiteral("active"));
        db->exec(QStringLiteral("INSERT INTO company (id, name) VALUES (1, 'Алфа ООД')"));
        // OR IGNORE keeps a type ТС that is already there instead of failing the constructor on a
        // duplicate code.
        db->exec(QStringLiteral("INSERT OR IGNORE INTO doc_types (code, name, kind, journal, numbering) "
                                "VALUES ('ТС', 'Тест', 'order', 'Общ', 'auto')"));
        // The check of the pages reads the file beside it, and the log cannot be emptied while it does.
        db->damageCheck().waitForFinished();
    }
    // A new service for each call, acting for the given user. The system user is the default;
    // tests of refusals pass the auditor's name to get the answer that user would get.
    GdprService service(const QString &user = access::System) const { return GdprService{d(), user}; }

    // An employee with no records beside the card. Without leftOn the column is NULL, not an empty
    // text, and the person counts as still employed. Each one gets the same ЕГН, which
    // listsPersons() reads back.
    qint64 employee(const QString &name, const QString &leftOn = {}) const
    {
        return db
            ->exec(QStringLiteral("INSERT INTO employees (name, egn, hired_on, left_on, salary_cents) "
                                  "VALUES (?, '7001010000', '2015-02-01', ?, 150000)"),
                   {name, leftOn.isEmpty() ? QVariant() : QVariant(leftOn)})
            .lastInsertId()
            .toLongLong();
    }
    // An employee with every kind of record the export reads.
    qint64 fullEmployee() const
    {
        // She left on 30.06.2018, the day her keep period is counted from: with 5 years set she is
        // kept through 30.06.2023. The salary of 150050 cents must still be there after the
        // erasure, as must the position and the two employment dates.
        const qint64 id =
            db->exec(QStringLiteral("INSERT INTO employees (name, egn, position, hired_on, left_on, salary_cents, iban, "
                                    "birth_date, contract_no, email, phone, address, nkpd, ekatte) VALUES ("
                                    "?, '8501011234', 'Касиер', '2015-02-01', '2018-06-30', 150050, "
                                    "'BG80BNBG96611020345678', '1985-01-01', 'ТД-17/2015', 'gergana@example.bg', "
                                    "'+359888123456', 'ул. Роза 5, София', '24111003', '68134')"),
                     {EmployeeSecrets.first()})
                .lastInsertId()
                .toLongLong();
        // The raised salary of 170000 cents is what exportsEmployee() expects as 1700.0 under
        // agreements. The row itself has to outlive the erasure.
        db->exec(QStringLiteral("INSERT INTO employee_agreements (employee_id, change_date, position, salary_cents, note) "
                                "VALUES (?, '2016-01-01', 'Главен касиер', 170000, 'повишение')"),
                 {id});
        // One row with both sorts of value: the sick note's number and the note are personal and
        // must go, while the kind and the two dates must stay.
        db->exec(QStringLiteral("INSERT INTO absences (employee_id, kind, from_date, to_date, sick_note_no, note) "
                                "VALUES (?, 'sick', '2017-03-06', '2017-03-10', 'Е2015000123', 'бележка за Гергана')"),
                 {id});
        // A payroll line hangs on a document, so that is made first. Its date, 31.03.2017, is what
        // the export gives as the line's month_end.
        const qint64 doc = db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) "
                                                   "VALUES ('ТС', 'payroll', '2017-03-31')"))
                               .lastInsertId()
                               .toLongLong();
        // The amounts agree with each other: 150050 gross less 20677 of the employee's
        // contributions and 12937 tax leaves 116436 net, exported as 1164.36.
        db->exec(QStringLiteral("INSERT INTO payroll_lines (document_id, employee_id, gross_cents, insurable_cents, "
                                "employee_cents, tax_cents, net_cents, employer_cents, worked_days) "
                                "VALUES (?, ?, 150050, 150050, 20677, 12937, 116436, 29140, 18)"),
                 {doc, id});
        // Quantities are held in millionths and amounts in cents: 1500000 is exported as 1.5 and
        // 10000 as 100.0.
        db->exec(QStringLiteral("INSERT INTO pay_entries (employee_id, year, month, element_code, qty_micros, "
                                "amount_cents, note) VALUES (?, 2017, 3, 'БОНУС', 1500000, 10000, 'за отчет')"),
                 {id});
        // The tax withheld, 155500, differs from the tax due, 155000, so an export that mixed up
        // the two columns would show: withheld has to come out as 1555.0.
        db->exec(QStringLiteral("INSERT INTO annual_tax (year, employee_id, income_cents, tax_cents, withheld_cents, "
                                "settled_on) VALUES (2017, ?, 1800600, 155000, 155500, '2018-01-31')"),
                 {id});
        // The note names her and is in EmployeeSecrets; the 5000 cents beside it must survive the
        // erasure.
        db->exec(QStringLiteral("INSERT INTO tax_reliefs (year, employee_id, kind, amount_cents, note) "
                                "VALUES (2017, ?, 'donation01', 5000, 'дарение от Гергана')"),
                 {id});
        db->exec(QStringLiteral("INSERT INTO employment_records_sent (employee_id, doc_type, sent_on) "
                                "VALUES (?, 1, '2015-02-01')"),
                 {id});
        return id;
    }
    // A natural person as a partner: the ЕИК field holds a ten-digit personal number, with spaces
    // around it. The VIES name is a second copy of the name in Latin letters, which an erasure of
    // the name column alone would leave behind. The document of 20.05.2019 gives the last date the
    // keep period runs from.
    qint64 fullPartner() const
    {
        const qint64 id =
            db->exec(QStringLiteral("INSERT INTO partners (name, eik, vat_number, city, address, email, iban, "
                                    "vies_status, vies_name, vies_checked_at) VALUES ('Петър Иванов', ' 7501010010 ', "
                                    "'BG7501010010', 'Пловдив', 'ул. Липа 3', 'petar@example.bg', "
                                    "'BG18RZBB91550123456789', 'valid', 'PETAR IVANOV', '2019-01-05T10:00:00')"))
                .lastInsertId()
                .toLongLong();
        document(id, QStringLiteral("2019-05-20"), 12345);
        return id;
    }
    // A sale of the partner's on the given day. VAT is a fifth of the base in whole cents: 12345 /
    // 5 = 2469, exported as 123.45 and 24.69. No number or status is given, and the export then
    // shows an empty number and the status draft.
    void document(qint64 partnerId, const QString &date, qint64 base = 0) const
    {
        db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, partner_id, vat_base_cents, "
                                "vat_amount_cents) VALUES ('ТС', 'sell', ?, ?, ?, ?)"),
                 {date, partnerId, base, base / 5});
    }
    // Every value of the rows of a table that belong to the person, as one text.
    QString rowsText(const QString &table, const QString &column, qint64 id) const
    {
        // The table and column go into the text of the statement, because SQL can't bind names,
        // while the id is bound. A NULL reads as an empty text, so this shows whether a value is
        // left but not whether a column is NULL or empty; the tests query single columns for that.
        QStringList values;
        QSqlQuery q = db->exec(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(table, column), {id});
        while (q.next()) {
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
        }
        return values.join(QLatin1Char('|'));
    }
    // The names of the top-level sections of a person's export. QJsonObject returns its keys
    // sorted, so the lists compared with them are written in alphabetical order.
    QStringList keys(const QString &reference) const
    {
        return QJsonDocument::fromJson(service().subjectData(reference)).object().keys();
    }
    // The record of the latest erasure; the emptying of the log is recorded after it.
    Record erasureRecord() const { return lastRecord(QStringLiteral("Заличени лични данни (%")); }
};

// Pays the whole invoice through the bank: a partner who owes nothing may be erased.
void payInFull(test::SaftBooks &b, qint64 invoice)
{
    // Open items are found by a text key made of a prefix and the document's id, so invoice 7 is
    // "doc:7".
    const QString key = QStringLiteral("doc:%1").arg(invoice);
    const std::optional<OpenItem> item = SettlementService{b.d()}.item(key);
    QVERIFY(item);
    // The payment has one row for the item's whole open amount, and the same cents as its total,
    // so nothing of the invoice stays open and nothing of the payment is left over.
    SettlementInput row;
    row.key = key;
    row.amount = item->amount;
    const OpResult paid = b.pay(item->amount.cents, {row});
    QCOMPARE(paid.error, QString());
}

// A person made in memory, for asking eraseObstacle() without storing one. An empty lastDate
// stands for no date at all: still employed for an employee, no documents for a partner.
PersonRef ref(const QString &kind, const QString &lastDate, bool erased = false)
{
    PersonRef p;
    p.kind = kind;
    p.id = 1;
    p.erased = erased;
    p.lastDate = fromIsoDate(lastDate);
    return p;
}

} // namespace

// Qt Test runs the private slots in the order they are declared and feeds a slot from the one of
// the same name ending in _data. Each test builds books of its own, so none relies on what another
// left behind.
class TestGdpr : public QObject {
    Q_OBJECT

private slots:
    void listsPersons();
    void keepYears_data();
    void keepYears();
    void setsKeepYears();
    void obstacles_data();
    void obstacles();
    void erasesEmployee();
    void erasesPartner();
    void erasedPartnerLeavesNothing();
    void erasureKeepsSharedFiles_data();
    void erasureKeepsSharedFiles();
    void erasureWaitsForKeptFiles_data();
    void erasureWaitsForKeptFiles();
    void erasureEmptiesTheLog_data();
    void erasureEmptiesTheLog();
    void erasureBesideAReader_data();
    void erasureBesideAReader();
    void eraseRefusals();
    void exportsEmployee();
    void exportsPartner();
    void processingRegister();
};

// Who counts as a person: employees, partners whose ЕИК has ten digits once trimmed, and partners
// already erased. Partners with nine or thirteen digits, or with a letter among the ten
// characters, are left out.
void TestGdpr::listsPersons()
{
    People b;
    // Борис is stored before Анна, so the order expected below can't come from the ids.
    const qint64 boris = b.employee(QStringLiteral("Борис"), QStringLiteral("2020-01-31"));
    const qint64 anna = b.employee(QStringLiteral("Анна"));
    const qint64 nine = b.partner(QStringLiteral("Девет"), QStringLiteral("123456789"));
    const qint64 thirteen = b.partner(QStringLiteral("Тринадесет"), QStringLiteral("1234567890123"));
    const qint64 spaced = b.partner(QStringLiteral("Яна"), QStringLiteral(" 7501010010 "));
    const qint64 letter = b.partner(QStringLiteral("Буква"), QStringLiteral("75010100A0"));
    // This partner has no personal number to be recognised by; the anonymised flag set on the next
    // line is what keeps it in the list.
    const qint64 erased = b.partner(QStringLiteral("Заличено лице П9"));
    b.db->exec(QStringLiteral("UPDATE partners SET anonymised = 1 WHERE id = ?"), {erased});
    // Two documents on different days, of which the later one has to become the partner's last
    // date.
    b.document(spaced, QStringLiteral("2021-04-01"));
    b.document(spaced, QStringLiteral("2022-07-15"));
    Q_UNUSED(nine);
    Q_UNUSED(thirteen);
    Q_UNUSED(letter);

    const QList<PersonRef> list = b.service().persons();
    QStringList keys;
    for (const PersonRef &p : list)
        keys << p.key();
    // Employees come before partners, and each group is in the order of names here: Анна before
    // Борис, Заличено лице before Яна.
    QCOMPARE(keys, (QStringList{QStringLiteral("employee-%1").arg(anna), QStringLiteral("employee-%1").arg(boris),
                                QStringLiteral("partner-%1").arg(erased), QStringLiteral("partner-%1").arg(spaced)}));
    // For an employee the last date is the day of leaving. Анна, who still works, has an invalid
    // date, which eraseObstacle() reads as employed.
    QCOMPARE(list.at(1).lastDate, QDate(2020, 1, 31));
    QCOMPARE(list.at(1).personalNumber, QStringLiteral("7001010000"));
    QVERIFY(!list.at(0).lastDate.isValid());
    QVERIFY(list.at(2).erased);
    // The number is given without the spaces it was stored with.
    QCOMPARE(list.at(3).personalNumber, QStringLiteral("7501010010"));
    QCOMPARE(list.at(3).lastDate, QDate(2022, 7, 15));
    QCOMPARE(list.at(3).name, QStringLiteral("Яна"));

    // person() finds just what persons() lists: the partner with nine digits exists in the table
    // but has no reference here. The kind in a reference is case-sensitive, and an unknown
    // reference exports nothing at all.
    QVERIFY(b.service().person(QStringLiteral("partner-%1").arg(spaced)).has_value());
    QVERIFY(!b.service().person(QStringLiteral("Employee-%1").arg(boris)).has_value());
    QVERIFY(!b.service().person(QStringLiteral("partner-%1").arg(nine)).has_value());
    QVERIFY(b.service().subjectData(QStringLiteral("Employee-%1").arg(boris)).isEmpty());
}

// Whatever isn't a usable whole number reads as 0, which stands for no period set, and with no
// period nobody can be erased. 99999999999 is here because it is a number, but too large for a
// 32-bit int.
void TestGdpr::keepYears_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("years");
    QTest::newRow("seeded empty") << QStringLiteral("") << 0;
    QTest::newRow("five") << QStringLiteral("5") << 5;
    QTest::newRow("text") << QStringLiteral("пет") << 0;
    QTest::newRow("too large") << QStringLiteral("99999999999") << 0;
    QTest::newRow("fraction") << QStringLiteral("5.5") << 0;
}

// The setting is written straight into the table, since setKeepYears() takes an int and could not
// store a text or a fraction. The UPDATE relies on the row being seeded; without one it would
// change nothing.
void TestGdpr::keepYears()
{
    QFETCH(QString, value);
    QFETCH(int, years);
    People b;
    b.db->exec(QStringLiteral("UPDATE settings SET value = ? WHERE key = 'gdpr.keep_years'"), {value});
    QCOMPARE(b.service().keepYears(), years);
}

// The range is closed at both ends: 0 and 101 are refused and leave the setting alone, 100 is
// taken. 0 can't be set because keepYears() uses it for no period.
void TestGdpr::setsKeepYears()
{
    People b;
    const QString range = QStringLiteral("Срокът е от 1 до 100 години: колкото законът изисква да се пазят "
                                         "документите, които програмата държи за лицата.");
    QCOMPARE(b.service().setKeepYears(0).error, range);
    QCOMPARE(b.service().setKeepYears(101).error, range);
    QCOMPARE(b.service().keepYears(), 0);
    const OpResult r = b.service().setKeepYears(100);
    QCOMPARE(r.error, QString());
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT value FROM settings WHERE key = 'gdpr.keep_years'")).toString(),
             QStringLiteral("100"));
    // The record names the new value. It also means that setting the period adds to the audit log,
    // so tests that count records set it before they count.
    QCOMPARE(b.lastRecord().action, QStringLiteral("Срок за пазене на лични данни: 100 години"));

    // An auditor is refused by the right admin.settings, and the 100 set before has to stand after
    // the refusal.
    const QString auditor = b.auditor();
    QCOMPARE(b.service(auditor).setKeepYears(5).error, b.refusal(auditor, QStringLiteral("admin.settings")));
    QCOMPARE(b.service().keepYears(), 100);
}

// The rows fix the order of the questions as well as the answers: erased already, then no period
// set, then still employed, then the last kept day. An empty obstacle means that the person may be
// erased.
void TestGdpr::obstacles_data()
{
    QTest::addColumn<QString>("keep");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("last");
    QTest::addColumn<bool>("erased");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("obstacle");
    const QDate today(2024, 3, 31);
    // A partner with no documents could go at once if a period were set, as a later row shows.
    // Here the missing period alone holds the erasure back.
    QTest::newRow("no keep period, partner without documents")
        << "" << "partner" << "" << false << today << "Не е зададен срок за пазене.";
    QTest::newRow("no keep period, employee who left")
        << "" << "employee" << "2001-01-01" << false << today << "Не е зададен срок за пазене.";
    // Both reasons apply here, no period and erased already, and the erased one has to win.
    QTest::newRow("erased first") << "" << "partner" << "" << true << today << "Данните са заличени.";
    // No last date means opposite things by kind: an employee without one still works and is kept,
    // a partner without one has no documents to wait for.
    QTest::newRow("still employed") << "5" << "employee" << "" << false << today << "Работи във фирмата.";
    // The last kept day counts as kept: 31.03.2019 and 5 years give 31.03.2024, which is today in
    // this row. The next row is a day later and has no obstacle.
    QTest::newRow("last kept day") << "5" << "employee" << "2019-03-31" << false << today
                                   << "Пази се до 31.03.2024 включително.";
    QTest::newRow("day after") << "5" << "employee" << "2019-03-31" << false << QDate(2024, 4, 1) << "";
    // 29.02.2020 and one year has no such day in 2021 and falls back to 28.02.2021, so the person
    // is free from 1 March and not a day later.
    QTest::newRow("29 February") << "1" << "employee" << "2020-02-29" << false << QDate(2021, 2, 28)
                                 << "Пази се до 28.02.2021 включително.";
    QTest::newRow("after 28 February") << "1" << "employee" << "2020-02-29" << false << QDate(2021, 3, 1) << "";
    QTest::newRow("partner without documents") << "5" << "partner" << "" << false << today << "";
    QTest::newRow("partner's last document") << "5" << "partner" << "2020-06-30" << false << today
                                             << "Пази се до 30.06.2025 включително.";
}

// Today is passed in and not read from the clock, so the borders stay testable to the day.
void TestGdpr::obstacles()
{
    QFETCH(QString, keep);
    QFETCH(QString, kind);
    QFETCH(QString, last);
    QFETCH(bool, erased);
    QFETCH(QDate, today);
    QFETCH(QString, obstacle);
    People b;
    b.db->exec(QStringLiteral("UPDATE settings SET value = ? WHERE key = 'gdpr.keep_years'"), {keep});
    QCOMPARE(b.service().eraseObstacle(ref(kind, last, erased), today), obstacle);
}

// Erases an employee and compares what has to go with what has to stay. The first try is on
// 30.06.2023, the last kept day after leaving on 30.06.2018 with 5 years, and is refused; the next
// day it goes.
void TestGdpr::erasesEmployee()
{
    People b;
    const qint64 id = b.fullEmployee();
    QVERIFY(b.service().setKeepYears(5).ok());
    const QString reference = QStringLiteral("employee-%1").arg(id);
    QCOMPARE(b.service().erase(reference, QDate(2023, 6, 30)).error,
             QStringLiteral("Пази се до 30.06.2023 включително."));

    // Taken before the erasure to be compared as one text after it: payroll lines must come
    // through without a single changed value.
    const QString payrollBefore = b.rowsText(QStringLiteral("payroll_lines"), QStringLiteral("employee_id"), id);
    // The record of the keep period took the captured insert of her card along.
    const auto trail = [&] {
        // Joins the whole audit log into one text. A record without details needs the COALESCE: in
        // SQL a text joined with NULL is NULL, and group_concat would then leave out the action as
        // well.
        return b.db->scalar(QStringLiteral("SELECT group_concat(action || COALESCE(details, ''), '|') FROM audit_log"))
            .toString();
    };
    // Shows that the e-mail was in the log to begin with. Without it the search for secrets after
    // the erasure would pass on a log that had never held any.
    QVERIFY(trail().contains(QStringLiteral("gergana@example.bg")));
    const OpResult r = b.service().erase(reference, QDate(2023, 7, 1));
    QCOMPARE(r.error, QString());
    QCOMPARE(r.id, id);

    QSqlQuery q = b.db->exec(QStringLiteral("SELECT name, egn, birth_date, iban, anonymised, hired_on, left_on, "
                                            "salary_cents, position FROM employees WHERE id = ?"),
                             {id});
    QVERIFY(q.next());
    // The name is replaced by one made from the id, so that erased persons can still be told
    // apart. The personal columns become NULL, while the employment dates, the salary and the
    // position stay as they were.
    QCOMPARE(q.value(0).toString(), QStringLiteral("Заличено лице %1").arg(id));
    QVERIFY(q.value(1).isNull());
    QVERIFY(q.value(2).isNull());
    QVERIFY(q.value(3).isNull());
    QCOMPARE(q.value(4).toInt(), 1);
    QCOMPARE(q.value(5).toString(), QStringLiteral("2015-02-01"));
    QCOMPARE(q.value(6).toString(), QStringLiteral("2018-06-30"));
    QCOMPARE(q.value(7).toLongLong(), 150050);
    QCOMPARE(q.value(8).toString(), QStringLiteral("Касиер"));

    // None of the erased values is left in the person's rows, nor in the record of the erasure.
    const QString rows = b.rowsText(QStringLiteral("employees"), QStringLiteral("id"), id) + QLatin1Char('|')
        + b.rowsText(QStringLiteral("absences"), QStringLiteral("employee_id"), id) + QLatin1Char('|')
        + b.rowsText(QStringLiteral("tax_reliefs"), QStringLiteral("employee_id"), id);
    // The trail is read again here, after the erasure: the values were in older records too, so
    // those must have been rewritten as well as the card.
    const auto record = b.erasureRecord();
    const QString kept = trail();
    for (const QString &secret : EmployeeSecrets) {
        QVERIFY2(!rows.contains(secret), qPrintable(secret));
        QVERIFY2(!kept.contains(secret), qPrintable(secret));
    }
    QCOMPARE(record.action, QStringLiteral("Заличени лични данни (служител № %1)").arg(id));
    QCOMPARE(record.entity, QStringLiteral("employee"));
    QCOMPARE(record.entityId, id);

    // Dates, kinds and amounts stay.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM absences WHERE employee_id = ? AND kind = 'sick' "
                                    "AND from_date = '2017-03-06' AND to_date = '2017-03-10'"),
                     {id}),
             1);
    QCOMPARE(b.count(QStringLiteral("SELECT amount_cents FROM tax_reliefs WHERE employee_id = ?"), {id}), 5000);
    QCOMPARE(b.rowsText(QStringLiteral("payroll_lines"), QStringLiteral("employee_id"), id), payrollBefore);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM employee_agreements WHERE employee_id = ?"), {id}), 1);

    // An erased person stays listed, with the flag set. A second erasure is refused for that
    // reason even long after the period, so the replaced values aren't replaced again.
    const auto listed = b.service().person(reference);
    QVERIFY(listed.has_value());
    QVERIFY(listed->erased);
    QCOMPARE(b.service().erase(reference, QDate(2030, 1, 1)).error, QStringLiteral("Данните са заличени."));
}

// Erases a partner together with the copies of the name and account that documents carry. The last
// document is of 20.05.2019, so with one year the partner is kept through 20.05.2020 and
// 21.05.2020 is the first day that works.
void TestGdpr::erasesPartner()
{
    People b;
    const qint64 id = b.fullPartner();
    QVERIFY(b.service().setKeepYears(1).ok());
    const QString reference = QStringLiteral("partner-%1").arg(id);
    // Its invoice keeps the person's name and address as issued: until they are erased.
    const qint64 doc =
        b.db->scalar(QStringLiteral("SELECT id FROM documents WHERE partner_id = ?"), {id}).toLongLong();
    // No columns are named, so the SELECT fills document_parties by position: its order and count
    // have to follow the table's. The partner's fields are copied from the card as it stands now,
    // before the erasure.
    b.db->exec(QStringLiteral("INSERT INTO document_parties SELECT ?, 'Фирма', '', '', '', '', name, eik, vat_number, "
                              "address, city, country, email, language, NULL FROM partners WHERE id = ?"),
               {doc, id});
    // The copy must really hold the address, or the checks for its absence below would prove
    // nothing.
    QVERIFY(b.rowsText(QStringLiteral("document_parties"), QStringLiteral("document_id"), doc)
                .contains(QStringLiteral("ул. Липа 3")));
    // So does the payment order of its invoice, with the account it was made for.
    const qint64 order = b.db->exec(QStringLiteral("INSERT INTO payment_orders (invoice_doc_id, amount_cents, payee_name, "
                                                   "payee_iban) SELECT ?, 1000, name, iban FROM partners WHERE id = ?"),
                                    {doc, id})
                             .lastInsertId()
                             .toLongLong();
    QVERIFY(b.rowsText(QStringLiteral("payment_orders"), QStringLiteral("id"), order)
                .contains(QStringLiteral("BG18RZBB91550123456789")));
    const OpResult r = b.service().erase(reference, QDate(2020, 5, 21));
    QCOMPARE(r.error, QString());
    QCOMPARE(r.id, id);
    // The copies get the same substitute name as the card, П and the partner's id, so a document
    // still leads to the one erased partner.
    const QString kept = b.rowsText(QStringLiteral("document_parties"), QStringLiteral("document_id"), doc);
    QVERIFY(kept.contains(QStringLiteral("Заличено лице П%1").arg(id)));
    const QString ordered = b.rowsText(QStringLiteral("payment_orders"), QStringLiteral("id"), order);
    QVERIFY(ordered.contains(QStringLiteral("Заличено лице П%1").arg(id)));
    for (const QString &secret : PartnerSecrets) {
        QVERIFY2(!kept.contains(secret), qPrintable(secret));
        QVERIFY2(!ordered.contains(secret), qPrintable(secret));
    }

    QSqlQuery q = b.db->exec(QStringLiteral("SELECT name, eik, vat_number, iban, active, anonymised, city, address, "
                                            "email FROM partners WHERE id = ?"),
                             {id});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("Заличено лице П%1").arg(id));
    QVERIFY(q.value(1).isNull());
    QVERIFY(q.value(2).isNull());
    QVERIFY(q.value(3).isNull());
    QCOMPARE(q.value(4).toInt(), 0);
    QCOMPARE(q.value(5).toInt(), 1);
    // City, address and e-mail are emptied, not set to NULL as the numbers and the IBAN are. Both
    // checks are needed, because toString() gives an empty text for a NULL as well.
    for (int i = 6; i <= 8; ++i) {
        QVERIFY(!q.value(i).isNull());
        QCOMPARE(q.value(i).toString(), QString());
    }
    const QString rows = b.rowsText(QStringLiteral("partners"), QStringLiteral("id"), id);
    const auto record = b.erasureRecord();
    for (const QString &secret : PartnerSecrets) {
        QVERIFY2(!rows.contains(secret), qPrintable(secret));
        QVERIFY2(!record.details.contains(secret), qPrintable(secret));
    }
    QCOMPARE(record.action, QStringLiteral("Заличени лични данни (контрагент № %1)").arg(id));
    QCOMPARE(record.entity, QStringLiteral("partner"));

    // Its documents stay, and it is still listed as erased.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE partner_id = ?"), {id}), 1);
    // The obstacle is asked with the PersonRef that person() returned, so the erased flag has to
    // travel from the table through the list to the answer.
    const auto listed = b.service().person(reference);
    QVERIFY(listed.has_value());
    QVERIFY(listed->erased);
    QCOMPARE(b.service().eraseObstacle(*listed, QDate(2030, 1, 1)), QStringLiteral("Данните са заличени."));
}

// A partner made a natural person, with a file on her card and a sale in March: her erasure leaves none of her
// values in any table, in the attachment store or in the bytes of either file once closed, and the trail keeps that
// her card was changed and by whom. March's SAF-T file is still written, with her as the erasure left her.
void TestGdpr::erasedPartnerLeavesNothing()
{
    // Her name, a part of it that only the file's name holds, her EGN, IBAN, e-mail and street, the file's name, and
    // the town that her card had before.
    const QStringList secrets = {QStringLiteral("Иванка Заличенова"), QStringLiteral("7501010010"),
                                 QStringLiteral("BG18RZBB91550123456789"), QStringLiteral("ivanka@example.bg"),
                                 QStringLiteral("ул. Липа 3"), QStringLiteral("Договор Иванка"),
                                 QStringLiteral("Кърджали")};
    // Full books for SAF-T instead of People, as the month's file is written at the end and needs
    // a real posted sale.
    test::SaftBooks b;
    const PartnerService partners{b.d(), access::System};
    PartnerInput card;
    card.name = QStringLiteral("Нов клиент");
    card.city = QStringLiteral("Кърджали");
    card.country = QStringLiteral("BG");
    // The card is saved twice on purpose. The first save holds only the town, the second the
    // personal data, so the audit log gets a record of a change with values in it.
    const qint64 id = partners.save(card).id;
    QVERIFY(id > 0);
    // With the id set, the next save changes this card instead of making a second one.
    card.id = id;
    card.name = QStringLiteral("Иванка Заличенова Тестова");
    card.eik = QStringLiteral("7501010010");
    card.iban = QStringLiteral("BG18RZBB91550123456789");
    card.email = QStringLiteral("ivanka@example.bg");
    card.address = QStringLiteral("ул. Липа 3");
    QCOMPARE(partners.save(card).error, QString());
    // The newest record at this moment is the change of the card. It has to be read before
    // anything else is saved, and its id is used after the erasure to find the same record again.
    const qint64 changed = b.sql(QStringLiteral("SELECT MAX(id) FROM audit_log"));
    QVERIFY(b.db->scalar(QStringLiteral("SELECT details FROM audit_log WHERE id = ?"), {changed})
                .toString()
                .contains(QStringLiteral("ivanka@example.bg")));
    // The text of the file holds her name and ЕГН, so the store must lose the content and not just
    // the file's name.
    const QByteArray contract("Договор с Иванка Заличенова Тестова, ЕГН 7501010010");
    const OpResult attached = AttachmentService(b.d(), access::System)
                                  .add(QStringLiteral("Договор Иванка Заличенова.txt"), contract,
                                       QStringLiteral("partner"), id, 0, {});
    QCOMPARE(attached.error, QString());
    b.month();
    DocumentInput sale =
        test::invoice(id, {test::goodsLine(QStringLiteral("Кафе"), 1'000'000, 10'000'000)}, QDate(2026, 3, 20));
    // The line is tied to a stored item and the document made a ФА before saving, so March has a
    // sale to her that its SAF-T file must name.
    sale.lines[0].itemId = b.goods;
    sale.typeCode = QStringLiteral("ФА");
    const qint64 invoice = b.save(sale);
    QVERIFY(invoice > 0);
    payInFull(b, invoice);

    const GdprService gdpr{b.d(), access::System};
    // Comes before the count of records, because setting the period writes one itself and would
    // upset the comparison with records + 2.
    QVERIFY(gdpr.setKeepYears(1).ok());
    b.db->damageCheck().waitForFinished();
    const qint64 records = b.sql(QStringLiteral("SELECT COUNT(*) FROM audit_log"));
    // The sale is of 20.03.2026 and the period one year, so 20.03.2027 is the last kept day and
    // this is the first one after it.
    QCOMPARE(gdpr.erase(QStringLiteral("partner-%1").arg(id), QDate(2027, 3, 21)).error, QString());

    const QString everything = test::snapshot(b.d());
    for (const QString &secret : secrets)
        QVERIFY2(!everything.contains(secret), qPrintable(secret));
    QVERIFY(everything.contains(QStringLiteral("Заличено лице П%1").arg(id)));
    // The change of her card stays, by whom it was made, without her values; the erasure and the emptying of the
    // log are recorded.
    QCOMPARE(b.sql(QStringLiteral("SELECT COUNT(*) FROM audit_log")), records + 2);
    // The details are JSON with a list of changes, each naming its table and, by field, a pair of
    // the value before and the value after.
    const QJsonObject change = QJsonDocument::fromJson(b.db->scalar(QStringLiteral("SELECT details FROM audit_log "
                                                                                   "WHERE id = ?"),
                                                                    {changed})
                                                           .toString()
                                                           .toUtf8())
                                   .object()
                                   .value(QStringLiteral("changes"))
                                   .toArray()
                                   .first()
                                   .toObject();
    QCOMPARE(change.value(QStringLiteral("table")).toString(), QStringLiteral("partners"));
    // The first save had no e-mail, so the old value is null and stays null. The new one is
    // masked: the record still tells that the field was filled, but not with what.
    QCOMPARE(change.value(QStringLiteral("fields")).toObject().value(QStringLiteral("email")).toArray(),
             (QJsonArray{QJsonValue(), QStringLiteral("***")}));
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT user_name FROM audit_log WHERE id = ?"), {changed}).toString(),
             access::System);
    // Her file is destroyed with her data, its record kept under a name of its own.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT file_name || '|' || (destroyed_at IS NOT NULL) FROM attachments "
                                         "WHERE id = ?"),
                          {attached.id})
                 .toString(),
             QStringLiteral("Заличен файл %1|1").arg(attached.id));
    // Content is looked up by its SHA-256, so this asks for the very bytes attached above. The
    // search beside it shows that her first name no longer finds anything in the store either.
    const AttachmentStore store(b.d());
    QVERIFY(!store.has(AttachmentStore::sha256(contract)));
    QVERIFY(store.search({QStringLiteral("Иванка")}).isEmpty());

    // March's file names her as the erasure left her, with a notice instead of a refusal.
    QString error;
    // An erased partner has no number left to report, and still the month must come out without an
    // error and valid against the schema.
    const QByteArray saft = b.saft().monthly(2026, 3, &error);
    QCOMPARE(error, QString());
    QCOMPARE(test::validate(saft, QStringLiteral(TUVEL_SAFT_XSD)), QString());
    QVERIFY(saft.contains(QStringLiteral("Заличено лице П%1").arg(id).toUtf8()));
    const QList<SaftProblem> problems = b.saft().problems(2026, 3);
    // The notice has to be one that doesn't block, or the month could not be filed once any of its
    // partners was erased.
    QVERIFY(std::any_of(problems.cbegin(), problems.cend(), [&](const SaftProblem &p) {
        return !p.blocking && p.text.startsWith(QStringLiteral("Контрагентът „Заличено лице П%1“ е с заличени лични данни").arg(id));
    }));
    for (const QString &secret : secrets)
        QVERIFY2(!saft.contains(secret.toUtf8()), qPrintable(secret));

    // Nor do the bytes of the two files hold them once the company is closed.
    const QString path = b.path();
    // Closes the company's connection. SQLite moves the write-ahead log into the file and deletes
    // it when the last connection closes, so the missing -wal file shows that the bytes read next
    // are all there is.
    b.db.reset();
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
    const QByteArray bytes = test::bytesOf(path) + test::bytesOf(AttachmentStore::pathFor(path));
    // Guards the search: were a path wrong and the bytes empty, no secret would be found and the
    // test would pass for nothing.
    QVERIFY(bytes.size() > 100'000);
    for (const QString &secret : secrets)
        QVERIFY2(!bytes.contains(secret.toUtf8()), qPrintable(secret));
}

// An empty "also" means that the file hangs on her card alone. The other rows name the kind of
// thing that holds it as well.
void TestGdpr::erasureKeepsSharedFiles_data()
{
    QTest::addColumn<QString>("also");
    QTest::addColumn<QString>("stored"); // the file's name as its record holds it
    QTest::addColumn<QString>("viewed"); // the name of the copy the viewer was given
    const QString plain = QStringLiteral("faktura.pdf");
    QTest::newRow("only her card") << QString() << plain << plain;
    // A name kept from before hidden characters were replaced on adding: the viewer's copy bears the name as shown.
    QTest::newRow("only her card, a hidden mark in the name")
        << QString() << QStringLiteral("Паспорт\u200E.pdf") << QStringLiteral("Паспорт_.pdf");
    QTest::newRow("her card and her posted invoice") << QStringLiteral("document") << plain << plain;
    QTest::newRow("her card and another partner's") << QStringLiteral("partner") << plain << plain;
}

// A file of an erased person's card goes with her data only when nothing else holds it: a posted invoice's file is
// its evidence, and another card's file is that card's. Such a file stays whole, its name and content as they were,
// and only leaves her card. The copy this run wrote of a file that goes for the viewer goes with it; another file's
// copy stays.
void TestGdpr::erasureKeepsSharedFiles()
{
    // The single difference between the rows is whether a second link exists, and all expectations
    // branch on also.isEmpty().
    QFETCH(QString, also);
    QFETCH(QString, stored);
    QFETCH(QString, viewed);
    test::SaftBooks b;
    PartnerInput card;
    card.name = QStringLiteral("Петър Иванов");
    card.eik = QStringLiteral("7501010010");
    card.country = QStringLiteral("BG");
    const qint64 id = PartnerService{b.d(), access::System}.save(card).id;
    QVERIFY(id > 0);
    DocumentInput sale =
        test::invoice(id, {test::goodsLine(QStringLiteral("Кафе"), 1'000'000, 10'000'000)}, QDate(2026, 3, 20));
    sale.lines[0].itemId = b.goods;
    sale.typeCode = QStringLiteral("ФА");
    const qint64 invoice = b.save(sale);
    QVERIFY(invoice > 0);
    payInFull(b, invoice);
    // The other holder is the posted invoice or a second partner of the books. It isn't used when
    // the file is on her card alone.
    const qint64 other = also == QLatin1String("document") ? invoice : b.bgWithVat;
    const QByteArray bytes("Фактура 1 от 20.03.2026");
    const AttachmentService files(b.d(), access::System);
    // Attached to the other thing first, as a document's file is, then to her card.
    const OpResult attached = also.isEmpty()
                                  ? files.add(QStringLiteral("faktura.pdf"), bytes, QStringLiteral("partner"), id, 0, {})
                                  : files.add(QStringLiteral("faktura.pdf"), bytes, also, other, 0, {});
    QCOMPARE(attached.error, QString());
    if (!also.isEmpty())
        QCOMPARE(files.link(attached.id, QStringLiteral("partner"), id).error, QString());

    // Writes the name past add(), so a stored name can hold the mark U+200E. For the other rows it
    // writes the name that is already there.
    b.db->exec(QStringLiteral("UPDATE attachments SET file_name = ? WHERE id = ?"), {stored, attached.id});

    // Named as the viewer's copy is, after the name the file is shown with.
    const QString copy = AttachmentService::viewedCopyPath(b.db->path(), attached.id, files.attachment(attached.id)->fileName);
    // A copy under the next attachment's id, with the same file name. It shows that the erasure
    // picks copies by id and doesn't clear the whole folder.
    const QString otherViewed = AttachmentService::viewedCopyPath(b.db->path(), attached.id + 1, QStringLiteral("faktura.pdf"));
    QVERIFY2(copy.endsWith(QStringLiteral("/%1-%2").arg(attached.id).arg(viewed)), qPrintable(copy));
    QVERIFY(QDir().mkpath(QFileInfo(copy).path()));
    // The test writes both copies itself, in place of opening the files in a viewer.
    QVERIFY(writeWholeFile(copy, bytes) && writeWholeFile(otherViewed, "Фактура 2"));

    const GdprService gdpr{b.d(), access::System};
    QVERIFY(gdpr.setKeepYears(1).ok());
    b.db->damageCheck().waitForFinished();
    QCOMPARE(gdpr.erase(QStringLiteral("partner-%1").arg(id), QDate(2027, 4, 1)).error, QString());
    // What is left is noted first and the copies are removed before any comparison: a failed
    // QCOMPARE leaves the function at once and would leave the files behind on the disk.
    const bool viewedStays = QFile::exists(copy);
    const bool otherStays = QFile::exists(otherViewed);
    QFile::remove(copy);
    QFile::remove(otherViewed);
    QCOMPARE(viewedStays, !also.isEmpty());
    QVERIFY(otherStays);

    const std::optional<Attachment> file = files.attachment(attached.id);
    QVERIFY(file.has_value());
    // All links of the file as one text, so that a link too many shows as well as a missing one.
    const QString links = b.db->scalar(QStringLiteral("SELECT group_concat(entity || ' ' || entity_id, ', ') FROM "
                                                      "attachment_links WHERE attachment_id = ?"),
                                       {attached.id})
                              .toString();
    const bool inStore = AttachmentStore(b.d()).has(AttachmentStore::sha256(bytes));
    if (also.isEmpty()) {
        // A destroyed file keeps its record and its link to her card, under a name made from its
        // id. So the trail of what was once attached stays, while name and content are gone.
        QCOMPARE(file->fileName, AttachmentService::erasedFileName(attached.id));
        QVERIFY(file->destroyedAt.isValid());
        QCOMPARE(links, QStringLiteral("partner %1").arg(id));
        QVERIFY(!inStore);
    } else {
        // The shared file loses one thing, the link to her card. Name, content and the other link
        // are compared one by one with what was attached.
        QCOMPARE(file->fileName, QStringLiteral("faktura.pdf"));
        QVERIFY(!file->destroyedAt.isValid());
        QCOMPARE(links, QStringLiteral("%1 %2").arg(also).arg(other));
        QVERIFY(inStore);
        QCOMPARE(files.content(attached.id), std::optional<QByteArray>(bytes));
    }
}

// Two periods meet here: the person's own, 5 years from the last document, and the file's, by its
// category. The dates are chosen so that the person's own is over and just the file can hold the
// erasure back.
void TestGdpr::erasureWaitsForKeptFiles_data()
{
    QTest::addColumn<int>("years"); // the keeping period of the lease's category; 0: no category
    QTest::addColumn<QString>("lastDocument");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("obstacle");
    const QString kept = QStringLiteral("Срокът за съхранение на прикачения файл „договор-наем.pdf“ изтича на %1. "
                                        "Дотогава данните на лицето не се заличават.");
    // The lease was attached in 2021, its period running from 31.12.2021; his own data are kept 5 years after his
    // last document of 30.06.2021, until 30.06.2026.
    QTest::newRow("lease kept 10 years, until 31.12.2031")
        << 10 << "2021-06-30" << QDate(2027, 1, 10) << kept.arg(QStringLiteral("31.12.2031"));
    // Without documents the partner has no period of his own to wait for, and the file still stops
    // the erasure.
    QTest::newRow("no documents, lease kept") << 10 << "" << QDate(2027, 1, 10) << kept.arg(QStringLiteral("31.12.2031"));
    // The last day counts as kept for files as well: 31.12.2021 and 5 years give 31.12.2026, which
    // is refused, and the row after it, one day later, goes through.
    QTest::newRow("the lease's last kept day")
        << 5 << "2021-06-30" << QDate(2026, 12, 31) << kept.arg(QStringLiteral("31.12.2026"));
    QTest::newRow("the lease's period over") << 5 << "2021-06-30" << QDate(2027, 1, 1) << "";
    // A file without a category has no period, so it goes with the person even though it was
    // attached like the others.
    QTest::newRow("no category") << 0 << "2021-06-30" << QDate(2027, 1, 10) << "";
}

// A file of a partner's card whose keeping period still runs is kept by law: his erasure is refused naming it and
// the day its period ends, and changes nothing. Once that period is over, or for a file without one, the erasure
// goes and the file with it.
void TestGdpr::erasureWaitsForKeptFiles()
{
    QFETCH(int, years);
    QFETCH(QString, lastDocument);
    QFETCH(QDate, today);
    QFETCH(QString, obstacle);
    // eraseObstacle() and erase() are asked on the same day and must agree, so what a user is told
    // beforehand is what the erasure then answers.
    People b;
    const qint64 id = b.db->exec(QStringLiteral("INSERT INTO partners (name, eik) VALUES ('Иван Петров', '7501010010')"))
                          .lastInsertId()
                          .toLongLong();
    if (!lastDocument.isEmpty())
        b.document(id, lastDocument);
    QVERIFY(b.service().setKeepYears(5).ok());
    const AttachmentService files(b.d(), access::System);
    const QByteArray lease("Договор за наем с Иван Петров");
    const OpResult attached =
        files.add(QStringLiteral("договор-наем.pdf"), lease, QStringLiteral("partner"), id, 0, {});
    QCOMPARE(attached.error, QString());
    // The category brings the number of years, and the date given to update() is the day they are
    // counted from. With years at 0 neither is set.
    if (years > 0) {
        QVERIFY(files.saveCategory({QStringLiteral("ДОГ"), QStringLiteral("Договори"), years, {}}, true).ok());
        QCOMPARE(files.update(attached.id, {}, QStringLiteral("ДОГ"), QDate(2021, 12, 31)).error, QString());
    }
    const QString reference = QStringLiteral("partner-%1").arg(id);
    QCOMPARE(b.service().eraseObstacle(*b.service().person(reference), today), obstacle);

    // The snapshot is taken after the last preparation, so that a refused erasure can be compared
    // with it whole: not even a record of the try may be added.
    b.db->damageCheck().waitForFinished();
    const QString before = test::snapshot(b.d());
    const OpResult erased = b.service().erase(reference, today);
    // Read before the branch, since both outcomes need it: the refused erasure must leave the
    // content in the store and the other must take it out.
    const bool inStore = AttachmentStore(b.d()).has(AttachmentStore::sha256(lease));
    if (!obstacle.isEmpty()) {
        QCOMPARE(erased.error, obstacle);
        QCOMPARE(erased.id, 0);
        QCOMPARE(test::snapshot(b.d()), before);
        QVERIFY(inStore);
        QCOMPARE(files.content(attached.id), std::optional<QByteArray>(lease));
    } else {
        QCOMPARE(erased.error, QString());
        QCOMPARE(erased.id, id);
        QVERIFY(files.attachment(attached.id)->destroyedAt.isValid());
        QVERIFY(!inStore);
    }
}

// The same search for both kinds of person, because their values lie in different tables and just
// the partner has an attached file.
void TestGdpr::erasureEmptiesTheLog_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("partner") << QStringLiteral("partner");
    QTest::newRow("employee") << QStringLiteral("employee");
}

// A card saved and then erased while the company stays open: the person's values were in the log's frames and the
// pages of the file; once the erasure answers, neither the file, its log nor the attachment store holds one.
void TestGdpr::erasureEmptiesTheLog()
{
    // Works on the bytes of the files and not on queries: a value that is overwritten in a table
    // can still lie in a free page or in an older frame of the log.
    QFETCH(QString, kind);
    People b;
    // EGN 850101123?: 8·2 + 5·4 + 0·8 + 1·5 + 0·10 + 1·9 + 1·7 + 2·3 + 3·6 = 81, 81 mod 11 = 4.
    const QStringList secrets = {QStringLiteral("Иванка Заличенова"), QStringLiteral("8501011234"),
                                 QStringLiteral("BG18RZBB91550123456789"), QStringLiteral("ivanka@example.bg"),
                                 QStringLiteral("Договор Иванка")};
    qint64 id = 0;
    if (kind == QStringLiteral("partner")) {
        PartnerInput card;
        card.name = QStringLiteral("Иванка Заличенова");
        card.eik = secrets.at(1);
        card.iban = secrets.at(2);
        card.email = secrets.at(3);
        card.country = QStringLiteral("BG");
        const PartnerService partners{b.d(), access::System};
        const OpResult saved = partners.save(card);
        QCOMPARE(saved.error, QString());
        id = saved.id;
        QCOMPARE(AttachmentService(b.d(), access::System)
                     .add(QStringLiteral("Договор Иванка.txt"), QByteArray("Договор с Иванка Заличенова, 8501011234"),
                          QStringLiteral("partner"), id, 0, {})
                     .error,
                 QString());
    } else {
        // An employee gets no attachment here, so the words Договор Иванка go into the address,
        // and each of the secrets is stored for this kind too.
        Employee e;
        e.name = secrets.at(0);
        e.egn = secrets.at(1);
        e.iban = secrets.at(2);
        e.hired_on = QDate(2015, 2, 1);
        e.left_on = QDate(2018, 6, 30);
        e.salary_cents = Money{150000};
        const PayrollService payroll{b.d(), access::System};
        const OpResult saved = payroll.saveEmployee(e);
        QCOMPARE(saved.error, QString());
        id = saved.id;
        EmployeeFile file;
        file.email = secrets.at(3);
        file.address = QStringLiteral("Договор Иванка, ул. Липа 3");
        // E-mail and address are saved apart from the card, through another service, so the
        // erasure has to reach what both have written.
        const HrService hr{b.d(), access::System};
        QCOMPARE(hr.setFile(id, file, 2026).error, QString());
    }
    QVERIFY(b.service().setKeepYears(1).ok());
    const QString path = b.path();
    // The store is a database file of its own with its own journals. All five places are searched,
    // as a value could be left in any of them.
    const QStringList files = {path, path + QStringLiteral("-wal"), AttachmentStore::pathFor(path),
                               AttachmentStore::pathFor(path) + QStringLiteral("-journal"),
                               AttachmentStore::pathFor(path) + QStringLiteral("-wal")};
    // Reads the files anew at each call, so the same search serves before and after the erasure.
    const auto bytes = [&] {
        QByteArray all;
        for (const QString &f : files)
            all += test::bytesOf(f);
        return all;
    };
    // The e-mail must be found before the erasure; otherwise finding nothing afterwards would say
    // nothing about it.
    QVERIFY(bytes().contains(secrets.at(3).toUtf8()));

    // 2030 is past the period for both kinds: the employee left in 2018, and the partner has no
    // documents to wait for.
    const OpResult erased = b.service().erase(QStringLiteral("%1-%2").arg(kind).arg(id), QDate(2030, 1, 1));
    QCOMPARE(erased.error, QString());
    const QByteArray after = bytes();
    for (const QString &secret : secrets)
        QVERIFY2(!after.contains(secret.toUtf8()), qPrintable(secret));
    // The company is still open, so the log isn't deleted as on closing. It has to be cut to
    // nothing, because frames already carried over would otherwise still hold the old bytes.
    QCOMPARE(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
    // The records say what was done: the erasure while the log held her values, then the log's emptying.
    QVERIFY(b.erasureRecord().details.contains(QStringLiteral("Журналът на файла (WAL) още пази стойностите на лицето")));
    // The emptying is the newest record and comes after that of the erasure, which was written
    // while the log still held the values.
    QCOMPARE(b.lastRecord().action,
             QStringLiteral("Журналът на файла (WAL) е пренесен във файла и изпразнен след заличаване на лични данни (%1 № %2)")
                 .arg(kind == QStringLiteral("partner") ? QStringLiteral("контрагент") : QStringLiteral("служител"))
                 .arg(id));
    QVERIFY(!b.service().logPending());
}

// Both rows end with an empty log; they differ in whether the company's own connection lives to
// try again or a new one has to take over.
void TestGdpr::erasureBesideAReader_data()
{
    QTest::addColumn<bool>("closedFirst"); // the company closes while the other connection still reads
    QTest::newRow("the reader ends first") << false;
    QTest::newRow("the company closes first") << true;
}

// Another connection reads while a partner is erased: the erasure's answer and record say that the log keeps her
// values, and nothing says it is emptied. Once the reader is gone, the next try empties it and records that; a
// company closed meanwhile does at its next opening. Neither file nor log holds her values then.
void TestGdpr::erasureBesideAReader()
{
    // What the erasure can promise while someone else reads: the tables are changed at once, but
    // the log can't be emptied under a reader.
    QFETCH(bool, closedFirst);
    People b;
    const QStringList secrets = {QStringLiteral("Иванка Заличенова"), QStringLiteral("8501011234"),
                                 QStringLiteral("ivanka@example.bg")};
    PartnerInput card;
    card.name = secrets.at(0);
    card.eik = secrets.at(1);
    card.email = secrets.at(2);
    card.country = QStringLiteral("BG");
    const OpResult saved = PartnerService{b.d(), access::System}.save(card);
    QCOMPARE(saved.error, QString());
    QVERIFY(b.service().setKeepYears(1).ok());
    const QString path = b.path();
    // Just the books and their log are searched, as this partner has no file in the attachment
    // store.
    const auto bytes = [&] { return test::bytesOf(path) + test::bytesOf(path + QStringLiteral("-wal")); };
    // True when any one of the values is found, so the last check, that it is false, covers all
    // three.
    const auto holds = [&](const QByteArray &all) {
        return std::any_of(secrets.cbegin(), secrets.cend(), [&](const QString &s) { return all.contains(s.toUtf8()); });
    };

    auto reader = Database::openReadOnly(path);
    QSqlQuery reading(reader->handle());
    // A plain BEGIN doesn't start reading in SQLite; the SELECT after it does. From then on this
    // connection holds its view of the file, and the log must keep what that view needs.
    QVERIFY(reading.exec(QStringLiteral("BEGIN")));
    QVERIFY(reading.exec(QStringLiteral("SELECT COUNT(*) FROM partners")) && reading.next());
    const OpResult erased = b.service().erase(QStringLiteral("partner-%1").arg(saved.id), QDate(2030, 1, 1));
    // An error here doesn't mean that nothing was done: the next line shows the partner erased. A
    // caller must not take this answer for a refusal and must pass on that the log still waits.
    QVERIFY2(erased.error.contains(QStringLiteral("журналът на файла (WAL) още ги пази")), qPrintable(erased.error));
    QVERIFY(b.db->scalar(QStringLiteral("SELECT anonymised FROM partners WHERE id = ?"), {saved.id}).toBool());
    QVERIFY(b.erasureRecord().details.contains(QStringLiteral("Журналът на файла (WAL) още пази")));
    // No record may claim an emptied log yet. The bytes checked next still hold at least one of
    // her values.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action LIKE 'Журналът на файла%'")), 0);
    QVERIFY(holds(bytes()));
    // The pending state is what a later try goes by. It must stay set after a try that fails, or
    // the log would be forgotten with her values in it.
    QVERIFY(b.service().logPending());
    // While the reader stays, a try without waiting leaves it so.
    QCOMPARE(b.service().emptyLog(0).ok(), false);
    QVERIFY(b.service().logPending());

    std::unique_ptr<Database> company;
    if (closedFirst) {
        // The company closes while the reader is still connected, so it isn't the last connection
        // and SQLite doesn't clear the log away on closing.
        b.db.reset();
        reading.finish();
        QVERIFY(reading.exec(QStringLiteral("COMMIT")));
        reading = QSqlQuery();
        reader.reset();
        company = Database::open(path, Database::DamageCheck::Later);
    } else {
        // The statement is finished before the COMMIT, and the query is replaced by an empty one
        // before its connection goes: Qt wants no query left that uses a connection being removed.
        reading.finish();
        QVERIFY(reading.exec(QStringLiteral("COMMIT")));
        reading = QSqlQuery();
        reader.reset();
    }
    // The checks below are the same for both rows, on the reopened books or on those that stayed
    // open.
    const Database &db = closedFirst ? *company : b.d();
    const GdprService gdpr{db, access::System};
    // In the second row this is another Database object than the one that did the erasure, and it
    // must still know that the log waits.
    QVERIFY(gdpr.logPending());
    // 0 is the time to wait. With the reader gone the try succeeds at once, and the id tells what
    // happened: 1 for a log emptied, 0 below when there was nothing to do.
    const OpResult emptied = gdpr.emptyLog(0);
    QCOMPARE(emptied.error, QString());
    QCOMPARE(emptied.id, 1);
    QVERIFY(!gdpr.logPending());
    QCOMPARE(db.scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
             QStringLiteral("Журналът на файла (WAL) е пренесен във файла и изпразнен след заличаване на лични данни "
                            "(контрагент № %1)")
                 .arg(saved.id));
    QCOMPARE(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
    QVERIFY(!holds(bytes()));
    // Nothing waits for another try.
    QCOMPARE(gdpr.emptyLog(0).id, 0);
}

// Борис left on 31.01.2010, so with 5 years he could be erased in 2024, and each refusal here
// comes from the one cause the test sets up.
void TestGdpr::eraseRefusals()
{
    People b;
    const qint64 id = b.employee(QStringLiteral("Борис"), QStringLiteral("2010-01-31"));
    const QString reference = QStringLiteral("employee-%1").arg(id);
    QCOMPARE(b.service().erase(reference, QDate(2024, 1, 1)).error, QStringLiteral("Не е зададен срок за пазене."));
    // From here on a period is set, so the answers that follow can't come from a missing one.
    QVERIFY(b.service().setKeepYears(5).ok());
    QCOMPARE(b.service().erase(QStringLiteral("employee-999"), QDate(2024, 1, 1)).error,
             QStringLiteral("Няма такова лице."));

    // The auditor is refused although the person himself is free to erase, and the name in the
    // table shows that nothing was changed on the way.
    const QString auditor = b.auditor();
    const OpResult refused = b.service(auditor).erase(reference, QDate(2024, 1, 1));
    QCOMPARE(refused.error, b.refusal(auditor, QStringLiteral("admin.settings")));
    QCOMPARE(refused.id, 0);
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT name FROM employees WHERE id = ?"), {id}).toString(),
             QStringLiteral("Борис"));

    // A storage error leaves everything as it was.
    b.db->exec(QStringLiteral("CREATE TRIGGER refuse_reliefs BEFORE UPDATE ON tax_reliefs "
                              "BEGIN SELECT RAISE(ABORT, 'Отказ от теста.'); END"));
    b.db->exec(QStringLiteral("INSERT INTO tax_reliefs (year, employee_id, kind, amount_cents, note) "
                              "VALUES (2009, ?, 'life', 100, 'застраховка')"),
               {id});
    // Counted after the preparation, so that the comparison below covers the failed erasure alone.
    const int audits = b.audits();
    // The trigger's text comes back as the error. ABORT undoes just the failing statement, so the
    // unchanged name shows that the erasure runs in one transaction that is rolled back as a
    // whole.
    QCOMPARE(b.service().erase(reference, QDate(2024, 1, 1)).error, QStringLiteral("Отказ от теста."));
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT name FROM employees WHERE id = ?"), {id}).toString(),
             QStringLiteral("Борис"));
    QCOMPARE(b.audits(), audits);
}

// The export gives a person all the sections kept on them, with amounts turned from cents into
// decimals. fullEmployee() has a row for each section, so none is tested empty.
void TestGdpr::exportsEmployee()
{
    People b;
    const qint64 id = b.fullEmployee();
    const QString reference = QStringLiteral("employee-%1").arg(id);
    QCOMPARE(b.keys(reference),
             (QStringList{"absences", "agreements", "annual_tax", "company", "employment_records", "kind", "made",
                          "pay_entries", "payroll", "person", "tax_reliefs"}));
    const QByteArray json = b.service().subjectData(reference);
    // Four spaces before a key are Qt's indented form of JSON, which a person can read; the
    // compact form has no line breaks.
    QVERIFY(json.contains("\n    \"")); // indented
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    QCOMPARE(o.value("company").toString(), QStringLiteral("Алфа ООД"));
    QCOMPARE(o.value("made").toString(), isoDate(QDate::currentDate()));
    QCOMPARE(o.value("kind").toString(), QStringLiteral("employee"));
    const QJsonObject person = o.value("person").toObject();
    QCOMPARE(person.value("name").toString(), EmployeeSecrets.first());
    QCOMPARE(person.value("egn").toString(), QStringLiteral("8501011234"));
    QCOMPARE(person.value("email").toString(), QStringLiteral("gergana@example.bg"));
    // Asks just for the presence of these two, to show that the card is exported with its
    // employment date and the erasure flag.
    QVERIFY(person.contains("hired_on") && person.contains("anonymised"));

    const QJsonObject agreement = o.value("agreements").toArray().first().toObject();
    // The salary agreed later, 170000 cents, and not the 150050 of the card.
    QCOMPARE(agreement.value("salary").toDouble(), 1700.0);
    QCOMPARE(agreement.value("position").toString(), QStringLiteral("Главен касиер"));
    const QJsonObject absence = o.value("absences").toArray().first().toObject();
    QCOMPARE(absence.value("sick_note_no").toString(), QStringLiteral("Е2015000123"));
    QCOMPARE(absence.value("from_date").toString(), QStringLiteral("2017-03-06"));
    const QJsonObject pay = o.value("payroll").toArray().first().toObject();
    // The whole list of keys is compared, so a column added to the payroll export has to be added
    // here too.
    QCOMPARE(pay.keys(), (QStringList{"contributions", "gross", "insurable", "leave_days", "month_end", "net",
                                      "sick_days", "status", "tax", "worked_days"}));
    // 150050 cents are 1500.5 and 116436 are 1164.36; both doubles are the nearest to the decimal
    // value, so they can be compared directly.
    QCOMPARE(pay.value("gross").toDouble(), 1500.5);
    QCOMPARE(pay.value("net").toDouble(), 1164.36);
    QCOMPARE(pay.value("month_end").toString(), QStringLiteral("2017-03-31"));
    QCOMPARE(pay.value("worked_days").toInt(), 18);
    const QJsonObject entry = o.value("pay_entries").toArray().first().toObject();
    QCOMPARE(entry.value("quantity").toDouble(), 1.5);
    QCOMPARE(entry.value("amount").toDouble(), 100.0);
    QCOMPARE(entry.value("element_code").toString(), QStringLiteral("БОНУС"));
    const QJsonObject tax = o.value("annual_tax").toArray().first().toObject();
    QCOMPARE(tax.value("income").toDouble(), 18006.0);
    QCOMPARE(tax.value("withheld").toDouble(), 1555.0);
    QCOMPARE(tax.value("settled_on").toString(), QStringLiteral("2018-01-31"));
    const QJsonObject relief = o.value("tax_reliefs").toArray().first().toObject();
    QCOMPARE(relief.value("amount").toDouble(), 50.0);
    QCOMPARE(relief.value("note").toString(), QStringLiteral("дарение от Гергана"));
    const QJsonObject sent = o.value("employment_records").toArray().first().toObject();
    QCOMPARE(sent.value("doc_type").toInt(), 1);
    QCOMPARE(sent.value("sent_on").toString(), QStringLiteral("2015-02-01"));
}

// A partner's export holds the card and the documents and has none of the employee's sections.
void TestGdpr::exportsPartner()
{
    People b;
    const qint64 id = b.fullPartner();
    // Stored after the document of 2019 but dated before it, so the order expected below must come
    // from the dates and not from the ids.
    b.document(id, QStringLiteral("2018-01-10"));
    const QString reference = QStringLiteral("partner-%1").arg(id);
    QCOMPARE(b.keys(reference), (QStringList{"company", "documents", "kind", "made", "person"}));
    const QJsonObject o = QJsonDocument::fromJson(b.service().subjectData(reference)).object();
    QCOMPARE(o.value("person").toObject().value("vat_number").toString(), QStringLiteral("BG7501010010"));
    const QJsonArray documents = o.value("documents").toArray();
    QCOMPARE(documents.size(), 2);
    QCOMPARE(documents.at(0).toObject().value("date").toString(), QStringLiteral("2018-01-10"));
    const QJsonObject invoice = documents.at(1).toObject();
    // The exact list of what is given for a document: a field added to the export has to be added
    // here too.
    QCOMPARE(invoice.keys(), (QStringList{"base", "basis", "date", "number", "status", "type", "vat"}));
    // 12345 cents of base and 2469 of VAT, as document() worked them out.
    QCOMPARE(invoice.value("base").toDouble(), 123.45);
    QCOMPARE(invoice.value("vat").toDouble(), 24.69);
    QCOMPARE(invoice.value("number").toString(), QString());
    QCOMPARE(invoice.value("type").toString(), QStringLiteral("ТС"));
    QCOMPARE(invoice.value("status").toString(), QStringLiteral("draft"));
}

// The register of processing activities through its whole life: seeded rows, cleaning of the
// input, a change, the refusals and a removal.
void TestGdpr::processingRegister()
{
    People b;
    const QList<ProcessingActivity> seeded = b.service().activities();
    // Three activities are seeded, with the retention left empty, and the count of 4 further down
    // rests on them.
    QCOMPARE(seeded.size(), 3);
    QCOMPARE(seeded.first().activity, QStringLiteral("Заплати и осигуровки"));
    QCOMPARE(seeded.first().retention, QString());

    ProcessingActivity a;
    // Runs of spaces, a tab and blank ends are here on purpose: they have to be reduced to single
    // spaces between words before the text is stored.
    a.activity = QStringLiteral("  Видео   наблюдение\t в офиса ");
    a.purpose = QStringLiteral("   ");
    a.retention = QStringLiteral(" 30  дни ");
    QCOMPARE(b.service().saveActivity(ProcessingActivity{}).error, QStringLiteral("Въведете дейността по обработване."));
    // Blank characters alone count as no activity, the same as an empty text, so the check has to
    // come after the cleaning.
    a.activity = QStringLiteral(" \t ");
    QCOMPARE(b.service().saveActivity(a).error, QStringLiteral("Въведете дейността по обработване."));
    a.activity = QStringLiteral("  Видео   наблюдение\t в офиса ");
    const OpResult saved = b.service().saveActivity(a);
    QCOMPARE(saved.error, QString());
    QVERIFY(saved.id > 0);
    QSqlQuery q = b.db->exec(QStringLiteral("SELECT activity, purpose, retention, basis FROM processing_register "
                                            "WHERE id = ?"),
                             {saved.id});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("Видео наблюдение в офиса"));
    // A purpose of spaces is stored as an empty text and not as NULL. The first check is the one
    // that tells them apart, since toString() gives an empty text for both.
    QVERIFY(!q.value(1).isNull());
    QCOMPARE(q.value(1).toString(), QString());
    QCOMPARE(q.value(2).toString(), QStringLiteral("30 дни"));
    QCOMPARE(q.value(3).toString(), QString());
    auto record = b.lastRecord();
    QCOMPARE(record.action, QStringLiteral("Регистър на обработванията: Видео наблюдение в офиса"));
    QCOMPARE(record.entity, QStringLiteral("processing"));
    QCOMPARE(record.entityId, saved.id);

    // The activity is read back with its id, and saving it with that id changes the row: the same
    // id is returned and the count stays at the three seeded and this one.
    ProcessingActivity changed = *b.service().activity(saved.id);
    changed.basis = QStringLiteral("чл. 6, ал. 1, б. „е“");
    QCOMPARE(b.service().saveActivity(changed).id, saved.id);
    QCOMPARE(b.service().activity(saved.id)->basis, QStringLiteral("чл. 6, ал. 1, б. „е“"));
    QCOMPARE(b.service().activities().size(), 4);
    QVERIFY(!b.service().activity(999).has_value());

    const QString auditor = b.auditor();
    // Both ways of changing the register need the right admin.settings. The refused removal must
    // leave the row, which the system user then removes.
    QCOMPARE(b.service(auditor).removeActivity(saved.id).error, b.refusal(auditor, QStringLiteral("admin.settings")));
    QCOMPARE(b.service(auditor).saveActivity(changed).error, b.refusal(auditor, QStringLiteral("admin.settings")));
    const OpResult removed = b.service().removeActivity(saved.id);
    QCOMPARE(removed.error, QString());
    QCOMPARE(removed.id, saved.id);
    QVERIFY(!b.service().activity(saved.id).has_value());
    record = b.lastRecord();
    // The record of a removal doesn't repeat the activity's text; the id is what links it to the
    // earlier records.
    QCOMPARE(record.action, QStringLiteral("Регистър на обработванията: изтрита дейност"));
    QCOMPARE(record.entityId, saved.id);
}

// Runs the tests under a QCoreApplication, with no GUI. The class with Q_OBJECT is declared in
// this source file, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestGdpr)
#include "tst_gdpr.moc"
