import QtQml
import Tuvel

// The VAT files of the month for the revenue agency and the check of the month's ledgers.
CommandSet {
    id: vat
    objectName: "vatCommands"

    handlers: [
        { key: "napFiles", run: () => vat.offerExport("nap", napDialog) },
        { key: "vatCheck", run: () => vatActions.checkVat() }
    ]

    VatActions {
        id: vatActions
        objectName: "vatActions"
    }

    FolderChooser {
        id: napDialog
        title: "Папка за файловете за НАП"
        onAccepted: vatActions.exportNapFiles(selectedFolder)
    }
}
