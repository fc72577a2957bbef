import QtQml
import Tuvel

// The migration and BI pages: the year's exchange file, the BI views as CSV and the import templates, each
// written into a chosen folder.
CommandSet {
    id: exchange
    objectName: "exchangeCommands"

    function exchangeFile(year) {
        exchange.offerExport("exchange:" + year, folderDialog, () => {
            folderDialog.what = "exchange"
            folderDialog.year = year
        })
    }

    function choose(what) {
        exchange.offerExport(what, folderDialog, () => folderDialog.what = what)
    }

    handlers: [
        { key: "exchangeFile:", tier: "prefix", arg: "text", run: exchangeFile },
        { key: "biFile", run: () => choose("bi") },
        { key: "exchangeTemplates", run: () => choose("templates") }
    ]

    ExchangeActions {
        id: exchangeActions
        objectName: "exchangeActions"
    }

    FolderChooser {
        id: folderDialog
        property string what: ""
        property string year: ""
        title: "Папка за файловете"
        onAccepted: {
            if (what === "exchange")
                exchangeActions.exportExchange(year, selectedFolder)
            else if (what === "bi")
                exchangeActions.exportBiViews(selectedFolder)
            else
                exchangeActions.exportTemplates(selectedFolder)
        }
    }
}
