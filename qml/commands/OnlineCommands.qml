import QtQml
import Tuvel

// Online services: the VIES check of the selected partner's VAT number and the check for a new program version.
CommandSet {
    id: online
    objectName: "onlineCommands"

    property alias vies: client

    busy: ({ vies: client.busy })

    // Debug builds only ("--action updateDialog:downloading"): the update dialog in one of its states, for its pictures.
    function showUpdateState(state) {
        if (Updater.showForTest === undefined)
            return
        const failed = state === "error"
        Updater.showForTest(state, "1.1.0", "• Новите ставки на осигуровките за 2026 г.\n• По-бърз дневник на покупките",
                            failed ? "Изтегленият файл е повреден и няма да бъде инсталиран. Опитайте отново по-късно." : "",
                            0.42, "Изтегляне: 42% (21.0 MB от 50.0 MB)")
        main.updateDialog.open()
    }

    handlers: [
        { key: "vies", arg: "rowInt", run: id => client.check(id) },
        { key: "updateDialog:", tier: "prefix", run: showUpdateState },
        // Its outcome comes back through the main window's connections to the updater.
        { key: "checkUpdate", tier: "single", run: () => Updater.check(true) }
    ]

    ViesClient {
        id: client
    }
}
