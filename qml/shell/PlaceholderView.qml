import QtQuick
import Tuvel

// The card shown for a key that no view answers: its heading and a plain message.
Item {
    id: root

    property string title
    property string subtitle
    readonly property string message: "Няма такъв изглед."

    Rectangle {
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
            width: parent.width
            ruleY: height
            title: root.title
            subtitle: root.subtitle
        }

        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 120
            spacing: 10

            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "inbox"
                size: 34
                color: "#9fb5a9"
            }
            Text {
                objectName: "placeholderMessage"
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.message
                color: Theme.textSecondary
                font.family: Theme.fontUi
                font.pointSize: Theme.pt(Theme.fontSize)
            }
        }
    }
}
