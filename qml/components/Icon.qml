import QtQuick
import Tuvel

// One symbol of the icon font, chosen by its ligature name.
Text {
    property string name: ""
    property int size: 20

    text: name
    font.family: Theme.fontIcons
    font.pixelSize: size
    color: Theme.primary
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    renderType: Text.QtRendering
    Accessible.ignored: true
}
