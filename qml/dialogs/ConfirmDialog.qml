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
    // A question that asks for a date as well ("dd.MM.yyyy"), or for a text (`asksText`): its callback gets the
    // field's text and the card stays open when it returns false.
    property bool asksDate: false
    property bool asksText: false
    property string dateLabel: ""
    readonly property alias dateText: dateField.text

    function ask(title, text, okText, callback) {
        asksDate = false
        asksText = false
        dialog.title = title
        dialog.text = text
        dialog.okText = okText
        dialog.onConfirm = callback
        open()
    }

    function askValue(title, text, okText, label, value, callback) {
        ask(title, text, okText, callback)
        dateLabel = label
        dateField.text = value
        dateField.inputItem.forceActiveFocus()
        dateField.inputItem.selectAll()
    }

    function askDate(title, text, okText, label, date, callback) {
        askValue(title, text, okText, label, date, callback)
        asksDate = true
    }

    function askText(title, text, okText, label, value, callback) {
        askValue(title, text, okText, label, value, callback)
        asksText = true
    }

    function confirm() {
        const callback = onConfirm
        if (asksDate || asksText) {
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
            visible: dialog.asksDate || dialog.asksText
            x: 24
            width: dialog.asksText ? parent.width - 48 : 160
            topPadding: 14
            label: dialog.dateLabel
            placeholder: dialog.asksText ? "" : "дд.мм.гггг"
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
