import QtQuick
import Tuvel

// The card shown for a view without a table: its heading and a short empty-state message.
Item {
    id: root

    property string title
    property string subtitle
    property int stage: 0
    readonly property string message: stage > 0 ? "Този изглед се добавя в етап " + stage + " от плана."
                                                : "Няма данни за показване."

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
