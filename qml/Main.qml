pragma ComponentBehavior: Bound

import QtQuick
import QWindowKit 1.0
import Tuvel

// The main window: it alone holds the navigation state (tab, sub-view of each tab with its parameter,
// backstage page, T-account toggle), lays out the chrome and the current view, and
// hands every action key to the command table, whose domain sets turn it into a change of view,
// a dialog, a form or a call of a service.
Window {
    id: window

    // Start-up state asked for on the command line ("tab" and "action" options).
    property string initialTab: ""
    property string initialAction: ""

    property string currentTab: "ops"
    property var subViews: Object.assign({}, Navigation.defaultViews)
    property string backstagePage: ""
    property bool tAccountOn: false

    readonly property bool anyDialogOpen: isOpen(newDialogMaker) || isOpen(previewMaker) || isOpen(confirmMaker)
                                          || isOpen(rangeDialogMaker) || isOpen(formDialogMaker) || isOpen(updateDialogMaker)
    // Any popup shown over the window: a dialog, a file dialog, a menu or a list of choices. Each closes on Esc itself.
    // Popups are shown in the window's overlay, which Qt makes with the first of them; asking for it through the
    // attached property would make it, and load the controls, before the first frame.
    readonly property bool popupOpen: popupLayer ? popupLayer.visible : false
    // Found when the window's content changes, a step later: Qt adds the overlay before its class is made.
    property Item popupLayer: null
    function findPopupLayer() {
        const items = contentItem.children
        for (let i = items.length - 1; i >= 0; --i) {
            // The overlay is known by its class: its type is not imported here, so that the controls stay unloaded.
            if (String(items[i]).startsWith("QQuickOverlay(")) {
                popupLayer = items[i]
                return
            }
        }
    }
    readonly property var searchableTabs: ["ops", "sales", "buy", "rep", "nom"]
    readonly property bool searchable: searchableTabs.indexOf(currentTab) >= 0
    readonly property var nomForms: ({ ch: "account", p: "partner", o: "opening", r: "rule", cur: "currency", x: "rate",
                                       pt: "payterm" })
    readonly property string selectedKey: table.selectedKey
    readonly property TableModel mainTable: table
    // The objects that the command sets work with.
    readonly property alias journal: journal
    readonly property alias fileTable: fileTable
    readonly property alias actions: actions
    readonly property alias forms: forms
    // The dialogs are made the first time they are used (see `lazy`), each from a file of its own, so that the
    // first frame waits for none of their types.
    readonly property var formDialog: lazy(formDialogMaker)
    readonly property var confirm: lazy(confirmMaker)
    readonly property var rangeDialog: lazy(rangeDialogMaker)
    readonly property var newDialog: lazy(newDialogMaker)
    readonly property var preview: lazy(previewMaker)
    readonly property var updateDialog: lazy(updateDialogMaker)
    readonly property var sel: currentTab === "ops" ? journal : table
    readonly property bool inBackstage: backstagePage !== ""
    readonly property bool chromeEnabled: Qt.platform.pluginName !== "offscreen"
    readonly property string currentSubView: {
        const sub = subViews[currentTab] || ""
        const colon = sub.indexOf(":")
        return colon < 0 ? sub : sub.substring(0, colon)
    }
    readonly property var currentView: {
        const tab = Navigation.views[currentTab]
        return tab ? tab[currentSubView] : undefined
    }

    // The running operations of the command sets, by name.
    readonly property var commandsBusy: commandsLoader.item ? (commandsLoader.item as CommandTable).busy : ({})
    // Facts that enable the ribbon's buttons and menu entries and show its toggles as on.
    readonly property var conditions: ({
        selection: !!sel.hasSelection,
        draft: !!sel.selectionIsDraft && !App.periodLocked,
        storno: !!sel.selectionCanStorno && !App.periodLocked,
        clone: !!sel.selectionCanClone && !App.periodLocked,
        postedSale: currentTab === "sales" && table.selectionIsPostedSale && !App.periodLocked,
        einvoice: currentTab === "sales" && table.selectionIsEInvoice,
        postedPurchase: currentTab === "buy" && table.selectionIsPostedPurchase && !App.periodLocked,
        open: !App.periodLocked && App.rights.length > 0 && App.canEnter(currentTab),
        payrollPost: !App.periodLocked && can("hr.enter") && can("hr.post"),
        nomNew: nomForms[currentSubView] !== undefined
                && (can("nom.manage") || (currentSubView === "p" && can("nom.partners"))),
        rowKey: selectedKey !== "",
        line: currentTab === "ops" && journal.selectedLine >= 0,
        deletable: selectedKey.startsWith("rule:") || selectedKey.startsWith("opening:")
                   || selectedKey.startsWith("template:"),
        templatable: !!sel.selectionCanStorno && App.canEdit,
        ratesView: currentSubView === "x" && !commandsBusy.rates,
        bgn: table.bgn,
        partnerSelected: selectedKey.startsWith("partner:") && !commandsBusy.vies,
        accountSelected: selectedKey.startsWith("account:"),
        openingView: currentSubView === "o" && App.canAdmin,
        analytic: table.analytic,
        rangeMonth: table.rangeMode === "month",
        rangeYtd: table.rangeMode === "ytd",
        rangeCustom: table.rangeMode === "custom"
    })
    // Why a condition is off, where a right decides it: the tip of what it greys.
    readonly property var offReasons: ({
        open: !App.periodLocked && App.rights.length > 0 ? App.enterRefusal(currentTab) : "",
        payrollPost: !App.periodLocked && App.rights.length > 0 ? App.refusalOf(["hr.enter", "hr.post"]) : "",
        nomNew: nomForms[currentSubView] !== undefined && App.rights.length > 0
                ? App.refusalOf([currentSubView === "p" ? "nom.partners" : "nom.manage"]) : ""
    })
    // Ribbon labels that follow the state, by action key.
    readonly property var labels: ({
        "expandAll": journal.allExpanded ? "Свий всички" : "Разгъни всички",
        "range:custom": table.rangeMode === "custom" ? table.rangeLabel : "Друг период"
    })

    // Whether the window has shown a frame yet.
    property bool firstFrameShown: false
    // Whether the view it starts on has been drawn: the journal in a frame after the first, another tab's view in
    // the first. What the window does not show at once waits for it.
    property bool startDrawn: false

    // The label of the ribbon button or menu entry being run, for the notice of a missing command.
    property string runningLabel: ""
    // The views open in windows of their own. A window made without a parent belongs to the script engine, whose
    // collector would destroy it, with the view in it, once nothing refers to it: this list does until it closes.
    property var viewWindows: []

    // The size the window opens at where the screen has room for it.
    readonly property int defaultWidth: 1280
    readonly property int defaultHeight: 800

    width: defaultWidth
    height: defaultHeight
    minimumWidth: 1024
    minimumHeight: 640
    color: Theme.appBackground
    title: "Orvexa — " + App.companyName
    visible: false

    // The slot of a dialog's maker; made first when `make` is true, null if not made yet.
    function slotOf(maker, make) {
        const loader = maker as SlotLoader
        return (make ? loader.make() : loader.item) as DialogSlot
    }

    // Stands for the dialog of a maker: the first read or write of any of its members makes the dialog, and
    // every one goes to it.
    function lazy(maker) {
        const made = () => slotOf(maker, true).dialog
        return new Proxy({}, {
            get: (target, name) => made()[name],
            set: (target, name, value) => {
                made()[name] = value
                return true
            },
            has: (target, name) => name in made()
        })
    }

    function isOpen(maker) {
        const slot = slotOf(maker, false)
        return !!slot && slot.dialog.opened
    }

    // Where the window opens in a screen's free area (x, y, width, height): at its own size, centred, when that fits;
    // else over the whole area, maximised, so that the status bar is never below the screen's edge.
    function placement(area) {
        if (area.width >= defaultWidth && area.height >= defaultHeight)
            return { x: area.x + Math.round((area.width - defaultWidth) / 2),
                     y: area.y + Math.round((area.height - defaultHeight) / 2),
                     width: defaultWidth, height: defaultHeight, maximised: false }
        return { x: area.x, y: area.y, width: area.width, height: area.height, maximised: true }
    }

    // Sets the window's place in its screen's free area; true when it is then to show maximised.
    function placeOnScreen() {
        const area = windowAgent.availableArea()
        if (area.width <= 0 || area.height <= 0)
            return false
        const place = placement(area)
        x = place.x
        y = place.y
        width = place.width
        height = place.height
        return place.maximised
    }

    function can(right) {
        // Reading `rights` ties the bindings that call this to the session.
        return App.rights.length > 0 && App.can(right)
    }

    // --- Navigation -------------------------------------------------------------------------------

    function selectTab(key, view) {
        if (key === "file") {
            backstagePage = view ? view : "new"
            return
        }
        currentTab = key
        // A view opened by its bare key shows without a parameter; only the tab remembers what it showed last.
        if (view) {
            const subs = Object.assign({}, subViews)
            subs[key] = view.endsWith(":") ? view.substring(0, view.length - 1) : view
            subViews = subs
        }
        backstagePage = ""
    }

    function navigate(target) {
        const dot = target.indexOf(".")
        if (dot < 0)
            selectTab(target)
        else
            selectTab(target.substring(0, dot), target.substring(dot + 1))
    }

    // The search field takes the text, and the journal its search.
    function searchFor(text) {
        titleBar.searchText = text
    }

    function searchChanged(text) {
        journal.filter = text
        if (text !== "" && !searchable)
            selectTab("ops")
    }

    function runInitialAction() {
        const a = initialAction
        if (a === "")
            return
        if (a.startsWith("new:") || a.startsWith("trade:")) {
            runAction(a)
        } else if (a.startsWith("multi:")) {
            newDialog.start(a.substring(6))
            newDialog.multi = true
        } else if (a.startsWith("lines:")) {
            newDialog.start(a.substring(6))
            newDialog.byLines = true
        } else if (a.startsWith("edit:")) {
            newDialog.edit(parseInt(a.substring(5), 10))
        } else {
            // The journal is read at once for an action on it given at start.
            journal.active = true
            if (journal.documentCount > 0)
                journal.select(journal.firstDocumentId(), a === "taccount" ? 0 : -1)
            if (a === "taccount")
                tAccountOn = true
            else
                runAction(a)
        }
    }

    // Whether the view the window shows is made: the backstage or another tab's view is made with the window,
    // the journal when it is first read (made, or failed to be).
    function startViewMade(): bool {
        return inBackstage || currentTab !== "ops" || journalMaker.status !== Loader.Null
    }

    function registerChrome() {
        if (!chromeEnabled)
            return
        const backstage = backstageMaker.item as Backstage
        const buttons = inBackstage && backstage ? backstage.windowButtons : titleBar.windowButtons
        if (App.isMac) {
            windowAgent.setSystemButtonArea(macButtonArea)
        } else {
            windowAgent.setSystemButton(WindowAgent.Minimize, buttons.minimizeButton)
            windowAgent.setSystemButton(WindowAgent.Maximize, buttons.maximizeButton)
            windowAgent.setSystemButton(WindowAgent.Close, buttons.closeButton)
        }
        for (const item of titleBar.interactiveItems)
            windowAgent.setHitTestVisible(item, true)
        for (const item of (backstage ? backstage.interactiveItems : []))
            windowAgent.setHitTestVisible(item, true)
    }

    onInBackstageChanged: registerChrome()

    // --- Action router ----------------------------------------------------------------------------

    // The command table, made now if it is not yet.
    function commandTable() {
        if (!commandsLoader.item) {
            commandsLoader.asynchronous = false
            commandsLoader.active = true
        }
        return commandsLoader.item as CommandTable
    }

    function runRibbonButton(b) {
        if (b.view) {
            selectTab(currentTab, b.view)
        } else if (b.go) {
            selectTab(b.go[0], b.go[1])
        } else if (b.action) {
            runningLabel = b.label || ""
            try {
                runAction(b.action)
            } finally {
                runningLabel = ""
            }
        }
    }

    function newDocument(kind, preset) {
        if (App.periodLocked) {
            App.notifyError("Период " + App.periodLabel + " е приключен. Отключете го от Файл › Периоди.")
            return
        }
        newDialog.start(kind, preset ? preset : ({}))
    }

    function attachTarget() {
        if (selectedKey.startsWith("partner:") || selectedKey.startsWith("asset:"))
            return selectedKey
        if (sel.selectedId > 0)
            return "document:" + sel.selectedId
        return ""
    }

    function undoLast() {
        const question = App.undoQuestion()
        if (question !== "")
            confirm.ask("Отмяна на последното действие", question, "Сторнирай", () => App.undoLast())
        else
            App.undoLast()
    }

    function openViewWindow(key) {
        // Its types are read the first time one opens.
        const w = Qt.createComponent("shell/ViewWindow.qml").createObject(null, { viewKey: key })
        if (!w)
            return null
        viewWindows = viewWindows.concat([w])
        w.closing.connect(() => viewWindows = viewWindows.filter(other => other !== w))
        w.formRequested.connect(k => formDialog.start(k))
        w.actionRequested.connect(a => runAction(a))
        w.previewRequested.connect(id => preview.show(id))
        w.confirmRequested.connect((row, c, model) => confirm.ask(c.title, c.text, c.ok, () => model.activate(row)))
        return w
    }

    // Every action key goes to the handler of the command table that takes it.
    function parseAction(action, rowKey) {
        const parsed = commandTable().parse(action, rowKey)
        return { rule: parsed.rule, arg: parsed.arg }
    }

    function runAction(action) {
        commandTable().run(action, selectedKey)
    }

    // --- Dialogs and wiring -----------------------------------------------------------------------

    function requireSignIn() {
        if (App.needsSignIn && !(isOpen(formDialogMaker) && formDialog.formKey === "login"))
            formDialog.start("login")
    }

    function formSubmitted(key, result) {
        if (key.startsWith("company:new"))
            backstagePage = ""
        if (result && result.go)
            navigate(result.go)
        const creates = key === "template:use" || key === "correction:new" || key === "maptransfer"
                        || key.startsWith("possettle") || key.startsWith("note:") || key.startsWith("tradeinvoice")
                        || key.startsWith("tradeadvance")
        if (result && result.id && creates) {
            selectTab("ops")
            journal.select(result.id)
        }
    }

    function showInJournal(id) {
        if (!id)
            return
        selectTab("ops")
        journal.select(id)
    }

    function previewFromJournal(id) {
        if (journal.selectedId === id && journal.selectionIsDraft && !App.periodLocked)
            newDialog.edit(id)
        else
            preview.show(id)
    }

    Component.onCompleted: {
        if (chromeEnabled) {
            windowAgent.setup(window)
            windowAgent.setTitleBar(dragBar)
            registerChrome()
        }
        // On a real screen the window opens inside its free area; the offscreen one keeps the size it is given.
        const maximised = chromeEnabled && placeOnScreen()
        if (initialTab !== "") {
            const pieces = initialTab.split(".")
            if (pieces.length > 1)
                selectTab(pieces[0], pieces[1])
            else
                selectTab(pieces[0])
        }
        visible = true
        if (maximised)
            visibility = Window.Maximized
        Qt.callLater(runInitialAction)
        Qt.callLater(requireSignIn)
    }

    // --- Data objects -----------------------------------------------------------------------------

    TableModel {
        id: table
        objectName: "mainTable"
        view: window.currentTab === "ops" ? "" : window.currentTab + "." + (window.subViews[window.currentTab] || "")
        filter: window.searchable ? titleBar.searchText : ""
        onNavigateRequested: target => window.navigate(target)
        onFormRequested: key => formDialog.start(key)
        onUiActionRequested: action => window.runAction(action)
    }

    TableModel {
        id: fileTable
        objectName: "fileTable"
        view: window.inBackstage && window.backstagePage !== "new" ? "file." + window.backstagePage : ""
        onNavigateRequested: target => window.navigate(target)
        onFormRequested: key => formDialog.start(key)
        onUiActionRequested: action => window.runAction(action)
    }

    // Read once the window has shown its first frame, which so does not wait for the journal; past its first page,
    // once the window has drawn the view it starts on, which so does not wait for the rest of a busy period.
    JournalModel {
        id: journal
        objectName: "journal"
        active: window.firstFrameShown
        readsRest: window.startDrawn
    }

    DocumentActions {
        id: actions
        objectName: "actions"
    }

    Forms {
        id: forms
        objectName: "forms"
    }

    SlotLoader {
        id: newDialogMaker
        file: Qt.resolvedUrl("dialogs/NewDialogSlot.qml")
        main: window
    }

    SlotLoader {
        id: previewMaker
        file: Qt.resolvedUrl("dialogs/PreviewSlot.qml")
        main: window
    }

    // The handlers of the action keys, made once the view the window starts on has been drawn, or at once by the
    // first action run before then.
    Loader {
        id: commandsLoader
        active: window.startDrawn
        asynchronous: true
        source: "commands/Commands.qml"
        onLoaded: (item as CommandTable).main = window
    }

    WindowAgent {
        id: windowAgent
    }

    // Each frame until the start view has been drawn is counted once the signal of its swap has been handled: the
    // first sets `firstFrameShown`, and the first that shows the start view made (the journal is made after the
    // first frame, unless an action given at start made it before) sets `startDrawn`.
    Connections {
        target: window
        enabled: !window.startDrawn
        function onFrameSwapped() { frameTimer.start() }
    }
    Timer {
        id: frameTimer
        interval: 0
        onTriggered: {
            const drawn = window.startViewMade()
            window.firstFrameShown = true
            if (drawn)
                window.startDrawn = true
        }
    }

    // --- Layout -----------------------------------------------------------------------------------

    // The chrome from the top down, the status bar at the bottom and the view area between them.
    Item {
        anchors.fill: parent
        visible: !window.inBackstage

        TitleBar {
            id: titleBar
            objectName: "titleBar"
            width: parent.width
            companyName: App.companyName
            periodText: "Период " + App.periodLabel + (App.periodLocked ? " · приключен" : "")
            onSaveClicked: App.notify("Всички промени са записани.")
            onUndoClicked: window.undoLast()
            onSearchTextChanged: window.searchChanged(searchText)
        }

        MainTabs {
            id: mainTabs
            objectName: "mainTabs"
            anchors.top: titleBar.bottom
            width: parent.width
            currentTab: window.currentTab
            onTabClicked: key => window.selectTab(key)
        }

        Ribbon {
            id: ribbon
            objectName: "ribbon"
            anchors.top: mainTabs.bottom
            width: parent.width
            groups: Navigation.ribbons[window.currentTab] || []
            more: (Navigation.more[window.currentTab] || []).concat(
                      window.currentTab !== "ops" && table.available ? Navigation.common : [])
            activeView: window.currentSubView
            conditions: window.conditions
            reasons: window.offReasons
            labels: window.labels
            onButtonClicked: button => window.runRibbonButton(button)
        }

        // The view area: exactly one of the journal, the table and the placeholder is visible.
        Item {
            anchors.top: ribbon.bottom
            anchors.bottom: statusBar.top
            width: parent.width

            // Each view is made the first time it is shown, and kept, from a file of its own. The journal shown at
            // start is made just after the window's first frame, which so shows the chrome without waiting for the
            // journal's types or rows, once its rows are read: a list made over them lays them out once.
            SlotLoader {
                id: journalMaker
                anchors.fill: parent
                visible: window.currentTab === "ops"
                due: visible && journal.active
                file: Qt.resolvedUrl("views/JournalSlot.qml")
                main: window
            }

            SlotLoader {
                id: tableMaker
                anchors.fill: parent
                visible: window.currentTab !== "ops" && table.available
                due: visible
                file: Qt.resolvedUrl("components/DataViewSlot.qml")
                main: window
            }

            SlotLoader {
                id: placeholderMaker
                anchors.fill: parent
                visible: window.currentTab !== "ops" && !table.available
                due: visible
                file: Qt.resolvedUrl("shell/PlaceholderSlot.qml")
                main: window
            }
        }

        StatusBar {
            id: statusBar
            objectName: "statusBar"
            anchors.bottom: parent.bottom
            width: parent.width
            z: 1
            showTAccount: window.currentTab === "ops"
            tAccountOn: window.tAccountOn
            draftCount: App.draftCount
            figuresShown: App.figuresShown
            countsPending: App.countsPending
            noticeCount: App.noticeCount
            difference: App.difference
            turnoverDebit: App.turnoverDebit + (App.showBgn ? " (" + App.turnoverBgn + " лв.)" : "")
            turnoverCredit: App.turnoverCredit + (App.showBgn ? " (" + App.turnoverBgn + " лв.)" : "")
            progressText: App.mailBusy ? "Изпраща се по пощата…"
                          : App.restoring ? App.jobText
                          : journal.progressShown ? "Зареждане на дневника… " + journal.loadedCount.toLocaleString(Qt.locale("bg_BG"), "f", 0)
                                                  + " от " + journal.expectedCount.toLocaleString(Qt.locale("bg_BG"), "f", 0)
                          : actions.importProgress !== "" ? actions.importProgress
                          : forms.importProgress !== "" ? forms.importProgress : App.jobText
            onTAccountToggled: window.tAccountOn = !window.tAccountOn
            onDraftsClicked: window.selectTab("ops")
            onNoticesClicked: window.selectTab("file", "nt")
        }
    }

    // Made the first time the backstage opens, and kept, from a file of its own as the views above.
    SlotLoader {
        id: backstageMaker
        anchors.fill: parent
        visible: window.inBackstage
        due: visible
        file: Qt.resolvedUrl("backstage/BackstageSlot.qml")
        main: window
        onLoaded: window.registerChrome()
    }

    // The strip by which the window is dragged, and the room of the system's buttons on macOS.
    Item {
        id: dragBar
        x: 0
        y: 0
        z: 100
        width: window.width
        height: Theme.titleBarHeight
    }
    Item {
        id: macButtonArea
        x: 0
        y: 0
        z: 100
        width: Theme.macButtonsWidth
        height: Theme.titleBarHeight
        visible: App.isMac
    }

    // --- Keyboard ---------------------------------------------------------------------------------

    Shortcut {
        sequence: "Ctrl+K"
        onActivated: {
            window.backstagePage = ""
            titleBar.focusSearch()
        }
    }
    Shortcut {
        sequence: "F1"
        enabled: !window.anyDialogOpen
        onActivated: window.runAction("help")
    }
    Shortcut {
        sequence: "Ctrl+Z"
        enabled: !window.anyDialogOpen && App.undoLabel !== ""
        onActivated: window.undoLast()
    }
    Shortcut {
        sequence: "Ctrl+N"
        enabled: !window.anyDialogOpen
        // The tab's own document: an invoice on the sales and purchase tabs, a memorial order elsewhere.
        onActivated: window.newDocument(window.currentTab === "sales" ? DocKinds.sell
                                   : window.currentTab === "buy" ? DocKinds.buy : DocKinds.order)
    }
    Connections {
        target: window.contentItem
        enabled: !window.popupLayer
        // Qt.callLater is a method; Qt 6.4's lint takes it for a property of unknown kind.
        function onChildrenChanged() { Qt.callLater(window.findPopupLayer) } // qmllint disable type
    }
    Shortcut {
        sequence: "Esc"
        // A dialog, a file dialog or the ribbon's menu closes on Esc by itself.
        enabled: !window.anyDialogOpen && !ribbon.menuOpen && !window.popupOpen
        onActivated: {
            if (window.inBackstage)
                window.backstagePage = ""
            else
                titleBar.clearSearch()
        }
    }

    // --- Dialogs ----------------------------------------------------------------------------------

    SlotLoader {
        id: confirmMaker
        file: Qt.resolvedUrl("dialogs/ConfirmSlot.qml")
        main: window
    }

    SlotLoader {
        id: rangeDialogMaker
        file: Qt.resolvedUrl("dialogs/RangeSlot.qml")
        main: window
    }

    SlotLoader {
        id: formDialogMaker
        file: Qt.resolvedUrl("dialogs/FormDialogSlot.qml")
        main: window
    }

    SlotLoader {
        id: updateDialogMaker
        file: Qt.resolvedUrl("dialogs/UpdateSlot.qml")
        main: window
    }

    // The silent check for a new version, not in the runs started on a tab or with an action.
    Timer {
        objectName: "updateCheckTimer"
        interval: 200
        running: window.initialTab === "" && window.initialAction === ""
        onTriggered: Updater.checkAtStart()
    }

    Connections {
        target: Updater
        function onUpdateAvailable() { window.updateDialog.open() }
        function onCheckFinished(message, ok) {
            if (ok)
                App.notify(message)
            else
                App.notifyError(message)
        }
    }

    Connections {
        target: App
        function onToastRequested(text, error) { toast.show(text, error) }
        function onNoticeRequested(text) { toast.showNotice(text) }
        // Qt.callLater is a method; Qt 6.4's lint takes it for a property of unknown kind.
        function onSessionChanged() { Qt.callLater(window.requireSignIn) } // qmllint disable type
        function onCompanyChanged() { window.backstagePage = "" }
        function onRestoreConsentNeeded(backupPath, question) {
            window.confirm.ask("Прикачени файлове без съдържание", question, "Възстанови без тях",
                               () => App.restoreBackup(backupPath, true))
        }
    }

    // Above the layer of the dialogs and their scrim (z 1000001), so that an error of a dialog's button is seen.
    Toast {
        id: toast
        objectName: "toast"
        parent: window.contentItem
        z: 1000002
    }
}
