import QtQuick
import Tuvel

// The band at the top of a card: its title and subtitle on the left, the card's own controls on the right
// (the children of the band), and a rule along the bottom.
Item {
    id: band

    property string title
    property string subtitle
    property real padding: 18
    // The top of the rule: the band's last line, or just below the band where it starts on the card's border.
    property real ruleY: height - 1
    default property alias controls: controlRow.data

    height: 50

    Row {
        x: band.padding
        height: parent.height
        spacing: 12

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: band.title
            color: Theme.text
            font.family: Theme.fontUi
            font.pointSize: Theme.pt(16.5)
            font.weight: Font.DemiBold
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: band.subtitle
            color: Theme.textSecondary
            font.family: Theme.fontUi
            font.pointSize: Theme.pt(13)
        }
    }

    Row {
        id: controlRow
        anchors.right: parent.right
        anchors.rightMargin: band.padding
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
    }

    Rectangle {
        y: band.ruleY
        width: parent.width
        height: 1
        color: Theme.borderSoft
    }
}
