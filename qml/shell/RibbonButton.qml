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
    // Why a disabled button is off, shown as its tip (the ribbon's); empty: no tip.
    property string offReason: ""
    // The pointer rests on the button while it is greyed with a reason.
    readonly property bool reasonHovered: offHover.hovered
    // A narrow window: a smaller caption and less room around it.
    property bool compact: false
    readonly property bool hot: primary || active

    signal clicked()

    // The caption the button shows in its other state ("Разгъни всички" and "Свий всички"): the button is as wide
    // as the wider of the two, so that the ribbon does not move when the caption changes.
    property string otherLabel: ""

    // The word with the most characters, the first of equally long ones.
    function longestWord(text: string): string {
        let best = ""
        for (const word of text.split(" "))
            if (word.length > best.length)
                best = word
        return best
    }

    // The share of the caption's length on the longer line of its best split into two lines.
    function bestSplitShare(text: string): real {
        const words = text.split(" ")
        let best = 1
        for (let k = 1; k < words.length; ++k) {
            const longer = Math.max(words.slice(0, k).join(" ").length, words.slice(k).join(" ").length)
            best = Math.min(best, longer / Math.max(1, text.length))
        }
        return best
    }

    // The width of a caption at full size: up to 96 px for the caption on two lines, more for a longer single word
    // (no word is longer than the caption, so its width is measured only for a caption over 96 px).
    function fullWidthOf(text: string): real {
        const caption = Math.ceil(Theme.ribbonCaptionMetrics.advanceWidth(text)) + 12
        const word = caption > 96 ? Math.ceil(Theme.ribbonCaptionMetrics.advanceWidth(longestWord(text))) + 12 : 0
        return Math.max(64, Math.min(caption, 96), word)
    }

    // Compact: the caption on two lines at most, as narrow as its best split allows.
    function compactWidthOf(text: string): real {
        return Math.max(44, Math.ceil(Theme.ribbonCaptionCompactMetrics.advanceWidth(longestWord(text))) + 4,
                        Math.ceil(Theme.ribbonCaptionCompactMetrics.advanceWidth(text) * bestSplitShare(text)) + 8)
    }

    // The width at full size, whether or not the button is compact now: the ribbon decides from it whether its
    // groups fit.
    readonly property real fullWidth: Math.max(fullWidthOf(label), otherLabel !== "" ? fullWidthOf(otherLabel) : 0)
    // Measured only while compact, so that a wide window never lays these out.
    readonly property real compactWidth: compact
        ? Math.max(compactWidthOf(label), otherLabel !== "" ? compactWidthOf(otherLabel) : 0)
        : 44

    implicitWidth: compact ? compactWidth : fullWidth
    // The tile and the caption 3 px below it, and 5 px more; the tile stands 2 px from the top.
    implicitHeight: tile.height + 3 + caption.implicitHeight + 5
    radius: 8
    color: root.active ? Theme.selection : (area.containsMouse && !root.disabled ? Theme.hoverOnLight : "transparent")

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.description: disabled ? offReason : ""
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

    HoverHandler {
        id: offHover
        enabled: root.disabled && root.offReason !== ""
    }
}
