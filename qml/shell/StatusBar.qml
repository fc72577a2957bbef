import QtQuick
import Tuvel

// The dark strip at the bottom: T-account toggle, drafts and notices on the left, the month's
// turnovers and the balance check on the right. It shows what it is given and reports clicks.
Rectangle {
    id: root

    property bool showTAccount: true
    property bool tAccountOn: false
    property int draftCount: 0
    // The drafts, the turnovers and their difference: hidden before a sign-in and from a user who may not see them.
    property bool figuresShown: true
    // The drafts and the turnovers are still being counted: "…" stands for them, in the labels' own font.
    property bool countsPending: false
    property int noticeCount: 0
    property string turnoverDebit: "0,00"
    property string turnoverCredit: "0,00"
    property string difference: "0,00"
    // The progress of a long load, shown while it is not empty.
    property string progressText: ""

    signal tAccountToggled()
    signal draftsClicked()
    signal noticesClicked()

    // A count as shown: "…" while it is being counted.
    function counted(value: string): string {
        return root.countsPending ? "…" : value
    }

    component StatusText: Text {
        color: Theme.textOnDark
        font.family: Theme.fontUi
        font.pointSize: Theme.pt(13.5)
        textFormat: Text.StyledText
        linkColor: "white"
    }

    // A text of the right group: a cell of its row.
    component StatusCell: StatusText {
        width: Math.ceil(implicitWidth)
        height: Math.ceil(implicitHeight)
        y: Theme.centred(parent.height, height)
    }

    component StatusAction: Item {
        id: action

        property string icon
        property string text
        property color tint: Theme.textOnDark

        signal clicked()

        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        // A cell of the bar's rows, as the right group's texts are.
        width: Math.ceil(implicitWidth)
        height: Math.ceil(implicitHeight)
        y: Theme.centred(parent.height, height)
        Accessible.role: Accessible.Button
        Accessible.name: text

        Row {
            id: row
            spacing: 7

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: action.icon
                size: 19
                color: action.tint
            }
            StatusText {
                anchors.verticalCenter: parent.verticalCenter
                text: action.text
                color: action.tint
            }
        }
        HoverArea {
            onClicked: action.clicked()
        }
    }

    implicitHeight: Theme.statusBarHeight
    color: Theme.statusBar

    // The left group from the left edge, the right one up to the right edge. Each of their cells takes its size in
    // whole pixels and stands centred on a whole pixel, so that its text is drawn on the pixel grid.
    Row {
        anchors.left: parent.left
        anchors.leftMargin: 18
        height: parent.height
        spacing: 22

        StatusAction {
            objectName: "tAccountAction"
            visible: root.showTAccount
            icon: "vertical_split"
            text: "Т-сметка"
            tint: root.tAccountOn ? Theme.okOnDark : Theme.textOnDark
            onClicked: root.tAccountToggled()
        }
        StatusAction {
            objectName: "draftsAction"
            visible: root.figuresShown
            icon: "edit_note"
            text: "Чернови: " + root.counted(root.draftCount.toString())
            onClicked: root.draftsClicked()
        }
        StatusAction {
            objectName: "noticesAction"
            visible: root.noticeCount > 0
            icon: "notifications"
            text: "Известия: " + root.noticeCount
            tint: Theme.warnOnDark
            onClicked: root.noticesClicked()
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 18
        height: parent.height
        spacing: 22

        StatusCell {
            objectName: "progressText"
            visible: root.progressText !== ""
            text: root.progressText
        }
        StatusCell {
            objectName: "debitText"
            visible: root.figuresShown
            text: "Оборот Дт: "
                  + root.counted("<b><font color=\"#ffffff\">" + root.turnoverDebit + "</font></b>")
        }
        StatusCell {
            objectName: "creditText"
            visible: root.figuresShown
            text: "Оборот Кт: "
                  + root.counted("<b><font color=\"#ffffff\">" + root.turnoverCredit + "</font></b>")
        }
        Row {
            visible: root.figuresShown
            width: Math.ceil(implicitWidth)
            height: Math.ceil(implicitHeight)
            y: Theme.centred(parent.height, height)
            spacing: 6

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "check_circle"
                size: 18
                color: Theme.okOnDark
            }
            StatusText {
                objectName: "differenceText"
                anchors.verticalCenter: parent.verticalCenter
                text: "Разлика " + root.difference
                color: Theme.okOnDark
            }
        }
    }
}
