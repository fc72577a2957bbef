import QtQuick

// Makes a part of the main window from a file of its own the first time it is asked for, or once it is due, so that
// the window's first frame waits neither for the part's types nor for its objects. The file's root takes what it is
// a part of (the window, or the ribbon for its menu) as `main`. The part is kept once made.
Loader {
    // The part's file, resolved where it is set.
    property url file
    // What the part belongs to.
    property var main
    // Made as soon as this is true (a view when it is shown); else only when `make` is called.
    property bool due: false

    function make() {
        if (!item)
            setSource(file, { main: main })
        return item
    }

    onDueChanged: if (due) make()
    Component.onCompleted: if (due) make()
}
