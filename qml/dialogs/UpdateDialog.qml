import QtQuick
import QtQuick.Controls
import Tuvel

// The offer of a newer program version: what is new, and the download of its installer with its progress or error.
ModalCard {
    id: dialog

    readonly property bool downloading: Updater.state === "downloading"
    readonly property bool failed: Updater.state === "error"

    width: 480
    closePolicy: downloading ? Popup.NoAutoClose : Popup.CloseOnEscape
    onClosed: {
        if (!downloading)
            Updater.later()
    }

    Column {
        width: parent.width

        Text {
            objectName: "updateTitle"
            x: 24
            width: parent.width - 48
            topPadding: 22
            wrapMode: Text.WordWrap
            text: "Има нова версия " + Updater.newVersion
            color: Theme.text
            font.family: Theme.fontUi
            font.pointSize: Theme.pt(15)
            font.weight: Font.DemiBold
        }
        Text {
            x: 24
            width: parent.width - 48
            topPadding: 4
            wrapMode: Text.WordWrap
            text: "Сега работите с версия " + Updater.currentVersion + "."
            color: Theme.textSecondary
            font.family: Theme.fontUi
            font.pointSize: Theme.pt(12.5)
        }
        Text {
            objectName: "updateNotes"
            visible: Updater.notes !== ""
            x: 24
            width: parent.width - 48
            topPadding: 14
            wrapMode: Text.WordWrap
            maximumLineCount: 14
            elide: Text.ElideRight
            text: Updater.notes
            textFormat: Text.PlainText
            color: Theme.text
            font.family: Theme.fontUi
            font.pointSize: Theme.pt(12.5)
        }
        Text {
            objectName: "updateStatus"
            visible: dialog.downloading || dialog.failed
            x: 24
            width: parent.width - 48
            topPadding: 14
            wrapMode: Text.WordWrap
            text: dialog.failed ? Updater.message : Updater.progressText
            textFormat: Text.PlainText
            color: dialog.failed ? Theme.danger : Theme.textSecondary
            font.family: Theme.fontUi
            font.pointSize: Theme.pt(12.5)
        }
        Item {
            visible: dialog.downloading
            width: parent.width
            height: 8 + track.height

            Rectangle {
                id: track
                objectName: "updateProgress"
                x: 24
                y: 8
                width: parent.width - 48
                height: 6
                radius: 3
                color: Theme.border

                Rectangle {
                    width: track.width * Math.max(0, Math.min(1, Updater.progress))
                    height: parent.height
                    radius: 3
                    color: Theme.primary
                }
            }
        }
        Item {
            width: parent.width
            height: 20 + buttons.height + 20

            Row {
                id: buttons
                y: 20
                anchors.right: parent.right
                anchors.rightMargin: 24
                spacing: 10

                ActionButton {
                    objectName: "updateLater"
                    text: dialog.downloading ? "Спри" : "По-късно"
                    onClicked: {
                        Updater.later()
                        dialog.close()
                    }
                }
                ActionButton {
                    objectName: "updateInstall"
                    text: "Инсталирай"
                    variant: "primary"
                    enabledAction: !dialog.downloading
                    Accessible.name: "Инсталирай новата версия"
                    onClicked: {
                        if (!dialog.downloading)
                            Updater.install()
                    }
                }
            }
        }
    }
}
