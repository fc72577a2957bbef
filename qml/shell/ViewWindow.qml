import QtQuick
import QtQuick.Layouts
import Tuvel

// One view in a window of its own, with its own table model; forms, interface actions, previews
// and confirmations go to the main window through the signals.
Window {
    id: root

    property string viewKey
    readonly property alias table: viewTable

    signal formRequested(string key)
    signal actionRequested(string action)
    signal previewRequested(int docId)
    signal confirmRequested(int row, var confirm, var model)

    width: 1100
    height: 700
    minimumWidth: 700
    minimumHeight: 400
    visible: true
    color: Theme.appBackground
    title: (viewTable.title !== "" ? viewTable.title : "Изглед") + " · " + App.companyName

    onClosing: root.destroy()

    TableModel {
        id: viewTable
        view: root.viewKey
        onNavigateRequested: target => root.viewKey = target
        onFormRequested: key => root.formRequested(key)
        onUiActionRequested: action => root.actionRequested(action)
    }

    Shortcut {
        sequence: "Esc"
        onActivated: root.close()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 0

        DataView {
            visible: viewTable.available
            Layout.fillWidth: true
            Layout.fillHeight: true
            table: viewTable
            onPreviewRequested: docId => root.previewRequested(docId)
            onConfirmRequested: (row, confirm) => root.confirmRequested(row, confirm, viewTable)
        }

        Text {
            objectName: "unavailableText"
            visible: !viewTable.available
            Layout.fillWidth: true
            Layout.fillHeight: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: "Изгледът не е наличен."
            color: Theme.textMuted
            font.family: Theme.fontUi
            font.pointSize: Theme.pt(14)
        }
    }
}
