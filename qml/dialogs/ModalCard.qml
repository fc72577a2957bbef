import QtQuick
import QtQuick.Controls
import Tuvel

// The base of every dialog: a card centred over a scrim, which fades in and rises into place when it opens.
Popup {
    id: card

    property color cardColor: Theme.surface
    // How far below its place the card is; the entry transition brings it to 0.
    property real rise: 0
    // The card's top once it has opened, below zero until then. A card that grows while open (fields that appear
    // as others are filled in) keeps its top and grows downwards, so that nothing moves under the pointer, as long
    // as the room below holds a fair card; it then scrolls its body rather than move.
    property real openedTop: -1
    readonly property real roomBelow: parent && openedTop >= 0 ? parent.height - 24 - openedTop : 0
    readonly property bool keepsTop: openedTop >= 0 && roomBelow >= Math.min(implicitHeight, 360)
    // The card never grows past the window; a dialog whose content is taller scrolls its body (ScrollBody).
    readonly property real maxHeight: keepsTop ? roomBelow : parent ? parent.height - 48 : 600
    readonly property real maxWidth: parent ? parent.width - 32 : 800
    // True while the dialog holds entries the user has not saved: Esc, its close button and "Отказ" (which call
    // `dismiss`) then ask before they are thrown away.
    property bool hasChanges: false
    // The question asked then, made the first time it is asked.
    property var discardQuestion: null

    // Closes the dialog, after asking when that throws away what the user entered.
    function dismiss() {
        if (!hasChanges) {
            close()
            return
        }
        if (!discardQuestion) {
            const maker = Qt.createComponent(Qt.resolvedUrl("ConfirmDialog.qml"))
            discardQuestion = maker.createObject(card, { parent: card.parent, cancelText: "Продължи" })
        }
        discardQuestion.ask("Незаписани промени", "Въведеното в прозореца не е записано. Ако го затворите, ще се загуби.",
                            "Затвори без запис", () => card.close())
    }

    parent: Overlay.overlay
    height: Math.min(implicitHeight, maxHeight)
    x: parent ? Theme.centred(parent.width, width) : 0
    y: (keepsTop ? openedTop : parent ? Theme.centred(parent.height, height) : 0) + rise
    onOpened: openedTop = parent ? Theme.centred(parent.height, height) : -1
    onClosed: {
        openedTop = -1
        if (discardQuestion)
            discardQuestion.close()
    }
    modal: true
    focus: true
    padding: 0
    closePolicy: hasChanges ? Popup.NoAutoClose : Popup.CloseOnEscape

    // With changes Esc asks first; the list of a drop-down that is open above the card takes the Esc itself.
    Shortcut {
        sequence: "Esc"
        enabled: card.visible && card.hasChanges
        onActivated: card.dismiss()
    }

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
