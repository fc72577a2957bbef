import QtQml
import Tuvel

// The VAT files of the month for the revenue agency.
CommandSet {
    id: vat
    objectName: "vatCommands"

    handlers: [
        { key: "napFiles", run: () => napDialog.open() }
    ]

    FolderChooser {
        id: napDialog
        title: "Папка за файловете за НАП"
        onAccepted: vat.main.actions.exportNapFiles(selectedFolder)
    }
}
