// Attached files over their life: details and links, keeping-period categories and the destruction of contents.

#include "attachmentfixture.h"
#include "testsupport.h"

#include "core/access.h"
#include "core/wholefile.h"
#include "services/attachments.h"
#include "services/attachmentstore.h"

#include <QDir>

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString &User = AttachingUser;

// Starts a company of its own for each test, with one document already in it. That document has no
// row in the periods table, so its month counts as open until a test closes it.
struct Keeping : AttachmentBooks {
    qint64 doc = 0; // a purchase of 10 March 2025

    Keeping()
    {
        // Written straight into the table, past the services. The number keeps its leading zeros
        // here, while the audit text shows it as "ФП 42".
        doc = db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, number, doc_date) "
                                      "VALUES ('ФП', 'buy', '0000042', '2025-03-10')"))
                  .lastInsertId()
                  .toLongLong();
    }
    // Returns the record's id. The QtTest macros leave a function without a value and so do not
    // fit here, which is why a refusal is only logged; the caller notices it when it uses the id.
    qint64 add(const QString &name, const QByteArray &bytes, const QString &entity = {}, qint64 id = 0) const
    {
        const OpResult r = files().add(name, bytes, entity, id, 0, {});
        if (!r.ok())
            qWarning() << r.error;
        return r.id;
    }
    // A failed check here leaves only this helper, and the calling test runs on without the
    // category.
    void category(const QString &code, int years) const
    {
        const OpResult r = files().saveCategory({code, QStringLiteral("Първични документи"), years, {}}, true);
        QVERIFY2(r.ok(), qPrintable(r.error));
    }
};

// Thrown by the step hook and caught by its exact type. It does not derive from std::exception, so
// a handler for that type would not swallow it on the way out.
struct Interrupted {};

// Stops the attachment operations after the named step, as a kill there would; the transaction still open is
// rolled back.
struct StopAfter {
    // The hook is a single variable for the whole program, so only one such guard may live at a
    // time.
    explicit StopAfter(const QString &step)
    {
        // The name is captured by copy: the argument may be a temporary that is gone before the
        // hook is first called.
        attachmentsteps::stepDone = [step](const char *done) {
            // The step is compared by its text. Steps of other names pass, so the operation runs
            // normally up to the chosen one.
            if (step == QLatin1String(done))
                throw Interrupted{};
        };
    }
    // Clearing the hook lets later calls in the same test run to their end, and also covers a test
    // that leaves early on a failed check.
    ~StopAfter() { attachmentsteps::stepDone = nullptr; }
    // A copy going out of scope would clear the hook while the first guard is still in use.
    StopAfter(const StopAfter &) = delete;
    StopAfter &operator=(const StopAfter &) = delete;
};

} // namespace

// QtTest runs the private slots in turn, and a slot ending in _data supplies the rows for the one
// named before it. Each test builds its own books, so none depends on the records of another.
class TestAttachmentKeeping : public QObject {
    Q_OBJECT

private slots:
    void linkAndUpdate();
    void categories_data();
    void categories();
    void categoryOrderAndChange();
    void destroy();
    void keepingRunsFromTheLatestLink_data();
    void keepingRunsFromTheLatestLink();
    void destroyShared();
    void destroyFromAStoreThatCannotOpen();
    void destroyInterrupted_data();
    void destroyInterrupted();
    void addInterrupted();
    void viewedCopiesByCompany();
};

// Takes one file through linking, refusals, changed details and unlinking; each part builds on the
// state the previous one left.
void TestAttachmentKeeping::linkAndUpdate()
{
    Keeping k;
    const qint64 id = k.add(QStringLiteral("scan.txt"), "scan");
    QCOMPARE(k.files().link(id, QStringLiteral("document"), k.doc).id, id);
    // Linking the same pair again is no error: it answers with the file's id, and the table still
    // holds one row.
    QCOMPARE(k.files().link(id, QStringLiteral("document"), k.doc).id, id);
    QCOMPARE(k.count("SELECT COUNT(*) FROM attachment_links"), 1);
    QCOMPARE(k.lastAction(), QStringLiteral("Файлът „scan.txt“ е прикачен към ФП 42"));
    // The kind of record is matched with its case, so "Document" is refused although "document" is
    // accepted.
    QCOMPARE(k.files().link(id, QStringLiteral("Document"), k.doc).error,
             QStringLiteral("Изберете към какво да се прикачи файлът."));
    // A known kind with an id that names no record gets the same refusal as an unknown kind, while
    // an unknown file, below, has a message of its own.
    QCOMPARE(k.files().link(id, QStringLiteral("partner"), 999).error,
             QStringLiteral("Изберете към какво да се прикачи файлът."));
    QCOMPARE(k.files().link(999, QStringLiteral("document"), k.doc).error, QStringLiteral("Няма такъв прикачен файл."));

    const QDate from(2025, 12, 31);
    // The note is trimmed and its inner runs of spaces become one: "  фактура   за март " is kept
    // as "фактура за март".
    QCOMPARE(k.files().update(id, QStringLiteral("  фактура   за март "), {}, from).id, id);
    QCOMPARE(k.files().attachment(id)->note, QStringLiteral("фактура за март"));
    QCOMPARE(k.files().update(id, {}, QStringLiteral("НЯМА"), from).error,
             QStringLiteral("Няма такъв срок за съхранение."));
    // The start date is required even when no category is given.
    QCOMPARE(k.files().update(id, {}, {}, QDate()).error, QStringLiteral("Въведете датата, от която тече срокът."));
    k.category(QStringLiteral("ПД-10"), 10);
    QVERIFY(k.files().update(id, {}, QStringLiteral("ПД-10"), from).ok());
    // Ten years counted from 31.12.2025 end on 31.12.2035.
    QCOMPARE(k.files().attachment(id)->keepUntil, QDate(2035, 12, 31));

    QCOMPARE(k.files().unlink(id, QStringLiteral("document"), k.doc).id, id);
    QCOMPARE(k.count("SELECT COUNT(*) FROM attachment_links"), 0);
}

// An empty error marks a row that must be accepted. The years are tried on both sides of each
// limit: 1 and 200 pass, 0 and 201 are refused.
void TestAttachmentKeeping::categories_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("years");
    QTest::addColumn<QString>("error");
    QTest::newRow("Cyrillic, hyphen, digits") << "ПД-10" << "Първични документи" << 10 << "";
    QTest::newRow("letter, underscore, digit") << "Я_1" << "Ведомости" << 50 << "";
    QTest::newRow("one year") << "A" << "Оферти" << 1 << "";
    QTest::newRow("two hundred years") << "B" << "Устав" << 200 << "";
    QTest::newRow("13 characters") << "ABCDEFGHIJKLM" << "x" << 5 << "Кодът е до 12 букви и цифри.";
    QTest::newRow("space inside") << "А Б" << "x" << 5 << "Кодът е до 12 букви и цифри.";
    QTest::newRow("dot") << "A.1" << "x" << 5 << "Кодът е до 12 букви и цифри.";
    // A name of nothing but spaces counts as no name.
    QTest::newRow("no name") << "C" << "   " << 5 << "Въведете наименование на вида документи.";
    QTest::newRow("zero years") << "C" << "x" << 0 << "Срокът е в години, от 1 до 200.";
    QTest::newRow("201 years") << "C" << "x" << 201 << "Срокът е в години, от 1 до 200.";
}

// Accepted and refused rows share one path: the error text is compared first, and its emptiness
// then decides whether a stored row and an audit record are expected.
void TestAttachmentKeeping::categories()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(int, years);
    QFETCH(QString, error);
    Keeping k;
    // The spaces around the code must be trimmed before it is checked and stored: "  ПД-10 " is
    // read back as "ПД-10", whereas a space inside a code is refused.
    const OpResult r = k.files().saveCategory({QStringLiteral("  ") + code + QStringLiteral(" "), name, years, {}}, true);
    QCOMPARE(r.error, error);
    // A refusal must leave no row behind.
    QCOMPARE(k.count("SELECT COUNT(*) FROM retention_categories"), error.isEmpty() ? 1 : 0);
    if (error.isEmpty()) {
        QCOMPARE(k.files().categories().first().code, code);
        // The audit text agrees with the number: 1 takes "година", while 10, 50 and 200 take
        // "години".
        QCOMPARE(k.lastAction(), QStringLiteral("Срок за съхранение „%1“: %2 %3")
                                     .arg(name)
                                     .arg(years)
                                     .arg(years == 1 ? QStringLiteral("година") : QStringLiteral("години")));
    }
}

void TestAttachmentKeeping::categoryOrderAndChange()
{
    Keeping k;
    // The codes are saved out of alphabetical order, so that the order of creation can be told
    // from the order by code.
    for (const char *code : {"C", "A", "B"})
        QVERIFY(k.files().saveCategory({QLatin1String(code), QStringLiteral("Вид"), 5, {}}, true).ok());
    // Each new category gets a sort value 10 above the last: C has 10, A 20, B 30.
    QCOMPARE(k.db->scalar(QStringLiteral("SELECT group_concat(code || sort, ',') FROM retention_categories")).toString(),
             QStringLiteral("C10,A20,B30"));
    // The last argument tells creating from changing: true refuses a code that exists, false
    // refuses one that does not.
    QCOMPARE(k.files().saveCategory({QStringLiteral("A"), QStringLiteral("Вид"), 5, {}}, true).error,
             QStringLiteral("Вече има срок с код A."));
    QCOMPARE(k.files().saveCategory({QStringLiteral("Z"), QStringLiteral("Вид"), 5, {}}, false).error,
             QStringLiteral("Няма такъв срок."));
    // The change finds its row by the code and leaves its place alone: A is still second in the
    // list below, with the new name, years and trimmed basis.
    QVERIFY(k.files().saveCategory({QStringLiteral("A"), QStringLiteral("Ведомости"), 50, QStringLiteral(" чл. 12 ")},
                                   false)
                .ok());
    const QList<RetentionCategory> list = k.files().categories();
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(1).name, QStringLiteral("Ведомости"));
    QCOMPARE(list.at(1).years, 50);
    QCOMPARE(list.at(1).basis, QStringLiteral("чл. 12"));

    const QString stefka = k.accountant();
    // The expected text comes from access::denied, so the test holds the refusal to the right
    // "admin.settings" and not to a wording of its own.
    QCOMPARE(k.files(stefka).saveCategory({QStringLiteral("D"), QStringLiteral("Вид"), 5, {}}, true).error,
             access::denied(*k.db, stefka, QStringLiteral("admin.settings")));
}

// Goes through the grounds for refusal one after another, removing each before the next is tried,
// until the destruction succeeds.
void TestAttachmentKeeping::destroy()
{
    Keeping k;
    k.category(QStringLiteral("ПД-10"), 10);
    const qint64 kept = k.add(QStringLiteral("фактура.txt"), "invoice", QStringLiteral("document"), k.doc);
    QVERIFY(k.files().update(kept, {}, QStringLiteral("ПД-10"), QDate(2025, 12, 31)).ok());
    const qint64 loose = k.add(QStringLiteral("бележка.txt"), "note");

    // The period ends on 31.12.2035: listed and destroyed only from the day after.
    QVERIFY(k.files().expired(QDate(2035, 12, 31)).isEmpty());
    QCOMPARE(k.files().expired(QDate(2036, 1, 1)).size(), 1);
    // On this day two grounds hold, the running period and the open month; the answer names the
    // period, so that check comes first.
    QCOMPARE(k.files().destroy(kept, QDate(2035, 12, 31)).error,
             QStringLiteral("Срокът за съхранение на „фактура.txt“ изтича на 31.12.2035. Дотогава файлът не се "
                            "унищожава."));
    // Its document's month is still open: the file stays until the month is closed.
    QCOMPARE(k.files().destroy(kept, QDate(2036, 1, 1)).error,
             QStringLiteral("„фактура.txt“ е прикачен към документ от неприключения период 03.2025. Файлът се "
                            "унищожава след приключването на периода."));
    // A closed row for March 2025, the month of the linked document, is what lifts the last
    // refusal.
    k.db->exec(QStringLiteral("INSERT INTO periods (year, month, status) VALUES (2025, 3, 'closed')"));
    // Read while the file is still live, to look for its content in the store afterwards.
    const QString key = k.files().attachment(kept)->sha256;
    QCOMPARE(k.files().destroy(kept, QDate(2036, 1, 1)).id, kept);
    // The audit record names what was destroyed by size and hash; "invoice" is 7 bytes.
    QCOMPARE(k.lastAction(), QStringLiteral("Унищожен прикачен файл „фактура.txt“ (7 байта, SHA-256 %1), срокът "
                                            "изтече на 31.12.2035")
                                 .arg(key));
    QVERIFY(!AttachmentStore(*k.db).has(key));
    // The record itself outlives its content and carries the time of the destruction.
    QVERIFY(k.files().attachment(kept)->destroyedAt.isValid());
    // A destroyed file is not listed as expired again, however late the day asked about.
    QVERIFY(k.files().expired(QDate(2040, 1, 1)).isEmpty());
    QCOMPARE(k.files().destroy(kept, QDate(2036, 1, 1)).error, QStringLiteral("Файлът вече е унищожен."));
    QCOMPARE(k.files().update(kept, {}, {}, QDate(2025, 1, 1)).error, QStringLiteral("Унищожен файл не се променя."));

    // A file without a keeping period may go at once.
    QVERIFY(k.files().destroy(loose, QDate(2025, 3, 1)).ok());
    QVERIFY(k.lastAction().endsWith(QStringLiteral(", без срок за съхранение")));
    QCOMPARE(k.files().destroy(999, QDate(2025, 3, 1)).error, QStringLiteral("Няма такъв прикачен файл."));

    const qint64 other = k.add(QStringLiteral("друг.txt"), "other");
    const QString stefka = k.accountant();
    // This file has no keeping period and no link, so the missing right is the one ground left for
    // a refusal.
    QCOMPARE(k.files(stefka).destroy(other, QDate(2036, 1, 1)).error,
             access::denied(*k.db, stefka, QStringLiteral("admin.settings")));
    // Reads the column itself, to show that the refused call marked nothing.
    QVERIFY(!k.db->scalar(QStringLiteral("SELECT destroyed_at IS NOT NULL FROM attachments WHERE id = ?"), {other})
                 .toBool());
}

// A file may be linked to a document or to one of its accounting lines; a line must count with the
// date of the document it belongs to.
void TestAttachmentKeeping::keepingRunsFromTheLatestLink_data()
{
    QTest::addColumn<QString>("entity");
    QTest::newRow("a later document") << "document";
    QTest::newRow("a line of a later document") << "entry";
}

// A contract attached to an invoice of 2016 and in 2025 to a second one is kept ten years from the end of 2025.
void TestAttachmentKeeping::keepingRunsFromTheLatestLink()
{
    QFETCH(QString, entity);
    Keeping k;
    k.category(QStringLiteral("ПД-10"), 10);
    // The two documents differ only in their date, so any change in the keeping period comes from
    // that date.
    const auto document = [&](const QString &date) {
        return k.db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, number, doc_date) "
                                         "VALUES ('ФП', 'buy', '0000043', ?)"),
                          {date})
            .lastInsertId()
            .toLongLong();
    };
    const qint64 first = document(QStringLiteral("2016-03-01"));
    const qint64 later = document(QStringLiteral("2025-05-10"));
    // OR IGNORE leaves an account of that code alone if the new company already has it; the line
    // below names both codes.
    k.db->exec(QStringLiteral("INSERT OR IGNORE INTO accounts (code, name, kind) VALUES ('602', 'Услуги', 'expense'), "
                              "('401', 'Доставчици', 'passive')"));
    const qint64 line = k.db->exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, "
                                                  "amount_cents) VALUES (?, 1, '602', '401', 50000)"),
                                   {later})
                            .lastInsertId()
                            .toLongLong();
    // Both months are closed, or the destruction at the end would be refused for an open period.
    // "2025-05" is split into the year 2025 and the month 5.
    for (const char *month : {"2016-03", "2025-05"})
        k.db->exec(QStringLiteral("INSERT INTO periods (year, month, status) VALUES (?, ?, 'closed')"),
                   {QString::fromLatin1(month).left(4).toInt(), QString::fromLatin1(month).mid(5).toInt()});
    const QString name = QStringLiteral("Договор наем.pdf");
    const qint64 id = k.add(name, "contract", QStringLiteral("document"), first);
    // Saves the start date the service itself offers, the end of the year of the linked document:
    // 31.12.2016, which with ten years gives 31.12.2026.
    QVERIFY(k.files().update(id, {}, QStringLiteral("ПД-10"), k.files().attachment(id)->keepFrom).ok());
    QCOMPARE(k.files().attachment(id)->keepUntil, QDate(2026, 12, 31));

    // The link alone must move the period; the details are not saved again before the new dates
    // are checked.
    QVERIFY(k.files().link(id, entity, entity == QLatin1String("entry") ? line : later).ok());
    QCOMPARE(k.files().attachment(id)->keepFrom, QDate(2025, 12, 31));
    QCOMPARE(k.files().attachment(id)->keepUntil, QDate(2035, 12, 31));
    // The form saved as shown keeps the day the file holds; an earlier day than the link's is refused.
    QVERIFY(k.files().update(id, QStringLiteral("Анекс"), QStringLiteral("ПД-10"), QDate(2025, 12, 31)).ok());
    // The later start is worked out from the links when the record is read. Saving the form with
    // 31.12.2025 leaves the stored 2016-12-31 as it was.
    QCOMPARE(k.db->scalar(QStringLiteral("SELECT keep_from FROM attachments WHERE id = ?"), {id}).toString(),
             QStringLiteral("2016-12-31"));
    // Even the date that is stored is refused as input, since it lies before the one the later
    // link demands.
    QCOMPARE(k.files().update(id, {}, QStringLiteral("ПД-10"), QDate(2016, 12, 31)).error,
             QStringLiteral("Файлът е свързан с документ от 2025 г.: срокът тече най-рано от 31.12.2025."));
    // This day is past the end counted from the first document, 31.12.2026, but well before the
    // 31.12.2035 that now holds.
    QVERIFY(k.files().expired(QDate(2027, 1, 4)).isEmpty());
    QCOMPARE(k.files().destroy(id, QDate(2027, 1, 4)).error,
             QStringLiteral("Срокът за съхранение на „Договор наем.pdf“ изтича на 31.12.2035. Дотогава файлът не се "
                            "унищожава."));
    QCOMPARE(k.files().expired(QDate(2036, 1, 1)).size(), 1);
    QCOMPARE(k.files().destroy(id, QDate(2036, 1, 1)).id, id);
}

// A store whose header is damaged still holds the bytes: the destruction says they stay, and they go once it opens.
void TestAttachmentKeeping::destroyFromAStoreThatCannotOpen()
{
    Keeping k;
    const QByteArray bytes = "ЕГН 8001010000 на Иван Петров";
    const qint64 id = k.add(QStringLiteral("a.txt"), bytes);
    const QString key = k.files().attachment(id)->sha256;
    // The contents lie in a file of their own, whose path is derived from that of the company
    // file.
    QFile store(AttachmentStore::pathFor(k.path()));
    QVERIFY(store.open(QIODevice::ReadWrite));
    // Kept so that the same bytes can be put back later. Reading moves the position to 16, hence
    // the seek to 0: without it the damage would land after the header.
    const QByteArray header = store.read(16);
    QVERIFY(store.seek(0));
    store.write(QByteArray(16, 'x'));
    // Closing flushes the damaged bytes to the disk before the service opens the store.
    store.close();

    // The error does not mean that nothing happened: the record is already marked as destroyed,
    // and only the removal of the content failed.
    const QString error = k.files().destroy(id, QDate(2026, 1, 1)).error;
    QVERIFY2(error.startsWith(QStringLiteral("„a.txt“ е отбелязан като унищожен, но съдържанието му не може да бъде "
                                             "изтрито от хранилището: хранилището не може да бъде отворено (")),
             qPrintable(error));
    QVERIFY(k.files().attachment(id)->destroyedAt.isValid());
    QVERIFY(k.files().removeLeftovers().error.startsWith(
        QStringLiteral("Съдържанието на унищожените файлове не може да бъде изтрито от хранилището: хранилището не може "
                       "да бъде отворено (")));

    // ReadWrite starts at position 0 and keeps the rest of the file; WriteOnly alone would
    // truncate it and lose the contents.
    QVERIFY(store.open(QIODevice::ReadWrite));
    store.write(header);
    store.close();
    // Here the id of the answer carries the number of contents removed, not the id of a record.
    QCOMPARE(k.files().removeLeftovers().id, 1);
    QVERIFY(!AttachmentStore(*k.db).has(key));
    QVERIFY(store.open(QIODevice::ReadOnly));
    // Searches the raw file as well, because bytes the store no longer lists could still lie in
    // its free space.
    QVERIFY(!store.readAll().contains(bytes));
}

// Equal bytes give both records one key. The content must stay while either record is live and go
// with the last of them.
void TestAttachmentKeeping::destroyShared()
{
    Keeping k;
    const qint64 one = k.add(QStringLiteral("a.txt"), "same bytes");
    const qint64 two = k.add(QStringLiteral("b.txt"), "same bytes");
    const QString key = k.files().attachment(one)->sha256;
    QVERIFY(k.files().destroy(one, QDate(2026, 1, 1)).ok());
    QVERIFY(AttachmentStore(*k.db).has(key));
    // The content of a live record is no leftover.
    QVERIFY(k.files().leftoverContents().isEmpty());
    QCOMPARE(k.files().removeLeftovers().id, 0);
    QCOMPARE(*k.files().content(two), QByteArray("same bytes"));
    QVERIFY(k.files().destroy(two, QDate(2026, 1, 1)).ok());
    QVERIFY(!AttachmentStore(*k.db).has(key));
}

// The step "marked" comes inside the transaction and "recorded" after its commit; both come before
// the content is removed from the store.
void TestAttachmentKeeping::destroyInterrupted_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("destroyed");
    QTest::newRow("before the commit") << QStringLiteral("marked") << false;
    QTest::newRow("after the commit") << QStringLiteral("recorded") << true;
}

// Whole or absent: live with its content, or destroyed with its audit record; a content left behind goes at the
// next start.
void TestAttachmentKeeping::destroyInterrupted()
{
    QFETCH(QString, step);
    QFETCH(bool, destroyed);
    Keeping k;
    const qint64 id = k.add(QStringLiteral("бележка.txt"), "note");
    const QString key = k.files().attachment(id)->sha256;
    {
        // The inner block ends the guard before the checks, so the removal of leftovers below runs
        // without the hook.
        const StopAfter stop(step);
        QVERIFY_THROWS_EXCEPTION(Interrupted, k.files().destroy(id, QDate(2026, 1, 1)));
    }
    QCOMPARE(k.files().attachment(id)->destroyedAt.isValid(), destroyed);
    QCOMPARE(k.count("SELECT COUNT(*) FROM audit_log WHERE action LIKE 'Унищожен прикачен файл%'"), destroyed ? 1 : 0);
    // The content is there in both cases, since it is removed only after the commit. Removing it
    // earlier could leave a live record without its content after a rollback.
    QVERIFY(AttachmentStore(*k.db).has(key));
    QCOMPARE(k.files().missingContent(), 0);
    // A leftover is a content with no live record, named by its key: after the commit this one is,
    // after the rollback it is not.
    QCOMPARE(k.files().leftoverContents(), destroyed ? QStringList{key} : QStringList());

    QCOMPARE(k.files().removeLeftovers().id, destroyed ? 1 : 0);
    // The cleaning takes the content of the destroyed record and must not touch that of the live
    // one.
    QCOMPARE(AttachmentStore(*k.db).has(key), !destroyed);
    QVERIFY(k.files().leftoverContents().isEmpty());
    if (!destroyed)
        QCOMPARE(*k.files().content(id), QByteArray("note"));
}

// A file stored whose record was not committed leaves no record and no audit; its content is taken again later.
void TestAttachmentKeeping::addInterrupted()
{
    Keeping k;
    {
        // At the step "stored" the content is already in the store, but the transaction that makes
        // the record is not committed.
        const StopAfter stop(QStringLiteral("stored"));
        QVERIFY_THROWS_EXCEPTION(Interrupted, k.files().add(QStringLiteral("a.txt"), "bytes", {}, 0, 0, {}));
    }
    QCOMPARE(k.count("SELECT COUNT(*) FROM attachments"), 0);
    QCOMPARE(k.count("SELECT COUNT(*) FROM audit_log WHERE action LIKE 'Прикачен файл%'"), 0);
    // A content without a record is not counted as missing; that would be a record without its
    // content.
    QCOMPARE(k.files().missingContent(), 0);
    // The same bytes are added again after the interruption, and the new record must be able to
    // read them.
    const qint64 id = k.add(QStringLiteral("a.txt"), "bytes");
    QCOMPARE(*k.files().content(id), QByteArray("bytes"));
}

// Two companies' files of one id and name, viewed in one run, get copies of their own; an erasure's removal of a
// file's copies reaches every company's folder of the run, and leaves other files' copies.
void TestAttachmentKeeping::viewedCopiesByCompany()
{
    Keeping first;
    Keeping second;
    const QString name = QStringLiteral("фактура.pdf");
    // Each company numbers its files from 1, so both get the same id and name, and only the
    // company's path can keep the two copies apart.
    QCOMPARE(first.add(name, "%PDF-1.4 първа"), 1);
    QCOMPARE(second.add(name, "%PDF-1.4 втора"), 1);
    QCOMPARE(second.add(QStringLiteral("друга.pdf"), "%PDF-1.4 друга"), 2);
    const QString firstCopy = AttachmentService::viewedCopyPath(first.path(), 1, name);
    const QString secondCopy = AttachmentService::viewedCopyPath(second.path(), 1, name);
    const QString otherCopy = AttachmentService::viewedCopyPath(second.path(), 2, QStringLiteral("друга.pdf"));
    QVERIFY(!firstCopy.isEmpty());
    QVERIFY2(firstCopy != secondCopy, qPrintable(firstCopy));
    // The id stands before the name, which keeps apart files of one name within a company.
    QVERIFY(firstCopy.endsWith(QStringLiteral("/1-фактура.pdf")));
    // The same company named another way keeps its copy.
    QCOMPARE(AttachmentService::viewedCopyPath(first.dir.path() + QStringLiteral("/./") + QFileInfo(first.path()).fileName(),
                                               1, name),
             firstCopy);
    for (const auto &[path, bytes] : {std::pair{firstCopy, QByteArray("първа")}, {secondCopy, "втора"},
                                      {otherCopy, "друга"}}) {
        // The path is only worked out above, so its folder has to be made before writing; mkpath
        // also succeeds if the folder is already there.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(writeWholeFile(path, bytes));
    }
    QCOMPARE(bytesOf(firstCopy), QByteArray("първа"));

    // The call takes ids and names but no company, so the copies of file 1 go in both folders,
    // while the copy with id 2 matches nothing.
    AttachmentService::removeViewedCopies({{1, name}});
    QVERIFY(!QFile::exists(firstCopy));
    QVERIFY(!QFile::exists(secondCopy));
    QCOMPARE(bytesOf(otherCopy), QByteArray("друга"));
    // The removal above left this copy in place, so the test deletes it itself.
    QFile::remove(otherCopy);
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestAttachmentKeeping)

#include "tst_attachmentkeeping.moc"
