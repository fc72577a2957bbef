import QtQuick.Dialogs
import Tuvel

// The folder dialog of a FolderChooser, made from this file at the chooser's first opening.
FolderDialog {
    required property FolderChooser chooser

    title: chooser.title
    acceptLabel: "Избери"
    rejectLabel: "Отказ"
    onAccepted: {
        App.rememberFile(selectedFolder)
        chooser.accepted()
    }
    onRejected: chooser.rejected()
}
