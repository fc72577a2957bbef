pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tuvel

// A document as a printable page, with printing and saving as PDF.
ModalCard {
    id: dialog

    required property DocumentActions actions
    property int docId: 0
    property var pv: ({})

    function show(id) {
        docId = id
        pv = actions.preview(id)
        if (pv.title !== undefined)
            open()
    }

    component Small: Text {
        color: Theme.textSecondary
        font.family: Theme.fontUi
        font.pointSize: Theme.pt(12.5)
        elide: Text.ElideRight
    }

    readonly property bool hasLines: pv.hasLines === true
    readonly property bool detailed: pv.detailed === true

    // The columns of the lines table, as the printed page has them: the goods columns of an invoice, else the
    // description and the amount. A width of 0 takes the room the others leave.
    function heading(bulgarian, english, joint) {
        return pv.english === true ? bulgarian + joint + english : bulgarian
    }
    readonly property string amountHeading: heading("ДАНЪЧНА ОСНОВА", "AMOUNT", detailed ? "\n" : " / ")
                                            + ", " + (pv.currency || "EUR")
    readonly property var columns: detailed
        ? [{ key: "no", title: "№", width: 22, right: false },
           { key: "label", title: heading("СТОКА / УСЛУГА", "DESCRIPTION", "\n"), width: 0, right: false },
           { key: "qty", title: heading("К-ВО", "QTY", "\n"), width: 44, right: true },
           { key: "unit", title: heading("МЯРКА", "UNIT", "\n"), width: 48, right: false },
           { key: "price", title: heading("ЕД. ЦЕНА", "UNIT PRICE", "\n"), width: 66, right: true },
           { key: "discount", title: heading("ОТСТЪПКА", "DISCOUNT", "\n"), width: 74, right: true },
           { key: "rate", title: heading("ДДС", "VAT", "\n"), width: 38, right: true },
           { key: "value", title: amountHeading, width: 90, right: true }]
        : [{ key: "label", title: heading("ОПИСАНИЕ НА ДОСТАВКАТА", "DESCRIPTION", " / "), width: 0, right: false },
           { key: "value", title: amountHeading, width: 150, right: true }]
    readonly property int columnGap: 6
    function columnWidth(column, rowWidth) {
        if (column.width > 0)
            return column.width
        let rest = rowWidth - columnGap * (columns.length - 1)
        for (const c of columns)
            rest -= c.width
        return Math.max(60, rest)
    }

    // Plain text for a styled-text item.
    function plain(text) {
        return String(text || "").replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }

    width: 680
    height: Math.min(752, (parent ? parent.height : 800) - 48, page.implicitHeight + 88)
    cardColor: Theme.appBackground

    FileChooser {
        id: pdfDialog
        objectName: "pdfDialog"
        title: "Запис като PDF"
        fileMode: FileChooser.SaveFile
        defaultSuffix: "pdf"
        nameFilters: ["PDF (*.pdf)"]
        parentWindow: dialog.parent ? dialog.parent.Window.window : null
        onAccepted: dialog.actions.exportPdf(dialog.docId, selectedFile)
    }

    Column {
        anchors.fill: parent
        Item {
            width: parent.width
            height: 52
            Rectangle {
                anchors.fill: parent
                color: Theme.surface
                radius: 14
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 14
                    color: Theme.surface
                }
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 1
                    color: Theme.borderSoft
                }
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 10
                spacing: 8
                Text {
                    text: "Преглед на документ"
                    color: Theme.text
                    font.family: Theme.fontUi
                    font.pointSize: Theme.pt(15.5)
                    font.weight: Font.DemiBold
                }
                Item { Layout.fillWidth: true }
                ActionButton {
                    text: "Печат"
                    icon: "print"
                    variant: "soft"
                    onClicked: dialog.actions.print(dialog.docId)
                }
                ActionButton {
                    text: "PDF"
                    icon: "picture_as_pdf"
                    variant: "soft"
                    onClicked: {
                        pdfDialog.suggest(dialog.actions.suggestedPdfUrl(dialog.docId))
                        pdfDialog.open()
                    }
                }
                Rectangle {
                    width: 36
                    height: 36
                    radius: 8
                    color: closeArea.containsMouse ? "#f0f4f1" : "transparent"
                    Accessible.role: Accessible.Button
                    Accessible.name: "Затвори"
                    Icon {
                        anchors.centerIn: parent
                        name: "close"
                        color: Theme.text
                    }
                    HoverArea {
                        id: closeArea
                        onClicked: dialog.close()
                    }
                }
            }
        }

        Flickable {
            id: flick
            width: parent.width
            height: parent.height - 52
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            contentHeight: page.implicitHeight + 36

            ViewScrollBar {
                flickable: flick
            }

            Rectangle {
                id: page
                x: 18
                y: 18
                width: flick.width - 36
                implicitHeight: body.implicitHeight + 52
                height: implicitHeight
                radius: 6
                color: Theme.surface
                border.width: 1
                border.color: Theme.border

                Column {
                    id: body
                    x: 30
                    y: 26
                    width: page.width - 60
                    spacing: 16

                    RowLayout {
                        width: body.width
                        Column {
                            Layout.fillWidth: true
                            Text {
                                width: parent.width
                                text: dialog.pv.title || ""
                                color: Theme.text
                                font.family: Theme.fontUi
                                font.pointSize: Theme.pt(22)
                                font.weight: Font.Bold
                                font.letterSpacing: 0.4
                                wrapMode: Text.WordWrap
                            }
                            Text {
                                topPadding: 4
                                text: (dialog.pv.number || "") + " · " + (dialog.pv.date || "")
                                color: Theme.textSecondary
                                font.family: Theme.fontMono
                                font.pointSize: Theme.pt(13)
                                font.weight: Font.Medium
                            }
                        }
                        Rectangle {
                            Layout.alignment: Qt.AlignTop
                            implicitWidth: tagText.implicitWidth + 16
                            implicitHeight: tagText.implicitHeight + 6
                            color: "white"
                            radius: 5
                            border.width: 1
                            border.color: Theme.actionBorder
                            Text {
                                id: tagText
                                anchors.centerIn: parent
                                text: dialog.pv.tag || ""
                                color: Theme.primary
                                font.family: Theme.fontUi
                                font.pointSize: Theme.pt(11)
                                font.weight: Font.DemiBold
                                font.letterSpacing: 0.9
                            }
                        }
                    }

                    Row {
                        id: boxesRow
                        width: body.width
                        spacing: 12
                        readonly property var boxes: dialog.pv.boxes || []
                        Repeater {
                            model: boxesRow.boxes
                            delegate: Rectangle {
                                id: box
                                required property var modelData
                                width: (boxesRow.width - boxesRow.spacing * (boxesRow.boxes.length - 1)) / boxesRow.boxes.length
                                height: boxColumn.implicitHeight + 20
                                color: "white"
                                radius: 8
                                border.width: 1
                                border.color: Theme.borderSoft
                                Column {
                                    id: boxColumn
                                    x: 12
                                    y: 10
                                    width: parent.width - 24
                                    spacing: 1
                                    Caps { text: box.modelData.label }
                                    // A party's name, numbers and address wrap: the invoice shows them whole.
                                    Text {
                                        width: parent.width
                                        text: box.modelData.name
                                        wrapMode: Text.Wrap
                                        color: Theme.text
                                        font.family: Theme.fontUi
                                        font.pointSize: Theme.pt(14)
                                        font.weight: Font.DemiBold
                                    }
                                    Small { width: parent.width; text: box.modelData.l1; wrapMode: Text.Wrap; elide: Text.ElideNone }
                                    Small { width: parent.width; text: box.modelData.l2; wrapMode: Text.Wrap; elide: Text.ElideNone }
                                }
                            }
                        }
                    }

                    Rectangle {
                        visible: dialog.hasLines
                        width: body.width
                        height: linesColumn.implicitHeight
                        color: "white"
                        radius: 8
                        border.width: 1
                        border.color: Theme.borderSoft
                        clip: true
                        Column {
                            id: linesColumn
                            width: parent.width
                            Rectangle {
                                width: parent.width
                                height: Math.max(30, headings.implicitHeight + 12)
                                color: Theme.surfaceAlt
                                radius: 8
                                Rectangle {
                                    anchors.left: parent.left
                                    anchors.right: parent.right
                                    anchors.bottom: parent.bottom
                                    height: 8
                                    color: Theme.surfaceAlt
                                }
                                Row {
                                    id: headings
                                    x: 12
                                    width: parent.width - 24
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: dialog.columnGap
                                    Repeater {
                                        model: dialog.columns
                                        delegate: Caps {
                                            required property var modelData
                                            width: dialog.columnWidth(modelData, headings.width)
                                            text: modelData.title
                                            horizontalAlignment: modelData.right ? Text.AlignRight : Text.AlignLeft
                                            wrapMode: Text.Wrap
                                            color: Theme.textSecondary
                                        }
                                    }
                                }
                            }
                            Repeater {
                                model: dialog.pv.lines || []
                                delegate: Item {
                                    id: lineRow
                                    required property var modelData
                                    width: linesColumn.width
                                    height: Math.max(38, cells.implicitHeight + 16)
                                    Row {
                                        id: cells
                                        x: 12
                                        width: parent.width - 24
                                        anchors.verticalCenter: parent.verticalCenter
                                        spacing: dialog.columnGap
                                        Repeater {
                                            model: dialog.columns
                                            delegate: Text {
                                                required property var modelData
                                                width: dialog.columnWidth(modelData, cells.width)
                                                // A cell has no parent before its Repeater places it, nor after it takes it away.
                                                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                                                text: String(lineRow.modelData[modelData.key] ?? "")
                                                horizontalAlignment: modelData.right ? Text.AlignRight : Text.AlignLeft
                                                wrapMode: modelData.key === "label" ? Text.Wrap : Text.NoWrap
                                                color: Theme.text
                                                font.family: Theme.fontUi
                                                font.pointSize: dialog.detailed ? Theme.pt(13) : Theme.pt(14)
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }

                    Column {
                        anchors.right: parent.right
                        width: 320
                        spacing: 5
                        Repeater {
                            model: dialog.pv.sums || []
                            delegate: Item {
                                id: sumRow
                                required property var modelData
                                readonly property bool strong: modelData.strong === true
                                readonly property bool emphasised: strong && dialog.hasLines
                                width: 320
                                // A label longer than its room wraps onto more lines, left of the amount.
                                height: Math.max(strong ? 30 : 20, sumLabel.implicitHeight + (strong ? 10 : 2))
                                Rectangle {
                                    visible: sumRow.emphasised
                                    width: parent.width
                                    height: 1
                                    color: Theme.inputBorder
                                }
                                Text {
                                    id: sumLabel
                                    anchors.bottom: parent.bottom
                                    width: parent.width - (sumValue.text !== "" ? sumValue.implicitWidth + 12 : 0)
                                    wrapMode: Text.Wrap
                                    text: sumRow.modelData.label
                                    color: sumRow.emphasised ? Theme.primary : Theme.text
                                    font.family: Theme.fontUi
                                    font.pointSize: sumRow.emphasised ? Theme.pt(16) : Theme.pt(14)
                                    font.weight: sumRow.strong ? Font.Bold : Font.Normal
                                }
                                Text {
                                    id: sumValue
                                    anchors.right: parent.right
                                    anchors.bottom: parent.bottom
                                    text: sumRow.modelData.value
                                    color: sumRow.emphasised ? Theme.primary : Theme.text
                                    font.family: Theme.fontUi
                                    font.pointSize: sumRow.emphasised ? Theme.pt(16) : Theme.pt(14)
                                    font.weight: sumRow.strong ? Font.Bold : Font.Normal
                                }
                            }
                        }
                    }

                    Column {
                        id: entryColumn
                        width: body.width
                        // The debit's and the credit's widths, alike in every row: halves when both sides fit them,
                        // else the longer side takes the room the shorter leaves; each keeps at least its half.
                        readonly property real room: width - 120
                        readonly property real debitWidth: {
                            let debit = 0
                            let credit = 0
                            for (const e of (dialog.pv.entries || [])) {
                                debit = Math.max(debit, entryMetrics.advanceWidth("Дт " + e.debit))
                                credit = Math.max(credit, entryMetrics.advanceWidth("Кт " + e.credit))
                            }
                            debit = Math.ceil(debit) + 4
                            credit = Math.ceil(credit) + 4
                            return debit + credit <= room ? Math.min(Math.max(debit, room / 2), room - credit)
                                                          : Math.max(Math.min(debit, room / 2), room - credit)
                        }
                        FontMetrics {
                            id: entryMetrics
                            font.family: Theme.fontUi
                            font.pointSize: Theme.pt(13)
                            font.weight: Font.DemiBold
                        }
                        Caps {
                            text: "СЧЕТОВОДНА СТАТИЯ"
                            bottomPadding: 6
                        }
                        Repeater {
                            model: dialog.pv.entries || []
                            delegate: Item {
                                id: entryRow
                                required property var modelData
                                width: body.width
                                height: 30
                                Rectangle {
                                    width: parent.width
                                    height: 1
                                    color: Theme.rowLine
                                }
                                Text {
                                    width: entryColumn.debitWidth
                                    anchors.verticalCenter: parent.verticalCenter
                                    textFormat: Text.StyledText
                                    text: "<b><font color=\"#1d5c45\">Дт</font></b> " + dialog.plain(entryRow.modelData.debit)
                                    elide: Text.ElideRight
                                    color: Theme.text
                                    font.family: Theme.fontUi
                                    font.pointSize: Theme.pt(13)
                                }
                                Text {
                                    x: entryColumn.debitWidth + 10
                                    width: entryColumn.room - entryColumn.debitWidth
                                    anchors.verticalCenter: parent.verticalCenter
                                    textFormat: Text.StyledText
                                    text: "<b><font color=\"#1d5c45\">Кт</font></b> " + dialog.plain(entryRow.modelData.credit)
                                    elide: Text.ElideRight
                                    color: Theme.text
                                    font.family: Theme.fontUi
                                    font.pointSize: Theme.pt(13)
                                }
                                Text {
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: entryRow.modelData.amount
                                    color: Theme.text
                                    font.family: Theme.fontUi
                                    font.pointSize: Theme.pt(13)
                                    font.weight: Font.DemiBold
                                }
                            }
                        }
                    }

                    Column {
                        width: body.width
                        spacing: 10
                        Rectangle {
                            width: parent.width
                            height: 1
                            color: Theme.borderSoft
                        }
                        Small {
                            width: parent.width
                            text: dialog.pv.foot || ""
                            wrapMode: Text.WordWrap
                        }
                    }
                }
            }
        }
    }
}
