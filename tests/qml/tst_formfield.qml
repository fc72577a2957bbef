import QtQuick
import QtTest
import Tuvel

Item {
    width: 400
    height: 300

    Column {
        spacing: 10
        FormField {
            id: first
            width: 200
            label: "Първо"
        }
        FormField {
            id: field
            width: 200
            label: "Сума"
            text: "120,00"
            property int returns: 0
            Keys.onReturnPressed: returns++
        }
        FormField {
            id: compact
            width: 200
            label: "Клетка"
            compact: true
        }
    }

    SignalSpy { id: edits; target: field; signalName: "edited" }
    SignalSpy { id: focuses; target: field; signalName: "focused" }
    SignalSpy { id: accepts; target: field; signalName: "accepted" }

    TestCase {
        name: "FormField"
        when: windowShown

        function init() {
            field.readOnly = false
            field.echoMode = TextInput.Normal
            field.text = "120,00"
            field.returns = 0
            first.inputItem.forceActiveFocus()
            for (const spy of [edits, focuses, accepts])
                spy.clear()
        }

        function background() {
            return field.inputItem.background
        }

        function test_assignedTextIsNotAnEdit() {
            field.text = "5,00"
            compare(field.inputItem.text, "5,00")
            compare(edits.count, 0)
        }

        function test_longTextShowsItsStart_data() {
            return [{ tag: "filled in", typed: false }, { tag: "typed, then left", typed: true }]
        }

        // A text longer than the field shows from its first letter once the field has no keyboard.
        function test_longTextShowsItsStart(data) {
            const input = field.inputItem
            const whole = data.typed ? "Optima desk for an open office, 140 cm" : "Бюро „Оптима“ за открит офис, 140 см"
            if (data.typed) {
                input.forceActiveFocus()
                input.text = ""
                for (const ch of whole)
                    keyClick(ch)
                verify(input.positionToRectangle(0).x < -1, "scrolled to the end while typed")
                first.inputItem.forceActiveFocus()
            } else {
                field.text = whole
            }
            compare(input.text, whole)
            verify(input.contentWidth > input.width)
            fuzzyCompare(input.positionToRectangle(0).x, 0, 1)
        }

        function test_tabSelectsAllAndTypingReplaces() {
            keyClick(Qt.Key_Tab)
            verify(field.inputItem.activeFocus)
            compare(focuses.count, 1)
            compare(field.inputItem.selectedText, "120,00")
            keyClick(Qt.Key_7)
            compare(field.text, "7")
            compare(edits.count, 1)
            compare(edits.signalArguments[0][0], "7")
            // Back with Shift+Tab and forth again: selected again.
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            keyClick(Qt.Key_Tab)
            compare(field.inputItem.selectedText, "7")
        }

        function test_clickAndForcedFocusSelectNothing() {
            mouseClick(field.inputItem)
            compare(focuses.count, 1)
            compare(field.inputItem.selectedText, "")
            first.inputItem.forceActiveFocus()
            field.inputItem.forceActiveFocus()
            compare(focuses.count, 2)
            compare(field.inputItem.selectedText, "")
        }

        function test_returnIsAcceptedAndPassedOn() {
            field.inputItem.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(accepts.count, 1)
            compare(field.returns, 1)
            keyClick(Qt.Key_Enter)
            compare(accepts.count, 2)
        }

        function test_looks() {
            compare(field.children[0].text, "Сума")
            compare(field.children[0].visible, true)
            compare(field.inputItem.height, 34)
            compare(field.inputItem.Accessible.name, "Сума")
            compare(background().border.color, Theme.inputBorder)
            compare(background().color, Theme.surface)
            compare(field.inputItem.color, Theme.text)
            verify(!background().children[0].visible)
            field.inputItem.forceActiveFocus()
            compare(background().border.color, Theme.primary)
            verify(background().children[0].visible)
            // Compact: no caption, the input at the top, still named.
            verify(!compact.children[0].visible)
            compare(compact.inputItem.y, 0)
            compare(compact.inputItem.Accessible.name, "Клетка")
        }

        function test_readOnly() {
            field.readOnly = true
            compare(field.inputItem.color, Theme.textSecondary)
            compare(background().color, Theme.surfaceAlt)
            field.inputItem.forceActiveFocus()
            compare(focuses.count, 1)
            keyClick(Qt.Key_End)
            keyClick(Qt.Key_5)
            compare(field.text, "120,00")
            compare(edits.count, 0)
        }

        function test_password() {
            field.echoMode = TextInput.Password
            field.text = ""
            field.inputItem.forceActiveFocus()
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_B)
            compare(field.text, "ab")
            compare(edits.signalArguments[1][0], "ab")
            verify(field.inputItem.displayText !== "ab")
        }
    }
}
