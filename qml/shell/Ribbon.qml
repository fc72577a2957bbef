pragma ComponentBehavior: Bound

import QtQuick
import Tuvel

// The current tab's command groups and the menu "Още". It decides how each button looks from the
// conditions and labels it is given and emits the clicked record unchanged; the main window runs it.
Rectangle {
    id: root

    property var groups: []
    property string activeView
    property var conditions: ({})
    property var labels: ({})
    // Why a condition is off, by its name, where the window can say it (the missing right): the tip of a button or
    // entry it greys.
    property var reasons: ({})
    property var more: []
    // The greyed button whose reason the tip shows; null: none.
    property RibbonButton tipTarget: null

    readonly property bool menuOpen: menuMaker.item ? (menuMaker.item as RibbonMenu).menu.visible : false
    // The buttons take less room when the groups at full size do not fit the ribbon, so that a tab's groups fit a
    // window of 1024 px and no caption or group label is cut. A ribbon not laid out yet has no width: its buttons
    // are not made compact only to be made full size once it has.
    readonly property bool compact: area.width > 0 && fullWidth > area.width
    // The width of the groups at full size.
    readonly property real fullWidth: {
        let total = 0
        for (let k = 0; k < groupRepeater.count; ++k) {
            const group = groupRepeater.itemAt(k) as RibbonGroup
            if (group)
                total += group.fullWidth
        }
        return total
    }

    signal buttonClicked(var button)

    function isOn(name) {
        return !!name && !!root.conditions && !!root.conditions[name]
    }
    function isDisabled(record) {
        return !!record.needs && !isOn(record.needs)
    }
    function offReason(record) {
        return isDisabled(record) && !!root.reasons && root.reasons[record.needs] ? String(root.reasons[record.needs]) : ""
    }
    function isActive(record) {
        return (!!record.view && record.view === root.activeView) || (!!record.toggle && isOn(record.toggle))
    }
    function shownLabel(record) {
        const replaced = record.action && root.labels ? root.labels[record.action] : ""
        return replaced ? replaced : record.label
    }

    // The menu's current entry goes back to the first whenever the entries are set anew.
    onMoreChanged: {
        if (menuMaker.item)
            (menuMaker.item as RibbonMenu).list.currentIndex = 0
    }

    // The pointer came onto a greyed button with a reason, or left it: the tip follows it.
    function hoverReason(button: RibbonButton, on: bool) {
        if (on) {
            tipTarget = button
            tipMaker.make()
        } else if (tipTarget === button) {
            tipTarget = null
        }
    }

    function toggleMenu() {
        const menu = (menuMaker.make() as RibbonMenu).menu
        if (menu.visible)
            menu.close()
        else
            menu.open()
    }

    implicitHeight: Theme.ribbonHeight
    color: Theme.surface

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.border
    }

    Flickable {
        id: area
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.topMargin: 10
        anchors.bottomMargin: 6
        anchors.rightMargin: moreButton.visible ? moreButton.width + 12 : 0
        clip: true
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: groupRow.width
        contentHeight: height

        Row {
            id: groupRow
            height: area.height

            Repeater {
                id: groupRepeater
                model: root.groups ? root.groups : []

                RibbonGroup {
                    id: group

                    required property var modelData
                    readonly property var entry: modelData

                    height: groupRow.height
                    label: entry ? entry.label : ""
                    compact: root.compact
                    buttonsWidth: buttonRow.width
                    buttonsFullWidth: {
                        let total = 0
                        for (let k = 0; k < buttonRepeater.count; ++k) {
                            const button = buttonRepeater.itemAt(k) as RibbonButton
                            if (button)
                                total += button.fullWidth + (k > 0 ? 2 : 0)
                        }
                        return total
                    }

                    Row {
                        id: buttonRow
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: root.compact ? 0 : 2

                        Repeater {
                            id: buttonRepeater
                            model: group.entry && group.entry.buttons ? group.entry.buttons : []

                            RibbonButton {
                                id: button

                                required property var modelData
                                readonly property var record: modelData

                                icon: record.icon
                                label: root.shownLabel(record)
                                otherLabel: !record.otherLabel ? "" : label === record.otherLabel ? record.label
                                                                                               : record.otherLabel
                                compact: root.compact
                                primary: !!record.primary
                                active: root.isActive(record)
                                disabled: root.isDisabled(record)
                                offReason: root.offReason(record)
                                onClicked: root.buttonClicked(record)
                                onReasonHoveredChanged: root.hoverReason(button, button.reasonHovered)
                            }
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        visible: moreButton.visible
        x: moreButton.x - 5 - width
        y: 10
        width: 1
        height: root.height - 16
        color: Theme.borderSoft
    }

    RibbonButton {
        id: moreButton
        objectName: "moreButton"
        visible: root.more && root.more.length > 0
        anchors.right: parent.right
        anchors.rightMargin: 6
        y: 10
        icon: "more_horiz"
        label: "Още"
        active: root.menuOpen
        onClicked: root.toggleMenu()

        // The menu is made the first time it opens: its types are not read before then.
        SlotLoader {
            id: menuMaker
            anchors.fill: parent
            file: Qt.resolvedUrl("RibbonMenu.qml")
            main: root
        }
    }

    // The tip of a greyed button is made the first time one is hovered: its types are not read before then.
    SlotLoader {
        id: tipMaker
        file: Qt.resolvedUrl("RibbonTip.qml")
        main: root
    }
}
