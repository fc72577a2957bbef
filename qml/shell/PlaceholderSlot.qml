import Tuvel

// The main window's card for a key no view answers, made from this file of its own the first time one is shown.
PlaceholderView {
    required property var main

    objectName: "placeholder"
    title: main.currentView ? main.currentView.title : ""
    subtitle: main.currentView ? main.currentView.sub : ""
}
