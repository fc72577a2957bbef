import QtQml
import Tuvel

// The records of the nomenclature tab: new and edited records, deletions, the chart of accounts
// and the opening balances.
CommandSet {
    id: nomenclature
    objectName: "nomenclatureCommands"

    function editSelected() {
        if (main.selectedKey !== "")
            main.formDialog.start(main.selectedKey)
    }

    function deleteSelected() {
        const key = main.selectedKey
        main.confirm.ask("Изтриване", "Записът ще бъде изтрит. Действието се записва в одитната следа.", "Изтрий",
                         () => main.mainTable.runKey("delete:" + key))
    }

    handlers: [
        { key: "nomNew", run: () => main.formDialog.start(main.nomForms[main.currentSubView] + ":new") },
        { key: "editSelected", run: editSelected },
        { key: "deleteSelected", run: deleteSelected },
        { key: "ledgerSelected", arg: "rowText", run: account => main.selectTab("rep", "gl:" + account) },
        { key: "importOpening", run: () => importDialog.open() },
        { key: "importChart", run: () => chartDialog.open() }
    ]

    FileChooser {
        id: chartDialog
        title: "Сметкоплан (сметка; наименование; вид; аналитичност)"
        fileMode: FileChooser.OpenFile
        nameFilters: ["Excel или CSV (*.xlsx *.csv *.txt)"]
        onAccepted: nomenclature.main.forms.importChart(selectedFile)
    }
    FileChooser {
        id: importDialog
        title: "Начални салда (сметка; контрагент; дебит; кредит)"
        fileMode: FileChooser.OpenFile
        nameFilters: ["Excel или CSV, суми в евро (*.xlsx *.csv *.txt)", "Excel или CSV, суми в лева (*.xlsx *.csv *.txt)"]
        onAccepted: nomenclature.main.forms.importOpeningBalances(selectedFile, nomenclature.inLeva(importDialog))
    }
}
