import QtQuick
import QtQuick.Window
import QWindowKit 1.0

Window {
    id: window

    // Start-up state asked for on the command line ("tab" and "action" options).
    property string initialTab: ""
    property string initialAction: ""

    width: 1280
    height: 800
    title: "Orvexa"

    // Set up by the main window's chrome once it has a title bar and window buttons;
    // until then the window keeps its system frame.
    WindowAgent {
        id: windowAgent
    }

    Component.onCompleted: visible = true
}
