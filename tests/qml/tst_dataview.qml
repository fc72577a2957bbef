import QtQuick
import QtQuick.Controls
import QtTest
import Tuvel

Item {
    id: root
    width: 1000
    height: 600

    TableModel {
        id: rowsModel
        view: "kit.rows"
    }
    DataView {
        id: dataView
        anchors.fill: parent
        table: rowsModel
    }

    SignalSpy { id: navigated; target: rowsModel; signalName: "navigateRequested" }
    SignalSpy { id: forms; target: rowsModel; signalName: "formRequested" }
    SignalSpy { id: actions; target: rowsModel; signalName: "uiActionRequested" }
    SignalSpy { id: previews; target: dataView; signalName: "previewRequested" }
    SignalSpy { id: confirms; target: dataView; signalName: "confirmRequested" }

    Component {
        id: viewOf
        Item {
            property alias model: m
            property alias view: v
            width: 600
            height: 400
            TableModel { id: m }
            DataView { id: v; anchors.fill: parent; table: m }
        }
    }

    TestCase {
        name: "DataView"
        when: windowShown

        readonly property var list: findChild(dataView, "list")

        // Items under `item` with the object name, in tree order.
        function named(item, name) {
            let found = []
            for (let k = 0; k < item.children.length; ++k) {
                const c = item.children[k]
                if (c.objectName === name)
                    found.push(c)
                found = found.concat(named(c, name))
            }
            return found
        }
        function rowItem(i) {
            list.positionViewAtIndex(i, ListView.Contain)
            return list.itemAtIndex(i)
        }
        function slotOf(i, j) {
            return named(rowItem(i), "slot")[j]
        }
        function textOf(i, j) {
            return named(slotOf(i, j), "cellText")[0]
        }
        function buttonOf(i) {
            const loaders = named(rowItem(i), "rowButton").filter(l => l.active)
            return loaders.length ? loaders[0].item : null
        }

        function init() {
            rowsModel.view = "kit.rows"
            for (const spy of [navigated, forms, actions, previews, confirms])
                spy.clear()
            list.forceLayout()
        }

        function test_columnWidths_data() {
            const fixed = (w) => ({ title: "", width: w, flex: 0, right: false })
            const flex = (f) => ({ title: "", width: 0, flex: f, right: false })
            return [
                { tag: "shares", inner: 974, columns: [fixed(120), flex(2), flex(1), fixed(100)],
                  widths: [120, 676 * 2 / 3, 676 / 3, 100] },
                { tag: "flex below one counts as one", inner: 974, columns: [fixed(120), flex(0), flex(-3), fixed(100)],
                  widths: [120, 338, 338, 100] },
                { tag: "at least 80, fixed never shrunk", inner: 474, columns: [fixed(200), flex(1), flex(1), fixed(150)],
                  widths: [200, 80, 80, 150] },
                { tag: "width wins over flex", inner: 974, columns: [{ title: "", width: 90, flex: 3, right: false }, flex(1)],
                  widths: [90, 974 - 36 - 14 - 90] },
                { tag: "no columns", inner: 974, columns: [], widths: [] },
                // A shared column whose longest text needs more than its share gets it from the other shared
                // column and from what a fixed column with a title leaves unused; a short text keeps its share.
                { tag: "a long text takes the room it needs", inner: 700,
                  columns: [{ title: "Име", width: 0, flex: 1, right: false, longest: "Архитектурно бюро Лъч ЕООД, клон Пловдив" },
                            { title: "Бел.", width: 0, flex: 1, right: false, longest: "ок" },
                            { title: "Плащане", width: 200, flex: 0, right: false, longest: "Платена" }],
                  check: got => got[0] > 300 && got[1] === 80 && got[2] < 200 && got[0] + got[1] + got[2] === 700 - 36 - 28 },
                // A fixed column whose text is wider than it takes what the shared column does not use; its widest
                // text is not the one of most letters.
                { tag: "a fixed column widens into unused room", inner: 900,
                  columns: [{ title: "Експорт", width: 0, flex: 1, right: false, longest: "VIES декларация" },
                            { title: "Към", width: 90, flex: 1, right: false, longest: "Power BI, Excel", count: 2,
                              texts: [{ text: "Power BI, Excel", bold: false }, { text: "Други програми", bold: false }] }],
                  check: got => got[1] >= plain("Други програми") && got[1] >= plain("Power BI, Excel")
                                && got[0] + got[1] === 900 - 36 - 14 },
                // The column of the rows' buttons gives up what its widest button leaves, the last room there is.
                { tag: "a button's column gives up what its buttons leave",
                  inner: 36 + 28 + plain("Миграция и обмен на данни") + plain("Други програми") + button("Отвори"),
                  columns: [{ title: "", width: 0, flex: 1, right: false, longest: "Миграция и обмен на данни", bold: false },
                            { title: "", width: 90, flex: 1, right: false, count: 1, texts: [plainText("Други програми")] },
                            { title: "", width: 120, flex: 1, right: false, count: 1,
                              texts: [{ text: "Отвори", button: true }] }],
                  check: got => got[0] >= plain("Миграция и обмен на данни") && got[1] >= plain("Други програми")
                                && got[2] >= button("Отвори") && got[2] < 120 },
                // Too narrow for every text: the names are shown whole and so are most kinds of deal; only the
                // longest kind is cut.
                { tag: "the room hides the least text", inner: 36 + 14 + 720,
                  columns: [{ title: "Контрагент", width: 0, flex: 1, right: false, count: 5, texts: names.map(plainText) },
                            { title: "Вид сделка", width: 0, flex: 3, right: false, count: 5, texts: deals.map(plainText) }],
                  check: got => names.every(n => plain(n) <= got[0]) && deals.slice(1).every(d => plain(d) <= got[1])
                                && plain(deals[0]) > got[1] && Math.abs(got[0] + got[1] - 720) < 0.01 },
                // A table wider than the card: its leading names, which stay in view, are not cut at the readable
                // width of a shared column but shown whole, as far as the room of the columns in view holds them.
                { tag: "a scrolling table's names whole", inner: 1000, columns: [statementNames(rowName)].concat(amounts),
                  check: got => got[0] === plain(rowName) && got[0] > dataView.readableShared },
                { tag: "a scrolling table's names within the room in view", inner: 1000,
                  columns: [statementNames(rowName + ", " + rowName)].concat(amounts),
                  check: got => got[0] === Math.floor(1000 * dataView.frozenShare - 18 - 14) },
            ]
        }
        readonly property string rowName: "Увеличения от преоценки на активите"
        readonly property var amounts: [...Array(13).keys()].map(i => ({ title: (i + 1) + ". Записан капитал", width: 86,
                                                                          flex: 1, right: true }))
        function statementNames(text) {
            return { title: "Показатели", width: 0, flex: 1, right: false, count: 1, texts: [plainText(text)] }
        }
        readonly property var names: ["Архитектурно бюро Лъч ЕООД", "Мебелна къща Родопи ООД", "Bürotechnik Schmidt GmbH",
                                      "Електра Снабдяване ЕАД", "Офис Плюс ЕООД"]
        readonly property var deals: ["Вътреобщностно придобиване · Протокол по чл. 117 · продажби к. 13 и 15, покупки к. 10 и 11",
                                      "Покупка с право на пълен данъчен кредит · Покупки к. 10 и 11",
                                      "Облагаема доставка, 20 % · Продажби к. 11 и 12",
                                      "Облагаема доставка, 20 % · Продажби к. 11 и 12",
                                      "Покупка с право на пълен данъчен кредит · Покупки к. 10 и 11"]
        function plainText(text) {
            return { text: text, bold: false, mono: false }
        }
        function plain(text) {
            return dataView.measure(plainText(text), text)
        }
        function button(text) {
            return dataView.measure({ button: true }, text)
        }

        function test_columnWidths(data) {
            const got = dataView.columnWidths(data.columns, data.inner)
            if (data.check) {
                verify(data.check(got), JSON.stringify(got))
                return
            }
            compare(got.length, data.widths.length)
            for (let i = 0; i < got.length; ++i)
                fuzzyCompare(got[i], data.widths[i], 0.001)
        }

        function test_spanWidth_data() {
            const c = (text, style) => ({ text: text, style: style || "" })
            return [
                { tag: "runs over an empty cell", cells: [c("03.03.2026"), c("Бета АД"), c(""), c("1,00", "right")], i: 1,
                  action: "", columns: [1, 2] },
                { tag: "and past the cells of a row without a button", cells: [c("03.03.2026"), c("Липсва IBAN на: Иван")],
                  i: 1, action: "", columns: [1, 2, 3] },
                { tag: "not over a button", cells: [c("03.03.2026"), c("Липсва IBAN на: Иван")], i: 1, action: "Изтрий",
                  columns: [1] },
                { tag: "a right-aligned text keeps its column", cells: [c("03.03.2026"), c("1,00", "right")], i: 1,
                  action: "", columns: [1] }
            ]
        }

        function test_spanWidth(data) {
            const widths = data.columns.map(j => dataView.columnWidth(j))
            const expected = widths.reduce((sum, w) => sum + w, 0) + dataView.gap * (widths.length - 1)
            fuzzyCompare(dataView.spanWidth(data.cells, data.i, data.action), expected, 0.001)
        }

        function test_layoutFollowsTheModel() {
            compare(dataView.innerWidth, 974)
            compare(dataView.widths.length, 4)
            fuzzyCompare(dataView.widths[1], 450.667, 0.001)
            const titles = named(findChild(dataView, "header"), "").filter(t => t.text !== undefined && t.elide !== undefined)
            compare(titles.map(t => t.text), ["ДАТА", "ИМЕ", "БЕЛЕЖКА", "СУМА"])
            compare(titles[3].horizontalAlignment, Text.AlignRight)
            compare(titles[0].width, 120)
            compare(list.count, 9)
            compare(list.Accessible.name, "Партньори")
            // Every row has one slot per column, whatever its number of cells.
            compare(named(rowItem(1), "slot").length, 4)
            compare(textOf(0, 1).text, "411")
            compare(rowItem(0).Accessible.name, "01.03.2026, 411, 120,00")
            // Delegates exist only for the rows in sight.
            verify(named(list.contentItem, "rowArea").length <= list.count)
        }

        function test_titleBandButtonsAndChips() {
            const band = findChild(dataView, "titleRow")
            const texts = named(band, "").filter(t => t.text !== undefined)
            verify(texts.some(t => t.text === "Партньори"))
            verify(texts.some(t => t.text === "март 2026"))
            const buttons = named(band, "").filter(b => b.variant !== undefined)
            compare(buttons.map(b => b.text), ["Нов", "Износ"])
            compare(buttons.map(b => b.variant), ["primary", "secondary"])
            compare(buttons[0].height, 30)
            const chips = texts.filter(t => t.text === "3 записа" || t.text === "2 чернови")
            compare(chips.length, 2)
            compare(chips[0].color, Theme.primary)
            compare(chips[1].color, Theme.warning)
            compare(chips[1].parent.color, Theme.warningBg)
            // The last chip ends 18 px inside the card.
            const end = chips[1].parent.mapToItem(band, chips[1].parent.width, 0).x
            compare(end, band.width - 18)
            mouseClick(buttons[0])
            compare(actions.count, 1)
            compare(actions.signalArguments[0][0], "new")
        }

        // In a narrow card the subtitle has no room beside the title: it goes whole on a line of its own under the
        // title and the buttons, and the band grows to hold it; where there is room it stands beside the title.
        function test_subtitleMakesRoomForItself() {
            const item = createTemporaryObject(viewOf, root, { width: 420 })
            item.model.view = "kit.rows"
            const band = findChild(item.view, "titleRow")
            const subtitle = named(band, "").filter(t => t.text === "март 2026")[0]
            const title = named(band, "").filter(t => t.text === "Партньори")[0]
            tryVerify(() => band.stacked)
            verify(subtitle.visible && !subtitle.truncated)
            const buttons = named(band, "").filter(b => b.variant !== undefined)
            const firstButton = buttons[0].mapToItem(band, 0, 0).x
            verify(title.x + title.width <= firstButton - 12)
            verify(subtitle.y >= buttons[0].mapToItem(band, 0, buttons[0].height).y)
            verify(band.height >= subtitle.y + subtitle.height)
            compare(subtitle.ToolTip.text, "март 2026")
            item.width = 1000
            tryVerify(() => !band.stacked)
            compare(band.height, 50)
            verify(subtitle.visible && !subtitle.truncated)
            verify(subtitle.x >= title.x + title.width)
            compare(subtitle.text, "март 2026")
        }

        // The card runs on under the status bar below the view, the list does not: its last row is seen whole.
        function test_listEndsInsideTheView() {
            compare(list.mapToItem(dataView, 0, list.height).y, dataView.height)
        }

        function test_cellColour_data() {
            return [
                { tag: "danger before warn", style: "danger warn", kind: "row", colour: Theme.danger },
                { tag: "warn", style: "warn", kind: "row", colour: Theme.warning },
                { tag: "ok", style: "right ok", kind: "row", colour: Theme.ok },
                { tag: "green", style: "green", kind: "row", colour: Theme.primary },
                { tag: "section before muted", style: "muted", kind: "section", colour: Theme.primary },
                { tag: "danger in a section", style: "danger", kind: "section", colour: Theme.danger },
                { tag: "muted", style: "muted", kind: "row", colour: Theme.textSecondary },
                { tag: "no colour word", style: "right mono", kind: "total", colour: Theme.text },
            ]
        }
        function test_cellColour(data) {
            compare(dataView.cellColor(data.style, data.kind), data.colour)
        }

        function test_cellLooks() {
            // "danger warn" keeps the normal weight, "warn" alone is DemiBold.
            compare(textOf(2, 1).color, Theme.danger)
            compare(textOf(2, 1).font.weight, Font.Normal)
            compare(textOf(2, 2).font.weight, Font.DemiBold)
            // "right mono"
            compare(textOf(0, 3).horizontalAlignment, Text.AlignRight)
            compare(textOf(0, 3).font.family, Theme.fontMono)
            compare(textOf(0, 3).font.pointSize, Theme.pt(12.5))
            compare(textOf(0, 1).font.family, Theme.fontUi)
            compare(textOf(0, 1).font.pointSize, Theme.pt(14))
            // A section row: muted turns green and DemiBold, danger stays.
            compare(textOf(6, 1).color, Theme.primary)
            compare(textOf(6, 1).font.weight, Font.DemiBold)
            compare(textOf(6, 2).color, Theme.danger)
            compare(rowItem(6).color, Theme.chipBg)
            // A total row: Bold everywhere, its top line, bars capped at the column and at least 2 px.
            const total = rowItem(7)
            compare(total.color, Theme.surfaceAlt)
            verify(findChild(total, "totalLine").visible)
            verify(!findChild(rowItem(6), "totalLine").visible)
            for (let j = 0; j < 4; ++j)
                compare(textOf(7, j).font.weight, Font.Bold)
            const full = findChild(slotOf(7, 2), "bar")
            verify(full.visible)
            compare(full.width, slotOf(7, 2).width)
            compare(full.color, Theme.primary)
            compare(full.opacity, 0.18)
            compare(textOf(7, 2).horizontalAlignment, Text.AlignRight)
            compare(findChild(slotOf(7, 3), "bar").width, 2)
            verify(!findChild(slotOf(7, 1), "bar").visible)
            // "bar:" without digits draws no bar.
            verify(!findChild(slotOf(8, 1), "bar").visible)
            compare(textOf(8, 1).color, Theme.ok)
        }

        function test_rowButtons() {
            // Three cells of four columns: the button in the fourth, right-aligned.
            const pay = buttonOf(2)
            verify(pay)
            compare(pay.text, "Плати")
            compare(pay.variant, "soft")
            compare(pay.height, 26)
            compare(named(rowItem(2), "rowButton").findIndex(l => l.active), 3)
            // As many cells as columns: no button.
            compare(buttonOf(4), null)
            // The button runs the row's key and does not select the row.
            mouseClick(pay)
            compare(actions.signalArguments.map(a => a[0]), ["pay"])
            compare(rowItem(2).selected, false)
            // A question with a title is left to the host.
            mouseClick(buttonOf(3))
            compare(confirms.count, 1)
            compare(confirms.signalArguments[0][0], 3)
            compare(confirms.signalArguments[0][1].title, "Изтриване")
            compare(confirms.signalArguments[0][1].ok, "Изтрий")
            compare(actions.count, 1)
            // A question without a title asks nothing.
            mouseClick(buttonOf(5))
            compare(actions.signalArguments.map(a => a[0]), ["pay", "untitled"])
            compare(confirms.count, 1)
        }

        function test_clicks() {
            // A link without a document opens it and selects nothing.
            mouseClick(rowItem(1), 300, 17)
            compare(navigated.signalArguments.map(a => a[0]), ["rep.clients"])
            // A row with a key is selected: background and mark.
            mouseClick(rowItem(2), 300, 17)
            compare(rowsModel.selectedKey, "partner:9")
            tryCompare(rowItem(2), "selected", true)
            compare(rowItem(2).color, Theme.selection)
            verify(findChild(rowItem(2), "selectionMark").visible)
            // A document row with a link is selected, its link not followed.
            mouseClick(rowItem(0), 300, 17)
            compare(navigated.count, 1)
            compare(rowsModel.selectedKey, "partner:7")
            tryCompare(rowItem(2), "selected", false)
            // A row with nothing to it is still selected, without hand or hover.
            compare(findChild(rowItem(6), "rowArea").cursorShape, Qt.ArrowCursor)
            compare(findChild(rowItem(0), "rowArea").cursorShape, Qt.PointingHandCursor)
        }

        function test_doubleClicks() {
            mouseDoubleClickSequence(rowItem(0), 300, 17)
            compare(previews.signalArguments.map(a => a[0]), [7])
            compare(forms.count, 0)
            mouseDoubleClickSequence(rowItem(2), 300, 17)
            compare(forms.signalArguments.map(a => a[0]), ["partner:9"])
            mouseDoubleClickSequence(rowItem(6), 300, 17)
            compare(forms.count, 1)
            compare(previews.count, 1)
        }

        function test_hover() {
            mouseMove(rowItem(8), 300, 17)
            mouseMove(rowItem(0), 300, 17)
            tryCompare(rowItem(0), "color", Theme.surfaceSoft)
            // Not clickable: no hover colour.
            mouseMove(rowItem(5), 300, 17)
            tryCompare(rowItem(5), "color", Theme.surface)
        }

        function test_emptyState_data() {
            return [
                { tag: "with text", view: "kit.empty:Няма записи за месеца.", text: true },
                { tag: "icon only", view: "kit.empty", text: false },
            ]
        }
        function test_emptyState(data) {
            const holder = createTemporaryObject(viewOf, root)
            holder.model.view = data.view
            const empty = findChild(holder.view, "emptyState")
            verify(empty.visible)
            compare(empty.children[0].name, "inbox")
            compare(empty.children[0].size, 34)
            compare(empty.children[1].visible, data.text)
            if (data.text)
                compare(empty.children[1].text, "Няма записи за месеца.")
            // The column titles stay.
            compare(findChild(holder.view, "header").visible, true)
            verify(!findChild(dataView, "emptyState").visible)
        }

        // Columns that need more room than the card has keep the width their texts need, and the table scrolls
        // sideways under its name and code, with the titles; columns that fit stay as they were.
        function test_wideTableScrollsSideways_data() {
            return [
                { tag: "too wide", view: "kit.wide:12", scrolls: true },
                { tag: "fits", view: "kit.wide:3", scrolls: false },
            ]
        }
        function test_wideTableScrollsSideways(data) {
            const holder = createTemporaryObject(viewOf, root, { width: 900 })
            holder.model.view = data.view
            const v = holder.view
            const wide = findChild(v, "list")
            wide.forceLayout()
            const bar = findChild(v, "sideBar")
            compare(wide.contentWidth > wide.width, data.scrolls)
            compare(bar.visible, data.scrolls)
            compare(v.frozen, data.scrolls ? 2 : 0)
            const titles = named(findChild(v, "header"), "").filter(t => t.text !== undefined && t.elide !== undefined)
            compare(titles.length, v.widths.length)
            const row = wide.itemAtIndex(1)
            const slots = named(row, "slot")
            compare(slots.length, v.widths.length)
            for (const line of [row, findChild(v, "header")])
                named(line, "").filter(r => r.spacing !== undefined).forEach(r => waitForItemPolished(r))
            // Every cell and title shows whole, the name too: none is drawn narrower than its text.
            for (let j = 0; j < slots.length; ++j) {
                const text = named(slots[j], "cellText")[0]
                verify(!text.truncated || j === 0, j + ": " + text.text)
                verify(slots[j].width >= Math.min(text.implicitWidth, v.readableShared), j)
                verify(!titles[j].truncated, titles[j].text)
            }
            if (!data.scrolls) {
                fuzzyCompare(v.contentWidth, v.innerWidth, 1)
                return
            }
            // Scrolled to its end: the amounts and their titles move together, the name and code stay.
            const before = slots.map(s => s.mapToItem(v, 0, 0).x)
            wide.contentX = wide.contentWidth - wide.width
            const last = slots.length - 1
            compare(slots[0].mapToItem(v, 0, 0).x, before[0])
            compare(slots[1].mapToItem(v, 0, 0).x, before[1])
            fuzzyCompare(slots[last].mapToItem(v, 0, 0).x, before[last] - wide.contentX, 0.5)
            for (let j = 0; j < slots.length; ++j)
                fuzzyCompare(titles[j].mapToItem(v, 0, 0).x, slots[j].mapToItem(v, 0, 0).x, 0.5)
            // The last column ends at the right padding, in sight.
            fuzzyCompare(slots[last].mapToItem(wide, slots[last].width, 0).x, wide.width - v.padding, 0.5)
            // A wider card that holds every column takes the scroll away.
            holder.width = 2400
            compare(v.overflow, false)
            compare(wide.contentX, 0)
        }

        function test_manyRowsAreVirtual() {
            const holder = createTemporaryObject(viewOf, root)
            holder.model.view = "kit.many:100000"
            const big = findChild(holder.view, "list")
            compare(big.count, 100000)
            big.positionViewAtEnd()
            big.forceLayout()
            verify(named(big.contentItem, "rowArea").length < 40)
            const last = big.itemAtIndex(99999)
            verify(last)
            compare(named(last, "cellText")[1].text, "ред 100000")
        }
    }
}
