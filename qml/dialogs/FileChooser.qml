pragma ComponentBehavior: Bound

import QtQuick
import Tuvel

// The program's file dialog, made on first open: it starts in the folder used last (else the home folder), its
// button says what it does, and the folder of the file chosen is remembered. The dialog comes from a file of its
// own, so that it is made only when one is first opened.
QtObject {
    id: chooser

    enum FileMode { OpenFile, OpenFiles, SaveFile }

    property string title
    property int fileMode: FileChooser.OpenFile
    property var nameFilters: []
    property string defaultSuffix
    property url currentFile
    // A folder to start in instead of the one used last; empty for none.
    property url startFolder
    // The window it opens over; the command sets give theirs.
    property var parentWindow: null
    readonly property url currentFolder: App.fileFolder
    readonly property string acceptLabel: fileMode === FileChooser.SaveFile ? "Запиши" : "Отвори"
    readonly property string rejectLabel: "Отказ"
    readonly property url selectedFile: dialog ? dialog.selectedFile : ""
    readonly property list<url> selectedFiles: dialog ? dialog.selectedFiles : []
    readonly property var selectedNameFilter: dialog ? dialog.selectedNameFilter : null
    // The file dialog, null before the first opening.
    property var dialog: null

    signal accepted
    signal rejected

    // A suggested file for a save: its name in the start folder.
    function suggest(url) {
        currentFile = App.fileInFolder(decodeURIComponent(String(url).split("/").pop()))
    }

    function open() {
        if (!dialog) {
            const settings = { chooser: chooser, folderMode: false }
            if (parentWindow)
                settings.parent = parentWindow.contentItem
            dialog = Qt.createComponent(Qt.resolvedUrl("FileChooserDialog.qml")).createObject(chooser, settings)
        }
        dialog.title = title
        dialog.fileMode = fileMode
        dialog.nameFilters = nameFilters
        dialog.defaultSuffix = defaultSuffix
        dialog.currentFolder = String(startFolder) !== "" ? startFolder : App.fileFolder
        dialog.currentFile = currentFile
        dialog.open()
    }
}
