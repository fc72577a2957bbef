import QtQml
import Tuvel

// Online services: the VIES check of the selected partner's VAT number and the check for a new program version.
CommandSet {
    id: online
    objectName: "onlineCommands"

    property alias vies: client

    busy: ({ vies: client.busy })

    handlers: [
        { key: "vies", arg: "rowInt", run: id => client.check(id) },
        // Its outcome comes back through the main window's connections to the updater.
        { key: "checkUpdate", tier: "single", run: () => Updater.check(true) }
    ]

    ViesClient {
        id: client
    }
}
