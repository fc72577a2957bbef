import QtQuick
import QtTest
import Tuvel

Item {
    id: scene
    width: 1280
    height: 600

    Column {
        width: parent.width

        TitleBar {
            id: titleBar
            width: parent.width
            companyName: "Тест ООД"
            periodText: "Период 03.2026"
        }
        MainTabs {
            id: tabs
            width: parent.width
            currentTab: "sales"
        }
        StatusBar {
            id: status
            width: parent.width
        }
    }

    Toast {
        id: toast
    }

    SignalSpy { id: saveSpy; target: titleBar; signalName: "saveClicked" }
    SignalSpy { id: undoSpy; target: titleBar; signalName: "undoClicked" }
    SignalSpy { id: searchSpy; target: titleBar; signalName: "searchTextChanged" }
    SignalSpy { id: acceptedSpy; target: titleBar.searchField; signalName: "accepted" }
    SignalSpy { id: tabSpy; target: tabs; signalName: "tabClicked" }
    SignalSpy { id: tabScaleSpy; target: tabs; signalName: "fontScaleChanged" }
    SignalSpy { id: tAccountSpy; target: status; signalName: "tAccountToggled" }
    SignalSpy { id: draftsSpy; target: status; signalName: "draftsClicked" }
    SignalSpy { id: noticesSpy; target: status; signalName: "noticesClicked" }

    Component {
        id: placeholderComponent
        PlaceholderView { width: 600; height: 400 }
    }
    Component {
        id: viewWindowComponent
        ViewWindow {}
    }

    TestCase {
        name: "Chrome"
        when: windowShown

        function test_titleBarActions() {
            saveSpy.clear()
            undoSpy.clear()
            mouseClick(titleBar.saveAction)
            compare(saveSpy.count, 1)
            // Nothing to undo in a fresh company: the undo action is dimmed and deaf.
            compare(App.undoLabel, "")
            compare(titleBar.undoAction.enabledAction, false)
            compare(titleBar.undoAction.opacity, 0.45)
            compare(titleBar.undoAction.Accessible.name, "Няма какво да се отмени")
            mouseClick(titleBar.undoAction)
            compare(undoSpy.count, 0)
            compare(titleBar.interactiveItems.length, 4)
            compare(titleBar.interactiveItems[2], titleBar.searchField)
        }

        function test_search() {
            searchSpy.clear()
            acceptedSpy.clear()
            titleBar.focusSearch()
            verify(titleBar.searchField.inputItem.activeFocus)
            keyClick("a")
            keyClick("b")
            compare(titleBar.searchText, "ab")
            compare(searchSpy.count, 2)
            keyClick(Qt.Key_Return)
            compare(acceptedSpy.count, 1)
            compare(acceptedSpy.signalArguments[0][0], "ab")
            // Focusing again selects all, so typing replaces.
            titleBar.focusSearch()
            keyClick("x")
            compare(titleBar.searchText, "x")
            keyClick(Qt.Key_Escape)
            compare(titleBar.searchText, "")
            verify(!titleBar.searchField.inputItem.activeFocus)
            // Set from the host: shown and signalled; clearing an empty field signals nothing.
            searchSpy.clear()
            titleBar.searchText = "411"
            compare(searchSpy.count, 1)
            titleBar.clearSearch()
            compare(searchSpy.count, 2)
            titleBar.clearSearch()
            compare(searchSpy.count, 2)
        }

        // The search field takes up to 360 px of the room between save and undo and the company (200 at least), the
        // gaps about it the rest: while there is room for the field the window buttons end at the right edge.
        function test_titleBarRoom_data() {
            return [
                { tag: "wide", width: 1280, name: "Тест ООД", field: "full" },
                { tag: "long name", width: 1024, name: "Търговско дружество Тест и синове ООД", field: "between" },
                { tag: "no room", width: 1024, name: "Търговско дружество Тест и синове, внос и износ на стоки ЕООД",
                  field: "least" },
            ]
        }
        function test_titleBarRoom(data) {
            titleBar.width = data.width
            titleBar.companyName = data.name
            const field = titleBar.searchField
            const buttons = titleBar.windowButtons
            const right = buttons.mapToItem(titleBar, buttons.width, 0).x
            if (data.field === "full") {
                compare(field.width, 360)
                compare(right, titleBar.width - 4)
            } else if (data.field === "between") {
                verify(field.width > 200 && field.width < 360, "field " + field.width)
                fuzzyCompare(right, titleBar.width - 4, 1)
            } else {
                compare(field.width, 200)
                verify(right > titleBar.width - 4)
            }
            // Whole pixels: the field and the buttons stand on them.
            compare(field.x, Math.round(field.x))
            compare(buttons.x, Math.round(buttons.x))
            titleBar.width = Qt.binding(() => scene.width)
            titleBar.companyName = "Тест ООД"
        }

        function test_windowButtons() {
            const buttons = titleBar.windowButtons
            compare(buttons.visible, !App.isMac)
            compare(buttons.width, 126)
            compare(buttons.minimizeButton.Accessible.name, "Минимизиране")
            compare(buttons.maximizeButton.Accessible.name, "Максимизиране")
            compare(buttons.maximizeButton.icon, "crop_square")
            compare(buttons.closeButton.hoverColor, Theme.closeHover)
            compare(buttons.win, scene.Window.window)
        }

        function test_tabs() {
            tabSpy.clear()
            const row = tabs.children[0]
            const items = []
            for (let i = 0; i < row.children.length; ++i)
                if (row.children[i].entry !== undefined)
                    items.push(row.children[i])
            compare(items.length, 13)
            const first = items.find(c => c.entry.key === "file")
            const sales = items.find(c => c.entry.key === "sales")
            compare(items[0].entry.key, "file")
            compare(items[12].entry.label, "Помощ")
            compare(first.entry.key, "file")
            compare(sales.current, true)
            compare(first.current, false)
            mouseClick(sales)                             // the current tab reports again
            mouseClick(first)
            compare(tabSpy.count, 2)
            compare(tabSpy.signalArguments[0][0], "sales")
            compare(tabSpy.signalArguments[1][0], "file")
            tabs.currentTab = "unknown"
            verify(!sales.current)
        }

        // At 1024 px every tab is whole and the row ends inside the bar; at 1280 they keep their full padding.
        function test_tabsFitTheWidth_data() {
            return [{ tag: "1024", width: 1024 }, { tag: "1280", width: 1280 }, { tag: "800", width: 800 }]
        }
        function test_tabsFitTheWidth(data) {
            tabs.width = data.width
            waitForRendering(tabs)
            const row = tabs.children[0]
            let end = 0
            for (let i = 0; i < row.children.length; ++i) {
                const tab = row.children[i]
                if (tab.entry === undefined)
                    continue
                end = Math.max(end, tab.mapToItem(tabs, tab.width, 0).x)
                let label = null
                for (let k = 0; k < tab.children.length; ++k)
                    if (tab.children[k].text === tab.entry.label)
                        label = tab.children[k]
                verify(label)
                verify(label.x >= 0, tab.entry.label)
            }
            verify(end <= data.width, end + " > " + data.width)
            if (data.width >= 1280)
                compare(tabs.padding, 24)
            tabs.width = Qt.binding(() => tabs.parent.width)
        }

        // A bar not laid out yet has no width: its labels keep their size until it has one, and a width they fit
        // in does not lay them out smaller on the way to it.
        function test_tabsBeforeLayout() {
            tabs.width = 0
            compare(tabs.fontScale, 1)
            tabScaleSpy.clear()
            tabs.width = 1280
            compare(tabScaleSpy.count, 0)
            tabs.width = 800
            verify(tabs.fontScale < 1, tabs.fontScale)
            tabs.width = Qt.binding(() => tabs.parent.width)
        }

        function test_statusBar() {
            tAccountSpy.clear()
            draftsSpy.clear()
            noticesSpy.clear()
            const notices = findChild(status, "noticesAction")
            const tAccount = findChild(status, "tAccountAction")
            compare(findChild(status, "debitText").text, "Оборот Дт: <b><font color=\"#ffffff\">0,00</font></b>")
            compare(findChild(status, "differenceText").text, "Разлика 0,00")
            compare(notices.visible, false)
            status.noticeCount = 1
            compare(notices.visible, true)
            tryVerify(() => notices.width > 0)
            compare(notices.text, "Известия: 1")
            compare(notices.tint, Theme.warnOnDark)
            mouseClick(notices)
            compare(noticesSpy.count, 1)
            const drafts = findChild(status, "draftsAction")
            compare(drafts.text, "Чернови: 0")
            mouseClick(drafts)
            compare(draftsSpy.count, 1)
            wait(Qt.styleHints.mouseDoubleClickInterval + 10)   // two clicks, not a double click
            mouseClick(tAccount)
            compare(tAccountSpy.count, 1)
            compare(tAccount.tint, Theme.textOnDark)     // the host decides
            status.tAccountOn = true
            compare(tAccount.tint, Theme.okOnDark)
            status.showTAccount = false
            tryVerify(() => drafts.mapToItem(status, 0, 0).x === 18, 1000, "drafts first at the left margin")
            status.turnoverCredit = "1 234,50 (2 414,50 лв.)"
            compare(findChild(status, "creditText").text,
                    "Оборот Кт: <b><font color=\"#ffffff\">1 234,50 (2 414,50 лв.)</font></b>")
            // Still being counted: no figure stands in for the counts.
            status.countsPending = true
            compare(drafts.text, "Чернови: …")
            compare(findChild(status, "debitText").text, "Оборот Дт: …")
            compare(findChild(status, "creditText").text, "Оборот Кт: …")
            status.countsPending = false
            compare(drafts.text, "Чернови: 0")
        }

        function test_toast() {
            toast.show("Записано.")
            compare(toast.error, false)
            compare(toast.hideTimer.interval, 3000)
            compare(toast.state, "shown")
            tryCompare(toast, "opacity", 1)
            toast.show("Грешка.", true)
            compare(toast.text, "Грешка.")
            compare(toast.hideTimer.interval, 5000)
            verify(toast.hideTimer.running)
            compare(toast.Accessible.role, Accessible.AlertMessage)
            // Replaced by an information message: its own, shorter interval from now.
            toast.show("Готово.")
            compare(toast.hideTimer.interval, 3000)
            toast.hideTimer.triggered()
            compare(toast.state, "")
            tryCompare(toast, "visible", false)
            toast.show(new Array(400).join("ш"))
            tryCompare(toast, "width", 760)
        }

        function test_placeholder() {
            const p = createTemporaryObject(placeholderComponent, scene, { title: "Оферти" })
            compare(findChild(p, "placeholderMessage").text, "Няма такъв изглед.")
        }

        function test_viewWindow() {
            const w = createTemporaryObject(viewWindowComponent, scene, { viewKey: "help.l" })
            compare(w.table.available, true)
            compare(w.title, "Лицензи · " + App.companyName)
            verify(!findChild(w.contentItem, "unavailableText").visible)
            w.viewKey = "xyz.none"
            compare(w.table.available, false)
            compare(w.title, "Изглед · " + App.companyName)
            verify(findChild(w.contentItem, "unavailableText").visible)
            // A link of its table opens in the window itself.
            w.table.navigateRequested("help.k")
            compare(w.viewKey, "help.k")
            compare(w.table.view, "help.k")
            const actions = []
            w.actionRequested.connect(a => actions.push(a))
            w.table.uiActionRequested("logo")
            compare(actions, ["logo"])
            w.close()
        }
    }
}
