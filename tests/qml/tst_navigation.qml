import QtQuick
import QtTest
import Tuvel

Item {
    id: scene

    Component {
        id: mainComponent
        Main {}
    }

    TableModel {
        id: probe
    }

    TestCase {
        name: "Navigation"
        when: windowShown

        function viewName(key) {
            const colon = key.indexOf(":")
            return colon < 0 ? key : key.substring(0, colon)
        }

        // Every record of the ribbons, the menus and the common entries, with its tab.
        function commands() {
            const all = []
            for (const tab in Navigation.ribbons)
                for (const group of Navigation.ribbons[tab])
                    for (const button of group.buttons)
                        all.push({ tab: tab, record: button })
            for (const tab in Navigation.more)
                for (const entry of Navigation.more[tab])
                    all.push({ tab: tab, record: entry })
            for (const entry of Navigation.common)
                all.push({ tab: "", record: entry })
            return all
        }

        function test_tabsAndViews() {
            compare(Navigation.tabs.length, 13)
            compare(Navigation.tabs[0].label, "Файл")
            compare(Navigation.tabs[12].label, "Помощ")
            let count = 0
            for (const tab of Navigation.tabs) {
                if (tab.key === "file") {
                    verify(Navigation.defaultViews.file === undefined)
                    verify(Navigation.ribbons.file === undefined)
                    continue
                }
                const views = Navigation.views[tab.key]
                verify(views[Navigation.defaultViews[tab.key]], tab.key)
                for (const key in views) {
                    ++count
                    // A view built after the plan was drawn has no stage.
                    verify(views[key].stage === undefined || views[key].stage >= 2, tab.key + "." + key)
                }
            }
            compare(count, 122)
            compare(Navigation.views.sales.inv.title, "Издадени фактури")
            compare(Navigation.views.buy.inv.title, "Фактури от доставчици")
            compare(Navigation.views.nom.p.title, "Контрагенти")
            compare(Navigation.views.vat.p.title, "Дневник за покупките")
        }

        function test_commandsNameKnownTargets() {
            const main = createTemporaryObject(mainComponent, scene, { initialTab: "help" })
            let actions = 0
            for (const c of commands()) {
                const r = c.record
                verify(r.label, JSON.stringify(r))
                const kinds = ["view", "go", "action"].filter(k => !!r[k])
                verify(kinds.length <= 1, r.label)
                if (r.view) {
                    // A view of the same tab: an entry, or the second book that the registry builds.
                    const known = Navigation.views[c.tab][r.view] !== undefined
                    verify(known || c.tab + "." + r.view === "fs.bk", c.tab + "." + r.view)
                } else if (r.go) {
                    verify(Navigation.views[r.go[0]][r.go[1]], r.go.join("."))
                } else if (r.action) {
                    ++actions
                    const parsed = main.parseAction(r.action, "")
                    verify(parsed.rule !== "", "the main window does not route " + r.action)
                    if (parsed.rule === "form:")
                        verify(parsed.arg !== "", r.action)
                } else {
                    // Only "От скан" has no command: its click shows the notice of a later version.
                    compare(r.label, "От скан")
                }
            }
            compare(actions, 100)     // 65 ribbon buttons, 32 menu entries and the 3 common ones
        }

        function test_everyViewIsBuiltOrHasItsPlaceholder() {
            const missing = []
            for (const tab in Navigation.views) {
                for (const key in Navigation.views[tab]) {
                    if (tab === "ops")
                        continue       // the journal, outside the table model
                    probe.view = tab + "." + key
                    if (!probe.available)
                        missing.push(tab + "." + key)
                    // Without a table the placeholder shows the entry's heading and stage.
                    verify(Navigation.views[tab][key].title !== "")
                }
            }
            console.info("views shown by their placeholder:", missing.length)
        }

        function test_stageMessage_data() {
            return [
                { tag: "no stage", label: "От скан", stage: undefined, text: "„От скан“ е предвидено за следваща версия." },
                { tag: "stage 0", label: "От скан", stage: 0, text: "„От скан“ е предвидено за следваща версия." },
                { tag: "stage", label: "Оферти", stage: 19, text: "„Оферти“ се добавя в етап 19 от плана." },
                { tag: "large stage, no grouping", label: "X", stage: 1234, text: "„X“ се добавя в етап 1234 от плана." },
                { tag: "empty label", label: "", stage: 0, text: "„“ е предвидено за следваща версия." }
            ]
        }
        function test_stageMessage(data) {
            compare(Navigation.stageMessage(data.label, data.stage), data.text)
        }
    }
}
