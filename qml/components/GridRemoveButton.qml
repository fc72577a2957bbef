import QtQuick
import Tuvel

// The button at the end of a grid line that removes the line; hidden while the grid has a single line.
Rectangle {
    id: button

    property var model
    property int number

    signal clicked()

    width: 26
    height: 34
    radius: 6
    visible: model !== null && model.count > 1
    color: removeArea.containsMouse ? "#f6e9e9" : "transparent"
    Accessible.role: Accessible.Button
    Accessible.name: "Изтрий ред " + number

    Icon {
        anchors.centerIn: parent
        name: "close"
        size: 18
        color: Theme.textSecondary
    }
    HoverArea {
        id: removeArea
        onClicked: button.clicked()
    }
}
