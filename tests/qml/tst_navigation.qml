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

        // Every tab has a key and a label of its own; every tab but the backstage has its views, each with a
        // title, and a default view among them.
        function test_tabsAndViews() {
            verify(Navigation.tabs.length > 0)
            const keys = []
            for (const tab of Navigation.tabs) {
                verify(tab.key && tab.label, JSON.stringify(tab))
                verify(keys.indexOf(tab.key) < 0, "two tabs named " + tab.key)
                keys.push(tab.key)
                if (tab.key === "file") {
                    verify(Navigation.defaultViews.file === undefined)
                    verify(Navigation.ribbons.file === undefined)
                    continue
                }
                const views = Navigation.views[tab.key]
                verify(views, tab.key)
                verify(views[Navigation.defaultViews[tab.key]], tab.key)
                for (const key in views)
                    verify(typeof views[key].title === "string" && views[key].title !== "", tab.key + "." + key)
            }
            for (const tab in Navigation.views)
                verify(keys.indexOf(tab) >= 0, "views of no tab: " + tab)
        }

        function test_commandsNameKnownTargets() {
            const main = createTemporaryObject(mainComponent, scene, { initialTab: "help" })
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
                    verify(Navigation.views[r.go[0]][viewName(r.go[1])], r.go.join("."))
                } else if (r.action) {
                    const parsed = main.parseAction(r.action, "")
                    verify(parsed.rule !== "", "the main window does not route " + r.action)
                    if (parsed.rule === "form:")
                        verify(parsed.arg !== "", r.action)
                } else {
                    fail("„" + r.label + "“ has no command")
                }
            }
        }

        // Every view of every tab, every page of the backstage and every view a command opens is built by the
        // registry: none shows the card of a key no view answers.
        function test_everyViewIsBuilt() {
            const keys = []
            for (const tab in Navigation.views)
                for (const key in Navigation.views[tab])
                    if (tab !== "ops")       // the journal, outside the table model
                        keys.push(tab + "." + key)
            for (const page of Navigation.backstage)
                if (page.key !== "new" && page.key !== "exit")
                    keys.push("file." + page.key)
            for (const c of commands()) {
                if (c.record.view && c.tab !== "ops")
                    keys.push(c.tab + "." + c.record.view)
                else if (c.record.go && c.record.go[0] !== "ops")
                    keys.push(c.record.go[0] + "." + c.record.go[1])
            }
            const unbuilt = []
            for (const key of keys) {
                probe.view = key
                // A heavy view comes from its worker thread.
                tryCompare(probe, "busy", false, 20000)
                if (!probe.available && unbuilt.indexOf(key) < 0)
                    unbuilt.push(key)
            }
            compare(unbuilt, [])
        }

    }
}
