#include "core/database.h"
#include "core/plural.h"
#include "core/tempfiles.h"
#include "core/tempfiles_p.h"
#include "core/wholefile.h"
#include "filesizelimit.h"
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMap>
#include <QPdfWriter>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <filesystem>

using namespace tuvel;

namespace {

// The lock of a run that ended without taking it away, in the run's folder.
bool lockOfEndedRun(const QString &folder)
{
    QProcess gone;
    gone.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
    return gone.waitForFinished()
           && writeWholeFile(QDir(folder).filePath(QStringLiteral(".run.lock")),
                             gone.readAllStandardOutput().trimmed() + "\norvexa\n"
                                 + QSysInfo::machineHostName().toUtf8() + '\n');
}

} // namespace

class TestTempFiles : public QObject {
    Q_OBJECT

private slots:
    // The folder is the user's alone, inside the temporary folder, and the same for the whole run.
    void folderIsPrivate()
    {
        const QString folder = privateTempFolder();
        QVERIFY(!folder.isEmpty());
        QCOMPARE(QFileInfo(folder).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                                    | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                 QFileDevice::Permissions());
        QCOMPARE(privateTempFolder(), folder);
    }

    // A second batch of the same letters gets a name of its own; a folder in the name never leads elsewhere.
    void namesNeverRepeat()
    {
        const QString first = privateTempFile(QStringLiteral("Напомняне за плащане.pdf"));
        const QString second = privateTempFile(QStringLiteral("Напомняне за плащане.pdf"));
        QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("Напомняне за плащане.pdf"));
        QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("Напомняне за плащане (2).pdf"));
        QCOMPARE(QFileInfo(first).absolutePath(), privateTempFolder());
        const QString escaping = privateTempFile(QStringLiteral("../../etc/passwd"));
        QCOMPARE(QFileInfo(escaping).absolutePath(), privateTempFolder());
        QCOMPARE(QFileInfo(escaping).fileName(), QStringLiteral("passwd"));
        QCOMPARE(QFileInfo(privateTempFile(QStringLiteral(".."))).absolutePath(), privateTempFolder());
    }

    // A file written whole takes the place of the earlier one; a write that cannot be made says why and leaves
    // what stood there.
    void wholeFiles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("отчет.csv"));
        QVERIFY(writeWholeFile(path, "old"));
        QVERIFY(writeWholeFile(path, "новото съдържание"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("новото съдържание"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("отчет.csv")});

        QString error;
        QVERIFY(!writeWholeFile(dir.filePath(QStringLiteral("няма/отчет.csv")), "x", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("папка")));
        error.clear();
        QVERIFY(!writeWholeFile(dir.filePath(QStringLiteral("папка")), "x", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("папка"))).isDir());
    }

    // A new file takes the first free name beside the user's files and never their place, nor that of a link or
    // what it points to; one that cannot be written says why and leaves nothing.
    void newFilesReplaceNothing()
    {
        QTemporaryDir dir;
        const QDir folder(dir.path());
        QVERIFY(writeWholeFile(folder.filePath(QStringLiteral("Фактура 1.pdf")), "the user's"));
        QCOMPARE(placeNewFile(dir.path(), QStringLiteral("Фактура 1.pdf"), "new"),
                 folder.filePath(QStringLiteral("Фактура 1 (2).pdf")));
        QCOMPARE(placeNewFile(dir.path(), QStringLiteral("../Фактура 1.pdf"), "newer"),
                 folder.filePath(QStringLiteral("Фактура 1 (3).pdf")));
        // A link at the name, dangling or not, stays a link, and nothing is written where it points.
        const QString elsewhere = dir.filePath(QStringLiteral("другаде"));
        QVERIFY(QFile::link(elsewhere, folder.filePath(QStringLiteral("Писма.pdf"))));
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("Фактура 1.pdf")), folder.filePath(QStringLiteral("Писма (2).pdf"))));
        QCOMPARE(placeNewFile(dir.path(), QStringLiteral("Писма.pdf"), "letters"),
                 folder.filePath(QStringLiteral("Писма (3).pdf")));
        QVERIFY(!QFileInfo::exists(elsewhere) && QFileInfo(folder.filePath(QStringLiteral("Писма.pdf"))).isSymLink());
        const QMap<QString, QByteArray> expected{{QStringLiteral("Фактура 1.pdf"), "the user's"},
                                                 {QStringLiteral("Фактура 1 (2).pdf"), "new"},
                                                 {QStringLiteral("Фактура 1 (3).pdf"), "newer"},
                                                 {QStringLiteral("Писма.pdf"), "(unread)"},
                                                 {QStringLiteral("Писма (2).pdf"), "the user's"},
                                                 {QStringLiteral("Писма (3).pdf"), "letters"}};
        const auto filesThere = [&] {
            QMap<QString, QByteArray> files;
            for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
                QFile file(folder.filePath(name));
                files.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unread)"));
            }
            return files;
        };
        QCOMPARE(filesThere(), expected);

        // A disk that takes a kilobyte, here and into folders that are not there yet: none of those stays.
        const QString missing = folder.filePath(QStringLiteral("няма/вътре"));
        for (const QString &into : {dir.path(), missing}) {
            QString error;
            QString placed;
            {
                const test::FileSizeLimit full(1024);
                placed = placeNewFile(into, QStringLiteral("Фактура 1.pdf"), QByteArray(4000, 'x'), &error);
            }
            QCOMPARE(placed, QString());
            QVERIFY(!error.isEmpty());
            QCOMPARE(filesThere(), expected);
            QCOMPARE(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).size(), 6);
        }
        // A folder that cannot be made: a file is in the way.
        QString error;
        QCOMPARE(placeNewFile(folder.filePath(QStringLiteral("Фактура 1.pdf/вътре")), QStringLiteral("Фактура 1.pdf"), "x",
                              &error),
                 QString());
        QCOMPARE(error, QStringLiteral("папката не може да бъде създадена"));
        QCOMPARE(filesThere(), expected);
        // The folders are made for the file that takes its name there.
        const QString made = QDir(missing).filePath(QStringLiteral("Фактура 1.pdf"));
        QCOMPARE(placeNewFile(missing, QStringLiteral("Фактура 1.pdf"), "x"), made);
        QFile placed(made);
        QVERIFY(placed.open(QIODevice::ReadOnly));
        QCOMPARE(placed.readAll(), QByteArray("x"));
        QCOMPARE(QDir(missing).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                 QStringList{QStringLiteral("Фактура 1.pdf")});
    }

    // A start removes the folder a killed run left, known by its lock; the folders of live runs, one without a lock
    // and a link stay.
    void foldersOfGoneRunsAreRemoved()
    {
        const QString own = privateTempFolder();
        const QDir temp(QDir::tempPath());
        // A process that has ended: its id names no live run.
        QProcess gone;
        gone.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
        QVERIFY(gone.waitForFinished());
        const QByteArray deadPid = gone.readAllStandardOutput().trimmed();
        QVERIFY(!deadPid.isEmpty());

        QTemporaryDir killed(temp.filePath(QStringLiteral("orvexa-XXXXXX")));
        killed.setAutoRemove(false);
        QVERIFY(writeWholeFile(killed.filePath(QStringLiteral(".run.lock")),
                               deadPid + "\norvexa\n" + QSysInfo::machineHostName().toUtf8() + '\n'));
        QVERIFY(writeWholeFile(killed.filePath(QStringLiteral("Напомняне за плащане.pdf")), "%PDF-1.4 салда"));

        QTemporaryDir live(temp.filePath(QStringLiteral("orvexa-XXXXXX")));
        QLockFile held(live.filePath(QStringLiteral(".run.lock")));
        QVERIFY(held.tryLock(0));
        QTemporaryDir unmarked(temp.filePath(QStringLiteral("orvexa-XXXXXX")));
        QTemporaryDir target;
        QVERIFY(writeWholeFile(QDir(target.path()).filePath(QStringLiteral(".run.lock")),
                               deadPid + "\norvexa\n" + QSysInfo::machineHostName().toUtf8() + '\n'));
        const QString link = temp.filePath(QStringLiteral("orvexa-link-%1").arg(QCoreApplication::applicationPid()));
        QVERIFY(QFile::link(target.path(), link));

        removeStaleTempFolders();
        const bool killedGone = !QFileInfo::exists(killed.path());
        if (!killedGone)
            killed.setAutoRemove(true);
        QFile::remove(link);
        QVERIFY(killedGone);
        QVERIFY(QFileInfo(own).isDir());
        QVERIFY(QFileInfo(live.path()).isDir());
        QVERIFY(QFileInfo(unmarked.path()).isDir());
        QVERIFY(QFileInfo::exists(QDir(target.path()).filePath(QStringLiteral(".run.lock"))));
    }

    // A run killed while its folder was made leaves the folder empty, or holding a lock it never wrote: once older
    // than a run takes to write its lock, such a folder goes; a younger one may be a run starting and stays.
    void foldersKilledWhileMadeAreRemoved()
    {
        const QDir temp(QDir::tempPath());
        const auto folder = [&](bool withLock, bool old) {
            QTemporaryDir dir(temp.filePath(QStringLiteral("orvexa-XXXXXX")));
            dir.setAutoRemove(false);
            const QString lock = dir.filePath(QStringLiteral(".run.lock"));
            if (withLock)
                QFile(lock).open(QIODevice::WriteOnly);
            if (old) {
                // A day ago, as the start's clock sees it.
                const auto dayAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
                if (withLock)
                    std::filesystem::last_write_time(QFile::encodeName(lock).toStdString(), dayAgo);
                std::filesystem::last_write_time(QFile::encodeName(dir.path()).toStdString(), dayAgo);
            }
            return dir.path();
        };
        const QString empty = folder(false, true);
        const QString emptyLock = folder(true, true);
        const QString starting = folder(false, false);
        const QString startingLock = folder(true, false);

        removeStaleTempFolders();
        const bool emptyGone = !QFileInfo::exists(empty);
        const bool emptyLockGone = !QFileInfo::exists(emptyLock);
        const bool startingStays = QFileInfo(starting).isDir();
        const bool startingLockStays = QFileInfo(QDir(startingLock).filePath(QStringLiteral(".run.lock"))).isFile();
        for (const QString &path : {empty, emptyLock, starting, startingLock})
            QDir(path).removeRecursively();
        QVERIFY(emptyGone);
        QVERIFY(emptyLockGone);
        QVERIFY(startingStays);
        QVERIFY(startingLockStays);
    }

    // A start removes only folders named as runs' folders are: the update's download, the licence texts and a
    // temporary folder named by the application stay, however old and without a lock.
    void foldersOfOtherUsesStay_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("update download") << QStringLiteral("Orvexa-update");
        QTest::newRow("licence texts") << QStringLiteral("Orvexa-licenses");
        QTest::newRow("application's temporary folder") << QStringLiteral("Orvexa-aB3dE9");
        QTest::newRow("longer name") << QStringLiteral("orvexa-aB3dE9x");
    }
    void foldersOfOtherUsesStay()
    {
        QFETCH(QString, name);
        const QString path = QDir(QDir::tempPath()).filePath(name);
        QVERIFY(QDir().mkpath(path));
        const QString file = QDir(path).filePath(QStringLiteral("Orvexa-2.4.1.tar.gz"));
        QVERIFY(writeWholeFile(file, "изтеглено"));
        // A day ago, as the start's clock sees it.
        const auto dayAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
        std::filesystem::last_write_time(QFile::encodeName(path).toStdString(), dayAgo);

        removeStaleTempFolders();
        const bool stays = QFileInfo::exists(file);
        QDir(path).removeRecursively();
        QVERIFY(stays);
    }

    // The note of a placing names only files of its own folder, its parts and second names under the placing's
    // names: a note that leads elsewhere is none, and the start then touches nothing of it.
    void placingNotesStayInTheirFolder_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("part");
        QTest::addColumn<bool>("read");
        const QString folder = QStringLiteral("/home/u/Документи/");
        const QString part = folder + QStringLiteral("DEKLAR.TXT-0123456789ab-1.orx-part");
        QTest::newRow("its own") << folder + QStringLiteral("DEKLAR.TXT") << part << true;
        QTest::newRow("a target elsewhere") << QStringLiteral("/home/u/.bashrc") << part << false;
        QTest::newRow("a target through ..") << folder + QStringLiteral("../.bashrc") << part << false;
        QTest::newRow("a part of another name")
            << folder + QStringLiteral("DEKLAR.TXT") << folder + QStringLiteral("DEKLAR.TXT.orx-part") << false;
        QTest::newRow("a part elsewhere") << folder + QStringLiteral("DEKLAR.TXT")
                                          << QStringLiteral("/home/u/DEKLAR.TXT-0123456789ab-1.orx-part") << false;
    }
    void placingNotesStayInTheirFolder()
    {
        QFETCH(QString, target);
        QFETCH(QString, part);
        QFETCH(bool, read);
        const QByteArray note = QJsonDocument(QJsonObject{{QStringLiteral("files"),
                                                           QJsonArray{QJsonObject{{QStringLiteral("target"), target},
                                                                                  {QStringLiteral("part"), part}}}}})
                                    .toJson();
        const auto files = placingNote(note, QStringLiteral("/home/u/Документи"), QStringLiteral("0123456789ab"));
        QCOMPARE(files.has_value(), read);
        if (read)
            QCOMPARE(files->first().target, target);
        QVERIFY(!placingNote(QByteArray(MaxPlacingNote + 1, ' '), QStringLiteral("/home/u"), QStringLiteral("0123456789ab")));
    }

    // A killed run's leftovers go with the logs SQLite kept beside them; a file it did not name stays with its own.
    void leftoversGoWithTheirLogs()
    {
        QProcess gone;
        gone.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
        QVERIFY(gone.waitForFinished());
        const QByteArray deadPid = gone.readAllStandardOutput().trimmed();
        QTemporaryDir killed(QDir(QDir::tempPath()).filePath(QStringLiteral("orvexa-XXXXXX")));
        killed.setAutoRemove(false);
        QVERIFY(writeWholeFile(killed.filePath(QStringLiteral(".run.lock")),
                               deadPid + "\norvexa\n" + QSysInfo::machineHostName().toUtf8() + '\n'));
        QTemporaryDir chosen;
        const QString part = chosen.filePath(QStringLiteral("copy-1a2b3c.orx-part"));
        for (const QString &name : {part, part + QStringLiteral("-journal"), chosen.filePath(QStringLiteral("копие.orx")),
                                    chosen.filePath(QStringLiteral("копие.orx-journal"))})
            QVERIFY(writeWholeFile(name, "SQLite"));
        QVERIFY(writeWholeFile(killed.filePath(QStringLiteral(".leftovers")), (part + QStringLiteral("\t\n")).toUtf8()));

        removeStaleTempFolders();
        const bool killedGone = !QFileInfo::exists(killed.path());
        if (!killedGone)
            killed.setAutoRemove(true);
        QVERIFY(killedGone);
        QCOMPARE(QDir(chosen.path()).entryList(QDir::Files),
                 (QStringList{QStringLiteral("копие.orx"), QStringLiteral("копие.orx-journal")}));
    }

    // A killed run's list of leftovers, an earlier version's placing in its folder, and a placing's note beside the
    // files, crafted to name files the program did not make: a file elsewhere, one without the program's name of a
    // part, one whose identity the placing did not record. Nothing of the user's goes.
    void craftedListsRemoveNothingOfTheUsers_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("leftovers, a company file elsewhere") << "leftovers" << "{other}/копие.orx\n" << false;
        QTest::newRow("leftovers of the earlier format")
            << "leftovers" << "{other}/копие.orx\t\n{folder}/друга фирма.orx\t{other}/няма\n" << false;
        QTest::newRow("leftovers, a part not of the program's names") << "leftovers" << "{other}/отчет.orx-part\n" << false;
        QTest::newRow("an earlier placing, a new name without an identity")
            << "earlier" << R"([{"target": "{folder}/друга фирма.orx", "fresh": true}])" << false;
        QTest::newRow("an earlier placing, a part elsewhere")
            << "earlier" << R"([{"target": "{folder}/отчет.txt", "part": "{other}/копие.orx"}])" << false;
        QTest::newRow("an earlier placing, a second name elsewhere")
            << "earlier" << R"([{"target": "{other}/копие.orx", "aside": "{folder}/друга фирма.orx"}])" << true;
        QTest::newRow("a note, a new name without an identity")
            << "note" << R"([{"target": "{folder}/друга фирма.orx", "fresh": true, "identity": ""}])" << false;
        QTest::newRow("a note, a placed file without an identity")
            << "note" << R"([{"target": "{folder}/друга фирма.orx", "part": "{folder}/друга фирма.orx-{piece}-1.orx-part"}])"
            << false;
    }
    void craftedListsRemoveNothingOfTheUsers()
    {
        QFETCH(QString, list);
        QFETCH(QString, text);
        QFETCH(bool, recorded);
        QTemporaryDir folder;
        QTemporaryDir other;
        const QString token = QStringLiteral("0123456789abcdef0123456789abcdef");
        const QString piece = placingPiece(token);
        const QMap<QString, QByteArray> users{{folder.filePath(QStringLiteral("друга фирма.orx")), "SQLite format 3 фирма"},
                                              {folder.filePath(QStringLiteral("отчет.txt")), "отчет"},
                                              {other.filePath(QStringLiteral("копие.orx")), "SQLite format 3 копие"},
                                              {other.filePath(QStringLiteral("отчет.orx-part")), "част"}};
        for (auto it = users.cbegin(); it != users.cend(); ++it)
            QVERIFY(writeWholeFile(it.key(), it.value()));
        text.replace(QLatin1String("{folder}"), folder.path())
            .replace(QLatin1String("{other}"), other.path())
            .replace(QLatin1String("{piece}"), piece);

        QTemporaryDir killed(QDir(QDir::tempPath()).filePath(QStringLiteral("orvexa-XXXXXX")));
        QVERIFY(lockOfEndedRun(killed.path()));
        // The company file of the placing: it names the killed run's placing in the folder, or holds the token of an
        // earlier one as recorded.
        const QString company = folder.filePath(QStringLiteral("фирма.orx"));
        const bool named = list == QLatin1String("note");
        if (named || recorded)
            Database::open(company)->exec(
                QStringLiteral("INSERT INTO placed_files (token, run, places, recorded) VALUES (?, ?, ?, ?)"),
                {token, named ? QVariant(killed.path()) : QVariant(), QString::fromUtf8(placesText({{folder.path()}, {}})),
                 recorded ? 1 : 0});
        if (list == QLatin1String("leftovers")) {
            QVERIFY(writeWholeFile(killed.filePath(QStringLiteral(".leftovers")), text.toUtf8()));
        } else if (list == QLatin1String("earlier")) {
            const QJsonObject placing{{QStringLiteral("company"), company},
                                      {QStringLiteral("files"), QJsonDocument::fromJson(text.toUtf8()).array()}};
            QVERIFY(writeWholeFile(killed.filePath(QStringLiteral(".placing-") + token), QJsonDocument(placing).toJson()));
        } else {
            const QJsonObject note{{QStringLiteral("files"), QJsonDocument::fromJson(text.toUtf8()).array()}};
            QVERIFY(writeWholeFile(folder.filePath(QStringLiteral(".orvexa-%1.orx-placing").arg(piece)),
                                   QJsonDocument(note).toJson()));
            QVERIFY(writeWholeFile(killed.filePath(QStringLiteral(".placing-") + token),
                                   QJsonDocument(QJsonObject{{QStringLiteral("company"), company}}).toJson()));
        }

        removeStaleTempFolders();
        QVERIFY(!QFileInfo::exists(killed.path()));
        for (auto it = users.cbegin(); it != users.cend(); ++it) {
            QFile file(it.key());
            QVERIFY2(file.open(QIODevice::ReadOnly) && file.readAll() == it.value(), qPrintable(it.key()));
        }
    }

    // A folder or a file whose name holds what looks like an arg() marker: each file takes its name there, and
    // nothing of the writing is left in the folder or lands beside it.
    void namesWithMarkers_data()
    {
        QTest::addColumn<QString>("folderName");
        QTest::newRow("%2C") << QStringLiteral("Отчети%2C2026");
        QTest::newRow("%1") << QStringLiteral("a%1b");
        QTest::newRow("%%") << QStringLiteral("100%%");
        QTest::newRow("%1 and %2") << QStringLiteral("%2 и %1");
    }
    void namesWithMarkers()
    {
        QFETCH(QString, folderName);
        QTemporaryDir dir;
        const QString folder = dir.filePath(folderName);
        QVERIFY(QDir().mkpath(folder));
        const QDir in(folder);
        QVERIFY(writeWholeFile(in.filePath(QStringLiteral("report.csv")), "csv"));
        QVERIFY(writeWholeFiles({{in.filePath(QStringLiteral("DEKLAR.TXT")), "deklar"},
                                 {in.filePath(QStringLiteral("PRODAGBI%1.TXT")), "prodagbi"}}));
        QCOMPARE(placeNewFile(folder, QStringLiteral("отчет%1.pdf"), "first"), in.filePath(QStringLiteral("отчет%1.pdf")));
        QCOMPARE(placeNewFile(folder, QStringLiteral("отчет%1.pdf"), "second"),
                 in.filePath(QStringLiteral("отчет%1 (2).pdf")));
        const QString part = newLeftover(in.filePath(QStringLiteral("копие%1.orx")), QStringLiteral(".orx-part"));
        QCOMPARE(QFileInfo(part).absolutePath(), folder);
        QVERIFY2(QFileInfo(part).fileName().startsWith(QStringLiteral("копие%1.orx-")), qPrintable(part));
        QVERIFY(isLeftoverName(QFileInfo(part).fileName()));
        QFile::remove(part);
        releaseLeftover(part);

        QCOMPARE(in.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name),
                 (QStringList{QStringLiteral("DEKLAR.TXT"), QStringLiteral("PRODAGBI%1.TXT"), QStringLiteral("report.csv"),
                              QStringLiteral("отчет%1 (2).pdf"), QStringLiteral("отчет%1.pdf")}));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                 QStringList{folderName});
        QFile file(in.filePath(QStringLiteral("PRODAGBI%1.TXT")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("prodagbi"));
    }

    // A killed run placed the month's VAT files: DEKLAR.TXT took its name, PRODAGBI.TXT and POKUPKI.TXT did not
    // yet. The start finds their folder away (a drive not mounted), or a name that cannot be given back: the placing
    // keeps its row in the company file (a group its name in the run's folder) and its note, and once the folder is
    // back a later start gives every earlier file its name.
    void placingsWaitForTheirFiles_data()
    {
        QTest::addColumn<bool>("group"); // placed without a record, named in the run's folder
        QTest::addColumn<bool>("away"); // else a name given back that the file system refuses
        QTest::newRow("a company's, its drive away") << false << true;
        QTest::newRow("a group, its drive away") << true << true;
        QTest::newRow("a company's, a name refused") << false << false;
        QTest::newRow("a group, a name refused") << true << false;
    }
    void placingsWaitForTheirFiles()
    {
        QFETCH(bool, group);
        QFETCH(bool, away);
        QTemporaryDir dir;
        const QString drive = dir.filePath(QStringLiteral("флашка"));
        const QString folder = QDir(drive).filePath(QStringLiteral("ДДС 05-2026"));
        QVERIFY(QDir().mkpath(folder));
        const QDir in(folder);
        const QString token = QStringLiteral("fedcba98765432100123456789abcdef");
        const QString piece = placingPiece(token);
        const QByteArray earlier("earlier");
        const QByteArray later("later");
        const auto besideName = [&](const QString &name, const char *kind) {
            return in.filePath(QStringLiteral("%1-%2-1@Zz9Zz9.orx-%3").arg(name, piece, QString::fromLatin1(kind)));
        };
        QJsonArray files;
        const QStringList names{QStringLiteral("DEKLAR.TXT"), QStringLiteral("PRODAGBI.TXT"), QStringLiteral("POKUPKI.TXT")};
        for (const QString &name : names) {
            const QString target = in.filePath(name);
            const QString part = besideName(name, "part");
            const QString aside = besideName(name, "old");
            QVERIFY(writeWholeFile(part, later));
            const QString identity = fileIdentity(part);
            if (name == names.first()) {
                // Set aside, and the new file in its place.
                QVERIFY(writeWholeFile(aside, earlier));
                QVERIFY(QFile::rename(part, target));
            } else {
                QVERIFY(writeWholeFile(target, earlier));
            }
            files.append(QJsonObject{{QStringLiteral("target"), target}, {QStringLiteral("part"), part},
                                     {QStringLiteral("aside"), aside}, {QStringLiteral("identity"), identity}});
        }
        if (!away) {
            // A file set aside whose name back is longer than the file system takes.
            const QString target = in.filePath(QString(300, QLatin1Char('v')));
            const QString aside = besideName(QStringLiteral("VIES.TXT"), "old");
            QVERIFY(writeWholeFile(aside, earlier));
            files.append(QJsonObject{{QStringLiteral("target"), target},
                                     {QStringLiteral("part"), besideName(QStringLiteral("VIES.TXT"), "part")},
                                     {QStringLiteral("aside"), aside}});
        }
        const QString company = dir.filePath(QStringLiteral("фирма.orx"));
        const QString note = in.filePath(QStringLiteral(".orvexa-%1.orx-placing").arg(piece));
        QVERIFY(writeWholeFile(note, QJsonDocument(QJsonObject{{QStringLiteral("company"), group ? QString() : company},
                                                               {QStringLiteral("files"), files}})
                                         .toJson()));
        const QByteArray places = placesText({{folder}, {}});

        // The killed run: its folder with the lock of a process that ended, or (its row in the company file) gone.
        QTemporaryDir killed(QDir(QDir::tempPath()).filePath(QStringLiteral("orvexa-XXXXXX")));
        QVERIFY(lockOfEndedRun(killed.path()));
        const QString named = killed.filePath(QStringLiteral(".placing-") + token);
        if (group) {
            QJsonObject object = QJsonDocument::fromJson(places).object();
            object.insert(QStringLiteral("recorded"), false);
            QVERIFY(writeWholeFile(named, QJsonDocument(object).toJson()));
        } else {
            Database::open(company)->exec(
                QStringLiteral("INSERT INTO placed_files (token, run, places, recorded) VALUES (?, ?, ?, 0)"),
                {token, killed.path() + QStringLiteral("-gone"), QString::fromUtf8(places)});
            QVERIFY(QFile(placingsMark(company)).open(QIODevice::WriteOnly));
        }
        // The start settles the group with the killed run's folder, which goes once nothing of it waits. Each start
        // comes a day later, as its clock sees the folder (whose lock the first one took away).
        const auto start = [&] {
            if (!group)
                return settlePlacings(company);
            std::filesystem::last_write_time(QFile::encodeName(killed.path()).toStdString(),
                                             std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));
            removeStaleTempFolders();
            return !QFileInfo::exists(killed.path());
        };
        const auto rows = [&] {
            return Database::open(company)->scalar(QStringLiteral("SELECT COUNT(*) FROM placed_files")).toInt();
        };
        const auto bytes = [&](const QString &name) {
            QFile file(in.filePath(name));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };

        const QString elsewhere = dir.filePath(QStringLiteral("извадена"));
        if (away)
            QVERIFY(QDir().rename(drive, elsewhere));
        QVERIFY(!start());
        QVERIFY(!start());
        // Kept whole for a later start.
        if (group) {
            QVERIFY(QFileInfo::exists(named));
        } else {
            QCOMPARE(rows(), 1);
            QVERIFY(QFileInfo::exists(placingsMark(company)));
        }
        if (!away) {
            // What could be given back is; the note and the file that could not stay.
            for (const QString &name : names)
                QCOMPARE(bytes(name), earlier);
            QVERIFY(QFileInfo::exists(note));
            QVERIFY(QFileInfo::exists(besideName(QStringLiteral("VIES.TXT"), "old")));
            return;
        }
        QVERIFY(QDir().rename(elsewhere, drive));
        QVERIFY(start());
        for (const QString &name : names)
            QCOMPARE(bytes(name), earlier);
        QCOMPARE(in.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name),
                 (QStringList{QStringLiteral("DEKLAR.TXT"), QStringLiteral("POKUPKI.TXT"), QStringLiteral("PRODAGBI.TXT")}));
        if (!group) {
            QCOMPARE(rows(), 0);
            QVERIFY(!QFileInfo::exists(placingsMark(company)));
        }
    }

    // A placing of another killed run that waits for its drive holds back neither the settling of this run's
    // placing nor its folder.
    void anotherRunWaitingHoldsNoneBack()
    {
        QTemporaryDir dir;
        const QString company = dir.filePath(QStringLiteral("фирма.orx"));
        const QString here = dir.filePath(QStringLiteral("Отчети"));
        QVERIFY(QDir().mkpath(here));
        QTemporaryDir killed(QDir(QDir::tempPath()).filePath(QStringLiteral("orvexa-XXXXXX")));
        QVERIFY(lockOfEndedRun(killed.path()));
        const QString mine = QStringLiteral("0123456789abcdef0123456789abcdef");
        QVERIFY(writeWholeFile(killed.filePath(QStringLiteral(".placing-") + mine),
                               QJsonDocument(QJsonObject{{QStringLiteral("company"), company}}).toJson()));
        const std::unique_ptr<Database> db = Database::open(company);
        db->exec(QStringLiteral("INSERT INTO placed_files (token, run, places, recorded) VALUES (?, ?, ?, 0)"),
                 {mine, killed.path(), QString::fromUtf8(placesText({{here}, {}}))});
        db->exec(QStringLiteral("INSERT INTO placed_files (token, run, places, recorded) VALUES (?, ?, ?, 0)"),
                 {QStringLiteral("fedcba98765432100123456789abcdef"), dir.filePath(QStringLiteral("друг-изчезнал")),
                  QString::fromUtf8(placesText({{dir.filePath(QStringLiteral("флашка/ДДС 05-2026"))}, {}}))});
        QVERIFY(QFile(placingsMark(company)).open(QIODevice::WriteOnly));
        std::filesystem::last_write_time(QFile::encodeName(killed.path()).toStdString(),
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));
        removeStaleTempFolders();
        QVERIFY(!QFileInfo::exists(killed.path()));
        QCOMPARE(db->scalar(QStringLiteral("SELECT token FROM placed_files")).toString(),
                 QStringLiteral("fedcba98765432100123456789abcdef"));
        QVERIFY(QFileInfo::exists(placingsMark(company)));
    }

    // A killed run's placing of a report beside a company file whose restore is to take its name: the start leaves
    // the report's part, the run's folder and the row as they are, as the restore replaces the file; once the restore
    // gives way (its mark goes, the file stays), the next start gives the report its name back and the part goes.
    void placingsWaitForARestore_data()
    {
        QTest::addColumn<bool>("kept"); // named in the run's kept folder beside the company, else in its folder
        QTest::newRow("the run's folder") << false;
        QTest::newRow("its kept folder") << true;
    }
    void placingsWaitForARestore()
    {
        QFETCH(bool, kept);
        QTemporaryDir dir;
        const QString company = dir.filePath(QStringLiteral("фирма.orx"));
        const QString here = dir.filePath(QStringLiteral("Отчети"));
        QVERIFY(QDir().mkpath(here));
        const QString token = QStringLiteral("0123456789abcdef0123456789abcdef");
        const QString target = QDir(here).filePath(QStringLiteral("отчет.csv"));
        const QString part = QDir(here).filePath(QStringLiteral("отчет.csv-%1-1@Zz9Zz9.orx-part").arg(placingPiece(token)));
        const QString note = QDir(here).filePath(QStringLiteral(".orvexa-%1.orx-placing").arg(placingPiece(token)));
        QVERIFY(writeWholeFile(target, "earlier"));
        QVERIFY(writeWholeFile(part, "later"));
        QVERIFY(writeWholeFile(note, QJsonDocument(QJsonObject{{QStringLiteral("company"), company},
                                                               {QStringLiteral("files"),
                                                                QJsonArray{QJsonObject{{QStringLiteral("target"), target},
                                                                                       {QStringLiteral("part"), part}}}}})
                                         .toJson()));
        QTemporaryDir killed(QDir(QDir::tempPath()).filePath(QStringLiteral("orvexa-XXXXXX")));
        QVERIFY(lockOfEndedRun(killed.path()));
        const QString run = kept ? dir.filePath(QStringLiteral(".orvexa-Zz9Zz9")) : killed.path();
        QVERIFY(QDir().mkpath(run));
        const QString named = QDir(run).filePath(QStringLiteral(".placing-") + token);
        QVERIFY(writeWholeFile(named, QJsonDocument(QJsonObject{{QStringLiteral("company"), company}}).toJson()));
        Database::open(company)->exec(
            QStringLiteral("INSERT INTO placed_files (token, run, places, recorded) VALUES (?, ?, ?, 0)"),
            {token, kept ? runfiles::runFolderOf(QStringLiteral("Zz9Zz9")) : killed.path(),
             QString::fromUtf8(placesText({{here}, {}}))});
        QVERIFY(QFile(placingsMark(company)).open(QIODevice::WriteOnly));
        const QString ready = company + QLatin1String(RestoreMarkSuffix);
        QVERIFY(writeWholeFile(ready, "none\nnone\n@Qq1Qq1"));
        const QByteArray before = tuvel::test::bytesOf(company);
        const auto start = [&] {
            std::filesystem::last_write_time(QFile::encodeName(killed.path()).toStdString(),
                                             std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));
            if (kept)
                removeStaleRunFiles(dir.path());
            else
                removeStaleTempFolders();
        };

        start();
        QCOMPARE(tuvel::test::bytesOf(company), before);
        for (const QString &file : {named, part, note, placingsMark(company)})
            QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        QCOMPARE(tuvel::test::bytesOf(target), QByteArray("earlier"));

        QVERIFY(QFile::remove(ready));
        start();
        for (const QString &file : {named, part, note, placingsMark(company), run})
            QVERIFY2(!QFileInfo::exists(file), qPrintable(file));
        QCOMPARE(tuvel::test::bytesOf(target), QByteArray("earlier"));
        QCOMPARE(Database::open(company)->scalar(QStringLiteral("SELECT COUNT(*) FROM placed_files")).toInt(), 0);
    }

    // With the disk full after a kilobyte, a file, a set of files and a PDF each fail and leave what stood there:
    // a write whose last buffer fails is no whole file (Qt's commit alone takes it for one).
    void wholeFilesOnAFullDisk()
    {
        QTemporaryDir dir;
        const QString one = dir.filePath(QStringLiteral("отчет.csv"));
        const QString two = dir.filePath(QStringLiteral("DEKLAR.TXT"));
        QVERIFY(writeWholeFile(one, "earlier"));
        QVERIFY(writeWholeFile(two, "earlier"));
        bool single = true;
        bool set = true;
        {
            const test::FileSizeLimit full(1024);
            single = writeWholeFile(one, QByteArray(4000, 'x'));
            set = writeWholeFiles({{two, "small"}, {one, QByteArray(4000, 'x')}});
        }
        QVERIFY(!single);
        QVERIFY(!set);
        for (const QString &path : {one, two}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("earlier"));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
        // A painting that did not end is no PDF either.
        QVERIFY(!writeWholePdf(one, [](QPdfWriter &) { return false; }));
        QVERIFY(writeWholeFiles({{two, "new"}, {one, "new"}}));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    // Another window's files take the names of this call's files between their placing and this call's refusal
    // (here its last file finds the name taken): the give-back leaves every file it did not place. The earlier file
    // it set aside stays under its second name; a file it placed that still has its name goes back to the earlier.
    void giveBackLeavesAnotherWindowsFiles_data()
    {
        QTest::addColumn<QStringList>("names");   // this call's, in their order
        QTest::addColumn<QStringList>("earlier"); // with February's file
        QTest::addColumn<QStringList>("taken");   // "<step>:<name>": the other window's file there after that placing
        QTest::addColumn<QStringList>("alfas");   // the names that hold the other window's file in the end
        const QStringList vat{QStringLiteral("DEKLAR.TXT"), QStringLiteral("PRODAGBI.TXT"), QStringLiteral("POKUPKI.TXT")};
        QTest::newRow("earlier files set aside")
            << (vat + QStringList{QStringLiteral("VIES.TXT")}) << vat
            << QStringList{QStringLiteral("1:DEKLAR.TXT"), QStringLiteral("3:POKUPKI.TXT"), QStringLiteral("3:VIES.TXT")}
            << QStringList{QStringLiteral("DEKLAR.TXT"), QStringLiteral("POKUPKI.TXT"), QStringLiteral("VIES.TXT")};
        QTest::newRow("a new name")
            << QStringList{QStringLiteral("VIES.TXT"), QStringLiteral("DEKLAR.TXT"), QStringLiteral("POKUPKI.TXT")}
            << QStringList{QStringLiteral("DEKLAR.TXT")}
            << QStringList{QStringLiteral("1:VIES.TXT"), QStringLiteral("2:POKUPKI.TXT")}
            << QStringList{QStringLiteral("VIES.TXT"), QStringLiteral("POKUPKI.TXT")};
    }
    void giveBackLeavesAnotherWindowsFiles()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, earlier);
        QFETCH(QStringList, taken);
        QFETCH(QStringList, alfas);
        QTemporaryDir dir;
        const QDir in(dir.path());
        for (const QString &name : earlier)
            QVERIFY(writeWholeFile(in.filePath(name), "февруари"));
        int placed = 0;
        fileStepDone = [&](const char *step) {
            if (qstrcmp(step, "file placed") != 0)
                return;
            ++placed;
            for (const QString &each : std::as_const(taken)) {
                if (each.section(QLatin1Char(':'), 0, 0).toInt() != placed)
                    continue;
                const QString other = in.filePath(QStringLiteral("алфа"));
                QFile file(other);
                QVERIFY(file.open(QIODevice::WriteOnly) && file.write("март, Алфа") > 0);
                file.close();
                std::filesystem::rename(QFile::encodeName(other).toStdString(),
                                        QFile::encodeName(in.filePath(each.section(QLatin1Char(':'), 1))).toStdString());
            }
        };
        QList<std::pair<QString, QByteArray>> files;
        for (const QString &name : names)
            files.append({in.filePath(name), "март, Бета"});
        QString failedPath;
        const bool written = writeWholeFiles(files, nullptr, &failedPath);
        fileStepDone = nullptr;
        QVERIFY(!written);
        QCOMPARE(failedPath, in.filePath(names.last()));

        QMap<QString, QByteArray> expected;
        for (const QString &name : names) {
            if (alfas.contains(name))
                expected.insert(name, "март, Алфа");
            else if (earlier.contains(name))
                expected.insert(name, "февруари");
        }
        QMap<QString, QByteArray> there;
        QMap<QString, QByteArray> asides;
        for (const QString &name : in.entryList(QDir::Files | QDir::Hidden)) {
            QFile file(in.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            (name.endsWith(QLatin1String(".orx-old")) ? asides : there).insert(name, file.readAll());
        }
        QCOMPARE(there, expected);
        // February's files the other window's took the names of stay, under their second names.
        QCOMPARE(asides.size(), int(std::count_if(alfas.cbegin(), alfas.cend(),
                                                  [&](const QString &name) { return earlier.contains(name); })));
        for (const QByteArray &bytes : std::as_const(asides))
            QCOMPARE(bytes, QByteArray("февруари"));
    }

    // The VAT files of March over February's, the last one's name taken meanwhile: the give-back takes back what it
    // placed by the identity it has of each file where the system tells none of its own (Qt's, the other window's
    // file at DEKLAR.TXT told apart by it), and where no identity can be had at all. A file placed that the system
    // tells with another time of making (Windows gives it the earlier file's, whose name it took) is still the one
    // placed.
    void giveBackWhereTheSystemTellsNoIdentity_data()
    {
        QTest::addColumn<bool>("none");          // no identity at all, else Qt's
        QTest::addColumn<QStringList>("alfas");  // the names another window's file takes
        QTest::addColumn<bool>("madeAnew");      // DEKLAR.TXT told with another time of making once placed
        QTest::newRow("Qt's identity")
            << false << QStringList{QStringLiteral("DEKLAR.TXT"), QStringLiteral("VIES.TXT")} << false;
        QTest::newRow("Qt's identity, another time of making")
            << false << QStringList{QStringLiteral("VIES.TXT")} << true;
        QTest::newRow("no identity") << true << QStringList{QStringLiteral("VIES.TXT")} << false;
    }
    void giveBackWhereTheSystemTellsNoIdentity()
    {
        QFETCH(bool, none);
        QFETCH(QStringList, alfas);
        QFETCH(bool, madeAnew);
        const QStringList vat{QStringLiteral("DEKLAR.TXT"), QStringLiteral("PRODAGBI.TXT"), QStringLiteral("POKUPKI.TXT")};
        QTemporaryDir dir;
        const QDir in(dir.path());
        for (const QString &name : vat)
            QVERIFY(writeWholeFile(in.filePath(name), "февруари"));
        const auto systems = runfiles::fileIdentityOf;
        const auto back = qScopeGuard([systems] {
            runfiles::fileIdentityOf = systems;
            fileStepDone = nullptr;
        });
        QString (*const noIdentity)(const QString &) = [](const QString &) { return QString(); };
        runfiles::fileIdentityOf = none ? noIdentity : &runfiles::portableIdentity;
        if (madeAnew && !QFileInfo(in.filePath(vat.first())).birthTime().isValid())
            QSKIP("The file system tells no time of making.");
        int placed = 0;
        fileStepDone = [&](const char *step) {
            if (qstrcmp(step, "file placed") != 0)
                return;
            if (placed == 0 && madeAnew) {
                // The placed file's bytes and time of last write under another time of making, as the system tells it.
                const QString target = in.filePath(QStringLiteral("DEKLAR.TXT"));
                const QString standIn = in.filePath(QStringLiteral("заместник"));
                const QFileInfo placedFile(target);
                do {
                    QFile::remove(standIn);
                    QFile file(standIn);
                    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("март, Бета") > 0 && file.flush()
                            && file.setFileTime(placedFile.lastModified(), QFileDevice::FileModificationTime));
                } while (QFileInfo(standIn).birthTime() == placedFile.birthTime());
                std::filesystem::rename(QFile::encodeName(standIn).toStdString(), QFile::encodeName(target).toStdString());
            }
            // DEKLAR.TXT after its placing, VIES.TXT after the third.
            const QString name = ++placed == 1 ? QStringLiteral("DEKLAR.TXT") : QStringLiteral("VIES.TXT");
            if ((placed != 1 && placed != 3) || !alfas.contains(name))
                return;
            const QString other = in.filePath(QStringLiteral("алфа"));
            QFile file(other);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("март, Алфа ООД") > 0);
            file.close();
            std::filesystem::rename(QFile::encodeName(other).toStdString(), QFile::encodeName(in.filePath(name)).toStdString());
        };
        QList<std::pair<QString, QByteArray>> files;
        for (const QString &name : vat + QStringList{QStringLiteral("VIES.TXT")})
            files.append({in.filePath(name), "март, Бета"});
        QVERIFY(!writeWholeFiles(files));

        QMap<QString, QByteArray> expected{{QStringLiteral("VIES.TXT"), "март, Алфа ООД"}};
        for (const QString &name : vat)
            expected.insert(name, alfas.contains(name) ? QByteArray("март, Алфа ООД") : QByteArray("февруари"));
        QMap<QString, QByteArray> there;
        QByteArrayList asides;
        for (const QString &name : in.entryList(QDir::Files | QDir::Hidden)) {
            QFile file(in.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            if (name.endsWith(QLatin1String(".orx-old")))
                asides << file.readAll();
            else
                there.insert(name, file.readAll());
        }
        QCOMPARE(there, expected);
        // February's DEKLAR.TXT, whose name the other window's file took, stays under its second name.
        QCOMPARE(asides, alfas.contains(QStringLiteral("DEKLAR.TXT")) ? QByteArrayList{"февруари"} : QByteArrayList());
    }

    // The names the program gives its own files, told apart from a user's: a part or its folder left by a run, the
    // run's tag in a name (the last one it carries), an earlier version's part or second name after its target's
    // name, a group's token.
    void ownNamesAreKnown_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        const QString yes = QStringLiteral("yes");
        const QString no;
        QTest::newRow("a part") << "leftover" << "Фирма.orx-0a1b2c.orx-part" << yes;
        QTest::newRow("a part's folder") << "leftover" << "a.pdf-0a1b2c.orx-part-files" << yes;
        QTest::newRow("a part with a tag") << "leftover" << "a.pdf-0a1b2c@Ab3xY9.orx-part" << yes;
        QTest::newRow("a tagged part's folder") << "leftover" << "a-0a1b2c@Ab3xY9.orx-part-files" << yes;
        QTest::newRow("only the suffix") << "leftover" << "-0a1b2c.orx-part" << yes;
        QTest::newRow("capital digits") << "leftover" << "a-0A1B2C.orx-part" << no;
        QTest::newRow("five digits") << "leftover" << "a-0a1b2.orx-part" << no;
        QTest::newRow("no dash") << "leftover" << "a0a1b2c.orx-part" << no;
        QTest::newRow("a short tag") << "leftover" << "a-0a1b2c@Ab3xY.orx-part" << no;
        QTest::newRow("a tag of other signs") << "leftover" << "a-0a1b2c@Ab3x_9.orx-part" << no;
        QTest::newRow("another suffix") << "leftover" << "a-0a1b2c.orx-parts" << no;
        QTest::newRow("a trailing line") << "leftover" << "a-0a1b2c.orx-part\n" << no;
        QTest::newRow("a plain file") << "leftover" << "отчет.pdf" << no;
        QTest::newRow("a tag at the end") << "tag" << "a.orx@Ab3xY9" << "@Ab3xY9";
        QTest::newRow("a tag before a dash") << "tag" << "a@Ab3xY9-0a1b2c.orx-part" << "@Ab3xY9";
        QTest::newRow("a tag before the suffix") << "tag" << "a-0a1b2c@Ab3xY9.orx-part" << "@Ab3xY9";
        QTest::newRow("the last of two") << "tag" << "a@AAAAAA-b@BBBBBB.orx-part" << "@BBBBBB";
        QTest::newRow("the last that is one") << "tag" << "a@AAAAAA-b@BBBBBBB" << "@AAAAAA";
        QTest::newRow("seven letters") << "tag" << "a@Ab3xY9z" << no;
        QTest::newRow("another suffix after") << "tag" << "a@Ab3xY9.pdf" << no;
        QTest::newRow("a short one") << "tag" << "a@Ab3x" << no;
        QTest::newRow("an earlier part") << "beside" << "-0a1b2c.orx-part" << yes;
        QTest::newRow("an earlier second name") << "beside" << "-0a1b2c.orx-old" << yes;
        QTest::newRow("an earlier other kind") << "beside" << "-0a1b2c.orx-new" << no;
        QTest::newRow("an earlier longer one") << "beside" << "-0a1b2c.orx-partx" << no;
        QTest::newRow("an earlier capital") << "beside" << "-0A1b2c.orx-old" << no;
        QTest::newRow("an earlier, more before") << "beside" << "x-0a1b2c.orx-old" << no;
        QTest::newRow("an earlier, cut") << "beside" << "-0a1b2c.orx-" << no;
        QTest::newRow("a token") << "token" << "0123456789abcdef0123456789abcdef" << yes;
        QTest::newRow("a short token") << "token" << "0123456789abcdef0123456789abcde" << no;
        QTest::newRow("a capital token") << "token" << "0123456789ABCDEF0123456789abcdef" << no;
        QTest::newRow("a token with a path") << "token" << "../3456789abcdef0123456789abcdef" << no;
    }
    void ownNamesAreKnown()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const auto said = [](bool yes) { return yes ? QStringLiteral("yes") : QString(); };
        if (kind == QLatin1String("leftover"))
            QCOMPARE(said(isLeftoverName(name)), expected);
        else if (kind == QLatin1String("tag"))
            QCOMPARE(runTagOf(name), expected);
        else if (kind == QLatin1String("beside"))
            QCOMPARE(said(runfiles::earlierBesideSuffix(name)), expected);
        else
            QCOMPARE(said(runfiles::hexDigits(name, 32)), expected);
    }

    void countWordsAgree_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one") << 1 << QStringLiteral("1 писмо");
        QTest::newRow("two") << 2 << QStringLiteral("2 писма");
        QTest::newRow("none") << 0 << QStringLiteral("0 писма");
        QTest::newRow("eleven") << 11 << QStringLiteral("11 писма");
        QTest::newRow("twenty-one") << 21 << QStringLiteral("21 писма");
    }
    void countWordsAgree()
    {
        QFETCH(int, n);
        QFETCH(QString, expected);
        QCOMPARE(countOf(n, QStringLiteral("писмо"), QStringLiteral("писма")), expected);
    }

    // A cleaner of the temporary folder takes the run's folder while a placing goes on: the next call makes it
    // again, the user's alone, with the run's lock held and the placing named, and files are made in it again.
    void folderTakenByACleaner()
    {
        const QString folder = privateTempFolder();
        QVERIFY(!folder.isEmpty());
        QTemporaryDir company;
        const QString token = QStringLiteral("0123456789abcdef");
        QVERIFY(namePlacing(token, company.filePath(QStringLiteral("Фирма.orx"))));
        const QString named = QDir(folder).filePath(runfiles::placingPrefix() + token);
        const QByteArray name = tuvel::test::bytesOf(named);
        QVERIFY(!name.isEmpty());
        QVERIFY(QDir(folder).removeRecursively());

        QCOMPARE(privateTempFolder(), folder);
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                                    | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                 QFileDevice::Permissions());
        QLockFile other(QDir(folder).filePath(QStringLiteral(".run.lock")));
        QVERIFY(!other.tryLock(0));
        QCOMPARE(tuvel::test::bytesOf(named), name);
        const QString letter = privateTempFile(QStringLiteral("Писмо.pdf"));
        QCOMPARE(QFileInfo(letter).absolutePath(), folder);
        QVERIFY(QFile::remove(letter));
        releasePlacing(token, {});
        QVERIFY(!QFileInfo::exists(named));
        // Taken again, it is made again without the placing released.
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(namePlacing(token, company.filePath(QStringLiteral("Фирма.orx"))));
        releasePlacing(token, {});
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral(".run.lock")});
    }
};

QTEST_GUILESS_MAIN(TestTempFiles)

#include "tst_tempfiles.moc"
