import QtQuick
import Tuvel

// The heading of a dialog card.
Text {
    width: parent ? parent.width : implicitWidth
    topPadding: 22
    leftPadding: 24
    rightPadding: 24
    wrapMode: Text.WordWrap
    color: Theme.text
    font.family: Theme.fontUi
    font.pointSize: Theme.pt(17)
    font.weight: Font.DemiBold
}
