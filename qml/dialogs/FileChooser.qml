pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Dialogs
import Tuvel

// The program's file dialog, made on first open: it starts in the folder used last (else the home folder), its
// button says what it does, and the folder of the file chosen is remembered.
QtObject {
    id: chooser

    property string title
    property int fileMode: FileDialog.OpenFile
    property var nameFilters: []
    property string defaultSuffix
    property url currentFile
    // The window it opens over; the command sets give theirs, else the dialog finds its own.
    property Window parentWindow: null
    readonly property url currentFolder: App.fileFolder
    readonly property string acceptLabel: fileMode === FileDialog.SaveFile ? "Запиши" : "Отвори"
    readonly property string rejectLabel: "Отказ"
    readonly property url selectedFile: dialog ? dialog.selectedFile : ""
    readonly property list<url> selectedFiles: dialog ? dialog.selectedFiles : []
    readonly property var selectedNameFilter: dialog ? dialog.selectedNameFilter : null
    property FileDialog dialog: null

    signal accepted
    signal rejected

    // A suggested file for a save: its name in the start folder.
    function suggest(url) {
        currentFile = App.fileInFolder(decodeURIComponent(String(url).split("/").pop()))
    }

    function open() {
        if (!dialog) {
            const settings = parentWindow ? { parentWindow: parentWindow } : {}
            dialog = maker.createObject(chooser, settings) as FileDialog
        }
        dialog.currentFolder = App.fileFolder
        if (String(currentFile) !== "")
            dialog.currentFile = currentFile
        dialog.open()
    }

    property Component maker: Component {
        FileDialog {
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
    }
}
