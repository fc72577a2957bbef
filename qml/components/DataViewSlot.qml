import Tuvel

// The main window's table view, made from this file of its own the first time a tab with a table is shown.
DataView {
    id: slot

    required property var main

    objectName: "dataView"
    table: main.mainTable
    onPreviewRequested: docId => slot.main.preview.show(docId)
    onConfirmRequested: (row, c) => slot.main.confirm.ask(c.title, c.text, c.ok, () => slot.table.activate(row))
}
