import QtQuick
import Tuvel

// The search box of the title bar: the text follows typing; Esc clears, Return reports it.
Rectangle {
    id: root

    property alias text: input.text
    readonly property alias inputItem: input

    signal accepted(string text)

    function focusSearch() {
        input.forceActiveFocus()
        input.selectAll()
    }
    function clear() {
        input.text = ""
        input.focus = false
    }

    implicitWidth: 360
    implicitHeight: 32
    radius: 8
    color: Theme.hoverOnDark
    border.width: input.activeFocus ? 1 : 0
    border.color: Qt.rgba(1, 1, 1, 0.45)

    Icon {
        id: searchIcon
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        name: "search"
        size: 19
        color: "white"
    }

    TextInput {
        id: input
        anchors.left: searchIcon.right
        anchors.leftMargin: 8
        anchors.right: hint.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        color: "white"
        selectionColor: Qt.rgba(1, 1, 1, 0.3)
        selectedTextColor: "white"
        selectByMouse: true
        clip: true
        font.family: Theme.fontUi
        font.pointSize: Theme.pt(13.5)
        Accessible.name: "Търсене"
        Accessible.role: Accessible.EditableText

        Keys.onReturnPressed: root.accepted(text)
        Keys.onEnterPressed: root.accepted(text)
        Keys.onEscapePressed: root.clear()

        Text {
            anchors.fill: parent
            visible: input.text.length === 0
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            text: "Документ, сметка, контрагент, сума, @потребител, 11.2026…"
            color: Qt.rgba(1, 1, 1, 0.82)
            font: input.font
        }
    }

    Text {
        id: hint
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: App.shortcutLabel("Ctrl+K")
        color: "white"
        font.family: Theme.fontMono
        font.pointSize: Theme.pt(11.5)
        font.weight: Font.Medium
    }

    // The text cursor over the whole field; only the input takes clicks.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        cursorShape: Qt.IBeamCursor
    }
}
