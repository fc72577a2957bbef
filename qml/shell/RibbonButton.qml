import QtQuick
import Tuvel

// A large ribbon button: an icon tile above a caption of at most two lines, on a background that shows the
// button active or hovered.
Rectangle {
    id: root

    property string icon
    property string label
    property bool active: false
    property bool primary: false
    property bool disabled: false
    // A narrow window: a smaller caption and less room around it.
    property bool compact: false
    readonly property bool hot: primary || active

    signal clicked()

    // The word with the most characters, the first of equally long ones.
    function longestWord(): string {
        let best = ""
        for (const word of label.split(" "))
            if (word.length > best.length)
                best = word
        return best
    }

    // The share of the caption's length on the longer line of its best split into two lines; worked out only
    // while compact.
    readonly property real twoLineShare: compact ? bestSplitShare() : 1

    function bestSplitShare(): real {
        const words = label.split(" ")
        let best = 1
        for (let k = 1; k < words.length; ++k) {
            const longer = Math.max(words.slice(0, k).join(" ").length, words.slice(k).join(" ").length)
            best = Math.min(best, longer / Math.max(1, label.length))
        }
        return best
    }

    // The width at full size, whether or not the button is compact now: the ribbon decides from it whether its
    // groups fit. Up to 96 px for the caption on two lines, more for a longer single word (no word is longer than
    // the caption, so its width is measured only for a caption over 96 px).
    readonly property real fullWidth: {
        const caption = Math.ceil(Theme.ribbonCaptionMetrics.advanceWidth(label)) + 12
        const word = caption > 96 ? Math.ceil(Theme.ribbonCaptionMetrics.advanceWidth(longestWord())) + 12 : 0
        return Math.max(64, Math.min(caption, 96), word)
    }
    // Compact: the caption on two lines at most, as narrow as its best split allows; measured only while compact,
    // so that a wide window never lays these out.
    readonly property real compactWidth: compact
        ? Math.max(44, Math.ceil(Theme.ribbonCaptionCompactMetrics.advanceWidth(longestWord())) + 4,
                   Math.ceil(Theme.ribbonCaptionCompactMetrics.advanceWidth(label) * twoLineShare) + 8)
        : 44

    implicitWidth: compact ? compactWidth : fullWidth
    // The tile and the caption 3 px below it, and 5 px more; the tile stands 2 px from the top.
    implicitHeight: tile.height + 3 + caption.implicitHeight + 5
    radius: 8
    color: root.active ? Theme.selection : (area.containsMouse && !root.disabled ? Theme.hoverOnLight : "transparent")

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: active

    Rectangle {
        id: tile
        anchors.horizontalCenter: parent.horizontalCenter
        y: 2
        width: 34
        height: 34
        radius: 8
        color: root.disabled ? Theme.disabledTile : root.hot ? Theme.primary : Theme.iconTile

        Icon {
            anchors.centerIn: parent
            name: root.icon
            size: 20
            color: root.disabled ? Theme.disabledIcon : root.hot ? "white" : Theme.primary
        }
    }

    Text {
        id: caption
        objectName: "caption"
        anchors.horizontalCenter: parent.horizontalCenter
        y: tile.y + tile.height + 3
        width: root.width - (root.compact ? 4 : 8)
        text: root.label
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        lineHeightMode: Text.FixedHeight
        lineHeight: 14.4
        color: root.disabled ? Theme.disabledText : Theme.text
        font: root.compact ? Theme.ribbonCaptionCompact : Theme.ribbonCaption
    }

    HoverArea {
        id: area
        enabled: !root.disabled
        onClicked: root.clicked()
    }
}
