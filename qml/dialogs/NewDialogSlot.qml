import Tuvel

// The main window's dialog of a new document, made from this file of its own the first time it is used.
DialogSlot {
    id: slot

    required property var main

    dialog: newDialogMade

    NewDocumentDialog {
        id: newDialogMade
        objectName: "newDialog"
        onSaved: (docId, message) => {
            slot.main.showInJournal(docId)
            App.notify(message)
        }
        onTradeSaved: (tradeId, message) => {
            slot.main.selectTab(newDialogMade.form.isSale ? "sales" : "buy", "td:" + tradeId)
            App.notify(message)
        }
    }
}
