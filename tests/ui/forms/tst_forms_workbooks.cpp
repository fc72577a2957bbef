// Workbooks made to exhaust their readers, chosen by the user for the journal import and for attaching.

#include "ui/forms/formfixture.h"

#include "core/hostilebooks.h"
#include "services/attachments.h"

#include <QFile>
#include <QUrl>

using namespace tuvel;
using tuvel::test::FormCompany;

namespace {

// Puts the bytes into the fixture's temporary directory and returns the path as a file URL, the
// form in which the import and attach helpers take a chosen file. A short write ends the process,
// since a truncated workbook would test something else.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("Cannot write %s", qPrintable(path));
    return QUrl::fromLocalFile(path).toString();
}

} // namespace

class TestFormsWorkbooks : public QObject {
    Q_OBJECT

private slots:
    void hostileWorkbooks_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("refusal");
        // The limit counts text per cell, not per stored string: 16,000 cells pass 20,000,000
        // characters once their one shared string is longer than 1,250.
        QTest::newRow("one string named by 16,000 cells")
            << hostile::sharedStringBook()
            << QStringLiteral("Листът е твърде голям: клетките му имат над 20 000 000 знака текст.");
        QTest::newRow("5,000,000 empty cells")
            << hostile::emptyCellsBook() << QStringLiteral("Листът е твърде голям: над 2 000 000 клетки.");
    }

    // The journal import refuses the workbook and writes nothing; attaching keeps the file.
    void hostileWorkbooks()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refusal);
        FormCompany c;
        const QString url = writeFile(c.dir, QStringLiteral("журнал.xlsx"), bytes);
        // Taken before the import, so that the comparison after the refusal shows any row it left
        // behind.
        const QString before = test::snapshot(c.db());
        QCOMPARE(c.importedEntries(url, false), 0);
        QCOMPARE(c.toasts.size(), 1);
        QCOMPARE(c.toasts.last().at(0).toString(), refusal);
        QVERIFY(c.toasts.last().at(1).toBool());
        QCOMPARE(test::snapshot(c.db()), before);

        // The file just refused by the import is attached unread: the toast and the byte count in
        // the inbox show that it was kept whole.
        QCOMPARE(c.attachedFiles({url}, QStringLiteral("inbox")), 1);
        QCOMPARE(c.toasts.last().at(0).toString(), QStringLiteral("Файлът е прикачен."));
        const QList<Attachment> inbox = AttachmentService(c.db(), {}).list(QStringLiteral("inbox"), 0);
        QCOMPARE(inbox.size(), 1);
        QCOMPARE(inbox.first().size, bytes.size());
    }
};

QTEST_MAIN(TestFormsWorkbooks)

#include "tst_forms_workbooks.moc"
