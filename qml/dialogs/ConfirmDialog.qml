import QtQuick
import Tuvel

// The yes-or-no question asked before irreversible steps.
ModalCard {
    id: dialog

    property string title: ""
    property string text: ""
    property string okText: "Потвърди"
    property string cancelText: "Отказ"
    property var onConfirm: null
    // A question that asks for a date as well ("dd.MM.yyyy"): its callback gets the date's text and stays open
    // when it returns false.
    property bool asksDate: false
    property string dateLabel: ""
    readonly property alias dateText: dateField.text

    function ask(title, text, okText, callback) {
        asksDate = false
        dialog.title = title
        dialog.text = text
        dialog.okText = okText
        dialog.onConfirm = callback
        open()
    }

    function askDate(title, text, okText, label, date, callback) {
        ask(title, text, okText, callback)
        asksDate = true
        dateLabel = label
        dateField.text = date
        dateField.inputItem.forceActiveFocus()
        dateField.inputItem.selectAll()
    }

    function confirm() {
        const callback = onConfirm
        if (asksDate) {
            if (callback && callback(dateField.text) === false)
                return
            close()
            return
        }
        close()
        if (callback)
            callback()
    }

    width: 440

    Column {
        width: parent.width

        DialogTitle {
            text: dialog.title
        }
        DialogNote {
            visible: true
            topPadding: 8
            text: dialog.text
            lineHeight: 1.15
            font.pointSize: Theme.pt(14)
        }
        FormField {
            id: dateField
            objectName: "confirmDate"
            visible: dialog.asksDate
            x: 24
            width: 160
            topPadding: 14
            label: dialog.dateLabel
            placeholder: "дд.мм.гггг"
            onAccepted: dialog.confirm()
        }
        DialogButtons {
            okText: dialog.okText
            cancelText: dialog.cancelText
            onCancelled: dialog.close()
            onConfirmed: dialog.confirm()
        }
    }
}
