import QtQml
import Tuvel

// The SAF-T page: the month's file for the revenue agency, written into a chosen folder.
CommandSet {
    id: saft
    objectName: "saftCommands"

    function saftFile(month) {
        saft.offerExport("saft:" + month, saftDialog, () => saftDialog.month = month)
    }

    handlers: [
        { key: "saftFile:", tier: "prefix", arg: "text", run: saftFile }
    ]

    SaftActions {
        id: saftActions
        objectName: "saftActions"
    }

    FolderChooser {
        id: saftDialog
        property string month: ""
        title: "Папка за файла за НАП"
        onAccepted: saftActions.exportSaft(month, selectedFolder)
    }
}
