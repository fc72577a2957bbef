// The user manual: its Markdown resource as an HTML page with its title, width and eighteen sections, written whole
// for the system to open.

#include "fileopener.h"
#include "filesizelimit.h"
#include "testsupport.h"

#include "app/appcontroller.h"
#include "ui/documentactions.h"

#include <QSignalSpy>
#include <QStandardPaths>

class TestManual : public QObject {
    Q_OBJECT

private slots:
    void page();
    void writtenForTheSystem();
};

void TestManual::page()
{
    const QString html = DocumentActions::manualHtml();
    QVERIFY(html.contains(QStringLiteral("<head><title>Orvexa: ръководство за потребителя</title><style>body { "
                                         "max-width: 52em;")));
    for (const char *section :
         {"1. Първи стъпки", "2. Как е подредена програмата", "3. Документи и осчетоводяване", "4. Продажби",
          "5. Покупки", "6. Банка и каса", "7. ДДС", "8. Дълготрайни активи", "9. Склад и производство", "10. ТРЗ",
          "11. Справки", "12. Отчети и приключване", "13. Отчитане към държавата", "14. Архиви и сигурност",
          "15. Автоматизация и известия", "16. Нова версия", "17. Клавиши", "18. Какво програмата не прави"})
        QVERIFY2(html.contains(QString::fromUtf8(section)), section);
    // Markdown tables come out as tables.
    QVERIFY(html.contains(QStringLiteral("<table")));
}

// Written whole for the system to open: on a disk that takes only a few kilobytes the failure is told with its reason,
// the earlier page keeps its bytes, nothing of the new one stays beside it and nothing opens; with room the whole page
// takes its place and opens.
void TestManual::writtenForTheSystem()
{
    QStandardPaths::setTestModeEnabled(true);
    AppController app;
    QSignalSpy toasts(&app, &AppController::toastRequested);
    const tuvel::test::FileOpener opener;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString path = QDir(folder).filePath(QStringLiteral("rukovodstvo.html"));
    QVERIFY(QDir().mkpath(folder));
    const QByteArray earlier = QByteArrayLiteral("<html>the earlier page</html>");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(earlier), earlier.size());
    }
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    DocumentActions actions;
    bool opened = true;
    {
        const tuvel::test::FileSizeLimit limit(1024);
        opened = actions.openManual();
    }
    QVERIFY(!opened);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.last().at(0).toString(),
             QStringLiteral("Ръководството не може да бъде записано в „%1“: файлът е по-голям, отколкото дискът допуска.")
                 .arg(QDir::toNativeSeparators(path)));
    QVERIFY(toasts.last().at(1).toBool());
    QCOMPARE(tuvel::test::bytesOf(path), earlier);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
    QVERIFY(opener.opened.isEmpty());

    QVERIFY(actions.openManual());
    QCOMPARE(QString::fromUtf8(tuvel::test::bytesOf(path)), DocumentActions::manualHtml());
    QCOMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
    QCOMPARE(toasts.size(), 1);
}

QTEST_MAIN(TestManual)

#include "tst_manual.moc"
