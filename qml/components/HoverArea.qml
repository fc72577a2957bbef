import QtQuick

// Makes its parent a clickable, hover-aware target; declared as the parent's last child.
MouseArea {
    anchors.fill: parent
    hoverEnabled: true
    cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
}
