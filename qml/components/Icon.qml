import QtQuick
import Tuvel

// One symbol of the icon font, chosen by its ligature name, in a box as wide as its size: its glyph is a 64th of a
// pixel narrower, and a box of the glyph's width, centred, would stand the glyph on a half pixel.
Text {
    property string name: ""
    property int size: 20

    width: size
    text: name
    font.family: Theme.fontIcons
    font.pixelSize: size
    color: Theme.primary
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    renderType: Text.QtRendering
    Accessible.ignored: true
}
