import QtQuick
import QtTest
import Tuvel
import TuvelTest

// The window writes no QML warning while it works: a wide table switched to its other columns and left, and the
// preview of an invoice and of a protocol. Any warning fails the test.
Item {
    id: root
    width: 1366
    height: 768

    TableModel {
        id: wide
        view: "kit.rows"
    }
    DataView {
        id: dataView
        anchors.fill: parent
        table: wide
    }

    DocumentActions {
        id: actions
    }
    DocumentPreview {
        id: preview
        actions: actions
    }

    TestCase {
        name: "QuietWindow"
        when: windowShown

        function init() {
            failOnWarning(/./)
        }

        // The view shown and drawn: its build done and a frame after it.
        function show(key) {
            wide.view = key
            tryCompare(wide, "busy", false, 10000)
            compare(wide.view, key)
            wait(30)
        }

        function test_wideTableSwitchedAndLeft_data() {
            return [
                { tag: "non-current assets", views: ["fs.nca", "fs.nca:all", "fs.nca", "fs.nca:all", "kit.rows"] },
                { tag: "equity, then cash flows", views: ["fs.eq:all", "fs.eq", "fs.eq:all", "fs.cf", "kit.rows"] }
            ]
        }

        function test_wideTableSwitchedAndLeft(data) {
            let counts = []
            for (const key of data.views) {
                show(key)
                counts.push(wide.columns.length)
            }
            // Both ways: the wide form has more columns than the other, and the last table fewer still.
            verify(counts[1] !== counts[0], counts.join(" "))
            verify(counts[counts.length - 1] < counts[counts.length - 2], counts.join(" "))
            // The header shows the columns of the table it was left for.
            compare(dataView.columns.length, counts[counts.length - 1])
        }

        function test_previewOpens_data() {
            return [
                { tag: "invoice", type: "ФА", title: "ФАКТУРА" },
                { tag: "protocol", type: "ПР", title: "ПРОТОКОЛ" }
            ]
        }

        function test_previewOpens(data) {
            const id = TestBooks.postedDocument(data.type)
            verify(id > 0)
            preview.show(id)
            tryCompare(preview, "opened", true)
            verify(String(preview.pv.title).startsWith(data.title), preview.pv.title)
            verify(preview.pv.lines.length === 2, JSON.stringify(preview.pv.lines))
            wait(50)
            preview.close()
            tryCompare(preview, "opened", false)
            // Its lines go with the next document: the preview made empty again, and the frame after it drawn.
            preview.pv = {}
            wait(50)
        }
    }
}
