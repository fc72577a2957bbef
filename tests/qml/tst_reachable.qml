import QtQuick
import QtTest
import Tuvel
import TuvelTest

// Every field of every form dialog in a window of 1280 × 720 over the demo company: reached with Tab (or, where
// the keyboard does not stop, scrolled to) it lies whole inside the window and the visible part of the dialog's
// body, and no two fields lie over each other.
Item {
    id: root
    width: 1280
    height: 720

    FormDialog {
        id: formDialog
    }

    NewDocumentDialog {
        id: documentDialog
    }

    TableModel {
        id: tableModel
    }

    DataView {
        id: tableView
        visible: false
        width: root.width
        height: root.height
        table: tableModel
    }

    TestCase {
        name: "Reachable"

        // The items Tab stopped at in the last walk.
        property var visited: []
        when: windowShown

        function initTestCase() {
            verify(TestBooks.openDemo())
        }

        function cleanupTestCase() {
            verify(TestBooks.openOriginal())
        }

        function cleanup() {
            formDialog.close()
            documentDialog.close()
            tryCompare(formDialog, "visible", false)
            tryCompare(documentDialog, "visible", false)
        }

        function rectIn(item, target) {
            const p = item.mapToItem(target, 0, 0)
            return { x: p.x, y: p.y, right: p.x + item.width, bottom: p.y + item.height }
        }

        function inside(r, outer) {
            return r.x >= outer.x - 0.5 && r.y >= outer.y - 0.5 && r.right <= outer.right + 0.5
                    && r.bottom <= outer.bottom + 0.5
        }

        function holds(parent, item) {
            for (let p = item; p; p = p.parent) {
                if (p === parent)
                    return true
            }
            return false
        }

        // The item lies whole in the window and, when the body holds it, in the body's visible part.
        function verifyShown(item, body, what) {
            const r = rectIn(item, root)
            verify(inside(r, { x: 0, y: 0, right: root.width, bottom: root.height }),
                   what + " outside the window: " + JSON.stringify(r))
            if (holds(body.contentItem, item))
                verify(inside(r, rectIn(body, root)), what + " outside the body: " + JSON.stringify(r)
                       + " in " + JSON.stringify(rectIn(body, root)))
        }

        // The labelled inputs under an item: text fields and drop-downs, and the form's check boxes.
        function fieldsIn(item, found) {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (!child.visible || child.width <= 0)
                    continue
                if (child.objectName === "checkField"
                        || (child.label !== undefined && (child.inputItem !== undefined || child.options !== undefined)))
                    found.push(child)
                else
                    fieldsIn(child, found)
            }
            return found
        }

        function verifyApart(fields, body, what) {
            const rects = fields.map(f => rectIn(f, body.contentItem))
            for (let i = 0; i < rects.length; ++i) {
                for (let j = i + 1; j < rects.length; ++j) {
                    const a = rects[i]
                    const b = rects[j]
                    const apart = a.right <= b.x + 0.5 || b.right <= a.x + 0.5 || a.bottom <= b.y + 0.5
                            || b.bottom <= a.y + 0.5
                    verify(apart, what + ": „" + fields[i].label + "“ over „" + fields[j].label + "“")
                }
            }
        }

        // Tab from the first input round the dialog: every stop is in sight, body fields in the body's view.
        function walk(card, body, first, what) {
            first.forceActiveFocus()
            let stops = 0
            visited = []
            for (let i = 0; i < 200; ++i) {
                const item = root.Window.activeFocusItem
                verify(item && holds(card.contentItem, item), what + ": focus left the dialog")
                verifyShown(item, body, what + " › " + (item.Accessible.name || item.objectName || "stop " + i))
                ++stops
                visited.push(item)
                keyClick(Qt.Key_Tab)
                if (root.Window.activeFocusItem === first)
                    return stops
            }
            fail(what + ": Tab does not come round")
        }

        // Every field not stopped at by Tab (a check box) is scrolled to, then in sight.
        function verifyScrolledTo(fields, body, what) {
            for (const f of fields) {
                body.reveal(f)
                verifyShown(f, body, what + " › " + f.label)
            }
        }

        // The memorial order grows when its analytic fields appear: downwards, the field just typed in stays put.
        function test_growingDialogKeepsItsTop() {
            documentDialog.start("order")
            tryCompare(documentDialog, "opened", true)
            waitForRendering(documentDialog.contentItem)
            const form = documentDialog.form
            form.debit = "602"
            form.credit = "401"
            waitForRendering(documentDialog.contentItem)
            const before = documentDialog.height
            const amount = fieldsIn(findChild(documentDialog.contentItem, "documentFields"), [])
                           .find(f => f.label === "Сума, EUR")
            const at = amount.mapToItem(root, 0, 0).y
            form.amount = "100"
            waitForRendering(documentDialog.contentItem)
            verify(documentDialog.height > before, documentDialog.height + " after " + before)
            compare(amount.mapToItem(root, 0, 0).y, at)
            verify(documentDialog.y + documentDialog.height <= root.height)
        }

        // A long option of a drop-down in a dialog (a role with its note) wraps inside the dialog's edge.
        function test_listInsideItsDialog() {
            formDialog.start("user:new")
            tryCompare(formDialog, "opened", true)
            const role = fieldsIn(findChild(formDialog.contentItem, "formBody").contentItem, [])
                         .find(f => f.label === "Роля")
            const box = role.children[1]
            role.open("")
            let popup = null
            for (let k = 0; k < box.data.length; ++k) {
                if (box.data[k].closePolicy !== undefined)
                    popup = box.data[k]
            }
            tryCompare(popup, "opened", true)
            const list = popup.contentItem.children[0].children[1]
            const right = popup.contentItem.mapToItem(root, popup.contentItem.width, 0).x
            verify(right <= formDialog.x + formDialog.width, right + " past " + (formDialog.x + formDialog.width))
            verify(list.count > 1)
            for (let i = 0; i < list.count; ++i) {
                const option = list.itemAtIndex(i)
                verify(option && !option.children[0].truncated, "cut: " + (option ? option.children[0].text : i))
            }
            popup.close()
        }

        // The help's keys show whole at 1280 px.
        function test_keysWhole() {
            tableModel.view = "help.k"
            tableView.visible = true
            waitForRendering(tableView)
            const cut = []
            const gather = item => {
                for (let i = 0; i < item.children.length; ++i) {
                    const child = item.children[i]
                    if (child.objectName === "cellText" && child.visible && child.truncated)
                        cut.push(child.text)
                    gather(child)
                }
            }
            gather(tableView)
            tableView.visible = false
            compare(cut, [])
        }

        function test_formDialogs() {
            const keys = TestBooks.formKeys()
            verify(keys.length > 100, keys.length)
            const body = findChild(formDialog.contentItem, "formBody")
            for (const key of keys) {
                formDialog.start(key)
                tryCompare(formDialog, "opened", true)
                verify(formDialog.height <= root.height, key)
                const fields = fieldsIn(body.contentItem, [])
                verify(fields.length > 0, key)
                verifyApart(fields, body, key)
                const typed = fields.filter(f => f.inputItem !== undefined && !f.readOnly)
                const first = typed.length > 0 ? typed[0].inputItem : null
                if (first)
                    walk(formDialog, body, first, key)
                verifyScrolledTo(fields, body, key)
                formDialog.close()
                tryCompare(formDialog, "visible", false)
            }
        }

        // The document's kinds, each in a state that shows many fields: an expense with its analytic fields, lines,
        // several entry rows.
        function test_documentDialogs_data() {
            return [
                { tag: "sales invoice", kind: "sell" },
                { tag: "sales invoice by lines", kind: "sell", byLines: true },
                { tag: "purchase invoice", kind: "buy", analytics: ["Разходен център", "Проект"] },
                { tag: "purchase invoice by lines", kind: "buy", byLines: true },
                { tag: "intra-Community protocol", kind: "vop" },
                { tag: "bank", kind: "bank" },
                { tag: "cash", kind: "cash" },
                { tag: "order with a credit on 401", kind: "order", credit: "401",
                  analytics: ["Контрагент", "Разходен център", "Проект"] },
                { tag: "order with a credit on 411", kind: "order", credit: "411", analytics: ["Контрагент"] },
                { tag: "order of several rows", kind: "order", multi: true, analytics: ["Контрагент", "Проект"] },
                { tag: "quote", kind: "quote" },
                { tag: "purchase order", kind: "purchase_order" }
            ]
        }

        function test_documentDialogs(data) {
            const form = documentDialog.form
            if (["quote", "purchase_order"].indexOf(data.kind) >= 0)
                documentDialog.startTrade(data.kind)
            else
                documentDialog.start(data.kind)
            tryCompare(documentDialog, "opened", true)
            // The dialog is laid out before the fields that the entry brings appear, as when they are typed.
            waitForRendering(documentDialog.contentItem)
            if (data.byLines) {
                documentDialog.byLines = true
                for (let i = 0; i < 3; ++i)
                    form.invoiceLines.append()
            } else if (data.multi) {
                documentDialog.multi = true
                for (let i = 0; i < 3; ++i)
                    form.grid.append()
                waitForRendering(documentDialog.contentItem)
                // The first row's analytic fields show below the grid: a supplier's, a centre's and a project's.
                form.grid.setValue(0, "debit", "602")
                form.grid.setValue(0, "credit", "401")
                form.grid.current = 0
            } else if (form.isInvoice) {
                // An expense: a cost centre and a project.
                form.account = "602"
                form.base = "100"
            } else if (!form.isTrade) {
                form.debit = "602"
                if (data.credit)
                    form.credit = data.credit
                form.amount = "100"
            }
            waitForRendering(documentDialog.contentItem)
            const body = findChild(documentDialog.contentItem, "documentBody")
            verify(documentDialog.height <= root.height)
            const fields = fieldsIn(findChild(documentDialog.contentItem, "documentFields"), [])
                           .filter(f => f.enabled)
            if (data.analytics)
                verify(fields.filter(f => data.analytics.indexOf(String(f.label)) >= 0).length === data.analytics.length,
                       fields.map(f => f.label).join(", "))
            verifyApart(fields, body, data.tag)
            const stops = walk(documentDialog, body, findChild(documentDialog.contentItem, "documentFields").dateInput,
                               data.tag)
            // A row's analytic fields are made again when Tab moves to another row: those left are all in the walk.
            const missed = fields.filter(f => f.label !== undefined && !visited.some(v => holds(f, v)))
            verify(missed.length === 0, "Tab misses " + missed.map(f => f.label).join(", "))
        }
    }
}
