import QtQuick
import QtTest
import Tuvel
import TuvelTest

// The real main window on a laptop screen of 1280×720: a refused save says why in sight, the window keeps inside
// the screen, the file and folder dialogs take what the user typed and chose, a long toast shows all of its text,
// and a tall menu keeps inside the window.
Item {
    id: scene

    Component {
        id: mainComponent
        Main {}
    }

    TestCase {
        id: testCase
        name: "SmallScreen"
        when: windowShown

        property var main: null
        // A folder of this run for the dialogs: "sub" with the empty "empty" in it, and "a".
        property string root: ""

        function initTestCase() {
            main = mainComponent.createObject(testCase, { width: 1280, height: 720 })
            verify(main)
            main.requestActivate()
            tryVerify(() => main.active && main.firstFrameShown)
            root = TestBooks.fileUrl("choose").toString().replace("file://", "")
            compare(TestBooks.run("mkdir", ["-p", root + "/sub/empty", root + "/a"]).code, 0)
        }

        function cleanupTestCase() {
            main.destroy()
        }

        // The item's rectangle in the window.
        function inWindow(item) {
            const p = item.mapToItem(null, 0, 0)
            return { x: p.x, y: p.y, right: p.x + item.width, bottom: p.y + item.height }
        }

        function verifyInside(item, what) {
            const r = inWindow(item)
            verify(r.x >= 0 && r.y >= 0 && r.right <= main.width && r.bottom <= main.height,
                   what + " at " + JSON.stringify(r) + " in " + main.width + "×" + main.height)
        }

        function typeText(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        // On a screen smaller than the window's own size the window takes the screen's free area, maximised;
        // on a larger one it keeps its size, centred. The status bar is then in sight.
        function test_1_windowInsideTheScreen_data() {
            return [
                { tag: "1280×720", area: Qt.rect(0, 0, 1280, 720), place: [0, 0, 1280, 720, true] },
                { tag: "1366×768 under a top panel", area: Qt.rect(0, 27, 1366, 741), place: [0, 27, 1366, 741, true] },
                { tag: "1920×1080", area: Qt.rect(0, 0, 1920, 1040), place: [320, 120, 1280, 800, false] }
            ]
        }
        function test_1_windowInsideTheScreen(data) {
            const p = main.placement(data.area)
            compare([p.x, p.y, p.width, p.height, p.maximised], data.place)
            verifyInside(findChild(main.contentItem, "statusBar"), "the status bar")
        }

        // A refused save of a tall document says why beside the buttons, in sight without scrolling.
        function test_2_refusalInSight() {
            main.runAction("new:sell")
            tryCompare(main.newDialog, "opened", true)
            main.newDialog.byLines = true
            main.newDialog.form.save(true)
            verify(main.newDialog.form.error !== "")
            const error = findChild(main.newDialog.contentItem, "formError")
            verify(error && error.visible)
            compare(error.text, main.newDialog.form.error)
            verify(error.height > 0 && !error.truncated)
            verifyInside(error, "the refusal")
            main.newDialog.close()
            tryCompare(main.newDialog, "opened", false)
        }

        SignalSpy {
            id: savedSpy
            target: saving
            signalName: "accepted"
        }

        FileChooser {
            id: saving
            title: "Запис като PDF"
            fileMode: FileChooser.SaveFile
            defaultSuffix: "pdf"
            nameFilters: ["PDF (*.pdf)"]
        }

        FolderChooser {
            id: folders
            title: "Папка за файловете за НАП"
        }

        SignalSpy {
            id: folderSpy
            target: folders
            signalName: "accepted"
        }

        // A whole path typed into the name field is saved as it is, with the suffix added; "Запиши" is enabled
        // as soon as there is a name; a folder that is not there is said, not failed on.
        function test_3_typedPathSaved() {
            saving.parentWindow = main
            saving.open()
            const dialog = saving.dialog
            tryCompare(dialog, "opened", true)
            verify(!dialog.canAccept)
            tryVerify(() => dialog.nameField.inputItem.activeFocus)
            typeText(root + "/missing/report")
            verify(dialog.canAccept)
            keyClick(Qt.Key_Return)
            verify(dialog.opened)
            verify(findChild(dialog.contentItem, "chooserProblem").text.indexOf("Няма такава папка") === 0)
            keySequence(StandardKey.SelectAll)
            typeText(root + "/sub/report")
            keyClick(Qt.Key_Return)
            tryCompare(dialog, "opened", false)
            compare(savedSpy.count, 1)
            compare(String(saving.selectedFile), "file://" + root + "/sub/report.pdf")
            // The folder of the file is the one the next dialog starts in.
            compare(String(App.fileFolder), "file://" + root + "/sub")
        }

        // The folder chosen is the folder shown, never a highlighted subfolder; an empty folder can be chosen.
        function test_4_folderChosenIsShown() {
            folders.parentWindow = main
            folders.open()
            const dialog = folders.dialog
            tryCompare(dialog, "opened", true)
            dialog.folderField.text = root
            dialog.goToTyped()
            compare(dialog.browser.folderText, root)
            compare(dialog.list.count, 2)
            dialog.list.currentIndex = 0
            dialog.accept()
            tryCompare(dialog, "opened", false)
            compare(String(folders.selectedFolder), "file://" + root)

            folders.open()
            tryCompare(dialog, "opened", true)
            compare(dialog.browser.folderText, root)
            // Into "sub" and then into its empty folder, by double clicks as the user does.
            const sub = dialog.list.itemAtIndex(1)
            compare(sub.name, "sub")
            mouseDoubleClickSequence(sub)
            tryCompare(dialog.browser, "folderText", root + "/sub")
            tryVerify(() => dialog.list.itemAtIndex(0) !== null)
            mouseDoubleClickSequence(dialog.list.itemAtIndex(0))
            tryCompare(dialog.browser, "folderText", root + "/sub/empty")
            compare(dialog.list.count, 0)
            verify(dialog.canAccept)
            mouseClick(findChild(dialog.contentItem, "chooserAccept"))
            tryCompare(dialog, "opened", false)
            compare(String(folders.selectedFolder), "file://" + root + "/sub/empty")
            compare(folderSpy.count, 2)
        }

        // A toast longer than its width wraps: every word of it is shown, inside the window.
        function test_5_longToastWhole() {
            const text = "Попълнете данните на служителя: ЕГН, ЛНЧ или служебен номер, град, пощенски код, адрес и "
                       + "дата на раждане в „Персонал“ › „Служители“, после изчислете ведомостта отново."
            App.notifyError(text)
            const toast = findChild(main.contentItem, "toast") || findChild(main, "toast")
            verify(toast)
            tryCompare(toast, "opacity", 1)
            const label = findChild(toast, "toastText")
            compare(label.text, text)
            verify(!label.truncated)
            verify(label.lineCount > 1)
            verify(toast.width <= 760)
            verify(toast.height >= label.height)
            verifyInside(toast, "the toast")
        }

        // The reports' "Още" menu is taller than the room below the ribbon at 720 px: its frame stays inside the
        // window, the list scrolls within it, and a hint shows that more entries lie below.
        function test_6_tallMenuInsideTheWindow() {
            main.selectTab("rep")
            const ribbon = findChild(main.contentItem, "ribbon")
            tryVerify(() => ribbon.more.length > 0)
            ribbon.toggleMenu()
            const menu = findChild(ribbon, "moreMenu")
            tryCompare(menu, "opened", true)
            const list = findChild(ribbon, "moreList")
            verifyInside(menu.contentItem, "the menu")
            verify(list.clip)
            const hint = findChild(ribbon, "moreHint")
            verify(list.contentHeight > list.height, list.contentHeight + " in " + list.height)
            verify(hint.visible)
            list.positionViewAtEnd()
            tryCompare(hint, "visible", false)
            menu.close()
        }

        // The visible item under `item` that shows the text.
        function findText(item, text) {
            if (item.visible && item.text === text)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = item.children[i].visible ? findText(item.children[i], text) : null
                if (found)
                    return found
            }
            return null
        }

        // A protocol of an intra-Community acquisition switched to its lines, in a currency of its own: the row of
        // the entry mode keeps its labels apart and inside the dialog, at once and after the dialog has grown.
        function test_8_linesRowApart() {
            main.runAction("new:vop")
            tryCompare(main.newDialog, "opened", true)
            const dialog = main.newDialog
            dialog.form.pickCurrency("USD")
            dialog.form.byLines = true
            const apart = () => {
                const mode = inWindow(findText(dialog.contentItem, "Въвеждане"))
                const currency = inWindow(findText(dialog.contentItem, "Валута"))
                const rate = inWindow(findChild(dialog.contentItem, "linesRate"))
                const right = inWindow(dialog.contentItem).right
                return (currency.x >= mode.right || currency.y >= mode.bottom) && rate.x >= currency.right
                       && rate.right <= right
            }
            waitForRendering(dialog.contentItem)
            verify(apart())
            tryVerify(() => dialog.width === Math.min(1180, dialog.maxWidth))
            waitForRendering(dialog.contentItem)
            verify(apart())
            dialog.close()
            tryCompare(dialog, "opened", false)
        }

        // Ctrl+N on the sales tab starts a sales invoice, whose partners are the customers (a partner that is only
        // a supplier is left out); a purchase invoice offers the suppliers again.
        function test_7_salesShortcutAndCustomers() {
            TestBooks.seedDocuments()
            main.selectTab("sales")
            main.requestActivate()
            tryVerify(() => main.active)
            keySequence("Ctrl+N")
            tryCompare(main.newDialog, "opened", true)
            compare(main.newDialog.form.kind, "sell")
            const fields = findChild(main.newDialog.contentItem, "documentFields")
            const names = () => fields.partnerChoices.map(o => String(o.text))
            verify(names().indexOf("Клиент ООД · BG175074752") >= 0, names().join(", "))
            verify(names().indexOf("Доставчик ЕООД") < 0, names().join(", "))
            main.newDialog.form.reset("buy", {})
            verify(names().indexOf("Доставчик ЕООД") >= 0, names().join(", "))
            main.newDialog.close()
            tryCompare(main.newDialog, "opened", false)
        }
    }
}
