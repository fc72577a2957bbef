import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import QtQuick.Window
import QWindowKit 1.0
import Tuvel

// The main window: it alone holds the navigation state (tab, sub-view of each tab, last parameter
// of each view, backstage page, T-account toggle), lays out the chrome and the current view, and
// turns every command into a change of view, a dialog, a form or a call of a service.
Window {
    id: window

    // Start-up state asked for on the command line ("tab" and "action" options).
    property string initialTab: ""
    property string initialAction: ""

    property string currentTab: "ops"
    property var subViews: Object.assign({}, Navigation.defaultViews)
    property var viewParams: ({})
    property string backstagePage: ""
    property bool tAccountOn: false

    readonly property bool anyDialogOpen: newDialog.opened || preview.opened || confirm.opened
                                          || rangeDialog.opened || formDialog.opened || updateDialog.opened
    readonly property bool searchable: ["ops", "sales", "buy", "rep", "nom"].indexOf(currentTab) >= 0
    readonly property var nomForms: ({ ch: "account", p: "partner", o: "opening", r: "rule" })
    readonly property string selectedKey: table.selectedKey
    readonly property TableModel mainTable: table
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

    // Facts that enable the ribbon's buttons and menu entries and show its toggles as on.
    readonly property var conditions: ({
        selection: !!sel.hasSelection,
        draft: !!sel.selectionIsDraft && !App.periodLocked,
        storno: !!sel.selectionCanStorno && !App.periodLocked,
        clone: !!sel.selectionCanClone && !App.periodLocked,
        postedSale: currentTab === "sales" && table.selectionIsPostedSale && !App.periodLocked,
        open: !App.periodLocked && can(currentTab + ".enter"),
        nomNew: nomForms[currentSubView] !== undefined
                && (can("nom.manage") || (currentSubView === "p" && can("nom.partners"))),
        rowKey: selectedKey !== "",
        line: currentTab === "ops" && journal.selectedLine >= 0,
        deletable: selectedKey.startsWith("rule:") || selectedKey.startsWith("opening:")
                   || selectedKey.startsWith("template:"),
        templatable: !!sel.selectionCanStorno && App.canEdit,
        ratesView: currentSubView === "x" && !rates.busy,
        bgn: table.bgn,
        partnerSelected: selectedKey.startsWith("partner:") && !vies.busy,
        accountSelected: selectedKey.startsWith("account:"),
        openingView: currentSubView === "o" && App.canAdmin,
        analytic: table.analytic,
        rangeMonth: table.rangeMode === "month",
        rangeYtd: table.rangeMode === "ytd",
        rangeCustom: table.rangeMode === "custom"
    })
    // Ribbon labels that follow the state, by action key.
    readonly property var labels: ({
        "expandAll": journal.allExpanded ? "Свий всички" : "Разгъни всички",
        "range:custom": table.rangeMode === "custom" ? table.rangeLabel : "Друг период"
    })

    // The label of the ribbon button or menu entry being run, for the notice of a missing command.
    property string runningLabel: ""

    width: 1280
    height: 800
    minimumWidth: 1024
    minimumHeight: 640
    color: Theme.appBackground
    title: "Orvexa — " + App.companyName
    visible: false

    function can(right) {
        return App.rights.indexOf(right) >= 0
    }

    // --- Navigation -------------------------------------------------------------------------------

    function selectTab(key, view) {
        if (key === "file") {
            backstagePage = view ? view : "new"
            return
        }
        currentTab = key
        if (view) {
            const colon = view.indexOf(":")
            const base = colon < 0 ? view : view.substring(0, colon)
            const params = Object.assign({}, viewParams)
            if (colon >= 0)
                params[key + "." + base] = view.substring(colon + 1)
            viewParams = params
            const param = params[key + "." + base]
            const subs = Object.assign({}, subViews)
            subs[key] = param ? base + ":" + param : base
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
            if (journal.documentCount > 0)
                journal.select(journal.firstDocumentId(), a === "taccount" ? 0 : -1)
            if (a === "taccount")
                tAccountOn = true
            else
                runAction(a)
        }
    }

    function registerChrome() {
        if (!chromeEnabled)
            return
        const buttons = inBackstage ? backstage.windowButtons : titleBar.windowButtons
        if (App.isMac) {
            windowAgent.setSystemButtonArea(macButtonArea)
        } else {
            windowAgent.setSystemButton(WindowAgent.Minimize, buttons.minimizeButton)
            windowAgent.setSystemButton(WindowAgent.Maximize, buttons.maximizeButton)
            windowAgent.setSystemButton(WindowAgent.Close, buttons.closeButton)
        }
        for (const item of titleBar.interactiveItems)
            windowAgent.setHitTestVisible(item, true)
        for (const item of backstage.interactiveItems)
            windowAgent.setHitTestVisible(item, true)
    }

    onInBackstageChanged: registerChrome()

    // --- Action router ----------------------------------------------------------------------------

    // A command whose target is not part of the program yet: the notice instead of a false success.
    function unavailable(label) {
        App.notify(Navigation.stageMessage(runningLabel !== "" ? runningLabel : label, 0))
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
        } else {
            App.notify(Navigation.stageMessage(b.label, b.stage))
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
        const w = viewWindowComponent.createObject(null, { viewKey: key })
        if (!w)
            return null
        w.formRequested.connect(k => formDialog.start(k))
        w.actionRequested.connect(a => runAction(a))
        w.previewRequested.connect(id => preview.show(id))
        w.confirmRequested.connect((row, c, model) => confirm.ask(c.title, c.text, c.ok, () => model.activate(row)))
        return w
    }

    // How an action key is read: the rule that takes it and its argument. `rule` is empty for a key
    // that no rule takes. Prefixed keys carry the rest after the prefix (an integer where the rule
    // reads a record id); "vies" and "ledgerSelected" take the text between the first colon of the
    // selected row key and the next one.
    readonly property var presets: ({
        "new:cashIn": { kind: "cash", preset: { debit: "@cash", credit: "411", basis: "Постъпление в брой" } },
        "new:expense": { kind: "order", preset: { type: "АО", debit: "602", credit: "422", basis: "Авансов отчет",
                                                  multi: true } },
        "new:advance": { kind: "cash", preset: { debit: "422", credit: "@cash", basis: "Служебен аванс" } }
    })
    readonly property var prefixRules: [
        ["new:", "text"], ["form:", "text"], ["trade:new:", "text"], ["trade:edit:", "int"],
        ["trade:pdf:", "int"], ["attach:", "text"], ["attachVersion:", "int"], ["openAttachment:", "int"],
        ["declFile:", "text"]
    ]
    readonly property var laterPrefixRules: [
        ["importFile:", "text"], ["runTask:", "text"], ["run:", "text"], ["range:", "text"], ["export:", "text"]
    ]
    readonly property var singleRules: ["columns", "newWindow", "help", "checkUpdate", "manual"]
    readonly property var verbs: [
        "nomNew", "editSelected", "deleteSelected", "vies", "ledgerSelected", "importOpening", "importLegal",
        "importChart", "logo", "backup", "analytic", "print", "saveTemplate", "importEntries", "bgn", "fetchRates",
        "payslips", "salaryFile", "reminders", "confirmations", "yearClose", "carryForward", "expandAll",
        "editDraft", "noteCredit", "noteDebit", "attachToSelection", "attachToEntry", "filesOfSelection",
        "preview", "clone", "send", "exportUbl", "importUbl", "creditNote", "napFiles", "vatCheck", "camt",
        "assetLabels", "sepa", "storno", "delete", "post", "reconcile"
    ]

    function parseAction(action, rowKey) {
        const key = action === undefined || action === null ? "" : String(action)
        if (presets[key] !== undefined)
            return { rule: key, arg: "" }
        const prefixed = (rules) => {
            for (const [prefix, type] of rules) {
                if (key.startsWith(prefix)) {
                    const rest = key.substring(prefix.length)
                    return { rule: prefix, arg: type === "int" ? (parseInt(rest, 10) || 0) : rest }
                }
            }
            return null
        }
        const early = prefixed(prefixRules)
        if (early)
            return early
        if (singleRules.indexOf(key) >= 0)
            return { rule: key, arg: "" }
        const late = prefixed(laterPrefixRules)
        if (late)
            return late
        if (verbs.indexOf(key) >= 0) {
            const parts = (rowKey || "").split(":")
            const second = parts.length > 1 ? parts[1] : ""
            if (key === "vies")
                return { rule: key, arg: parseInt(second, 10) || 0 }
            if (key === "ledgerSelected")
                return { rule: key, arg: second }
            return { rule: key, arg: "" }
        }
        return { rule: "", arg: "" }
    }

    function periodYear() {
        const label = App.periodLabel
        return label.substring(label.indexOf(".") + 1)
    }

    function runAction(action) {
        const id = sel.selectedId
        const parsed = parseAction(action, selectedKey)
        const arg = parsed.arg
        switch (parsed.rule) {
        case "new:cashIn":
        case "new:expense":
        case "new:advance":
            newDocument(presets[parsed.rule].kind, presets[parsed.rule].preset)
            break
        case "new:": newDocument(arg); break
        case "form:": formDialog.start(arg); break
        case "trade:new:": newDialog.startTrade(arg); break
        case "trade:edit:": newDialog.editTrade(arg); break
        case "trade:pdf:": actions.openTradePdf(arg); break
        case "attach:":
            attachDialog.target = arg
            attachDialog.open()
            break
        case "attachVersion:":
            versionDialog.attachmentId = arg
            versionDialog.open()
            break
        case "openAttachment:": forms.openAttachment(arg); break
        case "declFile:":
            declDialog.what = arg
            declDialog.open()
            break
        case "columns": formDialog.start("columns:" + table.view); break
        case "newWindow": openViewWindow(table.view); break
        case "help": selectTab("help", "g:" + currentTab); break
        case "checkUpdate": updater.check(true); break
        case "manual": actions.openManual(); break
        case "importFile:":
            dataDialog.kind = arg
            dataDialog.open()
            break
        case "runTask:":
            App.runTask(arg)
            table.reload()
            break
        case "run:": table.runKey(arg); break
        case "range:":
            if (arg === "custom")
                rangeDialog.start()
            else
                table.setRange(arg)
            break
        case "export:":
            exportDialog.format = arg
            exportDialog.currentFile = table.suggestedExportUrl(arg)
            exportDialog.open()
            break
        case "nomNew": formDialog.start(nomForms[currentSubView] + ":new"); break
        case "editSelected":
            if (selectedKey !== "")
                formDialog.start(selectedKey)
            break
        case "deleteSelected":
            confirm.ask("Изтриване", "Записът ще бъде изтрит. Действието се записва в одитната следа.", "Изтрий",
                        () => table.runKey("delete:" + selectedKey))
            break
        case "vies": vies.check(arg); break
        case "ledgerSelected": selectTab("rep", "gl:" + arg); break
        case "importOpening": importDialog.open(); break
        case "importLegal": legalDialog.open(); break
        case "importChart": chartDialog.open(); break
        case "logo": logoDialog.open(); break
        case "backup":
            backupDialog.currentFile = forms.suggestedBackupUrl()
            backupDialog.open()
            break
        case "analytic": table.analytic = !table.analytic; break
        case "print": table.printTable(); break
        case "saveTemplate": formDialog.start("template:new:" + id); break
        case "importEntries": entriesDialog.open(); break
        case "bgn": table.bgn = !table.bgn; break
        case "fetchRates": rates.fetch(); break
        case "payslips": actions.payslips(); break
        case "salaryFile":
            salaryDialog.currentFile = actions.suggestedSalaryFileUrl()
            salaryDialog.open()
            break
        case "reminders": actions.paymentReminders(); break
        case "confirmations": actions.balanceConfirmations(); break
        case "yearClose": {
            const y = periodYear()
            confirm.ask("Приключване на приходите и разходите за " + y + " г.",
                        "Ще бъде осчетоводена приключвателна статия (ПС) към 31.12." + y
                        + ", която нулира сметките от раздели 6 и 7 срещу сметка 123. Нужно е да няма чернови за годината.",
                        "Приключи", () => table.runKey("year:close"))
            break
        }
        case "carryForward": {
            const y = periodYear()
            const n = Number(y) + 1
            confirm.ask("Начални салда за " + n + " г.",
                        "Крайните салда към 31.12." + y + " на сметките от раздели 1–5 (по контрагенти, където се водят така)"
                        + " ще бъдат записани като начални салда за " + n + " г. Съществуващите начални салда за " + n
                        + " г. се заменят. Ако " + y + " г. още не е приключена, салдата са предварителни: резултатът до"
                        + " момента отива по сметка 123 и прехвърлянето се повтаря след приключването.",
                        "Запиши", () => table.runKey("year:carry"))
            break
        }
        case "expandAll": journal.setAllExpanded(!journal.allExpanded); break
        case "editDraft": newDialog.edit(id); break
        case "noteCredit": formDialog.start("note:credit:" + id); break
        case "noteDebit": formDialog.start("note:debit:" + id); break
        case "attachToSelection": {
            const target = attachTarget()
            if (target !== "") {
                attachDialog.target = target
                attachDialog.open()
            }
            break
        }
        case "attachToEntry": {
            const entry = journal.selectedEntryId()
            if (entry > 0) {
                attachDialog.target = "entry:" + entry
                attachDialog.open()
            }
            break
        }
        case "filesOfSelection": {
            const target = attachTarget()
            if (target !== "")
                selectTab("rep", "att:" + target)
            break
        }
        case "preview": preview.show(id); break
        case "clone": {
            const created = actions.clone(id)
            if (created)
                journal.select(created)
            break
        }
        case "send":
            if (actions.mailConfigured())
                formDialog.start("mail:" + id)
            else
                actions.sendByEmail(id)
            break
        case "exportUbl":
            ublDialog.currentFile = actions.suggestedUblUrl(id)
            ublDialog.open()
            break
        case "importUbl": ublImportDialog.open(); break
        case "creditNote":
            confirm.ask("Кредитно известие към " + sel.selectionReference,
                        "Ще бъде издадено кредитно известие за цялата сума на фактурата, с номер от поредицата на фактурите. Влиза в дневника за продажбите с вид 03.",
                        "Издай", () => actions.creditNote(id))
            break
        case "napFiles": napDialog.open(); break
        case "vatCheck": actions.checkVat(); break
        case "camt":
            camtDialog.currentFolder = actions.samplesFolder()
            camtDialog.open()
            break
        case "assetLabels":
            labelsDialog.currentFile = actions.suggestedAssetLabelsUrl()
            labelsDialog.open()
            break
        case "sepa": {
            const pending = actions.pendingPaymentOrders()
            if (pending === 0) {
                App.notifyError("Няма наредени плащания. Използвайте „Нареди“ в Покупки › Задължения.")
            } else if (pending > 0) {
                sepaDialog.currentFile = actions.suggestedSepaUrl()
                sepaDialog.open()
            }
            break
        }
        case "storno":
            confirm.ask("Сторниране на " + sel.selectionReference,
                        "Ще бъде създадена обратна статия със знак минус, свързана с оригинала. Осчетоводеният документ не се изтрива.",
                        "Сторнирай", () => {
                            const reversal = actions.storno(id)
                            if (reversal)
                                journal.select(reversal)
                        })
            break
        case "delete":
            confirm.ask("Изтриване на " + sel.selectionReference,
                        "Черновата ще бъде изтрита. Действието се записва в одитната следа.", "Изтрий",
                        () => actions.deleteDraft(id))
            break
        case "post": actions.post(id); break
        case "reconcile": App.notify(actions.reconciliation()); break
        default:
            break
        }
    }

    // --- Dialogs and wiring -----------------------------------------------------------------------

    function requireSignIn() {
        if (App.needsSignIn && !(formDialog.opened && formDialog.formKey === "login"))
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
        if (initialTab !== "") {
            const pieces = initialTab.split(".")
            if (pieces.length > 1)
                selectTab(pieces[0], pieces[1])
            else
                selectTab(pieces[0])
        }
        visible = true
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

    JournalModel {
        id: journal
        objectName: "journal"
    }

    // Stand-ins for the objects of features that are not part of the program yet: each command
    // that reaches one shows the notice of a command without a view and reports no success.
    // The document actions are real; their operations of features not built yet stay stand-ins.
    DocumentActions {
        id: actions
        objectName: "actions"
        function openTradePdf(id) { window.unavailable("PDF"); return false }
        function openManual() { window.unavailable("Ръководство"); return false }
        function mailConfigured() { return false }
        function sendByEmail(id) { window.unavailable("Изпрати"); return false }
        function suggestedUblUrl(id) { return "" }
        function exportUbl(id, url) { window.unavailable("Електронна фактура (UBL)"); return false }
        function importUbl(url) { window.unavailable("Импорт на електронна фактура (UBL)"); return 0 }
        function importCamt(url) { window.unavailable("Импорт на извлечение"); return 0 }
        function checkVat() { window.unavailable("Проверка") }
        function samplesFolder() { return "" }
        function suggestedAssetLabelsUrl() { return "" }
        function assetLabels(url) { window.unavailable("Етикети с баркод"); return false }
        function pendingPaymentOrders() { window.unavailable("SEPA файл"); return -1 }
        function suggestedSepaUrl() { return "" }
        function exportSepa(url) { window.unavailable("SEPA файл"); return false }
        function payslips() { window.unavailable("Фишове"); return 0 }
        function suggestedSalaryFileUrl() { return "" }
        function exportSalaryFile(url) { window.unavailable("Файл за заплати"); return false }
        function paymentReminders() { window.unavailable("Напомняния"); return 0 }
        function balanceConfirmations() { window.unavailable("Потвърждение на салда"); return 0 }
        function reconciliation() { return Navigation.stageMessage(window.runningLabel || "Равнение", 0) }
    }

    Forms {
        id: forms
        objectName: "forms"
    }

    QtObject {
        id: vies
        objectName: "vies"
        readonly property bool busy: false
        function check(partnerId) { window.unavailable("Проверка VIES") }
    }

    QtObject {
        id: rates
        objectName: "rates"
        readonly property bool busy: false
        function fetch() { window.unavailable("Валутни курсове") }
    }

    QtObject {
        id: updater
        objectName: "updater"
        signal updateAvailable()
        signal checkFinished(string message)
        function checkAtStart() {}
        function check(manual) { window.unavailable("Проверка за нова версия") }
    }

    NewDocumentDialog {
        id: newDialog
        objectName: "newDialog"
    }

    DocumentPreview {
        id: preview
        objectName: "preview"
        actions: actions
    }

    QtObject {
        id: updateDialog
        readonly property bool opened: false
        function open() {}
    }

    Component {
        id: viewWindowComponent
        ViewWindow {}
    }

    WindowAgent {
        id: windowAgent
    }

    // --- Layout -----------------------------------------------------------------------------------

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: !window.inBackstage

        TitleBar {
            id: titleBar
            objectName: "titleBar"
            Layout.fillWidth: true
            companyName: App.companyName
            periodText: "Период " + App.periodLabel + (App.periodLocked ? " · приключен" : "")
            onSaveClicked: App.notify("Всички промени са записани.")
            onUndoClicked: window.undoLast()
            onSearchTextChanged: window.searchChanged(searchText)
        }

        MainTabs {
            objectName: "mainTabs"
            Layout.fillWidth: true
            currentTab: window.currentTab
            onTabClicked: key => window.selectTab(key)
        }

        Ribbon {
            id: ribbon
            objectName: "ribbon"
            Layout.fillWidth: true
            groups: Navigation.ribbons[window.currentTab] || []
            more: (Navigation.more[window.currentTab] || []).concat(
                      window.currentTab !== "ops" && table.available ? Navigation.common : [])
            activeView: window.currentSubView
            conditions: window.conditions
            labels: window.labels
            onButtonClicked: button => window.runRibbonButton(button)
        }

        // The view area: exactly one of the journal, the table and the placeholder is visible.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            JournalView {
                id: journalView
                objectName: "journalView"
                anchors.fill: parent
                visible: window.currentTab === "ops"
                journal: journal
                actions: actions
                tAccountOn: window.tAccountOn
                onPreviewRequested: docId => window.previewFromJournal(docId)
            }

            DataView {
                objectName: "dataView"
                anchors.fill: parent
                visible: window.currentTab !== "ops" && table.available
                table: window.mainTable
                onPreviewRequested: docId => preview.show(docId)
                onConfirmRequested: (row, c) => confirm.ask(c.title, c.text, c.ok, () => table.activate(row))
            }

            PlaceholderView {
                objectName: "placeholder"
                anchors.fill: parent
                visible: window.currentTab !== "ops" && !table.available
                title: window.currentView ? window.currentView.title : ""
                subtitle: window.currentView ? window.currentView.sub : ""
                stage: window.currentView ? window.currentView.stage : 0
            }
        }

        StatusBar {
            objectName: "statusBar"
            Layout.fillWidth: true
            z: 1
            showTAccount: window.currentTab === "ops"
            tAccountOn: window.tAccountOn
            draftCount: App.draftCount
            noticeCount: App.noticeCount
            difference: App.difference
            turnoverDebit: App.turnoverDebit + (App.showBgn ? " (" + App.turnoverBgn + " лв.)" : "")
            turnoverCredit: App.turnoverCredit + (App.showBgn ? " (" + App.turnoverBgn + " лв.)" : "")
            onTAccountToggled: window.tAccountOn = !window.tAccountOn
            onDraftsClicked: window.selectTab("ops")
            onNoticesClicked: window.selectTab("file", "nt")
        }
    }

    Backstage {
        id: backstage
        objectName: "backstage"
        anchors.fill: parent
        visible: window.inBackstage
        page: window.backstagePage !== "" ? window.backstagePage : "new"
        companyName: App.companyName
        table: fileTable
        onPageSelected: key => window.backstagePage = key === "exit" ? "" : key
        onExitRequested: window.backstagePage = ""
        onDocumentRequested: kind => window.newDocument(kind)
        onPayrollRequested: window.selectTab("hr", "v")
        onCompanyFormRequested: basis => formDialog.start("company:new:" + basis)
        onConfirmRequested: (row, c) => confirm.ask(c.title, c.text, c.ok, () => fileTable.activate(row))
        onImportRequested: {
            window.backstagePage = ""
            entriesDialog.open()
        }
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
        onActivated: window.newDocument("order")
    }
    Shortcut {
        sequence: "Esc"
        // The ribbon's menu closes on Esc by itself.
        enabled: !window.anyDialogOpen && !ribbon.menuOpen
        onActivated: {
            if (window.inBackstage)
                window.backstagePage = ""
            else
                titleBar.clearSearch()
        }
    }

    // --- Dialogs ----------------------------------------------------------------------------------

    ConfirmDialog {
        id: confirm
    }

    RangeDialog {
        id: rangeDialog
        table: window.mainTable
    }

    FormDialog {
        id: formDialog
        objectName: "formDialog"
        onSubmitted: (key, result) => window.formSubmitted(key, result)
    }

    Connections {
        target: newDialog
        function onSaved(docId, message) {
            window.showInJournal(docId)
            App.notify(message)
        }
        function onTradeSaved(tradeId, message) {
            window.selectTab("sales", "td:" + tradeId)
            App.notify(message)
        }
    }

    Connections {
        target: App
        function onToastRequested(text, error) { toast.show(text, error) }
        function onSessionChanged() { Qt.callLater(window.requireSignIn) }
        function onCompanyChanged() { window.backstagePage = "" }
    }

    Connections {
        target: updater
        function onUpdateAvailable() { updateDialog.open() }
        function onCheckFinished(message) { App.notify(message) }
    }

    // The update check after start; never in the unattended runs with "tab" or "action".
    Timer {
        interval: 200
        running: window.initialTab === "" && window.initialAction === ""
        repeat: false
        onTriggered: updater.checkAtStart()
    }

    // --- File and folder choosers -----------------------------------------------------------------

    // The second of two name filters means amounts in leva.
    function inLeva(dialog) {
        return !!dialog.selectedNameFilter && dialog.selectedNameFilter.index === 1
    }

    FileDialog {
        id: entriesDialog
        title: "Импорт на статии (дата; вид; номер; основание; дебит; кредит; сума; контрагент; бележка)"
        fileMode: FileDialog.OpenFile
        nameFilters: ["Excel или CSV, суми в евро (*.xlsx *.csv *.txt)", "Excel или CSV, суми в лева (*.xlsx *.csv *.txt)"]
        onAccepted: window.showInJournal(forms.importEntries(selectedFile, window.inLeva(entriesDialog)))
    }
    FileDialog {
        id: salaryDialog
        title: "Файл за изплащане на заплати (SEPA)"
        fileMode: FileDialog.SaveFile
        defaultSuffix: "xml"
        nameFilters: ["SEPA pain.001 (*.xml)"]
        onAccepted: actions.exportSalaryFile(selectedFile)
    }
    FileDialog {
        id: attachDialog
        property string target: "inbox"
        title: "Прикачване на файлове"
        fileMode: FileDialog.OpenFiles
        onAccepted: forms.attachFiles(selectedFiles, target)
    }
    FileDialog {
        id: versionDialog
        property int attachmentId: 0
        title: "Нова версия на файла"
        fileMode: FileDialog.OpenFile
        onAccepted: forms.attachVersion(selectedFile, attachmentId)
    }
    FileDialog {
        id: dataDialog
        property string kind: "partners"
        title: kind === "sealed" ? "Шифрован архив на „Orvexa“"
             : kind === "exchange" ? "Файл за обмен на данни (JSON)"
             : kind === "items" ? "Стоки и услуги (таблица)" : "Контрагенти (таблица)"
        fileMode: FileDialog.OpenFile
        nameFilters: [kind === "sealed" ? "Шифрован архив (*.orx-enc)"
                      : kind === "exchange" ? "JSON (*.json)" : "Excel или CSV (*.xlsx *.csv *.txt)"]
        onAccepted: {
            if (kind === "sealed")
                formDialog.start("decbackup:" + selectedFile.toString())
            else
                forms.importData(kind, selectedFile)
        }
    }
    FileDialog {
        id: chartDialog
        title: "Сметкоплан (сметка; наименование; вид; аналитичност)"
        fileMode: FileDialog.OpenFile
        nameFilters: ["Excel или CSV (*.xlsx *.csv *.txt)"]
        onAccepted: forms.importChart(selectedFile)
    }
    FileDialog {
        id: logoDialog
        title: "Лого на фирмата (PNG или JPEG, до 512 KB)"
        fileMode: FileDialog.OpenFile
        nameFilters: ["Изображения (*.png *.jpg *.jpeg)"]
        onAccepted: forms.importLogo(selectedFile)
    }
    FileDialog {
        id: legalDialog
        title: "Пакет със законови параметри"
        fileMode: FileDialog.OpenFile
        nameFilters: ["Пакет на Orvexa (*.json)", "Всички файлове (*)"]
        onAccepted: {
            const result = forms.previewLegalPackage(selectedFile)
            if (!result.ok) {
                App.notifyError(result.error)
            } else if (result.pending === 0) {
                App.notify(result.text + " Няма какво да се прилага.")
            } else {
                confirm.ask(result.title, result.text, "Приложи", () => forms.applyLegalPackage(legalDialog.selectedFile))
            }
        }
    }
    FileDialog {
        id: backupDialog
        title: "Копие на данните на фирмата"
        fileMode: FileDialog.SaveFile
        defaultSuffix: "orx"
        nameFilters: ["Файл на фирма Orvexa (*.orx)"]
        onAccepted: forms.backupTo(selectedFile)
    }
    FileDialog {
        id: importDialog
        title: "Начални салда (сметка; контрагент; дебит; кредит)"
        fileMode: FileDialog.OpenFile
        nameFilters: ["Excel или CSV, суми в евро (*.xlsx *.csv *.txt)", "Excel или CSV, суми в лева (*.xlsx *.csv *.txt)"]
        onAccepted: forms.importOpeningBalances(selectedFile, window.inLeva(importDialog))
    }
    FileDialog {
        id: exportDialog
        property string format: "xlsx"
        title: "Запис на справката"
        fileMode: FileDialog.SaveFile
        defaultSuffix: format
        nameFilters: [format === "csv" ? "CSV, разделител ; (*.csv)"
                      : format === "pdf" ? "PDF (*.pdf)"
                      : format === "json" ? "JSON (*.json)" : "Работна книга на Excel (*.xlsx)"]
        onAccepted: table.exportTo(selectedFile, format)
    }
    FileDialog {
        id: ublDialog
        title: "Електронна фактура (UBL, Peppol BIS Billing 3.0)"
        fileMode: FileDialog.SaveFile
        defaultSuffix: "xml"
        nameFilters: ["Електронна фактура (*.xml)"]
        onAccepted: actions.exportUbl(window.sel.selectedId, selectedFile)
    }
    FileDialog {
        id: ublImportDialog
        title: "Импорт на електронна фактура (UBL)"
        fileMode: FileDialog.OpenFile
        nameFilters: ["Електронни фактури (*.xml)", "Всички файлове (*)"]
        onAccepted: window.showInJournal(actions.importUbl(selectedFile))
    }
    FileDialog {
        id: camtDialog
        title: "Импорт на банково извлечение (camt.053, MT940 или CSV)"
        fileMode: FileDialog.OpenFile
        nameFilters: ["Банкови извлечения (*.xml *.sta *.mt940 *.940 *.txt *.csv)", "Всички файлове (*)"]
        onAccepted: window.showInJournal(actions.importCamt(selectedFile))
    }
    FolderDialog {
        id: napDialog
        title: "Папка за файловете за НАП"
        onAccepted: actions.exportNapFiles(selectedFolder)
    }
    FolderDialog {
        id: declDialog
        property string what: ""
        title: what.startsWith("cert") ? "Папка за служебните бележки"
             : what === "sealed" ? "Папка за шифрования архив"
             : what.startsWith("subject") ? "Папка за файла с личните данни"
             : what.startsWith("gfo") || what.startsWith("nsi") ? "Папка за отчетите"
             : what.startsWith("exchange") || what.startsWith("bi") || what.startsWith("templates") ? "Папка за файловете"
             : "Папка за файла за НАП"
        onAccepted: {
            if (what === "sealed")
                formDialog.start("encbackup:" + selectedFolder.toString())
            else
                actions.exportDeclaration(what, selectedFolder)
        }
    }
    FileDialog {
        id: labelsDialog
        title: "Запис на етикетите на активите"
        fileMode: FileDialog.SaveFile
        defaultSuffix: "pdf"
        nameFilters: ["PDF (*.pdf)"]
        onAccepted: actions.assetLabels(selectedFile)
    }
    FileDialog {
        id: sepaDialog
        title: "Запис на SEPA файл за банката"
        fileMode: FileDialog.SaveFile
        defaultSuffix: "xml"
        nameFilters: ["SEPA pain.001 (*.xml)"]
        onAccepted: actions.exportSepa(selectedFile)
    }

    // Above the dialogs and their scrim, so that an error of a dialog's button is seen.
    Toast {
        id: toast
        objectName: "toast"
        parent: Overlay.overlay
        z: 1000
    }
}
