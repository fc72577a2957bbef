import QtQuick
import QtTest
import Tuvel
import "kithelpers.js" as Kit

Item {
    id: root
    width: 900
    height: 700

    TableModel {
        id: report
        view: "kit.rows"
    }
    RangeDialog {
        id: dialog
        table: report
    }

    TestCase {
        name: "RangeDialog"
        when: windowShown

        function field(label) {
            return Kit.collect(dialog.contentItem, c => c.label === label)[0]
        }
        function errorLine() {
            return Kit.collect(dialog.contentItem, c => c.color !== undefined && c.color === Theme.danger)[0]
        }
        function type(from, to) {
            field("От дата").text = from
            field("До дата").text = to
            Kit.settle(this, dialog.contentItem)
        }

        function cleanup() {
            dialog.close()
            report.setRange("month")
        }

        function test_opensOnTheRangeInForce() {
            dialog.start()
            verify(dialog.visible)
            compare(dialog.width, 420)
            compare(field("От дата").text, "01.03.2026")
            compare(field("До дата").text, "31.03.2026")
            compare(field("От дата").placeholder, "дд.мм.гггг")
            verify(!errorLine().visible)
            report.setRange("ytd")
            dialog.start()
            compare(field("От дата").text, "01.01.2026")
        }

        function test_refusals_data() {
            const format = "Въведете датите във вид дд.мм.гггг."
            return [
                { tag: "iso", from: "2026-02-01", to: "01.03.2026", error: format },
                { tag: "empty", from: "", to: "01.03.2026", error: format },
                { tag: "impossible", from: "31.02.2026", to: "01.03.2026", error: format },
                { tag: "reversed", from: "15.03.2026", to: "14.03.2026", error: "Началната дата е след крайната." },
                { tag: "two years", from: "31.12.2025", to: "01.01.2026",
                  error: "Периодът трябва да е в рамките на една финансова година." },
            ]
        }
        function test_refusals(data) {
            dialog.start()
            Kit.settle(this, dialog.contentItem)
            const closedHeight = dialog.height
            type(data.from, data.to)
            mouseClick(Kit.button(dialog.contentItem, "Приложи"))
            verify(dialog.visible)
            verify(errorLine().visible)
            compare(errorLine().text, data.error)
            compare(field("От дата").text, data.from)
            compare(field("До дата").text, data.to)
            compare(report.rangeMode, "month")
            tryCompare(dialog, "height", closedHeight + errorLine().height)
            // The next opening starts over.
            dialog.close()
            dialog.start()
            verify(!errorLine().visible)
            compare(field("От дата").text, "01.03.2026")
        }

        function test_acceptedRangeCloses() {
            dialog.start()
            type(" 1.3.2026 ", "15.3.2026")
            mouseClick(Kit.button(dialog.contentItem, "Приложи"))
            verify(!dialog.visible)
            compare(report.rangeMode, "custom")
            compare(report.rangeFromText, "01.03.2026")
            compare(report.rangeToText, "15.03.2026")
        }

        function test_refusedThenAccepted() {
            dialog.start()
            type("15.03.2026", "14.03.2026")
            mouseClick(Kit.button(dialog.contentItem, "Приложи"))
            verify(dialog.visible)
            type("14.03.2026", "15.03.2026")
            mouseClick(Kit.button(dialog.contentItem, "Приложи"))
            verify(!dialog.visible)
            compare(report.rangeToText, "15.03.2026")
        }

        function test_leavingChangesNothing_data() {
            return [{ tag: "cancel" }, { tag: "escape" }, { tag: "return in a date" }]
        }
        function test_leavingChangesNothing(data) {
            dialog.start()
            type("01.01.2026", "31.01.2026")
            if (data.tag === "cancel") {
                mouseClick(Kit.button(dialog.contentItem, "Отказ"))
                verify(!dialog.visible)
            } else if (data.tag === "escape") {
                keyClick(Qt.Key_Escape)
                verify(!dialog.visible)
            } else {
                field("До дата").inputItem.forceActiveFocus()
                keyClick(Qt.Key_Return)
                verify(dialog.visible)
            }
            compare(report.rangeMode, "month")
            compare(report.rangeFromText, "01.03.2026")
        }
    }
}
