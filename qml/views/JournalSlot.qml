import Tuvel

// The main window's journal, made from this file of its own just after the window's first frame.
JournalView {
    id: slot

    required property var main

    objectName: "journalView"
    journal: main.journal
    actions: main.actions
    tAccountOn: main.tAccountOn
    onPreviewRequested: docId => slot.main.previewFromJournal(docId)
    onSearchRequested: text => slot.main.searchFor(text)
}
