// The forms of attached files: one file's details, linking it, keeping-period categories and the watched folder,
// and the housekeeping run that takes the watched folder's files in.

#include "formfixture.h"

#include "core/access.h"
#include "core/document.h"
#include "services/attachments.h"

#include <QDir>

using namespace tuvel;
using namespace tuvel::test;

namespace {

// Each test builds its own fixture, so record ids, the watched-folder setting and the scan count
// start afresh in each one. The tests drive the forms through keys such as "att:5" and check the
// result through the service or the recorded signals.
struct AttachCompany : FormCompany {
    // Builds a new service on each call, under the user signed in at that moment, so direct
    // changes carry the same name as those sent from a form.
    AttachmentService files() const { return AttachmentService(db(), app.userName()); }
    qint64 add(const QString &name, const QByteArray &bytes) const
    {
        return files().add(name, bytes, {}, 0, 0, {}).id;
    }
    QString subtitle(const QString &key) const { return forms.form(key).value(QStringLiteral("subtitle")).toString(); }
    // The scans of the watched folder that ended, each with the number of files it took.
    QSignalSpy scans{&app, &AppController::folderScanned};
    // What the n-th scan since the fixture began took, once it has ended beside the window; -1 when it never does.
    int scanned(int n)
    {
        // The count runs over the whole fixture and starts at 1: scanned(3) waits until three
        // signals are recorded and reads index 2. A scan that has already ended is answered at
        // once.
        while (scans.size() < n) {
            // The 30 seconds apply to each awaited signal, not to the whole call. The test macros
            // return without a value and cannot be used in a function returning int, so a timeout
            // comes back as -1, which no real count equals.
            if (!scans.wait(30000))
                return -1;
        }
        return scans.at(n - 1).first().toInt();
    }
};

// A file finished a minute ago, as the watched folder takes it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failed check here leaves only this helper. The calling test runs on, though it is already
    // marked as failed.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // The bytes must reach the file before its time is set, since a later write of buffered data
    // would move the modification time back to now.
    QVERIFY(f.flush());
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
}

} // namespace

// Qt Test runs each private slot as a test of its own. There are no setup or cleanup slots,
// because the state lives in each test's local fixture.
class TestFormsAttachments : public QObject {
    Q_OBJECT

private slots:
    void attachment();
    void attachmentVersions();
    void link();
    void retention();
    void watch();
    void housekeeping();
};

void TestFormsAttachments::attachment()
{
    AttachCompany c;
    // An unknown id gives an empty form, unlike "attlink:999" further down, which still gets a
    // title.
    QVERIFY(c.forms.form(QStringLiteral("att:999")).isEmpty());
    const qint64 id = c.add(QStringLiteral("сканиране.pdf"), "%PDF-1.4");
    // Fixes the two values the subtitle depends on: the stored date shows as 02.03.2026, and a
    // missing user reads as added by the program.
    c.db().exec(QStringLiteral("UPDATE attachments SET added_by = NULL, added_at = '2026-03-02T09:00:00' WHERE id = ?"),
                {id});
    const QString key = QStringLiteral("att:%1").arg(id);
    QCOMPARE(c.subtitle(key), QStringLiteral("във входящи · добавен на 02.03.2026 от програмата"));
    QCOMPARE(c.field(key, QStringLiteral("category")).value(QStringLiteral("value")).toString(), QString());
    // With no categories defined, the only option is the empty one.
    QCOMPARE(c.field(key, QStringLiteral("category")).value(QStringLiteral("options")).toList().size(), 1);

    c.refused(key, c.filled(key, {{"from", ""}}), QStringLiteral("Въведете датата, от която тече срокът."));
    c.refused(key, c.filled(key, {{"category", "НЯМА"}}), QStringLiteral("Няма такъв срок за съхранение."));
    QVariantMap r = c.submit(key, c.filled(key, {{"note", "договор"}}));
    QVERIFY(r.value(QStringLiteral("ok")).toBool());
    QCOMPARE(r.value(QStringLiteral("message")).toString(), QStringLiteral("Записано."));
    // A plain save names no next page; "go" appears only when the history is asked for, as in the
    // next submit.
    QVERIFY(!r.contains(QStringLiteral("go")));
    r = c.submit(key, c.filled(key, {{"history", true}}));
    QCOMPARE(r.value(QStringLiteral("go")).toString(), QStringLiteral("rep.att:hist:%1").arg(id));

    // A destroyed file's form is refused before it opens; sent anyway, it is refused, and no "go" follows even
    // with the history asked for.
    const QVariantMap sent = c.filled(key, {{"history", true}});
    // The values were collected before this call because the form of a destroyed file has no
    // fields left to fill from.
    QVERIFY(c.files().destroy(id, QDate::currentDate()).ok());
    const QVariantMap destroyed = c.forms.form(key);
    QCOMPARE(destroyed.value(QStringLiteral("refusal")).toString(), QStringLiteral("Унищожен файл не се променя."));
    QVERIFY(!destroyed.contains(QStringLiteral("fields")));
    c.refused(key, sent, QStringLiteral("Унищожен файл не се променя."));
}

void TestFormsAttachments::attachmentVersions()
{
    AttachCompany c;
    const qint64 first = c.add(QStringLiteral("договор.docx"), "v1");
    // Passing the first file's id makes this one its next version, hence "версия 2 от 2" in the
    // subtitle.
    const qint64 second = c.files().add(QStringLiteral("договор.docx"), "v2", {}, 0, first, {}).id;
    QVERIFY(c.subtitle(QStringLiteral("att:%1").arg(second)).endsWith(QStringLiteral(" · версия 2 от 2")));
}

void TestFormsAttachments::link()
{
    AttachCompany c;
    const qint64 id = c.add(QStringLiteral("бележка.txt"), "b");
    const QString key = QStringLiteral("attlink:%1").arg(id);
    QCOMPARE(c.forms.form(key).value(QStringLiteral("title")).toString(), QStringLiteral("Прикачване на „бележка.txt“"));
    QCOMPARE(c.forms.form(QStringLiteral("attlink:999")).value(QStringLiteral("title")).toString(),
             QStringLiteral("Прикачване на „“"));
    const qint64 partner =
        c.db().exec(QStringLiteral("INSERT INTO partners (name) VALUES ('Родопи ООД')")).lastInsertId().toLongLong();
    // An inactive partner, which must not turn up among the targets.
    c.db().exec(QStringLiteral("INSERT INTO partners (name, active) VALUES ('Стар ООД', 0)"));
    const QDate period = c.app.periodStart();
    // Three documents around the start of the period: a numbered one three days in, one without a
    // number two months before, and one three months before. The last is too old to be offered.
    c.db().exec(QStringLiteral("INSERT INTO documents (type_code, kind, number, doc_date, partner_id) VALUES "
                               "('ФА', 'sale', '0000000007', ?, ?), ('ФА', 'sale', NULL, ?, NULL), "
                               "('ФА', 'sale', '0000000001', ?, NULL)"),
                {isoDate(period.addDays(3)), partner, isoDate(period.addMonths(-2)), isoDate(period.addMonths(-3))});
    QStringList texts;
    for (const QVariant &o : c.field(key, QStringLiteral("target")).value(QStringLiteral("options")).toList())
        texts << o.toMap().value(QStringLiteral("text")).toString();
    // Documents come first, the newest on top, then partners. The number loses its leading zeros,
    // 0000000007 becoming 7; a missing number reads as a draft, and a missing partner leaves the
    // closing separator with nothing after it.
    QCOMPARE(texts, (QStringList{QStringLiteral("ФА 7 · %1 · Родопи ООД").arg(period.addDays(3).toString("dd.MM.yyyy")),
                                 QStringLiteral("ФА (чернова) · %1 · ").arg(period.addMonths(-2).toString("dd.MM.yyyy")),
                                 QStringLiteral("Контрагент · Родопи ООД")}));

    // A target needs both kind and id, as in "partner:1"; the kind alone counts as no choice.
    c.refused(key, {{"target", "partner"}}, QStringLiteral("Изберете към какво да се прикачи файлът."));
    const QVariantMap r = c.submit(key, {{"target", QStringLiteral("partner:%1").arg(partner)}});
    QCOMPARE(r.value(QStringLiteral("message")).toString(), QStringLiteral("Файлът е прикачен."));
    QCOMPARE(c.files().attachment(id)->links.size(), 1);
}

void TestFormsAttachments::retention()
{
    AttachCompany c;
    const QString key = QStringLiteral("retention:new");
    QCOMPARE(c.forms.form(key).value(QStringLiteral("title")).toString(), QStringLiteral("Нов срок за съхранение"));
    c.refused(key, {{"code", "ПД"}, {"name", "Първични документи"}, {"years", ""}},
              QStringLiteral("Срокът е в години, от 1 до 200."));
    QVariantMap r = c.submit(key, {{"code", "ПД"}, {"name", "Първични документи"}, {"years", "10"}});
    QCOMPARE(r.value(QStringLiteral("message")).toString(), QStringLiteral("Срокът е записан."));

    const QString edit = QStringLiteral("retention:ПД");
    QCOMPARE(c.forms.form(edit).value(QStringLiteral("title")).toString(), QStringLiteral("Първични документи"));
    // The code is the key of the category and part of the form's own key, so it can be set only
    // while the category is new.
    QVERIFY(c.field(edit, QStringLiteral("code")).value(QStringLiteral("readOnly")).toBool());
    QCOMPARE(c.field(edit, QStringLiteral("years")).value(QStringLiteral("value")).toString(), QStringLiteral("10"));
    // A change keeps its code, whatever "code" says.
    r = c.submit(edit, {{"code", "ДРУГ"}, {"name", "Първични документи"}, {"years", "11"}});
    QVERIFY(r.value(QStringLiteral("ok")).toBool());
    // Still one category, so the submit changed the existing row and did not add one under the
    // other code.
    QCOMPARE(c.files().categories().size(), 1);
    QCOMPARE(c.files().categories().first().years, 11);

    // The file's form offers the category.
    const qint64 id = c.add(QStringLiteral("a.txt"), "a");
    const QVariantList options =
        c.field(QStringLiteral("att:%1").arg(id), QStringLiteral("category")).value(QStringLiteral("options")).toList();
    // Index 0 is the empty choice, so the category stands at index 1, already with the 11 years of
    // the edit.
    QCOMPARE(options.value(1).toMap().value(QStringLiteral("text")).toString(),
             QStringLiteral("Първични документи · 11 години"));
}

void TestFormsAttachments::watch()
{
    AttachCompany c;
    QTemporaryDir watched;
    QCOMPARE(c.field(QStringLiteral("watch"), QStringLiteral("folder")).value(QStringLiteral("value")).toString(),
             QString());
    // An empty folder is a valid answer that turns watching off, while a path that does not exist
    // is refused.
    QVariantMap r = c.submit(QStringLiteral("watch"), {{"folder", ""}});
    QCOMPARE(r.value(QStringLiteral("message")).toString(), QStringLiteral("Наблюдаваната папка е изключена."));
    c.refused(QStringLiteral("watch"), {{"folder", watched.filePath("няма")}},
              QStringLiteral("Папката „%1“ не съществува.").arg(watched.filePath("няма")));

    // Saved, the folder is read beside the window; its end tells what entered the inbox.
    const QString checking = QStringLiteral("Папката е записана. Файловете в нея се проверяват.");
    r = c.submit(QStringLiteral("watch"), {{"folder", watched.path()}});
    QCOMPARE(r.value(QStringLiteral("message")).toString(), checking);
    QVERIFY(!r.contains(QStringLiteral("go")));
    // The folder is still empty. Waiting for this scan also keeps the numbering right, so that the
    // next save is scan 2.
    QCOMPARE(c.scanned(1), 0);
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        writeFile(watched.filePath(QString::fromUtf8(name)), name);
    c.toasts.clear();
    r = c.submit(QStringLiteral("watch"), {{"folder", QDir::toNativeSeparators(watched.path())}});
    QCOMPARE(r.value(QStringLiteral("message")).toString(), checking);
    // The form's scan is the first look at the files; the next one, due five seconds on, takes them.
    QCOMPARE(c.scanned(2), 0);
    QVERIFY(c.files().list(QStringLiteral("inbox"), 0).isEmpty());
    // Files seen but not yet taken leave a further look scheduled.
    QVERIFY(c.app.folderLookDue().isValid());

    // The look fires when it is due.
    c.app.timeNow = [due = c.app.folderLookDue()] { return due; };
    QVERIFY(c.app.lookAgainAtWatchedFolder());
    QCOMPARE(c.scanned(3), 3);
    QCOMPARE(c.toasts.last().first().toString(), QStringLiteral("Във „Входящи“ влязоха 3 файла от наблюдаваната папка."));
    // Started from the form, the scan records the signed-in user.
    QVERIFY(c.app.userName() != access::System);
    for (const Attachment &taken : c.files().list(QStringLiteral("inbox"), 0))
        QCOMPARE(taken.addedBy, c.app.userName());
    QCOMPARE(c.field(QStringLiteral("watch"), QStringLiteral("folder")).value(QStringLiteral("value")).toString(),
             QDir::toNativeSeparators(watched.path()));
}

// The housekeeping run takes the folder's files in as the system, once, and says so.
void TestFormsAttachments::housekeeping()
{
    AttachCompany c;
    const QDateTime at(QDate(2026, 12, 1), QTime(10, 0));
    // No folder is set yet, so this run shows no toast and must not count as a scan: the numbers
    // below start from the next run.
    c.app.housekeep(at);
    QVERIFY(c.toasts.isEmpty());
    QTemporaryDir watched;
    // Set through the service and not the form, so the first scan is the one housekeeping starts.
    QVERIFY(c.files().setWatchFolder(watched.path()).ok());
    c.app.housekeep(at);
    QCOMPARE(c.scanned(1), 0);
    QVERIFY(c.toasts.isEmpty());
    writeFile(watched.filePath(QStringLiteral("фактура.xml")), "<Invoice/>");
    writeFile(watched.filePath(QStringLiteral("бележка.txt")), "note");
    // Both files are a minute old by their time stamp, yet the first look takes neither. It only
    // schedules the second look, five seconds later: 300 + 5 = 305.
    c.app.housekeep(at.addSecs(300));
    QCOMPARE(c.scanned(2), 0);
    QVERIFY(c.toasts.isEmpty());
    QCOMPARE(c.app.folderLookDue(), at.addSecs(305));
    c.app.timeNow = [at] { return at.addSecs(305); };
    QVERIFY(c.app.lookAgainAtWatchedFolder());
    QCOMPARE(c.scanned(3), 2);
    // With both files taken, nothing is waiting and no look stays scheduled.
    QVERIFY(!c.app.folderLookDue().isValid());
    QCOMPARE(c.toasts.size(), 1);
    QCOMPARE(c.toasts.first().first().toString(), QStringLiteral("Във „Входящи“ влязоха 2 файла от наблюдаваната папка."));
    const QList<Attachment> inbox = c.files().list(QStringLiteral("inbox"), 0);
    QCOMPARE(inbox.size(), 2);
    // A scan begun by housekeeping records the system, even though a user is signed in; one begun
    // from the form records that user.
    QCOMPARE(inbox.first().addedBy, access::System);
    c.app.housekeep(at.addSecs(600));
    // A later run finds nothing new: it takes 0 files, adds no second toast and leaves the inbox
    // at 2.
    QCOMPARE(c.scanned(4), 0);

    QCOMPARE(c.toasts.size(), 1);
    QCOMPARE(c.files().list(QStringLiteral("inbox"), 0).size(), 2);
}

// Supplies main() and the application object, whose event handling the waits for scan signals
// depend on. The include below is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestFormsAttachments)

#include "tst_forms_attachments.moc"
