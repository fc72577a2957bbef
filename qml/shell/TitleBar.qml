import QtQuick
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

    // From the left: the mark, save and undo, the search field between two equal gaps, the company, the period and
    // the window buttons, 12 px apart. The field takes up to 360 px of the room it shares with the gaps (200 at
    // least), the gaps what is left; the window buttons so end at the right edge. Each item takes its size in
    // whole pixels and stands on a whole pixel, centred, so that its text is drawn on the pixel grid.
    Item {
        id: strip

        // The window buttons take no room where they are hidden (on macOS, which draws its own).
        readonly property real buttonsRoom: buttons.visible ? 12 + 6 + buttons.width : 0
        readonly property real room: width - logo.width - quickActions.width - company.width - pill.width
                                     - buttonsRoom - 6 * 12 - 6
        readonly property real gap: Math.max(0, (room - search.width) / 2)
        // Where the search field and the company start, before they are put on whole pixels.
        readonly property real searchAt: quickActions.x + quickActions.width + 2 * 12 + gap
        readonly property real companyAt: searchAt + search.width + 2 * 12 + gap

        anchors.fill: parent
        anchors.leftMargin: App.isMac ? Theme.macButtonsWidth : 14
        anchors.rightMargin: App.isMac ? 14 : 4

        Logo {
            id: logo
            y: Theme.centred(strip.height, height)
        }

        Row {
            id: quickActions
            x: logo.width + 12 + 6
            width: Math.ceil(implicitWidth)
            height: Math.ceil(implicitHeight)
            y: Theme.centred(strip.height, height)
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

        SearchField {
            id: search
            x: Math.round(strip.searchAt)
            width: Math.max(200, Math.min(360, strip.room))
            height: Math.ceil(implicitHeight)
            y: Theme.centred(strip.height, height)
        }

        Text {
            id: company
            x: Math.round(strip.companyAt)
            width: Math.ceil(implicitWidth)
            height: Math.ceil(implicitHeight)
            y: Theme.centred(strip.height, height)
            text: root.companyName
            color: "white"
            font.family: Theme.fontUi
            font.pointSize: Theme.pt(13.5)
            font.weight: Font.DemiBold
        }

        Rectangle {
            id: pill
            x: company.x + company.width + 12
            width: Math.ceil(implicitWidth)
            height: Math.ceil(implicitHeight)
            y: Theme.centred(strip.height, height)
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
            x: pill.x + pill.width + 12 + 6
            y: Theme.centred(strip.height, height)
        }
    }
}
