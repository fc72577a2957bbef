pragma ComponentBehavior: Bound

import QtQuick
import Tuvel

// The grid in which a document is typed as several journal lines; every edit goes to the model at once.
Column {
    id: root

    property var model
    property var accounts: []
    readonly property real amountWidth: 96
    readonly property real spacingX: 6
    readonly property real accountWidth: Math.max(120, Math.min(175, (width - 22 - amountWidth - 26 - 5 * spacingX) * 0.3))
    readonly property real noteWidth: Math.max(80, width - 22 - 2 * accountWidth - amountWidth - 26 - 5 * spacingX)

    spacing: 6

    // Asks the line of the row to take the keyboard in its first field.
    signal lineFocusRequested(int row)

    function focusLine(row) {
        lineFocusRequested(row)
    }

    Row {
        spacing: root.spacingX
        Caps { text: "№"; width: 22 }
        Caps { text: "ДЕБИТ"; width: root.accountWidth }
        Caps { text: "КРЕДИТ"; width: root.accountWidth }
        Caps { text: "СУМА, EUR"; width: root.amountWidth; horizontalAlignment: Text.AlignRight }
        Caps { text: "БЕЛЕЖКА"; width: root.noteWidth }
    }

    Repeater {
        id: rows
        model: root.model

        delegate: Row {
            id: line

            required property int index
            required property string debit
            required property string credit
            required property string amount
            required property string note
            readonly property bool isCurrent: root.model !== null && root.model.current === index
            readonly property int number: index + 1

            spacing: root.spacingX

            function focusFirst() {
                debitBox.focusBox()
            }

            Connections {
                target: root
                function onLineFocusRequested(row) {
                    if (row === line.index)
                        line.focusFirst()
                }
            }

            function remove() {
                const grid = root
                const target = Math.max(0, index - 1)
                grid.model.removeAt(index)
                // Qt.callLater is a method; Qt 6.4's lint takes it for a property of unknown kind.
                Qt.callLater(grid.focusLine, target) // qmllint disable type
            }

            function makeCurrent() {
                root.model.current = line.index
            }

            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_D && (event.modifiers & Qt.ControlModifier)) {
                    line.remove()
                    event.accepted = true
                }
            }

            Rectangle {
                width: 22
                height: 34
                radius: 6
                color: line.isCurrent ? Theme.selection : "transparent"
                Text {
                    anchors.centerIn: parent
                    text: line.number
                    color: Theme.textSecondary
                    font.family: Theme.fontMono
                    font.pointSize: Theme.pt(12)
                }
                HoverArea {
                    onClicked: line.makeCurrent()
                }
            }

            FormCombo {
                id: debitBox
                width: root.accountWidth
                compact: true
                label: "Дебит, ред " + line.number
                options: root.accounts
                value: line.debit
                onPicked: (value) => root.model.setValue(line.index, "debit", value)
                onFocused: line.makeCurrent()
            }

            FormCombo {
                width: root.accountWidth
                compact: true
                label: "Кредит, ред " + line.number
                options: root.accounts
                value: line.credit
                onPicked: (value) => root.model.setValue(line.index, "credit", value)
                onFocused: line.makeCurrent()
            }

            FormField {
                keyTargets: [line]
                width: root.amountWidth
                compact: true
                label: "Сума, ред " + line.number
                rightAligned: true
                placeholder: "0,00"
                text: line.amount
                onEdited: (text) => root.model.setValue(line.index, "amount", text)
                onFocused: line.makeCurrent()
            }

            FormField {
                keyTargets: [line]
                width: root.noteWidth
                compact: true
                label: "Бележка, ред " + line.number
                text: line.note
                onEdited: (text) => root.model.setValue(line.index, "note", text)
                onFocused: line.makeCurrent()
                onAccepted: {
                    const grid = root
                    const next = line.index + 1
                    if (line.index === grid.model.count - 1)
                        grid.model.append()
                    Qt.callLater(grid.focusLine, next)
                }
            }

            GridRemoveButton {
                model: root.model
                number: line.number
                onClicked: line.remove()
            }
        }
    }

    GridAddFooter {
        model: root.model
        hint: "Enter в бележката на последния ред добавя ред · Ctrl+D изтрива реда"
        onAdded: (row) => Qt.callLater(root.focusLine, row)
    }
}
