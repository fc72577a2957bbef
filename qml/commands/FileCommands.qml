import QtQml
import Tuvel

// The files attached to documents, entries, partners and assets, and their versions.
CommandSet {
    id: files
    objectName: "fileCommands"

    function attachTo(target) {
        if (target === "")
            return
        attachDialog.target = target
        attachDialog.open()
    }

    function attachToEntry() {
        const entry = main.journal.selectedEntryId()
        if (entry > 0)
            attachTo("entry:" + entry)
    }

    function filesOfSelection() {
        const target = main.attachTarget()
        if (target !== "")
            main.selectTab("rep", "att:" + target)
    }

    function newVersion(attachmentId) {
        versionDialog.attachmentId = attachmentId
        versionDialog.open()
    }

    handlers: [
        { key: "attach:", tier: "prefix", arg: "text", run: attachTo },
        { key: "attachVersion:", tier: "prefix", arg: "int", run: newVersion },
        { key: "openAttachment:", tier: "prefix", arg: "int", run: id => main.forms.openAttachment(id) },
        { key: "attachToSelection", run: () => attachTo(main.attachTarget()) },
        { key: "attachToEntry", run: attachToEntry },
        { key: "filesOfSelection", run: filesOfSelection }
    ]

    FileChooser {
        id: attachDialog
        property string target: "inbox"
        title: "Прикачване на файлове"
        fileMode: FileChooser.OpenFiles
        onAccepted: files.main.forms.attachFiles(selectedFiles, target)
    }
    FileChooser {
        id: versionDialog
        property int attachmentId: 0
        title: "Нова версия на файла"
        fileMode: FileChooser.OpenFile
        onAccepted: files.main.forms.attachVersion(selectedFile, attachmentId)
    }
}
