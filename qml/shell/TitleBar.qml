import QtQuick
import QtQuick.Layouts
import Tuvel

// The green strip at the top: mark, save and undo, search, company, period pill and window buttons.
// The whole strip drags the window; only the controls in interactiveItems take presses.
Rectangle {
    id: root

    property string companyName
    property string periodText
    property alias searchText: search.text
    property alias windowButtons: buttons
    readonly property alias searchField: search
    readonly property alias saveAction: save
    readonly property alias undoAction: undo
    readonly property var interactiveItems: [save, undo, search, buttons]

    signal saveClicked()
    signal undoClicked()

    function focusSearch() {
        search.focusSearch()
    }
    function clearSearch() {
        search.clear()
    }

    component QuickAction: Rectangle {
        id: action

        property string icon
        property bool enabledAction: true
        property string tip

        signal clicked()

        width: 33
        height: 33
        radius: 7
        color: area.containsMouse && enabledAction ? Theme.hoverOnDark : "transparent"
        opacity: enabledAction ? 1 : 0.45
        Accessible.role: Accessible.Button
        Accessible.name: tip

        Icon {
            anchors.centerIn: parent
            name: action.icon
            size: 21
            color: "white"
        }
        HoverArea {
            id: area
            enabled: action.enabledAction
            onClicked: action.clicked()
        }
    }

    implicitHeight: Theme.titleBarHeight
    color: Theme.primary

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: App.isMac ? Theme.macButtonsWidth : 14
        anchors.rightMargin: App.isMac ? 14 : 4
        spacing: 12

        Logo {
            Layout.alignment: Qt.AlignVCenter
        }

        Row {
            Layout.leftMargin: 6
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            QuickAction {
                id: save
                icon: "save"
                tip: "Запис"
                onClicked: root.saveClicked()
            }
            QuickAction {
                id: undo
                icon: "undo"
                enabledAction: App.undoLabel !== ""
                tip: App.undoLabel !== "" ? "Отмени: " + App.undoLabel : "Няма какво да се отмени"
                onClicked: root.undoClicked()
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 0
        }

        SearchField {
            id: search
            Layout.fillWidth: true
            Layout.preferredWidth: 360
            Layout.maximumWidth: 360
            Layout.minimumWidth: 200
            Layout.alignment: Qt.AlignVCenter
        }

        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 0
        }

        Text {
            Layout.alignment: Qt.AlignVCenter
            text: root.companyName
            color: "white"
            font.family: Theme.fontUi
            font.pointSize: Theme.pt(13.5)
            font.weight: Font.DemiBold
        }

        Rectangle {
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: period.implicitWidth + 22
            implicitHeight: period.implicitHeight + 6
            radius: height / 2
            color: "white"

            Text {
                id: period
                anchors.centerIn: parent
                text: root.periodText
                color: Theme.primary
                font.family: Theme.fontUi
                font.pointSize: Theme.pt(12)
                font.weight: Font.DemiBold
            }
        }

        WindowButtons {
            id: buttons
            Layout.leftMargin: 6
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
