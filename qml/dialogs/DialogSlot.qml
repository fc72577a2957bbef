import QtQuick

// Holds a dialog made on first use, from a file of its own that the main window's slot loader reads.
Item {
    property var dialog
}
