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

    TestCase {
        name: "DialogHeight"
        when: windowShown

        function init() {
            failOnWarning(/[Bb]inding loop|polish\(\) loop/)
        }

        function cleanup() {
            documentDialog.close()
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
            const name = "Основание за нулева ставка или за неначисляване на ДДС"
            for (let i = 0; i < 80 && root.Window.activeFocusItem.Accessible.name !== name; ++i)
                keyClick(Qt.Key_Tab)
            const field = root.Window.activeFocusItem
            compare(String(field.Accessible.name), name)
            const p = field.mapToItem(root, 0, 0)
            const post = buttonsIn(documentDialog.contentItem, []).find(b => b.text === "Осчетоводи")
            verify(p.y >= 0 && p.y + field.height <= post.mapToItem(root, 0, 0).y, "field at " + p.y)
        }
    }
}
