import QtQml
import Tuvel

// Receivables: the letters to partners as of today, opened as one PDF.
CommandSet {
    id: receivables
    objectName: "salesCommands"

    handlers: [
        { key: "reminders", run: () => receivables.main.actions.paymentReminders() },
        { key: "confirmations", run: () => receivables.main.actions.balanceConfirmations() }
    ]
}
