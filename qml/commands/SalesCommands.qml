import QtQml
import Tuvel

// Receivables: the letters to partners as of today, opened as one PDF.
CommandSet {
    id: receivables
    objectName: "salesCommands"

    handlers: [
        { key: "reminders", run: () => letterActions.paymentReminders() },
        { key: "confirmations", run: () => letterActions.balanceConfirmations() }
    ]

    LetterActions {
        id: letterActions
        objectName: "letterActions"
    }
}
