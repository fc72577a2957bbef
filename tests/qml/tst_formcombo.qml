import QtQuick
import QtQuick.Controls
import QtTest
import Tuvel

Item {
    width: 600
    height: 700

    readonly property var seven: [
        { value: "1", text: "Lev" }, { value: "2", text: "Euro" }, { value: "3", text: "Dollar" },
        { value: "4", text: "Pound" }, { value: "5", text: "Yen" }, { value: "6", text: "Franc" }, { value: "7", text: "Krona" }
    ]
    readonly property var accounts: [
        { value: 411, text: "411 Клиенти" }, { value: 401, text: "401 Доставчици" }, { value: 453, text: "453 Разчети за ДДС" },
        { value: 501, text: "501 Каса в левове" }, { value: 503, text: "503 Разплащателна сметка" },
        { value: 602, text: "602 Разходи за външни услуги" }, { value: 702, text: "702 Приходи от продажби на стоки" },
        { value: 704, text: "704 Приходи от продажби на услуги" }, { value: 7041, text: "Services abroad" }
    ]

    Column {
        spacing: 8
        FormField {
            id: before
            width: 200
            label: "Преди"
        }
        FormCombo {
            id: combo
            width: 200
            label: "Сметка"
        }
        FormField {
            id: after
            width: 200
            label: "След"
        }
    }

    SignalSpy { id: picks; target: combo; signalName: "picked" }
    SignalSpy { id: focuses; target: combo; signalName: "focused" }

    TestCase {
        name: "FormCombo"
        when: windowShown

        readonly property var box: combo.children[1]
        property var popup: null

        function initTestCase() {
            for (let k = 0; k < box.data.length; ++k) {
                if (box.data[k].closePolicy !== undefined)
                    popup = box.data[k]
            }
        }
        function list() {
            return popup.contentItem.children[0].children[1]
        }
        function query() {
            return popup.contentItem.children[0].children[0]
        }
        function note() {
            return popup.contentItem.children[0].children[2]
        }
        function current() {
            return list().currentIndex >= 0 ? combo.shown[list().currentIndex].text : ""
        }

        function init() {
            popup.close()
            combo.options = accounts
            combo.value = ""
            combo.shownValue = ""
            combo.value = "453"
            before.inputItem.forceActiveFocus()
            picks.clear()
            focuses.clear()
        }

        function test_searchField_data() {
            return [{ tag: "seven", options: seven, searchable: false }, { tag: "nine", options: accounts, searchable: true }]
        }
        function test_searchField(data) {
            combo.options = data.options
            compare(combo.searchable, data.searchable)
            combo.open("")
            compare(query().visible, data.searchable)
            verify(data.searchable ? query().activeFocus : list().activeFocus)
        }

        function test_search_data() {
            return [
                { tag: "two words, any order and case", search: "ПРОДАЖБИ стоки", texts: ["702 Приходи от продажби на стоки"] },
                { tag: "other order", search: "стоки 702", texts: ["702 Приходи от продажби на стоки"] },
                { tag: "latin", search: "ABROAD serv", texts: ["Services abroad"] },
                { tag: "inside a word", search: "слуг", texts: ["602 Разходи за външни услуги", "704 Приходи от продажби на услуги"] },
                { tag: "spaces only", search: "   ", texts: null },
                { tag: "value is not searched", search: "7041", texts: [] },
            ]
        }
        function test_search(data) {
            combo.search = data.search
            compare(combo.shown.map(o => o.text), data.texts === null ? accounts.map(o => o.text) : data.texts)
            combo.search = ""
        }

        function test_opensOnTheShownValue_data() {
            return [
                { tag: "space", key: Qt.Key_Space }, { tag: "return", key: Qt.Key_Return }, { tag: "enter", key: Qt.Key_Enter },
                { tag: "down", key: Qt.Key_Down }, { tag: "f4", key: Qt.Key_F4 }, { tag: "click", key: 0 },
            ]
        }
        function test_opensOnTheShownValue(data) {
            if (data.key === 0) {
                mouseClick(box)
            } else {
                combo.focusBox()
                keyClick(data.key)
            }
            verify(popup.visible)
            compare(combo.search, "")
            compare(current(), "453 Разчети за ДДС")
            compare(box.border.color, Theme.primary)
        }

        function test_opensOnTheFirstWithoutAShownValue() {
            combo.value = "999"
            compare(combo.displayText, "")
            combo.focusBox()
            keyClick(Qt.Key_Space)
            compare(list().currentIndex, 0)
        }

        function test_letterJumpsInAShortList() {
            combo.options = seven
            combo.value = "1"
            combo.focusBox()
            keyClick(Qt.Key_F, Qt.ShiftModifier)
            verify(popup.visible)
            compare(current(), "Franc")
            // In the open list a letter moves to the first option starting with it, again on a second press.
            keyClick(Qt.Key_Y)
            compare(current(), "Yen")
            keyClick(Qt.Key_Y)
            compare(current(), "Yen")
            keyClick(Qt.Key_Q)
            compare(current(), "Yen")
            keyClick(Qt.Key_Down)
            compare(current(), "Franc")
            keyClick(Qt.Key_Return)
            compare(picks.signalArguments.map(a => a[0]), ["6"])
            popup.close()
            // Nothing starts with the letter: the first option.
            combo.focusBox()
            keyClick(Qt.Key_Z)
            compare(current(), "Lev")
        }

        function test_typingStartsTheSearch() {
            combo.focusBox()
            keyClick(Qt.Key_4)
            verify(popup.visible)
            compare(query().text, "4")
            verify(query().activeFocus)
            compare(query().cursorPosition, 1)
            // The shown value is among the matches and stays current; the next edit makes the first match current.
            compare(current(), "453 Разчети за ДДС")
            keyClick(Qt.Key_0)
            compare(combo.search, "40")
            compare(current(), "401 Доставчици")
            keyClick(Qt.Key_Down)
            compare(current(), "401 Доставчици")
            keyClick(Qt.Key_Backspace)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Up)
            compare(current(), "401 Доставчици")
            keyClick(Qt.Key_Enter)
            compare(picks.signalArguments.map(a => a[0]), ["401"])
            compare(combo.displayText, "401 Доставчици")
        }

        function test_modifiersDoNotOpen() {
            combo.focusBox()
            keyClick(Qt.Key_A, Qt.ControlModifier)
            keyClick(Qt.Key_A, Qt.AltModifier)
            keyClick(Qt.Key_Escape)
            keyClick(Qt.Key_Up)
            verify(!popup.visible)
        }

        function test_noMatchKeepsTheListOpen() {
            combo.focusBox()
            keyClick(Qt.Key_Q)
            keyClick(Qt.Key_Q)
            compare(combo.shown.length, 0)
            verify(note().visible)
            compare(note().text, "няма съвпадения")
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Enter)
            keyClick(Qt.Key_Tab)
            verify(popup.visible)
            compare(picks.count, 0)
        }

        function test_tabPicksAndStays() {
            combo.focusBox()
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            focuses.clear()
            keyClick(Qt.Key_Tab)
            verify(!popup.visible)
            verify(box.activeFocus)
            compare(focuses.count, 1)
            compare(picks.signalArguments.map(a => a[0]), ["501"])
            keyClick(Qt.Key_Tab)
            verify(after.inputItem.activeFocus)
        }

        function test_pickIsShownAndReported() {
            combo.open("")
            mouseClick(list().itemAtIndex(0))
            compare(picks.signalArguments[0][0], "411")
            // The owner keeps its value: the pick stays shown, also after assigning the same value.
            compare(combo.displayText, "411 Клиенти")
            combo.value = "453"
            compare(combo.displayText, "411 Клиенти")
            combo.value = "702"
            compare(combo.displayText, "702 Приходи от продажби на стоки")
            // Picking the shown option reports again.
            combo.open("")
            combo.choose(list().currentIndex)
            combo.open("")
            combo.choose(list().currentIndex)
            compare(picks.signalArguments.map(a => a[0]), ["411", "702", "702"])
            // Outside the shown rows nothing happens.
            combo.open("")
            combo.choose(-1)
            combo.choose(combo.shown.length)
            verify(popup.visible)
        }

        function test_closingWithoutAPick_data() {
            return [{ tag: "escape" }, { tag: "press outside" }]
        }
        function test_closingWithoutAPick(data) {
            combo.focusBox()
            keyClick(Qt.Key_7)
            focuses.clear()
            if (data.tag === "escape")
                keyClick(Qt.Key_Escape)
            else
                mouseClick(combo.parent.parent, 550, 650)
            verify(!popup.visible)
            compare(picks.count, 0)
            compare(combo.search, "")
            compare(focuses.count, 1)
            compare(combo.displayText, "453 Разчети за ДДС")
            combo.open("")
            compare(query().text, "")
        }

        function test_replacedOptionsForgetTheValue() {
            combo.options = seven
            compare(combo.displayText, "")
            combo.options = accounts
            compare(combo.displayText, "453 Разчети за ДДС")
        }

        function test_looks() {
            compare(combo.children[0].text, "Сметка")
            compare(box.height, 34)
            compare(box.Accessible.name, "Сметка")
            compare(box.Accessible.description, "453 Разчети за ДДС")
            compare(box.border.color, Theme.inputBorder)
            combo.open("")
            // At least 250 wide, and wider where the longest option needs it ("702 Приходи от продажби на стоки").
            verify(popup.textWidth > 214)
            compare(popup.width, popup.textWidth + 36)
            compare(popup.y, 37)
            compare(query().Accessible.name, "Търсене в Сметка")
            compare(query().placeholderText, "търсене…")
            compare(list().height, 256)
        }
    }
}
