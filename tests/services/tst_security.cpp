/*
 * Tests sealed company archives, plain company copies and the report on disk encryption, all
 * against throwaway books. The archive tests work in a temporary folder and check its contents as
 * well as the returned error, so a refused call is also held to leaving nothing behind. The disk
 * tests steer the answer through an environment variable, which is state of the whole process and
 * is cleared after every test, while the parsers and the cache's age run on fixed texts and times.
 * Error texts are compared word for word, so rewording a message means changing it here too.
 */
#include "adminfixture.h"

#include "core/cryptobox.h"
#include "core/tempfiles.h"
#include "services/attachments.h"
#include "services/attachmentstore.h"
#include "services/companycopy.h"
#include "services/companyregistry.h"
#include "services/security.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtEndian>

using namespace tuvel;
using tuvel::test::AdminBooks;

namespace {

// Longer than the minimum of 8 characters; the wrong password tried below differs from it in the
// last digit only.
const QString Password = QStringLiteral("дълга парола 1");

// Books with one company, one partner, two accounts and a draft, plus a separate folder for
// output. The company file itself is not in that folder, so a fresh one lists as empty and
// whatever written() returns was put there by the test or the call under test.
struct Company : AdminBooks {
    QTemporaryDir out;

    explicit Company(const QString &name = QStringLiteral("Алфа ООД"))
    {
        db->exec(QStringLiteral("INSERT INTO company (id, name, eik) VALUES (1, ?, '175074752')"), {name});
        partner(QStringLiteral("Бета ЕООД"), QStringLiteral("121212123"));
        account(QStringLiteral("501"), QStringLiteral("active"));
        account(QStringLiteral("411"), QStringLiteral("active"));
        // Gives the books a document, so the counts compared after an archive is opened are not
        // merely zero against zero.
        draftLine(QStringLiteral("501"), QStringLiteral("411"));
    }
    SecurityService service(const QString &user = access::System) const { return SecurityService{d(), user}; }
    // Hidden and system files are listed too, so a leftover temporary file with a dot name is
    // noticed.
    QStringList written() const { return QDir(out.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
    // A file that can't be opened reads as empty, the same as an empty file. Two missing files
    // would therefore compare equal, and a caller that relies on the content has to check that it
    // is not empty.
    static QByteArray bytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Replaces the content of an existing file. A failed QVERIFY here marks the test as failed but
    // returns only from this helper, and the caller goes on.
    static void writeFile(const QString &path, const QByteArray &data)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
};

// Null and empty differ: a null value removes the variable, while an empty one is passed on as a
// value. overrideBypassesCache uses both.
void setDiskEnv(const QByteArray &value)
{
    if (value.isNull())
        qunsetenv("TUVEL_DISK_ENCRYPTION");
    else
        qputenv("TUVEL_DISK_ENCRYPTION", value);
}

} // namespace

// Qt Test runs the slots in the order they are declared, and overrideBypassesCache relies on no
// earlier slot having filled the cache of the run. A new slot that calls diskEncryptionCached
// belongs after it.
class TestSecurity : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after every test function and every data row, also after a failed one, so
    // an override can't leak into the next.
    void cleanup() { setDiskEnv(QByteArray()); }

    void sealedBackupOpensBack();
    void sealedBackupRefusals_data();
    void sealedBackupRefusals();
    void archiveNames_data();
    void archiveNames();
    void archivesOfOneMinute();
    void sealedBackupNamesWhatItLacks_data();
    void sealedBackupNamesWhatItLacks();
    void archiveOverTheBound();
    void storedCountPastTheBound_data();
    void storedCountPastTheBound();
    void openBackupRefusals();
    void companyCopyCheck();

    void overrideFromEnvironment_data();
    void overrideFromEnvironment();
    void overrideBypassesCache();
    void cacheAge();
    void parsesBitLocker_data();
    void parsesBitLocker();
    void parsesFileVault_data();
    void parsesFileVault();
    void diskNotice_data();
    void diskNotice();
    void setsDiskNotice();
};

void TestSecurity::sealedBackupOpensBack()
{
    Company b;
    QString path;
    const OpResult r = b.service().sealedBackup(b.out.path(), Password, &path);
    QCOMPARE(r.error, QString());
    QCOMPARE(r.id, 0);
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(b.out.path()).absoluteFilePath());
    // Exactly one file: these books have no attached files, so no side archive is due, and no
    // working file may stay.
    QCOMPARE(b.written(), QStringList{QFileInfo(path).fileName()});
    const QByteArray archive = Company::bytes(path);
    QVERIFY(cryptobox::isSealed(archive));
    // The key-derivation count sits at byte 25 as four big-endian bytes. storedCountPastTheBound
    // overwrites the same place, so a change of the header's layout touches both tests.
    QCOMPARE(qFromBigEndian<quint32>(archive.constData() + 25), quint32(200000));
    // Every SQLite file starts with this text, so finding it would mean that the content went out
    // unsealed.
    QVERIFY(!archive.contains("SQLite format 3"));

    const auto record = b.lastRecord();
    QCOMPARE(record.action, QStringLiteral("Създаден шифрован архив: %1").arg(QFileInfo(path).fileName()));
    QCOMPARE(record.entity, QString());
    QCOMPARE(record.entityId, 0);
    // The record names the archive file but must never carry the password.
    QVERIFY(!record.details.contains(Password));

    // A wrong password leaves nothing behind.
    const QString target = b.out.filePath(QStringLiteral("restored.orx"));
    // One message covers both a wrong password and damage, unlike the bare damage message that
    // storedCountPastTheBound expects.
    QCOMPARE(SecurityService::openBackup(path, QStringLiteral("дълга парола 2"), target).error,
             QStringLiteral("Паролата е грешна или файлът е повреден."));
    QVERIFY(!QFileInfo::exists(target));

    QCOMPARE(SecurityService::openBackup(path, Password, target).error, QString());
    QCOMPARE(companycopy::verify(target).error, QString());
    {
        // The block closes this connection before the file's bytes are read below, so an open
        // database can't change them between the two reads.
        const auto restored = Database::open(target);
        QCOMPARE(restored->scalar(QStringLiteral("SELECT name FROM company")).toString(), QStringLiteral("Алфа ООД"));
        QCOMPARE(restored->scalar(QStringLiteral("SELECT name FROM partners WHERE eik = '121212123'")).toString(),
                 QStringLiteral("Бета ЕООД"));
        for (const QString &sql : {QStringLiteral("SELECT COUNT(*) FROM documents"),
                                   QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM entries"),
                                   QStringLiteral("SELECT COUNT(*) FROM partners")})
            QCOMPARE(restored->scalar(sql).toLongLong(), b.db->scalar(sql).toLongLong());
    }

    // An archive never overwrites a file.
    const QByteArray before = Company::bytes(target);
    QCOMPARE(SecurityService::openBackup(path, Password, target).error,
             QStringLiteral("Вече има файл „%1“.").arg(QDir::toNativeSeparators(target)));
    QVERIFY(Company::bytes(target) == before);
}

// A null folder stands for the test's own output folder, which exists only once the row runs. The
// last row's error is null for a like reason: its text depends on the user made there.
void TestSecurity::sealedBackupRefusals_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("auditor");
    QTest::addColumn<QString>("error");
    QTest::newRow("seven characters") << QString() << QStringLiteral("1234567") << false
                                      << QStringLiteral("Паролата за архива е поне 8 знака.");
    QTest::newRow("blank folder") << QStringLiteral("   ") << Password << false
                                  << QStringLiteral("Папката „   “ не съществува.");
    QTest::newRow("missing folder") << QStringLiteral("/nowhere/at/all") << Password << false
                                    << QStringLiteral("Папката „%1“ не съществува.")
                                           .arg(QDir::toNativeSeparators(QStringLiteral("/nowhere/at/all")));
    QTest::newRow("no right") << QString() << Password << true << QString();
}

void TestSecurity::sealedBackupRefusals()
{
    QFETCH(QString, folder);
    QFETCH(QString, password);
    QFETCH(bool, auditor);
    QFETCH(QString, error);
    Company b;
    // The check is for null and not for empty, so the row of blanks reaches the service as it is.
    if (folder.isNull())
        folder = b.out.path();
    const QString user = auditor ? b.auditor() : access::System;
    if (auditor)
        error = b.refusal(user, QStringLiteral("admin.backup"));
    // Filled beforehand to show that a refusal leaves the caller's variable alone; a path set
    // before the failure would point at a file that does not exist.
    QString path = QStringLiteral("unchanged");
    const OpResult r = b.service(user).sealedBackup(folder, password, &path);
    QCOMPARE(r.error, error);
    QCOMPARE(path, QStringLiteral("unchanged"));
    QCOMPARE(b.written(), QStringList());
}

// Each forbidden character becomes one dash, a run of blanks and tabs becomes one space, and the
// ends are trimmed. In the last row ?, ", <, > and | give the five dashes after z. The closing
// dash of every prefix joins the name to the time stamp, and an empty name falls back to firma.
void TestSecurity::archiveNames_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("separators") << QStringLiteral("A/B: C") << QStringLiteral("A-B- C-");
    QTest::newRow("empty") << QString() << QStringLiteral("firma-");
    QTest::newRow("all forbidden") << QStringLiteral("  x\\y*z?\"<>|  \t w ") << QStringLiteral("x-y-z----- w-");
}

void TestSecurity::archiveNames()
{
    QFETCH(QString, company);
    QFETCH(QString, prefix);
    // The null of the empty row is turned into an empty text, so the insert gets an empty name and
    // not a null string.
    Company b(company.isNull() ? QStringLiteral("") : company);
    QString path;
    QCOMPARE(b.service().sealedBackup(b.out.path(), Password, &path).error, QString());
    // Anchored at both ends and matched against what follows the prefix, so stray characters
    // before the stamp, or a number after it, fail the test.
    static const QRegularExpression stamp(QStringLiteral("^\\d{8}-\\d{4}\\.orx-enc$"));
    const QString name = QFileInfo(path).fileName();
    QVERIFY2(name.startsWith(prefix), qPrintable(name));
    QVERIFY2(stamp.match(name.mid(prefix.size())).hasMatch(), qPrintable(name));
}

// Two archives in one minute: the second takes a name of its own, and the first, with its attached files, keeps its
// bytes. The names carry the wall clock's minute: a round that a minute's turn split is run again.
void TestSecurity::archivesOfOneMinute()
{
    // Must keep the format of the archive names, as the name expected below is put together from
    // it.
    const auto minute = [] { return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm")); };
    for (int round = 0; round < 3; ++round) {
        Company b;
        // The attached file makes the backup write a side archive too, which is the second file
        // that could be overwritten.
        QVERIFY(AttachmentService(b.d(), access::System).add(QStringLiteral("фактура.pdf"), "%PDF-1.4 фактура", {}, 0, 0, {}).ok());
        const QString stamp = minute();
        QString first;
        QString second;
        QCOMPARE(b.service().sealedBackup(b.out.path(), Password, &first).error, QString());
        const QByteArray firstBytes = Company::bytes(first);
        const QByteArray firstSide = Company::bytes(AttachmentStore::pathFor(first));
        // Without this, a side archive that was never written would read as empty both times and
        // pass the comparison below.
        QVERIFY(!firstSide.isEmpty());
        // The same minute's name taken.
        const QString sameMinute = b.out.filePath(QStringLiteral("Алфа ООД-%1.orx-enc").arg(stamp));
        // Normally the first archive already has this name. When the minute turned before it was
        // sealed, a file made by hand takes the name instead.
        if (!QFileInfo::exists(sameMinute))
            Company::writeFile(sameMinute, "an archive of this minute");
        const QByteArray sameMinuteBytes = Company::bytes(sameMinute);
        QCOMPARE(b.service().sealedBackup(b.out.path(), Password, &second).error, QString());
        // Checked after the second backup, so a turn of the minute anywhere in the round is seen.
        // The third round is judged even if it was split, so the test can't end without having
        // checked anything.
        if (minute() != stamp && round < 2)
            continue;
        QVERIFY(second != first && second != sameMinute);
        QCOMPARE(Company::bytes(first), firstBytes);
        QCOMPARE(Company::bytes(AttachmentStore::pathFor(first)), firstSide);
        QCOMPARE(Company::bytes(sameMinute), sameMinuteBytes);
        QVERIFY2(QFileInfo(second).fileName().endsWith(QStringLiteral("-2.orx-enc")), qPrintable(second));
        const QString target = b.out.filePath(QStringLiteral("второ.orx"));
        QCOMPARE(SecurityService::openBackup(second, Password, target).error, QString());
        // An empty list shows that the second archive was paired with a side archive under its own
        // numbered name, and that the attached content came back from it.
        QCOMPARE(CompanyRegistry::filesWithoutContent(target), QStringList());
        return;
    }
}

// The expected order is not that of adding: фактура.pdf is added first, yet договор.pdf leads the
// list.
void TestSecurity::sealedBackupNamesWhatItLacks_data()
{
    QTest::addColumn<bool>("sideGone");
    QTest::addColumn<QStringList>("lacking");
    QTest::newRow("side file gone") << true << QStringList{QStringLiteral("договор.pdf"), QStringLiteral("фактура.pdf")};
    QTest::newRow("side file without one content") << false << QStringList{QStringLiteral("договор.pdf")};
}

// The archive carries what the side file holds; the attached files it lacks are named from the company file's
// records, and the archive opens with what it carries.
void TestSecurity::sealedBackupNamesWhatItLacks()
{
    QFETCH(bool, sideGone);
    QFETCH(QStringList, lacking);
    Company b;
    const AttachmentService files(b.d(), access::System);
    QVERIFY(files.add(QStringLiteral("фактура.pdf"), "%PDF-1.4 фактура", {}, 0, 0, {}).ok());
    QVERIFY(files.add(QStringLiteral("договор.pdf"), "%PDF-1.4 договор", {}, 0, 0, {}).ok());
    // Two kinds of loss: the whole side file, or one content removed from it by the SHA-256 of its
    // bytes, which is how the store finds it. The company file's records stay in both cases.
    if (sideGone)
        QVERIFY(QFile::remove(AttachmentStore::pathFor(b.path())));
    else
        QVERIFY(AttachmentStore(b.d()).remove(AttachmentStore::sha256("%PDF-1.4 договор")));
    QString path;
    QString filesError;
    // Filled beforehand, so a service that appended to the list instead of replacing it would
    // fail.
    QStringList named{QStringLiteral("unchanged")};
    QCOMPARE(b.service().sealedBackup(b.out.path(), Password, &path, &filesError, &named).error, QString());
    QCOMPARE(named, lacking);
    // Missing content is reported through the list of names alone; it is neither a failure of the
    // backup nor an error of the side file.
    QCOMPARE(filesError, QString());
    // With the side file gone there is nothing to seal beside the archive; with one content left
    // there still is.
    QCOMPARE(QFileInfo::exists(AttachmentStore::pathFor(path)), !sideGone);
    const QString target = b.out.filePath(QStringLiteral("отворен.orx"));
    QCOMPARE(SecurityService::openBackup(path, Password, target, true).error, QString());
    // The names given at sealing must be the very ones found lacking in the opened company.
    QCOMPARE(CompanyRegistry::filesWithoutContent(target), lacking);
}

// An archive past the bound is refused by its size before it is read, the bound named.
void TestSecurity::archiveOverTheBound()
{
    Company b;
    const QString large = b.out.filePath(QStringLiteral("голям.orx-enc"));
    {
        QFile f(large);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The right opening bytes rule out a refusal as a foreign file, so only the size can be
        // the cause.
        QVERIFY(f.write(cryptobox::Magic) == cryptobox::Magic.size());
        // A sparse file: its size is past the bound, its blocks are not written.
        QVERIFY(f.resize(SecurityService::MaxArchiveBytes + 1));
    }
    const QString target = b.out.filePath(QStringLiteral("new.orx"));
    QCOMPARE(SecurityService::openBackup(large, Password, target).error,
             QStringLiteral("Файлът „%1“ е по-голям от 1024 MB: шифрован архив се отваря до 1024 MB.")
                 .arg(QDir::toNativeSeparators(large)));
    QVERIFY(!QFileInfo::exists(target));
}

// The count written is 200000, so 800001 is the first value above four times that.
void TestSecurity::storedCountPastTheBound_data()
{
    QTest::addColumn<quint32>("count");
    QTest::newRow("above four times the count written") << quint32(800001);
    QTest::newRow("the former bound") << quint32(10000000);
}

// A stored key-derivation count past the bound is damage: refused before a key is derived (so not as a wrong
// password), the archive and its folder byte for byte as they were, nothing opened, nothing recorded.
void TestSecurity::storedCountPastTheBound()
{
    QFETCH(quint32, count);
    Company b;
    QString path;
    QCOMPARE(b.service().sealedBackup(b.out.path(), Password, &path).error, QString());
    QByteArray archive = Company::bytes(path);
    // Overwrites four bytes in place, so the archive keeps its length and all its other bytes.
    qToBigEndian(count, reinterpret_cast<uchar *>(archive.data()) + 25);
    Company::writeFile(path, archive);
    // Taken after the damage is written, so the comparisons below see only what the two opening
    // calls do.
    const QStringList names = b.written();
    const QString before = test::snapshot(b.d());

    const QString target = b.out.filePath(QStringLiteral("opened.orx"));
    // Both ways of opening must refuse alike. The message leaves out the password, which shows
    // that the count was judged before any decryption was tried.
    QCOMPARE(b.service().openAsCompany(path, Password, target).error, QStringLiteral("Файлът е повреден."));
    QCOMPARE(SecurityService::openBackup(path, Password, target).error, QStringLiteral("Файлът е повреден."));
    QCOMPARE(Company::bytes(path), archive);
    QCOMPARE(b.written(), names);
    QCOMPARE(test::snapshot(b.d()), before);
}

void TestSecurity::openBackupRefusals()
{
    Company b;
    const QString target = b.out.filePath(QStringLiteral("new.orx"));
    const QString missing = b.out.filePath(QStringLiteral("missing.orx-enc"));
    QCOMPARE(SecurityService::openBackup(missing, Password, target).error,
             QStringLiteral("Файлът „%1“ не може да бъде прочетен.").arg(QDir::toNativeSeparators(missing)));

    const QString plain = b.out.filePath(QStringLiteral("plain.orx-enc"));
    // Long enough to hold a header but without the opening bytes of an archive, so it is turned
    // away before the password matters.
    Company::writeFile(plain, QByteArray(200, 'x'));
    QCOMPARE(SecurityService::openBackup(plain, Password, target).error,
             QStringLiteral("Файлът не е шифрован архив на „Orvexa“."));

    const QString notCompany = b.out.filePath(QStringLiteral("text.orx-enc"));
    // Properly sealed, but the content differs from a SQLite header in one digit, so the refusal
    // can come only from looking at the decrypted bytes. The low count of 1000 keeps the key
    // derivation quick and is well below the bound.
    Company::writeFile(notCompany, cryptobox::seal("SQLite format 2 and more", Password, 1000));
    QCOMPARE(SecurityService::openBackup(notCompany, Password, target).error,
             QStringLiteral("Архивът не съдържа фирмен файл."));
    QVERIFY(!QFileInfo::exists(target));

    const QString sqlite = b.out.filePath(QStringLiteral("sqlite.orx-enc"));
    // The header text alone passes as a company file: opening looks at how the content starts and
    // does not check the database behind it.
    Company::writeFile(sqlite, cryptobox::seal("SQLite format 3", Password, 1000));
    // Missing folders are not created for the target, unlike in companycopy::write.
    const QString nowhere = b.out.filePath(QStringLiteral("no/such/folder/new.orx"));
    QCOMPARE(SecurityService::openBackup(sqlite, Password, nowhere).error,
             QStringLiteral("Файлът „%1“ не може да бъде записан.").arg(QDir::toNativeSeparators(nowhere)));
    // The same archive opens once the target can be written, so the refusal above was due to the
    // path alone.
    QCOMPARE(SecurityService::openBackup(sqlite, Password, target).error, QString());
    QCOMPARE(Company::bytes(target), QByteArray("SQLite format 3"));

    // A file that takes the name beside the opened part is not this call's: it stays as it was, nothing opens and
    // no part stays; with and without a sealed copy of attached files.
    const QString sided = b.out.filePath(QStringLiteral("sided.orx-enc"));
    Company::writeFile(sided, cryptobox::seal("SQLite format 3", Password, 1000));
    Company::writeFile(AttachmentStore::pathFor(sided), cryptobox::seal("SQLite format 3", Password, 1000));
    const QDir folder(b.out.path());
    // The pattern also matches a side file named after a part, so the list shows both the working
    // files and the foreign one planted beside them.
    const auto parts = [&] { return folder.entryList({QStringLiteral("opened-*")}, QDir::Files | QDir::Hidden); };
    for (const QString &archive : {sqlite, sided}) {
        const QString again = b.out.filePath(QStringLiteral("again.orx"));
        QStringList foreign;
        // The hook runs inside openBackup. At this step the part exists but the file beside it
        // does not yet, and that is the moment when the foreign file takes the name.
        fileStepDone = [&](const char *step) {
            if (qstrcmp(step, "leftover made") != 0)
                return;
            for (const QString &part : parts()) {
                foreign << b.out.filePath(AttachmentStore::pathFor(part));
                Company::writeFile(foreign.last(), "not ours");
            }
        };
        const QString error = SecurityService::openBackup(archive, Password, again).error;
        // Cleared before any comparison: a failing QCOMPARE leaves the function at once, and the
        // hook would keep references to locals that are gone.
        fileStepDone = nullptr;
        QCOMPARE(error, QStringLiteral("Файлът „%1“ не може да бъде записан.")
                            .arg(QDir::toNativeSeparators(AttachmentStore::pathFor(again))));
        // One entry proves that the hook was reached and that a single part was there; otherwise
        // the checks below would be reading from an empty list.
        QCOMPARE(foreign.size(), 1);
        QCOMPARE(Company::bytes(foreign.first()), QByteArray("not ours"));
        QVERIFY(!QFileInfo::exists(again));
        QCOMPARE(parts(), QStringList{QFileInfo(foreign.first()).fileName()});
        // Removed so that the second round starts with no parts and its count begins from zero
        // again.
        QFile::remove(foreign.first());
    }
}

void TestSecurity::companyCopyCheck()
{
    Company b;
    // The folder copies does not exist yet; writing the copy has to create it.
    const QString copy = b.out.filePath(QStringLiteral("copies/copy.orx"));
    QCOMPARE(companycopy::write(b.d(), copy).error, QString());
    QCOMPARE(companycopy::verify(copy, b.db.get()).error, QString());
    // A second copy replaces the first.
    QCOMPARE(companycopy::write(b.d(), copy).error, QString());

    // Changes the books after the copy was made. Compared with its source the copy is now out of
    // date, and the error quotes the first query that differs; checked on its own it is still
    // sound.
    b.draftLine(QStringLiteral("501"), QStringLiteral("411"));
    QCOMPARE(companycopy::verify(copy, b.db.get()).error,
             QStringLiteral("копието се различава от данните (SELECT COUNT(*) FROM documents)"));
    QCOMPARE(companycopy::verify(copy).error, QString());

    // Books without the company row: the database is valid and can be copied, but verify refuses
    // it as a company file.
    AdminBooks empty;
    const QString noCompany = b.out.filePath(QStringLiteral("empty.orx"));
    QCOMPARE(companycopy::write(empty.d(), noCompany).error, QString());
    QCOMPARE(companycopy::verify(noCompany).error, QStringLiteral("файлът не съдържа фирма"));

    const QString garbage = b.out.filePath(QStringLiteral("garbage.orx"));
    Company::writeFile(garbage, QByteArray(4096, 'g'));
    QVERIFY(!companycopy::verify(garbage).ok());
}

// Only the exact lower-case words count. Any other value, even with a trailing blank, still
// overrides the real state but reads as unknown.
void TestSecurity::overrideFromEnvironment_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("text");
    QTest::newRow("on") << QByteArray("on") << QStringLiteral("on") << QStringLiteral("дискът е шифрован");
    QTest::newRow("off") << QByteArray("off") << QStringLiteral("off") << QStringLiteral("дискът не е шифрован");
    QTest::newRow("ON") << QByteArray("ON") << QStringLiteral("unknown") << QStringLiteral("състоянието не е известно");
    QTest::newRow("off and blank") << QByteArray("off ") << QStringLiteral("unknown")
                                   << QStringLiteral("състоянието не е известно");
    QTest::newRow("yes") << QByteArray("yes") << QStringLiteral("unknown")
                         << QStringLiteral("състоянието не е известно");
}

void TestSecurity::overrideFromEnvironment()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, state);
    QFETCH(QString, text);
    setDiskEnv(value);
    const DiskEncryptionState s = SecurityService::diskEncryption();
    QCOMPARE(s.state, state);
    QCOMPARE(s.text, text);
}

void TestSecurity::overrideBypassesCache()
{
    // The override neither reads nor fills the run's cache (nothing asked it before in this run).
    setDiskEnv("on");
    // An age of -1 keeps the first answer for the whole run, so if the override were stored, the
    // calls without it below would return it.
    QCOMPARE(SecurityService::diskEncryptionCached(-1).state, QStringLiteral("on"));
    QCOMPARE(SecurityService::diskEncryptionCached(-1).state, QStringLiteral("on"));
    setDiskEnv(QByteArray());
    // The true state depends on the machine, so it is not compared with a fixed text but used as
    // the expected answer for the cache.
    const DiskEncryptionState asked = SecurityService::diskEncryption();
    QCOMPARE(SecurityService::diskEncryptionCached(-1).text, asked.text);
    setDiskEnv("off");
    QCOMPARE(SecurityService::diskEncryptionCached(-1).state, QStringLiteral("off"));
    // An empty variable counts as no override, so the answer comes from the cache filled above and
    // not from the earlier off.
    setDiskEnv("");
    QCOMPARE(SecurityService::diskEncryptionCached(-1).text, asked.text);
}

void TestSecurity::cacheAge()
{
    int questions = 0;
    // The text carries the number of the question, so "1" means the first answer was kept and "2"
    // that the source was asked again.
    const auto ask = [&questions] {
        ++questions;
        return DiskEncryptionState{QStringLiteral("on"), QString::number(questions)};
    };
    // Starts 200 ms into a second, so adding 999 ms crosses a clock second although less than a
    // second has passed. This tells elapsed time apart from a comparison of clock seconds.
    const QDateTime start(QDate(2026, 3, 2), QTime(10, 0, 0, 200));

    DiskEncryptionCache once;
    QCOMPARE(once.get(-1, start, ask).text, QStringLiteral("1"));
    QCOMPARE(once.get(-1, start.addDays(3), ask).text, QStringLiteral("1"));

    questions = 0;
    DiskEncryptionCache zero;
    // Age counts in full seconds and must exceed the limit: 999 ms is age 0 and keeps the answer,
    // 1000 ms is age 1 and asks again.
    QCOMPARE(zero.get(0, start, ask).text, QStringLiteral("1"));
    QCOMPARE(zero.get(0, start.addMSecs(999), ask).text, QStringLiteral("1"));
    QCOMPARE(zero.get(0, start.addMSecs(1000), ask).text, QStringLiteral("2"));

    questions = 0;
    DiskEncryptionCache five;
    QCOMPARE(five.get(300, start, ask).text, QStringLiteral("1"));
    // By the same rule 300.999 s still counts as 300 and is kept, while 301 s is asked anew.
    QCOMPARE(five.get(300, start.addSecs(300).addMSecs(999), ask).text, QStringLiteral("1"));
    QCOMPARE(five.get(300, start.addSecs(301), ask).text, QStringLiteral("2"));
    // Age runs from the latest answer: 400 s after the start is only 99 s after the second
    // question.
    QCOMPARE(five.get(300, start.addSecs(400), ask).text, QStringLiteral("2"));
}

// Blanks and line breaks around the code are dropped and the whole number is compared, so 12 is
// not taken for 1. An unknown code is quoted in the text; empty output has none to quote.
void TestSecurity::parsesBitLocker_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("text");
    QTest::newRow("1 and a line break") << QStringLiteral("1\r\n") << QStringLiteral("on")
                                        << QStringLiteral("BitLocker е включен");
    QTest::newRow("2") << QStringLiteral(" 2 ") << QStringLiteral("off") << QStringLiteral("BitLocker е изключен");
    QTest::newRow("0") << QStringLiteral("0\n") << QStringLiteral("unknown")
                       << QStringLiteral("състоянието на BitLocker не е известно (код 0)");
    QTest::newRow("3") << QStringLiteral("3") << QStringLiteral("unknown")
                       << QStringLiteral("състоянието на BitLocker не е известно (код 3)");
    QTest::newRow("12") << QStringLiteral("12") << QStringLiteral("unknown")
                        << QStringLiteral("състоянието на BitLocker не е известно (код 12)");
    QTest::newRow("empty") << QStringLiteral(" \r\n") << QStringLiteral("unknown")
                           << QStringLiteral("състоянието на BitLocker не е известно");
}

void TestSecurity::parsesBitLocker()
{
    QFETCH(QString, output);
    QFETCH(QString, state);
    QFETCH(QString, text);
    const DiskEncryptionState s = SecurityService::parseBitLocker(output);
    QCOMPARE(s.state, state);
    QCOMPARE(s.text, text);
}

// The match respects case, and a report that holds both sentences counts as on even though Off
// comes first.
void TestSecurity::parsesFileVault_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("text");
    QTest::newRow("on") << QStringLiteral("FileVault is On.\n") << QStringLiteral("on")
                        << QStringLiteral("FileVault е включен");
    QTest::newRow("off") << QStringLiteral("FileVault is Off.") << QStringLiteral("off")
                         << QStringLiteral("FileVault е изключен");
    QTest::newRow("on wins") << QStringLiteral("FileVault is Off.\nFileVault is On.") << QStringLiteral("on")
                             << QStringLiteral("FileVault е включен");
    QTest::newRow("lower case") << QStringLiteral("filevault is on.") << QStringLiteral("unknown")
                                << QStringLiteral("състоянието на FileVault не е известно");
    QTest::newRow("empty") << QString() << QStringLiteral("unknown")
                           << QStringLiteral("състоянието на FileVault не е известно");
}

void TestSecurity::parsesFileVault()
{
    QFETCH(QString, output);
    QFETCH(QString, state);
    QFETCH(QString, text);
    const DiskEncryptionState s = SecurityService::parseFileVault(output);
    QCOMPARE(s.state, state);
    QCOMPARE(s.text, text);
}

// Only the exact value 0 switches the notice off; a missing row, an empty value or anything else
// leaves it on. A null string stands for the missing row.
void TestSecurity::diskNotice_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("on");
    QTest::newRow("no row") << QString() << true;
    QTest::newRow("empty") << QStringLiteral("") << true;
    QTest::newRow("false") << QStringLiteral("false") << true;
    QTest::newRow("1") << QStringLiteral("1") << true;
    QTest::newRow("0") << QStringLiteral("0") << false;
    QTest::newRow("0 and blank") << QStringLiteral("0 ") << true;
}

void TestSecurity::diskNotice()
{
    QFETCH(QString, value);
    QFETCH(bool, on);
    AdminBooks b;
    // Clears any row the books may start with, so the first case really has none.
    b.db->exec(QStringLiteral("DELETE FROM settings WHERE key = 'security.disk_notice'"));
    if (!value.isNull())
        b.db->exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('security.disk_notice', ?)"), {value});
    QCOMPARE((SecurityService{b.d(), access::System}.diskNotice()), on);
}

void TestSecurity::setsDiskNotice()
{
    AdminBooks b;
    const SecurityService service{b.d(), QStringLiteral("Иван Петров")};
    QVERIFY(service.diskNotice());
    const OpResult off = service.setDiskNotice(false);
    QCOMPARE(off.error, QString());
    QCOMPARE(off.id, 0);
    // Read straight from the table, because diskNotice() takes only the exact text 0 as off.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT value FROM settings WHERE key = 'security.disk_notice'")).toString(),
             QStringLiteral("0"));
    QVERIFY(!service.diskNotice());
    QCOMPARE(b.lastRecord().action, QStringLiteral("Напомнянето за шифрован диск е изключено"));
    QVERIFY(service.setDiskNotice(true).ok());
    QVERIFY(service.diskNotice());
    QCOMPARE(b.lastRecord().action, QStringLiteral("Напомнянето за шифрован диск е включено"));

    const QString accountant = b.accountant();
    const OpResult refused = SecurityService{b.d(), accountant}.setDiskNotice(false);
    QCOMPARE(refused.error, b.refusal(accountant, QStringLiteral("admin.settings")));
    // The notice was switched on just before, so a refused call that had stored its value all the
    // same would show here.
    QVERIFY(service.diskNotice());
}

QTEST_GUILESS_MAIN(TestSecurity)
#include "tst_security.moc"
