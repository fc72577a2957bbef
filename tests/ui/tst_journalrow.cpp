// A journal row draws its cells itself: each in its column, cut to it with its whole text in a tip, a click and a
// double-click told apart, and its background, line and selection mark in the look's colours.

#include "ui/journalrow.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Columns of 40, 44, 90, 236, 80 (the flexible one) and 160 for each side, and 102 for the amount: a row is 912 wide.
void setColumns(JournalLook &look)
{
    look.chevronWidth = 40;
    look.numberWidth = 44;
    look.dateWidth = 90;
    look.documentWidth = 236;
    look.flexWidth = 80;
    look.sideWidth = 160;
    look.amountWidth = 102;
    look.text = QColor("#18241f");
    look.secondary = QColor("#5d6b64");
    look.subtle = QColor("#46544c");
    look.primary = QColor("#1d5c45");
    look.warning = QColor("#8a5d0c");
    look.danger = QColor("#8b3a3a");
    look.posted = QColor("#3d7a5c");
    look.background = QColor("#ffffff");
    look.selected = QColor("#e2efe7");
    look.documentBackground = QColor("#eef4f0");
    look.documentSelected = QColor("#d9e9df");
    look.line = QColor("#edf1ee");
    look.documentLine = QColor("#e0e8e3");
    look.uiFamily = QStringLiteral("DejaVu Sans");
    look.monoFamily = QStringLiteral("DejaVu Sans Mono");
    look.iconFamily = QStringLiteral("DejaVu Sans");
    look.pointsPerPixel = 0.75;
}

void fill(JournalRow &row, bool document, const QString &title = QStringLiteral("Фактура"))
{
    row.setProperty("isDocument", document);
    row.setProperty("docId", 7);
    row.setProperty("line", document ? -1 : 0);
    row.setProperty("numberLabel", document ? QStringLiteral("3") : QStringLiteral("3.1"));
    row.setProperty("date", QStringLiteral("05.11.2026"));
    row.setProperty("title", title);
    row.setProperty("docNumber", QStringLiteral("№ 0000001203"));
    row.setProperty("partner", QStringLiteral("Офис ЕООД"));
    row.setProperty("basis", QStringLiteral("Продажба"));
    row.setProperty("status", QStringLiteral("Осчетоводен"));
    row.setProperty("statusKey", QStringLiteral("posted"));
    row.setProperty("total", QStringLiteral("2 388,00"));
    row.setProperty("note", QStringLiteral("Продажба на стоки"));
    row.setProperty("debit", QStringLiteral("411"));
    row.setProperty("debitName", QStringLiteral("Клиенти"));
    row.setProperty("credit", QStringLiteral("702"));
    row.setProperty("creditName", QStringLiteral("Приходи от продажби"));
    row.setProperty("amount", QStringLiteral("1 990,00"));
}

const JournalRow::Cell *cellOf(const QList<JournalRow::Cell> &cells, const QString &text)
{
    const auto found = std::find_if(cells.cbegin(), cells.cend(), [&](const auto &c) { return c.text == text; });
    return found == cells.cend() ? nullptr : &*found;
}

void send(QQuickItem &item, QEvent::Type type, QPointF at)
{
    QMouseEvent event(type, at, at, Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&item, &event);
}

void hover(QQuickItem &item, QEvent::Type type, qreal x)
{
    QHoverEvent event(type, QPointF(x, 16), QPointF(x, 16), QPointF(x - 1, 16));
    QCoreApplication::sendEvent(&item, &event);
}

} // namespace

class TestJournalRow : public QObject {
    Q_OBJECT

private slots:
    void columns_data()
    {
        QTest::addColumn<bool>("document");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<qreal>>("starts");
        QTest::addColumn<QString>("rightAligned");

        // A document: its number, date, kind, partner and status where the columns begin; the basis after the
        // partner; the total ending at the row's end.
        QTest::newRow("document") << true
                                  << QStringList{"3", "05.11.2026", "Фактура", "Офис ЕООД", "Осчетоводен"}
                                  << QList<qreal>{40, 84, 174, 410, 650} << QStringLiteral("2 388,00");
        // A line: its number, note and accounts; the date's column empty; the amount ending at the row's end.
        QTest::newRow("line") << false << QStringList{"3.1", "Продажба на стоки", "411", "702"}
                              << QList<qreal>{40, 174, 490, 650} << QStringLiteral("1 990,00");
    }

    void columns()
    {
        QFETCH(bool, document);
        QFETCH(QStringList, texts);
        QFETCH(QList<qreal>, starts);
        QFETCH(QString, rightAligned);
        JournalLook look;
        setColumns(look);
        JournalRow row;
        fill(row, document);
        row.setLook(&look);
        const QList<JournalRow::Cell> cells = row.cells();
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const JournalRow::Cell *cell = cellOf(cells, texts.at(i));
            QVERIFY2(cell, qPrintable(texts.at(i)));
            QCOMPARE(cell->origin.x(), starts.at(i));
            QVERIFY(!cell->cut);
        }
        const JournalRow::Cell *right = cellOf(cells, rightAligned);
        QVERIFY(right);
        QCOMPARE(right->origin.x() + right->width, 912.0);
        // A screen reader reads the row as a whole.
        QCOMPARE(row.accessibleName(),
                 document ? QStringLiteral("Фактура № 0000001203, Офис ЕООД, Осчетоводен")
                          : QStringLiteral("Продажба на стоки, дебит 411, кредит 702, 1 990,00"));
        if (document) {
            // The second parts 5 after the first.
            const JournalRow::Cell *title = cellOf(cells, QStringLiteral("Фактура"));
            QCOMPARE(cellOf(cells, QStringLiteral("№ 0000001203"))->origin.x(), 174 + title->width + 5);
            const JournalRow::Cell *partner = cellOf(cells, QStringLiteral("Офис ЕООД"));
            QCOMPARE(cellOf(cells, QStringLiteral("· Продажба"))->origin.x(), 410 + partner->width + 5);
            QVERIFY(cellOf(cells, QStringLiteral("Продажба на стоки")) == nullptr);
        } else {
            // An account's name 6 after its code.
            const JournalRow::Cell *code = cellOf(cells, QStringLiteral("411"));
            QCOMPARE(cellOf(cells, QStringLiteral("Клиенти"))->origin.x(), 490 + code->width + 6);
            QVERIFY(cellOf(cells, QStringLiteral("05.11.2026")) == nullptr);
        }
    }

    // A kind too long for its column is cut, its number does not show, and the pointer over the cell tips both
    // whole; elsewhere in the row, or once the pointer leaves, there is no tip.
    void cutCellShowsItsTip()
    {
        JournalLook look;
        setColumns(look);
        JournalRow row;
        const QString title = QStringLiteral("Протокол за начисляване на ДДС по чл. 117 от ЗДДС за вътреобщностно");
        fill(row, true, title);
        row.setLook(&look);
        const QList<JournalRow::Cell> cells = row.cells();
        const auto cut = std::find_if(cells.cbegin(), cells.cend(), [](const auto &c) { return c.cut; });
        QVERIFY(cut != cells.cend());
        QVERIFY(cut->text.endsWith(QChar(0x2026)));
        QCOMPARE(cut->origin.x(), 174.0);
        QVERIFY(cut->width <= 236 - 8);
        QVERIFY(cellOf(cells, QStringLiteral("№ 0000001203")) == nullptr);

        QSignalSpy tips(&row, &JournalRow::tipChanged);
        hover(row, QEvent::HoverEnter, 200);
        hover(row, QEvent::HoverMove, 200);
        QCOMPARE(row.tipText(), title + QStringLiteral(" № 0000001203"));
        QCOMPARE(row.tipX(), 174.0);
        hover(row, QEvent::HoverMove, 100);
        QCOMPARE(row.tipText(), QString());
        hover(row, QEvent::HoverMove, 300);
        QVERIFY(!row.tipText().isEmpty());
        hover(row, QEvent::HoverLeave, 300);
        QCOMPARE(row.tipText(), QString());
        QCOMPARE(tips.count(), 4);
    }

    void creditNameRunsToTheAmount_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cut");
        // The credit's cell ends at 650 + 160 - 10 = 800; a short amount leaves its own cell's left part free.
        QTest::newRow("short amount") << QStringLiteral("650,00") << QStringLiteral("Приходи от продажби") << false;
        QTest::newRow("name longer than both") << QStringLiteral("650,00")
                                               << QStringLiteral("Приходи от продажби на услуги и на стоки от внос")
                                               << true;
        QTest::newRow("longer amount") << QStringLiteral("999 990,00") << QStringLiteral("Приходи от продажби") << true;
    }

    // A line's credit account is cut only where the amount's text begins, 12 before it, not at its column's end.
    void creditNameRunsToTheAmount()
    {
        QFETCH(QString, amount);
        QFETCH(QString, name);
        QFETCH(bool, cut);
        JournalLook look;
        setColumns(look);
        JournalRow row;
        fill(row, false);
        row.setProperty("creditName", name);
        row.setProperty("amount", amount);
        row.setLook(&look);
        const QList<JournalRow::Cell> cells = row.cells();
        const JournalRow::Cell *shown = cellOf(cells, amount);
        QVERIFY(shown);
        const auto credit = std::find_if(cells.cbegin(), cells.cend(), [](const auto &c) {
            return c.text.startsWith(QStringLiteral("Приходи"));
        });
        QVERIFY(credit != cells.cend());
        QCOMPARE(credit->cut, cut);
        QVERIFY(credit->origin.x() + credit->width <= std::max(800.0, shown->origin.x() - 12));
        if (!cut)
            QVERIFY(credit->origin.x() + credit->width > 800);
        // The debit's name stays in its own column.
        row.setProperty("debitName", name);
        const QList<JournalRow::Cell> again = row.cells();
        const auto debit = std::find_if(again.cbegin(), again.cend(), [](const auto &c) {
            return c.text.startsWith(QStringLiteral("Приходи")) && c.origin.x() < 650;
        });
        QVERIFY(debit != again.cend());
        QVERIFY(debit->cut);
        QVERIFY(debit->origin.x() + debit->width <= 640);
    }

    // A click is a press and a release on the row; a double-click is told once, and its second release is no
    // second click.
    void clicks()
    {
        JournalLook look;
        setColumns(look);
        JournalRow row;
        fill(row, true);
        row.setLook(&look);
        row.setSize(QSizeF(912, 32));
        QSignalSpy clicked(&row, &JournalRow::clicked);
        QSignalSpy doubleClicked(&row, &JournalRow::doubleClicked);
        send(row, QEvent::MouseButtonPress, QPointF(100, 16));
        send(row, QEvent::MouseButtonRelease, QPointF(100, 16));
        QCOMPARE(clicked.count(), 1);
        // Released away from the row: no click.
        send(row, QEvent::MouseButtonPress, QPointF(100, 16));
        send(row, QEvent::MouseButtonRelease, QPointF(100, 40));
        QCOMPARE(clicked.count(), 1);
        send(row, QEvent::MouseButtonPress, QPointF(100, 16));
        send(row, QEvent::MouseButtonRelease, QPointF(100, 16));
        send(row, QEvent::MouseButtonDblClick, QPointF(100, 16));
        send(row, QEvent::MouseButtonRelease, QPointF(100, 16));
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(doubleClicked.count(), 1);
    }

    void drawn_data()
    {
        QTest::addColumn<bool>("document");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("bottom");
        QTest::addColumn<QColor>("edge");
        QTest::addColumn<QColor>("toggled");

        QTest::newRow("document selected") << true << true << QColor("#d9e9df") << QColor("#e0e8e3")
                                           << QColor("#1d5c45") << QColor("#eef4f0");
        QTest::newRow("document") << true << false << QColor("#eef4f0") << QColor("#e0e8e3") << QColor("#eef4f0")
                                  << QColor("#d9e9df");
        QTest::newRow("line selected") << false << true << QColor("#e2efe7") << QColor("#edf1ee")
                                       << QColor("#1d5c45") << QColor("#ffffff");
        QTest::newRow("line") << false << false << QColor("#ffffff") << QColor("#edf1ee") << QColor("#ffffff")
                              << QColor("#e2efe7");
    }

    // In a window the row fills its background, draws its bottom line and, when selected, the mark at its left
    // edge; it tells the window's text gathering what it draws and where.
    void drawn()
    {
        QFETCH(bool, document);
        QFETCH(bool, selected);
        QFETCH(QColor, background);
        QFETCH(QColor, bottom);
        QFETCH(QColor, edge);
        QFETCH(QColor, toggled);
        QQmlEngine engine;
        QQuickWindow window;
        window.resize(912, 32);
        JournalLook look;
        setColumns(look);
        auto *row = new JournalRow(window.contentItem());
        // As in the view: a row where Qt Quick's text node cannot be used makes its cells' Text items in its engine.
        QQmlEngine::setContextForObject(row, engine.rootContext());
        fill(*row, document);
        row->setProperty("selected", selected);
        row->setLook(&look);
        row->setWidth(912);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage image = window.grabWindow();
        QCOMPARE(image.pixelColor(880, 2), background);
        QCOMPARE(image.pixelColor(880, 31), bottom);
        QCOMPARE(image.pixelColor(1, 2), edge);
        // Some text is drawn in the number's column.
        bool inked = false;
        for (int x = 40; x < 84 && !inked; ++x) {
            for (int y = 4; y < 28 && !inked; ++y)
                inked = image.pixelColor(x, y) != background;
        }
        QVERIFY(inked);
        // A change of selection restyles the row in place: its background, and the mark only while selected.
        row->setProperty("selected", !selected);
        QTRY_COMPARE(window.grabWindow().pixelColor(880, 2), toggled);
        QCOMPARE(window.grabWindow().pixelColor(1, 2), selected ? toggled : QColor("#1d5c45"));
        // The window's text gathering finds each cell, drawn, where its line begins: told by the row itself, or found
        // as the row's Text items.
        const QList<tuvel::ShownText::Text> texts = tuvel::shownText(&window).texts;
        QCOMPARE(texts.size(), row->cells().size());
        for (const auto &text : texts)
            QVERIFY(text.drawn);
        const auto number = std::find_if(texts.cbegin(), texts.cend(),
                                         [&](const auto &t) { return t.text == row->property("numberLabel"); });
        QVERIFY(number != texts.cend());
        QCOMPARE(number->origin, 40.0);
    }
};

QTEST_MAIN(TestJournalRow)
#include "tst_journalrow.moc"
