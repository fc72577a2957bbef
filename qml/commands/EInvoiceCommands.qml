import QtQml
import Tuvel

// E-invoices: a posted sales document written as UBL, a supplier's UBL invoice entered as a draft purchase.
CommandSet {
    id: einvoices
    objectName: "einvoiceCommands"

    function exportSelected() {
        einvoices.offerExport("ubl", ublDialog, () => ublDialog.suggest(einvoiceActions.suggestedUblUrl(main.sel.selectedId)))
    }

    function importFile(file) {
        const created = einvoiceActions.importUbl(file)
        if (!created)
            return
        main.selectTab("ops")
        main.journal.select(created)
    }

    handlers: [
        { key: "exportUbl", run: exportSelected },
        { key: "importUbl", run: () => ublImportDialog.open() }
    ]

    EInvoiceActions {
        id: einvoiceActions
        objectName: "einvoiceActions"
    }

    FileChooser {
        id: ublDialog
        title: "Електронна фактура (UBL, Peppol BIS Billing 3.0)"
        fileMode: FileChooser.SaveFile
        defaultSuffix: "xml"
        nameFilters: ["Електронна фактура (*.xml)"]
        onAccepted: einvoiceActions.exportUbl(einvoices.main.sel.selectedId, selectedFile)
    }
    FileChooser {
        id: ublImportDialog
        title: "Импорт на електронна фактура (UBL)"
        fileMode: FileChooser.OpenFile
        nameFilters: ["Електронни фактури (*.xml)", "Всички файлове (*)"]
        onAccepted: einvoices.importFile(selectedFile)
    }
}
