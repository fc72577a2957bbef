pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tuvel

// The one dialog in which a document is entered or a draft changed; it keeps no document data of its own.
ModalCard {
    id: dialog

    readonly property alias form: docForm
    property alias multi: docForm.multi
    property alias byLines: docForm.byLines
    // The kinds the window enters, {key, label}, from the kinds' table of the program.
    readonly property var kinds: DocKinds.entered

    signal saved(int docId, string message)
    signal tradeSaved(int tradeId, string message)

    // A kind the user may not enter is refused, naming the right, before the dialog opens.
    function start(kind, preset) {
        const given = preset === undefined ? {} : preset
        if (!docForm.mayEnter(kind, given.type === undefined ? "" : given.type))
            return
        docForm.reset(kind, given)
        open()
    }

    function edit(docId) {
        if (docForm.load(docId))
            open()
    }

    function startTrade(kind) {
        if (!docForm.mayEnter(kind))
            return
        docForm.reset(kind, {})
        open()
    }

    // Another kind for the new document: one the user may not enter is refused and the form keeps its kind.
    function choose(kind) {
        if (docForm.mayEnter(kind))
            docForm.reset(kind, {})
    }

    function editTrade(tradeId) {
        if (docForm.loadTrade(tradeId))
            open()
    }

    width: Math.min(docForm.byLines ? 1180 : docForm.multi ? 1040 : 780, maxWidth)
    hasChanges: docForm.edited

    onOpened: fields.dateInput.forceActiveFocus()

    DocumentForm {
        id: docForm
        onSaved: (id, message) => {
            dialog.close()
            dialog.saved(id, message)
        }
        onTradeSaved: (id, message) => {
            dialog.close()
            dialog.tradeSaved(id, message)
        }
    }

    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: dialog.opened
        onActivated: docForm.save(true)
    }

    Shortcut {
        sequence: "Ctrl+S"
        enabled: dialog.opened
        onActivated: docForm.save(false)
    }

    ColumnLayout {
        width: dialog.availableWidth
        height: dialog.availableHeight
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 54

            Text {
                x: 22
                anchors.verticalCenter: parent.verticalCenter
                text: docForm.title
                color: Theme.text
                font.family: Theme.fontUi
                font.pointSize: Theme.pt(17)
                font.weight: Font.DemiBold
            }

            Rectangle {
                width: 36
                height: 36
                radius: 8
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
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
                    onClicked: dialog.dismiss()
                }
            }

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: Theme.borderSoft
            }
        }

        Flow {
            Layout.fillWidth: true
            Layout.topMargin: 14
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            visible: !docForm.isTrade
            spacing: 6

            Repeater {
                model: dialog.kinds
                delegate: Rectangle {
                    id: chip
                    required property var modelData
                    objectName: "kindChip:" + modelData.key
                    readonly property bool current: docForm.kind === modelData.key
                    width: chipLabel.implicitWidth + 24
                    height: 30
                    radius: 15
                    color: current ? Theme.primary : Theme.surface
                    border.color: current ? Theme.primary : Theme.inputBorder
                    opacity: docForm.editId === 0 || current ? 1 : 0.45
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: modelData.label
                    Accessible.checked: current

                    Text {
                        id: chipLabel
                        anchors.centerIn: parent
                        text: chip.modelData.label
                        color: chip.current ? "white" : Theme.text
                        font.family: Theme.fontUi
                        font.pointSize: Theme.pt(13)
                        font.weight: Font.DemiBold
                    }
                    HoverArea {
                        enabled: docForm.editId === 0
                        onClicked: dialog.choose(chip.modelData.key)
                    }
                }
            }
        }

        // The fields scroll when the card reaches the height of the window; the buttons below always show.
        ScrollBody {
            id: body
            objectName: "documentBody"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: contentHeight
            Layout.minimumHeight: Math.min(contentHeight, 120)
            contentHeight: entry.implicitHeight + 36

            RowLayout {
                id: entry
                x: 22
                y: 16
                width: body.width - 44
                spacing: 22

                DocumentFields {
                    id: fields
                    objectName: "documentFields"
                    form: docForm
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                }

                AutoEntryPanel {
                    form: docForm
                    Layout.preferredWidth: 300
                    Layout.minimumHeight: 250
                    Layout.fillHeight: true
                }
            }
        }

        // The footer, always in sight: a refused save says why beside the buttons, however far the body scrolls.
        Rectangle {
            id: footer
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(61, formError.implicitHeight + 24)
            color: "#f7f9f8"
            radius: 14

            // Square top corners: the rounding is kept only at the bottom, where the card is rounded.
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                height: 14
                color: parent.color
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                height: 1
                color: Theme.borderSoft
            }

            Text {
                id: formError
                objectName: "formError"
                x: 22
                width: footerButtons.x - 22 - 16
                anchors.verticalCenter: parent.verticalCenter
                visible: docForm.error !== ""
                wrapMode: Text.WordWrap
                text: docForm.error
                color: Theme.error
                font.family: Theme.fontUi
                font.pointSize: Theme.pt(12.5)
                font.weight: Font.DemiBold
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }

            Row {
                id: footerButtons
                anchors.right: parent.right
                anchors.rightMargin: 22
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                ActionButton {
                    text: "Отказ"
                    variant: "ghost"
                    onClicked: dialog.dismiss()
                }
                ActionButton {
                    visible: !docForm.isTrade
                    text: "Запиши чернова"
                    variant: "secondary"
                    onClicked: docForm.save(false)
                }
                ActionButton {
                    visible: !docForm.isTrade
                    text: "Осчетоводи"
                    icon: "task_alt"
                    variant: "primary"
                    onClicked: docForm.save(true)
                }
                ActionButton {
                    visible: docForm.isTrade
                    text: "Запиши"
                    icon: "task_alt"
                    variant: "primary"
                    onClicked: docForm.save(false)
                }
            }
        }
    }
}
