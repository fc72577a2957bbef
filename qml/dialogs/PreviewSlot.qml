import Tuvel

// The main window's document preview, made from this file of its own the first time it is used: the preview's file
// dialog is not imported before then.
DialogSlot {
    id: slot

    required property var main

    dialog: previewMade

    DocumentPreview {
        id: previewMade
        objectName: "preview"
        actions: slot.main.actions
    }
}
