import Tuvel

// The main window's choice of a period, made from this file of its own the first time it is used.
DialogSlot {
    id: slot

    required property var main

    dialog: rangeDialogMade

    RangeDialog {
        id: rangeDialogMade
        table: slot.main.mainTable
    }
}
