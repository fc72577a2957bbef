import QtQuick
import Tuvel

// The button row at the bottom of a dialog: "Отказ" left of the primary action, against the right edge.
Item {
    id: buttons

    property string okText: ""
    property string cancelText: "Отказ"
    property bool cancelShown: true

    signal cancelled()
    signal confirmed()

    width: parent ? parent.width : implicitWidth
    implicitWidth: row.implicitWidth + 24
    implicitHeight: 20 + row.height + 18

    Row {
        id: row
        y: 20
        anchors.right: parent.right
        anchors.rightMargin: 24
        spacing: 8

        ActionButton {
            visible: buttons.cancelShown
            text: buttons.cancelText
            variant: "ghost"
            onClicked: buttons.cancelled()
        }
        ActionButton {
            text: buttons.okText
            variant: "primary"
            onClicked: buttons.confirmed()
        }
    }
}
