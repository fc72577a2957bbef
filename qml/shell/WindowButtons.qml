import QtQuick
import Tuvel

// Minimise, maximise or restore, and close for the window that holds the row; hidden on macOS,
// where the system draws its own.
Row {
    id: root

    property alias minimizeButton: minimize
    property alias maximizeButton: maximize
    property alias closeButton: close
    readonly property var win: Window.window
    readonly property bool maximized: !!win && win.visibility === Window.Maximized

    component CaptionButton: Rectangle {
        id: button

        property string icon
        property int iconSize: 19
        property color hoverColor: Theme.hoverOnDark

        signal clicked()

        width: 42
        height: 34
        radius: 6
        color: area.containsMouse ? hoverColor : "transparent"
        Accessible.role: Accessible.Button

        Icon {
            anchors.centerIn: parent
            name: button.icon
            size: button.iconSize
            color: "white"
        }
        HoverArea {
            id: area
            cursorShape: Qt.ArrowCursor
            onClicked: button.clicked()
        }
    }

    visible: !App.isMac
    height: 34

    CaptionButton {
        id: minimize
        icon: "remove"
        Accessible.name: "Минимизиране"
        onClicked: if (root.win) root.win.showMinimized()
    }
    CaptionButton {
        id: maximize
        icon: root.maximized ? "filter_none" : "crop_square"
        iconSize: 16
        Accessible.name: root.maximized ? "Възстановяване" : "Максимизиране"
        onClicked: {
            if (!root.win)
                return
            if (root.maximized)
                root.win.showNormal()
            else
                root.win.showMaximized()
        }
    }
    CaptionButton {
        id: close
        icon: "close"
        hoverColor: Theme.closeHover
        Accessible.name: "Затваряне"
        onClicked: if (root.win) root.win.close()
    }
}
