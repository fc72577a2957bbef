// The user manual: its Markdown resource as an HTML page with its title, width and eighteen sections.

#include "testsupport.h"

#include "ui/documentactions.h"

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

void TestManual::writtenForTheSystem()
{
    QStandardPaths::setTestModeEnabled(true);
    DocumentActions actions;
    actions.openManual();
    const QString path =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/rukovodstvo.html");
    QCOMPARE(QString::fromUtf8(tuvel::test::bytesOf(path)), DocumentActions::manualHtml());
}

QTEST_MAIN(TestManual)

#include "tst_manual.moc"
