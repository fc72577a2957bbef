pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Dialogs
import Tuvel

// The program's folder dialog, made on first open: it starts in the folder used last (else the home folder) and
// remembers the one chosen.
QtObject {
    id: chooser

    property string title
    // The window it opens over; the command sets give theirs, else the dialog finds its own.
    property Window parentWindow: null
    readonly property url selectedFolder: dialog ? dialog.selectedFolder : ""
    property FolderDialog dialog: null

    signal accepted
    signal rejected

    function open() {
        if (!dialog) {
            const settings = parentWindow ? { parentWindow: parentWindow } : {}
            dialog = maker.createObject(chooser, settings) as FolderDialog
        }
        dialog.currentFolder = App.fileFolder
        dialog.open()
    }

    property Component maker: Component {
        FolderDialog {
            title: chooser.title
            acceptLabel: "Избери"
            rejectLabel: "Отказ"
            onAccepted: {
                App.rememberFile(selectedFolder)
                chooser.accepted()
            }
            onRejected: chooser.rejected()
        }
    }
}
