/*
 * Checks a folder listing model and its text helpers: sizes and times as shown, patterns taken out
 * of a filter's label, and typed paths resolved from the folder shown. The tests of the model
 * build a real temporary folder, point the model at it with setFolder() and read the result back
 * through its roles or through the map that resolve() returns. The size, time and pattern tests
 * call static functions and need no model.
 */
#include "ui/filebrowser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestFileBrowser : public QObject {
    Q_OBJECT

private:
    // Gives the file its size by resize(), without writing content. A QVERIFY that fails here
    // marks the test as failed but returns from this helper alone, so the calling test runs on.
    static void touch(const QString &path, qint64 size)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(size));
    }

    // Keeps the order of the rows, so comparing the result checks the sorting as well as the
    // content.
    static QStringList names(const FileBrowser &b)
    {
        QStringList list;
        for (int r = 0; r < b.rowCount(); ++r)
            list << b.data(b.index(r), FileBrowser::NameRole).toString();
        return list;
    }

private slots:
    void sizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");
        // One byte takes the singular word, other counts the plural.
        QTest::newRow("one byte") << qint64(1) << QStringLiteral("1 байт");
        QTest::newRow("bytes") << qint64(512) << QStringLiteral("512 байта");
        QTest::newRow("4 KiB") << qint64(4096) << QStringLiteral("4,0 KB");
        QTest::newRow("a tenth") << qint64(1536) << QStringLiteral("1,5 KB");
        // 12 988 / 1024 is about 12.68: from this size the text has no decimal and is rounded to
        // 13, while 4,0 and 1,5 keep one.
        QTest::newRow("whole above ten") << qint64(12 * 1024 + 700) << QStringLiteral("13 KB");
        // Multiplying before halving keeps the integer exact: 1 572 864 bytes are 1.5 × 1024 ×
        // 1024.
        QTest::newRow("MB") << qint64(3 * 1024 * 1024 / 2) << QStringLiteral("1,5 MB");
    }
    void sizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        QCOMPARE(FileBrowser::sizeText(bytes), expected);
    }

    void times()
    {
        // The seconds are cut, not rounded: 03:19:32 stays 03:19.
        QCOMPARE(FileBrowser::timeText(QDateTime(QDate(2026, 12, 27), QTime(3, 19, 32))), QStringLiteral("27.12.2026 03:19"));
        QCOMPARE(FileBrowser::timeText(QDateTime()), QString());
    }

    void patterns()
    {
        QCOMPARE(FileBrowser::patternsOf(QStringLiteral("Excel или CSV (*.xlsx *.csv *.txt)")),
                 QStringList({QStringLiteral("*.xlsx"), QStringLiteral("*.csv"), QStringLiteral("*.txt")}));
        // The catch-all "*" gives an empty list, the same as no filter at all, so an empty list
        // means that no file is held back.
        QCOMPARE(FileBrowser::patternsOf(QStringLiteral("Всички файлове (*)")), QStringList());
        QCOMPARE(FileBrowser::patternsOf(QString()), QStringList());
    }

    // Folders first, then the files of the filter, each in the Bulgarian order; a folder dialog lists folders only.
    void listing()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Юли")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Архив")));
        // Folders and files are made out of alphabetical order, so a listing in order of creation
        // would fail the comparison below.
        touch(dir.filePath(QStringLiteral("ведомост.xlsx")), 4096);
        touch(dir.filePath(QStringLiteral("баланс.csv")), 10);
        touch(dir.filePath(QStringLiteral("снимка.png")), 10);
        FileBrowser b;
        b.setNameFilter(QStringLiteral("Excel или CSV (*.xlsx *.csv)"));
        b.setFolder(QUrl::fromLocalFile(dir.path()));
        QCOMPARE(names(b), QStringList({QStringLiteral("Архив"), QStringLiteral("Юли"), QStringLiteral("баланс.csv"),
                                        QStringLiteral("ведомост.xlsx")}));
        // Row 3 is the last file, 4096 bytes or 4,0 KB; a folder has an empty size.
        QCOMPARE(b.data(b.index(3), FileBrowser::SizeRole).toString(), QStringLiteral("4,0 KB"));
        QCOMPARE(b.data(b.index(0), FileBrowser::SizeRole).toString(), QString());
        QVERIFY(b.data(b.index(0), FileBrowser::IsFolderRole).toBool());
        b.setFoldersOnly(true);
        QCOMPARE(names(b), QStringList({QStringLiteral("Архив"), QStringLiteral("Юли")}));
        // A folder that is not there leaves the one shown.
        b.setFolder(QUrl::fromLocalFile(dir.filePath(QStringLiteral("няма"))));
        QCOMPARE(b.folder(), QUrl::fromLocalFile(dir.path()));
        b.up();
        // QFileInfo treats the folder's path as an entry, so absolutePath() is its parent.
        QCOMPARE(b.folder(), QUrl::fromLocalFile(QFileInfo(dir.path()).absolutePath()));
    }

    // A typed text is taken as it is: a whole path, a path from the folder shown, a name, "~", a file URL.
    void typedPaths()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("НАП")));
        FileBrowser b;
        b.setFolder(QUrl::fromLocalFile(dir.path()));
        // The folder exists but the report does not, which tells "exists" and "folderExists"
        // apart: a name to save under may be new while its folder must be there.
        const QString whole = dir.filePath(QStringLiteral("НАП/отчет.pdf"));
        QVariantMap r = b.resolve(whole).toMap();
        QCOMPARE(r.value(QStringLiteral("url")).toUrl(), QUrl::fromLocalFile(whole));
        QVERIFY(!r.value(QStringLiteral("exists")).toBool());
        QVERIFY(r.value(QStringLiteral("folderExists")).toBool());
        r = b.resolve(QStringLiteral("НАП/отчет.pdf")).toMap();
        QCOMPARE(r.value(QStringLiteral("url")).toUrl(), QUrl::fromLocalFile(whole));
        r = b.resolve(QStringLiteral("НАП")).toMap();
        QVERIFY(r.value(QStringLiteral("isFolder")).toBool());
        r = b.resolve(QStringLiteral("липсва/отчет.pdf")).toMap();
        QVERIFY(!r.value(QStringLiteral("folderExists")).toBool());
        r = b.resolve(QStringLiteral("~")).toMap();
        QCOMPARE(r.value(QStringLiteral("url")).toUrl(), QUrl::fromLocalFile(QDir::homePath()));
        r = b.resolve(QUrl::fromLocalFile(whole).toString()).toMap();
        QCOMPARE(r.value(QStringLiteral("url")).toUrl(), QUrl::fromLocalFile(whole));
        // The suffix is added where the typed name has none; one already typed stays, even when it
        // differs from the one asked for.
        QCOMPARE(b.withSuffix(QStringLiteral("/a/отчет"), QStringLiteral("pdf")), QStringLiteral("/a/отчет.pdf"));
        QCOMPARE(b.withSuffix(QStringLiteral("/a/отчет.xml"), QStringLiteral("pdf")), QStringLiteral("/a/отчет.xml"));
    }
};

QTEST_GUILESS_MAIN(TestFileBrowser)

#include "tst_filebrowser.moc"
