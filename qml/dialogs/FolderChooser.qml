pragma ComponentBehavior: Bound

import QtQuick
import Tuvel

// The program's folder dialog, made on first open: it starts in the folder used last (else the home folder) and
// remembers the one chosen. The dialog comes from a file of its own, so that the file dialogs are imported only
// when one is first opened.
QtObject {
    id: chooser

    property string title
    // The window it opens over; the command sets give theirs, else the dialog finds its own.
    property Window parentWindow: null
    readonly property url selectedFolder: dialog ? dialog.selectedFolder : ""
    // The folder dialog, null before the first opening.
    property var dialog: null

    signal accepted
    signal rejected

    function open() {
        if (!dialog) {
            const settings = parentWindow ? { chooser: chooser, parentWindow: parentWindow } : { chooser: chooser }
            dialog = Qt.createComponent(Qt.resolvedUrl("FolderChooserDialog.qml")).createObject(chooser, settings)
        }
        dialog.currentFolder = App.fileFolder
        dialog.open()
    }
}
