import Tuvel

// The main window's question before a change, made from this file of its own the first time it is asked.
DialogSlot {
    required property var main

    dialog: confirmMade

    ConfirmDialog {
        id: confirmMade
    }
}
