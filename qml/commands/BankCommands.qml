import QtQml
import Tuvel

// Bank: a statement file (camt.053, MT940 or CSV) imported as a draft bank document, and the SEPA file of
// the payment orders and budget payments that wait for the bank.
CommandSet {
    id: bank
    objectName: "bankCommands"

    // The imported draft is shown in the journal, where it is checked and posted.
    Connections {
        target: bank.main ? bank.main.actions : null
        function onStatementImported(id) {
            if (id !== 0) {
                bank.main.selectTab("ops")
                bank.main.journal.select(id)
            }
        }
        // A file that names none of the company's accounts: the user picks the one it is of, and it is read again.
        function onStatementAccountAsked(file, accounts, company) {
            bank.askAccount(file, accounts, company)
        }
    }

    // The choice of the statement's account, made the first time it is asked.
    property var accountDialog: null

    function askAccount(file, accounts, company) {
        if (!accountDialog) {
            accountDialog = Qt.createComponent(Qt.resolvedUrl("../dialogs/StatementAccountDialog.qml"))
                .createObject(bank, { parent: bank.main.contentItem, objectName: "statementAccountDialog" })
            accountDialog.accountChosen.connect((chosenFile, id, chosenCompany) =>
                bank.main.actions.importStatement(chosenFile, id, chosenCompany))
        }
        accountDialog.ask(file, accounts, company)
    }

    function sepa() {
        if (!bank.main.actions.permits("sepa"))
            return
        if (sepaActions.pendingPaymentOrders() === 0) {
            App.notifyError("Няма наредени плащания. Използвайте „Нареди“ в Покупки › Задължения.")
            return
        }
        sepaDialog.suggest(sepaActions.suggestedSepaUrl())
        sepaDialog.open()
    }

    handlers: [
        { key: "camt", run: () => {
            statementDialog.startFolder = bank.main.actions.samplesFolder()
            statementDialog.open()
        } },
        { key: "sepa", run: sepa }
    ]

    SepaActions {
        id: sepaActions
        objectName: "sepaActions"
    }

    FileChooser {
        id: statementDialog
        title: "Импорт на банково извлечение (camt.053, MT940 или CSV)"
        fileMode: FileChooser.OpenFile
        nameFilters: ["Банкови извлечения (*.xml *.sta *.mt940 *.940 *.txt *.csv)", "Всички файлове (*)"]
        onAccepted: bank.main.actions.importStatement(selectedFile)
    }
    FileChooser {
        id: sepaDialog
        title: "Запис на SEPA файл за банката"
        fileMode: FileChooser.SaveFile
        defaultSuffix: "xml"
        nameFilters: ["SEPA pain.001 (*.xml)"]
        onAccepted: sepaActions.exportSepa(selectedFile)
    }
}
