// Attached files over their life: details and links, keeping-period categories, the destruction of contents and
// the watched import folder.

#include "testsupport.h"

#include "core/access.h"
#include "core/doctypes.h"
#include "core/hostilebooks.h"
#include "services/attachments.h"
#include "services/attachmentstore.h"

#include <QDir>

#include <sys/stat.h>

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString User = QStringLiteral("Мария Иванова");

struct Keeping : TempCompany {
    qint64 doc = 0; // a purchase of 10 March 2025

    Keeping()
    {
        doc = db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, number, doc_date) "
                                      "VALUES ('ФП', 'buy', '0000042', '2025-03-10')"))
                  .lastInsertId()
                  .toLongLong();
    }
    AttachmentService files(const QString &user = User) const { return AttachmentService(*db, user); }
    qint64 count(const char *sql) const { return db->scalar(QString::fromUtf8(sql)).toLongLong(); }
    QString lastAction() const
    {
        return db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString();
    }
    qint64 add(const QString &name, const QByteArray &bytes, const QString &entity = {}, qint64 id = 0) const
    {
        const OpResult r = files().add(name, bytes, entity, id, 0, {});
        if (!r.ok())
            qWarning() << r.error;
        return r.id;
    }
    // An active accountant without the administration rights.
    QString accountant() const
    {
        const QString name = QStringLiteral("Стефка Счетоводител");
        db->exec(QStringLiteral("INSERT OR IGNORE INTO users (login, full_name, role) VALUES ('stefka', ?, "
                                "'accountant')"),
                 {name});
        return name;
    }
    void category(const QString &code, int years) const
    {
        const OpResult r = files().saveCategory({code, QStringLiteral("Първични документи"), years, {}}, true);
        QVERIFY2(r.ok(), qPrintable(r.error));
    }
};

struct Interrupted {};

// Stops the attachment operations after the named step, as a kill there would; the transaction still open is
// rolled back.
struct StopAfter {
    explicit StopAfter(const QString &step)
    {
        attachmentsteps::stepDone = [step](const char *done) {
            if (step == QLatin1String(done))
                throw Interrupted{};
        };
    }
    ~StopAfter() { attachmentsteps::stepDone = nullptr; }
    StopAfter(const StopAfter &) = delete;
    StopAfter &operator=(const StopAfter &) = delete;
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Appends the bytes and sets the file's modification time.
void writeAt(const QString &path, const QByteArray &bytes, const QDateTime &modified)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::Append));
    QCOMPARE(f.write(bytes), bytes.size());
    QVERIFY(f.flush());
    QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

enum class Entry { LinkToFile, LinkToFolder, Pipe };

// Why the watched folder's taken file cannot move: „Обработени“ cannot be made, or the file cannot leave the folder.
enum class Unmovable { FileInTheWay, ReadOnly, ReadOnlyWithProcessed };

} // namespace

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
    void watchFolder();
    void watchMoves();
    void watchLeavesInPlace_data();
    void watchLeavesInPlace();
    void watchRefusalNotReadAgain();
    void watchTakesCutText_data();
    void watchTakesCutText();
    void watchWaitsForStillFiles();
    void watchGrowingAfterTaken();
    void watchGrownOnlyWhileInTheInbox_data();
    void watchGrownOnlyWhileInTheInbox();
    void watchTakenByAnotherWindow();
    void watchRemembersPerCompanyFile_data();
    void watchRemembersPerCompanyFile();
    void watchFileThatCannotMove_data();
    void watchFileThatCannotMove();
};

void TestAttachmentKeeping::linkAndUpdate()
{
    Keeping k;
    const qint64 id = k.add(QStringLiteral("scan.txt"), "scan");
    QCOMPARE(k.files().link(id, QStringLiteral("document"), k.doc).id, id);
    QCOMPARE(k.files().link(id, QStringLiteral("document"), k.doc).id, id);
    QCOMPARE(k.count("SELECT COUNT(*) FROM attachment_links"), 1);
    QCOMPARE(k.lastAction(), QStringLiteral("Файлът „scan.txt“ е прикачен към ФП 42"));
    QCOMPARE(k.files().link(id, QStringLiteral("Document"), k.doc).error,
             QStringLiteral("Изберете към какво да се прикачи файлът."));
    QCOMPARE(k.files().link(id, QStringLiteral("partner"), 999).error,
             QStringLiteral("Изберете към какво да се прикачи файлът."));
    QCOMPARE(k.files().link(999, QStringLiteral("document"), k.doc).error, QStringLiteral("Няма такъв прикачен файл."));

    const QDate from(2025, 12, 31);
    QCOMPARE(k.files().update(id, QStringLiteral("  фактура   за март "), {}, from).id, id);
    QCOMPARE(k.files().attachment(id)->note, QStringLiteral("фактура за март"));
    QCOMPARE(k.files().update(id, {}, QStringLiteral("НЯМА"), from).error,
             QStringLiteral("Няма такъв срок за съхранение."));
    QCOMPARE(k.files().update(id, {}, {}, QDate()).error, QStringLiteral("Въведете датата, от която тече срокът."));
    k.category(QStringLiteral("ПД-10"), 10);
    QVERIFY(k.files().update(id, {}, QStringLiteral("ПД-10"), from).ok());
    QCOMPARE(k.files().attachment(id)->keepUntil, QDate(2035, 12, 31));

    QCOMPARE(k.files().unlink(id, QStringLiteral("document"), k.doc).id, id);
    QCOMPARE(k.count("SELECT COUNT(*) FROM attachment_links"), 0);
}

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
    QTest::newRow("no name") << "C" << "   " << 5 << "Въведете наименование на вида документи.";
    QTest::newRow("zero years") << "C" << "x" << 0 << "Срокът е в години, от 1 до 200.";
    QTest::newRow("201 years") << "C" << "x" << 201 << "Срокът е в години, от 1 до 200.";
}

void TestAttachmentKeeping::categories()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(int, years);
    QFETCH(QString, error);
    Keeping k;
    const OpResult r = k.files().saveCategory({QStringLiteral("  ") + code + QStringLiteral(" "), name, years, {}}, true);
    QCOMPARE(r.error, error);
    QCOMPARE(k.count("SELECT COUNT(*) FROM retention_categories"), error.isEmpty() ? 1 : 0);
    if (error.isEmpty()) {
        QCOMPARE(k.files().categories().first().code, code);
        QCOMPARE(k.lastAction(), QStringLiteral("Срок за съхранение „%1“: %2 %3")
                                     .arg(name)
                                     .arg(years)
                                     .arg(years == 1 ? QStringLiteral("година") : QStringLiteral("години")));
    }
}

void TestAttachmentKeeping::categoryOrderAndChange()
{
    Keeping k;
    for (const char *code : {"C", "A", "B"})
        QVERIFY(k.files().saveCategory({QLatin1String(code), QStringLiteral("Вид"), 5, {}}, true).ok());
    QCOMPARE(k.db->scalar(QStringLiteral("SELECT group_concat(code || sort, ',') FROM retention_categories")).toString(),
             QStringLiteral("C10,A20,B30"));
    QCOMPARE(k.files().saveCategory({QStringLiteral("A"), QStringLiteral("Вид"), 5, {}}, true).error,
             QStringLiteral("Вече има срок с код A."));
    QCOMPARE(k.files().saveCategory({QStringLiteral("Z"), QStringLiteral("Вид"), 5, {}}, false).error,
             QStringLiteral("Няма такъв срок."));
    QVERIFY(k.files().saveCategory({QStringLiteral("A"), QStringLiteral("Ведомости"), 50, QStringLiteral(" чл. 12 ")},
                                   false)
                .ok());
    const QList<RetentionCategory> list = k.files().categories();
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(1).name, QStringLiteral("Ведомости"));
    QCOMPARE(list.at(1).years, 50);
    QCOMPARE(list.at(1).basis, QStringLiteral("чл. 12"));

    const QString stefka = k.accountant();
    QCOMPARE(k.files(stefka).saveCategory({QStringLiteral("D"), QStringLiteral("Вид"), 5, {}}, true).error,
             access::denied(*k.db, stefka, QStringLiteral("admin.settings")));
}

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
    QCOMPARE(k.files().destroy(kept, QDate(2035, 12, 31)).error,
             QStringLiteral("Срокът за съхранение на „фактура.txt“ изтича на 31.12.2035. Дотогава файлът не се "
                            "унищожава."));
    // Its document's month is still open: the file stays until the month is closed.
    QCOMPARE(k.files().destroy(kept, QDate(2036, 1, 1)).error,
             QStringLiteral("„фактура.txt“ е прикачен към документ от неприключения период 03.2025. Файлът се "
                            "унищожава след приключването на периода."));
    k.db->exec(QStringLiteral("INSERT INTO periods (year, month, status) VALUES (2025, 3, 'closed')"));
    const QString key = k.files().attachment(kept)->sha256;
    QCOMPARE(k.files().destroy(kept, QDate(2036, 1, 1)).id, kept);
    QCOMPARE(k.lastAction(), QStringLiteral("Унищожен прикачен файл „фактура.txt“ (7 байта, SHA-256 %1), срокът "
                                            "изтече на 31.12.2035")
                                 .arg(key));
    QVERIFY(!AttachmentStore(*k.db).has(key));
    QVERIFY(k.files().attachment(kept)->destroyedAt.isValid());
    QVERIFY(k.files().expired(QDate(2040, 1, 1)).isEmpty());
    QCOMPARE(k.files().destroy(kept, QDate(2036, 1, 1)).error, QStringLiteral("Файлът вече е унищожен."));
    QCOMPARE(k.files().update(kept, {}, {}, QDate(2025, 1, 1)).error, QStringLiteral("Унищожен файл не се променя."));

    // A file without a keeping period may go at once.
    QVERIFY(k.files().destroy(loose, QDate(2025, 3, 1)).ok());
    QVERIFY(k.lastAction().endsWith(QStringLiteral(", без срок за съхранение")));
    QCOMPARE(k.files().destroy(999, QDate(2025, 3, 1)).error, QStringLiteral("Няма такъв прикачен файл."));

    const qint64 other = k.add(QStringLiteral("друг.txt"), "other");
    const QString stefka = k.accountant();
    QCOMPARE(k.files(stefka).destroy(other, QDate(2036, 1, 1)).error,
             access::denied(*k.db, stefka, QStringLiteral("admin.settings")));
    QVERIFY(!k.db->scalar(QStringLiteral("SELECT destroyed_at IS NOT NULL FROM attachments WHERE id = ?"), {other})
                 .toBool());
}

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
    const auto document = [&](const QString &date) {
        return k.db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, number, doc_date) "
                                         "VALUES ('ФП', 'buy', '0000043', ?)"),
                          {date})
            .lastInsertId()
            .toLongLong();
    };
    const qint64 first = document(QStringLiteral("2016-03-01"));
    const qint64 later = document(QStringLiteral("2025-05-10"));
    k.db->exec(QStringLiteral("INSERT OR IGNORE INTO accounts (code, name, kind) VALUES ('602', 'Услуги', 'expense'), "
                              "('401', 'Доставчици', 'passive')"));
    const qint64 line = k.db->exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, "
                                                  "amount_cents) VALUES (?, 1, '602', '401', 50000)"),
                                   {later})
                            .lastInsertId()
                            .toLongLong();
    for (const char *month : {"2016-03", "2025-05"})
        k.db->exec(QStringLiteral("INSERT INTO periods (year, month, status) VALUES (?, ?, 'closed')"),
                   {QString::fromLatin1(month).left(4).toInt(), QString::fromLatin1(month).mid(5).toInt()});
    const QString name = QStringLiteral("Договор наем.pdf");
    const qint64 id = k.add(name, "contract", QStringLiteral("document"), first);
    QVERIFY(k.files().update(id, {}, QStringLiteral("ПД-10"), k.files().attachment(id)->keepFrom).ok());
    QCOMPARE(k.files().attachment(id)->keepUntil, QDate(2026, 12, 31));

    QVERIFY(k.files().link(id, entity, entity == QLatin1String("entry") ? line : later).ok());
    QCOMPARE(k.files().attachment(id)->keepFrom, QDate(2025, 12, 31));
    QCOMPARE(k.files().attachment(id)->keepUntil, QDate(2035, 12, 31));
    // The form saved as shown keeps the day the file holds; an earlier day than the link's is refused.
    QVERIFY(k.files().update(id, QStringLiteral("Анекс"), QStringLiteral("ПД-10"), QDate(2025, 12, 31)).ok());
    QCOMPARE(k.db->scalar(QStringLiteral("SELECT keep_from FROM attachments WHERE id = ?"), {id}).toString(),
             QStringLiteral("2016-12-31"));
    QCOMPARE(k.files().update(id, {}, QStringLiteral("ПД-10"), QDate(2016, 12, 31)).error,
             QStringLiteral("Файлът е свързан с документ от 2025 г.: срокът тече най-рано от 31.12.2025."));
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
    QFile store(AttachmentStore::pathFor(k.path()));
    QVERIFY(store.open(QIODevice::ReadWrite));
    const QByteArray header = store.read(16);
    QVERIFY(store.seek(0));
    store.write(QByteArray(16, 'x'));
    store.close();

    const QString error = k.files().destroy(id, QDate(2026, 1, 1)).error;
    QVERIFY2(error.startsWith(QStringLiteral("„a.txt“ е отбелязан като унищожен, но съдържанието му не може да бъде "
                                             "изтрито от хранилището: хранилището не може да бъде отворено (")),
             qPrintable(error));
    QVERIFY(k.files().attachment(id)->destroyedAt.isValid());
    QVERIFY(k.files().removeLeftovers().error.startsWith(
        QStringLiteral("Съдържанието на унищожените файлове не може да бъде изтрито от хранилището: хранилището не може "
                       "да бъде отворено (")));

    QVERIFY(store.open(QIODevice::ReadWrite));
    store.write(header);
    store.close();
    QCOMPARE(k.files().removeLeftovers().id, 1);
    QVERIFY(!AttachmentStore(*k.db).has(key));
    QVERIFY(store.open(QIODevice::ReadOnly));
    QVERIFY(!store.readAll().contains(bytes));
}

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
        const StopAfter stop(step);
        QVERIFY_THROWS_EXCEPTION(Interrupted, k.files().destroy(id, QDate(2026, 1, 1)));
    }
    QCOMPARE(k.files().attachment(id)->destroyedAt.isValid(), destroyed);
    QCOMPARE(k.count("SELECT COUNT(*) FROM audit_log WHERE action LIKE 'Унищожен прикачен файл%'"), destroyed ? 1 : 0);
    QVERIFY(AttachmentStore(*k.db).has(key));
    QCOMPARE(k.files().missingContent(), 0);
    QCOMPARE(k.files().leftoverContents(), destroyed ? QStringList{key} : QStringList());

    QCOMPARE(k.files().removeLeftovers().id, destroyed ? 1 : 0);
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
        const StopAfter stop(QStringLiteral("stored"));
        QVERIFY_THROWS_EXCEPTION(Interrupted, k.files().add(QStringLiteral("a.txt"), "bytes", {}, 0, 0, {}));
    }
    QCOMPARE(k.count("SELECT COUNT(*) FROM attachments"), 0);
    QCOMPARE(k.count("SELECT COUNT(*) FROM audit_log WHERE action LIKE 'Прикачен файл%'"), 0);
    QCOMPARE(k.files().missingContent(), 0);
    const qint64 id = k.add(QStringLiteral("a.txt"), "bytes");
    QCOMPARE(*k.files().content(id), QByteArray("bytes"));
}

void TestAttachmentKeeping::watchFolder()
{
    Keeping k;
    QTemporaryDir watched;
    QCOMPARE(k.files().scanWatchFolder().error, QStringLiteral("Не е зададена наблюдавана папка."));
    const QString missing = watched.filePath(QStringLiteral("няма"));
    QCOMPARE(k.files().setWatchFolder(missing).error, QStringLiteral("Папката „%1“ не съществува.").arg(missing));
    QCOMPARE(k.files().watchFolder(), QString());
    QVERIFY(k.files().setWatchFolder(QStringLiteral("  ") + watched.path() + QStringLiteral(" ")).ok());
    QCOMPARE(k.files().watchFolder(), watched.path());
    QCOMPARE(k.lastAction(), QStringLiteral("Наблюдавана папка: %1").arg(QDir::toNativeSeparators(watched.path())));

    // Oldest first: of two files with one content the older one enters and the other is named with it; an empty
    // file, a dot file and a file over 50 MB stay.
    const QDateTime t0 = QDateTime::currentDateTime().addDays(-1);
    const auto put = [&](const QString &name, const QByteArray &bytes, int minutes) {
        writeFile(watched.filePath(name), bytes);
        QFile f(watched.filePath(name));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(t0.addSecs(minutes * 60), QFileDevice::FileModificationTime));
    };
    put(QStringLiteral("нов.txt"), "same", 2);
    put(QStringLiteral("стар.txt"), "same", 1);
    put(QStringLiteral("празен.txt"), {}, 3);
    put(QStringLiteral(".скрит"), "hidden", 4);
    put(QStringLiteral("голям.bin"), QByteArray(52'428'801, 'x'), 5);
    const AttachmentService::FolderScan r = k.files(access::System).scanWatchFolder();
    QCOMPARE(r.error, QString());
    QCOMPARE(r.taken, 1);
    QCOMPARE(r.reasons, QStringList{QStringLiteral("„голям.bin“ е по-голям от 50 MB")});
    QCOMPARE(r.same, QStringList{QStringLiteral("„нов.txt“ е същият като вече прикачения „стар.txt“ и не е прикачен отново")});
    const QList<Attachment> inbox = k.files().list(QStringLiteral("inbox"), 0);
    QCOMPARE(inbox.size(), 1);
    QCOMPARE(inbox.first().fileName, QStringLiteral("стар.txt"));
    QCOMPARE(inbox.first().addedBy, access::System);
    QCOMPARE(inbox.first().source, QStringLiteral("наблюдавана папка"));
    QCOMPARE(QDir(watched.filePath(QStringLiteral("Обработени"))).entryList(QDir::Files),
             QStringList({QStringLiteral("нов.txt"), QStringLiteral("стар.txt")}));
    for (const char *stays : {"празен.txt", ".скрит", "голям.bin"})
        QVERIFY(QFile::exists(watched.filePath(QString::fromUtf8(stays))));

    // Only the large file is left: its reason was given, and nothing is taken twice.
    const AttachmentService::FolderScan again = k.files().scanWatchFolder();
    QCOMPARE(again.taken, 0);
    QCOMPARE(again.reasons, QStringList());
    QCOMPARE(again.same, QStringList());
    QCOMPARE(k.count("SELECT COUNT(*) FROM attachments"), 1);

    QVERIFY(k.files().setWatchFolder({}).ok());
    QCOMPARE(k.lastAction(), QStringLiteral("Наблюдаваната папка е изключена"));
    QCOMPARE(k.files().watchFolder(), QString());
    const QString stefka = k.accountant();
    QCOMPARE(k.files(stefka).setWatchFolder(watched.path()).error,
             access::denied(*k.db, stefka, QStringLiteral("admin.settings")));
}

// A name taken in the processed folder, with the number 2 taken too, moves as "name (3).suffix".
void TestAttachmentKeeping::watchMoves()
{
    Keeping k;
    QTemporaryDir watched;
    QVERIFY(QDir(watched.path()).mkdir(QStringLiteral("Обработени")));
    writeFile(watched.filePath(QStringLiteral("Обработени/отчет.csv")), "old");
    writeFile(watched.filePath(QStringLiteral("Обработени/отчет (2).csv")), "older");
    writeAt(watched.filePath(QStringLiteral("отчет.csv")), "new", QDateTime::currentDateTime().addSecs(-3600));
    QVERIFY(k.files().setWatchFolder(watched.path()).ok());
    QCOMPARE(k.files().scanWatchFolder().taken, 1);
    QCOMPARE(bytesOf(watched.filePath(QStringLiteral("Обработени/отчет (3).csv"))), QByteArray("new"));
    QVERIFY(!QFile::exists(watched.filePath(QStringLiteral("отчет.csv"))));
    // The processed folder is never read again.
    QCOMPARE(k.files().scanWatchFolder().taken, 0);
}

void TestAttachmentKeeping::watchLeavesInPlace_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    const QString link = QStringLiteral("„%1“ е връзка към друго място и остава в папката");
    QTest::newRow("link to a private file outside") << int(Entry::LinkToFile) << "passwd" << link;
    QTest::newRow("link to a folder outside") << int(Entry::LinkToFolder) << "etc" << link;
    QTest::newRow("named pipe") << int(Entry::Pipe) << "pipe"
                                << QStringLiteral("„%1“ не е обикновен файл и остава в папката");
    QTest::newRow("control characters in the reason") << int(Entry::LinkToFile) << QStringLiteral("a\nb\u202E")
                                                       << link;
}

// What is not a regular file of the folder itself stays where it is, and its reason is given beside the file the
// same scan takes, once: the next scan names it no more.
void TestAttachmentKeeping::watchLeavesInPlace()
{
    QFETCH(int, entry);
    QFETCH(QString, name);
    QFETCH(QString, reason);
    Keeping k;
    QTemporaryDir watched;
    QTemporaryDir outside;
    const QString secret = outside.filePath(QStringLiteral("secret"));
    writeFile(secret, "password");
    QVERIFY(QFile::setPermissions(secret, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QString path = watched.filePath(name);
    switch (Entry(entry)) {
    case Entry::LinkToFile:
        QVERIFY(QFile::link(secret, path));
        break;
    case Entry::LinkToFolder:
        QVERIFY(QFile::link(outside.path(), path));
        break;
    case Entry::Pipe:
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    }
    writeAt(watched.filePath(QStringLiteral("бележка.txt")), "note", QDateTime::currentDateTime().addSecs(-60));
    QVERIFY(k.files().setWatchFolder(watched.path()).ok());
    const QString shown = QString(name).replace(QLatin1Char('\n'), QLatin1Char('_')).replace(QChar(0x202E), QLatin1Char('_'));
    const AttachmentService::FolderScan r = k.files(access::System).scanWatchFolder();
    QCOMPARE(r.error, QString());
    QCOMPARE(r.taken, 1);
    QCOMPARE(r.reasons, QStringList{reason.arg(shown)});
    QCOMPARE(k.files().list(QStringLiteral("inbox"), 0).first().fileName, QStringLiteral("бележка.txt"));
    QVERIFY(QFileInfo(path).exists() || QFileInfo(path).isSymLink());
    QVERIFY(!QFileInfo::exists(watched.filePath(QStringLiteral("Обработени/") + name)));
    QCOMPARE(bytesOf(secret), QByteArray("password"));

    const AttachmentService::FolderScan again = k.files(access::System).scanWatchFolder();
    QCOMPARE(again.taken, 0);
    QCOMPARE(again.reasons, QStringList());
    QCOMPARE(again.same, QStringList());
    QCOMPARE(k.count("SELECT COUNT(*) FROM attachments"), 1);
}

// A file whose refusal stands is not read again while its size and time stay; once it changes it is.
void TestAttachmentKeeping::watchRefusalNotReadAgain()
{
    Keeping k;
    QTemporaryDir watched;
    QVERIFY(k.files().setWatchFolder(watched.path()).ok());
    // The store beside the company file cannot be written: a folder stands in its place.
    QVERIFY(QDir().mkpath(AttachmentStore::pathFor(k.path())));
    const QString file = watched.filePath(QStringLiteral("отчет.txt"));
    const QDateTime minuteAgo = QDateTime::currentDateTime().addSecs(-60);
    writeAt(file, "report", minuteAgo);
    int reads = 0;
    attachmentsteps::stepDone = [&](const char *step) { reads += QByteArray(step) == "read" ? 1 : 0; };
    const AttachmentService::FolderScan first = k.files(access::System).scanWatchFolder();
    QCOMPARE(first.taken, 0);
    QCOMPARE(first.reasons.size(), 1);
    QVERIFY2(first.reasons.first().startsWith(QStringLiteral("Хранилището за прикачени файлове не може да бъде "
                                                             "отворено")),
             qPrintable(first.reasons.first()));
    QCOMPARE(reads, 1);
    const AttachmentService::FolderScan second = k.files(access::System).scanWatchFolder();
    QCOMPARE(second.reasons, QStringList());
    QCOMPARE(reads, 1);

    QVERIFY(QDir(AttachmentStore::pathFor(k.path())).removeRecursively());
    writeAt(file, " more", minuteAgo.addSecs(1));
    const AttachmentService::FolderScan changed = k.files(access::System).scanWatchFolder();
    attachmentsteps::stepDone = nullptr;
    QCOMPARE(reads, 2);
    QCOMPARE(changed.taken, 1);
    QCOMPARE(changed.reasons, QStringList());
}

void TestAttachmentKeeping::watchTakesCutText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("one string named by 16,000 cells") << "bomb.xlsx" << hostile::sharedStringBook();
    QTest::newRow("5,000,000 empty cells") << "cells.xlsx" << hostile::emptyCellsBook();
    // 4 MB of text: past the bound of the search text.
    QTest::newRow("a CSV of 4,000,000 characters") << "голям.csv"
                                                   << QByteArray("1;2;3;4;5;6;7;8;9;\n").repeated(210'527);
}

// A file whose text passes the bound of the search text is taken with its text cut, as attaching by hand does,
// and the record says so.
void TestAttachmentKeeping::watchTakesCutText()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    Keeping k;
    QTemporaryDir watched;
    QVERIFY(k.files().setWatchFolder(watched.path()).ok());
    writeAt(watched.filePath(name), bytes, QDateTime::currentDateTime().addSecs(-3600));
    const AttachmentService::FolderScan r = k.files(access::System).scanWatchFolder();
    QCOMPARE(r.reasons, QStringList());
    QCOMPARE(r.taken, 1);
    const Attachment taken = k.files().list(QStringLiteral("inbox"), 0).first();
    QCOMPARE(taken.fileName, name);
    QCOMPARE(*k.files().content(taken.id), bytes);
    QCOMPARE(k.db->scalar(QStringLiteral("SELECT json_extract(details, '$.note') FROM audit_log ORDER BY id DESC "
                                         "LIMIT 1"))
                 .toString(),
             QStringLiteral("Текстът за търсене е само първите 2 097 152 знака на файла."));
    QVERIFY(QFileInfo::exists(watched.filePath(QStringLiteral("Обработени/") + name)));
}

// A file is taken once it has stood still for five seconds: by its modification time, or, when that time lies
// ahead of the clock, as the earlier scans saw it. The scans are given their clock.
void TestAttachmentKeeping::watchWaitsForStillFiles()
{
    Keeping k;
    QTemporaryDir watched;
    QVERIFY(k.files().setWatchFolder(watched.path()).ok());
    const QDateTime t = QDateTime::currentDateTime().addDays(-1);
    const QString growing = watched.filePath(QStringLiteral("скан.pdf"));
    const QStringList waits{QStringLiteral("„скан.pdf“ още се записва и ще бъде взет, когато спре да се променя")};
    const auto scan = [&](int seconds) { return k.files(access::System).scanWatchFolder(t.addSecs(seconds)); };

    writeAt(growing, QByteArray(1024, 'x'), t);
    QCOMPARE(scan(1).waiting, waits);
    writeAt(growing, QByteArray(1024, 'y'), t.addSecs(2));
    QCOMPARE(scan(3).waiting, waits);
    QCOMPARE(scan(6).waiting, waits); // four seconds since its last write
    QCOMPARE(scan(7).taken, 1);
    QCOMPARE(k.files().list(QStringLiteral("inbox"), 0).first().size, 2048);

    // A time ahead of the clock, as a share with a fast clock gives: five seconds unchanged between scans.
    const QString ahead = watched.filePath(QStringLiteral("бъдеще.txt"));
    writeAt(ahead, "one", t.addSecs(3600));
    QCOMPARE(scan(10).waiting.size(), 1);
    writeAt(ahead, "two", t.addSecs(3600)); // grown, its time the same
    QCOMPARE(scan(14).waiting.size(), 1);
    QCOMPARE(scan(18).waiting.size(), 1);
    QCOMPARE(scan(19).taken, 1);
    QCOMPARE(*k.files().content(k.files().list(QStringLiteral("inbox"), 0).first().id), QByteArray("onetwo"));
}

// A file written with pauses longer than the stand-still time grows after it was taken: it stays in the folder
// until it has settled, and what it has grown to becomes the newest version of the record taken, not a second
// record, also when it comes again under the name once it has moved. One with other bytes is a document of its own.
void TestAttachmentKeeping::watchGrowingAfterTaken()
{
    Keeping k;
    QTemporaryDir watched;
    QVERIFY(k.files().setWatchFolder(watched.path()).ok());
    const QDateTime t = QDateTime::currentDateTime().addDays(-1);
    const auto scan = [&](int seconds) { return k.files(access::System).scanWatchFolder(t.addSecs(seconds)); };
    const QString path = watched.filePath(QStringLiteral("scan-7s.pdf"));
    const QByteArray page(100 * 1024, 'p');

    writeAt(path, page, t);
    QCOMPARE(scan(7).taken, 1);
    writeAt(path, page, t.addSecs(7));
    QCOMPARE(scan(14).versions, 1);
    writeAt(path, page, t.addSecs(14));
    // Seen while it is still being written, it waits; still, it is the taken record's version all the same.
    QCOMPARE(scan(16).waiting.size(), 1);
    AttachmentService::FolderScan third = scan(21);
    QCOMPARE(third.taken, 0);
    QCOMPARE(third.versions, 1);
    QCOMPARE(k.count("SELECT COUNT(*) FROM attachments"), 3);
    const QList<Attachment> inbox = k.files().list(QStringLiteral("inbox"), 0);
    QCOMPARE(inbox.size(), 1);
    QCOMPARE(inbox.first().size, 3 * page.size());
    QCOMPARE(inbox.first().version, 3);
    QCOMPARE(k.files().versions(inbox.first().id).size(), 3);
    QCOMPARE(k.lastAction(), QStringLiteral("Прикачен файл „scan-7s.pdf“ като версия 3 на „scan-7s.pdf“"));
    // Unchanged, it is not read again; settled, it leaves the folder.
    QCOMPARE(scan(21 + 300).versions, 0);
    QVERIFY(QFileInfo::exists(path));
    const qint64 settled = 14 + AttachmentService::SettleMs / 1000;
    QCOMPARE(scan(int(settled)).versions, 0);
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(bytesOf(watched.filePath(QStringLiteral("Обработени/scan-7s.pdf"))), page.repeated(3));

    // Written again whole under its name after it moved, its record still unattached in the inbox: its version 4.
    writeAt(path, page.repeated(4), t.addSecs(settled));
    const AttachmentService::FolderScan again = scan(int(settled) + 10);
    QCOMPARE(again.taken, 0);
    QCOMPARE(again.versions, 1);
    QCOMPARE(k.files().list(QStringLiteral("inbox"), 0).first().version, 4);
    // Other bytes under the same name: a record of its own.
    QVERIFY(QFile::remove(path));
    writeAt(path, "другият документ", t.addSecs(settled + 20));
    QCOMPARE(scan(int(settled) + 30).taken, 1);
    QCOMPARE(k.files().list(QStringLiteral("inbox"), 0).size(), 2);
}

void TestAttachmentKeeping::watchGrownOnlyWhileInTheInbox_data()
{
    QTest::addColumn<bool>("moved");   // the first day's file left for „Обработени“ before the second came
    QTest::addColumn<bool>("emptied"); // the bank's tool emptied the file and wrote it whole again, a scan between
    QTest::addColumn<bool>("other");   // the grown file is scanned by another program on the company file
    QTest::addColumn<int>("linked");   // its record attached to the day's statement: 0 never, 1 before the scan,
                                       // 2 while the scan reads the grown file
    QTest::addColumn<bool>("version"); // the grown file becomes the record's newer version
    QTest::newRow("moved and attached to the statement") << true << false << false << 1 << false;
    QTest::newRow("moved, still in the inbox") << true << false << false << 0 << true;
    QTest::newRow("attached while still in the folder") << false << false << false << 1 << false;
    QTest::newRow("attached while the grown file is read") << false << false << false << 2 << false;
    QTest::newRow("grown in the folder, still in the inbox") << false << false << false << 0 << true;
    QTest::newRow("seen empty, then written whole") << false << true << false << 0 << true;
    QTest::newRow("grown, scanned by another program") << false << false << true << 0 << true;
    QTest::newRow("grown, attached, scanned by another program") << false << false << true << 1 << false;
}

// A bank's tool writes its cumulative export „izvlechenie.csv“ into the folder: on 14.01.2026 1 200 bytes, taken;
// then 2 300 bytes whose first 1 200 are the earlier ones, grown in place or in the folder again on 15.01. While
// its record waits unattached in the inbox, the larger file is its version 2 (whichever program scans it, whatever
// the scans saw meanwhile); once the record is attached to the posted statement of 14.01, before the scan or while
// it reads the file, the larger file is a record of its own in the inbox and the statement keeps the file of its
// day as its only version.
void TestAttachmentKeeping::watchGrownOnlyWhileInTheInbox()
{
    QFETCH(bool, moved);
    QFETCH(bool, emptied);
    QFETCH(bool, other);
    QFETCH(int, linked);
    QFETCH(bool, version);
    Keeping k;
    QTemporaryDir watched;
    QVERIFY(k.files().setWatchFolder(watched.path()).ok());
    const qint64 statement =
        k.db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, number, doc_date, status) "
                                  "VALUES (?, 'bank', '0000014', '2026-01-14', 'posted')"),
                   {doctype::BankStatement})
            .lastInsertId()
            .toLongLong();
    const QDateTime day1(QDate(2026, 1, 14), QTime(9, 0));
    const auto scan = [&](const QDateTime &at) { return k.files(access::System).scanWatchFolder(at); };
    const QString path = watched.filePath(QStringLiteral("izvlechenie.csv"));
    const QByteArray first(1200, '1');
    const QByteArray added(1100, '2');

    writeAt(path, first, day1);
    QCOMPARE(scan(day1.addSecs(10)).taken, 1);
    const qint64 taken = k.files().list(QStringLiteral("inbox"), 0).first().id;
    if (linked == 1)
        QVERIFY(k.files().link(taken, QStringLiteral("document"), statement).ok());
    QDateTime grown = day1.addSecs(60);
    if (moved) {
        QVERIFY(scan(day1.addSecs(10 + AttachmentService::SettleMs / 1000)).ok());
        QVERIFY(!QFileInfo::exists(path));
        grown = QDateTime(QDate(2026, 1, 15), QTime(9, 0));
        writeAt(path, first + added, grown);
    } else if (emptied) {
        QVERIFY(QFile::resize(path, 0));
        QVERIFY(scan(day1.addSecs(40)).ok());
        writeAt(path, first + added, grown);
    } else {
        writeAt(path, added, grown);
    }
    QCOMPARE(QFileInfo(path).size(), 2300);
    // Another program: the same company file under another path, with scans of its own.
    QTemporaryDir elsewhere;
    std::unique_ptr<Database> otherDb;
    if (other) {
        const QString link = elsewhere.filePath(QStringLiteral("firma"));
        QVERIFY(QFile::link(k.dir.path(), link));
        otherDb = Database::open(link + QStringLiteral("/company.orx"));
    }
    if (linked == 2) {
        attachmentsteps::stepDone = [&](const char *step) {
            if (QByteArray(step) == "read" && std::exchange(linked, 0) == 2)
                QVERIFY(k.files().link(taken, QStringLiteral("document"), statement).ok());
        };
    }
    const AttachmentService::FolderScan second =
        other ? AttachmentService(*otherDb, access::System).scanWatchFolder(grown.addSecs(10)) : scan(grown.addSecs(10));
    attachmentsteps::stepDone = nullptr;
    QCOMPARE(linked == 2, false); // the hook ran
    QCOMPARE(second.error, QString());
    QCOMPARE(second.reasons, QStringList());
    QCOMPARE(second.same, QStringList());
    QCOMPARE(second.taken, version ? 0 : 1);
    QCOMPARE(second.versions, version ? 1 : 0);

    const std::optional<Attachment> kept = k.files().attachment(taken);
    QVERIFY(kept);
    QCOMPARE(kept->latest, !version);
    QCOMPARE(kept->size, 1200);
    QCOMPARE(k.count("SELECT COUNT(*) FROM attachments"), 2);
    const qint64 next = k.db->scalar(QStringLiteral("SELECT MAX(id) FROM attachments")).toLongLong();
    const std::optional<Attachment> grownRecord = k.files().attachment(next);
    QVERIFY(grownRecord);
    QCOMPARE(grownRecord->size, 2300);
    QCOMPARE(*k.files().content(next), first + added);
    QCOMPARE(grownRecord->version, version ? 2 : 1);
    QCOMPARE(grownRecord->versionOf, version ? taken : 0);
    QCOMPARE(grownRecord->links.size(), 0);
    QCOMPARE(k.files().versions(next).size(), version ? 2 : 1);
    QCOMPARE(k.lastAction(), version ? QStringLiteral("Прикачен файл „izvlechenie.csv“ като версия 2 на „izvlechenie.csv“")
                                     : QStringLiteral("Прикачен файл „izvlechenie.csv“"));
    if (!version) {
        QCOMPARE(k.files().versions(taken).size(), 1);
        const QList<Attachment> shown = k.files().list(QStringLiteral("document"), statement);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().id, taken);
        QCOMPARE(*k.files().content(taken), first);
    }
    // This program, scanning after the other one took the grown file, names it as the one attached.
    if (other) {
        const AttachmentService::FolderScan own = scan(grown.addSecs(20));
        QCOMPARE(own.taken + own.versions, 0);
        QCOMPARE(own.same.size(), 1);
    }
}

// Two windows on one company file scan the folder: the other one takes the PDF after this scan found its content
// not attached and before this scan's write. The content is attached once; this scan names it as the same and moves
// it on, as it would had the other window been first.
void TestAttachmentKeeping::watchTakenByAnotherWindow()
{
    Keeping k;
    QTemporaryDir watched;
    QVERIFY(k.files().setWatchFolder(watched.path()).ok());
    const QByteArray pdf("%PDF-1.4 фактура 0000000123");
    writeAt(watched.filePath(QStringLiteral("фактура.pdf")), pdf, QDateTime::currentDateTime().addSecs(-3600));
    const std::unique_ptr<Database> other = Database::open(k.path());
    bool taken = false;
    OpResult first;
    attachmentsteps::stepDone = [&](const char *step) {
        if (taken || QByteArray(step) != "read")
            return;
        taken = true;
        first = AttachmentService(*other, access::System)
                    .add(QStringLiteral("фактура.pdf"), pdf, {}, 0, 0, AttachmentService::WatchedSource);
    };
    const AttachmentService::FolderScan scan = k.files(access::System).scanWatchFolder();
    attachmentsteps::stepDone = nullptr;
    QVERIFY(taken);
    QVERIFY2(first.ok(), qPrintable(first.error));
    QCOMPARE(scan.error, QString());
    QCOMPARE(scan.taken, 0);
    QCOMPARE(scan.reasons, QStringList());
    const QString same = QStringLiteral("„фактура.pdf“ е същият като вече прикачения „фактура.pdf“ и не е прикачен отново");
    QCOMPARE(scan.same, QStringList{same});
    QCOMPARE(k.count("SELECT COUNT(*) FROM attachments"), 1);
    QCOMPARE(k.count("SELECT COUNT(*) FROM audit_log WHERE action LIKE 'Прикачен файл%'"), 1);
    QCOMPARE(bytesOf(watched.filePath(QStringLiteral("Обработени/фактура.pdf"))), pdf);

    // Asked directly, the folder's source is refused with the same words and writes nothing.
    const OpResult again = k.files(access::System)
                               .add(QStringLiteral("фактура.pdf"), pdf, {}, 0, 0, AttachmentService::WatchedSource);
    QCOMPARE(again.error, same);
    QCOMPARE(k.count("SELECT COUNT(*) FROM attachments"), 1);
}

void TestAttachmentKeeping::watchRemembersPerCompanyFile_data()
{
    QTest::addColumn<bool>("restored"); // else another company file watches the folder
    QTest::newRow("the company restored from its earlier backup") << true;
    QTest::newRow("another company file on the same folder") << false;
}

// A scan takes „ф-ра 123.pdf“ at 10:00:10 and leaves it in the folder until it settles. Then the company file is
// restored from the backup made before (or another company watches the folder), which holds no record of it: the
// scan of 10:10:10 takes it into that file's inbox before it moves, instead of moving it unrecorded.
void TestAttachmentKeeping::watchRemembersPerCompanyFile()
{
    QFETCH(bool, restored);
    Keeping k;
    QTemporaryDir watched;
    QVERIFY(k.files().setWatchFolder(watched.path()).ok());
    const QString backup = k.dir.filePath(QStringLiteral("backup.orx"));
    k.db->exec(QStringLiteral("VACUUM INTO ?"), {backup});
    const QDateTime t(QDate(2026, 11, 20), QTime(10, 0));
    const QString path = watched.filePath(QStringLiteral("ф-ра 123.pdf"));
    const QByteArray pdf("%PDF-1.4 фактура 123");
    writeAt(path, pdf, t);
    const AttachmentService::FolderScan first = k.files(access::System).scanWatchFolder(t.addSecs(10));
    QCOMPARE(first.taken, 1);
    QVERIFY(QFileInfo::exists(path));

    Keeping other;
    const Database *scanned = other.db.get();
    if (restored) {
        const QString company = k.path();
        k.db.reset();
        for (const QString &part : {company, company + QStringLiteral("-wal"), company + QStringLiteral("-shm")})
            QFile::remove(part);
        QVERIFY(QFile::copy(backup, company));
        k.db = Database::open(company);
        scanned = k.db.get();
    } else {
        QVERIFY(AttachmentService(*other.db, User).setWatchFolder(watched.path()).ok());
    }
    QCOMPARE(scanned->scalar(QStringLiteral("SELECT COUNT(*) FROM attachments")).toLongLong(), 0);
    const AttachmentService files(*scanned, access::System);
    const AttachmentService::FolderScan settled = files.scanWatchFolder(t.addSecs(10 + AttachmentService::SettleMs / 1000));
    QCOMPARE(settled.error, QString());
    QCOMPARE(settled.taken, 1);
    QCOMPARE(settled.same, QStringList());
    const QList<Attachment> inbox = files.list(QStringLiteral("inbox"), 0);
    QCOMPARE(inbox.size(), 1);
    QCOMPARE(inbox.first().fileName, QStringLiteral("ф-ра 123.pdf"));
    QCOMPARE(files.content(inbox.first().id), std::optional<QByteArray>(pdf));
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(bytesOf(watched.filePath(QStringLiteral("Обработени/ф-ра 123.pdf"))), pdf);
}

void TestAttachmentKeeping::watchFileThatCannotMove_data()
{
    QTest::addColumn<int>("unmovable");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("destroyed"); // the user destroys the record taken while the file waits
    QTest::newRow("a file named „Обработени“") << int(Unmovable::FileInTheWay) << "вече има файл с това име" << false;
    QTest::newRow("a read-only folder") << int(Unmovable::ReadOnly) << "няма права за запис в папката" << false;
    QTest::newRow("a read-only folder with „Обработени“")
        << int(Unmovable::ReadOnlyWithProcessed) << "няма права за запис в папката" << false;
    QTest::newRow("its record destroyed meanwhile")
        << int(Unmovable::FileInTheWay) << "вече има файл с това име" << true;
}

// A file taken that cannot move to „Обработени“ is named once with the reason, neither read nor named as a duplicate
// by the later scans, and moves once it can; a record of it the user destroyed meanwhile does not bring it back.
void TestAttachmentKeeping::watchFileThatCannotMove()
{
    QFETCH(int, unmovable);
    QFETCH(QString, reason);
    QFETCH(bool, destroyed);
    const bool readOnly = Unmovable(unmovable) != Unmovable::FileInTheWay;
    if (readOnly && ::geteuid() == 0)
        QSKIP("Root writes into a read-only folder.");
    Keeping k;
    QTemporaryDir watched;
    QVERIFY(k.files().setWatchFolder(watched.path()).ok());
    const QString path = watched.filePath(QStringLiteral("scan001.pdf"));
    const QString blocker = watched.filePath(QStringLiteral("Обработени"));
    writeAt(path, "%PDF-1.4 scan", QDateTime::currentDateTime().addSecs(-3600));
    const auto writable = [&](bool yes) {
        QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
        if (yes)
            mode |= QFileDevice::WriteOwner;
        QVERIFY(QFile::setPermissions(watched.path(), mode));
    };
    if (Unmovable(unmovable) == Unmovable::ReadOnlyWithProcessed)
        QVERIFY(QDir(watched.path()).mkdir(QStringLiteral("Обработени")));
    if (readOnly)
        writable(false);
    else
        writeFile(blocker, {}); // empty: the scan passes it by
    int reads = 0;
    attachmentsteps::stepDone = [&](const char *step) { reads += QByteArray(step) == "read" ? 1 : 0; };
    const auto scan = [&] { return k.files(access::System).scanWatchFolder(); };
    const AttachmentService::FolderScan first = scan();
    QCOMPARE(first.taken, 1);
    QCOMPARE(first.unmoved,
             QStringList{QStringLiteral("„scan001.pdf“ е във „Входящи“, но не може да бъде преместен в „Обработени“: ")
                         + reason});
    QCOMPARE(first.same, QStringList());
    if (destroyed) {
        const qint64 taken = k.count("SELECT MAX(id) FROM attachments");
        const OpResult gone = k.files().destroy(taken, QDate(2026, 11, 20));
        QVERIFY2(gone.ok(), qPrintable(gone.error));
    }
    for (int i = 0; i < 2; ++i) {
        const AttachmentService::FolderScan again = scan();
        QCOMPARE(again.taken, 0);
        QCOMPARE(again.unmoved, QStringList());
        QCOMPARE(again.same, QStringList());
        QCOMPARE(again.reasons, QStringList());
    }
    QCOMPARE(reads, 1);
    QVERIFY(QFileInfo::exists(path));

    if (readOnly)
        writable(true);
    else
        QVERIFY(QFile::remove(blocker));
    const AttachmentService::FolderScan moved = scan();
    attachmentsteps::stepDone = nullptr;
    QCOMPARE(moved.unmoved, QStringList());
    QCOMPARE(moved.same, QStringList());
    QCOMPARE(reads, 1);
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(bytesOf(watched.filePath(QStringLiteral("Обработени/scan001.pdf"))), QByteArray("%PDF-1.4 scan"));
    QCOMPARE(k.count("SELECT COUNT(*) FROM attachments"), 1);
    QCOMPARE(k.count("SELECT COUNT(*) FROM attachments WHERE destroyed_at IS NOT NULL"), destroyed ? 1 : 0);
}

QTEST_GUILESS_MAIN(TestAttachmentKeeping)

#include "tst_attachmentkeeping.moc"
