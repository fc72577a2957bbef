import QtQuick
import Tuvel

// The one transient message at the bottom centre; a new message replaces the one on screen.
Rectangle {
    id: root

    property bool error: false
    // Neither success nor error: a feature still to come, nothing to do.
    property bool notice: false
    readonly property alias text: label.text
    readonly property alias hideTimer: timer

    function show(message, isError) {
        label.text = message
        root.error = !!isError
        root.notice = false
        timer.restart()
        root.state = "shown"
    }

    function showNotice(message) {
        label.text = message
        root.error = false
        root.notice = true
        timer.restart()
        root.state = "shown"
    }

    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: 56
    width: Math.min(content.implicitWidth + 32, 760)
    height: content.implicitHeight + 20
    radius: 10
    color: Theme.text
    opacity: 0
    visible: opacity > 0
    Accessible.role: Accessible.AlertMessage
    Accessible.name: label.text

    states: State {
        name: "shown"
        PropertyChanges { target: root; opacity: 1 }
    }
    transitions: Transition {
        NumberAnimation { property: "opacity"; duration: 180; easing.type: Easing.OutCubic }
    }

    Timer {
        id: timer
        interval: root.error ? 5000 : 3000
        onTriggered: root.state = ""
    }

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 9

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: root.error ? "error" : root.notice ? "info" : "check_circle"
            size: 19
            color: root.error ? "#f2a7a0" : root.notice ? "#c9d3ce" : Theme.okOnDark
        }
        Text {
            id: label
            objectName: "toastText"
            anchors.verticalCenter: parent.verticalCenter
            // A longer text wraps onto more lines: nothing of what it says is cut.
            width: Math.min(implicitWidth, 700)
            wrapMode: Text.Wrap
            color: "white"
            font.family: Theme.fontUi
            font.pointSize: Theme.pt(13.5)
        }
    }
}
