pragma ComponentBehavior: Bound
import QtQuick
import Tuvel

// The T-accounts of the debit and the credit account of the entry selected in the journal, side by side.
Rectangle {
    id: panel

    required property DocumentActions actions
    property string debitCode: ""
    property string creditCode: ""
    property int revision: 0

    color: Theme.surface
    border.width: 1
    border.color: Theme.border

    Connections {
        target: App
        function onDocumentsChanged() { panel.revision += 1 }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 2
        color: Theme.primary
    }

    Text {
        anchors.centerIn: parent
        visible: panel.debitCode === ""
        text: "Изберете документ или статия, за да видите Т-сметките."
        color: Theme.textSecondary
        font.family: Theme.fontUi
        font.pointSize: Theme.pt(14)
    }

    Row {
        y: 2
        width: panel.width
        height: panel.height - 2
        visible: panel.debitCode !== ""

        Repeater {
            model: [panel.debitCode, panel.creditCode]

            delegate: Item {
                id: half

                required property string modelData
                required property int index
                readonly property var account: {
                    panel.revision
                    return panel.actions.tAccount(half.modelData)
                }

                width: panel.width / 2
                height: parent.height

                Rectangle {
                    anchors.right: parent.right
                    width: 1
                    height: parent.height
                    color: Theme.borderSoft
                    visible: half.index === 0
                }

                Column {
                    x: 18
                    y: 12
                    width: 176
                    height: half.height - 24
                    spacing: 3
                    Caps { text: "Т-СМЕТКА" }
                    Text {
                        text: half.account.code || ""
                        color: Theme.primary
                        font.family: Theme.fontMono
                        font.pointSize: Theme.pt(22)
                        font.weight: Font.DemiBold
                    }
                    Text {
                        width: 176
                        text: half.account.name || ""
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: Theme.text
                        font.family: Theme.fontUi
                        font.pointSize: Theme.pt(14)
                        font.weight: Font.DemiBold
                    }
                }

                Column {
                    x: 18
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 12
                    Text {
                        textFormat: Text.StyledText
                        text: "Начално <b><font color=\"#18241f\">" + (half.account.opening || "") + "</font></b>"
                        color: Theme.textSecondary
                        font.family: Theme.fontUi
                        font.pointSize: Theme.pt(12.5)
                    }
                    Text {
                        textFormat: Text.StyledText
                        text: "Крайно <b><font color=\"#1d5c45\">" + (half.account.closing || "") + "</font></b>"
                        color: Theme.textSecondary
                        font.family: Theme.fontUi
                        font.pointSize: Theme.pt(12.5)
                    }
                }

                Item {
                    id: tee
                    x: 212
                    y: 12
                    width: half.width - 230
                    height: half.height - 24

                    Rectangle { width: tee.width; height: 2; color: Theme.text }
                    Rectangle { x: tee.width / 2 - 1; width: 2; height: tee.height; color: Theme.text }

                    Repeater {
                        model: [
                            { title: "ДЕБИТ", rows: half.account.debit || [], sum: half.account.debitTotal || "", left: true },
                            { title: "КРЕДИТ", rows: half.account.credit || [], sum: half.account.creditTotal || "", left: false }
                        ]
                        delegate: Item {
                            id: side
                            required property var modelData
                            readonly property real inner: width - (modelData.left ? 10 : 0)
                            x: modelData.left ? 0 : tee.width / 2 + 10
                            y: 8
                            width: tee.width / 2 - 10
                            height: tee.height - 8

                            Caps {
                                id: sideTitle
                                text: side.modelData.title
                                color: Theme.primary
                            }
                            ListView {
                                id: sideList
                                // The unseen highlight jumps to the current row instead of gliding, so an idle window draws nothing.
                                highlightMoveDuration: 0
                                highlightResizeDuration: 0
                                anchors.top: sideTitle.bottom
                                anchors.topMargin: 3
                                anchors.bottom: rule.top
                                width: side.inner
                                clip: true
                                boundsBehavior: Flickable.StopAtBounds
                                model: side.modelData.rows

                                ViewScrollBar {
                                    flickable: sideList
                                }
                                delegate: Item {
                                    required property var modelData
                                    width: ListView.view.width
                                    height: 17
                                    Text {
                                        text: parent.modelData.ref
                                        color: Theme.textSecondary
                                        font.family: Theme.fontMono
                                        font.pointSize: Theme.pt(12)
                                    }
                                    Text {
                                        anchors.right: parent.right
                                        text: parent.modelData.amount
                                        color: Theme.text
                                        font.family: Theme.fontMono
                                        font.pointSize: Theme.pt(12)
                                    }
                                }
                            }
                            Rectangle {
                                id: rule
                                anchors.bottom: sum.top
                                width: side.inner
                                height: 1
                                color: Theme.inputBorder
                            }
                            Text {
                                id: sum
                                anchors.bottom: parent.bottom
                                width: side.inner
                                topPadding: 3
                                horizontalAlignment: Text.AlignRight
                                text: side.modelData.sum
                                color: Theme.text
                                font.family: Theme.fontMono
                                font.pointSize: Theme.pt(12)
                                font.weight: Font.DemiBold
                            }
                        }
                    }
                }
            }
        }
    }
}
