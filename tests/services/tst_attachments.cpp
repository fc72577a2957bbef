// Attached files: the store beside the company file, the records and links, adding files and versions, the search
// and the text taken from files for it.

#include "testsupport.h"

#include "services/attachments.h"
#include "services/attachmentstore.h"
#include "services/pdftext.h"

#include <QDir>

using namespace tuvel;
using namespace tuvel::test;

namespace {

// Passed to every service that files() builds, so addBy checks can compare the recorded user
// against this one value.
const QString User = QStringLiteral("Мария Иванова");

// files() and store() build a new object on each call over the same db. Whatever one call leaves
// behind must therefore be found again through the database or the side file, not through the
// memory of an earlier object.
struct Files : TempCompany {
    qint64 doc = 0;     // a draft purchase of 10 March 2025
    qint64 partner = 0;

    // The base is constructed before this body runs, so db can already be used. The leading zeros
    // of '0000042' matter: the label tests expect them to be dropped, giving "ФП 42".
    Files()
    {
        doc = db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, number, doc_date) "
                                      "VALUES ('ФП', 'buy', '0000042', '2025-03-10')"))
                  .lastInsertId()
                  .toLongLong();
        partner = db->exec(QStringLiteral("INSERT INTO partners (name) VALUES ('Родопи ООД')")).lastInsertId().toLongLong();
    }
    AttachmentService files() const { return AttachmentService(*db, User); }
    AttachmentStore store() const { return AttachmentStore(*db); }
    qint64 count(const char *sql) const { return db->scalar(QString::fromUtf8(sql)).toLongLong(); }
    // With an empty entity the file is linked to nothing; a non-zero replaces names the attachment
    // this file is a new version of. A refusal is only printed here and does not stop the test, so
    // a test that depends on the id has to check it.
    qint64 add(const QString &name, const QByteArray &bytes, const QString &entity = {}, qint64 id = 0,
               qint64 replaces = 0) const
    {
        const OpResult r = files().add(name, bytes, entity, id, replaces, {});
        if (!r.ok())
            qWarning() << r.error;
        return r.id;
    }
};

// Keeps the order of the list, so a comparison with the expected ids checks the order and the
// absence of extra rows as well as the members.
QStringList ids(const QList<Attachment> &list)
{
    QStringList out;
    for (const Attachment &a : list)
        out << QString::number(a.id);
    return out;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot of the same name, which then runs once for each row.
class TestAttachments : public QObject {
    Q_OBJECT

private slots:
    void storeBesideTheFile();
    void storeInMemory();
    void storeThatIsNoDatabase();
    void storeOfTheOlderFormat();
    void fileText_data();
    void fileText();
    void addRefusals_data();
    void addRefusals();
    void addLinksAndKeepsFrom();
    void sameBytesShareOneContent();
    void versions();
    void listAndSearch();
    void storeFailureWritesNoRecord();
};

void TestAttachments::storeBesideTheFile()
{
    Files f;
    const AttachmentStore s = f.store();
    const QString side = f.path() + QStringLiteral("-files");
    QCOMPARE(AttachmentStore::pathFor(f.path()), side);
    // Reading and removing create nothing.
    QVERIFY(!s.has(QStringLiteral("k")));
    // A missing key gives an empty result, not an error. The result must be tested before it is
    // dereferenced with a star, as the later checks do once the key is known to be there.
    QVERIFY(!s.get(QStringLiteral("k")));
    QVERIFY(s.search({QStringLiteral("a")}).isEmpty());
    // Removing a key that is not there counts as success, so a removal may be repeated.
    QVERIFY(s.remove(QStringLiteral("k")));
    QVERIFY(!s.exists());
    QVERIFY(!QFile::exists(side));
    QTemporaryDir out;
    const QString copy = out.filePath(QStringLiteral("копие.orx-files"));
    // A store that was never created has nothing to copy: the call succeeds and leaves no file at
    // the target.
    QVERIFY(s.copyTo(copy));
    QVERIFY(!QFile::exists(copy));

    // The digest is text in lower-case hexadecimal, the form in which records and store keys are
    // compared.
    QCOMPARE(AttachmentStore::sha256("abc"),
             QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    QVERIFY(s.put(QStringLiteral("k"), "first", QStringLiteral("abxcd")));
    QVERIFY(QFile::exists(side));
    // A second put of a key keeps the bytes and takes the new text; a null text is stored as the empty one.
    QVERIFY(s.put(QStringLiteral("k"), "second", QString()));
    // The bytes may stay because attachments are stored under the digest of their content, where
    // an equal key means equal bytes. The text can differ for the same bytes, so it is the part
    // that gets replaced.
    QCOMPARE(*s.get(QStringLiteral("k")), QByteArray("first"));
    QVERIFY(s.search({QStringLiteral("ab")}).isEmpty());
    QVERIFY(s.put(QStringLiteral("k"), "third", QStringLiteral("abxcd")));
    QVERIFY(s.put(QStringLiteral("m"), "other", QStringLiteral("abx ABC")));
    // Every term must occur in the text, each as a plain substring. "abxcd" holds both "ab" and
    // "cd"; "abx ABC" holds "ab" but no "cd", so only k is found.
    QCOMPARE(s.search({QStringLiteral("ab"), QStringLiteral("cd")}), QStringList{QStringLiteral("k")});
    // The store compares case as it stands: "ABC" under m does not answer to "abc", and k has "ab"
    // and "c" apart. Any folding of case is left to the caller.
    QCOMPARE(s.search({QStringLiteral("abc")}), QStringList());
    // No terms find nothing, rather than everything.
    QVERIFY(s.search({}).isEmpty());
    QVERIFY(s.copyTo(copy));
    QCOMPARE(AttachmentStore::verifyCopy(copy, {QStringLiteral("k"), QStringLiteral("m")}), QString());
    // An empty result means that each listed key is in the copy. Here k is present and x is not,
    // so the message counts 1.
    QCOMPARE(AttachmentStore::verifyCopy(copy, {QStringLiteral("k"), QStringLiteral("x")}),
             QStringLiteral("в копието на прикачените файлове липсват 1 файла"));
    QVERIFY(s.remove(QStringLiteral("k")));
    QVERIFY(!s.has(QStringLiteral("k")));
    QVERIFY(s.has(QStringLiteral("m")));
    // The copy into a folder that does not exist names the target.
    QString error;
    QVERIFY(!s.copyTo(out.filePath(QStringLiteral("няма/x")), &error));
    QCOMPARE(error, QStringLiteral("Хранилището за прикачени файлове не може да бъде копирано в %1.")
                        .arg(out.filePath(QStringLiteral("няма/x"))));
}

void TestAttachments::storeInMemory()
{
    const auto db = Database::openInMemory();
    const AttachmentStore one(*db);
    QVERIFY(!one.exists());
    QVERIFY(one.put(QStringLiteral("k"), "bytes", QStringLiteral("text")));
    const AttachmentStore two(*db);
    // A second store object over the same database finds what the first one put, so the contents
    // belong to the open database and not to the store object.
    QVERIFY(two.exists());
    QCOMPARE(*two.get(QStringLiteral("k")), QByteArray("bytes"));
    QCOMPARE(two.search({QStringLiteral("ex")}), QStringList{QStringLiteral("k")});
    // pathFor adds "-files" to the company's path. For a company in memory this must not turn into
    // a real file in the working folder.
    QVERIFY(!QFile::exists(QStringLiteral(":memory:-files")));
    // Another company in memory does not see them.
    const auto other = Database::openInMemory();
    QVERIFY(!AttachmentStore(*other).has(QStringLiteral("k")));
}

void TestAttachments::storeThatIsNoDatabase()
{
    Files f;
    QFile side(AttachmentStore::pathFor(f.path()));
    QVERIFY(side.open(QIODevice::WriteOnly));
    // SQLite recognises a database by its header, which a run of 'x' does not have, so opening the
    // side file as a store fails. The file is closed first so that the bytes are on disk before
    // the store reads them.
    side.write(QByteArray(4096, 'x'));
    side.close();
    QString error;
    QVERIFY(!f.store().put(QStringLiteral("k"), "b", {}, &error));
    QVERIFY2(error.startsWith(QStringLiteral("Хранилището за прикачени файлове не може да бъде отворено: ")),
             qPrintable(error));
    QVERIFY(!f.store().get(QStringLiteral("k")));
    // Nothing can be removed from it either: its contents, if any, stay.
    QString removal;
    // This differs from a side file that does not exist, where remove succeeds: there it is
    // certain that the key is gone, here it cannot be known.
    QVERIFY(!f.store().remove(QStringLiteral("k"), &removal));
    QVERIFY2(removal.startsWith(QStringLiteral("хранилището не може да бъде отворено (")), qPrintable(removal));
    // The refusal of the store is the refusal of the attachment, and no record is written.
    const OpResult r = f.files().add(QStringLiteral("a.txt"), "a", {}, 0, 0, {});
    QCOMPARE(r.error, error);
    QCOMPARE(f.count("SELECT COUNT(*) FROM attachments"), 0);
}

// A side file that keeps the texts beside the bytes is brought forward at its first opening: every content stays,
// its text is found in the table of the texts, and a search no longer reads the bytes.
void TestAttachments::storeOfTheOlderFormat()
{
    Files f;
    const QString side = AttachmentStore::pathFor(f.path());
    {
        // The inner block destroys the query and the connection object before removeDatabase is
        // called. Qt requires this order; otherwise it warns that the connection is still in use.
        QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        old.setDatabaseName(side);
        QVERIFY(old.open());
        QSqlQuery q(old);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE blobs (sha256 TEXT PRIMARY KEY, size INTEGER NOT NULL, data BLOB NOT "
                                      "NULL, text TEXT NOT NULL DEFAULT '') WITHOUT ROWID")));
        // One row has a text and the other an empty one, so both cases go through the change of
        // format.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO blobs VALUES ('k1', 5, x'6f6e652121', 'фактура 42'), "
                                      "('k2', 3, x'74776f', '')")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));

    const AttachmentStore s = f.store();
    // The search is the first call on the old file, so the change of format has to happen on a
    // reading call as well, not just on a put.
    QCOMPARE(s.search({QStringLiteral("фактура")}), QStringList{QStringLiteral("k1")});
    QCOMPARE(s.keys(), (QSet<QString>{QStringLiteral("k1"), QStringLiteral("k2")}));
    QCOMPARE(*s.get(QStringLiteral("k1")), QByteArray("one!!"));
    QCOMPARE(*s.get(QStringLiteral("k2")), QByteArray("two"));
    // A new text replaces the old one; removing takes the text with the bytes.
    QVERIFY(s.put(QStringLiteral("k2"), "ignored", QStringLiteral("договор")));
    QCOMPARE(s.search({QStringLiteral("договор")}), QStringList{QStringLiteral("k2")});
    QCOMPARE(*s.get(QStringLiteral("k2")), QByteArray("two"));
    QVERIFY(s.remove(QStringList{QStringLiteral("k1")}));
    QVERIFY(s.search({QStringLiteral("фактура")}).isEmpty());
    {
        QSqlDatabase now = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("now"));
        now.setDatabaseName(side);
        QVERIFY(now.open());
        QSqlQuery q(now);
        // The tables are read past the store, over a connection of their own. Of k1 and k2 only k2
        // is left, so there is one row of bytes and one of text; the version is 1, where the old
        // file had SQLite's default of 0.
        QVERIFY(q.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM blobs), (SELECT COUNT(*) FROM texts), "
                                      "(SELECT user_version FROM pragma_user_version)")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toInt(), 1);
        QCOMPARE(q.value(2).toInt(), 1);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("now"));
}

void TestAttachments::fileText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // The extension is matched without regard to case. Each tag separates words, a non-breaking
    // space becomes a plain one and runs of spaces shrink to one, so "</p><p>" leaves a single
    // space between B and C.
    QTest::newRow("html entities") << "a.HTML" << QByteArray("<p>A&amp;B</p><p>C&nbsp;D</p>") << "A&B C D";
    QTest::newRow("escaped entity, numeric reference")
        << "a.xml" << QByteArray("<a>&amp;lt; &#233;</a>") << "< &#233;";
    // A ">" with no "<" before it is text, and so is a "<" with no ">" after it; only "<b>" and
    // "</b>" are dropped.
    QTest::newRow("lone <") << "a.htm" << QByteArray("a > b <b>z</b> w < end") << "a > b z w < end";
    // A tag runs from a "<" to the next ">", whatever lies between them. Here "< y <b>" goes as
    // one tag, and "x z" is left.
    QTest::newRow("text between < and >") << "a.htm" << QByteArray("x < y <b>z") << "x z";
    // Two million "<" without a ">" stay as they are.
    QTest::newRow("many unclosed <") << "a.xml" << QByteArray(2'000'000, '<') + "a"
                                     << QString(2'000'000, QLatin1Char('<')) + QLatin1Char('a');
    // These bytes are not valid UTF-8, so they have to be read in the Cyrillic code page. The line
    // break becomes a single space.
    QTest::newRow("csv in windows-1251") << "a.csv" << QByteArray("\xcf\xf0\xee\xe4\xe0\xe6\xe1\xe0;1\r\n\xc0;2")
                                         << QStringLiteral("Продажба;1 А;2");
    QTest::newRow("name without a dot") << "LOG" << QByteArray("  one\n\ttwo ") << "one two";
    QTest::newRow("json whole") << "a.json" << QByteArray("{\"k\": [1,\n 2]}") << "{\"k\": [1, 2]}";
    // The bytes of a PDF are never taken as plain text, so one without readable pages gives an
    // empty text and not its raw header.
    QTest::newRow("pdf by its extension, nothing to read") << "Report.PDF" << QByteArray("%PDF-1.4 text") << "";
    QTest::newRow("last extension") << "archive.tar.gz" << QByteArray("tar text") << "";
    QTest::newRow("ends in a dot") << "name.txt." << QByteArray("text") << "";
}

void TestAttachments::fileText()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // The namespace is needed: inside the class a bare fileText would name this slot and not the
    // function being tested.
    QCOMPARE(tuvel::fileText(name, bytes), text);
}

void TestAttachments::addRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("entity");
    // The table is filled before the test creates its company, so no real document id is known
    // here. The flag tells the test to ask for one that does not exist.
    QTest::addColumn<bool>("missingRow");
    QTest::addColumn<QString>("error");
    const QString noTarget = QStringLiteral("Няма такъв запис, към който да се прикачи файлът.");
    // Once the folders are dropped, only three spaces are left of the name. The size is valid, so
    // the name alone is the reason for the refusal.
    QTest::newRow("spaces only") << "/tmp/папка/   " << qint64(3) << "" << false << "Файлът няма име.";
    QTest::newRow("empty") << "празен.txt" << qint64(0) << "" << false << "Файлът „празен.txt“ е празен.";
    // One byte over 50 × 1024 × 1024 = 52,428,800. The path has backslashes, and the message shows
    // that its folders are dropped too.
    QTest::newRow("over 50 MB") << "C:\\Docs\\голям.bin" << qint64(52'428'801) << "" << false
                                << "Файлът „голям.bin“ е по-голям от 50 MB.";
    QTest::newRow("kind with a capital") << "a.txt" << qint64(3) << "Document" << false << noTarget;
    QTest::newRow("unknown kind") << "a.txt" << qint64(3) << "invoice" << false << noTarget;
    QTest::newRow("no such document") << "a.txt" << qint64(3) << "document" << true << noTarget;
}

void TestAttachments::addRefusals()
{
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(QString, entity);
    QFETCH(bool, missingRow);
    QFETCH(QString, error);
    Files f;
    const QString before = snapshot(*f.db);
    // The company has a single document, so its id plus 100 belongs to no row. In the other rows
    // the document exists, and the refusal comes from the name, the size or the kind.
    const OpResult r = f.files().add(name, QByteArray(size, 'x'), entity, missingRow ? f.doc + 100 : f.doc, 0, {});
    QCOMPARE(r.error, error);
    QCOMPARE(snapshot(*f.db), before);
    // The checks come before anything is stored: a refused file does not even create the side
    // file.
    QVERIFY(!f.store().exists());
}

void TestAttachments::addLinksAndKeepsFrom()
{
    Files f;
    // Exactly 50 MB is taken; the folders of a path are dropped.
    const qint64 big = f.add(QStringLiteral("/home/мария/сканирани/договор.pdf"), QByteArray(52'428'800, 'p'),
                             QStringLiteral("document"), f.doc);
    QVERIFY(big > 0);
    const Attachment a = *f.files().attachment(big);
    QCOMPARE(a.fileName, QStringLiteral("договор.pdf"));
    QCOMPARE(a.size, qint64(52'428'800));
    QCOMPARE(a.sha256, AttachmentStore::sha256(QByteArray(52'428'800, 'p')));
    QCOMPARE(a.addedBy, User);
    QCOMPARE(a.source, QString());
    // The keeping period counts from the end of the document's year; without a category there is no end.
    QCOMPARE(a.keepFrom, QDate(2025, 12, 31));
    QVERIFY(!a.keepUntil.isValid());
    QCOMPARE(a.links.size(), 1);
    // The label is the type code and the number without its leading zeros, so '0000042' is shown
    // as 42.
    QCOMPARE(a.links[0].label, QStringLiteral("ФП 42"));
    QCOMPARE(f.db->scalar(QStringLiteral("SELECT action FROM audit_log WHERE entity = 'attachment' AND entity_id = ?"),
                          {big})
                 .toString(),
             QStringLiteral("Прикачен файл „договор.pdf“ към ФП 42"));

    const qint64 card = f.add(QStringLiteral("карта.txt"), "k", QStringLiteral("partner"), f.partner);
    // A partner has no date of its own, so the period counts from the end of the current year.
    QCOMPARE(f.files().attachment(card)->keepFrom, QDate(QDate::currentDate().year(), 12, 31));
    // Without a kind the id is ignored: 12345 belongs to no row, yet the file is taken and has no
    // links.
    const qint64 inbox = f.add(QStringLiteral("вход.txt"), "v", {}, 12345);
    QVERIFY(f.files().attachment(inbox)->links.isEmpty());
    // Draft labels: "(чернова)" without a number, "0" for zeros only.
    f.db->exec(QStringLiteral("UPDATE documents SET number = '000' WHERE id = ?"), {f.doc});
    // The label is made from the document at each reading, so a changed number shows at once.
    // Dropping every zero of '000' would leave nothing, hence the single "0".
    QCOMPARE(f.files().attachment(big)->links[0].label, QStringLiteral("ФП 0"));
    f.db->exec(QStringLiteral("UPDATE documents SET number = NULL WHERE id = ?"), {f.doc});
    QCOMPARE(f.files().attachment(big)->links[0].label, QStringLiteral("ФП (чернова)"));
}

void TestAttachments::sameBytesShareOneContent()
{
    Files f;
    const qint64 one = f.add(QStringLiteral("a.txt"), "same words", QStringLiteral("document"), f.doc);
    const qint64 two = f.add(QStringLiteral("b.txt"), "same words", QStringLiteral("partner"), f.partner);
    QVERIFY(one > 0 && two > one);
    // There are two records with the same digest, and the block below checks that the store holds
    // the bytes once. Removing a content therefore concerns every record that shares it.
    QCOMPARE(f.count("SELECT COUNT(DISTINCT sha256) FROM attachments"), 1);
    {
        QSqlDatabase side = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("side"));
        side.setDatabaseName(AttachmentStore::pathFor(f.path()));
        QVERIFY(side.open());
        QSqlQuery q(QStringLiteral("SELECT COUNT(*) FROM blobs"), side);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("side"));
    QCOMPARE(*f.files().content(two), QByteArray("same words"));
}

void TestAttachments::versions()
{
    Files f;
    f.db->exec(QStringLiteral("INSERT INTO retention_categories (code, name, years) VALUES ('acc', 'Счетоводни', 10)"));
    const qint64 v1 = f.add(QStringLiteral("договор.txt"), "v1", QStringLiteral("document"), f.doc);
    // A second document in a later year, linked to the first version below, so that the versions
    // have two links to take over and two years to choose from.
    const qint64 other = f.db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) "
                                                   "VALUES ('ФП', 'buy', '2026-01-05')"))
                             .lastInsertId()
                             .toLongLong();
    f.db->exec(QStringLiteral("INSERT INTO attachment_links VALUES (?, 'document', ?)"), {v1, other});
    f.db->exec(QStringLiteral("UPDATE attachments SET note = 'подписан', category = 'acc' WHERE id = ?"), {v1});
    // No kind or id is given: the links, the note and the category come from the version being
    // replaced. They were set on v1 alone, so v3 can have them only by way of v2.
    const qint64 v2 = f.add(QStringLiteral("договор-2.txt"), "v2", {}, 0, v1);
    const qint64 v3 = f.add(QStringLiteral("договор-3.txt"), "v3", {}, 0, v2);
    QVERIFY(v3 > 0);
    const Attachment third = *f.files().attachment(v3);
    QCOMPARE(third.version, 3);
    QCOMPARE(third.note, QStringLiteral("подписан"));
    QCOMPARE(third.category, QStringLiteral("acc"));
    // The version holds the first one's day; its keeping runs from the end of 2026, the year of its later document.
    QCOMPARE(f.db->scalar(QStringLiteral("SELECT keep_from FROM attachments WHERE id = ?"), {v3}).toString(),
             QStringLiteral("2025-12-31"));
    QCOMPARE(third.keepFrom, QDate(2026, 12, 31));
    // The keeping days are worked out at reading and not taken from the stored column, which still
    // says 2025. The category's 10 years are added to 2026-12-31.
    QCOMPARE(third.keepUntil, QDate(2036, 12, 31));
    QCOMPARE(third.links.size(), 2);
    QCOMPARE(f.db->scalar(QStringLiteral("SELECT action FROM audit_log WHERE entity = 'attachment' AND entity_id = ?"),
                          {v2})
                 .toString(),
             QStringLiteral("Прикачен файл „договор-2.txt“ като версия 2 на „договор.txt“"));
    // Any version leads to the whole chain, oldest first; here it is asked for by the middle one.
    QCOMPARE(ids(f.files().versions(v2)), (QStringList{QString::number(v1), QString::number(v2), QString::number(v3)}));
    QCOMPARE(ids(f.files().list(QStringLiteral("document"), other)), QStringList{QString::number(v3)});
    // The last argument also lists the replaced versions. Without it, list and count take a chain
    // of three as one file.
    QCOMPARE(f.files().list(QStringLiteral("document"), other, {}, true).size(), 3);
    QVERIFY(!f.files().attachment(v1)->latest);
    QCOMPARE(f.files().count(QStringLiteral("document"), f.doc), 1);

    // v2 already follows v1, so a second successor would split the chain in two.
    QCOMPARE(f.files().add(QStringLiteral("x.txt"), "x", {}, 0, v1, {}).error,
             QStringLiteral("Файлът вече има по-нова версия. Добавете версията към нея."));
    QCOMPARE(f.files().add(QStringLiteral("x.txt"), "x", {}, 0, 999, {}).error, QStringLiteral("Няма такъв прикачен файл."));
    f.db->exec(QStringLiteral("UPDATE attachments SET destroyed_at = '2026-01-01T10:00:00' WHERE id = ?"), {v3});
    // v3 is the latest version, so the refusal can come only from its being destroyed.
    QCOMPARE(f.files().add(QStringLiteral("x.txt"), "x", {}, 0, v3, {}).error,
             QStringLiteral("Файлът е унищожен и няма нова версия."));
    // Just the record was marked and the store was not touched, so it is the record that keeps the
    // bytes from being given out.
    QVERIFY(!f.files().content(v3));
}

void TestAttachments::listAndSearch()
{
    Files f;
    const qint64 offer = f.add(QStringLiteral("оферта.html"), "<p>Офис СТОЛОВЕ</p>", QStringLiteral("document"), f.doc);
    const qint64 loose = f.add(QStringLiteral("бюро.txt"), "бюро", {}, 0);
    const qint64 gone = f.add(QStringLiteral("стар.txt"), "архив", {}, 0);
    f.db->exec(QStringLiteral("UPDATE attachments SET destroyed_at = '2026-01-01T10:00:00' WHERE id = ?"), {gone});
    // The inbox holds the live files without links; all files include the destroyed one.
    QCOMPARE(ids(f.files().list(QStringLiteral("inbox"), 0)), QStringList{QString::number(loose)});
    // An empty kind means every file and "inbox" those without links, so the offer linked to the
    // document appears here but not in the line above.
    QCOMPARE(f.files().list({}, 0).size(), 3);
    QCOMPARE(ids(f.files().list(QStringLiteral("document"), f.doc)), QStringList{QString::number(offer)});
    // Content words, in capitals and with several spaces, are found; so are name and link label.
    QCOMPARE(ids(f.files().list({}, 0, QStringLiteral("  ОФИС    столове "))), QStringList{QString::number(offer)});
    QCOMPARE(ids(f.files().list({}, 0, QStringLiteral("фп 42"))), QStringList{QString::number(offer)});
    // Terms split between the content and the name do not find it.
    QVERIFY(f.files().list({}, 0, QStringLiteral("офис оферта")).isEmpty());
    // A destroyed file is found only by its name, not by the content it shares with a live one.
    const qint64 live = f.add(QStringLiteral("друг.txt"), "архив", {}, 0);
    QCOMPARE(ids(f.files().list({}, 0, QStringLiteral("архив"))), QStringList{QString::number(live)});
    QCOMPARE(ids(f.files().list({}, 0, QStringLiteral("стар"))), QStringList{QString::number(gone)});
}

// The content goes to the store before the record; a record that then fails leaves no record, and the content
// stays in the store for the next try.
void TestAttachments::storeFailureWritesNoRecord()
{
    Files f;
    // The audit row is made to fail, not the attachment itself. The unchanged snapshot then shows
    // that record, link and audit row are written together or not at all.
    failOn(*f.db, QStringLiteral("ABORT"), QStringLiteral("INSERT ON audit_log"));
    const QString before = snapshot(*f.db);
    const OpResult r = f.files().add(QStringLiteral("a.txt"), "words", QStringLiteral("document"), f.doc, 0, {});
    QCOMPARE(r.error, QStringLiteral("Диск пълен"));
    QCOMPARE(snapshot(*f.db), before);
    // The key is the digest of the bytes, so adding the same file again finds this content and
    // does not store it twice.
    QVERIFY(f.store().has(AttachmentStore::sha256("words")));
}

// Provides a main with a QCoreApplication and no GUI, so the tests run without a display. The moc
// file has to be included below because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestAttachments)
#include "tst_attachments.moc"
