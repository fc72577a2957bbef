import QtQuick
import QtTest
import Tuvel
import TuvelTest

// The main window as an accountant goes through it, by keyboard where the accountant types: a sales invoice of two
// lines, posted, previewed and saved as PDF; a storno with its own date; a memorial order by lines with a quantity
// on an analytic account; the chart exported to a workbook that another program reads back as numbers.
Item {
    id: scene

    Component {
        id: mainComponent
        Main {}
    }

    TestCase {
        id: testCase
        name: "Walkthrough"
        when: windowShown

        property var main: null

        function initTestCase() {
            TestBooks.seedQuantityAccount()
            main = mainComponent.createObject(testCase, { width: 1366, height: 768 })
            verify(main)
            main.requestActivate()
            tryVerify(() => main.active)
        }

        function cleanupTestCase() {
            main.destroy()
        }

        function focusedName() {
            const item = main.activeFocusItem
            return item ? String(item.Accessible.name) : ""
        }

        function tabTo(name) {
            for (let i = 0; i < 80; ++i) {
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

        function startDocument(kind) {
            main.runAction("new:" + kind)
            tryCompare(main.newDialog, "opened", true)
            tryVerify(() => focusedName() === "Дата")
            replaceText("12.03.2026")
        }

        function journalRowOf(id) {
            for (let r = 0; r < main.journal.rowCount(); ++r) {
                const row = TestBooks.row(main.journal, r)
                if (row.isDocument && row.docId === id)
                    return r
            }
            return -1
        }

        function test_1_salesInvoicePostedPreviewedAndSaved() {
            startDocument("sell")
            main.newDialog.byLines = true
            tabTo("Стока или услуга, ред 1")
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tabTo("Количество, ред 1")
            typeText("2")
            tabTo("Отстъпка в проценти, ред 1")
            keyClick(Qt.Key_Return)
            tryVerify(() => focusedName() === "Стока или услуга, ред 2")
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tabTo("Количество, ред 2")
            typeText("4")
            compare(main.newDialog.form.invoiceLines.count, 2)
            // Монтаж 2 × 40 + Обучение 4 × 30 = 200,00 and 20 % VAT.
            compare(main.newDialog.form.total, "240,00")
            keySequence("Ctrl+Return")
            tryCompare(main.newDialog, "opened", false)

            // The posted invoice is selected in the journal.
            main.selectTab("ops")
            const id = main.journal.selectedId
            verify(id > 0)
            compare(TestBooks.scalar("SELECT status FROM documents WHERE id = " + id), "posted")
            compare(TestBooks.scalar("SELECT type_code FROM documents WHERE id = " + id), "ФА")

            // Preview, then the PDF the preview's button saves.
            main.runAction("preview")
            tryCompare(main.preview, "opened", true)
            compare(main.preview.docId, id)
            compare(main.preview.pv.title, "ФАКТУРА")
            const pdf = TestBooks.fileUrl("invoice.pdf")
            verify(main.actions.exportPdf(id, pdf))
            main.preview.close()
            tryCompare(main.preview, "opened", false)
            const text = TestBooks.run("pdftotext", [pdf.toString().replace("file://", ""), "-"])
            if (text.code !== -1) {
                compare(text.code, 0)
                verify(text.out.indexOf("ФАКТУРА") >= 0)
                verify(text.out.indexOf("240,00") >= 0)
            }
        }

        function test_2_journalClickKeepsPlaceAndOpensTheClickedDocument() {
            main.selectTab("ops")
            const view = findChild(main.contentItem, "journalView")
            const list = findChild(view, "journalList")
            verify(list)
            // Enough documents to scroll.
            for (let i = 0; i < 14; ++i)
                TestBooks.scalar("INSERT INTO documents (type_code, kind, number, doc_date, basis, status) VALUES "
                                 + "('МО', 'order', 'W" + i + "', '2026-03-2" + (i % 9) + "', 'Ред " + i + "', 'posted')")
            App.refresh()
            main.journal.reload()
            tryVerify(() => list.contentHeight > list.height)
            list.positionViewAtEnd()
            wait(0)
            const before = list.contentY
            verify(before > 0)
            // The last document row in sight: a click expands or collapses it in place.
            let row = -1
            for (let r = main.journal.rowCount() - 1; r >= 0; --r) {
                const item = list.itemAtIndex(r)
                if (item && item.isDocument && item.y - list.contentY + item.height <= list.height) {
                    row = r
                    break
                }
            }
            verify(row >= 0)
            const item = list.itemAtIndex(row)
            const clicked = item.docId
            const at = list.mapToItem(main.contentItem, 200, item.y - list.contentY + item.height / 2)
            mouseClick(main.contentItem, at.x, at.y)
            compare(main.journal.selectedId, clicked)
            compare(list.contentY, before)
            // A double-click opens the document under the pointer (a draft in the entry dialog).
            mouseDoubleClickSequence(main.contentItem, at.x, at.y)
            compare(main.journal.selectedId, clicked)
            tryVerify(() => main.preview.opened || main.newDialog.opened)
            if (main.preview.opened) {
                compare(main.preview.docId, clicked)
                main.preview.close()
            } else {
                compare(main.newDialog.form.editId, clicked)
                main.newDialog.close()
            }
            tryVerify(() => !main.preview.opened && !main.newDialog.opened)
            // The last row of the list is seen whole above the status bar.
            const status = findChild(main.contentItem, "statusBar")
            list.positionViewAtEnd()
            wait(0)
            const lastItem = list.itemAtIndex(main.journal.rowCount() - 1)
            verify(lastItem)
            const bottom = lastItem.mapToItem(main.contentItem, 0, lastItem.height).y
            verify(bottom <= status.mapToItem(main.contentItem, 0, 0).y, bottom)
        }

        function test_3_stornoWithADate() {
            main.selectTab("ops")
            const invoice = Number(TestBooks.scalar("SELECT max(id) FROM documents WHERE type_code = 'ФА' "
                                                    + "AND status = 'posted' AND id NOT IN (SELECT storno_of FROM "
                                                    + "documents WHERE storno_of IS NOT NULL)"))
            verify(invoice > 0)
            main.journal.select(invoice)
            main.runAction("storno")
            tryCompare(main.confirm, "opened", true)
            verify(main.confirm.asksDate)
            // The working date is offered (03.2026 is current and over); the accountant types the date of the storno.
            compare(main.confirm.dateText, "31.03.2026")
            tryVerify(() => focusedName() === "Дата на сторното")
            replaceText("31.02.2026")
            keyClick(Qt.Key_Return)
            // A day that does not exist: the question stays.
            verify(main.confirm.opened)
            compare(TestBooks.scalar("SELECT count(*) FROM documents WHERE storno_of = " + invoice), 0)
            replaceText("20.03.2026")
            keyClick(Qt.Key_Return)
            tryCompare(main.confirm, "opened", false)
            const storno = Number(TestBooks.scalar("SELECT id FROM documents WHERE storno_of = " + invoice))
            verify(storno > 0)
            compare(TestBooks.scalar("SELECT doc_date FROM documents WHERE id = " + storno), "2026-03-20")
            compare(main.journal.selectedId, storno)
        }

        // A credit note of a whole invoice: the question names the day it takes, the working date, and the note
        // is made with it.
        function test_8_creditNoteOnTheWorkingDate() {
            main.selectTab("ops")
            const reversed = Number(TestBooks.scalar("SELECT max(storno_of) FROM documents"))
            verify(reversed > 0)
            const invoice = main.actions.clone(reversed)
            verify(invoice > 0)
            compare(main.actions.post(invoice), invoice)
            main.journal.reload()
            tryVerify(() => { main.journal.select(invoice); return main.sel.selectedId === invoice })
            main.runAction("creditNote")
            tryCompare(main.confirm, "opened", true)
            verify(!main.confirm.asksDate)
            // 03.2026 is current and over: its last day.
            verify(main.confirm.text.indexOf("с дата 31.03.2026") >= 0, main.confirm.text)
            verify(main.confirm.text.indexOf("за 03.2026") >= 0, main.confirm.text)
            // The note states its reason: without one the question stays and nothing is issued.
            verify(main.confirm.asksText)
            tryVerify(() => focusedName() === "Основание за известието")
            keyClick(Qt.Key_Return)
            verify(main.confirm.opened)
            compare(Number(TestBooks.scalar("SELECT count(*) FROM documents WHERE storno_of = " + invoice)), 0)
            findChild(main.confirm.contentItem, "confirmDate").text = "Грешно фактурирано"
            keyClick(Qt.Key_Return)
            tryCompare(main.confirm, "opened", false)
            const note = Number(TestBooks.scalar("SELECT id FROM documents WHERE type_code = 'КИ' AND storno_of = "
                                                 + invoice))
            verify(note > 0)
            compare(TestBooks.scalar("SELECT doc_date FROM documents WHERE id = " + note), "2026-03-31")
            compare(TestBooks.scalar("SELECT note_reason FROM documents WHERE id = " + note), "Грешно фактурирано")
        }

        // The storno of an invoice beside its debit note is refused before its date is asked; the debit note's own
        // storno asks for the date.
        function test_9_stornoRefusedBeforeTheDate() {
            main.selectTab("ops")
            const reversed = Number(TestBooks.scalar("SELECT max(storno_of) FROM documents WHERE type_code = 'СТ'"))
            const invoice = main.actions.clone(reversed)
            verify(invoice > 0)
            compare(main.actions.post(invoice), invoice)
            const debit = main.forms.submit("note:debit:" + invoice, { date: "31.03.2026", rate: "20",
                                            reason: "Доставка до обекта", item: "", text: "Доставка", qty: "1",
                                            price: "5" })
            verify(debit.ok, debit.error)
            main.journal.reload()
            tryVerify(() => { main.journal.select(invoice); return main.sel.selectedId === invoice })
            main.runAction("storno")
            wait(50)
            verify(!main.confirm.visible, "the storno's date was asked")
            compare(Number(TestBooks.scalar("SELECT count(*) FROM documents WHERE storno_of = " + invoice)), 0)
            const note = Number(TestBooks.scalar("SELECT id FROM documents WHERE type_code = 'ДИ' AND related_doc_id = "
                                                 + invoice))
            tryVerify(() => { main.journal.select(note); return main.sel.selectedId === note })
            main.runAction("storno")
            tryCompare(main.confirm, "opened", true)
            verify(main.confirm.asksDate)
            main.confirm.close()
        }

        function test_4_memorialOrderByLinesWithAnalytics() {
            startDocument("order")
            main.newDialog.multi = true
            tabTo("Дебит, ред 1")
            typeText("601")
            keyClick(Qt.Key_Return)
            tabTo("Кредит, ред 1")
            typeText("401")
            keyClick(Qt.Key_Return)
            tabTo("Сума, ред 1")
            typeText("50")
            tabTo("Количество")
            typeText("5")
            compare(main.newDialog.form.lines.length, 1)
            compare(main.newDialog.form.total, "50,00")
            keySequence("Ctrl+Return")
            tryCompare(main.newDialog, "opened", false)
            const id = main.journal.selectedId
            verify(id > 0)
            compare(TestBooks.scalar("SELECT debit_code || '/' || credit_code || ' ' || amount_cents || ' ' || "
                                     + "quantity_micros FROM entries WHERE document_id = " + id),
                    "601/401 5000 5000000")
        }

        function test_5_chartToWorkbookAsNumbers() {
            main.selectTab("nom", "ch")
            tryVerify(() => main.mainTable.available && main.mainTable.rowCount() > 0)
            const book = TestBooks.fileUrl("chart.xlsx")
            verify(main.mainTable.exportTo(book, "xlsx"))
            const script = "import sys, openpyxl\n"
                         + "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                         + "for row in ws.iter_rows(min_row=5, values_only=True):\n"
                         + "    if row[0] in ('401', '601'):\n"
                         + "        print(row[0], type(row[4]).__name__, row[4])\n"
            const read = TestBooks.run("/usr/bin/python3", ["-c", script, book.toString().replace("file://", "")])
            compare(read.code, 0, read.err)
            // The order's 50,00 on 601 is a debit balance, a positive number; 401 holds a credit, a negative one.
            const lines = read.out.trim().split("\n").sort()
            compare(lines.length, 2, read.out)
            verify(/^401 (int|float) -\d/.test(lines[0]), lines[0])
            verify(/^601 (int|float) 50(\.0)?$/.test(lines[1]), lines[1])
        }

        // A document selected from elsewhere (a statement's imported draft, a saved one) is scrolled into sight.
        function test_7_selectedDocumentScrolledIntoSight() {
            main.selectTab("ops")
            const list = findChild(findChild(main.contentItem, "journalView"), "journalList")
            tryVerify(() => list.contentHeight > list.height)
            list.positionViewAtBeginning()
            wait(0)
            compare(list.contentY, 0)
            const last = TestBooks.scalar("SELECT id FROM documents ORDER BY doc_date DESC, id DESC LIMIT 1")
            const row = journalRowOf(last)
            verify(row >= 0)
            const item = () => list.itemAtIndex(row)
            verify(!item() || item().y + item().height > list.contentY + list.height)
            main.showInJournal(last)
            compare(main.journal.selectedId, last)
            tryVerify(() => item() !== null)
            verify(item().y >= list.contentY && item().y + item().height <= list.contentY + list.height,
                   item().y + " in " + list.contentY + "+" + list.height)
        }

        // A role's rights toggled one after another with the mouse: the list keeps its place, so that a second
        // click at the same spot toggles the same right back, and the row selected elsewhere stays selected.
        function test_6_rightsListKeepsItsPlace() {
            const made = main.forms.submit("role:new", { name: "Касиер", note: "", copy: "auditor" })
            verify(made.ok, made.error)
            main.selectTab("file", String(made.go).substring("file.".length))
            const page = findChild(main.contentItem, "pageTable")
            tryVerify(() => page.visible && main.fileTable.rowCount() > 30)
            const list = findChild(page, "list")
            list.contentY = Math.round((list.contentHeight - list.height) / 2)
            wait(0)
            const before = list.contentY
            verify(before > 0)
            // The row in the middle of the list, its state and its button.
            const item = list.itemAt(10, list.contentY + list.height / 2)
            verify(item)
            const index = item.index
            const state = () => TestBooks.row(main.fileTable, index).cells[2].text
            const was = state()
            const buttons = []
            const gather = node => {
                for (let i = 0; i < node.children.length; ++i) {
                    const child = node.children[i]
                    if (child.objectName === "rowButton" && child.visible)
                        buttons.push(child)
                    gather(child)
                }
            }
            gather(item)
            compare(buttons.length, 1)
            const button = buttons[0]
            const at = button.mapToItem(main.contentItem, button.width / 2, button.height / 2)
            mouseClick(main.contentItem, at.x, at.y)
            tryVerify(() => state() !== was)
            compare(list.contentY, before)
            mouseClick(main.contentItem, at.x, at.y)
            tryVerify(() => state() === was)
            compare(list.contentY, before)

            // The roles' list keeps its selected row when another change reloads it.
            main.selectTab("file", "roles")
            tryVerify(() => main.fileTable.view === "file.roles" && main.fileTable.rowCount() > 1)
            let mine = -1
            for (let r = 0; r < main.fileTable.rowCount(); ++r) {
                if (TestBooks.row(main.fileTable, r).rowKey.indexOf("role:") === 0)
                    mine = r
            }
            verify(mine >= 0)
            main.fileTable.select(mine)
            const key = main.fileTable.selectedKey
            verify(key !== "")
            verify(main.forms.submit("role:new", { name: "Склад", note: "", copy: "auditor" }).ok)
            main.selectTab("file", "roles")
            compare(main.fileTable.selectedKey, key)
            let shown = 0
            for (let r = 0; r < main.fileTable.rowCount(); ++r) {
                const row = TestBooks.row(main.fileTable, r)
                if (row.selected) {
                    compare(row.rowKey, key)
                    ++shown
                }
            }
            compare(shown, 1)
        }
    }
}
