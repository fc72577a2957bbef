import Tuvel

// The main window's offer of a newer version, made from this file of its own the first time one is offered.
DialogSlot {
    required property var main

    dialog: updateMade

    UpdateDialog {
        id: updateMade
    }
}
