import QtQml
import QtQuick.Dialogs
import Tuvel

// Bank: a statement file (camt.053, MT940 or CSV) imported as a draft bank document.
CommandSet {
    id: bank
    objectName: "bankCommands"

    handlers: [
        { key: "camt", run: () => statementDialog.open() }
    ]

    FileChooser {
        id: statementDialog
        title: "Импорт на банково извлечение (camt.053, MT940 или CSV)"
        fileMode: FileDialog.OpenFile
        nameFilters: ["Банкови извлечения (*.xml *.sta *.mt940 *.940 *.txt *.csv)", "Всички файлове (*)"]
        onAccepted: bank.main.actions.importStatement(selectedFile)
    }
}
