import QtQuick
import Tuvel

// Asks for a custom report period; the table model checks the dates and this dialog shows its refusal.
ModalCard {
    id: dialog

    required property TableModel table

    function start() {
        fromField.text = table.rangeFromText
        toField.text = table.rangeToText
        error.text = ""
        open()
    }

    function apply() {
        const refusal = table.setRange("custom", fromField.text, toField.text)
        if (refusal === "")
            close()
        else
            error.text = refusal
    }

    width: 420

    Column {
        width: parent.width

        DialogTitle {
            text: "Период на справката"
            wrapMode: Text.NoWrap
        }
        DialogNote {
            topPadding: 6
            text: "В рамките на една финансова година; началните салда са към 01.01."
        }
        Item {
            width: parent.width
            height: 16 + dates.height

            Row {
                id: dates
                x: 24
                y: 16
                width: parent.width - 48
                spacing: 12

                FormField {
                    id: fromField
                    width: (dates.width - dates.spacing) / 2
                    label: "От дата"
                    placeholder: "дд.мм.гггг"
                }
                FormField {
                    id: toField
                    width: (dates.width - dates.spacing) / 2
                    label: "До дата"
                    placeholder: "дд.мм.гггг"
                }
            }
        }
        DialogNote {
            id: error
            topPadding: 8
            color: Theme.danger
        }
        DialogButtons {
            okText: "Приложи"
            onCancelled: dialog.close()
            onConfirmed: dialog.apply()
        }
    }
}
