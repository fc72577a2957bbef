import QtQuick

// The vertical scroll bar of a list or another Flickable, drawn and worked as the Basic style draws and works its
// own: a thin rounded handle shown while the view moves or the pointer is on the bar, that is dragged, or moved to a
// press on the track. It needs no Qt Quick Controls, so the views of the first frames do not load them.
Item {
    id: bar

    required property Flickable flickable
    // The handle stays shown while the view scrolls at all, not only while it moves.
    property bool alwaysOn: false

    readonly property real size: flickable.visibleArea.heightRatio
    readonly property real position: flickable.visibleArea.yPosition
    readonly property bool pressed: area.pressed
    readonly property bool active: area.pressed || area.containsMouse || flickable.moving
    // The handle is never shorter than the bar is wide; a longer track then stands for the rest of the view.
    readonly property real track: Math.max(1, height - 4)
    readonly property real visualSize: Math.min(1, Math.max(size, width / track))
    readonly property real visualPosition: size < 1 ? clamped(position) / (1 - size) * (1 - visualSize) : 0

    function clamped(p) {
        return Math.min(Math.max(p, 0), Math.max(0, 1 - size))
    }

    // Scrolls the view so that the handle's top is at `shown`, a share of the track.
    function scrollToVisual(shown) {
        const p = visualSize < 1 ? shown / (1 - visualSize) * (1 - size) : 0
        flickable.contentY = flickable.originY + clamped(p) * flickable.contentHeight
    }

    parent: flickable
    x: flickable.width - width
    y: 0
    z: 1
    width: 10
    height: flickable.height
    visible: size < 1
    Accessible.role: Accessible.ScrollBar

    Rectangle {
        id: handle
        x: 2
        y: 2 + bar.visualPosition * bar.track
        width: 6
        height: bar.visualSize * bar.track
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
            const at = (mouse.y - 2) / bar.track
            const top = bar.visualPosition
            grip = at >= top && at <= top + bar.visualSize ? at - top : bar.visualSize / 2
            bar.scrollToVisual(at - grip)
        }
        onPositionChanged: mouse => {
            if (pressed)
                bar.scrollToVisual((mouse.y - 2) / bar.track - grip)
        }
        // The wheel scrolls the view under the bar.
        onWheel: wheel => wheel.accepted = false
    }
}
