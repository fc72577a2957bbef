import QtQuick
import Tuvel

// The yes-or-no question asked before irreversible steps.
ModalCard {
    id: dialog

    property string title: ""
    property string text: ""
    property string okText: "Потвърди"
    property var onConfirm: null

    function ask(title, text, okText, callback) {
        dialog.title = title
        dialog.text = text
        dialog.okText = okText
        dialog.onConfirm = callback
        open()
    }

    function confirm() {
        const callback = onConfirm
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
        DialogButtons {
            okText: dialog.okText
            onCancelled: dialog.close()
            onConfirmed: dialog.confirm()
        }
    }
}
