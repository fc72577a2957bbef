import QtQuick
import QtQuick.Controls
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

    // Title and subtitle end before the controls: the subtitle first gives way, elided, with its full text as a
    // tooltip.
    readonly property real textRoom: Math.max(0, controlRow.x - (controlRow.width > 0 ? 16 : 0) - band.padding)

    Text {
        id: titleText
        x: band.padding
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, band.textRoom)
        text: band.title
        elide: Text.ElideRight
        color: Theme.text
        font.family: Theme.fontUi
        font.pointSize: Theme.pt(16.5)
        font.weight: Font.DemiBold
    }
    Text {
        id: subtitleText
        x: titleText.x + titleText.width + 12
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, Math.min(implicitWidth, band.textRoom - titleText.width - 12))
        visible: width > 0
        text: band.subtitle
        elide: Text.ElideRight
        color: Theme.textSecondary
        font.family: Theme.fontUi
        font.pointSize: Theme.pt(13)
        ToolTip.text: band.subtitle
        ToolTip.visible: subtitleHover.hovered && truncated
        ToolTip.delay: 400

        HoverHandler {
            id: subtitleHover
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
