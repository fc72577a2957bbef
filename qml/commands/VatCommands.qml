import QtQml
import Tuvel

// The VAT files of the month for the revenue agency and the check of the month's ledgers.
CommandSet {
    id: vat
    objectName: "vatCommands"

    handlers: [
        { key: "napFiles", run: () => vat.offerExport("nap", napDialog) },
        { key: "vatCheck", run: () => vat.main.actions.checkVat() }
    ]

    FolderChooser {
        id: napDialog
        title: "Папка за файловете за НАП"
        onAccepted: vat.main.actions.exportNapFiles(selectedFolder)
    }
}
