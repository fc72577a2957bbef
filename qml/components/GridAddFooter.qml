import QtQuick
import Tuvel

// The footer of a line grid: the button that adds a line at the end, and a hint of the grid's keys.
Row {
    id: footer

    property var model
    property string hint

    // The new line's row, once it is added.
    signal added(int row)

    spacing: 12

    ActionButton {
        text: "Добави ред"
        icon: "add"
        variant: "secondary"
        onClicked: {
            footer.model.append()
            footer.added(footer.model.count - 1)
        }
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: footer.hint
        color: Theme.textMuted
        font.family: Theme.fontUi
        font.pointSize: Theme.pt(12)
    }
}
