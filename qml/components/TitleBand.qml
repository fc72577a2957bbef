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

    // Title and subtitle end before the controls. A subtitle with no room beside the title goes on a line of its own
    // under the title and the controls, over the band's whole width (two lines at most), and the band grows to hold
    // it; only then is it elided, with its full text as a tooltip.
    readonly property real textRoom: Math.max(0, controlRow.x - (controlRow.width > 0 ? 16 : 0) - band.padding)
    readonly property bool stacked: subtitle !== ""
                                    && subtitleMetrics.advanceWidth > textRoom - titleText.implicitWidth - 12
    readonly property real lineHeight: 50

    height: stacked ? lineHeight + subtitleText.height + 10 : lineHeight

    TextMetrics {
        id: subtitleMetrics
        font: subtitleText.font
        text: band.subtitle
    }

    Text {
        id: titleText
        x: band.padding
        y: Math.round((band.lineHeight - height) / 2)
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
        x: band.stacked ? band.padding : titleText.x + titleText.width + 12
        y: band.stacked ? band.lineHeight - 6 : Math.round((band.lineHeight - height) / 2)
        width: band.stacked ? Math.max(0, band.width - 2 * band.padding)
                            : Math.max(0, Math.min(Math.ceil(subtitleMetrics.advanceWidth) + 1,
                                                   band.textRoom - titleText.width - 12))
        visible: width > 0
        text: band.subtitle
        wrapMode: band.stacked ? Text.WordWrap : Text.NoWrap
        maximumLineCount: band.stacked ? 2 : 1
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
        y: Math.round((band.lineHeight - height) / 2)
        spacing: 8
    }

    Rectangle {
        y: band.ruleY
        width: parent.width
        height: 1
        color: Theme.borderSoft
    }
}
