import QtQuick

// Makes a part of the main window from a file of its own the first time it is asked for, so that the window's
// first frame waits neither for the part's types nor for its objects. The file's root takes the window as `main`.
Loader {
    // The part's file, resolved where it is set.
    property url file
    // The main window.
    property var main

    function make() {
        if (!item)
            setSource(file, { main: main })
        return item
    }
}
