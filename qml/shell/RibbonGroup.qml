import QtQuick
import Tuvel

// The frame of a ribbon group: its label at the bottom and a thin line at its right edge, about the buttons the
// ribbon puts into it. Its width leaves the label whole.
Item {
    id: group

    property string label
    property bool compact: false
    // The width of the buttons as shown, and what they would take at full size.
    property real buttonsWidth: 0
    property real buttonsFullWidth: 0
    readonly property real labelWidth: caption.implicitWidth + 16
    // The width at full size, whatever the ribbon shows now.
    readonly property real fullWidth: Math.max(buttonsFullWidth + 16, labelWidth)

    width: Math.max(buttonsWidth + (compact ? 4 : 16), labelWidth)

    Text {
        id: caption
        objectName: "groupLabel"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        text: group.label
        color: Theme.textMuted
        font.family: Theme.fontUi
        font.pointSize: Theme.pt(10.5)
        font.weight: Font.DemiBold
        font.letterSpacing: Theme.capsSpacing
    }

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: Theme.borderSoft
    }
}
