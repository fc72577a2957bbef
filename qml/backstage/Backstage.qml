pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tuvel

// The "Файл" page over the whole window: the page list on the left, the chosen page on the right.
// It keeps no state besides its properties; the main window answers its signals.
Item {
    id: root

    property string page: "new"
    property string companyName
    required property TableModel table
    property alias windowButtons: buttons
    readonly property var interactiveItems: [backButton, buttons]
    readonly property var current: {
        const pages = Navigation.backstage
        for (let i = 0; i < pages.length; ++i)
            if (pages[i].key === root.page)
                return pages[i]
        return undefined
    }

    signal pageSelected(string key)
    signal exitRequested()
    signal documentRequested(string kind)
    signal payrollRequested()
    signal companyFormRequested(string basis)
    signal importRequested()
    signal confirmRequested(int row, var confirm)

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.preferredWidth: Theme.backstageWidth
            Layout.fillHeight: true
            color: Theme.primary

            ColumnLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                anchors.topMargin: 9
                anchors.bottomMargin: 16
                spacing: 0

                RowLayout {
                    Layout.preferredHeight: 30
                    Layout.leftMargin: App.isMac ? Theme.macButtonsWidth - 12 : 2
                    spacing: 12

                    Logo {}
                    Text {
                        Layout.alignment: Qt.AlignVCenter
                        text: "Orvexa"
                        color: "white"
                        font.family: Theme.fontUi
                        font.pointSize: Theme.pt(15)
                        font.weight: Font.DemiBold
                    }
                }

                Rectangle {
                    id: backButton
                    objectName: "backButton"
                    Layout.topMargin: 20
                    Layout.bottomMargin: 16
                    Layout.leftMargin: 4
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                    radius: 20
                    color: backArea.containsMouse ? Qt.rgba(1, 1, 1, 0.12) : "transparent"
                    border.width: 1.5
                    border.color: Qt.rgba(1, 1, 1, 0.75)
                    Accessible.role: Accessible.Button
                    Accessible.name: "Назад"

                    Icon {
                        anchors.centerIn: parent
                        name: "arrow_back"
                        color: "white"
                    }
                    HoverArea {
                        id: backArea
                        onClicked: root.exitRequested()
                    }
                }

                Repeater {
                    model: Navigation.backstage

                    Rectangle {
                        id: entryItem

                        required property int index
                        readonly property var entry: Navigation.backstage[index]
                        readonly property bool selected: entry.key === root.page

                        objectName: "page_" + entry.key
                        Layout.fillWidth: true
                        Layout.preferredHeight: 38
                        Layout.topMargin: entry.gap ? 14 : 0
                        radius: 8
                        color: selected ? Theme.primaryDark
                                        : (entryArea.containsMouse ? Qt.rgba(1, 1, 1, 0.1) : "transparent")
                        Accessible.role: Accessible.MenuItem
                        Accessible.name: entry.label

                        Row {
                            x: 12
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 12

                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: entryItem.entry.icon
                                color: "white"
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: entryItem.entry.label
                                color: "white"
                                font.family: Theme.fontUi
                                font.pointSize: Theme.pt(15)
                                font.weight: entryItem.selected ? Font.DemiBold : Font.Normal
                            }
                        }
                        HoverArea {
                            id: entryArea
                            onClicked: root.pageSelected(entryItem.entry.key)
                        }
                    }
                }

                Item {
                    Layout.fillHeight: true
                }

                Text {
                    objectName: "versionLine"
                    Layout.leftMargin: 12
                    text: "Orvexa · версия " + App.version
                    color: "white"
                    opacity: 0.85
                    font.family: Theme.fontUi
                    font.pointSize: Theme.pt(12.5)
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: Theme.titleBarHeight
                color: Theme.statusBar

                Row {
                    anchors.right: parent.right
                    anchors.rightMargin: App.isMac ? 14 : 4
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 14

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: text !== ""
                        text: root.companyName
                        color: "white"
                        font.family: Theme.fontUi
                        font.pointSize: Theme.pt(13.5)
                        font.weight: Font.DemiBold
                    }
                    WindowButtons {
                        id: buttons
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }

            // The page: exactly one of the three is visible and takes all the room.
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                NewPage {
                    id: newPage
                    objectName: "newPage"
                    anchors.fill: parent
                    visible: root.page === "new"
                    onDocumentRequested: kind => root.documentRequested(kind)
                    onPayrollRequested: root.payrollRequested()
                    onCompanyRequested: basis => root.companyFormRequested(basis)
                    onImportRequested: root.importRequested()
                }

                DataView {
                    objectName: "pageTable"
                    anchors.fill: parent
                    anchors.bottomMargin: 22
                    visible: root.page !== "new" && root.table.available
                    table: root.table
                    onConfirmRequested: (row, confirm) => root.confirmRequested(row, confirm)
                }

                PlaceholderView {
                    objectName: "pagePlaceholder"
                    anchors.fill: parent
                    visible: root.page !== "new" && !root.table.available
                    title: root.current ? root.current.label : ""
                }
            }
        }
    }
}
