import QtQuick
import QtQuick.Controls
import Tuvel

// The base of every dialog: a card centred over a scrim, which fades in and rises into place when it opens.
Popup {
    id: card

    property color cardColor: Theme.surface
    // How far below its place the card is; the entry transition brings it to 0.
    property real rise: 0
    // The card never grows past the window; a dialog whose content is taller scrolls its body (ScrollBody).
    readonly property real maxHeight: parent ? parent.height - 48 : 600
    readonly property real maxWidth: parent ? parent.width - 32 : 800

    parent: Overlay.overlay
    height: Math.min(implicitHeight, maxHeight)
    x: parent ? Theme.centred(parent.width, width) : 0
    y: parent ? Theme.centred(parent.height, height) + rise : rise
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape

    Overlay.modal: Rectangle {
        color: Theme.scrim
    }

    background: Rectangle {
        radius: 14
        color: card.cardColor
        clip: true
    }

    enter: Transition {
        NumberAnimation {
            property: "opacity"
            from: 0
            to: 1
            duration: 180
            easing.type: Easing.OutCubic
        }
        NumberAnimation {
            target: card
            property: "rise"
            from: 8
            to: 0
            duration: 180
            easing.type: Easing.OutCubic
        }
    }
}
