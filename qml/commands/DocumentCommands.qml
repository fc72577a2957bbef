import QtQml
import Tuvel

// New documents, the drafts and posted documents of the journal, and the import of entries.
CommandSet {
    id: documents
    objectName: "documentCommands"

    readonly property var presets: ({
        "new:cashIn": { kind: DocKinds.cash, preset: { debit: "@cash", credit: "411", basis: "Постъпление в брой" } },
        "new:expense": { kind: DocKinds.order, preset: { type: "АО", debit: "602", credit: "422", basis: "Авансов отчет",
                                                  multi: true } },
        "new:advance": { kind: DocKinds.cash, preset: { debit: "422", credit: "@cash", basis: "Служебен аванс" } }
    })

    function newFromPreset(key) {
        main.newDocument(presets[key].kind, presets[key].preset)
    }

    function selectedId() {
        return main.sel.selectedId
    }

    function storno() {
        const id = selectedId()
        // The right first, and what refuses the storno on any day: the dialog asks only for the date.
        if (!main.actions.permits("storno:" + id) || !main.actions.mayStorno(id))
            return
        main.confirm.askDate("Сторниране на " + main.sel.selectionReference,
                             "Ще бъде създадена обратна статия със знак минус, свързана с оригинала. Осчетоводеният документ не се изтрива.",
                             "Сторнирай", "Дата на сторното",
                             main.actions.stornoDate(id), date => {
                                 const reversal = main.actions.storno(id, date)
                                 // A refused right closes the dialog; a wrong date keeps it open to be mended.
                                 if (!reversal)
                                     return !main.actions.permits("storno:" + id, false)
                                 main.journal.select(reversal)
                                 return true
                             })
    }

    function deleteDraft() {
        const id = selectedId()
        main.confirm.ask("Изтриване на " + main.sel.selectionReference,
                         "Черновата ще бъде изтрита. Действието се записва в одитната следа.", "Изтрий",
                         () => main.actions.deleteDraft(id))
    }

    // A note that would be refused is told before the question, which says what happens to what was paid and asks
    // for the note's reason; an empty reason keeps the question open.
    function creditNote() {
        const id = selectedId()
        const question = main.actions.creditNoteQuestion(id)
        if (question === "")
            return
        main.confirm.askText("Кредитно известие към " + main.sel.selectionReference, question,
                             "Издай", "Основание за известието", "", reason => {
                                 return main.actions.creditNote(id, reason) > 0 || reason.trim() !== ""
                             })
    }

    function cloneSelected() {
        const created = main.actions.clone(selectedId())
        if (created)
            main.journal.select(created)
    }

    // The journal's reconciliation as an information toast.
    function reconcile() {
        const text = main.actions.reconciliation()
        if (text !== "")
            App.notify(text)
    }

    // Through the company's mail server when it is set, else with the system's mail program.
    function send() {
        const id = selectedId()
        if (main.actions.mailConfigured())
            main.formDialog.start("mail:" + id)
        else
            main.actions.sendByEmail(id)
    }

    handlers: [
        { key: "manual", tier: "single", run: () => main.actions.openManual() },
        { key: "new:cashIn", tier: "preset", run: () => newFromPreset("new:cashIn") },
        { key: "new:expense", tier: "preset", run: () => newFromPreset("new:expense") },
        { key: "new:advance", tier: "preset", run: () => newFromPreset("new:advance") },
        { key: "new:", tier: "prefix", arg: "text", run: kind => main.newDocument(kind) },
        { key: "trade:new:", tier: "prefix", arg: "text", run: kind => main.newDialog.startTrade(kind) },
        { key: "trade:edit:", tier: "prefix", arg: "int", run: id => main.newDialog.editTrade(id) },
        { key: "trade:pdf:", tier: "prefix", arg: "int", run: id => main.actions.openTradePdf(id) },
        { key: "saveTemplate", run: () => main.formDialog.start("template:new:" + selectedId()) },
        { key: "importEntries", run: () => entriesDialog.open() },
        { key: "reconcile", run: reconcile },
        { key: "expandAll", run: () => main.journal.setAllExpanded(!main.journal.allExpanded) },
        { key: "editDraft", run: () => main.newDialog.edit(selectedId()) },
        { key: "noteCredit", run: () => main.formDialog.start("note:credit:" + selectedId()) },
        { key: "noteDebit", run: () => main.formDialog.start("note:debit:" + selectedId()) },
        { key: "receivedCredit", run: () => main.formDialog.start("receivednote:credit:" + selectedId()) },
        { key: "receivedDebit", run: () => main.formDialog.start("receivednote:debit:" + selectedId()) },
        { key: "preview", run: () => main.preview.show(selectedId()) },
        { key: "clone", run: cloneSelected },
        { key: "creditNote", run: creditNote },
        { key: "storno", run: storno },
        { key: "delete", run: deleteDraft },
        { key: "post", run: () => main.actions.post(selectedId()) },
        { key: "send", run: send }
    ]

    FileChooser {
        id: entriesDialog
        title: "Импорт на статии (дата; вид; номер; основание; дебит; кредит; сума; контрагент; бележка)"
        fileMode: FileChooser.OpenFile
        nameFilters: ["Excel или CSV, суми в евро (*.xlsx *.csv *.txt)", "Excel или CSV, суми в лева (*.xlsx *.csv *.txt)"]
        onAccepted: documents.main.forms.importEntries(selectedFile, documents.inLeva(entriesDialog))
    }
    // The first imported draft is shown in the journal once the import, beside the window, has saved it.
    Connections {
        target: documents.main ? documents.main.forms : null
        function onEntriesImported(firstId) { documents.main.showInJournal(firstId) }
    }
}
