import QtQuick
import QtQuick.Controls
import QtTest
import Tuvel
import "kithelpers.js" as Kit

Item {
    id: scene
    width: 1200
    height: 500

    // Room above the ribbon, as the window's tab row leaves.
    Ribbon {
        id: ribbon
        y: 120
        width: parent.width
    }

    SignalSpy {
        id: clicked
        target: ribbon
        signalName: "buttonClicked"
    }

    SignalSpy {
        id: buttonSpy
        signalName: "clicked"
    }

    Component {
        id: buttonComponent
        RibbonButton {}
    }

    TestCase {
        name: "Ribbon"
        when: windowShown

        readonly property var groups: [
            { label: "ИЗГЛЕД", buttons: [
                { icon: "menu_book", label: "Главна книга", view: "gl" },
                { icon: "event", label: "Месец", action: "range:month", toggle: "rangeMonth" },
                { icon: "edit_calendar", label: "Друг период", action: "range:custom", toggle: "rangeCustom" }
            ] },
            { label: "ДОКУМЕНТ", buttons: [
                { icon: "task_alt", label: "Осчетоводи", action: "post", primary: true, needs: "draft" },
                { icon: "document_scanner", label: "От скан" }
            ] }
        ]
        readonly property var entries: [
            { label: "Първо", view: "a" },
            { label: "Второ", action: "x", needs: "draft" },
            { label: "Трето", go: ["rep", "att"] }
        ]

        function init() {
            ribbon.groups = groups
            ribbon.more = []
            ribbon.conditions = ({})
            ribbon.labels = ({})
            ribbon.reasons = ({})
            ribbon.activeView = ""
            clicked.clear()
        }

        function buttons() {
            const found = []
            const walk = item => {
                for (let i = 0; i < item.children.length; ++i) {
                    const child = item.children[i]
                    if (child.hasOwnProperty("hot") && child.objectName !== "moreButton")
                        found.push(child)
                    walk(child)
                }
            }
            walk(ribbon)
            return found
        }

        function test_buttonStatesFollowTheMaps() {
            ribbon.activeView = "gl"
            ribbon.conditions = { rangeCustom: true, draft: false }
            ribbon.labels = { "range:custom": "01.03–15.03.2026", "post": "" }
            wait(0)
            const b = buttons()
            compare(b.length, 5)
            compare(b[0].active, true)                    // its view is the active view
            compare(b[1].active, false)                   // toggle off
            compare(b[2].active, true)                    // toggle on
            compare(b[2].label, "01.03–15.03.2026")       // label replaced by action key
            compare(b[3].label, "Осчетоводи")             // an empty replacement keeps the own label
            compare(b[3].disabled, true)                  // needs a condition that is off
            compare(b[3].primary, true)
            compare(b[4].disabled, false)                 // no needs: always enabled
            compare(b[4].active, false)                   // no view: never matches an empty active view

            // The toggle's new label widens it; click only once the row has moved its neighbour aside,
            // or the click falls through the disabled button onto the toggle.
            tryVerify(() => b[2].mapToItem(ribbon, b[2].width, 0).x <= b[3].mapToItem(ribbon, 0, 0).x)
            mouseClick(b[3])
            compare(clicked.count, 0)
            ribbon.conditions = { draft: true }
            wait(0)
            compare(b[3].disabled, false)
            mouseClick(b[3])
            compare(clicked.count, 1)
            compare(clicked.signalArguments[0][0].label, "Осчетоводи")
            compare(clicked.signalArguments[0][0].action, "post")

            mouseClick(b[2])
            compare(clicked.signalArguments[1][0].label, "Друг период")  // the record keeps its own label
        }

        function test_moreMenu() {
            const moreButton = findChild(ribbon, "moreButton")
            compare(moreButton.visible, false)
            ribbon.more = entries
            wait(0)
            compare(moreButton.visible, true)
            // The menu is made at its first opening.
            compare(findChild(ribbon, "moreMenu"), null)
            mouseClick(moreButton)
            const menu = findChild(ribbon, "moreMenu")
            tryCompare(menu, "visible", true)
            compare(moreButton.active, true)
            const list = findChild(ribbon, "moreList")
            compare(list.count, 3)
            compare(list.currentIndex, 0)

            // An off entry is neither run by Return nor by a click; the menu stays open.
            keyClick(Qt.Key_Down)
            compare(list.currentIndex, 1)
            keyClick(Qt.Key_Return)
            compare(clicked.count, 0)
            compare(menu.visible, true)
            list.forceLayout()
            mouseClick(list.itemAtIndex(1))
            compare(clicked.count, 0)

            // Conditions change while the menu is open.
            ribbon.conditions = { draft: true }
            keyClick(Qt.Key_Return)
            tryCompare(menu, "visible", false)
            compare(clicked.count, 1)
            compare(clicked.signalArguments[0][0].action, "x")

            // "Още" toggles the menu and emits nothing itself.
            mouseClick(moreButton)
            tryCompare(menu, "visible", true)
            mouseClick(moreButton)
            tryCompare(menu, "visible", false)
            compare(clicked.count, 1)

            // Escape closes; a click on an entry closes first, then emits.
            mouseClick(moreButton)
            tryCompare(menu, "visible", true)
            keyClick(Qt.Key_Escape)
            tryCompare(menu, "visible", false)
            mouseClick(moreButton)
            tryCompare(menu, "visible", true)
            list.forceLayout()
            mouseClick(list.itemAtIndex(2))
            tryCompare(menu, "visible", false)
            compare(clicked.count, 2)
            compare(clicked.signalArguments[1][0].go[1], "att")
        }

        // A button or entry greyed by a condition the window explains says why, as its tip; one that is on, or
        // greyed by a condition without a reason, says nothing.
        function test_offReasons() {
            const why = "Нямате право за това действие: Операции · осчетоводяване (роля Преглед)."
            ribbon.more = entries
            ribbon.reasons = { draft: why }
            wait(0)
            const post = buttons()[3]
            compare(post.disabled, true)
            compare(post.offReason, why)
            // The tip is the ribbon's one, made at the first hover and shown beside the button hovered. The pointer
            // first rests on the button's corner, wherever an earlier test left it, so the move is one Qt delivers.
            mouseMove(post, 3, 3)
            wait(0)
            mouseMove(post, post.width / 2, post.height / 2)
            // Its first making loads the controls, which takes its time on a busy machine; the pointer moves a
            // pixel at each look, so a hover the window missed is delivered again.
            let step = 0
            tryVerify(() => {
                const shown = findChild(ribbon, "offTip")
                if (shown !== null && shown.visible)
                    return true
                mouseMove(post, post.width / 2 + (++step % 2), post.height / 2)
                return false
            }, 20000)
            const tip = findChild(ribbon, "offTip")
            compare(tip.text, why)
            compare(tip.parent, post)
            // Beside the button: under it from its left edge, not over the tab row above the ribbon nor at the
            // window's edge.
            const at = tip.contentItem.mapToItem(post, 0, 0)
            verify(at.y >= post.height, "tip at " + at.y)
            verify(at.x >= 0 && at.x < post.width, "tip at " + at.x)
            mouseMove(ribbon, 1, ribbon.height - 1)
            tryVerify(() => !tip.visible)
            // A button that is on shows none.
            mouseMove(buttons()[4], 5, 5)
            wait(0)
            compare(ribbon.tipTarget, null)
            compare(tip.visible, false)
            compare(buttons()[4].offReason, "")
            ribbon.reasons = ({})
            compare(post.offReason, "")
            ribbon.reasons = { draft: why }

            mouseClick(findChild(ribbon, "moreButton"))
            const menu = findChild(ribbon, "moreMenu")
            tryCompare(menu, "visible", true)
            const list = findChild(ribbon, "moreList")
            list.forceLayout()
            compare(list.itemAtIndex(1).offReason, why)
            compare(list.itemAtIndex(0).offReason, "")
            ribbon.conditions = { draft: true }
            compare(list.itemAtIndex(1).offReason, "")
            keyClick(Qt.Key_Escape)
            tryCompare(menu, "visible", false)
        }

        function test_buttonWidth_data() {
            return [
                { tag: "short label takes the minimum", label: "PDF", check: w => w === 64 },
                { tag: "several words cap at 96", label: "Запази като шаблон", check: w => w === 96 },
                { tag: "one long word is wider than 96",
                  label: "Самоначисляванеееееееееееееееее", check: w => w > 96 }
            ]
        }
        function test_buttonWidth(data) {
            const b = createTemporaryObject(buttonComponent, scene, { icon: "info", label: data.label })
            verify(data.check(b.width), "width " + b.width)
        }

        // Every tab's groups fit the window, from 1024 px up: no button is cut at the edge, every caption and group
        // label is whole; the ribbon is compact only where the groups at full size would not fit.
        function test_tabsFit_data() {
            const rows = []
            for (const width of [1024, 1280, 1366, 1920])
                for (const key of Object.keys(Navigation.ribbons))
                    rows.push({ tag: key + " " + width, key: key, width: width })
            return rows
        }
        function test_tabsFit(data) {
            ribbon.width = data.width
            ribbon.groups = Navigation.ribbons[data.key]
            ribbon.more = Navigation.more[data.key] || []
            let area = null
            for (let k = 0; k < ribbon.children.length; ++k)
                if (ribbon.children[k].contentWidth !== undefined)
                    area = ribbon.children[k]
            waitForRendering(ribbon)
            verify(area.contentWidth <= area.width, data.key + ": " + area.contentWidth + " > " + area.width)
            compare(ribbon.compact, ribbon.fullWidth > area.width)
            // Every caption whole on its two lines.
            for (const b of buttons()) {
                const caption = findChild(b, "caption")
                verify(caption && !caption.truncated, b.label)
            }
            const labels = Kit.collect(ribbon, c => c.objectName === "groupLabel")
            compare(labels.length, ribbon.groups.length)
            for (const label of labels)
                verify(label.implicitWidth <= label.parent.width - 8, label.text)
            ribbon.width = Qt.binding(() => scene.width)
        }

        function test_otherCaptionMovesNothing_data() {
            return [{ tag: "full size", width: 1366 }, { tag: "compact", width: 1024 }]
        }

        // The operations tab's "Разгъни всички" turns into "Свий всички" and back: no button moves.
        function test_otherCaptionMovesNothing(data) {
            ribbon.width = data.width
            ribbon.groups = Navigation.ribbons.ops
            ribbon.more = Navigation.more.ops || []
            const places = () => buttons().map(b => Math.round(b.mapToItem(ribbon, 0, 0).x) + "+" + b.width)
            waitForRendering(ribbon)
            const before = places()
            for (const label of ["Свий всички", "Разгъни всички"]) {
                ribbon.labels = { "expandAll": label }
                waitForRendering(ribbon)
                compare(buttons()[0].label, label)
                compare(places(), before)
            }
            ribbon.width = Qt.binding(() => scene.width)
        }

        // At full size the groups take more room than compact; a wide window shows them at full size. A ribbon not
        // laid out yet, without a width, is not compact.
        function test_compactFollowsTheRoom() {
            ribbon.groups = Navigation.ribbons[Object.keys(Navigation.ribbons)[0]]
            ribbon.width = 0
            compare(ribbon.compact, false)
            ribbon.width = ribbon.fullWidth + 40
            waitForRendering(ribbon)
            compare(ribbon.compact, false)
            ribbon.width = ribbon.fullWidth - 40
            waitForRendering(ribbon)
            compare(ribbon.compact, true)
            ribbon.width = Qt.binding(() => scene.width)
        }

        function test_buttonDisabledAndHot() {
            const b = createTemporaryObject(buttonComponent, scene, { icon: "info", label: "Х", primary: true })
            const spy = buttonSpy
            spy.clear()
            spy.target = b
            compare(b.hot, true)
            mouseClick(b)
            compare(spy.count, 1)
            b.disabled = true
            mouseClick(b)
            compare(spy.count, 1)
        }
    }
}
