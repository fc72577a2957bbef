import QtQuick
import QtQuick.Dialogs
import Tuvel

// The program's file dialog: it starts in the folder used last (else the home folder), its button says what it
// does, and the folder of the file chosen is remembered.
FileDialog {
    id: chooser

    // A suggested file for a save: its name in the start folder.
    function suggest(url) {
        currentFile = App.fileInFolder(decodeURIComponent(String(url).split("/").pop()))
    }

    currentFolder: App.fileFolder
    acceptLabel: fileMode === FileDialog.SaveFile ? "Запиши" : "Отвори"
    rejectLabel: "Отказ"
    onAccepted: App.rememberFile(fileMode === FileDialog.OpenFiles ? selectedFiles[0] : selectedFile)
}
