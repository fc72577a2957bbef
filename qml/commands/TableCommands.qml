import QtQml
import Tuvel

// The shown table and its window: forms and keys of the dispatcher, columns, period, amounts,
// printing and export, and the help for the current tab.
CommandSet {
    id: tables
    objectName: "tableCommands"

    // "custom" asks for the days; "custom:dd.MM.yyyy:dd.MM.yyyy" takes them.
    function setRange(range) {
        const parts = range.split(":")
        if (range === "custom") {
            main.rangeDialog.start()
        } else if (parts[0] === "custom" && parts.length === 3) {
            const refusal = main.mainTable.setRange("custom", parts[1], parts[2])
            if (refusal !== "")
                App.notifyError(refusal)
        } else {
            main.mainTable.setRange(range)
        }
    }

    function exportAs(format) {
        if (!main.mainTable.exportable())
            return
        exportDialog.format = format
        exportDialog.suggest(main.mainTable.suggestedExportUrl(format))
        exportDialog.open()
    }

    handlers: [
        { key: "form:", tier: "prefix", arg: "text", run: key => main.formDialog.start(key) },
        { key: "columns", tier: "single", run: () => main.formDialog.start("columns:" + main.mainTable.view) },
        { key: "newWindow", tier: "single", run: () => main.openViewWindow(main.mainTable.view) },
        { key: "help", tier: "single", run: () => main.selectTab("help", "g:" + main.currentTab) },
        { key: "run:", tier: "laterPrefix", arg: "text", run: key => main.mainTable.runKey(key) },
        { key: "range:", tier: "laterPrefix", arg: "text", run: setRange },
        { key: "export:", tier: "laterPrefix", arg: "text", run: exportAs },
        { key: "analytic", run: () => main.mainTable.analytic = !main.mainTable.analytic },
        { key: "print", run: () => main.mainTable.printTable() },
        { key: "bgn", run: () => main.mainTable.bgn = !main.mainTable.bgn }
    ]

    FileChooser {
        id: exportDialog
        property string format: "xlsx"
        title: "Запис на справката"
        fileMode: FileChooser.SaveFile
        defaultSuffix: format
        nameFilters: [format === "csv" ? "CSV, разделител ; (*.csv)"
                      : format === "pdf" ? "PDF (*.pdf)"
                      : format === "json" ? "JSON (*.json)" : "Работна книга на Excel (*.xlsx)"]
        onAccepted: tables.main.mainTable.exportTo(selectedFile, format)
    }
}
