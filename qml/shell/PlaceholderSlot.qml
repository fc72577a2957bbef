import Tuvel

// The main window's notice of a view still to come, made from this file of its own the first time one is shown.
PlaceholderView {
    required property var main

    objectName: "placeholder"
    title: main.currentView ? main.currentView.title : ""
    subtitle: main.currentView ? main.currentView.sub : ""
    stage: main.currentView && main.currentView.stage ? main.currentView.stage : 0
}
