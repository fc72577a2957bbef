pragma ComponentBehavior: Bound
import QtQuick
import Tuvel

// The journal of the operations tab: documents with their entry lines in one card, the T-account panel below.
Item {
    id: view

    required property JournalModel journal
    required property DocumentActions actions
    property bool tAccountOn: false
    // The two-part cell under the pointer whose text is cut; the tip shows it whole.
    property Item tipCell: null
    property string tipText: ""

    signal previewRequested(int docId)

    readonly property real innerWidth: card.width - 2
    readonly property real wChev: 40
    readonly property real wNo: 44
    readonly property real wDate: 90
    readonly property real wDoc: 236
    readonly property real wAmount: 120
    readonly property real wSide: Math.max(160, Math.min(240, (innerWidth - 530) / 3))
    readonly property real wFlex: Math.max(80, innerWidth - 530 - 2 * wSide)

    component Cell: Text {
        height: 32
        color: Theme.text
        font.family: Theme.fontUi
        font.pointSize: Theme.pt(14)
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }

    component Mono: Cell {
        font.family: Theme.fontMono
        font.pointSize: Theme.pt(13)
        font.weight: Font.Medium
    }

    component TwoPart: Item {
        id: two
        property string first
        property color firstColor: Theme.text
        property string second
        property bool secondMono: false
        height: 32
        HoverHandler {
            enabled: firstText.truncated || secondText.truncated
            onHoveredChanged: {
                if (hovered) {
                    view.tipText = two.first + " " + two.second
                    view.tipCell = two
                } else if (view.tipCell === two) {
                    view.tipCell = null
                }
            }
        }
        Text {
            id: firstText
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Math.max(0, two.width - 8))
            text: two.first
            color: two.firstColor
            font.family: Theme.fontUi
            font.pointSize: Theme.pt(14)
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        Text {
            id: secondText
            x: firstText.width + 5
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, two.width - x - 8)
            text: two.second
            color: Theme.textSecondary
            font.family: two.secondMono ? Theme.fontMono : Theme.fontUi
            font.pointSize: Theme.pt(two.secondMono ? 12.5 : 14)
            elide: Text.ElideRight
        }
    }

    component AccountCell: Item {
        id: acc
        property string code
        property string name
        height: 32
        Mono {
            id: codeText
            width: implicitWidth
            text: acc.code
            font.weight: Font.DemiBold
            elide: Text.ElideNone
        }
        Text {
            x: codeText.width + 6
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, acc.width - x - 10)
            text: acc.name
            color: Theme.textSubtle
            font.family: Theme.fontUi
            font.pointSize: Theme.pt(12.5)
            elide: Text.ElideRight
        }
    }

    // Rows fit the card from an inner width of 930: then they end 18 before its right edge.
    readonly property real amountWidth: wAmount - 18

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
                Repeater {
                    model: [
                        { title: "", width: view.wChev, right: false },
                        { title: "№", width: view.wNo, right: false },
                        { title: "ДАТА", width: view.wDate, right: false },
                        { title: "ДОКУМЕНТ", width: view.wDoc, right: false },
                        { title: "КОНТРАГЕНТ · ОСНОВАНИЕ", width: view.wFlex, right: false },
                        { title: "ДЕБИТ", width: view.wSide, right: false },
                        { title: "КРЕДИТ", width: view.wSide, right: false },
                        { title: "СУМА, EUR", width: view.amountWidth, right: true }
                    ]
                    delegate: Text {
                        required property var modelData
                        width: modelData.width
                        height: 37
                        text: modelData.title
                        // A gap before the next title when this one is elided.
                        rightPadding: modelData.right ? 0 : 8
                        horizontalAlignment: modelData.right ? Text.AlignRight : Text.AlignLeft
                        verticalAlignment: Text.AlignVCenter
                        color: Theme.textSecondary
                        font.family: Theme.fontUi
                        font.pointSize: Theme.pt(11.5)
                        font.weight: Font.DemiBold
                        font.letterSpacing: 0.55
                        elide: Text.ElideRight
                    }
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
            Accessible.role: Accessible.Table
            Accessible.name: "Журнал на операциите"

            ViewScrollBar {
                flickable: list
            }

            delegate: Rectangle {
                id: row

                required property bool isDocument
                required property int docId
                required property int line
                required property string numberLabel
                required property string date
                required property string title
                required property string docNumber
                required property string partner
                required property string basis
                required property string status
                required property string statusKey
                required property string total
                required property bool expanded
                required property bool selected
                required property string note
                required property string debit
                required property string debitName
                required property string credit
                required property string creditName
                required property string amount

                width: ListView.view.width
                height: 32
                color: isDocument ? (selected ? Theme.selectionStrong : Theme.chipBg)
                                  : (selected ? Theme.selection : Theme.surface)
                Accessible.role: Accessible.Row
                Accessible.name: isDocument ? title + " " + docNumber + ", " + partner + ", " + status
                                            : note + ", дебит " + debit + ", кредит " + credit + ", " + amount

                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 1
                    color: row.isDocument ? "#e0e8e3" : Theme.rowLine
                }
                Rectangle {
                    width: 3
                    height: parent.height
                    color: Theme.primary
                    visible: row.selected
                }

                // Each row makes only the cells of its kind.
                Repeater {
                    model: row.isDocument ? 1 : 0
                    Row {
                        Item {
                            width: view.wChev
                            height: 32
                            Icon {
                                anchors.centerIn: parent
                                name: row.expanded ? "expand_more" : "chevron_right"
                            }
                        }
                        Mono { width: view.wNo; text: row.numberLabel; color: Theme.textSecondary }
                        Mono { width: view.wDate; text: row.date }
                        TwoPart {
                            width: view.wDoc
                            first: row.title
                            second: row.docNumber
                            secondMono: true
                        }
                        TwoPart {
                            width: view.wFlex + view.wSide - 12
                            first: row.partner
                            firstColor: Theme.primary
                            second: "· " + row.basis
                        }
                        Item { width: 12; height: 32 }
                        Cell {
                            width: view.wSide
                            text: row.status
                            font.pointSize: Theme.pt(12.5)
                            font.weight: Font.Medium
                            color: row.statusKey === "draft" ? Theme.warning
                                 : row.statusKey === "reversed" ? Theme.danger
                                 : row.statusKey === "storno" ? Theme.textSecondary : "#3d7a5c"
                        }
                        Cell {
                            width: view.amountWidth
                            text: row.total
                            horizontalAlignment: Text.AlignRight
                            color: Theme.primary
                            font.weight: Font.DemiBold
                        }
                    }
                }

                Repeater {
                    model: row.isDocument ? 0 : 1
                    Row {
                        Item { width: view.wChev; height: 32 }
                        Mono {
                            width: view.wNo
                            text: row.numberLabel
                            color: Theme.textSecondary
                            font.weight: Font.Normal
                            font.pointSize: Theme.pt(12.5)
                        }
                        Item { width: view.wDate; height: 32 }
                        Cell { width: view.wDoc + view.wFlex - 12; text: row.note }
                        Item { width: 12; height: 32 }
                        AccountCell { width: view.wSide; code: row.debit; name: row.debitName }
                        AccountCell { width: view.wSide; code: row.credit; name: row.creditName }
                        Cell {
                            width: view.amountWidth
                            text: row.amount
                            horizontalAlignment: Text.AlignRight
                            font.weight: Font.DemiBold
                        }
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        if (row.isDocument)
                            view.journal.toggle(row.docId)
                        else
                            view.journal.select(row.docId, row.line)
                    }
                    onDoubleClicked: view.previewRequested(row.docId)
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
                    text: view.journal.filter !== "" ? "Няма документи, които отговарят на търсенето."
                                                     : "Няма документи за периода."
                    color: Theme.textSecondary
                    font.family: Theme.fontUi
                    font.pointSize: Theme.pt(14)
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
            readonly property point place: view.tipCell ? view.tipCell.mapToItem(view, 0, view.tipCell.height) : Qt.point(0, 0)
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
