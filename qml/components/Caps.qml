import QtQuick
import Tuvel

// Small caption over sections, panels and grid columns; callers write the text in capitals.
Text {
    color: Theme.textMuted
    font.family: Theme.fontUi
    font.pointSize: Theme.pt(10.5)
    font.weight: Font.DemiBold
    font.letterSpacing: Theme.capsSpacing
}
