/*
 * Checks that erasing a person's data holds everywhere the books and the user's folders keep it. A
 * test starts from a fresh ErasedPeople database and either erases through GdprService or writes
 * by SQL the rows an erasure leaves; then it compares tables, audit log and files on disk.
 * Prepared files follow one path: recordPreparedFile notes path, bytes and persons,
 * takePreparedFiles claims the records inside the erasure's transaction, and removePreparedFiles,
 * or removeErasedPreparedFiles at an opening, deletes from disk after the commit. Order matters
 * throughout, since posted documents and closed months refuse later changes, and painting times
 * are compared with the erasure's moment.
 */
#include "adminfixture.h"

#include "core/documentrepository.h"
#include "core/payrollsets.h"
#include "core/wholefile.h"
#include "services/attachments.h"
#include "services/attachmentstore.h"
#include "services/declarations.h"
#include "services/gdpr.h"
#include "services/hr.h"
#include "services/partners.h"
#include "services/payroll.h"
#include "services/preparedfiles.h"
#include "services/support.h"

#include <QProcess>
#include <QSqlRecord>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <unistd.h>

using namespace tuvel;
using tuvel::test::AdminBooks;

namespace {

// The whole error expected of the seven writes in erasedCardsStayErased. It is compared for
// equality, so a service that refuses for another reason, such as a bad field, does not pass.
const QString Erased = QStringLiteral("Личните данни на лицето са заличени и не могат да се променят.");

// The books a test starts from: one partner, one employee who has left and one sick leave of hers.
// The three ids are kept because services and rows are addressed by them, in references such as
// "partner-1".
struct ErasedPeople : AdminBooks {
    qint64 partner = 0;
    qint64 employee = 0;
    qint64 absence = 0;

    ErasedPeople()
    {
        // The codes that the tests' entries debit and credit. 401 is there for the attempt to move
        // a posted line to another account, so that the refusal comes from the guard and not from
        // an unknown account.
        for (const char *code : {"503", "411", "401", "691"})
            account(QString::fromLatin1(code), QStringLiteral("active"));
        db->exec(QStringLiteral("INSERT INTO company (id, name) VALUES (1, 'Алфа ООД')"));
        // OR IGNORE lets the insert pass where the type already exists. The documents made in the
        // tests are of this type.
        db->exec(QStringLiteral("INSERT OR IGNORE INTO doc_types (code, name, kind, journal, numbering) "
                                "VALUES ('ТС', 'Тест', 'order', 'Общ', 'auto')"));
        // Lets the damage check of the database end first, so that it does not run beside the
        // writes of the test.
        db->damageCheck().waitForFinished();
        partner = db->exec(QStringLiteral("INSERT INTO partners (name, eik, city, iban) VALUES ('Иван Петров Иванов', "
                                          "'7501010010', 'Пловдив', 'BG18RZBB91550123456789')"))
                      .lastInsertId()
                      .toLongLong();
        // She left on 30.06.2018, long before the 02.01.2030 on which the tests erase, so a keep
        // period of one year is over by then.
        employee = db->exec(QStringLiteral("INSERT INTO employees (name, egn, hired_on, left_on, salary_cents, iban) "
                                           "VALUES ('Гергана Петкова', '8501011234', '2015-02-01', '2018-06-30', "
                                           "150000, 'BG80BNBG96611020345678')"))
                       .lastInsertId()
                       .toLongLong();
        // The leave lies within her employment. Its id is kept because a sick note is set on the
        // absence and not on the employee.
        absence = db->exec(QStringLiteral("INSERT INTO absences (employee_id, kind, from_date, to_date) "
                                          "VALUES (?, 'sick', '2017-03-06', '2017-03-10')"),
                           {employee})
                      .lastInsertId()
                      .toLongLong();
    }

    // A second partner, Алфа ООД, whose letters go with his.
    qint64 alfa() const
    {
        // A new row is added at a call, so a test calls this once and keeps the id.
        return db->exec(QStringLiteral("INSERT INTO partners (name, eik) VALUES ('Алфа ООД', '121212123')"))
            .lastInsertId()
            .toLongLong();
    }
    // A new service is made at a call over the same database. The years given to setKeepYears
    // therefore have to be found by the next service object, which is how the tests use them.
    GdprService gdpr() const { return GdprService{d(), access::System}; }
    // A posted document of the given partner with its lines (debit, credit, cents, note, partner of the line).
    qint64 posted(qint64 partnerId, const QString &date, const QString &basis,
                  const QList<std::tuple<QString, QString, qint64, QString, qint64>> &lines) const
    {
        // The number is the count of documents so far plus one, so the first gets "1". A partnerId
        // of 0 is bound as a typed null: the document itself then names nobody, and a person is
        // tied to it only through its lines.
        const qint64 doc =
            db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, number, doc_date, partner_id, basis) "
                                    "VALUES ('ТС', 'order', ?, ?, ?, ?)"),
                     {QString::number(count(QStringLiteral("SELECT COUNT(*) FROM documents")) + 1), date,
                      partnerId > 0 ? QVariant(partnerId) : QVariant(QMetaType(QMetaType::LongLong)), basis})
                .lastInsertId()
                .toLongLong();
        // Raised before it is bound, so the lines are numbered from 1 and the tests find the
        // second line of a statement as line_no 2. A line's partner of 0 becomes null as well.
        int no = 0;
        for (const auto &[debit, credit, cents, note, linePartner] : lines)
            db->exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents, "
                                    "note, partner_id) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {doc, ++no, debit, credit, cents, note,
                      linePartner > 0 ? QVariant(linePartner) : QVariant(QMetaType(QMetaType::LongLong))});
        // Comes last: a posted document and its lines are frozen by triggers, so the document is
        // filled while it is still a draft. For the same reason tests close the month only after
        // this call.
        db->exec(QStringLiteral("UPDATE documents SET status = 'posted' WHERE id = ?"), {doc});
        return doc;
    }
    // Erases and expects no message at all, so tests where a file or the store stays behind call
    // GdprService directly. A failed check here returns from this helper only; the test is marked
    // failed but its next lines still run.
    void erase(const QString &kind, qint64 id) const
    {
        // With one year to keep, the latest date used in these books, 20.03.2026, is free after
        // 20.03.2027, well before the day of erasure below.
        QVERIFY(gdpr().setKeepYears(1).ok());
        const OpResult r = gdpr().erase(QStringLiteral("%1-%2").arg(kind).arg(id), QDate(2030, 1, 2));
        QCOMPARE(r.error, QString());
    }
    // Every value of the person's rows, as one text.
    QString rows(const QString &table, const QString &column, qint64 id) const
    {
        // Joins the values of the matching rows with "|", to compare a state before and after or
        // to search it for a name. Null and empty text look alike in it. The column may also be
        // the constant 1: with id 1 the condition reads 1 = 1 and takes in the whole table.
        QStringList values;
        QSqlQuery q = db->exec(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(table, column), {id});
        while (q.next()) {
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
        }
        return values.join(QLatin1Char('|'));
    }
    // The first column of the first row as text; a null comes back as an empty string.
    QString text(const QString &sql, const QVariantList &values = {}) const { return db->scalar(sql, values).toString(); }
};

// Makes a file one that cannot be removed, or removable again: its folder read-only, or for root the file immutable.
bool pinned(const QString &path, bool pin)
{
    // Root passes over folder permissions, so for it the file gets the immutable attribute. A
    // chattr that cannot start or is not supported gives a result other than 0, and so false.
    if (geteuid() == 0)
        return QProcess::execute(QStringLiteral("chattr"), {pin ? QStringLiteral("+i") : QStringLiteral("-i"), path})
               == 0;
    // Removing a file asks for write permission on its folder, not on the file. Taking only that
    // away leaves the folder readable and passable, so the file can still be opened and compared.
    // It holds for the folder's other files too.
    const QString folder = QFileInfo(path).absolutePath();
    const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    return QFile::setPermissions(folder, pin ? open & ~QFile::Permissions(QFile::WriteOwner) : open);
}

} // namespace

// Qt Test runs the private slots as tests in the order declared; a slot whose name ends in _data
// fills the table of rows for the test of the same name and is not a test itself.
class TestGdprErased : public QObject {
    Q_OBJECT

private slots:
    void keptWhileNamedOrOwing();
    void erasedCardsStayErased_data();
    void erasedCardsStayErased();
    void erasureRewritesTheBooksTexts();
    void erasureRewritesTheKeptLabel();
    void erasingLetsOnlyTheTextsChange_data();
    void erasingLetsOnlyTheTextsChange();
    void erasureRemovesPreparedFiles_data();
    void erasureRemovesPreparedFiles();
    void openingRemovesWhatAnErasureTook_data();
    void openingRemovesWhatAnErasureTook();
    void erasedWhilePainted_data();
    void erasedWhilePainted();
    void removalReadsTheBytesAgain();
    void fileThatStaysIsNamedOnce();
    void unreadableFileWaits();
    void cardFilesLeftInTheStoreAreTold();
    void unreachableFolderWaits_data();
    void unreachableFolderWaits();
    void lettersForTwoGoOnce();
    void unrecordedFileGoesOnce_data();
    void unrecordedFileGoesOnce();
    void fileReadWhileErased_data();
    void fileReadWhileErased();
};

// A partner is kept ten years from the last day anything names him: his opening on 1 January, then a bank line
// that pays it off. An open balance or item stops the erasure after that too.
void TestGdprErased::keptWhileNamedOrOwing()
{
    ErasedPeople b;
    b.db->exec(QStringLiteral("INSERT INTO account_features (account_code, feature) VALUES ('411', 'partner')"));
    // An opening balance carries a year and no date; it counts as 1 January of that year, so 2026
    // gives 01.01.2026 as the last day he is named.
    b.db->exec(QStringLiteral("INSERT INTO opening_balances (account_code, fiscal_year, partner_id, amount_cents) "
                              "VALUES ('411', 2026, ?, 120000)"),
               {b.partner});
    QVERIFY(b.gdpr().setKeepYears(10).ok());
    const QString reference = QStringLiteral("partner-%1").arg(b.partner);
    const QString owing = QStringLiteral("Лицето има неуредено салдо или неуредена позиция: данните се пазят, докато не "
                                         "бъдат уредени.");
    // Ten years from 01.01.2026 end on 01.01.2036, and that day is still kept. On 02.01.2036 the
    // period no longer stands in the way, so the refusal that follows can only come from the
    // balance.
    QCOMPARE(b.gdpr().person(reference)->lastDate, QDate(2026, 1, 1));
    QCOMPARE(b.gdpr().erase(reference, QDate(2026, 1, 5)).error, QStringLiteral("Пази се до 01.01.2036 включително."));
    // 1 200,00 still owed on 411 after the keep period.
    QCOMPARE(b.gdpr().erase(reference, QDate(2036, 1, 2)).error, owing);

    // The statement names him on its line only: 1 200,00 - 1 200,00 leaves nothing on 411.
    b.posted(0, QStringLiteral("2026-03-10"), QStringLiteral("Банково извлечение"),
             {{QStringLiteral("503"), QStringLiteral("411"), 120000, QStringLiteral("Плащане"), b.partner}});
    // The statement has no partner of its own, so the new last day proves that a partner on a line
    // counts too. It moves the end of the period from 01.01.2036 to 10.03.2036.
    QCOMPARE(b.gdpr().person(reference)->lastDate, QDate(2026, 3, 10));
    // eraseObstacle only answers whether the erasure could go on: empty text on 11.03.2036, the
    // first day after the period. Asking it changes nothing, and the same person is used for the
    // refusals below.
    QCOMPARE(b.gdpr().eraseObstacle(*b.gdpr().person(reference), QDate(2036, 3, 11)), QString());
    QCOMPARE(b.gdpr().erase(reference, QDate(2036, 3, 10)).error, QStringLiteral("Пази се до 10.03.2036 включително."));

    // Dated 01.12.2025, before the payment, so the item does not move the last day. With the
    // balance of 411 at nothing and the period over, the 500,00 still open is the one thing left
    // to stop the erasure.
    const qint64 item = b.db->exec(QStringLiteral("INSERT INTO open_items (partner_id, account_code, number, doc_date, "
                                                  "amount_cents) VALUES (?, '411', 'ОП-1', '2025-12-01', 50000)"),
                                   {b.partner})
                            .lastInsertId()
                            .toLongLong();
    QCOMPARE(b.gdpr().erase(reference, QDate(2036, 3, 11)).error, owing);
    // The refused attempts so far must have marked nobody; a half-done erasure would show here.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM partners WHERE anonymised = 1")), 0);
    // With the item gone, the same call on the same day goes through, which shows that the item
    // alone had stopped it.
    b.db->exec(QStringLiteral("DELETE FROM open_items WHERE id = ?"), {item});
    QCOMPARE(b.gdpr().erase(reference, QDate(2036, 3, 11)).error, QString());
}

// A card still open in another window when its person was erased writes nothing back into the erased row.
void TestGdprErased::erasedCardsStayErased_data()
{
    // The kind says whom to erase first, and the number picks the write in the switch of the test.
    // Absences and sick notes belong to the employee, so their rows erase her.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("write");
    QTest::newRow("partner card") << "partner" << 0;
    QTest::newRow("VIES answer asked before") << "partner" << 1;
    QTest::newRow("employee card") << "employee" << 2;
    QTest::newRow("employee file") << "employee" << 3;
    QTest::newRow("declaration data") << "employee" << 4;
    QTest::newRow("absence") << "employee" << 5;
    QTest::newRow("sick note") << "employee" << 6;
}

void TestGdprErased::erasedCardsStayErased()
{
    QFETCH(QString, kind);
    QFETCH(int, write);
    ErasedPeople b;
    const bool isPartner = kind == QLatin1String("partner");
    // The erasure comes first and the state is read after it: what is compared later is the erased
    // row, not the one with the data.
    b.erase(kind, isPartner ? b.partner : b.employee);
    const QString table = isPartner ? QStringLiteral("partners") : QStringLiteral("employees");
    const qint64 id = isPartner ? b.partner : b.employee;
    // The absences are taken in for the partner's rows as well, where they are the employee's and
    // have to stay as they are.
    const QString before = b.rows(table, QStringLiteral("id"), id) + b.rows(QStringLiteral("absences"),
                                                                               QStringLiteral("employee_id"), b.employee);
    // Counted after the erasure, so its own records are in the number and any further one comes
    // from the write under test.
    const int records = b.count(QStringLiteral("SELECT COUNT(*) FROM audit_log"));

    OpResult r;
    switch (write) {
    case 0:
        // The card as it was loaded before the erasure: the id of a row that still exists together
        // with the old name, number, city and IBAN. Saved, it would bring all of them back.
        r = PartnerService{b.d(), access::System}.save(
            PartnerInput{b.partner, QStringLiteral("Иван Петров Иванов"), QStringLiteral("Клиент"),
                         QStringLiteral("7501010010"), QString(), QStringLiteral("Пловдив"), QStringLiteral("BG"),
                         QStringLiteral("BG18RZBB91550123456789"), true, QString(), QString()});
        break;
    case 1:
        // An answer that arrives late brings the name with it, so the check has to be made when
        // the answer is written and not when it is asked for.
        r = PartnerService{b.d(), access::System}.recordVies(b.partner, QString(),
                                                             ViesResult{QStringLiteral("valid"),
                                                                        QStringLiteral("IVAN PETROV IVANOV"), {}});
        break;
    case 2: {
        // The same values the fixture inserted for her. With an id of an existing employee this is
        // a change of her row and not a new employee.
        Employee e;
        e.id = b.employee;
        e.name = QStringLiteral("Гергана Петкова");
        e.egn = QStringLiteral("8501011234");
        e.hired_on = QDate(2015, 2, 1);
        e.left_on = QDate(2018, 6, 30);
        e.salary_cents = Money{150000};
        e.iban = QStringLiteral("BG80BNBG96611020345678");
        r = PayrollService{b.d(), access::System}.saveEmployee(e);
        break;
    }
    case 3: {
        EmployeeFile f;
        // An address and a phone that were not in the books before: the refusal has to keep out
        // new personal data as well as the old.
        f.email = QStringLiteral("gergana@example.bg");
        f.phone = QStringLiteral("+359888123456");
        r = HrService{b.d(), access::System}.setFile(b.employee, f, 2026);
        break;
    }
    case 4: {
        // The declaration data is saved under the employee's id by a service other than the one
        // for her card, so the refusal is needed on this path too.
        InsuredData data;
        data.nkpd = QStringLiteral("24111003");
        data.ekatte = QStringLiteral("68134");
        r = DeclarationService(b.d(), access::System).saveInsured(b.employee, data);
        break;
    }
    case 5: {
        // A new row and not a change. Its days, 3 and 4 April 2017, fall within her employment and
        // apart from the sick leave of 6 to 10 March, so they clash with nothing in the books. The
        // note would carry her name.
        Absence a;
        a.employee_id = b.employee;
        a.kind = absencekind::UnpaidLeave;
        a.from_date = QDate(2017, 4, 3);
        a.to_date = QDate(2017, 4, 4);
        a.note = QStringLiteral("бележка за Гергана");
        r = HrService{b.d(), access::System}.addAbsence(a);
        break;
    }
    case 6:
        // Only the absence's id is passed, so the service has to go from the absence to its
        // employee to learn that she was erased.
        r = DeclarationService(b.d(), access::System).setSickNote(b.absence, QStringLiteral("Е2015000123"),
                                                                  QDate(2017, 3, 6));
        break;
    }
    // A refused write is checked in three places: its message, the unchanged rows of the person
    // and the absences, and an audit log with no new record. A write that refused after changing
    // something would fail one of them.
    QCOMPARE(r.error, Erased);
    QCOMPARE(b.rows(table, QStringLiteral("id"), id)
                 + b.rows(QStringLiteral("absences"), QStringLiteral("employee_id"), b.employee),
             before);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM audit_log")), records);
}

// ФА 0000000012 of 120,00 to Иван Петров Иванов paid by a statement of 15.03.2026 (Дт 503 Кт 411), written down
// (Дт 691 Кт 411 in a memorial order whose lines only name him) and its month closed: the erasure leaves "Заличено
// лице П<id>" in every text the program wrote with his name, the amounts as they were, and the guards in force.
// Another partner's line of the same statement keeps its name.
void TestGdprErased::erasureRewritesTheBooksTexts()
{
    ErasedPeople b;
    // The second line of the statement names this partner; it shows that the erasure picks texts
    // by person and does not clear a whole document.
    const qint64 other =
        b.db->exec(QStringLiteral("INSERT INTO partners (name, eik) VALUES ('Бета ЕООД', '121212121')")).lastInsertId().toLongLong();
    const qint64 invoice = b.posted(b.partner, QStringLiteral("2026-03-02"), QStringLiteral("Продажба"),
                                    {{QStringLiteral("411"), QStringLiteral("503"), 12000, QStringLiteral("Продажба"), b.partner}});
    Q_UNUSED(invoice);
    // The statement is a document of no partner, with two people's lines. The name to be erased
    // stands inside a longer sentence, so the note cannot simply be emptied.
    const qint64 statement = b.posted(
        0, QStringLiteral("2026-03-15"), QStringLiteral("Банково извлечение 15.03.2026"),
        {{QStringLiteral("503"), QStringLiteral("411"), 12000,
          QStringLiteral("Постъпление от Иван Петров Иванов по ф-ра 0000000012"), b.partner},
         {QStringLiteral("503"), QStringLiteral("411"), 5000, QStringLiteral("Постъпление от Бета ЕООД"), other}});
    // The document row holds his name only as text in its basis and has no partner. The erasure
    // has to get from the partner on the line to the basis of the line's document.
    const qint64 writeDown =
        b.posted(0, QStringLiteral("2026-03-20"), QStringLiteral("Обезценка на вземане по ФА 0000000012 · Иван Петров Иванов"),
                 {{QStringLiteral("691"), QStringLiteral("411"), 3000,
                   QStringLiteral("Обезценка на вземане по ФА 0000000012 · Иван Петров Иванов"), b.partner}});
    // Closed after the three documents are posted, because posting is an update that a closed
    // month would refuse. The erasure below then has two guards to get past, that of posted
    // documents and that of the month.
    b.db->exec(QStringLiteral("INSERT INTO periods (year, month, status) VALUES (2026, 3, 'closed')"));
    // 12000 + 5000 + 3000 = 20000 cents, compared again after the erasure to show that only texts
    // changed.
    const int total = b.count(QStringLiteral("SELECT SUM(amount_cents) FROM entries"));

    b.erase(QStringLiteral("partner"), b.partner);
    const QString label = QStringLiteral("Заличено лице П%1").arg(b.partner);
    // Just the name gives way to the label; the words around it and the invoice number stay, so
    // the entry can still be read and matched.
    QCOMPARE(b.text(QStringLiteral("SELECT note FROM entries WHERE document_id = ? AND line_no = 1"), {statement}),
             QStringLiteral("Постъпление от %1 по ф-ра 0000000012").arg(label));
    QCOMPARE(b.text(QStringLiteral("SELECT note FROM entries WHERE document_id = ? AND line_no = 2"), {statement}),
             QStringLiteral("Постъпление от Бета ЕООД"));
    QCOMPARE(b.text(QStringLiteral("SELECT basis FROM documents WHERE id = ?"), {statement}),
             QStringLiteral("Банково извлечение 15.03.2026"));
    QCOMPARE(b.text(QStringLiteral("SELECT basis FROM documents WHERE id = ?"), {writeDown}),
             QStringLiteral("Обезценка на вземане по ФА 0000000012 · %1").arg(label));
    QCOMPARE(b.text(QStringLiteral("SELECT note FROM entries WHERE document_id = ?"), {writeDown}),
             QStringLiteral("Обезценка на вземане по ФА 0000000012 · %1").arg(label));
    // Looks through the lines of all documents by a part of the name, so a note that the exact
    // comparisons above do not cover is found too.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM entries WHERE instr(note, 'Иван Петров') > 0")), 0);
    QCOMPARE(b.count(QStringLiteral("SELECT SUM(amount_cents) FROM entries")), total);
    // The erasure writes to the log itself, so its own record is searched as well as the older
    // ones. Details may be null, and COALESCE turns that into empty text.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE instr(action, 'Иван Петров') > 0 OR "
                                    "instr(COALESCE(details, ''), 'Иван Петров') > 0")),
             0);

    // The posted lines and the closed month stay frozen.
    const auto refused = [&](const QString &sql, const QVariantList &values) {
        // Tells whether the database refused the statement. One that is let through does change
        // the books, which is why these tries come after the texts have been compared.
        try {
            b.db->exec(sql, values);
        } catch (const DbError &) {
            return true;
        }
        return false;
    };
    // The same columns the erasure has just rewritten. Outside an erasure they are refused again,
    // so the leave to change them ended with it.
    QVERIFY(refused(QStringLiteral("UPDATE entries SET note = 'x' WHERE document_id = ?"), {statement}));
    QVERIFY(refused(QStringLiteral("UPDATE documents SET basis = 'x' WHERE id = ?"), {statement}));
    // Counts the guards by name: a trigger dropped for the rewriting and not created again would
    // leave fewer than 3, even where another guard refuses the updates above.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE type = 'trigger' AND name IN "
                                    "('entries_no_update_posted', 'documents_no_update_posted', "
                                    "'documents_closed_period_update')")),
             3);
}

// An advance of 50,00 paid to Гергана Петкова (Дт 691 Кт 503, her line) by an order of 29.06.2018 without a partner
// card, named by her in its label: posted, it keeps the label as its partner's name, and her erasure leaves "Заличено
// лице <id>" there as in the label; the company kept with it stays.
void TestGdprErased::erasureRewritesTheKeptLabel()
{
    ErasedPeople b;
    // Only the type and the id are set here; her name is in the document's row as partner_label,
    // and markPosted has to pick it up from there.
    Document order;
    order.typeCode = QStringLiteral("ТС");
    order.id = b.db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, partner_label, basis) "
                                         "VALUES ('ТС', 'order', '2018-06-29', 'Гергана Петкова', 'Аванс')"))
                   .lastInsertId()
                   .toLongLong();
    // The employee on the line is what ties the document to her. The label alone is plain text,
    // which another person of the same name could share.
    b.db->exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents, note, "
                              "employee_id) VALUES (?, 1, '691', '503', 5000, 'Аванс', ?)"),
               {order.id, b.employee});
    DocumentRepository(b.d()).markPosted(order, QStringLiteral("1"), std::nullopt, QStringLiteral("Иван Петров"));
    // Reads both kept names at once. In SQL a null on either side makes the joined text null, so a
    // name that was not kept would fail the comparison.
    const QString kept = QStringLiteral("SELECT company_name || '|' || partner_name FROM document_parties "
                                        "WHERE document_id = ?");
    QCOMPARE(b.text(kept, {order.id}), QStringLiteral("Алфа ООД|Гергана Петкова"));

    b.erase(QStringLiteral("employee"), b.employee);
    // An employee's label is the bare id, while a partner's has П before it, so employee 1 and
    // partner 1 stay apart in the texts.
    const QString erased = QStringLiteral("Заличено лице %1").arg(b.employee);
    QCOMPARE(b.text(QStringLiteral("SELECT partner_label FROM documents WHERE id = ?"), {order.id}), erased);
    QCOMPARE(b.text(kept, {order.id}), QStringLiteral("Алфа ООД|") + erased);
    // Looks through all columns of the kept row, not only the name, so that no other field still
    // holds her name.
    QVERIFY(!b.rows(QStringLiteral("document_parties"), QStringLiteral("document_id"), order.id)
                 .contains(QStringLiteral("Гергана")));
}

// While an erasure runs, a posted document of 02.03.2026 (Дт 411 Кт 503 120,00) and a draft of the closed February
// take a new text only: an amount, an account, a date, a VAT base or the company kept with the document stays refused
// with the guard's own message.
void TestGdprErased::erasingLetsOnlyTheTextsChange_data()
{
    // The statements carry :posted and :draft, which the test replaces with ids once the documents
    // exist. An empty refusal means that the statement has to go through; closed tells whether
    // February is closed.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("refusal");
    const QString line = QStringLiteral("Статиите на осчетоводен документ не могат да се променят.");
    const QString document = QStringLiteral("Осчетоводен документ не може да бъде променян.");
    const QString month = QStringLiteral("Периодът е приключен.");
    QTest::newRow("note of a posted line")
        << QStringLiteral("UPDATE entries SET note = 'Заличено' WHERE document_id = :posted") << false << QString();
    QTest::newRow("amount of a posted line")
        << QStringLiteral("UPDATE entries SET amount_cents = 12100 WHERE document_id = :posted") << false << line;
    QTest::newRow("account of a posted line")
        << QStringLiteral("UPDATE entries SET debit_code = '401' WHERE document_id = :posted") << false << line;
    // A note may change and an amount may not. Together in one statement the whole is refused, so
    // a permitted column cannot carry a forbidden one along.
    QTest::newRow("note and amount of a posted line")
        << QStringLiteral("UPDATE entries SET note = 'Заличено', amount_cents = 0 WHERE document_id = :posted") << false
        << line;
    QTest::newRow("basis and label of a posted document")
        << QStringLiteral("UPDATE documents SET basis = 'Заличено', partner_label = 'Заличено' WHERE id = :posted")
        << false << QString();
    QTest::newRow("date of a posted document")
        << QStringLiteral("UPDATE documents SET doc_date = '2026-03-03' WHERE id = :posted") << false << document;
    QTest::newRow("VAT base of a posted document")
        << QStringLiteral("UPDATE documents SET basis = 'Заличено', vat_base_cents = 10000 WHERE id = :posted") << false
        << document;
    QTest::newRow("partner's name kept with a posted document")
        << QStringLiteral("UPDATE document_parties SET partner_name = 'Заличено' WHERE document_id = :posted") << false
        << QString();
    // Of the names kept with a document, the partner's may be rewritten and the company's may not:
    // it is not the data of the person being erased.
    QTest::newRow("company kept with a posted document")
        << QStringLiteral("UPDATE document_parties SET partner_name = 'Заличено', company_name = 'Бета' "
                          "WHERE document_id = :posted")
        << false << document;
    QTest::newRow("basis of a posted document in a closed month")
        << QStringLiteral("UPDATE documents SET basis = 'Заличено' WHERE id = :posted") << true << QString();
    QTest::newRow("basis of a draft in a closed month")
        << QStringLiteral("UPDATE documents SET basis = 'Заличено' WHERE id = :draft") << true << QString();
    QTest::newRow("due date of a draft in a closed month")
        << QStringLiteral("UPDATE documents SET due_date = '2026-04-01' WHERE id = :draft") << true << month;
    // The new date is in March, which is open. It is refused for the month the draft leaves, so a
    // closed month loses no documents either.
    QTest::newRow("draft moved out of a closed month")
        << QStringLiteral("UPDATE documents SET doc_date = '2026-03-02' WHERE id = :draft") << true << month;
}

void TestGdprErased::erasingLetsOnlyTheTextsChange()
{
    QFETCH(QString, sql);
    QFETCH(bool, closed);
    QFETCH(QString, refusal);
    ErasedPeople b;
    // Follows the row: 10.02.2026 puts the posted document into the month that is to be closed,
    // 02.03.2026 leaves it in an open one.
    const qint64 posted = b.posted(b.partner, closed ? QStringLiteral("2026-02-10") : QStringLiteral("2026-03-02"),
                                   QStringLiteral("Продажба на Иван Петров Иванов"),
                                   {{QStringLiteral("411"), QStringLiteral("503"), 12000, QStringLiteral("Продажба"),
                                     b.partner}});
    // Left without the posted status, so what guards it is the closed month alone.
    const qint64 draft =
        b.db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, number, doc_date, partner_id, basis) "
                                  "VALUES ('ТС', 'order', 'Ч1', '2026-02-20', ?, 'Иван Петров Иванов')"),
                   {b.partner})
            .lastInsertId()
            .toLongLong();
    // posted() sets the status by plain SQL and not through markPosted, so the names kept with the
    // document are inserted here.
    b.db->exec(QStringLiteral("INSERT INTO document_parties (document_id, company_name, company_eik, "
                              "company_vat_number, company_address, company_representative, partner_name, partner_eik, "
                              "partner_vat_number, partner_address, partner_city, partner_country, partner_email, "
                              "language) VALUES (?, 'Алфа ООД', '', '', '', '', 'Иван Петров Иванов', '7501010010', '', "
                              "'', 'Пловдив', 'BG', '', 'bg')"),
               {posted});
    // After the documents are in place, since changes to a closed month are refused.
    if (closed)
        b.db->exec(QStringLiteral("INSERT INTO periods (year, month, status) VALUES (2026, 2, 'closed')"));
    // Every value of the documents, their kept parties and their lines.
    const auto books = [&] {
        // Column 1 equal to 1 holds for all rows, so this takes in the three whole tables and also
        // shows a change to a document the statement did not name.
        return b.rows(QStringLiteral("documents"), QStringLiteral("1"), 1) + QLatin1Char('/')
            + b.rows(QStringLiteral("document_parties"), QStringLiteral("1"), 1) + QLatin1Char('/')
            + b.rows(QStringLiteral("entries"), QStringLiteral("1"), 1);
    };
    const QString before = books();
    const QString statement = QString(sql).replace(QStringLiteral(":posted"), QString::number(posted))
                                  .replace(QStringLiteral(":draft"), QString::number(draft));
    // The row in erasing is what the guards take for a running erasure. With it they let the texts
    // change; without it the same kind of update is refused, as erasureRewritesTheBooksTexts
    // checks.
    b.db->exec(QStringLiteral("INSERT INTO erasing (person) VALUES ('partner-1')"));
    QString error;
    try {
        b.db->exec(statement);
    } catch (const DbError &e) {
        error = e.message;
    }
    // Runs after a refusal as well, because the error was caught above. The row has to go before
    // anything else writes, or the texts would stay open to change.
    b.db->exec(QStringLiteral("DELETE FROM erasing"));
    // The guard's message is searched for inside the error, which may hold other words of the
    // database around it.
    QVERIFY2(refusal.isEmpty() ? error.isEmpty() : error.contains(refusal), qPrintable(error));
    // The books stay the same exactly when the statement is refused. An allowed one must have
    // changed something, so a statement that matched no row fails here instead of passing
    // unnoticed.
    QCOMPARE(books() == before, !refusal.isEmpty());
}

void TestGdprErased::erasureRemovesPreparedFiles_data()
{
    QTest::addColumn<QStringList>("persons"); // the file recorded for them; "other" is partner 2
    QTest::addColumn<bool>("changed");        // the user wrote into the file since
    QTest::addColumn<bool>("removed");
    QTest::newRow("his invoice for the mail program") << QStringList{"him"} << false << true;
    // One file recorded under two persons. The erasure of either removes it, since it holds the
    // data of both.
    QTest::newRow("letters to him and another partner") << QStringList{"other", "him"} << false << true;
    QTest::newRow("another partner's invoice") << QStringList{"other"} << false << false;
    QTest::newRow("changed by the user since") << QStringList{"him"} << true << false;
}

// The PDF of Иван Петров Иванов's invoice placed in the user's folder for the mail program goes with the erasure of his
// data, in its run; a file the program made for another, or one the user changed since, stays.
void TestGdprErased::erasureRemovesPreparedFiles()
{
    QFETCH(QStringList, persons);
    QFETCH(bool, changed);
    QFETCH(bool, removed);
    ErasedPeople b;
    const qint64 other = b.alfa();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ФА 0000000001.pdf"));
    const QByteArray bytes("%PDF-1.4 Фактура 0000000001 Иван Петров Иванов ЕГН 7501010010 %%EOF");
    {
        // The block closes the file, so its bytes are on disk before it is recorded and compared.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    QStringList keys;
    // One record is made for a person, so the letters for two leave two records with the same
    // path.
    for (const QString &person : std::as_const(persons))
        keys << QStringLiteral("partner-%1").arg(person == QLatin1String("him") ? b.partner : other);
    QVERIFY(recordPreparedFile(*b.db, path, bytes, keys, QDateTime::currentDateTime()).ok());
    // Written after the recording, so the bytes on disk are no longer those recorded. That
    // difference is what tells a file of the user's from one the program made.
    if (changed) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write("моите бележки") > 0);
    }
    b.erase(QStringLiteral("partner"), b.partner);
    QCOMPARE(QFile::exists(path), !removed);
    // His records go; another's stays for its own erasure.
    const QString rows = QStringLiteral("SELECT COUNT(*) FROM prepared_files WHERE person = ?");
    // His records go in all four cases, also where the file stays because the user changed it: it
    // is no longer the program's to remove.
    QCOMPARE(b.count(rows, {QStringLiteral("partner-%1").arg(b.partner)}), 0);
    QCOMPARE(b.count(rows, {QStringLiteral("partner-%1").arg(other)}), persons.contains(QStringLiteral("other")) ? 1 : 0);
    // The erasure's record names no file that stays.
    const QString note = b.text(QStringLiteral("SELECT json_extract(details, '$.note') FROM audit_log WHERE action = ?"),
                                {QStringLiteral("Заличени лични данни (контрагент № %1)").arg(b.partner)});
    // The word searched for is the one the note would use for files left behind. A file the user
    // changed is not told as left either, so the last row expects the same note as the others.
    QVERIFY2(note.startsWith(QStringLiteral("Журналът на файла")) && !note.contains(QStringLiteral("остават")),
             qPrintable(note));
}

// How the erasure and the recorded files stand to each other when the company is opened. The
// declaration below lets Qt Test keep the values in its data table.
enum class Opening { AfterKill, CarriedForAnother, MadeSinceErasure };
Q_DECLARE_METATYPE(Opening)

void TestGdprErased::openingRemovesWhatAnErasureTook_data()
{
    QTest::addColumn<Opening>("opening");
    QTest::addColumn<bool>("removed");
    QTest::newRow("his erasure stood, its run killed before the removal") << Opening::AfterKill << true;
    // Restored from a backup without him, the erasure of the id's former holder carried in, the id given anew.
    QTest::newRow("another person's erasure carried in for his id") << Opening::CarriedForAnother << false;
    QTest::newRow("reminders made after his erasure") << Opening::MadeSinceErasure << false;
}

// Reminders to him and to Алфа ООД, and Алфа's invoice: an opening removes a file only for an erasure that took it,
// and the letters of the other partner with it.
void TestGdprErased::openingRemovesWhatAnErasureTook()
{
    QFETCH(Opening, opening);
    QFETCH(bool, removed);
    ErasedPeople b;
    const qint64 other = b.alfa();
    const QString him = QStringLiteral("partner-%1").arg(b.partner);
    const QString them = QStringLiteral("partner-%1").arg(other);
    QTemporaryDir folder;
    const QString letters = folder.filePath(QStringLiteral("Напомняния за плащане.pdf"));
    const QString theirs = folder.filePath(QStringLiteral("ФА 0000000002.pdf"));
    const QByteArray bytes("%PDF-1.4 %%EOF");
    for (const QString &path : {letters, theirs}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    // Here the erasure comes before the recording. Its moment is put at a fixed hour of
    // 10.03.2026, and the files carry the present time, so they count as made since.
    if (opening == Opening::MadeSinceErasure) {
        b.erase(QStringLiteral("partner"), b.partner);
        b.db->exec(QStringLiteral("UPDATE erasures SET erased_at = '2026-03-10T10:00:00'"));
    }
    // Three records for two files: the letters under both partners and the invoice under the other
    // one alone.
    QVERIFY(recordPreparedFile(*b.db, letters, bytes, {them, him}, QDateTime::currentDateTime()).ok());
    QVERIFY(recordPreparedFile(*b.db, theirs, bytes, {them}, QDateTime::currentDateTime()).ok());
    if (opening == Opening::AfterKill) {
        // What the erasure's transaction leaves when the run dies before removing the files.
        QVERIFY(transact(b.d(), [&]() -> OpResult {
                    takePreparedFiles(b.d(), him);
                    b.db->exec(QStringLiteral("UPDATE partners SET anonymised = 1 WHERE id = ?"), {b.partner});
                    b.db->exec(QStringLiteral("INSERT INTO erasures (kind, person_id) VALUES ('partner', ?)"),
                               {b.partner});
                    return {};
                }).ok());
    } else if (opening == Opening::CarriedForAnother) {
        // The erasure is listed for his id, but unlike in the case above the partner's row is not
        // marked as anonymised. The id by itself must therefore not be enough to take his files.
        b.db->exec(QStringLiteral("INSERT INTO erasures (kind, person_id, origin, origin_at, erased_at, log_emptied) "
                                  "VALUES ('partner', ?, 9, '2026-03-05T09:00:00', '2026-03-10T10:00:00', 1)"),
                   {b.partner});
    }
    // Also on the interface's thread: these are no files named before.
    QCOMPARE(removeErasedPreparedFiles(*b.db, NamedFiles::Left), QStringList());
    QCOMPARE(QFile::exists(letters), !removed);
    QVERIFY(QFile::exists(theirs));
    // A partner erased before is named by no file made since; another's record of a removed file stays for its own.
    const QString rows = QStringLiteral("SELECT COUNT(*) FROM prepared_files WHERE person = ?");
    // After the kill his record goes with the file, and files made since the erasure get no record
    // of him. Only the carried erasure leaves his 1, while the other partner keeps both of hers in
    // all three cases.
    QCOMPARE(b.count(rows, {him}), opening == Opening::CarriedForAnother ? 1 : 0);
    QCOMPARE(b.count(rows, {them}), 2);
}

void TestGdprErased::erasedWhilePainted_data()
{
    QTest::addColumn<QTime>("painted"); // on 10.03.2026; his erasure stood at 10:00:00
    QTest::addColumn<bool>("removed");
    // The erasure's moment is kept in whole seconds, so a painting at 10:00:01 is still treated as
    // possibly older and removed. 10:00:02 is the first second that counts as after it.
    QTest::newRow("painted before the erasure, recorded after it") << QTime(9, 59, 0) << true;
    QTest::newRow("painted within the clock's second of it") << QTime(10, 0, 1) << true;
    QTest::newRow("painted after the erasure") << QTime(10, 0, 2) << false;
}

// His invoice painted in one window while another erased his data: the PDF may hold them and goes at once, and the
// caller is told; one painted after the erasure shows only what it left and stays, with no record.
void TestGdprErased::erasedWhilePainted()
{
    QFETCH(QTime, painted);
    QFETCH(bool, removed);
    ErasedPeople b;
    b.erase(QStringLiteral("partner"), b.partner);
    // Replaces the present time with the moment the rows are built around, so that the result does
    // not depend on how fast the test runs.
    b.db->exec(QStringLiteral("UPDATE erasures SET erased_at = '2026-03-10T10:00:00'"));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ФА 0000000001.pdf"));
    const QByteArray bytes("%PDF-1.4 Фактура 0000000001 Иван Петров Иванов ЕГН 7501010010 %%EOF");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    // The time passed is when the painting was done, not when the file is recorded. The recording
    // comes after the erasure in all three rows, so only the painting time can tell them apart.
    const OpResult r = recordPreparedFile(*b.db, path, bytes, {QStringLiteral("partner-%1").arg(b.partner)},
                                          QDateTime(QDate(2026, 3, 10), painted));
    QCOMPARE(r.error, removed ? QStringLiteral("личните данни на лицето бяха заличени, докато файлът се подготвяше, и "
                                               "той е изтрит")
                              : QString());
    QCOMPARE(QFile::exists(path), !removed);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM prepared_files")), 0);
}

// A PDF the user wrote into after the erasure took it, before its removal, is the user's and stays.
void TestGdprErased::removalReadsTheBytesAgain()
{
    ErasedPeople b;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ФА 0000000001.pdf"));
    const QByteArray bytes("%PDF-1.4 Фактура 0000000001 Иван Петров Иванов %%EOF");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    const QString him = QStringLiteral("partner-%1").arg(b.partner);
    QVERIFY(recordPreparedFile(*b.db, path, bytes, {him}, QDateTime::currentDateTime()).ok());
    // decltype only takes the return type; the call inside it is not carried out, so nothing is
    // claimed yet.
    decltype(takePreparedFiles(b.d(), him)) taken;
    // The claim is made in a transaction, as in an erasure, while the list lives outside it: the
    // files are removed only after the commit, because a deletion on disk cannot be rolled back.
    QVERIFY(transact(b.d(), [&]() -> OpResult {
                taken = takePreparedFiles(b.d(), him);
                return {};
            }).ok());
    QCOMPARE(taken.size(), 1);
    {
        // Changed between the claim and the removal. The bytes matched when the file was taken, so
        // only reading them again just before the removal can notice this.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write("моите бележки") > 0);
    }
    // An empty list although the file is still there: it lists files that should have gone and
    // could not, and this one is the user's now.
    QCOMPARE(removePreparedFiles(b.d(), access::System, taken), QStringList());
    QVERIFY(QFile::exists(path));
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM prepared_files")), 0);
}

// His PDF that cannot be removed after his erasure is named in one record, however often the company is opened, and
// goes at the opening where it can.
void TestGdprErased::fileThatStaysIsNamedOnce()
{
    ErasedPeople b;
    QTemporaryDir folder;
    // A trial file shows first whether this system can keep a file from being removed. Without
    // that the test would prove nothing.
    const QString probe = folder.filePath(QStringLiteral("проба.pdf"));
    {
        QFile file(probe);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // True only when the pin was set and the removal then failed. A pin that reports success but
    // does not hold counts as none.
    const bool pins = pinned(probe, true) && !QFile::remove(probe);
    // A pin that held must also come off again, or the folder could not be cleaned up. Where none
    // held, the result does not matter.
    QVERIFY(pinned(probe, false) || !pins);
    if (!pins)
        QSKIP("No file here can be kept from removal.");
    QVERIFY(QFile::remove(probe));
    const QString path = folder.filePath(QStringLiteral("ФА 0000000001.pdf"));
    const QByteArray bytes("%PDF-1.4 Фактура 0000000001 Иван Петров Иванов %%EOF");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    const QString him = QStringLiteral("partner-%1").arg(b.partner);
    QVERIFY(recordPreparedFile(*b.db, path, bytes, {him}, QDateTime::currentDateTime()).ok());
    // The rows an erasure leaves when it ends before removing the files: the records claimed, the
    // partner marked and the erasure listed, all in one commit.
    QVERIFY(transact(b.d(), [&]() -> OpResult {
                takePreparedFiles(b.d(), him);
                b.db->exec(QStringLiteral("UPDATE partners SET anonymised = 1 WHERE id = ?"), {b.partner});
                b.db->exec(QStringLiteral("INSERT INTO erasures (kind, person_id) VALUES ('partner', ?)"), {b.partner});
                return {};
            }).ok());
    QVERIFY(pinned(path, true));
    // A failed check leaves the test early, so the pin is taken off by a guard. It was declared
    // after the folder and thus runs first, which lets the folder's own cleaning remove the file.
    const auto unpin = qScopeGuard([&] { pinned(path, false); });
    const QString lines = QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action LIKE ?");
    // Two openings both return the path, so the file is tried again and reported to the caller,
    // while the counts below allow one record of it in the log.
    for (int opening = 0; opening < 2; ++opening)
        QCOMPARE(removeErasedPreparedFiles(*b.db), QStringList{path});
    QCOMPARE(b.count(lines, {QStringLiteral("%останали от прекъснато заличаване: 1")}), 1);
    QCOMPARE(b.count(lines, {QStringLiteral("Файлове на лице със заличени данни остават")}), 1);
    QVERIFY(b.text(QStringLiteral("SELECT json_extract(details, '$.note') FROM audit_log WHERE action = ?"),
                   {QStringLiteral("Файлове на лице със заличени данни остават")})
                .contains(QDir::toNativeSeparators(path)));
    QVERIFY(pinned(path, false));
    // Without a second argument, files already named are tried again too; now that the pin is off,
    // the file goes and its record with it.
    QCOMPARE(removeErasedPreparedFiles(*b.db), QStringList());
    QVERIFY(!QFile::exists(path));
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM prepared_files")), 0);
    QCOMPARE(b.count(lines, {QStringLiteral("Изтрити файлове, подготвени за лице със заличени данни: 1")}), 1);
}

// His PDF that cannot be read at his erasure may still hold his data: it keeps its record, is named once with its
// path, and goes at the opening where it can be read.
void TestGdprErased::unreadableFileWaits()
{
    if (geteuid() == 0)
        QSKIP("A file's mode keeps nothing from root.");
    ErasedPeople b;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ФА 0000000001.pdf"));
    const QByteArray bytes("%PDF-1.4 Фактура 0000000001 Иван Петров Иванов %%EOF");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    const QString him = QStringLiteral("partner-%1").arg(b.partner);
    QVERIFY(recordPreparedFile(*b.db, path, bytes, {him}, QDateTime::currentDateTime()).ok());
    const QFile::Permissions mode = QFile::permissions(path);
    // No permissions on the file, but its folder still allows removal. What holds the file back is
    // that its bytes cannot be compared with those recorded, so nobody can tell whether it is
    // still the program's file.
    QVERIFY(QFile::setPermissions(path, {}));
    // Gives the mode back on an early return too; the mode was read before it was taken away.
    const auto readable = qScopeGuard([&] { QFile::setPermissions(path, mode); });
    QVERIFY(b.gdpr().setKeepYears(1).ok());
    // Called directly and not through the helper, because a message is expected here.
    const OpResult r = b.gdpr().erase(him, QDate(2030, 1, 2));
    // The id comes back together with an error text: the erasure stands and the text only tells
    // what was left. A caller that took any error for a failure would be wrong here.
    QCOMPARE(r.id, b.partner);
    QVERIFY2(r.error.contains(QStringLiteral("„%1“").arg(QDir::toNativeSeparators(path))), qPrintable(r.error));
    QVERIFY(QFile::exists(path));
    // The opening finds the file still unreadable and returns it again, but together with the
    // erasure it leaves one record in the log.
    QCOMPARE(removeErasedPreparedFiles(*b.db), QStringList{path});
    const QString lines = QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action = ?");
    QCOMPARE(b.count(lines, {QStringLiteral("Файлове на лице със заличени данни остават")}), 1);
    QVERIFY(QFile::setPermissions(path, mode));
    QCOMPARE(removeErasedPreparedFiles(*b.db), QStringList());
    QVERIFY(!QFile::exists(path));
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM prepared_files")), 0);
}

// The store beside the company file cannot be opened at his erasure (its header damaged): the erasure stands and
// says that his card's file stays in the store until the next opening, which removes it once the store opens.
void TestGdprErased::cardFilesLeftInTheStoreAreTold()
{
    ErasedPeople b;
    const QByteArray bytes("Договор с Иван Петров Иванов, ЕГН 7501010010");
    const AttachmentService files(b.d(), access::System);
    const qint64 contract =
        files.add(QStringLiteral("Договор Иван.txt"), bytes, QStringLiteral("partner"), b.partner, 0, {}).id;
    QVERIFY(contract > 0);
    // The store is a file of its own next to the company's, so it can fail while the erasure in
    // the books goes through.
    QFile store(AttachmentStore::pathFor(b.path()));
    QVERIFY(store.open(QIODevice::ReadWrite));
    // The first 16 bytes are kept and then overwritten with as many others. The length and the
    // rest of the store stay as they were, so writing them back makes it whole again.
    const QByteArray header = store.read(16);
    QVERIFY(store.seek(0) && store.write(QByteArray(16, 'x')) == 16);
    // Closed so that the changed bytes are written out before the erasure tries to open the store.
    store.close();

    QVERIFY(b.gdpr().setKeepYears(1).ok());
    const OpResult r = b.gdpr().erase(QStringLiteral("partner-%1").arg(b.partner), QDate(2030, 1, 2));
    QCOMPARE(r.id, b.partner);
    QVERIFY2(r.error.startsWith(QStringLiteral("Личните данни на лицето са заличени. Съдържанието на унищожените "
                                               "файлове не може да бъде изтрито от хранилището: хранилището не може да "
                                               "бъде отворено (")),
             qPrintable(r.error));
    // Beginning and end are compared apart because the reason in brackets between them comes from
    // the failed opening and may differ from one system to another.
    QVERIFY2(r.error.endsWith(QStringLiteral(". То ще бъде изтрито при следващото отваряне на фирмата.")),
             qPrintable(r.error));
    // The name of the file holds his name, so the message must not repeat it.
    QVERIFY(!r.error.contains(QStringLiteral("Договор Иван")));
    // In the books the attachment is already destroyed, though its content is still in the store.
    // That mark is what lets a later opening find what to remove.
    QVERIFY(files.attachment(contract)->destroyedAt.isValid());
    QVERIFY(b.db->scalar(QStringLiteral("SELECT anonymised FROM partners WHERE id = ?"), {b.partner}).toBool());

    QVERIFY(store.open(QIODevice::ReadWrite) && store.write(header) == 16);
    store.close();
    // The id of this result is a count: one content removed now that the store opens.
    QCOMPARE(files.removeLeftovers().id, 1);
    // Contents are looked up by the digest of their bytes, so this asks for the contract without
    // needing its name.
    QVERIFY(!AttachmentStore(b.d()).has(AttachmentStore::sha256(bytes)));
    QVERIFY(store.open(QIODevice::ReadOnly));
    // The raw file is searched as well: a store that dropped the entry but kept the text in its
    // pages would pass the check above and fail here.
    QVERIFY(!store.readAll().contains(bytes));
}

// What befalls a file between its placing and its record: the person was already erased, the
// record cannot be written, or it cannot and another file has taken the name.
enum class Keeping { ErasedNameTakenAgain, NotRecorded, NotRecordedReplaced };
Q_DECLARE_METATYPE(Keeping)

enum class Away { File, OwnFolder, OwnFolderMounted, TwoFolders, OtherComputer };
// Makes the ways in which a file can be out of reach usable as a column of the data table.
Q_DECLARE_METATYPE(Away)

void TestGdprErased::unreachableFolderWaits_data()
{
    // Whether the record has to stay for a later opening. It does where the file may come back,
    // and not where it is plainly gone.
    QTest::addColumn<Away>("away");
    QTest::addColumn<bool>("waits");
    QTest::newRow("the file removed from its folder") << Away::File << false;
    QTest::newRow("its folder deleted by the user") << Away::OwnFolder << false;
    // The folder was a drive's, mounted on an empty folder.
    QTest::newRow("its folder on a drive taken out") << Away::OwnFolderMounted << true;
    QTest::newRow("its folder on a share offline") << Away::TwoFolders << true;
    QTest::newRow("a path of another computer") << Away::OtherComputer << true;
}

// His PDF whose folder cannot be reached at his erasure (a share offline, a drive taken out, a path of another
// computer) may come back with it: its record stays, it is named once with its path however often the company is
// opened, and it goes at the opening where the folder is back. A file gone, or gone with its own folder from one that
// is there and holds other files, is gone, and so is its record, with nothing named.
void TestGdprErased::unreachableFolderWaits()
{
    QFETCH(Away, away);
    QFETCH(bool, waits);
    ErasedPeople b;
    QTemporaryDir root;
    // The file lies two folders deep, so its own folder and the one above it can be taken away
    // separately. Renaming stands for going out of reach, and renaming back for its return.
    const QString share = root.filePath(QStringLiteral("Сървър"));
    const QString offline = root.filePath(QStringLiteral("Сървър извън мрежата"));
    const QString documents = share + QStringLiteral("/Изпратени");
    const QString taken = root.filePath(QStringLiteral("Изпратени извън папката"));
    QVERIFY(QDir().mkpath(documents));
    // Gives the upper folder something else to hold. It is then plainly in place, and a missing
    // subfolder was deleted. For the mounted case it is left empty, which is how the mount point
    // of a drive taken out looks, so there the record has to wait.
    if (away == Away::OwnFolder)
        QVERIFY(QDir().mkpath(share + QStringLiteral("/Фактури")));
    const QString path = away == Away::OtherComputer ? QStringLiteral("C:/Users/Ivan/Изпратени/ФА 0000000001.pdf")
                                                     : documents + QStringLiteral("/ФА 0000000001.pdf");
    const QByteArray bytes("%PDF-1.4 Фактура 0000000001 Иван Петров Иванов %%EOF");
    const QString him = QStringLiteral("partner-%1").arg(b.partner);
    if (away == Away::OtherComputer) {
        // Nothing can be written to a path of another computer, so the record is inserted as it
        // would come with a company file moved from there.
        b.db->exec(QStringLiteral("INSERT INTO prepared_files (path, sha256, person) VALUES (?, ?, ?)"),
                   {path, AttachmentStore::sha256(bytes), him});
    } else {
        QVERIFY(writeWholeFile(path, bytes));
        QVERIFY(recordPreparedFile(*b.db, path, bytes, {him}, QDateTime::currentDateTime()).ok());
    }
    // Done after the recording, so the record holds a path that was good when it was made.
    if (away == Away::File)
        QVERIFY(QFile::remove(path));
    else if (away == Away::OwnFolder || away == Away::OwnFolderMounted)
        QVERIFY(QDir().rename(documents, taken));
    else if (away == Away::TwoFolders)
        QVERIFY(QDir().rename(share, offline));
    QVERIFY(b.gdpr().setKeepYears(1).ok());
    const OpResult r = b.gdpr().erase(him, QDate(2030, 1, 2));
    QCOMPARE(r.id, b.partner);
    // The path in quotes and the word for what stays are in the message exactly where the record
    // waits; a file that is gone is not worth telling.
    QCOMPARE(r.error.contains(QStringLiteral("„%1“").arg(QDir::toNativeSeparators(path))), waits);
    QCOMPARE(r.error.contains(QStringLiteral("остават")), waits);
    const QString rows = QStringLiteral("SELECT COUNT(*) FROM prepared_files");
    QCOMPARE(b.count(rows), waits ? 1 : 0);
    // Opened twice to show that a waiting file is returned at both, while the count below still
    // finds a single record in the log.
    for (int opening = 0; opening < 2; ++opening)
        QCOMPARE(removeErasedPreparedFiles(*b.db), waits ? QStringList{path} : QStringList());
    const QString lines = QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action = ?");
    QCOMPARE(b.count(lines, {QStringLiteral("Файлове на лице със заличени данни остават")}), waits ? 1 : 0);
    // Only the two cases with a folder to bring back go on. The others end here, the foreign path
    // with its record still waiting.
    if (away == Away::OwnFolderMounted)
        QVERIFY(QDir().rename(taken, documents));
    else if (away == Away::TwoFolders)
        QVERIFY(QDir().rename(offline, share));
    else
        return;
    // An opening on the interface's thread does not ask it again: it stays for the start's opening.
    QCOMPARE(removeErasedPreparedFiles(*b.db, NamedFiles::Left), QStringList());
    // The folder is back and the file could be removed, yet with Left the named file is not
    // touched. A folder on a share may take long to answer, which would hold up the interface.
    QVERIFY(QFile::exists(path));
    QCOMPARE(b.count(rows), 1);
    // Asked tries the files named before as well, so it removes the file that the call above left.
    QCOMPARE(removeErasedPreparedFiles(*b.db, NamedFiles::Asked), QStringList());
    QVERIFY(!QFile::exists(path));
    QCOMPARE(b.count(rows), 0);
}

// The letters to him and to Алфа ООД, both erased together: the PDF goes once, and is not told as one that stays.
void TestGdprErased::lettersForTwoGoOnce()
{
    ErasedPeople b;
    const qint64 other = b.alfa();
    const QString him = QStringLiteral("partner-%1").arg(b.partner);
    const QString them = QStringLiteral("partner-%1").arg(other);
    QTemporaryDir folder;
    const QString letters = folder.filePath(QStringLiteral("Напомняния за плащане.pdf"));
    const QByteArray bytes("%PDF-1.4 %%EOF");
    QVERIFY(writeWholeFile(letters, bytes));
    QVERIFY(recordPreparedFile(*b.db, letters, bytes, {them, him}, QDateTime::currentDateTime()).ok());
    QList<PreparedFile> taken;
    // Both erasures claim their records in one transaction, and the list gets the same path twice,
    // once for each person.
    QVERIFY(transact(b.d(), [&]() -> OpResult {
                taken << takePreparedFiles(b.d(), him) << takePreparedFiles(b.d(), them);
                return {};
            }).ok());
    QCOMPARE(taken.size(), 2);
    // The first record removes the file and the second finds it gone. That must not be taken for a
    // file that could not be removed, so the list is empty.
    QCOMPARE(removePreparedFiles(b.d(), access::System, taken), QStringList());
    QVERIFY(!QFile::exists(letters));
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM prepared_files")), 0);
    // The number in the action counts files and not records: 1 for two records of one path.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action = ?"),
                     {QStringLiteral("Изтрити файлове, подготвени за лице със заличени данни: 1")}),
             1);
}

void TestGdprErased::unrecordedFileGoesOnce_data()
{
    QTest::addColumn<Keeping>("keeping");
    QTest::newRow("his erasure removed it, another window placed its file under the name") << Keeping::ErasedNameTakenAgain;
    QTest::newRow("the record cannot be written") << Keeping::NotRecorded;
    QTest::newRow("the record cannot be written, the file replaced meanwhile") << Keeping::NotRecordedReplaced;
}

// His payment reminder kept in the user's folder and not recorded does not stay, and goes once: a file that took
// its name since, another window's reminder or the user's, stays.
void TestGdprErased::unrecordedFileGoesOnce()
{
    QFETCH(Keeping, keeping);
    ErasedPeople b;
    QTemporaryDir folder;
    const QString name = QStringLiteral("Напомняне за плащане.pdf");
    const QString path = folder.filePath(name);
    const QByteArray ours("%PDF-1.4 Напомняне за плащане Иван Петров Иванов %%EOF");
    const QByteArray theirs("%PDF-1.4 Напомняне за плащане Алфа ООД %%EOF");
    QDateTime painted = QDateTime::currentDateTime();
    // He is erased before the file is kept, and the painting is put at 09:59, a minute before the
    // erasure's moment. keepPreparedFile then has to remove what it has just placed, as in
    // erasedWhilePainted.
    if (keeping == Keeping::ErasedNameTakenAgain) {
        b.erase(QStringLiteral("partner"), b.partner);
        b.db->exec(QStringLiteral("UPDATE erasures SET erased_at = '2026-03-10T10:00:00'"));
        painted = QDateTime(QDate(2026, 3, 10), QTime(9, 59));
    }
    std::function<void()> anotherWindow;
    // Lets the triggers below call the function from SQL as another_window(). The address is
    // passed, so the function can be set afterwards, and the last checks rely on it being emptied
    // once it has run.
    QVERIFY(test::callFromSql(*b.db, &anotherWindow));
    if (keeping == Keeping::ErasedNameTakenAgain) {
        // Once the erasure's removal has freed the name.
        b.db->exec(QStringLiteral("CREATE TEMP TRIGGER other_window AFTER DELETE ON prepared_files BEGIN SELECT "
                                  "another_window(); END"));
        // By now the first file is removed and its name is free, so the other window's file gets
        // the very same path. The comparison proves that it did not have to take another name.
        anotherWindow = [&] { QCOMPARE(placeNewFile(folder.path(), name, theirs), path); };
    } else {
        // RAISE(ABORT) fails the insert, so the file is placed but cannot be recorded. The other
        // window acts just before that, between the two steps. A TEMP trigger belongs to this
        // connection and ends with it.
        b.db->exec(QStringLiteral("CREATE TEMP TRIGGER other_window BEFORE INSERT ON prepared_files BEGIN SELECT "
                                  "another_window(); SELECT RAISE(ABORT, 'the disk is full'); END"));
        // Puts another file under the same name before the insert fails. The cleaning up must
        // compare bytes and not go by the path, or it would delete the other window's file.
        if (keeping == Keeping::NotRecordedReplaced)
            anotherWindow = [&] { QVERIFY(QFile::remove(path) && writeWholeFile(path, theirs)); };
    }
    QString error;
    // An empty path and a filled error in all three cases: the caller has no file to hand on.
    QCOMPARE(keepPreparedFile(*b.db, folder.path(), name, ours, {QStringLiteral("partner-%1").arg(b.partner)},
                              painted, &error),
             QString());
    QVERIFY(!error.isEmpty());
    // Shows that the other window's step did run where one was set; otherwise the file checks
    // below would say nothing about it.
    QVERIFY(!anotherWindow);
    const bool left = keeping != Keeping::NotRecorded;
    // Lists the whole folder, so a second copy under a changed name would be seen too. Only the
    // case with nothing put in its place ends with an empty folder.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), left ? QStringList{name} : QStringList());
    if (left)
        QCOMPARE(test::bytesOf(path), theirs);
}

void TestGdprErased::fileReadWhileErased_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kind"); // of the person another window erases meanwhile
    QTest::addColumn<QString>("refusal");
    const QString one =
        QStringLiteral("Личните данни на лицето бяха заличени, докато файлът се подготвяше. Файлът не е записан.");
    const QString staff = QStringLiteral("Личните данни на служител бяха заличени, докато файлът се подготвяше. Файлът "
                                         "не е записан: запишете го отново.");
    // The two exports of a person's own data share a message that ends there, since nothing is
    // left to export. The files for the staff ask to be saved again, because they can still be
    // made for the others.
    QTest::newRow("an employee's own data") << "subject" << "employee" << one;
    QTest::newRow("a partner's own data") << "subject" << "partner" << one;
    QTest::newRow("payslips") << "payslips" << "employee" << staff;
    QTest::newRow("income certificates") << "certificates" << "employee" << staff;
}

// The file with a person's data read in one window while another erases the person and commits, before the file is
// placed: the write refuses it, and neither the file, a part of it nor its record stays.
void TestGdprErased::fileReadWhileErased()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    QFETCH(QString, refusal);
    ErasedPeople b;
    QVERIFY(b.gdpr().setKeepYears(1).ok());
    const qint64 id = kind == QLatin1String("employee") ? b.employee : b.partner;
    const QString reference = QStringLiteral("%1-%2").arg(kind).arg(id);
    // A second connection to the same company file plays the other window: its erasure commits on
    // its own while the first is still preparing the file.
    const auto other = Database::open(b.path(), Database::DamageCheck::Later);
    std::function<void()> eraseThere = [&] {
        const OpResult erased = GdprService{*other, access::System}.erase(reference, QDate(2030, 1, 2));
        QVERIFY2(erased.id == id, qPrintable(erased.error));
    };
    // Stands for the painting of a document. The other window erases in the middle of it, and the
    // person's id is added to the list by which the export learns whose data the file holds.
    const auto painted = [&](QList<qint64> *persons) {
        // exchange empties the function before it is run, so the erasure happens once even if the
        // painting is called again, and the empty function later proves that it happened.
        if (eraseThere)
            std::exchange(eraseThere, nullptr)();
        persons->append(id);
        return QByteArrayLiteral("%PDF-1.4 Гергана Петкова 8501011234 %%EOF");
    };
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("файл.pdf"));
    OpResult r;
    if (file == QLatin1String("subject")) {
        // Between the reading and the write the file is first named: the other window erases then.
        setTargetGuard([&](const QString &) {
            QList<qint64> persons;
            painted(&persons);
            return QString();
        });
        // The guard is set for the whole program and refers to locals of this test, so it has to
        // be taken off before they are gone, also when a check fails.
        const auto unguarded = qScopeGuard([] { setTargetGuard(nullptr); });
        r = b.gdpr().exportSubject(reference, folder.path());
    } else if (file == QLatin1String("payslips")) {
        // The month does not matter to her data: the function given here reports her id itself,
        // whoever the payroll of June 2026 holds.
        r = PayrollService{b.d(), access::System}.exportPayslips(
            2026, 6, path, [&](const Payroll &, QList<qint64> *persons) { return painted(persons); });
    } else {
        r = DeclarationService{b.d(), access::System}.exportCertificates(2018, path, painted);
    }
    QCOMPARE(r.error, refusal);
    // Without this a refusal for some other reason could hide that the erasure was not run between
    // the reading and the write.
    QVERIFY(!eraseThere);
    // The kind with an "s" gives the table, employees or partners. The erasure made through the
    // other connection has to be seen from this one.
    QVERIFY(b.db->scalar(QStringLiteral("SELECT anonymised FROM %1s WHERE id = ?").arg(kind), {id}).toBool());
    // Hidden and system entries are listed too, so a part of the file under a temporary name would
    // be found.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList());
    // An export that was refused must not be logged as done, whether of a person's own data or of
    // the staff's files.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action LIKE 'Изведени лични данни%' OR "
                                    "action LIKE 'Записани %'")),
             0);
}

// The PDFs here are plain byte strings and no window is shown, so an application without a
// graphical interface is enough and the tests run without a display.
QTEST_GUILESS_MAIN(TestGdprErased)
#include "tst_gdprerased.moc"
