import QtQuick
import QtTest
import Tuvel
import TuvelTest

// The journal's clicks over the demo company: a click on a document's header folds or unfolds its lines without
// moving the header from under the pointer, and a double-click opens the document clicked first.
Item {
    id: root
    width: 1280
    height: 520

    JournalModel {
        id: journal
        readsRest: true
    }
    DocumentActions {
        id: actions
    }

    JournalView {
        id: view
        width: root.width
        height: root.height
        journal: journal
        actions: actions
    }

    SignalSpy {
        id: previews
        target: view
        signalName: "previewRequested"
    }

    TestCase {
        name: "JournalClicks"
        when: windowShown

        readonly property var list: findChild(view, "journalList")

        function initTestCase() {
            verify(TestBooks.openDemo())
            journal.reload()
            tryVerify(() => journal.documentCount > 5 && !journal.loading, 5000,
                      "documents " + journal.documentCount + (journal.loading ? ", loading" : ""))
        }

        function cleanupTestCase() {
            verify(TestBooks.openOriginal())
        }

        function init() {
            previews.clear()
            journal.setAllExpanded(true)
            list.forceLayout()
        }

        // The delegate of the document's header row, while it is made.
        function headerOf(docId) {
            const items = list.contentItem.children
            for (let k = 0; k < items.length; ++k) {
                const row = items[k]
                if (row.isDocument === true && row.docId === docId && row.visible)
                    return row
            }
            return null
        }

        // The document whose header row lies lowest in sight, and that row.
        function lowestHeader() {
            let best = null
            const items = list.contentItem.children
            for (let k = 0; k < items.length; ++k) {
                const row = items[k]
                if (row.isDocument !== true || !row.visible)
                    continue
                const y = row.mapToItem(root, 0, 0).y
                if (y + row.height <= root.height && (!best || y > best.mapToItem(root, 0, 0).y))
                    best = row
            }
            return best
        }

        function test_foldingKeepsTheHeaderInPlace_data() {
            return [
                { tag: "at the top", end: false, lowest: false },
                { tag: "scrolled to the end, the lowest header", end: true, lowest: true },
                { tag: "scrolled to the end, a middle header", end: true, lowest: false }
            ]
        }

        // Folded and unfolded again by clicks, the header stays where it was clicked.
        function test_foldingKeepsTheHeaderInPlace(data) {
            if (data.end)
                list.positionViewAtEnd()
            else
                list.positionViewAtBeginning()
            wait(50)
            let header = lowestHeader()
            if (!data.lowest) {
                const items = list.contentItem.children
                for (let k = 0; k < items.length; ++k) {
                    const row = items[k]
                    const y = row.mapToItem(root, 0, 0).y
                    if (row.isDocument === true && row.visible && y > 40 && y < root.height / 2) {
                        header = row
                        break
                    }
                }
            }
            verify(header)
            const docId = header.docId
            const y = header.mapToItem(root, 0, 0).y
            for (const expanded of [false, true]) {
                mouseClick(headerOf(docId), 200, header.height / 2)
                list.forceLayout()
                wait(50)
                compare(journal.allExpanded, expanded)
                const now = headerOf(docId)
                verify(now, "the header is in sight")
                compare(now.mapToItem(root, 0, 0).y, y)
            }
        }

        // The double-click on a header opens that document, also where the first click folded its group and
        // another row came under the pointer.
        function test_doubleClickOpensTheDocumentClicked() {
            list.positionViewAtEnd()
            wait(50)
            const header = lowestHeader()
            verify(header)
            const docId = header.docId
            const point = header.mapToItem(root, 200, header.height / 2)
            mouseDoubleClickSequence(root, point.x, point.y)
            compare(previews.count, 1)
            compare(previews.signalArguments[0][0], docId)
        }
    }
}
