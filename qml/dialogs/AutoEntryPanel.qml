import QtQuick
import QtQuick.Layouts
import Tuvel

// What the document will post, beside the fields of the new-document dialog; it only reads the form.
Rectangle {
    id: panel

    required property var form

    implicitWidth: 300
    implicitHeight: Math.max(250, content.implicitHeight + 28)
    radius: 10
    color: Theme.surfaceAlt
    border.color: Theme.borderSoft

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 14
        spacing: 8

        Caps {
            text: panel.form.isTrade ? "СТОЙНОСТ" : panel.form.multi ? "СТАТИИ НА ДОКУМЕНТА" : "АВТОМАТИЧНА КОНТИРОВКА"
        }

        // The rows and cards stand in positioners: the layout sees one stable item however often the preview
        // replaces them.
        Column {
            Layout.fillWidth: true
            visible: panel.form.isTrade
            spacing: 8
            Repeater {
                model: panel.form.isTrade ? [["Без ДДС", panel.form.tradeBase], ["ДДС", panel.form.tradeVat]] : []
                delegate: Item {
                    id: tradeRow
                    required property var modelData
                    width: parent.width
                    height: tradeLabel.implicitHeight
                    Text {
                        id: tradeLabel
                        text: tradeRow.modelData[0]
                        color: Theme.textSecondary
                        font.family: Theme.fontUi
                        font.pointSize: Theme.pt(13)
                    }
                    Text {
                        anchors.right: parent.right
                        text: tradeRow.modelData[1]
                        color: Theme.text
                        font.family: Theme.fontUi
                        font.pointSize: Theme.pt(13)
                    }
                }
            }
        }

        Column {
            Layout.fillWidth: true
            visible: panel.form.lines.length > 0
            spacing: 8
            Repeater {
                model: panel.form.lines
                delegate: Rectangle {
                    id: card
                    required property var modelData
                    width: parent.width
                    height: cardText.implicitHeight + 16
                    radius: 8
                    color: Theme.surface
                    border.color: Theme.borderSoft

                    Column {
                        id: cardText
                        x: 10
                        y: 8
                        width: card.width - 20
                        spacing: 1

                        Item {
                            width: parent.width
                            height: note.implicitHeight
                            Text {
                                id: note
                                width: parent.width - amount.implicitWidth - 8
                                text: card.modelData.note
                                elide: Text.ElideRight
                                color: Theme.textSecondary
                                font.family: Theme.fontUi
                                font.pointSize: Theme.pt(13)
                            }
                            Text {
                                id: amount
                                anchors.right: parent.right
                                text: card.modelData.amount
                                color: Theme.text
                                font.family: Theme.fontUi
                                font.pointSize: Theme.pt(13)
                                font.bold: true
                            }
                        }
                        Text {
                            width: parent.width
                            textFormat: Text.StyledText
                            elide: Text.ElideRight
                            text: "<span style=\"font-family:'JetBrains Mono'; font-weight:600; color:#1d5c45\">Дт "
                                  + card.modelData.debit + "</span> " + card.modelData.debitName
                            color: Theme.text
                            font.family: Theme.fontUi
                            font.pointSize: Theme.pt(13)
                        }
                        Text {
                            width: parent.width
                            textFormat: Text.StyledText
                            elide: Text.ElideRight
                            text: "<span style=\"font-family:'JetBrains Mono'; font-weight:600; color:#1d5c45\">Кт "
                                  + card.modelData.credit + "</span> " + card.modelData.creditName
                            color: Theme.text
                            font.family: Theme.fontUi
                            font.pointSize: Theme.pt(13)
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 2
            Text {
                Layout.fillWidth: true
                text: "Общо"
                color: Theme.text
                font.family: Theme.fontUi
                font.pointSize: Theme.pt(14)
                font.weight: Font.DemiBold
            }
            Text {
                text: panel.form.total + " EUR"
                color: Theme.text
                font.family: Theme.fontUi
                font.pointSize: Theme.pt(14)
                font.weight: Font.DemiBold
            }
        }

        Text {
            Layout.fillWidth: true
            visible: panel.form.fxTotal !== ""
            horizontalAlignment: Text.AlignRight
            text: "= " + panel.form.fxTotal
            color: Theme.textSecondary
            font.family: Theme.fontUi
            font.pointSize: Theme.pt(12)
        }

        Text {
            Layout.fillWidth: true
            visible: !panel.form.isTrade
            wrapMode: Text.WordWrap
            text: panel.form.ledgerHint
            color: Theme.textSecondary
            font.family: Theme.fontUi
            font.pointSize: Theme.pt(12.5)
        }

        Text {
            Layout.fillWidth: true
            visible: panel.form.info !== ""
            wrapMode: Text.WordWrap
            text: panel.form.info
            color: Theme.primary
            font.family: Theme.fontUi
            font.pointSize: Theme.pt(12.5)
        }

        Text {
            Layout.fillWidth: true
            visible: panel.form.warning !== ""
            wrapMode: Text.WordWrap
            text: panel.form.warning
            color: Theme.warning
            font.family: Theme.fontUi
            font.pointSize: Theme.pt(12.5)
            font.weight: Font.DemiBold
        }
    }
}
