import QtQuick.Dialogs
import Tuvel

// The file dialog of a FileChooser, made from this file at the chooser's first opening.
FileDialog {
    required property FileChooser chooser

    title: chooser.title
    fileMode: chooser.fileMode
    nameFilters: chooser.nameFilters
    defaultSuffix: chooser.defaultSuffix
    acceptLabel: chooser.acceptLabel
    rejectLabel: chooser.rejectLabel
    onAccepted: {
        App.rememberFile(fileMode === FileDialog.OpenFiles ? selectedFiles[0] : selectedFile)
        chooser.accepted()
    }
    onRejected: chooser.rejected()
}
