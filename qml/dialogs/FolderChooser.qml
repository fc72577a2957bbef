pragma ComponentBehavior: Bound

import QtQuick
import Tuvel

// The program's folder dialog, made on first open: it starts in the folder used last (else the home folder) and
// remembers the one chosen, which is always the folder it shows. The dialog is the file dialog's, showing folders.
QtObject {
    id: chooser

    property string title
    // The window it opens over; the command sets give theirs.
    property var parentWindow: null
    readonly property url selectedFolder: dialog ? dialog.selectedFolder : ""
    // The folder dialog, null before the first opening.
    property var dialog: null

    signal accepted
    signal rejected

    function open() {
        if (!dialog) {
            const settings = { chooser: chooser, folderMode: true }
            if (parentWindow)
                settings.parent = parentWindow.contentItem
            dialog = Qt.createComponent(Qt.resolvedUrl("FileChooserDialog.qml")).createObject(chooser, settings)
        }
        dialog.title = title
        dialog.currentFolder = App.fileFolder
        dialog.open()
    }
}
