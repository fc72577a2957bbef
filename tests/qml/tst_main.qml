import QtQuick
import QtQuick.Controls
import QtTest
import Tuvel
import TuvelTest

Item {
    id: scene

    Component {
        id: mainComponent
        Main {}
    }

    // A table of two domains, whose handlers each test fills in.
    Component {
        id: tableComponent
        CommandTable {
            property var ran: []
            CommandSet {
                objectName: "domain"
            }
            CommandSet {
                objectName: "other"
            }
        }
    }

    TestCase {
        id: testCase
        name: "Main"
        when: windowShown

        property var main: null

        function init() {
            main = createTemporaryObject(mainComponent, testCase)
            verify(main)
            // The journal shown at start is made once the window has shown its first frame.
            tryVerify(() => main.firstFrameShown)
            wait(0)
        }

        // The argument table of the router: which rule takes a key and what it hands on.
        function test_parseAction_data() {
            return [
                { tag: "new:cashIn before new:", key: "new:cashIn", rule: "new:cashIn", arg: "" },
                { tag: "new:expense", key: "new:expense", rule: "new:expense", arg: "" },
                { tag: "new:advance", key: "new:advance", rule: "new:advance", arg: "" },
                { tag: "new: kind", key: "new:cash", rule: "new:", arg: "cash" },
                { tag: "form key with colons", key: "form:asset:new", rule: "form:", arg: "asset:new" },
                { tag: "trade:new:", key: "trade:new:quote", rule: "trade:new:", arg: "quote" },
                { tag: "trade:edit: reads an integer", key: "trade:edit:12", rule: "trade:edit:", arg: 12 },
                { tag: "trade:pdf: leading digits", key: "trade:pdf:7x", rule: "trade:pdf:", arg: 7 },
                { tag: "attach: target", key: "attach:document:12", rule: "attach:", arg: "document:12" },
                { tag: "attach:inbox", key: "attach:inbox", rule: "attach:", arg: "inbox" },
                { tag: "attachVersion: is not attach:", key: "attachVersion:7", rule: "attachVersion:", arg: 7 },
                { tag: "openAttachment:", key: "openAttachment:3", rule: "openAttachment:", arg: 3 },
                { tag: "declFile: what", key: "declFile:d1:2026-10", rule: "declFile:", arg: "d1:2026-10" },
                { tag: "declFile:sealed", key: "declFile:sealed", rule: "declFile:", arg: "sealed" },
                { tag: "importFile: kind", key: "importFile:sealed", rule: "importFile:", arg: "sealed" },
                { tag: "runTask:", key: "runTask:statements", rule: "runTask:", arg: "statements" },
                { tag: "run: dispatcher key", key: "run:assets:accrue", rule: "run:", arg: "assets:accrue" },
                { tag: "range:custom", key: "range:custom", rule: "range:", arg: "custom" },
                { tag: "export: format", key: "export:csv", rule: "export:", arg: "csv" },
                { tag: "columns", key: "columns", rule: "columns", arg: "" },
                { tag: "newWindow", key: "newWindow", rule: "newWindow", arg: "" },
                { tag: "help", key: "help", rule: "help", arg: "" },
                { tag: "vies: id between first and second colon", key: "vies", row: "partner:15:x", rule: "vies", arg: 15 },
                { tag: "ledgerSelected: account", key: "ledgerSelected", row: "account:503", rule: "ledgerSelected", arg: "503" },
                { tag: "ledgerSelected: stops at the next colon", key: "ledgerSelected", row: "account:503:2",
                  rule: "ledgerSelected", arg: "503" },
                { tag: "plain verb", key: "storno", rule: "storno", arg: "" },
                { tag: "verb with a suffix is unknown", key: "posting", rule: "", arg: "" },
                { tag: "prefix without colon is unknown", key: "new", rule: "", arg: "" },
                { tag: "empty key", key: "", rule: "", arg: "" }
            ]
        }
        function test_parseAction(data) {
            const parsed = main.parseAction(data.key, data.row || "")
            compare(parsed.rule, data.rule)
            compare(parsed.arg, data.arg)
        }

        // Every action key of the ribbons, the menus and the common entries has its handler, and no
        // handler of the program's table is hidden by an earlier one.
        function test_commandTableTakesEveryCommand() {
            const commands = main.commandTable()
            compare(commands.conflicts, [])
            const keys = []
            for (const tab in Navigation.ribbons)
                for (const group of Navigation.ribbons[tab])
                    for (const button of group.buttons)
                        keys.push(button.action)
            for (const tab in Navigation.more)
                keys.push(...Navigation.more[tab].map(entry => entry.action))
            keys.push(...Navigation.common.map(entry => entry.action))
            const missing = keys.filter(k => k && !commands.parse(k, "").handler)
            compare(missing, [])
            // Every handler of every set runs something: none is a stand-in of a command to come.
            for (const set of commands.setList()) {
                verify(set.main === main, set.objectName)
                verify(!set.pending, set.objectName)
                for (const handler of set.handlers)
                    verify(typeof handler.run === "function", set.objectName + " " + handler.key)
            }
        }

        // The command table is made after the first frame; an action run before then makes it at once.
        function test_commandBeforeFirstFrame() {
            const early = createTemporaryObject(mainComponent, testCase)
            verify(!early.firstFrameShown)
            compare(early.parseAction("new:cash", "").rule, "new:")
            const commands = findChild(early, "commands")
            verify(commands)
            for (const set of commands.setList())
                verify(set.main === early, set.objectName)
        }

        // The command table and the status counts wait until the view the window starts on is drawn: the journal
        // in a frame after the first.
        function test_startDrawn() {
            const early = createTemporaryObject(mainComponent, testCase)
            let journalThen = null
            early.startDrawnChanged.connect(() => journalThen = findChild(early, "journalList"))
            tryVerify(() => early.startDrawn)
            verify(journalThen !== null)
            tryVerify(() => findChild(early, "commands") !== null)
        }

        // The dialogs of the command sets open over the main window.
        function test_commandDialogsBelongToTheWindow() {
            let dialogs = 0
            for (const set of main.commandTable().setList()) {
                for (let i = 0; i < set.objects.length; ++i) {
                    if (set.objects[i].parentWindow !== undefined) {
                        ++dialogs
                        verify(set.objects[i].parentWindow === main, set.objectName)
                    }
                }
            }
            verify(dialogs > 0)
        }

        function test_tableRefusesHiddenHandlers_data() {
            const run = () => {}
            return [
                { tag: "verb twice", domain: [{ key: "post", run: run }, { key: "post", run: run }],
                  conflicts: 1 },
                { tag: "prefixes apart",
                  domain: [{ key: "new:", tier: "prefix", run: run }, { key: "trade:new:", tier: "prefix", run: run }],
                  conflicts: 0 },
                { tag: "early prefix hides a single key",
                  domain: [{ key: "help", tier: "single", run: run }, { key: "he", tier: "prefix", run: run }],
                  conflicts: 1 },
                { tag: "early prefix hides a later prefix",
                  domain: [{ key: "run:x:", tier: "laterPrefix", run: run }, { key: "run:", tier: "prefix", run: run }],
                  conflicts: 1 },
                { tag: "prefix hides a verb",
                  domain: [{ key: "runAll", run: run }, { key: "run", tier: "laterPrefix", run: run }], conflicts: 1 },
                { tag: "a preset before its prefix",
                  domain: [{ key: "new:", tier: "prefix", run: run }, { key: "new:x", tier: "preset", run: run }],
                  conflicts: 0 },
                { tag: "unknown tier", domain: [{ key: "post", tier: "late", run: run }], conflicts: 1 },
                { tag: "a prefix hiding a verb of its own set", domain: [{ key: "a:", tier: "prefix", run: run },
                                                                       { key: "a:b", run: run }], conflicts: 1 },
                { tag: "one key in two domains", domain: [{ key: "post", run: run }],
                  other: [{ key: "post", tier: "single", run: run }], conflicts: 1 },
                { tag: "one prefix in two domains", domain: [{ key: "pay:", tier: "laterPrefix", run: run }],
                  other: [{ key: "pay:", tier: "prefix", run: run }], conflicts: 1 },
                { tag: "a single key and a later prefix of one key",
                  domain: [{ key: "pay:", tier: "laterPrefix", run: run }], other: [{ key: "pay:", tier: "single", run: run }],
                  conflicts: 1 },
                { tag: "two domains apart", domain: [{ key: "pay:", tier: "laterPrefix", run: run }],
                  other: [{ key: "pay", run: run }], conflicts: 0 }
            ]
        }
        function test_tableRefusesHiddenHandlers(data) {
            const table = createTemporaryObject(tableComponent, testCase)
            table.sets[0].handlers = data.domain
            table.sets[1].handlers = data.other || []
            compare(table.conflicts.length, data.conflicts, JSON.stringify(table.conflicts))
        }

        // A key goes to the first handler that takes it, with the argument its rule names.
        function test_tableRunsTheHandlerOfAKey() {
            const table = createTemporaryObject(tableComponent, testCase)
            table.sets[0].handlers = [
                { key: "send", run: () => table.ran.push("send") },
                { key: "pdf:", tier: "prefix", arg: "int", run: n => table.ran.push("pdf " + n) },
                { key: "vies", arg: "rowInt", run: id => table.ran.push("vies " + id) }
            ]
            table.sets[1].handlers = [{ key: "pdf:trade", tier: "preset", run: () => table.ran.push("trade pdf") }]
            compare(table.conflicts, [])
            verify(table.run("send", ""))
            verify(table.run("pdf:trade", ""))
            verify(table.run("pdf:3", ""))
            verify(table.run("vies", "partner:15:x"))
            verify(!table.run("sepa", ""))
            verify(!table.run("", ""))
            compare(table.ran, ["send", "trade pdf", "pdf 3", "vies 15"])
        }

        function test_startState() {
            compare(main.currentTab, "ops")
            compare(main.mainTable.view, "")
            compare(main.inBackstage, false)
            verify(findChild(main.contentItem, "journalView").visible)
            verify(findChild(main.contentItem, "statusBar").showTAccount)
            // The journal's menu never holds the common entries.
            compare(findChild(main.contentItem, "ribbon").more.length, Navigation.more.ops.length)
        }

        // A view opened by its bare key shows without the parameter it had last; a tab shows what it showed last.
        function test_bareKeyOpensTheBareView_data() {
            return [
                { tag: "saved report", tab: "rep", param: "q:3", bare: "q" },
                { tag: "project card", tab: "nom", param: "prj:1", bare: "prj" },
                { tag: "segments", tab: "rep", param: "seg:partner", bare: "seg" },
                { tag: "incoming files", tab: "rep", param: "att:inbox", bare: "att" },
                { tag: "ledger", tab: "rep", param: "gl:503", bare: "gl" }
            ]
        }

        function test_bareKeyOpensTheBareView(data) {
            main.selectTab(data.tab, data.param)
            compare(main.mainTable.view, data.tab + "." + data.param)
            main.selectTab("vat")
            main.selectTab(data.tab)
            compare(main.mainTable.view, data.tab + "." + data.param)
            main.selectTab(data.tab, data.bare)
            compare(main.subViews[data.tab], data.bare)
            compare(main.mainTable.view, data.tab + "." + data.bare)
            compare(main.currentSubView, data.bare)
            compare(findChild(main.contentItem, "ribbon").activeView, data.bare)
            // The same through the ribbon button and the header button's link.
            main.selectTab(data.tab, data.param)
            main.runRibbonButton({ label: "", view: data.bare })
            compare(main.mainTable.view, data.tab + "." + data.bare)
            main.selectTab(data.tab, data.param)
            main.navigate(data.tab + "." + data.bare)
            compare(main.mainTable.view, data.tab + "." + data.bare)
            main.selectTab(data.tab, data.bare + ":")
            compare(main.subViews[data.tab], data.bare)
            compare(main.subViews.buy, "inv")
        }

        function test_startOnABackstagePage() {
            const started = createTemporaryObject(mainComponent, testCase, { initialTab: "file.per" })
            compare(started.backstagePage, "per")
            compare(started.currentTab, "ops")
            // Its table, or its placeholder titled with the page, fills the page area.
            const backstage = findChild(started.contentItem, "backstage")
            const page = findChild(backstage, backstage.table.available ? "pageTable" : "pagePlaceholder")
            verify(page.visible)
            tryVerify(() => page.width > 0 && page.height > 0, 1000, "the page fills its area")
            if (!backstage.table.available)
                compare(page.title, "Периоди")
        }

        function test_backstage() {
            main.selectTab("vat")
            main.selectTab("file")
            compare(main.backstagePage, "new")
            compare(main.currentTab, "vat")
            main.navigate("file.audit")
            compare(main.backstagePage, "audit")
            const backstage = findChild(main.contentItem, "backstage")
            compare(backstage.table.view, "file.audit")
            verify(backstage.visible)
            backstage.exitRequested()
            compare(main.backstagePage, "")
            compare(main.currentTab, "vat")
            compare(backstage.table.view, "")
            // The notices of the status bar open their page; the drafts the journal.
            const status = findChild(main.contentItem, "statusBar")
            status.noticesClicked()
            compare(main.backstagePage, "nt")
            status.draftsClicked()
            compare(main.currentTab, "ops")
            compare(main.backstagePage, "")
            main.navigate("rep.gl:503")
            compare(main.mainTable.view, "rep.gl:503")
        }

        function test_search() {
            main.selectTab("vat")
            const titleBar = findChild(main.contentItem, "titleBar")
            titleBar.searchText = "411"
            compare(main.currentTab, "ops")
            main.selectTab("sales")
            titleBar.searchText = "412"
            compare(main.currentTab, "sales")
            compare(main.mainTable.filter, "412")
            main.selectTab("vat")
            compare(main.mainTable.filter, "")
            titleBar.searchText = ""
            compare(main.currentTab, "vat")
            // The journal's offer of another period puts its search into the search field.
            main.selectTab("ops")
            tryVerify(() => findChild(main.contentItem, "journalView") !== null)
            findChild(main.contentItem, "journalView").searchRequested("наем 1.2026")
            compare(titleBar.searchText, "наем 1.2026")
            compare(main.journal.filter, "наем 1.2026")
            titleBar.searchText = ""
            compare(main.journal.filter, "")
        }

        function test_menuAndCommands() {
            main.selectTab("help", "l")
            const ribbon = findChild(main.contentItem, "ribbon")
            compare(main.mainTable.available, true)
            compare(ribbon.more.length, 3)
            compare(ribbon.more[2].action, "help")
            main.runAction("help")
            compare(main.currentTab, "help")
            compare(main.subViews.help, "g:help")

            main.selectTab("rep")
            compare(main.conditions.rangeMonth, true)
            compare(main.labels["range:custom"], "Друг период")
            main.runAction("range:ytd")
            compare(main.mainTable.rangeMode, "ytd")
            compare(main.conditions.rangeYtd, true)
            // The days a view offers (a search found in another period) are taken without the range dialog.
            main.runAction("range:custom:01.02.2026:28.02.2026")
            compare(main.mainTable.rangeMode, "custom")
            compare(main.labels["range:custom"], "01.02\u201328.02.2026")
            main.runAction("range:month")
            compare(main.mainTable.rangeMode, "month")
            main.runAction("analytic")
            compare(main.conditions.analytic, true)
            main.runAction("bgn")
            compare(main.mainTable.bgn, true)
            main.runAction("bgn")
            compare(main.conditions.bgn, false)
        }

        function test_commandsReachTheirTargets() {
            const toast = findChild(main, "toast")
            // "От скан" opens the incoming files, where scanned invoices wait to be attached.
            let scan = null
            for (const group of Navigation.ribbons.buy)
                scan = scan || group.buttons.find(b => b.label === "От скан")
            main.runRibbonButton(scan)
            compare(main.currentTab, "rep")
            compare(main.currentSubView, "att")
            compare(main.subViews.rep, "att:inbox")
            verify(main.mainTable.available)
            // The SEPA file with nothing waiting for the bank: an error, and no chooser.
            main.runAction("sepa")
            compare(toast.text, "Няма наредени плащания. Използвайте „Нареди“ в Покупки › Задължения.")
            verify(toast.error)
            App.notify("Готово.")
            verify(!toast.notice && !toast.error)
            // A check for updates by hand: a failure shows as an error, the answer of one that worked as done.
            Updater.checkFinished("Няма връзка със сървъра за обновления.", false)
            compare(toast.text, "Няма връзка със сървъра за обновления.")
            verify(toast.error)
            Updater.checkFinished("Използвате най-новата версия (1.0.1).", true)
            verify(!toast.notice && !toast.error)
            main.runRibbonButton({ label: "Оборотна ведомост", go: ["rep", "tb"] })
            compare(main.currentTab, "rep")
            compare(main.currentSubView, "tb")
            // A key no view answers shows the plain card.
            main.selectTab("rep", "nosuchview")
            const placeholder = findChild(main.contentItem, "placeholder")
            tryVerify(() => placeholder && placeholder.visible)
            compare(findChild(placeholder, "placeholderMessage").text, "Няма такъв изглед.")
        }

        // Esc closes a file dialog opened over the window, as it closes every other window; with none open it
        // leaves the backstage.
        function test_escapeClosesTheFileDialog() {
            main.requestActivate()
            tryVerify(() => main.active)
            const overlay = main.contentItem.Overlay.overlay
            main.runAction("importFile:partners")
            tryVerify(() => main.popupOpen)
            verify(overlay.visible)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !main.popupOpen)
            main.selectTab("file", "per")
            verify(main.inBackstage)
            keyClick(Qt.Key_Escape)
            verify(!main.inBackstage)
        }

        // The folder commands reach their domains' actions: the refusal of a kind no service writes, the VAT files'
        // own error, and the personal-data export's own answer for a person the company does not hold.
        function test_folderExports() {
            const toast = findChild(main, "toast")
            const declarations = findChild(main, "declarationActions")
            const vat = findChild(main, "vatActions")
            verify(declarations)
            verify(vat)
            compare(declarations.exportDeclaration("Exchange:2026", "file:///nowhere/Папка с данни"), false)
            compare(toast.text, "Непознат вид файл.")
            verify(toast.error)
            // The VAT files cannot go into a folder that does not exist.
            compare(vat.exportNapFiles("file:///nowhere/Папка с данни"), false)
            verify(toast.error)
            compare(declarations.exportDeclaration("subject:employee-4711", "file:///nowhere/Папка с данни"), false)
            compare(toast.text, "Няма такова лице.")
        }

        // The dialogs are made the first time they are used, and the window knows when one is open.
        function test_dialogsMadeOnFirstUse() {
            compare(findChild(main, "preview"), null)
            compare(findChild(main, "newDialog"), null)
            verify(!main.anyDialogOpen)
            let answered = false
            main.confirm.ask("Въпрос", "Текст", "Да", () => answered = true)
            tryCompare(main.confirm, "opened", true)
            verify(main.anyDialogOpen)
            main.confirm.confirm()
            verify(answered)
            tryCompare(main.confirm, "opened", false)
            verify(!main.anyDialogOpen)
        }

        // A restore that would leave attached files without content asks first, with the controller's question;
        // agreeing hands the backup and the consent back to it (a call that Qt would refuse fails here).
        function test_restoreAsksBeforeFilesGoWithoutContent() {
            App.restoreConsentNeeded("/nowhere/company-20260101-120000.orx", "Без съдържание ще останат: фактура.pdf.")
            tryCompare(main.confirm, "opened", true)
            compare(main.confirm.title, "Прикачени файлове без съдържание")
            compare(main.confirm.text, "Без съдържание ще останат: фактура.pdf.")
            compare(main.confirm.okText, "Възстанови без тях")
            main.confirm.confirm()
            tryCompare(main.confirm, "opened", false)
            verify(!App.restoring)
        }

        function test_viewWindows() {
            main.selectTab("help", "l")
            const first = main.openViewWindow(main.mainTable.view)
            const second = main.openViewWindow(main.mainTable.view)
            verify(first !== second)
            compare(first.viewKey, "help.l")
            // A link followed in one window leaves the other and the main window as they were.
            first.table.navigateRequested("help.k")
            compare(first.viewKey, "help.k")
            compare(second.viewKey, "help.l")
            compare(main.mainTable.view, "help.l")
            // Its interface actions run in the main window.
            first.actionRequested("help")
            compare(main.subViews.help, "g:help")
            first.close()
            second.close()
        }

        // The script engine's collector run over garbage enough to be thorough.
        function collectGarbage() {
            for (let i = 0; i < 3; ++i) {
                let junk = []
                for (let j = 0; j < 50000; ++j)
                    junk.push({ n: j })
                junk = null
                gc()
                wait(20)
            }
        }

        // A view's own window, opened from the menu, is held by the main window alone: the script engine's
        // collector and F1 in the main window leave it open.
        function test_viewWindowOutlivesTheCollector() {
            main.selectTab("sales")
            tryVerify(() => main.mainTable.available)
            const before = TestBooks.windowTitles()
            main.runAction("newWindow")
            let opened = []
            tryVerify(() => (opened = TestBooks.windowTitles().filter(t => before.indexOf(t) < 0)).length === 1)
            collectGarbage()
            main.requestActivate()
            tryVerify(() => main.active)
            keyClick(Qt.Key_F1)
            compare(main.currentTab, "help")
            collectGarbage()
            verify(TestBooks.windowTitles().indexOf(opened[0]) >= 0, "the window is gone")
            compare(main.viewWindows.length, 1)
            main.viewWindows[0].close()
            tryVerify(() => main.viewWindows.length === 0)
        }

        function test_eachTabShowsOneView() {
            for (const tab of Navigation.tabs) {
                if (tab.key === "file")
                    continue
                main.selectTab(tab.key)
                // A view not shown yet is not made yet.
                const shown = ["journalView", "dataView", "placeholder"]
                              .filter(name => {
                                  const view = findChild(main.contentItem, name)
                                  return view !== null && view.visible
                              })
                compare(shown.length, 1, tab.key)
                verify(findChild(main.contentItem, shown[0]).height > 0, tab.key)
                compare(findChild(main.contentItem, "ribbon").groups, Navigation.ribbons[tab.key])
            }
        }
    }
}
