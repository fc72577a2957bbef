import QtQuick
import QtQuick.Controls
import QtTest
import Tuvel
import "kithelpers.js" as Kit

Item {
    id: root
    width: 900
    height: 700

    ConfirmDialog {
        id: dialog
    }
    Component {
        id: fresh
        ConfirmDialog {}
    }

    TestCase {
        name: "ConfirmDialog"
        when: windowShown

        property var calls: []

        function cleanup() {
            dialog.close()
            calls = []
        }

        function confirmButton() {
            Kit.settle(this, dialog.contentItem)
            return Kit.button(dialog.contentItem, dialog.okText)
        }

        function test_card() {
            compare(dialog.width, 440)
            compare(dialog.padding, 0)
            verify(dialog.modal)
            compare(dialog.closePolicy, Popup.CloseOnEscape)
            compare(dialog.parent, dialog.Overlay.overlay)
            compare(dialog.background.radius, 14)
            compare(dialog.background.color, Theme.surface)
            const other = createTemporaryObject(fresh, root)
            compare(other.okText, "Потвърди")
            compare(other.onConfirm, null)
            compare(dialog.enter.animations[0].duration, 180)
        }

        function test_confirmRunsTheCallbackAfterClosing() {
            let openWhenCalled = true
            dialog.ask("Изтриване", "Записът ще бъде изтрит.", "Изтрий", () => {
                openWhenCalled = dialog.visible
                calls.push("done")
            })
            verify(dialog.visible)
            compare(dialog.title, "Изтриване")
            verify(Kit.button(dialog.contentItem, "Отказ"))
            compare(Kit.button(dialog.contentItem, "Отказ").variant, "ghost")
            compare(confirmButton().variant, "primary")
            // Centred in the window once it has risen into place.
            tryCompare(dialog, "opened", true)
            compare(dialog.x, Math.round((root.width - dialog.width) / 2))
            compare(dialog.y, Math.round((root.height - dialog.height) / 2))
            mouseClick(confirmButton())
            compare(calls, ["done"])
            compare(openWhenCalled, false)
            verify(!dialog.visible)
        }

        function test_cancelRunsNothing_data() {
            return [{ tag: "escape" }, { tag: "cancel button" }]
        }
        function test_cancelRunsNothing(data) {
            dialog.ask("Въпрос", "", "Да", () => calls.push("done"))
            tryCompare(dialog, "opened", true)
            // Neither the scrim nor Return answers the question.
            mouseClick(root, 5, 5)
            keyClick(Qt.Key_Return)
            verify(dialog.visible)
            if (data.tag === "escape")
                keyClick(Qt.Key_Escape)
            else
                mouseClick(Kit.button(dialog.contentItem, "Отказ"))
            verify(!dialog.visible)
            compare(calls, [])
        }

        function test_followUpQuestion() {
            dialog.ask("Първи", "", "Напред", () => dialog.ask("Втори", "", "Да", () => calls.push("second")))
            mouseClick(confirmButton())
            verify(dialog.visible)
            compare(dialog.title, "Втори")
            mouseClick(confirmButton())
            compare(calls, ["second"])
            verify(!dialog.visible)
        }

        function test_nullCallbackJustCloses() {
            dialog.ask("Въпрос", "", "Да", null)
            mouseClick(confirmButton())
            verify(!dialog.visible)
        }

        // A question with a date: the field shows the proposed date, the callback gets what was typed and the
        // card stays open while the callback refuses; a plain question after it has no field.
        function test_dateQuestion() {
            dialog.askDate("Сторниране на МО 1", "Обратна статия.", "Сторнирай", "Дата на сторното", "18.12.2026",
                           date => { calls.push(date); return date === "20.12.2026" })
            tryCompare(dialog, "opened", true)
            const input = findChild(dialog.contentItem, "confirmDate")
            verify(input && input.visible)
            compare(input.text, "18.12.2026")
            compare(input.label, "Дата на сторното")
            verify(input.inputItem.activeFocus)
            keyClick(Qt.Key_3)
            keyClick(Qt.Key_Return)
            compare(calls, ["3"])
            verify(dialog.visible)
            input.text = "20.12.2026"
            mouseClick(confirmButton())
            compare(calls, ["3", "20.12.2026"])
            verify(!dialog.visible)
            dialog.ask("Въпрос", "", "Да", null)
            verify(!input.visible)
        }

        // A question with a text: the field starts with what is given and takes the card's width; the callback
        // gets what was typed and the card stays open while it refuses.
        function test_textQuestion() {
            dialog.askText("Кредитно известие към ФА 1", "Цялата сума.", "Издай", "Основание за известието", "",
                           text => { calls.push(text); return text !== "" })
            tryCompare(dialog, "opened", true)
            const input = findChild(dialog.contentItem, "confirmDate")
            verify(input && input.visible)
            verify(dialog.asksText && !dialog.asksDate)
            compare(input.text, "")
            compare(input.label, "Основание за известието")
            verify(input.width > 300)
            keyClick(Qt.Key_Return)
            compare(calls, [""])
            verify(dialog.visible)
            input.text = "Грешна цена"
            mouseClick(confirmButton())
            compare(calls, ["", "Грешна цена"])
            verify(!dialog.visible)
            dialog.ask("Въпрос", "", "Да", null)
            verify(!input.visible)
        }

        function test_longTextMakesTheCardTaller() {
            dialog.ask("Въпрос", "кратко", "Да", null)
            const shortHeight = dialog.height
            dialog.ask("Въпрос", "много дълъг текст ".repeat(30), "Да", null)
            tryVerify(() => dialog.height > shortHeight + 40)
            tryCompare(dialog, "opened", true)
            compare(dialog.y, Math.round((root.height - dialog.height) / 2))
        }
    }
}
