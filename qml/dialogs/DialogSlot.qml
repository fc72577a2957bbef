import QtQuick

// Holds a dialog made on first use: the main window's repeaters of at most one slot, or its loaders, make it.
Item {
    property var dialog
}
