// The watched import folder: which of its files enter the inbox and when, what grows after it was taken, and how
// the files leave for „Обработени“.

#include "attachmentfixture.h"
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

const QString &User = AttachingUser;

using Keeping = AttachmentBooks;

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

class TestWatchedFolder : public QObject {
    Q_OBJECT

private slots:
    void watchFolder();
    void watchMoves();
    void watchLeavesInPlace_data();
    void watchLeavesInPlace();
    void watchRefusalNotReadAgain();
    void watchTakesCutText_data();
    void watchTakesCutText();
    void watchWaitsForStillFiles();
    void watchTakesWhatStoodStill_data();
    void watchTakesWhatStoodStill();
    void watchGrowingAfterTaken();
    void watchGrownOnlyWhileInTheInbox_data();
    void watchGrownOnlyWhileInTheInbox();
    void watchTakenByAnotherWindow();
    void watchRemembersPerCompanyFile_data();
    void watchRemembersPerCompanyFile();
    void watchFileThatCannotMove_data();
    void watchFileThatCannotMove();
};

void TestWatchedFolder::watchFolder()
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
    // The first look names the large file and takes nothing; five seconds on, the next one takes the files.
    const QDateTime look = QDateTime::currentDateTime();
    const AttachmentService::FolderScan first = k.files(access::System).scanWatchFolder(look);
    QCOMPARE(first.error, QString());
    QCOMPARE(first.taken, 0);
    QCOMPARE(first.reasons, QStringList{QStringLiteral("„голям.bin“ е по-голям от 50 MB")});
    QCOMPARE(first.waiting.size(), 2);
    QVERIFY(!QFileInfo::exists(watched.filePath(QStringLiteral("Обработени"))));
    const AttachmentService::FolderScan r = k.files(access::System).scanWatchFolder(look.addSecs(5));
    QCOMPARE(r.error, QString());
    QCOMPARE(r.taken, 1);
    QCOMPARE(r.reasons, QStringList());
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
    const AttachmentService::FolderScan again = k.files().scanWatchFolder(look.addSecs(10));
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
void TestWatchedFolder::watchMoves()
{
    Keeping k;
    QTemporaryDir watched;
    QVERIFY(QDir(watched.path()).mkdir(QStringLiteral("Обработени")));
    writeFile(watched.filePath(QStringLiteral("Обработени/отчет.csv")), "old");
    writeFile(watched.filePath(QStringLiteral("Обработени/отчет (2).csv")), "older");
    writeAt(watched.filePath(QStringLiteral("отчет.csv")), "new", QDateTime::currentDateTime().addSecs(-3600));
    QVERIFY(k.files().setWatchFolder(watched.path()).ok());
    const QDateTime look = QDateTime::currentDateTime();
    QCOMPARE(k.files().scanWatchFolder(look).taken, 0);
    QCOMPARE(k.files().scanWatchFolder(look.addSecs(5)).taken, 1);
    QCOMPARE(bytesOf(watched.filePath(QStringLiteral("Обработени/отчет (3).csv"))), QByteArray("new"));
    QVERIFY(!QFile::exists(watched.filePath(QStringLiteral("отчет.csv"))));
    // The processed folder is never read again.
    QCOMPARE(k.files().scanWatchFolder(look.addSecs(10)).taken, 0);
    QCOMPARE(k.files().scanWatchFolder(look.addSecs(15)).taken, 0);
}

void TestWatchedFolder::watchLeavesInPlace_data()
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
void TestWatchedFolder::watchLeavesInPlace()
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
    // The first look names it; the next takes the note and names it no more.
    const QDateTime look = QDateTime::currentDateTime();
    const AttachmentService::FolderScan first = k.files(access::System).scanWatchFolder(look);
    QCOMPARE(first.error, QString());
    QCOMPARE(first.taken, 0);
    QCOMPARE(first.reasons, QStringList{reason.arg(shown)});
    const AttachmentService::FolderScan r = k.files(access::System).scanWatchFolder(look.addSecs(5));
    QCOMPARE(r.taken, 1);
    QCOMPARE(r.reasons, QStringList());
    QCOMPARE(k.files().list(QStringLiteral("inbox"), 0).first().fileName, QStringLiteral("бележка.txt"));
    QVERIFY(QFileInfo(path).exists() || QFileInfo(path).isSymLink());
    QVERIFY(!QFileInfo::exists(watched.filePath(QStringLiteral("Обработени/") + name)));
    QCOMPARE(bytesOf(secret), QByteArray("password"));

    const AttachmentService::FolderScan again = k.files(access::System).scanWatchFolder(look.addSecs(10));
    QCOMPARE(again.taken, 0);
    QCOMPARE(again.reasons, QStringList());
    QCOMPARE(again.same, QStringList());
    QCOMPARE(k.count("SELECT COUNT(*) FROM attachments"), 1);
}

// A file whose refusal stands is not read again while its size and time stay; once it changes it is.
void TestWatchedFolder::watchRefusalNotReadAgain()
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
    const QDateTime look = QDateTime::currentDateTime();
    QCOMPARE(k.files(access::System).scanWatchFolder(look).waiting.size(), 1);
    const AttachmentService::FolderScan first = k.files(access::System).scanWatchFolder(look.addSecs(5));
    QCOMPARE(first.taken, 0);
    QCOMPARE(first.reasons.size(), 1);
    QVERIFY2(first.reasons.first().startsWith(QStringLiteral("Хранилището за прикачени файлове не може да бъде "
                                                             "отворено")),
             qPrintable(first.reasons.first()));
    QCOMPARE(reads, 1);
    const AttachmentService::FolderScan second = k.files(access::System).scanWatchFolder(look.addSecs(10));
    QCOMPARE(second.reasons, QStringList());
    QCOMPARE(reads, 1);

    QVERIFY(QDir(AttachmentStore::pathFor(k.path())).removeRecursively());
    writeAt(file, " more", minuteAgo.addSecs(1));
    QCOMPARE(k.files(access::System).scanWatchFolder(look.addSecs(15)).waiting.size(), 1);
    const AttachmentService::FolderScan changed = k.files(access::System).scanWatchFolder(look.addSecs(20));
    attachmentsteps::stepDone = nullptr;
    QCOMPARE(reads, 2);
    QCOMPARE(changed.taken, 1);
    QCOMPARE(changed.reasons, QStringList());
}

void TestWatchedFolder::watchTakesCutText_data()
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
void TestWatchedFolder::watchTakesCutText()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    Keeping k;
    QTemporaryDir watched;
    QVERIFY(k.files().setWatchFolder(watched.path()).ok());
    writeAt(watched.filePath(name), bytes, QDateTime::currentDateTime().addSecs(-3600));
    const QDateTime look = QDateTime::currentDateTime();
    QCOMPARE(k.files(access::System).scanWatchFolder(look).waiting.size(), 1);
    const AttachmentService::FolderScan r = k.files(access::System).scanWatchFolder(look.addSecs(5));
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

// A file is taken once two looks five seconds apart found it the same, whatever its time says: a time an hour
// old, or one ahead of the clock as a share with a fast clock gives. The scans are given their clock.
void TestWatchedFolder::watchWaitsForStillFiles()
{
    Keeping k;
    QTemporaryDir watched;
    QVERIFY(k.files().setWatchFolder(watched.path()).ok());
    const QDateTime t = QDateTime::currentDateTime().addDays(-1);
    const QString growing = watched.filePath(QStringLiteral("скан.pdf"));
    const QStringList waits{QStringLiteral("„скан.pdf“ още се записва и ще бъде взет, когато спре да се променя")};
    const auto scan = [&](int seconds) { return k.files(access::System).scanWatchFolder(t.addSecs(seconds)); };

    writeAt(growing, QByteArray(1024, 'x'), t.addSecs(-3600));
    QCOMPARE(scan(1).waiting, waits);
    writeAt(growing, QByteArray(1024, 'y'), t.addSecs(2));
    QCOMPARE(scan(3).waiting, waits);
    QCOMPARE(scan(7).waiting, waits); // four seconds since the look that saw it so
    QCOMPARE(scan(8).taken, 1);
    QCOMPARE(k.files().list(QStringLiteral("inbox"), 0).first().size, 2048);

    const QString ahead = watched.filePath(QStringLiteral("бъдеще.txt"));
    writeAt(ahead, "one", t.addSecs(3600));
    QCOMPARE(scan(10).waiting.size(), 1);
    writeAt(ahead, "two", t.addSecs(3600)); // grown, its time the same
    QCOMPARE(scan(14).waiting.size(), 1);
    QCOMPARE(scan(18).waiting.size(), 1);
    QCOMPARE(scan(19).taken, 1);
    QCOMPARE(*k.files().content(k.files().list(QStringLiteral("inbox"), 0).first().id), QByteArray("onetwo"));
}

void TestWatchedFolder::watchTakesWhatStoodStill_data()
{
    QTest::addColumn<QByteArray>("seen");  // what the first look finds, an hour old by its time
    QTest::addColumn<QByteArray>("later"); // what the file holds at the second look, its time put back; empty: the same
    const QByteArray pdf = QByteArray("%PDF-1.4 фактура 0000000123 ").repeated(40);
    QTest::newRow("given its full size in zeros, then written") << QByteArray(pdf.size(), '\0') << pdf;
    QTest::newRow("half written, its time set first") << pdf.left(pdf.size() / 2) << pdf;
    QTest::newRow("whole at the first look") << pdf << QByteArray();
    // Read only once its size and time stood from one look to the next.
    const QByteArray scan = QByteArray("%PDF-1.4 сканиран договор ").repeated(200'000);
    QTest::newRow("over 4 MB, grown under its time") << scan.left(4'500'000) << scan;
    // A 20 MB scan sized by its copier first, its bytes all zeros at the first look.
    const QByteArray large = QByteArray("%PDF-1.4 сканиран договор ").repeated(600'000);
    QTest::newRow("20 MB given its full size in zeros, then written") << QByteArray(large.size(), '\0') << large;
}

// A copier gives „фактура.pdf“ its time, an hour old, and perhaps its full size before it writes the bytes. The
// file is taken once, whole, with one record, by the first look that finds it as the one five seconds before did.
void TestWatchedFolder::watchTakesWhatStoodStill()
{
    QFETCH(QByteArray, seen);
    QFETCH(QByteArray, later);
    Keeping k;
    QTemporaryDir watched;
    QVERIFY(k.files().setWatchFolder(watched.path()).ok());
    const QString path = watched.filePath(QStringLiteral("фактура.pdf"));
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    const QDateTime look = QDateTime::currentDateTime();
    const auto scan = [&](int seconds) { return k.files(access::System).scanWatchFolder(look.addSecs(seconds)); };
    const auto write = [&](const QByteArray &bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QCOMPARE(f.write(bytes), bytes.size());
        QVERIFY(f.flush());
        QVERIFY(f.setFileTime(hourAgo, QFileDevice::FileModificationTime));
    };
    write(seen);
    QCOMPARE(scan(0).waiting.size(), 1);
    int taking = 5;
    if (!later.isEmpty()) {
        write(later);
        QCOMPARE(scan(5).waiting.size(), 1);
        taking = 10;
    }
    const QByteArray whole = later.isEmpty() ? seen : later;
    const AttachmentService::FolderScan taken = scan(taking);
    QCOMPARE(taken.taken, 1);
    QCOMPARE(taken.versions, 0);
    QCOMPARE(k.count("SELECT COUNT(*) FROM attachments"), 1);
    const QList<Attachment> inbox = k.files().list(QStringLiteral("inbox"), 0);
    QCOMPARE(inbox.size(), 1);
    QCOMPARE(inbox.first().size, whole.size());
    QCOMPARE(*k.files().content(inbox.first().id), whole);
    // Its time is old: it leaves the folder at once, and nothing more is taken.
    QCOMPARE(bytesOf(watched.filePath(QStringLiteral("Обработени/фактура.pdf"))), whole);
    const AttachmentService::FolderScan after = scan(taking + 5);
    QCOMPARE(after.taken + after.versions, 0);
    QCOMPARE(k.count("SELECT COUNT(*) FROM attachments"), 1);
}

// A file written with pauses longer than the stand-still time grows after it was taken: it stays in the folder
// until it has settled, and what it has grown to becomes the newest version of the record taken, not a second
// record, also when it comes again under the name once it has moved. One with other bytes is a document of its own.
void TestWatchedFolder::watchGrowingAfterTaken()
{
    Keeping k;
    QTemporaryDir watched;
    QVERIFY(k.files().setWatchFolder(watched.path()).ok());
    const QDateTime t = QDateTime::currentDateTime().addDays(-1);
    const auto scan = [&](int seconds) { return k.files(access::System).scanWatchFolder(t.addSecs(seconds)); };
    const QString path = watched.filePath(QStringLiteral("scan-7s.pdf"));
    const QByteArray page(100 * 1024, 'p');

    writeAt(path, page, t);
    QCOMPARE(scan(2).waiting.size(), 1);
    QCOMPARE(scan(7).taken, 1);
    writeAt(path, page, t.addSecs(7));
    QCOMPARE(scan(9).waiting.size(), 1);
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
    QCOMPARE(scan(int(settled) + 5).waiting.size(), 1);
    const AttachmentService::FolderScan again = scan(int(settled) + 10);
    QCOMPARE(again.taken, 0);
    QCOMPARE(again.versions, 1);
    QCOMPARE(k.files().list(QStringLiteral("inbox"), 0).first().version, 4);
    // Other bytes under the same name: a record of its own.
    QVERIFY(QFile::remove(path));
    writeAt(path, "другият документ", t.addSecs(settled + 20));
    QCOMPARE(scan(int(settled) + 25).waiting.size(), 1);
    QCOMPARE(scan(int(settled) + 30).taken, 1);

    QCOMPARE(k.files().list(QStringLiteral("inbox"), 0).size(), 2);
}

void TestWatchedFolder::watchGrownOnlyWhileInTheInbox_data()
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
void TestWatchedFolder::watchGrownOnlyWhileInTheInbox()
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
    QCOMPARE(scan(day1.addSecs(5)).waiting.size(), 1);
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
    const auto look = [&](const QDateTime &at) {
        return other ? AttachmentService(*otherDb, access::System).scanWatchFolder(at) : scan(at);
    };
    QCOMPARE(look(grown.addSecs(5)).waiting.size(), 1);
    if (linked == 2) {
        attachmentsteps::stepDone = [&](const char *step) {
            if (QByteArray(step) == "read" && std::exchange(linked, 0) == 2)
                QVERIFY(k.files().link(taken, QStringLiteral("document"), statement).ok());
        };
    }
    const AttachmentService::FolderScan second = look(grown.addSecs(10));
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
        QCOMPARE(scan(grown.addSecs(15)).waiting.size(), 1);
        const AttachmentService::FolderScan own = scan(grown.addSecs(20));

        QCOMPARE(own.taken + own.versions, 0);
        QCOMPARE(own.same.size(), 1);
    }
}

// Two windows on one company file scan the folder: the other one takes the PDF after this scan found its content
// not attached and before this scan's write. The content is attached once; this scan names it as the same and moves
// it on, as it would had the other window been first.
void TestWatchedFolder::watchTakenByAnotherWindow()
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
    const QDateTime look = QDateTime::currentDateTime();
    QCOMPARE(AttachmentService(*k.db, access::System).scanWatchFolder(look).waiting.size(), 1);
    QVERIFY(!taken);
    const AttachmentService::FolderScan scan = k.files(access::System).scanWatchFolder(look.addSecs(5));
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

void TestWatchedFolder::watchRemembersPerCompanyFile_data()
{
    QTest::addColumn<bool>("restored"); // else another company file watches the folder
    QTest::newRow("the company restored from its earlier backup") << true;
    QTest::newRow("another company file on the same folder") << false;
}

// A scan takes „ф-ра 123.pdf“ at 10:00:10 and leaves it in the folder until it settles. Then the company file is
// restored from the backup made before, which holds no record of it: the scan of 10:10:10 takes it into that file's
// inbox before it moves, instead of moving it unrecorded. Another company file watching the folder takes it too, by
// its own second look.
void TestWatchedFolder::watchRemembersPerCompanyFile()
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
    QCOMPARE(k.files(access::System).scanWatchFolder(t.addSecs(5)).waiting.size(), 1);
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
    const QDateTime later = t.addSecs(10 + AttachmentService::SettleMs / 1000);
    if (!restored)
        QCOMPARE(files.scanWatchFolder(later.addSecs(-5)).waiting.size(), 1);
    const AttachmentService::FolderScan settled = files.scanWatchFolder(later);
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

void TestWatchedFolder::watchFileThatCannotMove_data()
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
void TestWatchedFolder::watchFileThatCannotMove()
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
    QDateTime look = QDateTime::currentDateTime();
    const auto scan = [&] { return k.files(access::System).scanWatchFolder(look = look.addSecs(5)); };
    QCOMPARE(scan().waiting.size(), 1);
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

QTEST_GUILESS_MAIN(TestWatchedFolder)

#include "tst_watchedfolder.moc"
