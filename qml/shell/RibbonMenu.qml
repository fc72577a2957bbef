pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Tuvel

// The ribbon's menu "Още", made from this file of its own the first time it opens, in the place of its button.
Item {
    id: slot

    required property Ribbon main
    readonly property alias menu: menu
    readonly property alias list: list

    anchors.fill: parent

    Popup {
        id: menu
        objectName: "moreMenu"

        // The height left below the button down to the window's bottom edge, taken when the menu opens.
        property real room: 600
        // As wide as the longest entry needs (measured when the menu opens), within the window.
        property real textWidth: 0

        x: slot.width - width
        y: slot.height + 6
        width: Math.max(290, Math.min(textWidth + 2 * 10 + 2 * padding + 12,
                                      slot.Window.window ? slot.Window.window.width - 16 : 800))
        // A menu taller than the window keeps its frame inside the window and scrolls within it.
        height: Math.min(list.contentHeight + topPadding + bottomPadding, room)
        padding: 4
        modal: false
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        onAboutToShow: {
            const window = slot.Window.window
            room = window ? Math.max(120, window.height - slot.mapToItem(null, 0, slot.height + 6).y - 8) : 600
            let widest = 0
            for (const entry of slot.main.more ? slot.main.more : []) {
                labelMetrics.text = String(entry.label)
                widest = Math.max(widest, labelMetrics.advanceWidth)
            }
            textWidth = Math.ceil(widest)
        }

        TextMetrics {
            id: labelMetrics
            font.family: Theme.fontUi
            font.pointSize: Theme.pt(14)
        }
        onOpened: list.forceActiveFocus()

        background: Rectangle {
            radius: 8
            color: Theme.surface
            border.width: 1
            border.color: Theme.inputBorder
        }

        // A plain child rather than the contentItem, whose deferred creation does not go with an id.
        ListView {
            id: list
            // The unseen highlight jumps to the current row instead of gliding, so an idle window draws nothing.
            highlightMoveDuration: 0
            highlightResizeDuration: 0
            objectName: "moreList"
            anchors.fill: parent
            implicitHeight: contentHeight
            clip: true
            model: slot.main.more ? slot.main.more : []
            boundsBehavior: Flickable.StopAtBounds
            keyNavigationWraps: false

            function run(index) {
                const entry = slot.main.more ? slot.main.more[index] : undefined
                if (!entry || slot.main.isDisabled(entry))
                    return
                menu.close()
                slot.main.buttonClicked(entry)
            }

            Keys.onReturnPressed: run(currentIndex)
            Keys.onEnterPressed: run(currentIndex)

            delegate: Rectangle {
                id: item

                required property int index
                required property var modelData
                readonly property var entry: modelData
                readonly property bool off: slot.main.isDisabled(entry)
                readonly property string offReason: slot.main.offReason(entry)

                width: ListView.view.width
                height: 34
                radius: 6
                color: !off && (ListView.isCurrentItem || entryArea.containsMouse) ? Theme.selection : "transparent"
                Accessible.role: Accessible.MenuItem
                Accessible.name: entry.label
                Accessible.description: item.offReason
                // A greyed entry says why where the window knows it.
                ToolTip.visible: offHover.hovered
                ToolTip.delay: 400
                ToolTip.text: item.offReason

                Text {
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    text: item.entry.label
                    color: item.off ? Theme.disabledText : Theme.text
                    font.family: Theme.fontUi
                    font.pointSize: Theme.pt(14)
                }

                HoverArea {
                    id: entryArea
                    enabled: !item.off
                    onClicked: list.run(item.index)
                }
                HoverHandler {
                    id: offHover
                    enabled: item.off && item.offReason !== ""
                }
            }
        }

        ViewScrollBar {
            flickable: list
            alwaysOn: true
        }

        // The hint that more entries lie below: a fading edge with an arrow, until the list is scrolled to its end.
        Rectangle {
            objectName: "moreHint"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 26
            visible: list.contentHeight > list.height && !list.atYEnd
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.6; color: Theme.surface }
            }
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                name: "keyboard_arrow_down"
                size: 18
                color: Theme.textSecondary
            }
        }
    }
}
