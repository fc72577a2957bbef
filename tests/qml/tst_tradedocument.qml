import QtQuick
import QtTest
import Tuvel
import TuvelTest

// A trade document in the document dialog once goods are delivered against it: what the delivery names shows and
// stays, the note is saved.
Item {
    id: root
    width: 1400
    height: 1000

    NewDocumentDialog {
        id: dialog
    }

    SignalSpy {
        id: tradeSpy
        target: dialog
        signalName: "tradeSaved"
    }

    TestCase {
        name: "TradeDocument"
        when: windowShown

        function initTestCase() {
            verify(TestBooks.openCopy())
            TestBooks.seedDocuments()
        }

        function cleanupTestCase() {
            verify(TestBooks.openOriginal())
        }

        function cleanup() {
            if (dialog.opened)
                dialog.close()
            tradeSpy.clear()
        }

        function findText(item, text) {
            if (item.text === text && item.visible)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findText(item.children[i], text)
                if (found)
                    return found
            }
            return null
        }

        function focusedName() {
            const item = root.Window.activeFocusItem
            return item ? String(item.Accessible.name) : ""
        }

        function tabTo(name) {
            for (let i = 0; i < 60; ++i) {
                if (focusedName() === name)
                    return
                keyClick(Qt.Key_Tab)
            }
            fail("no field " + name + " along the focus chain; last: " + focusedName())
        }

        function typeText(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        // A purchase order of 10 × 5,00 dated 05.03.2026; with `delivered`, 4 of them delivered on 06.03.2026.
        function order(number, delivered) {
            const supplier = TestBooks.scalar("SELECT id FROM partners WHERE name = 'Доставчик ЕООД'")
            TestBooks.scalar("INSERT INTO trade_docs (kind, number, doc_date, partner_id, note, created_by) VALUES "
                             + "('purchase_order', " + number + ", '2026-03-05', " + supplier + ", '', 'тест')")
            const id = TestBooks.scalar("SELECT id FROM trade_docs WHERE kind = 'purchase_order' AND number = " + number)
            TestBooks.scalar("INSERT INTO trade_lines (trade_doc_id, line_no, description, quantity_micros, unit, "
                             + "price_micros, discount_micros, vat_rate_micros) VALUES (" + id
                             + ", 1, 'Кафе', 10000000, 'кг', 5000000, 0, 20000000)")
            if (delivered)
                TestBooks.scalar("INSERT INTO trade_receipts (trade_line_id, receipt_date, quantity_micros, note, "
                                 + "created_by) SELECT id, '2026-03-06', 4000000, '', 'тест' FROM trade_lines "
                                 + "WHERE trade_doc_id = " + id)
            return id
        }

        function saveButton() {
            const label = findText(dialog.contentItem, "Запиши")
            verify(label !== null)
            let button = label
            while (button && button.variant === undefined)
                button = button.parent
            return button
        }

        function test_deliveredOrderKeepsWhatTheDeliveryNames() {
            const id = order(901, true)
            dialog.editTrade(id)
            tryCompare(dialog, "opened", true)
            verify(dialog.form.tradeFixed)
            const note = findChild(dialog.contentItem, "tradeFixedNote")
            verify(note !== null && note.visible)
            compare(findText(dialog.contentItem, "Добави ред"), null)

            // The date, the partner and the lines take no input.
            tryVerify(() => focusedName() === "Дата")
            typeText("7")
            compare(dialog.form.date, "05.03.2026")
            tabTo("Контрагент")
            const partner = dialog.form.partnerId
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            compare(dialog.form.partnerId, partner)
            tabTo("Количество, ред 1")
            typeText("5")
            keySequence("Ctrl+D")
            compare(dialog.form.invoiceLines.count, 1)
            compare(TestBooks.row(dialog.form.invoiceLines, 0).quantity, "10")

            // The note and the term are saved, the delivered line stays as it was.
            tabTo("Срок за доставка")
            typeText("20.03.2026")
            tabTo("Бележка (условия, срок на доставка)")
            typeText("by Friday")
            mouseClick(saveButton())
            compare(dialog.form.error, "")
            tryCompare(tradeSpy, "count", 1)
            verify(!dialog.opened)
            compare(TestBooks.scalar("SELECT note || ' · ' || valid_until FROM trade_docs WHERE id = " + id),
                    "by Friday · 2026-03-20")
            compare(TestBooks.scalar("SELECT count(*) FROM trade_receipts r JOIN trade_lines l ON l.id = "
                                     + "r.trade_line_id WHERE l.trade_doc_id = " + id), 1)
            compare(TestBooks.scalar("SELECT quantity_micros FROM trade_lines WHERE trade_doc_id = " + id), 10000000)
        }

        function findNamed(item, name) {
            if (String(item.Accessible.name) === name && item.positionToRectangle !== undefined)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findNamed(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }

        // A delivered line's text longer than its field shows from its start, as the line was written.
        function test_deliveredLineShowsItsStart() {
            const id = order(903, true)
            const described = "Бюро „Оптима“ 140 см, бяло, с метални крака и кабелен канал"
            TestBooks.scalar("UPDATE trade_lines SET description = '" + described + "' WHERE trade_doc_id = " + id)
            dialog.editTrade(id)
            tryCompare(dialog, "opened", true)
            const input = findNamed(dialog.contentItem, "Описание, ред 1")
            verify(input !== null)
            compare(input.text, described)
            verify(input.contentWidth > input.width)
            fuzzyCompare(input.positionToRectangle(0).x, 0, 1)
        }

        function test_orderWithoutDeliveryStaysEditable() {
            const id = order(902, false)
            dialog.editTrade(id)
            tryCompare(dialog, "opened", true)
            verify(!dialog.form.tradeFixed)
            verify(!findChild(dialog.contentItem, "tradeFixedNote").visible)
            verify(findText(dialog.contentItem, "Добави ред") !== null)
            tryVerify(() => focusedName() === "Дата")
            keySequence(StandardKey.SelectAll)
            typeText("06.03.2026")
            compare(dialog.form.date, "06.03.2026")
            tabTo("Количество, ред 1")
            keySequence(StandardKey.SelectAll)
            typeText("12")
            compare(TestBooks.row(dialog.form.invoiceLines, 0).quantity, "12")
            mouseClick(saveButton())
            tryCompare(tradeSpy, "count", 1)
            compare(TestBooks.scalar("SELECT quantity_micros FROM trade_lines WHERE trade_doc_id = " + id), 12000000)
        }
    }
}
