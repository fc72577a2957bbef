import QtQuick
import QtQuick.Dialogs
import Tuvel

// The program's folder dialog: it starts in the folder used last (else the home folder) and remembers the one chosen.
FolderDialog {
    currentFolder: App.fileFolder
    acceptLabel: "Избери"
    rejectLabel: "Отказ"
    onAccepted: App.rememberFile(selectedFolder)
}
