pragma ComponentBehavior: Bound
import QtQuick
import Tuvel

// The journal of the operations tab: documents with their entry lines in one card, the T-account panel below.
Item {
    id: view

    required property JournalModel journal
    required property DocumentActions actions
    property bool tAccountOn: false
    // The row under the pointer whose two-part cell there is cut, and where that cell begins in it; the tip shows
    // the cell's text whole.
    property Item tipCell: null
    property real tipX: 0
    property string tipText: ""

    signal previewRequested(int docId)
    // The search text the view asks the window's search field to take.
    signal searchRequested(string text)

    // The selected document is scrolled into sight (one saved or imported elsewhere may lie far down the list); one
    // not laid out yet is looked for again as the rows are, until it is found or the reading ends.
    property double revealId: 0

    function revealSelection() {
        const row = revealId > 0 ? journal.rowOf(revealId) : -1
        if (row < 0)
            return
        revealId = 0
        list.positionViewAtIndex(row, ListView.Contain)
    }

    Connections {
        target: view.journal
        function onSelectionChanged() {
            view.revealId = view.journal.selectedId
            view.revealSelection()
        }
        function onLayoutRebuilt() {
            view.revealSelection()
        }
        function onLoadingChanged() {
            view.revealSelection()
            if (!view.journal.loading)
                view.revealId = 0
        }
    }

    // The document of the last click on a row: the double-click it began opens it, though folding its lines
    // brought another row under the pointer.
    property int clickedId: 0
    // Room after the last row, so that a header folded in a list scrolled to its end stays where it was clicked;
    // it goes as the list is scrolled back up or grows again.
    property real foldRoom: 0

    // Folds or unfolds a document's lines; its header keeps its place in sight.
    function toggleDocument(row: JournalRow) {
        const docId = row.docId
        const before = row.y - list.contentY
        journal.toggle(docId)
        list.forceLayout()
        // A list that got shorter than its place in sight moves its rows down; they are moved back.
        const header = list.itemAtIndex(journal.rowOf(docId))
        const moved = header ? header.y - list.contentY - before : 0
        if (moved > 0) {
            list.contentY += moved
            foldRoom += moved
            list.forceLayout()
        }
    }

    // The room left is only what keeps the rows in sight where they stand.
    function trimFoldRoom() {
        const needed = Math.max(0, list.contentY + list.height - list.contentHeight - list.originY)
        if (needed < foldRoom)
            foldRoom = needed
    }

    readonly property real innerWidth: card.width - 2
    readonly property real wChev: 40
    readonly property real wNo: 44
    readonly property real wDate: 90
    // A wide card gives the document's type and number up to 44 more, enough for "Протокол по чл. 117 № …".
    readonly property real wDoc: 236 + Math.max(0, Math.min(44, innerWidth - 1200))
    readonly property real wAmount: 120
    readonly property real wSide: Math.max(160, Math.min(240, (innerWidth - 294 - wDoc) / 3))
    readonly property real wFlex: Math.max(80, innerWidth - 294 - wDoc - 2 * wSide)

    // A column's title; a gap before the next title when it is elided.
    component HeaderTitle: Text {
        height: 37
        rightPadding: 8
        verticalAlignment: Text.AlignVCenter
        color: Theme.textSecondary
        font.family: Theme.fontUi
        font.pointSize: Theme.pt(11.5)
        font.weight: Font.DemiBold
        font.letterSpacing: 0.55
        elide: Text.ElideRight
    }

    // Rows fit the card from an inner width of 930: then they end 18 before its right edge.
    readonly property real amountWidth: wAmount - 18

    // The columns, colours and fonts of the rows.
    JournalLook {
        id: rowLook
        chevronWidth: view.wChev
        numberWidth: view.wNo
        dateWidth: view.wDate
        documentWidth: view.wDoc
        flexWidth: view.wFlex
        sideWidth: view.wSide
        amountWidth: view.amountWidth
        text: Theme.text
        secondary: Theme.textSecondary
        subtle: Theme.textSubtle
        primary: Theme.primary
        warning: Theme.warning
        danger: Theme.danger
        posted: "#3d7a5c"
        background: Theme.surface
        selected: Theme.selection
        documentBackground: Theme.chipBg
        documentSelected: Theme.selectionStrong
        line: Theme.rowLine
        documentLine: "#e0e8e3"
        uiFamily: Theme.fontUi
        monoFamily: Theme.fontMono
        iconFamily: Theme.fontIcons
        pointsPerPixel: App.pointsPerPixel
    }

    Rectangle {
        id: card
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: view.tAccountOn ? panel.top : parent.bottom
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 12
        anchors.bottomMargin: view.tAccountOn ? 0 : -10
        radius: 8
        color: Theme.surface
        border.width: 1
        border.color: Theme.border
        clip: true

        Rectangle {
            id: header
            x: 1
            y: 1
            width: view.innerWidth
            height: 37
            color: Theme.surfaceAlt
            radius: 7
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 8
                color: Theme.surfaceAlt
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: Theme.border
            }
            Row {
                anchors.fill: parent
                Item {
                    width: view.wChev
                    height: 37
                }
                HeaderTitle { width: view.wNo; text: "№" }
                HeaderTitle { width: view.wDate; text: "ДАТА" }
                HeaderTitle { width: view.wDoc; text: "ДОКУМЕНТ" }
                HeaderTitle { width: view.wFlex; text: "КОНТРАГЕНТ · ОСНОВАНИЕ" }
                HeaderTitle { width: view.wSide; text: "ДЕБИТ" }
                HeaderTitle { width: view.wSide; text: "КРЕДИТ" }
                HeaderTitle {
                    width: view.amountWidth
                    text: "СУМА, EUR"
                    rightPadding: 0
                    horizontalAlignment: Text.AlignRight
                }
            }
        }

        ListView {
            id: list
            // The unseen highlight jumps to the current row instead of gliding, so an idle window draws nothing.
            highlightMoveDuration: 0
            highlightResizeDuration: 0
            x: 1
            objectName: "journalList"
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            // The card runs on under the status bar; the list ends above it, so the last row is seen whole.
            anchors.bottomMargin: -card.anchors.bottomMargin
            width: view.innerWidth
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: view.journal
            bottomMargin: view.foldRoom
            onContentYChanged: view.trimFoldRoom()
            onContentHeightChanged: view.trimFoldRoom()
            onHeightChanged: view.trimFoldRoom()
            Accessible.role: Accessible.Table
            Accessible.name: "Журнал на операциите"

            ViewScrollBar {
                flickable: list
            }

            delegate: JournalRow {
                id: row
                width: ListView.view.width
                look: rowLook
                Accessible.role: Accessible.Row
                Accessible.name: accessibleName
                onClicked: {
                    view.clickedId = row.docId
                    if (row.isDocument)
                        view.toggleDocument(row)
                    else
                        view.journal.select(row.docId, row.line)
                }
                onDoubleClicked: {
                    view.previewRequested(view.clickedId > 0 ? view.clickedId : row.docId)
                    view.clickedId = 0
                }
                onTipChanged: {
                    if (row.tipText !== "") {
                        view.tipText = row.tipText
                        view.tipX = row.tipX
                        view.tipCell = row
                    } else if (view.tipCell === row) {
                        view.tipCell = null
                    }
                }
            }
        }

        // Made only while the list is empty.
        Repeater {
            model: view.journal.documentCount === 0 ? 1 : 0
            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                y: header.height + 1 + 70
                spacing: 10
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "inbox"
                    size: 34
                    color: "#9fb5a9"
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: view.journal.refusal !== "" ? view.journal.refusal
                          : view.journal.elsewhere !== ""
                          ? "Няма такива документи за показания период. Търсеното е намерено в друг период: "
                            + view.journal.elsewhere + "."
                          : view.journal.filter !== "" ? "Няма документи, които отговарят на търсенето."
                                                       : "Няма документи за периода."
                    color: Theme.textSecondary
                    font.family: Theme.fontUi
                    font.pointSize: Theme.pt(14)
                }
                ActionButton {
                    objectName: "elsewhereButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: view.journal.elsewhere !== ""
                    text: "Покажи " + view.journal.elsewhere
                    icon: "edit_calendar"
                    onClicked: view.searchRequested(view.journal.elsewhereFilter)
                }
            }
        }
    }

    // Made the first time it is shown, and kept: a repeater of at most one plain delegate.
    Item {
        id: panel
        property bool made: false
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        height: 190
        visible: view.tAccountOn
        onVisibleChanged: if (visible) made = true
        Component.onCompleted: made = visible

        Repeater {
            model: panel.made ? 1 : 0
            TAccountPanel {
                width: panel.width
                height: panel.height
                actions: view.actions
                debitCode: view.journal.selectedDebit
                creditCode: view.journal.selectedCredit
            }
        }
    }

    // The tip of a cut cell, made while it is shown.
    Repeater {
        model: view.tipCell !== null ? 1 : 0
        Rectangle {
            objectName: "journalTip"
            z: 10
            readonly property point place: view.tipCell ? view.tipCell.mapToItem(view, view.tipX, view.tipCell.height) : Qt.point(0, 0)
            x: Math.max(0, Math.min(place.x, view.width - width))
            y: place.y + 2
            width: Math.min(tip.implicitWidth + 20, view.width - 24)
            height: tip.implicitHeight + 12
            radius: 6
            color: Theme.text
            Text {
                id: tip
                x: 10
                y: 6
                width: parent.width - 20
                wrapMode: Text.Wrap
                text: view.tipText
                color: "white"
                font.family: Theme.fontUi
                font.pointSize: Theme.pt(13)
            }
        }
    }
}
