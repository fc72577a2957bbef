import QtQuick

// The scroll bar of a list or another Flickable, upright or along its bottom, drawn and worked as the Basic style
// draws and works its own: a thin rounded handle shown while the view moves or the pointer is on the bar, that is
// dragged, or moved to a press on the track. It needs no Qt Quick Controls, so the views of the first frames do not
// load them.
Item {
    id: bar

    required property Flickable flickable
    // The handle stays shown while the view scrolls at all, not only while it moves.
    property bool alwaysOn: false
    // Along the bottom of the view, for a view that scrolls sideways.
    property bool horizontal: false

    readonly property real size: horizontal ? flickable.visibleArea.widthRatio : flickable.visibleArea.heightRatio
    readonly property real position: horizontal ? flickable.visibleArea.xPosition : flickable.visibleArea.yPosition
    readonly property bool pressed: area.pressed
    readonly property bool active: area.pressed || area.containsMouse || flickable.moving
    // The handle is never shorter than the bar is wide; a longer track then stands for the rest of the view.
    readonly property real length: horizontal ? width : height
    readonly property real thickness: horizontal ? height : width
    readonly property real track: Math.max(1, length - 4)
    readonly property real visualSize: Math.min(1, Math.max(size, thickness / track))
    readonly property real visualPosition: size < 1 ? clamped(position) / (1 - size) * (1 - visualSize) : 0

    function clamped(p) {
        return Math.min(Math.max(p, 0), Math.max(0, 1 - size))
    }

    // Scrolls the view so that the handle's top (or left end) is at `shown`, a share of the track.
    function scrollToVisual(shown) {
        const p = visualSize < 1 ? shown / (1 - visualSize) * (1 - size) : 0
        if (horizontal)
            flickable.contentX = flickable.originX + clamped(p) * flickable.contentWidth
        else
            flickable.contentY = flickable.originY + clamped(p) * flickable.contentHeight
    }

    parent: flickable
    x: horizontal ? 0 : flickable.width - width
    y: horizontal ? flickable.height - height : 0
    z: 1
    // A bar along the bottom leaves the corner to the upright one.
    width: horizontal ? flickable.width - (flickable.visibleArea.heightRatio < 1 ? 10 : 0) : 10
    height: horizontal ? 10 : flickable.height
    visible: size < 1
    Accessible.role: Accessible.ScrollBar

    Rectangle {
        id: handle
        x: bar.horizontal ? 2 + bar.visualPosition * bar.track : 2
        y: bar.horizontal ? 2 : 2 + bar.visualPosition * bar.track
        width: bar.horizontal ? bar.visualSize * bar.track : 6
        height: bar.horizontal ? 6 : bar.visualSize * bar.track
        radius: 3
        // The Basic style's colours.
        color: bar.pressed ? "#353637" : "#bdbdbd"
        opacity: 0

        states: State {
            name: "active"
            when: bar.alwaysOn || (bar.active && bar.size < 1)
            PropertyChanges { handle.opacity: 0.75 }
        }
        transitions: Transition {
            from: "active"
            SequentialAnimation {
                PauseAnimation { duration: 450 }
                NumberAnimation { target: handle; property: "opacity"; duration: 200; to: 0 }
            }
        }
    }

    MouseArea {
        id: area

        // Where on the handle it was taken, as a share of the track.
        property real grip: 0

        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        onPressed: mouse => {
            const at = ((bar.horizontal ? mouse.x : mouse.y) - 2) / bar.track
            const top = bar.visualPosition
            grip = at >= top && at <= top + bar.visualSize ? at - top : bar.visualSize / 2
            bar.scrollToVisual(at - grip)
        }
        onPositionChanged: mouse => {
            if (pressed)
                bar.scrollToVisual(((bar.horizontal ? mouse.x : mouse.y) - 2) / bar.track - grip)
        }
        // The wheel scrolls the view under the bar.
        onWheel: wheel => wheel.accepted = false
    }
}
