pragma ComponentBehavior: Bound
import QtQuick
import Tuvel

// The row of module tabs; a click reports the tab's key and changes nothing here.
Rectangle {
    id: root

    property string currentTab

    signal tabClicked(string key)

    implicitHeight: Theme.tabBarHeight
    color: Theme.primary

    // The tabs fit the width: first their padding gives way (24 down to 10), then the font. A bar not laid out yet
    // has no room: its labels keep their size rather than being laid out small first. The font gives way only once
    // the padding is at its least, so the scale is worked out from the room alone: read beside the width or the
    // padding, it could be evaluated with one of them updated and the other not, and lay every label out small
    // for a moment.
    readonly property real room: Math.max(0, width - 28)
    readonly property int tabCount: Navigation.tabs.length
    readonly property real padding: Math.max(10, Math.min(24, (room - labels.advanceWidth) / Math.max(1, tabCount)))
    readonly property real fontScale: room > 0
        ? Math.max(0.7, Math.min(1, (room - tabCount * 10) / Math.max(1, labels.advanceWidth))) : 1

    TextMetrics {
        id: labels
        font.family: Theme.fontUi
        font.pointSize: Theme.pt(14)
        font.weight: Font.DemiBold
        text: Navigation.tabs.map(t => t.label).join("")
    }

    Row {
        x: 14
        anchors.bottom: parent.bottom

        Repeater {
            model: Navigation.tabs

            // Rounded at the top, its fill squared off at the bottom.
            Rectangle {
                id: tab

                required property int index
                readonly property var entry: Navigation.tabs[index]
                readonly property bool current: entry.key === root.currentTab

                width: label.implicitWidth + root.padding
                height: 36
                radius: 9
                color: current ? Theme.surface : (area.containsMouse ? Theme.hoverTab : "transparent")
                Accessible.role: Accessible.PageTab
                Accessible.name: entry.label

                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 9
                    color: tab.color
                }

                Text {
                    id: label
                    anchors.centerIn: parent
                    text: tab.entry.label
                    color: tab.current ? Theme.primary : "white"
                    font.family: Theme.fontUi
                    font.pointSize: Theme.pt(14) * root.fontScale
                    font.weight: tab.current ? Font.DemiBold : Font.Medium
                }

                HoverArea {
                    id: area
                    onClicked: root.tabClicked(tab.entry.key)
                }
            }
        }
    }
}
