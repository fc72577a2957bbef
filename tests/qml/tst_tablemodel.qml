import QtQuick
import QtTest
import Tuvel

Item {
    width: 800
    height: 600

    TableModel {
        id: table
        view: "help.l"
    }

    ListView {
        id: list
        anchors.fill: parent
        model: table
        delegate: Text {
            required property var cells
            required property string action
            required property string kind
            required property bool selected
            width: ListView.view.width
            height: 20
            text: cells[0].text + (action ? " · " + action : "")
        }
    }

    TestCase {
        name: "TableModel"
        when: windowShown

        function test_rowsReachTheList() {
            compare(table.available, true)
            compare(table.title, "Лицензи")
            compare(list.count, 6)
            list.forceLayout()
            compare(list.itemAtIndex(1).text, "GNU GPL версия 3 · Текст")
            compare(list.itemAtIndex(2).text, "SQLite")
            compare(list.itemAtIndex(2).cells.length, 4)
            compare(list.itemAtIndex(0).kind, "row")
            compare(list.itemAtIndex(0).selected, false)
        }

        function test_columnsAndButtons() {
            compare(table.columns.length, 4)
            compare(table.columns[0].title, "Компонент")
            compare(table.columns[0].width, 260)
            compare(table.columns[3].title, "")
            compare(table.buttons.length, 1)
            compare(table.buttons[0].label, "Обобщение")
            compare(table.buttons[0].primary, false)
            compare(table.chips.length, 0)
        }

        function test_viewAndFilterReload() {
            table.view = "help.g:ops"
            compare(list.count, 29)
            list.forceLayout()
            compare(list.itemAtIndex(0).text, "Операции")
            table.filter = "CTRL"
            compare(list.count, 3)
            table.filter = ""
            table.view = "help.a"
            list.forceLayout()
            compare(list.itemAtIndex(2).cells[1].text, "Тест ООД")
            compare(table.buttons[1].key, "go:help.l")
            table.view = "help.l"
        }

        function test_placeholderWithoutBuilder() {
            table.view = "ops.journal"
            compare(table.available, false)
            compare(list.count, 0)
            compare(table.emptyText, "Няма данни за показване.")
            table.view = "help.l"
            compare(list.count, 6)
        }

        function test_range() {
            compare(table.setRange("custom", "5.1.2026", "20.03.2026"), "")
            compare(table.rangeLabel, "05.01–20.03.2026")
            compare(table.rangeFromText, "05.01.2026")
            compare(table.setRange("custom", "31.12.2025", "01.01.2026"),
                    "Периодът трябва да е в рамките на една финансова година.")
            compare(table.setRange("month"), "")
            compare(table.rangeFromText, "01.03.2026")
            compare(table.rangeToText, "31.03.2026")
        }
    }
}
