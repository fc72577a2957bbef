pragma ComponentBehavior: Bound

import QtQuick
import Tuvel

// Asks which of the company's bank accounts a statement file is of, when the file names none of them and several
// are in its currency. Nothing is chosen for the user: the import goes on with the account picked.
ModalCard {
    id: dialog

    // The statement file, the accounts offered, each { id, code, name, iban }, and the company file they are of.
    property url file
    property var accounts: []
    property string company
    property int chosen: -1

    signal accountChosen(url file, int accountId, string company)

    onChosenChanged: error.text = ""

    function ask(file, accounts, company) {
        dialog.file = file
        dialog.accounts = accounts
        dialog.company = company
        chosen = -1
        error.text = ""
        open()
    }

    function confirm() {
        if (chosen < 0) {
            error.text = "Изберете банковата сметка."
            return
        }
        const id = Number(accounts[chosen].id)
        close()
        accountChosen(file, id, company)
    }

    width: 520

    Column {
        width: parent.width

        DialogTitle {
            text: "Банкова сметка на извлечението"
        }
        DialogNote {
            topPadding: 8
            text: "Файлът „" + decodeURIComponent(String(dialog.file).split("/").pop())
                  + "“ не посочва сметка на фирмата. Изберете сметката, по която да се запишат движенията му."
            lineHeight: 1.15
            font.pointSize: Theme.pt(14)
        }
        Column {
            x: 24
            width: parent.width - 48
            topPadding: 14
            spacing: 6

            Repeater {
                model: dialog.accounts

                Rectangle {
                    id: row

                    required property var modelData
                    required property int index
                    readonly property bool picked: dialog.chosen === index

                    objectName: "statementAccount:" + modelData.code
                    width: parent.width
                    height: 54
                    radius: 8
                    color: picked ? Theme.selection : area.containsMouse ? Theme.surfaceAlt : Theme.surface
                    border.color: picked ? Theme.primary : Theme.border
                    border.width: picked ? 2 : 1

                    Rectangle {
                        id: mark
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        width: 16
                        height: 16
                        radius: 8
                        color: "transparent"
                        border.color: row.picked ? Theme.primary : Theme.inputBorder
                        border.width: 2

                        Rectangle {
                            anchors.centerIn: parent
                            width: 8
                            height: 8
                            radius: 4
                            color: Theme.primary
                            visible: row.picked
                        }
                    }
                    Column {
                        anchors.left: mark.right
                        anchors.leftMargin: 12
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2

                        Text {
                            width: parent.width
                            elide: Text.ElideRight
                            text: row.modelData.code + "  ·  " + row.modelData.name
                            color: Theme.text
                            font.family: Theme.fontUi
                            font.pointSize: Theme.pt(13)
                            font.weight: Font.DemiBold
                        }
                        Text {
                            width: parent.width
                            elide: Text.ElideRight
                            text: row.modelData.iban !== "" ? row.modelData.iban : "без IBAN"
                            color: Theme.textSecondary
                            font.family: Theme.fontMono
                            font.pointSize: Theme.pt(12)
                        }
                    }
                    HoverArea {
                        id: area
                        onClicked: dialog.chosen = row.index
                        onDoubleClicked: {
                            dialog.chosen = row.index
                            dialog.confirm()
                        }
                    }
                }
            }
        }
        DialogNote {
            id: error
            topPadding: 8
            color: Theme.danger
        }
        DialogButtons {
            okText: "Импортирай"
            onCancelled: dialog.close()
            onConfirmed: dialog.confirm()
        }
    }
}
