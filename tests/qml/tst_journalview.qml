import QtQuick
import QtTest
import Tuvel
import TuvelTest

Item {
    id: root
    width: 1200
    height: 700

    JournalModel { id: journal }
    DocumentActions { id: actions }

    JournalView {
        id: view
        width: root.width
        height: root.height
        journal: journal
        actions: actions
    }

    DocumentPreview {
        id: preview
        actions: actions
    }

    SignalSpy {
        id: asked
        target: view
        signalName: "searchRequested"
    }

    TestCase {
        name: "JournalView"
        when: windowShown

        function findText(item, text) {
            if (item.text === text && item.visible)
                return item
            for (var i = 0; i < item.children.length; ++i) {
                var found = findText(item.children[i], text)
                if (found)
                    return found
            }
            return null
        }

        function test_columns_data() {
            return [
                { tag: "narrow", inner: 900, side: 160, flex: 80 },
                { tag: "fits", inner: 1000, side: 160, flex: 150 },
                { tag: "shared", inner: 1100, side: 190, flex: 190 },
                { tag: "wide", inner: 1300, side: 240, flex: 246, document: 280 },
                { tag: "a laptop's", inner: 1255, side: 227, flex: 227, document: 280 }
            ]
        }

        function test_columns(data) {
            view.width = data.inner + 2 + 24
            compare(view.innerWidth, data.inner)
            compare(view.wSide, data.side)
            compare(view.wFlex, data.flex)
            compare(view.wDoc, data.document || 236)
            view.width = Qt.binding(function() { return root.width })
        }

        function test_emptyJournal() {
            compare(journal.documentCount, 0)
            verify(findText(view, "Няма документи за периода.") !== null)
            journal.filter = "гориво"
            verify(findText(view, "Няма документи, които отговарят на търсенето.") !== null)
            verify(findText(view, "Няма документи за периода.") === null)
            journal.filter = ""
        }

        // A search found only in another month says so, and its button asks for the search that shows it.
        function test_searchFoundElsewhere() {
            verify(TestBooks.openCopy())
            TestBooks.scalar("INSERT INTO documents (type_code, kind, doc_date, basis) "
                             + "VALUES ('МО', 'order', '2026-01-20', 'Дървен материал')")
            journal.reload()
            asked.clear()
            journal.filter = "дървен"
            verify(findText(view, "Няма такива документи за показания период. Търсеното е намерено в друг период: "
                            + "01.2026.") !== null)
            const button = findChild(view, "elsewhereButton")
            verify(button !== null && button.visible)
            compare(button.text, "Покажи 01.2026")
            mouseClick(button)
            compare(asked.count, 1)
            compare(asked.signalArguments[0][0], "дървен 1.2026")
            journal.filter = asked.signalArguments[0][0]
            compare(journal.documentCount, 1)
            journal.filter = ""
            verify(TestBooks.openOriginal())
        }

        // The tip of a cut cell is there only while a cell is pointed at.
        function test_tip() {
            verify(findChild(view, "journalTip") === null)
            view.tipText = "Доставка на офис столове и контейнери"
            view.tipCell = view
            const tip = findChild(view, "journalTip")
            verify(tip !== null)
            verify(findText(tip, view.tipText) !== null)
            view.tipCell = null
            tryVerify(() => findChild(view, "journalTip") === null)
            view.tipText = ""
        }

        function test_tAccountPanel() {
            var prompt = "Изберете документ или статия, за да видите Т-сметките."
            verify(findText(view, prompt) === null)
            view.tAccountOn = true
            verify(findText(view, prompt) !== null)
            view.tAccountOn = false
        }

        // The parties' numbers and addresses are shown whole, however long.
        function test_previewShowsThePartiesWhole() {
            const l1 = "ЕИК 206183471 · ИН по ДДС BG206183471 · МОЛ Димитър Петров"
            const l2 = "гр. София 1407, бул. „Черни връх“ 51, ет. 3, офис 12, вход Б"
            preview.pv = { title: "ФАКТУРА", number: "0000001203", date: "12.11.2026", tag: "ОРИГИНАЛ",
                           boxes: [{ label: "ДОСТАВЧИК", name: "Върузур Трейд ООД", l1: l1, l2: l2 },
                                   { label: "ПОЛУЧАТЕЛ", name: "Bürotechnik Schmidt GmbH", l1: "VAT DE811569869",
                                     l2: "Hauptstraße 12, 80331 München, Deutschland" }],
                           lines: [], sums: [], entries: [], foot: "" }
            preview.open()
            for (const text of [l1, l2]) {
                const item = findText(preview.contentItem, text)
                verify(item !== null, text)
                verify(!item.truncated, text)
            }
            preview.close()
            preview.pv = {}
        }

        // A long label of the sums wraps inside the column, left of its amount.
        function test_previewSumLabelsFit() {
            const label = "Данъчна основа · вътреобщностна доставка на стоки"
            preview.pv = { title: "ФАКТУРА", number: "0000001204", date: "14.11.2026", tag: "ОРИГИНАЛ", boxes: [],
                           lines: [], entries: [], foot: "",
                           sums: [{ label: label, value: "750,00", strong: false },
                                  { label: "Сума за плащане, EUR", value: "750,00", strong: true }] }
            preview.open()
            const text = findText(preview.contentItem, label)
            verify(text !== null)
            const amount = findText(text.parent, "750,00")
            verify(amount !== null)
            verify(text.lineCount > 1, "the label wraps")
            verify(text.x + text.contentWidth <= amount.x, "the label ends before the amount")
            verify(text.parent.height >= text.implicitHeight, "the row holds every line")
            preview.close()
            preview.pv = {}
        }

        function test_previewOfNothingStaysClosed() {
            preview.show(4711)
            compare(preview.docId, 4711)
            verify(!preview.opened)
            compare(Object.keys(actions.preview(4711)).length, 0)
        }
    }
}
