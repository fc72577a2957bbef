pragma ComponentBehavior: Bound

import QtQuick
import Tuvel

// The grid of goods and services lines of an invoice or a trade document; every edit goes to the model at once.
Column {
    id: root

    property var model
    // The lines shown, not changed: no cell takes input, no line is added or removed.
    property bool readOnly: false
    readonly property real spacingX: 6
    readonly property real fixed: 22 + 64 + 52 + 80 + 54 + 84 + 92 + 26 + 9 * spacingX
    readonly property real itemWidth: Math.max(130, (width - fixed) * 0.48)
    readonly property real textWidth: Math.max(110, width - fixed - itemWidth)
    readonly property var rates: [
        { value: "20", text: "20 %" },
        { value: "9", text: "9 %" },
        { value: "0", text: "0 %" }
    ]

    spacing: 6

    // Asks the line of the row to take the keyboard in its first field.
    signal lineFocusRequested(int row)

    function focusLine(row) {
        lineFocusRequested(row)
    }

    Row {
        spacing: root.spacingX
        Caps { text: "№"; width: 22 }
        Caps { text: "СТОКА / УСЛУГА"; width: root.itemWidth }
        Caps { text: "ОПИСАНИЕ"; width: root.textWidth }
        Caps { text: "К-ВО"; width: 64; horizontalAlignment: Text.AlignRight }
        Caps { text: "МЯРКА"; width: 52 }
        Caps { text: "ЕД. ЦЕНА"; width: 80; horizontalAlignment: Text.AlignRight }
        Caps { text: "ОТСТ. %"; width: 54; horizontalAlignment: Text.AlignRight }
        Caps { text: "ДДС"; width: 84 }
        Caps { text: "СТОЙНОСТ"; width: 92; horizontalAlignment: Text.AlignRight }
    }

    Repeater {
        id: rows
        model: root.model

        delegate: Row {
            id: line

            required property int index
            required property string item
            required property string text
            required property string quantity
            required property string unit
            required property string price
            required property string discount
            required property string rate
            required property string total
            readonly property int number: index + 1

            height: 34
            spacing: root.spacingX

            function focusFirst() {
                itemBox.focusBox()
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

            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_D && (event.modifiers & Qt.ControlModifier) && !root.readOnly) {
                    line.remove()
                    event.accepted = true
                }
            }

            Text {
                width: 22
                height: 34
                text: line.number
                color: Theme.textSecondary
                font.family: Theme.fontMono
                font.pointSize: Theme.pt(12)
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }

            FormCombo {
                id: itemBox
                width: root.itemWidth
                compact: true
                readOnly: root.readOnly
                label: "Стока или услуга, ред " + line.number
                options: root.model ? root.model.itemOptions : []
                value: line.item
                onPicked: (value) => root.model.setValue(line.index, "item", value)
            }

            FormField {
                keyTargets: [line]
                readOnly: root.readOnly
                width: root.textWidth
                compact: true
                label: "Описание, ред " + line.number
                text: line.text
                onEdited: (text) => root.model.setValue(line.index, "text", text)
            }

            FormField {
                keyTargets: [line]
                readOnly: root.readOnly
                width: 64
                compact: true
                label: "Количество, ред " + line.number
                rightAligned: true
                text: line.quantity
                onEdited: (text) => root.model.setValue(line.index, "quantity", text)
            }

            FormField {
                keyTargets: [line]
                readOnly: root.readOnly
                width: 52
                compact: true
                label: "Мярка, ред " + line.number
                text: line.unit
                onEdited: (text) => root.model.setValue(line.index, "unit", text)
            }

            FormField {
                keyTargets: [line]
                readOnly: root.readOnly
                width: 80
                compact: true
                label: "Единична цена, ред " + line.number
                rightAligned: true
                placeholder: "0,00"
                text: line.price
                onEdited: (text) => root.model.setValue(line.index, "price", text)
            }

            FormField {
                keyTargets: [line]
                readOnly: root.readOnly
                width: 54
                compact: true
                label: "Отстъпка в проценти, ред " + line.number
                rightAligned: true
                text: line.discount
                onEdited: (text) => root.model.setValue(line.index, "discount", text)
                onAccepted: {
                    const grid = root
                    if (grid.readOnly)
                        return
                    const next = line.index + 1
                    if (line.index === grid.model.count - 1)
                        grid.model.append()
                    Qt.callLater(grid.focusLine, next)
                }
            }

            FormCombo {
                width: 84
                compact: true
                readOnly: root.readOnly
                label: "Ставка на ДДС, ред " + line.number
                options: root.rates
                value: line.rate
                onPicked: (value) => root.model.setValue(line.index, "rate", value)
            }

            Text {
                width: 92
                height: 34
                text: line.total
                color: Theme.text
                font.family: Theme.fontUi
                font.pointSize: Theme.pt(14)
                font.weight: Font.DemiBold
                horizontalAlignment: Text.AlignRight
                verticalAlignment: Text.AlignVCenter
            }

            GridRemoveButton {
                visible: !root.readOnly && !!root.model && root.model.count > 1
                model: root.model
                number: line.number
                onClicked: line.remove()
            }
        }
    }

    GridAddFooter {
        visible: !root.readOnly
        model: root.model
        hint: "Enter в отстъпката на последния ред добавя ред · Ctrl+D изтрива реда"
        onAdded: (row) => Qt.callLater(root.focusLine, row)
    }
}
