pragma ComponentBehavior: Bound

import QtQuick
import Tuvel

// A view table as a card: title band with buttons and chips, column titles and a virtualised list of styled rows.
Item {
    id: view

    required property TableModel table

    readonly property real innerWidth: card.width - 2
    readonly property real padding: 18
    readonly property real gap: 14
    // The model works its columns out anew at each read.
    readonly property var columns: table.columns
    readonly property var widths: columnWidths(columns, innerWidth)
    // A shared column is not drawn narrower than this, nor than its longest text where that is shorter.
    readonly property real readableShared: 240
    // The share of the width the columns that stay in view may take while a wide table scrolls sideways.
    readonly property real frozenShare: 0.45
    // Wider than the card, the table scrolls sideways under its leading columns of text.
    readonly property real contentWidth: tableWidth(widths)
    readonly property bool overflow: contentWidth > innerWidth + 0.5
    readonly property int frozen: overflow ? frozenCount(columns, widths, innerWidth) : 0
    readonly property real frozenEdge: padding + widths.slice(0, frozen).reduce((sum, w) => sum + w + gap, 0)
    // The columns by their place, in view and scrolling; as numbers that change with the columns, not their widths,
    // so that a resize keeps the cells.
    readonly property int columnCount: widths.length
    readonly property var frozenColumns: [...Array(frozen).keys()]
    readonly property var scrolledColumns: [...Array(columnCount).keys()].slice(frozen)

    // The cut cell under the pointer, whose whole text the tip shows; null when there is none.
    property Text tipCell: null

    signal previewRequested(int docId)
    signal confirmRequested(int row, var confirm)

    // The shared columns split the room left by the fixed ones by their shares. Where a share is too narrow for
    // the column's longest text, a fixed column first gives up what its own texts and title do not use; then the
    // columns whose text needs more than their share get what it needs and the others split the rest by their
    // shares; where the room is too narrow for them all, it goes where it hides the least text (leastHidden). A
    // text is cut only where there is no room. A fixed column of fixed-width texts (dates, codes) widens to its
    // longest one, by a quarter of its width at most. Last, a fixed column whose longest text or title is cut takes
    // what the shared columns, then the other fixed ones, do not use. The column of the rows' buttons counts its
    // widest button as its text.
    function columnWidths(columns, inner) {
        const measures = columns.map(c => measureColumn(c))
        return readableWidths(columns, measures, widenFixed(columns, measures, sharedWidths(columns, measures, inner)), inner)
    }

    // No column is left narrower than it reads: a fixed column shows its longest text and its title whole, a shared
    // one its longest text up to a readable width. Where that is not so and the room holds every column so, the
    // columns above it give up their excess in proportion; where the room does not hold them, each column keeps
    // just that width and the table scrolls sideways.
    function readableWidths(columns, measures, result, inner) {
        const titled = i => String(columns[i].title) !== "" || measures[i].widths.length > 0
        const least = columns.map((c, i) => c.width > 0 ? (titled(i) ? Math.max(48, measures[i].longest, measures[i].title)
                                                                      : result[i])
                                                        : Math.max(80, Math.min(measures[i].longest, readableShared)))
        if (result.every((w, i) => w >= least[i] - 0.5))
            return result
        const room = inner - 2 * padding - gap * Math.max(0, columns.length - 1)
        const needed = least.reduce((sum, w) => sum + w, 0)
        if (needed > room) {
            // Wider than the card: the leading column of names, which stays in view while the rest scrolls
            // sideways, shows its longest text as far as the room in view holds it beside the columns of text
            // that stay with it (a code).
            if (columns.length > 1 && columns[0].width <= 0 && !columns[0].right) {
                let beside = 0
                for (let j = 1; j < columns.length - 1 && !columns[j].right; ++j)
                    beside += least[j] + gap
                const frozenRoom = Math.floor(inner * frozenShare - padding - gap - beside)
                least[0] = Math.max(least[0], Math.min(measures[0].longest, frozenRoom))
            }
            return least
        }
        const excess = result.map((w, i) => Math.max(0, w - least[i]))
        const spare = excess.reduce((sum, w) => sum + w, 0)
        const kept = spare > 0 ? Math.min(1, (room - needed) / spare) : 0
        return least.map((w, i) => w + kept * excess[i])
    }

    // The columns as wide as the table is drawn, from the left padding to the right one.
    function tableWidth(widths) {
        return 2 * padding + widths.reduce((sum, w) => sum + w, 0) + gap * Math.max(0, widths.length - 1)
    }

    // The columns that stay in view while a wide table scrolls sideways: the leading ones of text (names, codes)
    // before the first of figures, while they take less than half the width.
    function frozenCount(columns, widths, inner) {
        let count = 0
        let used = padding
        while (count < columns.length - 1 && !columns[count].right && used + widths[count] + gap <= inner * frozenShare) {
            used += widths[count] + gap
            ++count
        }
        return count
    }

    // A text as its cell shows it: in the fixed-width font, or plain where it says so; a row button's label as the
    // button is wide.
    function measure(look, text) {
        if (look.button)
            return Math.ceil(buttonMetrics.advanceWidth(String(text || ""))) + 24 + 2
        const font = look.mono ? monoMetrics : look.bold === false ? plainMetrics : metrics
        return Math.ceil(font.advanceWidth(String(text || ""))) + 4
    }

    // What the column's texts need: the widths of its longest texts, widest first (the model gives a dozen and the
    // number of texts; the others are taken as wide as the narrowest given), and of its title.
    function measureColumn(column) {
        const texts = column.texts !== undefined ? column.texts
                    : column.longest ? [{ text: column.longest, mono: column.mono, bold: column.bold }] : []
        const widths = texts.map(t => measure(t, t.text)).sort((a, b) => b - a)
        return {
            longest: widths.length > 0 ? widths[0] : measure(column, ""),
            widths: widths,
            count: Math.max(widths.length, column.count !== undefined ? column.count : widths.length),
            title: Math.ceil(headerMetrics.advanceWidth(String(column.title).toUpperCase())) + 2
        }
    }

    // Too little room for every longest text. The room goes a step at a time to the column with the most texts
    // still cut, so that as little text as may be is hidden; then a column a little short of showing one more text
    // whole takes that from the others, where none of their texts is cut for it.
    function leastHidden(flexible, measures, free) {
        const result = {}
        let room = free
        for (const i of flexible) {
            result[i] = 80
            room -= 80
        }
        // The texts that a width cuts (the texts past the dozen given are as wide as the narrowest given), the
        // width that shows the next one whole, and the widest text it shows whole.
        const cutAt = (i, width) => {
            const m = measures[i]
            const wider = m.widths.filter(w => w > width).length
            return wider === m.widths.length ? m.count : wider
        }
        const nextAt = (i, width) => Math.min(...measures[i].widths.filter(w => w > width))
        const wholeAt = (i, width) => Math.max(80, ...measures[i].widths.filter(w => w <= width))
        while (room > 0.5) {
            let best = -1
            for (const i of flexible) {
                const cut = cutAt(i, result[i])
                if (cut === 0)
                    continue
                const bestCut = best < 0 ? 0 : cutAt(best, result[best])
                if (best < 0 || cut > bestCut
                        || (cut === bestCut && nextAt(i, result[i]) - result[i] < nextAt(best, result[best]) - result[best]))
                    best = i
            }
            if (best < 0)
                break
            const step = Math.min(nextAt(best, result[best]) - result[best], room)
            result[best] += step
            room -= step
        }
        for (let moved = true; moved;) {
            moved = false
            const wanting = flexible.filter(i => cutAt(i, result[i]) > 0)
                                  .sort((a, b) => (nextAt(a, result[a]) - result[a]) - (nextAt(b, result[b]) - result[b]))
            for (const i of wanting) {
                const gap = nextAt(i, result[i]) - result[i]
                const givers = flexible.filter(j => j !== i && result[j] > wholeAt(j, result[j]))
                const spare = givers.reduce((sum, j) => sum + result[j] - wholeAt(j, result[j]), 0)
                if (spare < gap)
                    continue
                for (const j of givers)
                    result[j] -= gap * (result[j] - wholeAt(j, result[j])) / spare
                result[i] += gap
                moved = true
                break
            }
        }
        return result
    }

    function widenFixed(columns, measures, result) {
        const titled = i => String(columns[i].title) !== "" || measures[i].widths.length > 0
        const wanted = i => Math.max(measures[i].longest, measures[i].title)
        const lacking = []
        let lack = 0
        for (let i = 0; i < columns.length; ++i) {
            if (columns[i].width > 0 && titled(i) && wanted(i) > result[i] + 0.5) {
                lacking.push({ i: i, by: wanted(i) - result[i] })
                lack += wanted(i) - result[i]
            }
        }
        if (lack === 0)
            return result
        // Unused room: of the shared columns above their text's need, then of the fixed ones with a title.
        for (const shared of [true, false]) {
            const givers = []
            let spare = 0
            for (let i = 0; i < columns.length; ++i) {
                if ((columns[i].width <= 0) !== shared || (!shared && (!titled(i) || lacking.some(l => l.i === i))))
                    continue
                const free = result[i] - Math.max(shared ? 80 : 48, wanted(i))
                if (free > 0.5) {
                    givers.push({ i: i, free: free })
                    spare += free
                }
            }
            const taken = Math.min(spare, lack)
            if (taken <= 0)
                continue
            for (const g of givers)
                result[g.i] -= taken * g.free / spare
            for (const l of lacking) {
                const got = taken * l.by / lack
                result[l.i] += got
                l.by -= got
            }
            lack -= taken
            if (lack < 0.5)
                break
        }
        return result
    }

    function sharedWidths(columns, measures, inner) {
        const measured = i => measures[i].longest
        const share = i => Math.max(1, columns[i].flex)
        const result = columns.map((c, i) => c.width > 0 ? (c.mono ? Math.min(Math.max(c.width, measured(i)), Math.round(c.width * 1.25))
                                                                   : c.width)
                                                         : 80)
        let fixed = 0
        const flexible = []
        for (let i = 0; i < columns.length; ++i) {
            if (columns[i].width > 0)
                fixed += result[i]
            else
                flexible.push(i)
        }
        let free = Math.max(0, inner - 2 * padding - gap * Math.max(0, columns.length - 1) - fixed)
        const shares = flexible.reduce((sum, i) => sum + share(i), 0)
        const needs = {}
        let needed = 0
        let cut = false
        for (const i of flexible) {
            needs[i] = Math.max(80, measured(i))
            needed += needs[i]
            result[i] = Math.max(80, free * share(i) / Math.max(1, shares))
            cut = cut || needs[i] > result[i]
        }
        if (!cut)
            return result
        if (needed > free) {
            // What the fixed columns with a title do not use of their width.
            const slack = []
            let spare = 0
            for (let i = 0; i < columns.length; ++i) {
                const c = columns[i]
                if (c.width <= 0 || (String(c.title) === "" && measures[i].widths.length === 0))
                    continue
                const own = Math.max(48, measured(i), measures[i].title)
                if (own < c.width) {
                    slack.push({ i: i, spare: c.width - own })
                    spare += c.width - own
                }
            }
            const taken = Math.min(spare, needed - free)
            for (const s of slack)
                result[s.i] = columns[s.i].width - taken * s.spare / spare
            free += taken
        }
        // Where all needs fit, the needy columns get their need and the others split the rest.
        if (needed > free) {
            const widths = leastHidden(flexible, measures, free)
            for (const i of flexible)
                result[i] = widths[i]
            return result
        }
        let left = free
        let open = flexible.slice()
        for (;;) {
            const openShares = open.reduce((sum, i) => sum + share(i), 0)
            const settled = open.filter(i => needs[i] > left * share(i) / Math.max(1, openShares))
            if (settled.length === 0) {
                for (const i of open)
                    result[i] = Math.max(80, left * share(i) / Math.max(1, openShares))
                return result
            }
            for (const i of settled) {
                result[i] = needs[i]
                left -= needs[i]
            }
            open = open.filter(i => settled.indexOf(i) < 0)
            if (open.length === 0)
                return result
        }
    }

    // Measures the longest texts of the columns, as their cells show them.
    FontMetrics {
        id: metrics
        font.family: Theme.fontUi
        font.pointSize: Theme.pt(14)
        font.weight: Font.DemiBold
    }
    FontMetrics {
        id: plainMetrics
        font.family: Theme.fontUi
        font.pointSize: Theme.pt(14)
    }
    // The labels of the rows' buttons.
    FontMetrics {
        id: buttonMetrics
        font.family: Theme.fontUi
        font.pointSize: Theme.pt(13)
        font.weight: Font.DemiBold
    }
    // The column titles, as the header shows them.
    FontMetrics {
        id: headerMetrics
        font.family: Theme.fontUi
        font.pointSize: Theme.pt(11.5)
        font.weight: Font.DemiBold
        font.letterSpacing: 0.45
    }
    FontMetrics {
        id: monoMetrics
        font.family: Theme.fontMono
        font.pointSize: Theme.pt(12.5)
        font.weight: Font.DemiBold
    }

    function cellColor(style, kind) {
        if (style.indexOf("danger") >= 0)
            return Theme.danger
        if (style.indexOf("warn") >= 0)
            return Theme.warning
        if (style.indexOf("ok") >= 0)
            return Theme.ok
        if (style.indexOf("green") >= 0 || kind === "section")
            return Theme.primary
        if (style.indexOf("muted") >= 0)
            return Theme.textSecondary
        return Theme.text
    }

    // The colour words other than "danger" and "muted" make a cell DemiBold; "danger" overrides them (a cell
    // styled "danger warn" is red at the normal weight).
    function cellWeight(style, kind) {
        if (kind === "total")
            return Font.Bold
        if (kind === "section" || style.indexOf("bold") >= 0)
            return Font.DemiBold
        if (style.indexOf("danger") < 0 && /green|ok|warn/.test(style))
            return Font.DemiBold
        return Font.Normal
    }

    // The share of the column that the cell's bar covers, or -1 for no bar.
    function barShare(style) {
        const m = /bar:(\d+)/.exec(style)
        return m ? Math.min(100, parseInt(m[1], 10)) : -1
    }

    function columnWidth(i) {
        return i < widths.length ? widths[i] : 0
    }

    // The width a cell's text may take: its column's, and, for a left-aligned text, that of the empty cells after
    // it too (the model leaves such a text out of its column's longest), and of the columns past the row's cells
    // where the row has no button.
    function spanWidth(cells, i, action) {
        let width = columnWidth(i)
        const style = String(cells[i].style)
        if (String(cells[i].text) === "" || style.indexOf("right") >= 0 || style.indexOf("bar:") >= 0)
            return width
        const empty = j => j < cells.length ? String(cells[j].text) === "" : !action
        // A text of a column that stays in view runs over no column that scrolls.
        const end = i < frozen ? frozen : widths.length
        for (let j = i + 1; j < end && empty(j); ++j)
            width += gap + columnWidth(j)
        return width
    }

    Rectangle {
        id: card
        objectName: "card"
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 12
        anchors.bottomMargin: -10
        radius: 8
        color: Theme.surface
        border.width: 1
        border.color: Theme.border
        clip: true

        TitleBand {
            id: titleRow
            objectName: "titleRow"
            x: 1
            y: 1
            width: view.innerWidth
            padding: view.padding
            title: view.table.title
            subtitle: view.table.subtitle

            Repeater {
                model: view.table.buttons
                ActionButton {
                    required property var modelData
                    // The band is the parent while the button lives; a button being removed has none.
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    height: 30
                    text: modelData.label
                    variant: modelData.primary ? "primary" : "secondary"
                    onClicked: view.table.runKey(modelData.key)
                }
            }
            Repeater {
                model: view.table.chips
                Rectangle {
                    id: chip
                    required property var modelData
                    width: chipText.implicitWidth + 20
                    height: chipText.implicitHeight + 6
                    radius: height / 2
                    color: modelData.warn ? Theme.warningBg : Theme.chipBg

                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        text: chip.modelData.text
                        color: chip.modelData.warn ? Theme.warning : Theme.primary
                        font.family: Theme.fontUi
                        font.pointSize: Theme.pt(12.5)
                        font.weight: Font.DemiBold
                    }
                }
            }
        }

        Rectangle {
            id: header
            objectName: "header"
            x: 1
            anchors.top: titleRow.bottom
            width: view.innerWidth
            height: 36
            color: Theme.surfaceAlt
            clip: view.overflow

            // The titles of the columns that stay in view, over those that scroll under them.
            Rectangle {
                z: 1
                width: view.frozen > 0 ? view.frozenEdge : 0
                height: parent.height
                color: header.color
                visible: view.frozen > 0

                Row {
                    x: view.padding
                    height: parent.height
                    spacing: view.gap

                    Repeater {
                        model: view.frozenColumns
                        delegate: columnTitle
                    }
                }
                Rectangle {
                    x: parent.width - view.gap / 2
                    width: 1
                    height: parent.height
                    color: Theme.border
                    visible: list.contentX > 0
                }
            }
            Item {
                x: view.frozenEdge - list.contentX
                width: Math.max(0, view.contentWidth - view.frozenEdge)
                height: parent.height

                // The software renderer repaints where a moved text was, by its bounds, which leave out the
                // titles' letter spacing: a band that moves with them has it repaint the whole header.
                Rectangle {
                    anchors.fill: parent
                    color: header.color
                    visible: view.overflow
                }
                Row {
                    height: parent.height
                    spacing: view.gap

                    Repeater {
                        model: view.scrolledColumns
                        delegate: columnTitle
                    }
                }
            }
            Component {
                id: columnTitle
                Text {
                    required property int modelData
                    // The columns change before the Repeaters' models follow them: a title of a place the new
                    // columns do not have shows nothing until its Repeater drops it.
                    readonly property var column: modelData < view.columns.length ? view.columns[modelData]
                                                                                  : ({ title: "", right: false })
                    width: view.columnWidth(modelData)
                    height: header.height
                    verticalAlignment: Text.AlignVCenter
                    horizontalAlignment: column.right ? Text.AlignRight : Text.AlignLeft
                    text: String(column.title).toUpperCase()
                    elide: Text.ElideRight
                    color: Theme.textSecondary
                    font.family: Theme.fontUi
                    font.pointSize: Theme.pt(11.5)
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.45
                }
            }

            Rectangle {
                anchors.bottom: parent.bottom
                z: 2
                width: parent.width
                height: 1
                color: Theme.border
            }
        }

        ListView {
            id: list
            // The unseen highlight jumps to the current row instead of gliding, so an idle window draws nothing.
            highlightMoveDuration: 0
            highlightResizeDuration: 0
            objectName: "list"
            x: 1
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            // The card runs on under the status bar; the list ends above it, so the last row is seen whole.
            anchors.bottomMargin: -card.anchors.bottomMargin
            width: view.innerWidth
            clip: true
            model: view.table
            boundsBehavior: Flickable.StopAtBounds
            reuseItems: true
            // Rows are made as they come into view, none ahead of it: a row still being made beyond the view when
            // the model is reset for another table makes the view warn that it cancels an index out of range.
            cacheBuffer: 0
            Accessible.role: Accessible.Table
            Accessible.name: view.table.title
            // A table wider than the card scrolls sideways too.
            contentWidth: view.overflow ? view.contentWidth : width
            flickableDirection: view.overflow ? Flickable.HorizontalAndVerticalFlick : Flickable.VerticalFlick
            onContentWidthChanged: contentX = Math.max(0, Math.min(contentX, contentWidth - width))
            // The last row scrolls up clear of the bar along the bottom.
            bottomMargin: view.overflow ? 10 : 0

            ViewScrollBar {
                flickable: list
            }
            ViewScrollBar {
                objectName: "sideBar"
                flickable: list
                horizontal: true
                alwaysOn: true
            }

            delegate: Rectangle {
                id: row

                required property int index
                required property var cells
                required property string kind
                required property int docId
                required property string action
                required property bool selected
                required property string link
                required property var confirm
                required property string rowKey

                readonly property bool clickable: docId > 0 || link !== "" || rowKey !== ""

                width: Math.max(ListView.view.width, view.contentWidth)
                height: 34
                color: kind === "total" ? Theme.surfaceAlt
                     : kind === "section" ? Theme.chipBg
                     : selected ? Theme.selection
                     : rowArea.containsMouse && clickable ? Theme.surfaceSoft
                     : Theme.surface

                Accessible.role: Accessible.Row
                Accessible.name: cells.map(c => c.text).filter(t => t !== "").join(", ")

                Rectangle {
                    objectName: "selectionMark"
                    x: list.contentX
                    z: 2
                    width: 3
                    height: parent.height
                    color: Theme.primary
                    visible: row.selected
                }
                Rectangle {
                    objectName: "totalLine"
                    z: 2
                    width: parent.width
                    height: 1
                    color: Theme.inputBorder
                    visible: row.kind === "total"
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    z: 2
                    width: parent.width
                    height: 1
                    color: Theme.rowLine
                }

                MouseArea {
                    id: rowArea
                    objectName: "rowArea"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: row.clickable ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: {
                        if (row.docId === 0 && row.link !== "")
                            view.table.open(row.index)
                        else
                            view.table.select(row.index)
                    }
                    onDoubleClicked: {
                        if (row.docId > 0)
                            view.previewRequested(row.docId)
                        else if (row.rowKey !== "")
                            view.table.runKey("form:" + row.rowKey)
                    }
                }

                // The cells of the columns that stay in view, over those that scroll under them.
                Rectangle {
                    x: list.contentX
                    z: 1
                    width: view.frozen > 0 ? view.frozenEdge : 0
                    height: parent.height
                    color: row.color
                    visible: view.frozen > 0

                    Row {
                        x: view.padding
                        height: parent.height
                        spacing: view.gap

                        Repeater {
                            model: view.frozenColumns
                            delegate: cell
                        }
                    }
                    Rectangle {
                        x: parent.width - view.gap / 2
                        width: 1
                        height: parent.height
                        color: Theme.border
                        visible: list.contentX > 0
                    }
                }
                Row {
                    x: view.frozenEdge
                    height: parent.height
                    spacing: view.gap

                    Repeater {
                        model: view.scrolledColumns
                        delegate: cell
                    }
                }

                Component {
                    id: cell

                    Item {
                        id: slot
                        objectName: "slot"

                        required property int modelData
                        readonly property int column: modelData
                        readonly property bool hasCell: column < row.cells.length
                        readonly property string style: hasCell ? String(row.cells[column].style) : ""
                        readonly property color tint: view.cellColor(style, row.kind)
                        readonly property int share: hasCell ? view.barShare(style) : -1

                        width: view.columnWidth(column)
                        height: 34

                        Rectangle {
                            objectName: "bar"
                            visible: slot.share >= 0
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.max(2, slot.width * slot.share / 100)
                            height: 18
                            radius: 4
                            color: slot.tint
                            opacity: 0.18
                        }
                        Text {
                            id: cellText
                            objectName: "cellText"
                            visible: slot.hasCell
                            // A heading row of one cell runs over the whole row.
                            width: row.kind === "section" && row.cells.length === 1 ? view.innerWidth - 2 * view.padding
                                 : slot.hasCell ? view.spanWidth(row.cells, slot.column, row.action) : parent.width
                            height: parent.height
                            verticalAlignment: Text.AlignVCenter
                            horizontalAlignment: slot.style.indexOf("right") >= 0 ? Text.AlignRight : Text.AlignLeft
                            text: slot.hasCell ? row.cells[slot.column].text : ""
                            elide: Text.ElideRight
                            color: slot.tint
                            font.family: slot.style.indexOf("mono") >= 0 ? Theme.fontMono : Theme.fontUi
                            font.pointSize: Theme.pt(slot.style.indexOf("mono") >= 0 ? 12.5 : 14)
                            font.weight: view.cellWeight(slot.style, row.kind)
                            // A cut text shows whole in the tip while the pointer is on it.
                            HoverHandler {
                                enabled: cellText.truncated
                                onHoveredChanged: {
                                    if (hovered)
                                        view.tipCell = cellText
                                    else if (view.tipCell === cellText)
                                        view.tipCell = null
                                }
                            }
                            Component.onCompleted: {
                                // Tabular figures where the toolkit can set font features (Qt 6.6 on). The
                                // tools of Qt 6.4 do not know the property, hence the lint directive.
                                if (font.features !== undefined) // qmllint disable type
                                    font.features = { "tnum": 1 }
                            }
                        }
                        // The row's button, made with the row: a component loaded later in a delegate of
                        // bound components cannot be made outside its context.
                        Item {
                            objectName: "rowButton"
                            readonly property bool active: slot.column === row.cells.length && row.action !== ""
                            readonly property alias item: rowAction
                            visible: active
                            width: rowAction.width
                            height: rowAction.height
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            ActionButton {
                                id: rowAction
                                height: 26
                                variant: "soft"
                                text: row.action
                                onClicked: {
                                    if (row.confirm && row.confirm.title)
                                        view.confirmRequested(row.index, row.confirm)
                                    else
                                        view.table.activate(row.index)
                                }
                            }
                        }
                    }
                }
            }
        }

        // Empty state, over the list while it has no rows.
        Column {
            objectName: "emptyState"
            visible: list.count === 0
            anchors.horizontalCenter: list.horizontalCenter
            y: list.y + 70
            width: Math.min(list.width - 40, 520)
            spacing: 10

            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: view.table.busy ? "hourglass_empty" : "inbox"
                size: 34
                color: "#9fb5a9"
            }
            Text {
                width: parent.width
                visible: text !== ""
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: view.table.emptyText
                color: Theme.textSecondary
                font.family: Theme.fontUi
                font.pointSize: Theme.pt(14)
            }
        }
    }

    // The tip with the whole text of a cut cell, just below it.
    Rectangle {
        id: tip
        objectName: "cellTip"
        readonly property point place: view.tipCell ? view.tipCell.mapToItem(view, 0, view.tipCell.height) : Qt.point(0, 0)
        visible: view.tipCell !== null && view.tipCell.truncated
        z: 10
        x: Math.max(0, Math.min(place.x, view.width - width))
        y: place.y + 2 + height > view.height && view.tipCell ? place.y - view.tipCell.height - height - 2 : place.y + 2
        width: Math.min(tipText.implicitWidth + 20, Math.max(120, view.width - 24))
        height: tipText.implicitHeight + 12
        radius: 6
        color: Theme.text
        Text {
            id: tipText
            x: 10
            y: 6
            width: parent.width - 20
            wrapMode: Text.Wrap
            text: view.tipCell ? view.tipCell.text : ""
            color: "white"
            font.family: Theme.fontUi
            font.pointSize: Theme.pt(13)
        }
    }
}
