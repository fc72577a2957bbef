pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Tuvel

// The current tab's command groups and the menu "Още". It decides how each button looks from the
// conditions and labels it is given and emits the clicked record unchanged; the main window runs it.
Rectangle {
    id: root

    property var groups: []
    property string activeView
    property var conditions: ({})
    property var labels: ({})
    property var more: []

    readonly property alias menuOpen: menu.visible
    // The buttons take less room when the groups at full size do not fit the ribbon, so that a tab's groups fit a
    // window of 1024 px and no caption or group label is cut.
    readonly property bool compact: fullWidth > area.width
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
    function isActive(record) {
        return (!!record.view && record.view === root.activeView) || (!!record.toggle && isOn(record.toggle))
    }
    function shownLabel(record) {
        const replaced = record.action && root.labels ? root.labels[record.action] : ""
        return replaced ? replaced : record.label
    }

    // The menu's current entry goes back to the first whenever the entries are set anew.
    onMoreChanged: list.currentIndex = 0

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
                                required property var modelData
                                readonly property var record: modelData

                                icon: record.icon
                                label: root.shownLabel(record)
                                compact: root.compact
                                primary: !!record.primary
                                active: root.isActive(record)
                                disabled: root.isDisabled(record)
                                onClicked: root.buttonClicked(record)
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
        active: menu.visible
        onClicked: menu.visible ? menu.close() : menu.open()

        Popup {
            id: menu
            objectName: "moreMenu"
            x: moreButton.width - width
            y: moreButton.height + 6
            width: 290
            padding: 4
            modal: false
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
            // The entries are made the first time the menu opens.
            property bool made: false
            onAboutToShow: made = true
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
                implicitWidth: 282
                model: menu.made && root.more ? root.more : []
                boundsBehavior: Flickable.StopAtBounds
                keyNavigationWraps: false

                function run(index) {
                    const entry = root.more ? root.more[index] : undefined
                    if (!entry || root.isDisabled(entry))
                        return
                    menu.close()
                    root.buttonClicked(entry)
                }

                Keys.onReturnPressed: run(currentIndex)
                Keys.onEnterPressed: run(currentIndex)

                delegate: Rectangle {
                    id: item

                    required property int index
                    required property var modelData
                    readonly property var entry: modelData
                    readonly property bool off: root.isDisabled(entry)

                    width: ListView.view.width
                    height: 34
                    radius: 6
                    color: !off && (ListView.isCurrentItem || entryArea.containsMouse) ? Theme.selection : "transparent"
                    Accessible.role: Accessible.MenuItem
                    Accessible.name: entry.label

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
                }
            }
        }
    }
}
