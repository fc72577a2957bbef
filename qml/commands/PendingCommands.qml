import QtQml
import Tuvel

// Stand-ins for the commands of features that are not part of the program yet: each shows the
// notice of a command without its feature and reports no success. A feature that lands brings its
// real handler in its domain's set and deletes its stand-in here; until then the real handler
// takes the stand-in's place.
CommandSet {
    id: pending
    objectName: "pendingCommands"
    pending: true

    // The notice instead of a false success, named after the ribbon button or menu entry being run.
    function unavailable(label) {
        App.notifyNotice(Navigation.stageMessage(main.runningLabel !== "" ? main.runningLabel : label, 0))
    }

    handlers: [
        { key: "manual", tier: "single", run: () => unavailable("Ръководство") }
    ]
}
