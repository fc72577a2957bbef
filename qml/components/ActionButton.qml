import QtQuick
import Tuvel

// Text button with an optional icon, in the variants "primary", "secondary", "soft" and "ghost".
Rectangle {
    id: button

    property string text: ""
    property string icon: ""
    property string variant: "secondary"
    property bool small: variant === "soft"
    property bool enabledAction: true
    readonly property color fg: variant === "primary" ? "white" : variant === "ghost" ? Theme.textSubtle : Theme.primary
    readonly property bool hovered: area.containsMouse && enabledAction

    signal clicked()

    implicitWidth: content.implicitWidth + (small ? 24 : 32)
    implicitHeight: small ? 32 : 36
    radius: 8
    border.width: variant === "secondary" || variant === "soft" ? 1 : 0
    border.color: Theme.actionBorder
    color: {
        switch (variant) {
        case "primary":
            return hovered ? Theme.primaryHover : Theme.primary
        case "soft":
            return hovered ? "#dcebe2" : Theme.actionBg
        case "ghost":
            return hovered ? "#e9eeeb" : "transparent"
        default:
            return hovered ? Theme.actionBg : Theme.surface
        }
    }
    opacity: enabledAction ? 1 : 0.5

    Accessible.role: Accessible.Button
    Accessible.name: text

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 7

        Icon {
            visible: button.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            name: button.icon
            size: button.small ? 18 : 19
            color: button.fg
        }
        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            color: button.fg
            font.family: Theme.fontUi
            font.pointSize: Theme.pt(button.small ? 13 : 14)
            font.weight: Font.DemiBold
        }
    }

    HoverArea {
        id: area
        enabled: button.enabledAction
        onClicked: button.clicked()
    }
}
