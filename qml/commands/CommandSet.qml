import QtQml

// The commands of one part of the window: its handlers of action keys and the dialogs they open.
// A handler is { key, tier, arg, run }:
//  - `key`: the whole action key, or the prefix (ending in a colon) of the keys it takes;
//  - `tier`: where it stands in the order of recognition, one of CommandTable's `tiers`
//    ("preset", "prefix", "single", "laterPrefix", "verb"; "verb" when left out);
//  - `arg`: what `run` is handed: "text" or "int" (the rest of the key after a prefix; text when
//    left out), "rowText" or "rowInt" (the text between the first and the second colon of the
//    selected row's key); nothing for other whole keys;
//  - `run`: the function.
QtObject {
    id: commandSet

    // The main window, set by the command table that holds the set.
    property var main: null
    property var handlers: []
    // Operations of the set that are running, by name; the ribbon's conditions read "vies" and "rates".
    property var busy: ({})

    default property list<QtObject> objects

    // Its file and folder dialogs open over the main window.
    onMainChanged: {
        for (let i = 0; i < objects.length; ++i) {
            if (objects[i].parentWindow !== undefined)
                objects[i].parentWindow = main
        }
    }

    // Opens the dialog of an export (or of a storno) only for a user who holds its right: C++ answers by the key
    // the export is known by ("nap", "saft:2026-3", "cert:2026", ...) and tells a refusal itself, before anything
    // is filled in. `ready` (optional) asks next whether the books hold what the file needs, and tells its own
    // refusal; `prepare` (optional) readies the dialog first.
    function offerExport(what, dialog, prepare, ready) {
        if (!main.actions.permits(what))
            return false
        if (ready && !ready())
            return false
        if (prepare)
            prepare()
        dialog.open()
        return true
    }

    // The second of two name filters of a file dialog means amounts in leva.
    function inLeva(dialog) {
        return !!dialog.selectedNameFilter && dialog.selectedNameFilter.index === 1
    }
}
