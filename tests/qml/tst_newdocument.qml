import QtQuick
import QtTest
import Tuvel
import TuvelTest
import "kithelpers.js" as Kit

Item {
    id: root
    width: 1400
    height: 1000

    NewDocumentDialog {
        id: dialog
    }

    SignalSpy {
        id: savedSpy
        target: dialog
        signalName: "saved"
    }

    TestCase {
        name: "NewDocumentDialog"
        when: windowShown

        property bool copied: false

        function initTestCase() {
            TestBooks.seedDocuments()
        }

        function init() {
            savedSpy.clear()
        }

        function cleanup() {
            if (dialog.discardQuestion)
                dialog.discardQuestion.close()
            if (dialog.opened)
                dialog.close()
            if (copied)
                verify(TestBooks.openOriginal())
            copied = false
            TestBooks.seedAnalytics(true)
        }

        // The visible segmented controls under an item, in the order of the tree.
        function segmentsIn(item, found) {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (!child.visible)
                    continue
                if (child.sidePadding !== undefined && child.options !== undefined)
                    found.push(child)
                else
                    segmentsIn(child, found)
            }
            return found
        }

        function clickSegment(segmented, value) {
            const row = segmented.children[0]
            let segment = null
            for (let i = 0; i < row.children.length; ++i) {
                if (row.children[i].modelData && String(row.children[i].modelData.value) === value)
                    segment = row.children[i]
            }
            verify(segment, "no segment " + value)
            mouseClick(segment)
            compare(segmented.value, value)
            wait(60) // a few frames, in which a layout that feeds on itself keeps polishing
        }

        // The kinds the dialog offers are the program's table, in its order, and each chip enters its kind.
        function test_kindChipsAreTheTable() {
            dialog.start(DocKinds.order)
            tryCompare(dialog, "opened", true)
            const chips = Kit.collect(dialog.contentItem, c => c.visible && c.modelData !== undefined
                                      && c.modelData.key !== undefined && c.Accessible.role === Accessible.RadioButton)
            compare(chips.map(c => c.Accessible.name), DocKinds.entered.map(k => k.label))
            verify(chips.map(c => c.modelData.key).indexOf(DocKinds.vop) >= 0)
            for (const chip of chips) {
                mouseClick(chip)
                compare(dialog.form.kind, chip.modelData.key)
            }
        }

        function test_everySegmentBothWays_data() {
            return dialog.kinds.map(k => ({ tag: k.key, kind: k.key }))
        }

        // Every segmented control of the dialog, over accounts with analytics, to each of its values and back.
        function test_everySegmentBothWays(data) {
            failOnWarning(/polish\(\) loop|[Bb]inding loop/)
            TestBooks.seedAnalytics()
            dialog.start(data.kind)
            tryCompare(dialog, "opened", true)
            const seen = {}
            // A control that shows only in another mode is found on a later round.
            for (let round = 0; round < 3; ++round) {
                for (const segmented of segmentsIn(dialog.contentItem, [])) {
                    const key = segmented.options.map(o => o.value).join("/")
                    if (seen[key] || !segmented.visible)
                        continue
                    seen[key] = true
                    const start = segmented.value
                    for (const option of segmented.options)
                        clickSegment(segmented, String(option.value))
                    clickSegment(segmented, start)
                }
                // The other entry mode, with its own controls, for the next round.
                if (round === 0 && dialog.form.isInvoice)
                    dialog.byLines = !dialog.byLines
                else if (round === 0)
                    dialog.multi = !dialog.multi
                wait(60)
            }
            verify(Object.keys(seen).length > 0)
            if (data.kind === "order") {
                dialog.multi = true
                tryVerify(() => dialog.form.grid.currentFields.length > 0)
                wait(100)
            }
        }

        function test_ctrlDFromEveryCell_data() {
            return [
                { tag: "journal lines", kind: "order", cells: ["Дебит", "Кредит", "Сума", "Бележка"] },
                { tag: "goods lines", kind: "sell", cells: ["Стока или услуга", "Описание", "Количество", "Мярка",
                                                            "Единична цена", "Отстъпка в проценти", "Ставка на ДДС"] }
            ]
        }

        // Ctrl+D removes the line whose cell has the keyboard, a text cell as much as a drop-down.
        function test_ctrlDFromEveryCell(data) {
            openAndType(data.kind)
            if (data.kind === "order")
                dialog.multi = true
            else
                dialog.byLines = true
            const model = data.kind === "order" ? dialog.form.grid : dialog.form.invoiceLines
            for (const cell of data.cells) {
                while (model.count < 2)
                    model.append()
                tabTo(cell + ", ред 2")
                keySequence("Ctrl+D")
                compare(model.count, 1, cell)
                tryVerify(() => focusedName().endsWith(", ред 1"))
            }
        }

        function focusedName() {
            const item = root.Window.activeFocusItem
            return item ? String(item.Accessible.name) : ""
        }

        // Tab along the focus chain until the cell or field of that accessible name has the keyboard.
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

        function replaceText(text) {
            keySequence(StandardKey.SelectAll)
            typeText(text)
        }

        function openAndType(kind) {
            dialog.start(kind)
            tryCompare(dialog, "opened", true)
            tryVerify(() => focusedName() === "Дата")
            replaceText("10.03.2026")
        }

        function test_salesInvoiceOfThreeLines() {
            openAndType("sell")
            dialog.byLines = true
            compare(dialog.width, 1180)
            tabTo("Стока или услуга, ред 1")
            // Line 1: the first service, three hours (the list opens on the free-text choice).
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tabTo("Количество, ред 1")
            typeText("3")
            tabTo("Отстъпка в проценти, ред 1")
            keyClick(Qt.Key_Return)
            tryVerify(() => focusedName() === "Стока или услуга, ред 2")
            // Line 2: the second service in the catalogue's order of names, two hours.
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tabTo("Количество, ред 2")
            typeText("2")
            tabTo("Отстъпка в проценти, ред 2")
            keyClick(Qt.Key_Return)
            tryVerify(() => focusedName() === "Стока или услуга, ред 3")
            // Line 3: the third service, one hour at a discount of 10 %.
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tabTo("Отстъпка в проценти, ред 3")
            typeText("10")
            compare(dialog.form.invoiceLines.count, 3)
            // Монтаж 3 × 40 + Обучение 2 × 30 + Поддръжка 25 less 10 % = 202,50 and 20 % VAT.
            compare(TestBooks.row(dialog.form.invoiceLines, 2).total, "22,50")
            compare(dialog.form.total, "243,00")
            const last = dialog.form.lines.length - 1
            compare(dialog.form.lines[0].credit, "703") // services
            compare(dialog.form.lines[last].credit, "4532")
            compare(dialog.form.lines[last].amount, "40,50")
            keySequence("Ctrl+Return")
            tryCompare(savedSpy, "count", 1)
            verify(!dialog.opened)
            const id = savedSpy.signalArguments[0][0]
            // The customer has no address: the invoice is saved, and that is said.
            compare(savedSpy.signalArguments[0][1], "Осчетоводен документ ФА 1. Контрагентът „Клиент ООД“ няма адрес "
                    + "и фактурата е без адреса на получателя: попълнете го в „Номенклатури › Контрагенти“.")
            compare(TestBooks.scalar("SELECT count(*) FROM document_lines WHERE document_id = " + id), 3)
            compare(TestBooks.scalar("SELECT status FROM documents WHERE id = " + id), "posted")
        }

        function test_purchaseInvoiceThenItsPayment() {
            openAndType("buy")
            tabTo("Номер")
            typeText("4711")
            tabTo("Данъчна основа, EUR")
            typeText("100")
            compare(dialog.form.lines.length, 2)
            compare(dialog.form.total, "120,00")
            keySequence("Ctrl+Return")
            compare(dialog.form.error, "")
            tryCompare(savedSpy, "count", 1)
            const invoice = savedSpy.signalArguments[0][0]

            openAndType("bank")
            compare(dialog.form.debit, "401")
            compare(dialog.form.credit, "503")
            tabTo("Плаща фактура")
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            compare(dialog.form.amount, "120,00")
            compare(dialog.form.basis, "Плащане по ф-ра 4711")
            compare(dialog.form.lines.length, 1)
            compare(dialog.form.lines[0].debit, "401")
            keySequence("Ctrl+Return")
            tryCompare(savedSpy, "count", 2)
            const payment = savedSpy.signalArguments[1][0]
            compare(TestBooks.scalar("SELECT count(*) FROM settlements WHERE payment_doc_id = " + payment), 1)
            verify(invoice !== payment)
        }

        function test_memorialOrderOfTwoLines() {
            openAndType("order")
            dialog.multi = true
            compare(dialog.width, 1040)
            tabTo("Сума, ред 1")
            typeText("40")
            keyClick(Qt.Key_Tab)
            replaceText("Rent 03")
            keyClick(Qt.Key_Return)
            tryVerify(() => focusedName() === "Дебит, ред 2")
            typeText("601")
            keyClick(Qt.Key_Return)
            tabTo("Сума, ред 2")
            typeText("60")
            compare(dialog.form.lines.length, 2)
            compare(dialog.form.lines[1].debit, "601")
            compare(dialog.form.lines[1].credit, "401")
            compare(dialog.form.total, "100,00")
            keySequence("Ctrl+S")
            tryCompare(savedSpy, "count", 1)
            const id = savedSpy.signalArguments[0][0]
            compare(savedSpy.signalArguments[0][1], "Записана чернова МО")
            compare(TestBooks.scalar("SELECT count(*) FROM entries WHERE document_id = " + id), 2)
        }

        // The ways of closing the dialog without saving, as the user takes them.
        function closeBy(way) {
            if (way === "Esc") {
                keyClick(Qt.Key_Escape)
                return
            }
            const target = way === "✕" ? Kit.collect(dialog.contentItem, c => c.Accessible.name === "Затвори")[0]
                                        : Kit.button(dialog.contentItem, "Отказ")
            verify(target, way)
            mouseClick(target)
        }

        function answer(label) {
            const question = dialog.discardQuestion
            verify(question && question.visible, "the question is asked")
            tryCompare(question, "opened", true)
            Kit.settle(this, question.contentItem)
            mouseClick(Kit.button(question.contentItem, label))
            tryCompare(question, "visible", false)
        }

        function test_closingWithChangesAsks_data() {
            return [{ tag: "Esc", way: "Esc" }, { tag: "close button", way: "✕" }, { tag: "Отказ", way: "Отказ" }]
        }

        // A filled-in invoice is not thrown away at once: "Продължи" keeps it as it was, "Затвори без запис" closes.
        function test_closingWithChangesAsks(data) {
            openAndType("sell")
            tabTo("Данъчна основа, EUR")
            typeText("999")
            verify(dialog.form.edited)
            closeBy(data.way)
            verify(dialog.opened)
            answer("Продължи")
            verify(dialog.opened)
            compare(dialog.form.base, "999")
            compare(dialog.form.date, "10.03.2026")
            closeBy(data.way)
            answer("Затвори без запис")
            tryCompare(dialog, "visible", false)
            compare(savedSpy.count, 0)
        }

        function test_closingUntouchedAsksNothing_data() {
            return dialog.kinds.map(k => ({ tag: k.key, kind: k.key }))
        }

        // A document as it opened, and one whose text was typed back as it was, closes on Esc at once.
        function test_closingUntouchedAsksNothing(data) {
            dialog.start(data.kind)
            tryCompare(dialog, "opened", true)
            wait(60)
            verify(!dialog.form.edited)
            tryVerify(() => focusedName() === "Дата")
            const date = dialog.form.date
            replaceText("01.01.2020")
            verify(dialog.form.edited)
            replaceText(date)
            verify(!dialog.form.edited)
            keyClick(Qt.Key_Escape)
            tryCompare(dialog, "visible", false)
            verify(!dialog.discardQuestion || !dialog.discardQuestion.visible)
        }

        // Esc in an open drop-down closes only the list, also with changes.
        function test_escClosesAnOpenListFirst() {
            openAndType("sell")
            tabTo("Контрагент")
            const combo = Kit.collect(dialog.contentItem, c => c.label === "Контрагент" && c.options !== undefined)[0]
            const box = combo.children[1]
            let list = null
            for (let k = 0; k < box.data.length; ++k) {
                if (box.data[k].closePolicy !== undefined)
                    list = box.data[k]
            }
            keyClick(Qt.Key_Space)
            tryCompare(list, "opened", true)
            keyClick(Qt.Key_Escape)
            tryCompare(list, "visible", false)
            verify(dialog.opened)
            verify(!dialog.discardQuestion || !dialog.discardQuestion.visible)
            keyClick(Qt.Key_Escape)
            verify(dialog.discardQuestion && dialog.discardQuestion.visible)
        }

        // The number's hint shows whole beside the date, in the dialog's narrowest width.
        function test_numberHintWhole() {
            dialog.start("sell")
            tryCompare(dialog, "opened", true)
            compare(dialog.width, 780)
            const number = Kit.collect(dialog.contentItem, c => c.label === "Номер" && c.inputItem !== undefined)[0]
            verify(number.placeholder.startsWith("№ "), number.placeholder)
            Kit.settle(this, dialog.contentItem)
            const hint = Kit.collect(number, c => c.text === number.placeholder && c.truncated !== undefined)[0]
            verify(hint && hint.visible)
            verify(!hint.truncated && hint.contentWidth <= hint.width, hint.contentWidth + " in " + hint.width)
        }

        // The deal of a sale under OSS is entered by the OSS sale's own form: a new sale does not offer it, and a
        // draft of the OSS sale opened here shows its deal.
        function test_ossDealOnlyOfItsDraft() {
            const deal = () => Kit.collect(dialog.contentItem,
                                           c => c.label === "Вид сделка по ЗДДС" && c.options !== undefined)[0]
            dialog.start("sell")
            tryCompare(dialog, "opened", true)
            verify(deal().options.some(o => o.value === "ВОД"))
            verify(!deal().options.some(o => o.value === "OSS"))
            dialog.close()

            verify(TestBooks.openCopy()) // the draft stays out of the other tests' books
            copied = true
            const draft = TestBooks.ossDraft()
            verify(draft > 0)
            dialog.edit(draft)
            tryCompare(dialog, "opened", true)
            compare(deal().value, "OSS")
            compare(deal().displayText, "Доставка по режим OSS (ДДС на държавата на потребление) · Продажби к. 23")
        }

        function test_refusalStaysInTheDialog() {
            openAndType("sell")
            keySequence("Ctrl+Return")
            verify(dialog.opened)
            compare(dialog.form.error, "Въведете данъчна основа, по-голяма от нула.")
            compare(savedSpy.count, 0)
            tabTo("Основание")
            typeText("x")
            compare(dialog.form.error, "")
        }
    }
}
