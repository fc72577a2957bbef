pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tuvel

// The page "Нов" of the backstage: a new operation or an import of entries, a new company with its
// accounting basis, or a new document of a common kind. Every click becomes one of four signals.
Item {
    id: root

    readonly property var documents: [
        { icon: "request_quote", title: "Фактура", desc: "Продажба или покупка с ДДС, десетразряден номер по чл. 114 ЗДДС", tag: "ФА · ФП", kind: DocKinds.sell },
        { icon: "account_balance", title: "Банково извлечение", desc: "Движения по разплащателна сметка", tag: "БИ", kind: DocKinds.bank },
        { icon: "payments", title: "Касов ордер", desc: "Приходен или разходен касов ордер", tag: "ПКО · РКО", kind: DocKinds.cash },
        { icon: "public", title: "Протокол по чл. 117 ЗДДС", desc: "Самоначисляване на ДДС при вътреобщностно придобиване", tag: "ПР", kind: DocKinds.vop },
        { icon: "groups", title: "Ведомост за заплати", desc: "Начисляване на заплати и осигуровки за месеца", tag: "ВЗ", kind: "" }
    ]
    property string basis: "НСС"

    signal documentRequested(string kind)
    signal payrollRequested()
    signal companyRequested(string basis)
    signal importRequested()

    function runDocument(index) {
        const record = documents[index]
        if (record.kind)
            documentRequested(record.kind)
        else
            payrollRequested()
    }

    component Caps: Text {
        color: Theme.textSecondary
        font.family: Theme.fontUi
        font.pointSize: Theme.pt(11.5)
        font.weight: Font.DemiBold
        font.letterSpacing: Theme.capsSpacing
    }

    component Card: Rectangle {
        id: card

        property string icon
        property string badge
        property string title
        property string desc
        default property alias footer: footerRow.data

        signal clicked()

        implicitHeight: column.implicitHeight + 40
        radius: 12
        color: Theme.surface
        border.width: 1
        border.color: cardArea.containsMouse ? Theme.primary : Theme.border

        // Beneath the content: the pill and the basis options take their own clicks above it.
        HoverArea {
            id: cardArea
            onClicked: card.clicked()
        }

        ColumnLayout {
            id: column
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            anchors.topMargin: 20
            spacing: 5

            RowLayout {
                Layout.fillWidth: true
                Layout.bottomMargin: 10

                Rectangle {
                    implicitWidth: 46
                    implicitHeight: 46
                    radius: 11
                    color: Theme.primary

                    Icon {
                        anchors.centerIn: parent
                        name: card.icon
                        size: 24
                        color: "white"
                    }
                }
                Item {
                    Layout.fillWidth: true
                }
                Rectangle {
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: badgeText.implicitWidth + 16
                    implicitHeight: badgeText.implicitHeight + 8
                    radius: 6
                    color: "#f0f4f1"

                    Text {
                        id: badgeText
                        anchors.centerIn: parent
                        text: card.badge
                        color: Theme.textSecondary
                        font.family: Theme.fontMono
                        font.pointSize: Theme.pt(12)
                        font.weight: Font.Medium
                    }
                }
            }
            Text {
                Layout.fillWidth: true
                text: card.title
                color: Theme.text
                font.family: Theme.fontUi
                font.pointSize: Theme.pt(19)
                font.weight: Font.DemiBold
            }
            Text {
                Layout.fillWidth: true
                text: card.desc
                wrapMode: Text.WordWrap
                lineHeight: 1.1
                color: Theme.textSecondary
                font.family: Theme.fontUi
                font.pointSize: Theme.pt(Theme.fontSize)
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 12
                Layout.bottomMargin: 8
                implicitHeight: 1
                color: Theme.divider
            }
            RowLayout {
                id: footerRow
                spacing: 12
            }
        }
    }

    component SecondaryText: Text {
        color: Theme.textSecondary
        font.family: Theme.fontUi
        font.pointSize: Theme.pt(Theme.fontSize)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 44
        anchors.rightMargin: 44
        anchors.topMargin: 28
        spacing: 16

        Text {
            text: "Нов"
            color: Theme.text
            font.family: Theme.fontUi
            font.pointSize: Theme.pt(34)
            font.weight: Font.DemiBold
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 16

            Card {
                objectName: "operationCard"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                icon: "receipt_long"
                badge: App.shortcutLabel("Ctrl+N")
                title: "Счетоводна операция"
                desc: "Мемориален ордер със свободна контировка по дебит и кредит."
                onClicked: root.documentRequested(DocKinds.order)

                SecondaryText {
                    text: "или"
                    Layout.alignment: Qt.AlignVCenter
                }
                Rectangle {
                    objectName: "importPill"
                    implicitWidth: pillRow.implicitWidth + 24
                    implicitHeight: 34
                    radius: 8
                    color: Theme.actionBg
                    border.width: 1
                    border.color: Theme.actionBorder

                    Row {
                        id: pillRow
                        anchors.centerIn: parent
                        spacing: 7

                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "table_view"
                            size: 18
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Импорт от Excel или CSV"
                            color: Theme.primary
                            font.family: Theme.fontUi
                            font.pointSize: Theme.pt(Theme.fontSize)
                            font.weight: Font.DemiBold
                        }
                    }
                    HoverArea {
                        onClicked: root.importRequested()
                    }
                }
            }

            Card {
                objectName: "companyCard"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                icon: "domain"
                badge: "ЕИК"
                title: "Фирма"
                desc: "Нова фирма със сметкоплан, начални салда и регистрация по ЗДДС."
                onClicked: root.companyRequested(root.basis)

                SecondaryText {
                    text: "Счетоводна база"
                    Layout.alignment: Qt.AlignVCenter
                }
                Rectangle {
                    implicitWidth: options.implicitWidth + 2
                    implicitHeight: 34
                    radius: 8
                    color: "white"
                    border.width: 1
                    border.color: Theme.actionBorder
                    clip: true

                    Row {
                        id: options
                        x: 1
                        y: 1
                        height: 32

                        Repeater {
                            model: ["НСС", "МСС"]

                            Rectangle {
                                id: basisOption

                                required property string modelData
                                readonly property bool chosen: root.basis === modelData

                                objectName: "basis_" + modelData
                                width: optionText.implicitWidth + 28
                                height: 32
                                radius: 7
                                color: chosen ? Theme.primary : Theme.surface

                                Text {
                                    id: optionText
                                    anchors.centerIn: parent
                                    text: basisOption.modelData
                                    color: basisOption.chosen ? "white" : Theme.primary
                                    font.family: Theme.fontUi
                                    font.pointSize: Theme.pt(Theme.fontSize)
                                    font.weight: Font.DemiBold
                                }
                                HoverArea {
                                    onClicked: root.basis = basisOption.modelData
                                }
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            objectName: "documentList"
            Layout.fillWidth: true
            implicitHeight: 42 + root.documents.length * 62
            radius: 12
            color: Theme.surface
            border.width: 1
            border.color: Theme.border
            clip: true

            Item {
                width: parent.width
                height: 42

                Caps {
                    x: 20
                    anchors.verticalCenter: parent.verticalCenter
                    text: "ДОКУМЕНТИ"
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Theme.divider
                }
            }

            Column {
                y: 42
                width: parent.width

                Repeater {
                    model: root.documents.length

                    Rectangle {
                        id: docRow

                        required property int index
                        readonly property var record: root.documents[index]
                        readonly property bool last: index === root.documents.length - 1

                        objectName: "document_" + index
                        width: parent.width
                        height: 62
                        radius: last ? 12 : 0
                        color: rowArea.containsMouse ? Theme.surfaceSoft : "transparent"

                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 20
                            anchors.rightMargin: 20
                            spacing: 14

                            Rectangle {
                                Layout.alignment: Qt.AlignVCenter
                                implicitWidth: 38
                                implicitHeight: 38
                                radius: 9
                                color: Theme.iconTile

                                Icon {
                                    anchors.centerIn: parent
                                    name: docRow.record.icon
                                }
                            }
                            Column {
                                Layout.fillWidth: true
                                Layout.alignment: Qt.AlignVCenter

                                Text {
                                    text: docRow.record.title
                                    color: Theme.text
                                    font.family: Theme.fontUi
                                    font.pointSize: Theme.pt(15)
                                    font.weight: Font.DemiBold
                                }
                                Text {
                                    text: docRow.record.desc
                                    color: Theme.textSecondary
                                    font.family: Theme.fontUi
                                    font.pointSize: Theme.pt(13.5)
                                }
                            }
                            Text {
                                Layout.alignment: Qt.AlignVCenter
                                text: docRow.record.tag
                                color: Theme.textSecondary
                                font.family: Theme.fontMono
                                font.pointSize: Theme.pt(12.5)
                                font.weight: Font.Medium
                            }
                            Icon {
                                Layout.alignment: Qt.AlignVCenter
                                name: "chevron_right"
                                color: Theme.textSecondary
                            }
                        }

                        Rectangle {
                            visible: !docRow.last
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 1
                            color: Theme.divider
                        }
                        HoverArea {
                            id: rowArea
                            onClicked: root.runDocument(docRow.index)
                        }
                    }
                }
            }
        }

        Item {
            Layout.fillHeight: true
        }
    }
}
