import QtQml
import QtQuick.Dialogs
import Tuvel

// Stand-ins for the commands of features that are not part of the program yet: each shows the
// notice of a command without its feature and reports no success. A feature that lands brings its
// real handler in its domain's set and deletes its stand-in here; until then the real handler
// takes the stand-in's place.
CommandSet {
    id: pending
    objectName: "pendingCommands"
    pending: true

    // The notice instead of a false success, named after the ribbon button or menu entry being run.
    function unavailable(label) {
        App.notifyNotice(Navigation.stageMessage(main.runningLabel !== "" ? main.runningLabel : label, 0))
    }

    handlers: [
        { key: "checkUpdate", tier: "single", run: () => unavailable("Проверка за нова версия") },
        { key: "manual", tier: "single", run: () => unavailable("Ръководство") },
        { key: "vies", arg: "rowInt", run: () => unavailable("Проверка VIES") },
        { key: "payslips", run: () => unavailable("Фишове") },
        { key: "salaryFile", run: () => salaryDialog.open() },
        { key: "send", run: () => unavailable("Изпрати") },
        { key: "exportUbl", run: () => ublDialog.open() },
        { key: "importUbl", run: () => ublImportDialog.open() },
        { key: "sepa", run: () => unavailable("SEPA файл") },
        { key: "reconcile", run: () => unavailable("Равнение") }
    ]

    // The files these commands will read or write: the notice comes once one is chosen.
    FileChooser {
        id: salaryDialog
        title: "Файл за изплащане на заплати (SEPA)"
        fileMode: FileDialog.SaveFile
        defaultSuffix: "xml"
        nameFilters: ["SEPA pain.001 (*.xml)"]
        onAccepted: pending.unavailable("Файл за заплати")
    }
    FileChooser {
        id: ublDialog
        title: "Електронна фактура (UBL, Peppol BIS Billing 3.0)"
        fileMode: FileDialog.SaveFile
        defaultSuffix: "xml"
        nameFilters: ["Електронна фактура (*.xml)"]
        onAccepted: pending.unavailable("Електронна фактура (UBL)")
    }
    FileChooser {
        id: ublImportDialog
        title: "Импорт на електронна фактура (UBL)"
        fileMode: FileDialog.OpenFile
        nameFilters: ["Електронни фактури (*.xml)", "Всички файлове (*)"]
        onAccepted: pending.unavailable("Импорт на електронна фактура (UBL)")
    }
}
