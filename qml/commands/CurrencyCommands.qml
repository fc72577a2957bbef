import QtQml
import Tuvel

// Currencies: the download of the central bank's exchange rates, by hand or for the planned task "rates".
CommandSet {
    id: currency
    objectName: "currencyCommands"

    property alias rates: client

    handlers: [
        { key: "fetchRates", run: () => client.fetch() }
    ]

    RatesClient {
        id: client
    }

    Connections {
        target: App
        function onRatesWanted(planned) { client.fetchForTask(planned) }
    }
}
