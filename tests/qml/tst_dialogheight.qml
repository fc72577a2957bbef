import QtQuick
import QtTest
import Tuvel
import TuvelTest

// Dialogs in a window of 1280 × 720: the card fits, its body scrolls and its buttons stay in sight.
Item {
    id: root
    width: 1280
    height: 720

    NewDocumentDialog {
        id: documentDialog
    }

    // A form of more fields than the window holds: text fields with a combo and a check among them.
    FormDialog {
        id: formDialog
        forms: QtObject {
            function form(key) {
                const fields = []
                for (let i = 1; i <= 24; ++i) {
                    const type = i % 5 === 0 ? "combo" : i % 7 === 0 ? "check" : "text"
                    fields.push({ key: "f" + i, label: "Поле " + i, value: "", type: type, half: i % 2 === 0,
                                  options: [{ value: "1", text: "Едно" }, { value: "2", text: "Две" }] })
                }
                return { title: "Дълга форма", ok: "Запиши", closable: true, fields: fields }
            }
            function submit(key, values) {
                return { ok: true }
            }
        }
    }

    TestCase {
        name: "DialogHeight"
        when: windowShown

        function init() {
            failOnWarning(/[Bb]inding loop|polish\(\) loop/)
        }

        function cleanup() {
            documentDialog.close()
            formDialog.close()
        }

        function tabTo(name) {
            for (let i = 0; i < 80 && root.Window.activeFocusItem.Accessible.name !== name; ++i)
                keyClick(Qt.Key_Tab)
            const field = root.Window.activeFocusItem
            compare(String(field.Accessible.name), name)
            return field
        }

        // The field lies whole in the scrolled part of the body.
        function verifyInBody(field, body) {
            const p = field.mapToItem(body, 0, 0)
            verify(p.y >= 0 && p.y + field.height <= body.height, "field at " + p.y + " of " + body.height)
        }

        // The field lies whole inside the window and above the button.
        function verifyAbove(field, button) {
            const p = field.mapToItem(root, 0, 0)
            verify(p.y >= 0 && p.y + field.height <= button.mapToItem(root, 0, 0).y, "field at " + p.y)
        }

        function buttonsIn(item, found) {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.variant !== undefined && child.text !== undefined && child.visible)
                    found.push(child)
                else
                    buttonsIn(child, found)
            }
            return found
        }

        function verifyInWindow(card, names) {
            verify(card.height <= root.height, "card of " + card.height)
            const buttons = buttonsIn(card.contentItem, []).filter(b => names.indexOf(b.text) >= 0)
            compare(buttons.length, names.length)
            for (const b of buttons) {
                const p = b.mapToItem(root, 0, 0)
                verify(p.y >= 0 && p.y + b.height <= root.height, b.text + " at " + p.y)
                verify(p.x >= 0 && p.x + b.width <= root.width, b.text + " at " + p.x)
            }
        }

        function test_invoiceByLines() {
            TestBooks.seedDocuments()
            documentDialog.start("sell")
            tryCompare(documentDialog, "opened", true)
            documentDialog.byLines = true
            documentDialog.form.invoiceLines.append()
            documentDialog.form.invoiceLines.append()
            wait(100)
            verifyInWindow(documentDialog, ["Отказ", "Запиши чернова", "Осчетоводи"])
            // The keyboard reaches the last field: the body scrolls it into view.
            const field = tabTo("Основание за нулева ставка или за неначисляване на ДДС")
            verifyAbove(field, buttonsIn(documentDialog.contentItem, []).find(b => b.text === "Осчетоводи"))
            // Back at the first field, its caption shows too, below the row of document kinds.
            const body = findChild(documentDialog.contentItem, "documentBody")
            verify(body.contentY > 0)
            const date = tabTo("Дата")
            verifyInBody(date.parent, body)
        }

        // The generic form scrolls its fields between the title and the buttons; the keyboard reaches the last one.
        function test_longForm() {
            formDialog.start("long")
            tryCompare(formDialog, "opened", true)
            wait(50)
            verifyInWindow(formDialog, ["Отказ", "Запиши"])
            const body = findChild(formDialog.contentItem, "formBody")
            verify(body.scrolls)
            compare(body.contentY, 0)
            const save = buttonsIn(formDialog.contentItem, []).find(b => b.text === "Запиши")
            const last = tabTo("Поле 24")
            verifyAbove(last, save)
            verifyInBody(last, body)
            verify(body.contentY > 0)
            const first = tabTo("Поле 1")
            verifyAbove(first, save)
            verifyInBody(first.parent, body)
        }
    }
}
