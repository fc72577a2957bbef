import QtQuick
import Tuvel

// A line of text under a dialog's heading or fields: an explanation, or in `Theme.danger` an error.
// It takes no room while empty.
Text {
    visible: text !== ""
    width: parent ? parent.width : implicitWidth
    leftPadding: 24
    rightPadding: 24
    wrapMode: Text.WordWrap
    color: Theme.textSubtle
    font.family: Theme.fontUi
    font.pointSize: Theme.pt(13)
}
