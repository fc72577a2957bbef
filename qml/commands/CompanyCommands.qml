import QtQml
import Tuvel

// The company's data as a whole: its copies, logo and legal parameters, the exchange of data with
// files and the files written into a folder for the authorities and the data subjects.
CommandSet {
    id: company
    objectName: "companyCommands"

    function importFile(kind) {
        dataDialog.kind = kind
        dataDialog.open()
    }

    function declarationFile(what) {
        company.offerExport(what, declDialog, () => declDialog.what = what, () => declarationActions.ready(what))
    }

    function runTask(task) {
        App.runTask(task)
        main.mainTable.reload()
    }

    function backup() {
        company.offerExport("backup", backupDialog, () => backupDialog.suggest(main.forms.suggestedBackupUrl()))
    }

    function applyLegalPackage(file) {
        const result = main.forms.previewLegalPackage(file)
        if (!result.ok)
            App.notifyError(result.error)
        else if (result.pending === 0)
            App.notify(result.text + " Няма какво да се прилага.")
        else
            main.confirm.ask(result.title, result.text, "Приложи", () => main.forms.applyLegalPackage(file))
    }

    handlers: [
        { key: "declFile:", tier: "prefix", arg: "text", run: declarationFile },
        { key: "importFile:", tier: "laterPrefix", arg: "text", run: importFile },
        { key: "runTask:", tier: "laterPrefix", arg: "text", run: runTask },
        { key: "importLegal", run: () => legalDialog.open() },
        { key: "logo", run: () => logoDialog.open() },
        { key: "backup", run: backup }
    ]

    DeclarationActions {
        id: declarationActions
        objectName: "declarationActions"
    }

    FileChooser {
        id: dataDialog
        property string kind: "partners"
        title: kind === "sealed" ? "Шифрован архив на „Orvexa“"
             : kind === "exchange" ? "Файл за обмен на данни (JSON)"
             : kind === "items" ? "Стоки и услуги (таблица)" : "Контрагенти (таблица)"
        fileMode: FileChooser.OpenFile
        nameFilters: [kind === "sealed" ? "Шифрован архив (*.orx-enc)"
                      : kind === "exchange" ? "JSON (*.json)" : "Excel или CSV (*.xlsx *.csv *.txt)"]
        onAccepted: {
            if (kind === "sealed")
                company.main.formDialog.start("decbackup:" + selectedFile.toString())
            else
                company.main.forms.importData(kind, selectedFile)
        }
    }
    FileChooser {
        id: logoDialog
        title: "Лого на фирмата (PNG или JPEG, до 512 KB)"
        fileMode: FileChooser.OpenFile
        nameFilters: ["Изображения (*.png *.jpg *.jpeg)"]
        onAccepted: company.main.forms.importLogo(selectedFile)
    }
    FileChooser {
        id: legalDialog
        title: "Пакет със законови параметри"
        fileMode: FileChooser.OpenFile
        nameFilters: ["Пакет на Orvexa (*.json)", "Всички файлове (*)"]
        onAccepted: company.applyLegalPackage(selectedFile)
    }
    FileChooser {
        id: backupDialog
        title: "Копие на данните на фирмата"
        fileMode: FileChooser.SaveFile
        defaultSuffix: "orx"
        nameFilters: ["Файл на фирма Orvexa (*.orx)"]
        onAccepted: company.main.forms.backupTo(selectedFile)
    }
    FolderChooser {
        id: declDialog
        property string what: ""
        title: what.startsWith("cert") ? "Папка за служебните бележки"
             : what === "sealed" ? "Папка за шифрования архив"
             : what.startsWith("subject") ? "Папка за файла с личните данни"
             : what.startsWith("gfo") || what.startsWith("nsi") ? "Папка за отчетите"
             : "Папка за файла за НАП"
        onAccepted: {
            if (what === "sealed")
                company.main.formDialog.start("encbackup:" + selectedFolder.toString())
            else
                declarationActions.exportDeclaration(what, selectedFolder)
        }
    }
}
