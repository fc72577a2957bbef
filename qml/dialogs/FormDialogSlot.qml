import Tuvel

// The main window's form dialog, made from this file of its own the first time it is used.
DialogSlot {
    id: slot

    required property var main

    dialog: formDialogMade

    FormDialog {
        id: formDialogMade
        objectName: "formDialog"
        onSubmitted: (key, result) => slot.main.formSubmitted(key, result)
    }
}
