pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tuvel

// A labelled drop-down choice with search as you type; it reports `picked` and never writes `value`.
Column {
    id: combo

    property string label: ""
    property var options: []
    property string value: ""
    property bool compact: false
    // Shown, not changed: the list does not open.
    property bool readOnly: false

    property string shownValue: ""
    readonly property string displayText: textOf(shownValue)
    readonly property var shown: matching(options, search)
    readonly property bool searchable: options.length > 7

    // The search text while the list is open.
    property string search: ""

    signal picked(string value)
    signal focused()

    function textOf(v) {
        for (const o of options) {
            if (String(o.value) === v)
                return String(o.text)
        }
        return ""
    }

    function matching(all, query) {
        const words = query.toLowerCase().split(" ").filter(w => w !== "")
        if (words.length === 0)
            return all
        return all.filter(o => {
            const t = String(o.text).toLowerCase()
            return words.every(w => t.indexOf(w) >= 0)
        })
    }

    // One printable character typed without Control, Alt or Meta.
    function typedCharacter(event) {
        if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
            return ""
        if (event.text.length !== 1)
            return ""
        const code = event.text.charCodeAt(0)
        return code > 32 && code !== 127 ? event.text : ""
    }

    function firstStartingWith(ch) {
        const c = ch.toLowerCase()
        return shown.findIndex(o => String(o.text).toLowerCase().startsWith(c))
    }

    function focusBox() {
        box.forceActiveFocus()
    }

    function open(typed) {
        if (readOnly)
            return
        search = searchable ? typed : ""
        let start = -1
        if (!searchable && typed !== "")
            start = firstStartingWith(typed)
        else
            start = shown.findIndex(o => String(o.value) === shownValue)
        popup.parent = box
        popup.textWidth = widestOption()
        popup.room = roomBeside()
        popup.open()
        list.currentIndex = Math.max(0, start)
        list.positionViewAtIndex(list.currentIndex, ListView.Center)
    }

    // The width of the longest option text (of the first few hundred), so that the list shows them whole.
    function widestOption() {
        let widest = 0
        const count = Math.min(options.length, 300)
        for (let i = 0; i < count; ++i) {
            metrics.text = String(options[i].text)
            widest = Math.max(widest, metrics.advanceWidth)
        }
        return widest
    }

    // How wide the list may open from the box's left edge: to the right edge of the dialog the combo stands in
    // (the item on the overlay that holds it), or of the window, less a margin.
    function roomBeside() {
        const overlay = combo.Overlay.overlay
        for (let p = combo; p && overlay; p = p.parent) {
            if (p.parent === overlay)
                return p.mapToItem(box, p.width, 0).x - 12
        }
        const window = combo.Window.window
        return window ? window.width - box.mapToItem(null, 0, 0).x - 8 : 800
    }

    TextMetrics {
        id: metrics
        font.family: Theme.fontUi
        font.pointSize: Theme.pt(14)
    }

    function choose(index) {
        if (index < 0 || index >= shown.length)
            return
        const v = String(shown[index].value)
        popup.close()
        shownValue = v
        picked(v)
    }

    function step(delta) {
        const next = list.currentIndex + delta
        if (next < 0 || next >= list.count)
            return
        list.currentIndex = next
        list.positionViewAtIndex(next, ListView.Contain)
    }

    onValueChanged: shownValue = value
    Component.onCompleted: shownValue = value

    spacing: 5

    Text {
        visible: !combo.compact
        width: combo.width
        // A label longer than the field wraps; it never runs into the next field.
        wrapMode: Text.WordWrap
        text: combo.label
        color: Theme.textSecondary
        font.family: Theme.fontUi
        font.pointSize: Theme.pt(12)
        font.weight: Font.DemiBold
    }

    Rectangle {
        id: box

        width: combo.width
        height: 34
        radius: 8
        color: combo.readOnly ? Theme.surfaceAlt : Theme.surface
        border.width: 1
        border.color: activeFocus || popup.visible ? Theme.primary : Theme.inputBorder
        activeFocusOnTab: true

        Accessible.role: Accessible.ComboBox
        Accessible.name: combo.label
        Accessible.description: combo.displayText

        onActiveFocusChanged: {
            if (activeFocus)
                combo.focused()
        }

        Keys.onPressed: event => {
            if (popup.visible)
                return
            switch (event.key) {
            case Qt.Key_Space:
            case Qt.Key_Return:
            case Qt.Key_Enter:
            case Qt.Key_Down:
            case Qt.Key_F4:
                combo.open("")
                event.accepted = true
                return
            }
            const ch = combo.typedCharacter(event)
            if (ch !== "") {
                combo.open(ch)
                event.accepted = true
            }
        }

        Text {
            id: shownText
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.right: arrow.left
            anchors.verticalCenter: parent.verticalCenter
            text: combo.displayText
            elide: Text.ElideRight
            color: combo.readOnly ? Theme.textSecondary : Theme.text
            font.family: Theme.fontUi
            font.pointSize: Theme.pt(14)
        }

        Icon {
            id: arrow
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            visible: !combo.readOnly
            name: "expand_more"
            size: 20
            color: Theme.textSecondary
        }

        HoverArea {
            id: boxArea
            onClicked: {
                box.forceActiveFocus()
                combo.open("")
            }
        }

        // A choice cut for want of room shows whole while the pointer rests on it.
        ToolTip.visible: boxArea.containsMouse && shownText.truncated && !popup.visible
        ToolTip.delay: 500
        ToolTip.text: combo.displayText

        // Hung on the box only while open: on Qt 6.4 a closed popup that stays attached to an item of a
        // repeater's delegate crashes when the delegate is destroyed.
        Popup {
            id: popup

            // The widest option's text and the room beside the box, measured when the list opens.
            property real textWidth: 0
            property real room: 800

            parent: null
            y: box.height + 3
            // As wide as the options need, within the dialog or the window; a longer option wraps.
            width: Math.max(box.width, Math.min(Math.max(250, textWidth + 36), room))
            margins: 8
            padding: 4
            focus: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

            background: Rectangle {
                radius: 8
                color: Theme.surface
                border.width: 1
                border.color: Theme.inputBorder
            }

            onOpened: {
                if (combo.searchable) {
                    query.forceActiveFocus()
                    query.cursorPosition = query.length
                } else {
                    list.forceActiveFocus()
                }
            }
            onClosed: {
                combo.search = ""
                popup.parent = null
                box.forceActiveFocus()
            }

            Column {
                width: parent.width
                spacing: 4

                TextField {
                    id: query

                    visible: combo.searchable
                    width: parent.width
                    height: 30
                    leftPadding: 8
                    rightPadding: 8
                    text: combo.search
                    placeholderText: "търсене…"
                    placeholderTextColor: "#9aa59f"
                    selectByMouse: true
                    color: Theme.text
                    font.family: Theme.fontUi
                    font.pointSize: Theme.pt(13)
                    Accessible.name: "Търсене в " + combo.label

                    background: Rectangle {
                        radius: 6
                        color: Theme.surfaceAlt
                        border.width: 1
                        border.color: query.activeFocus ? Theme.primary : Theme.borderSoft
                    }

                    onTextEdited: {
                        combo.search = text
                        list.currentIndex = 0
                        list.positionViewAtBeginning()
                    }

                    Keys.onPressed: event => {
                        switch (event.key) {
                        case Qt.Key_Down:
                            combo.step(1)
                            event.accepted = true
                            break
                        case Qt.Key_Up:
                            combo.step(-1)
                            event.accepted = true
                            break
                        case Qt.Key_Return:
                        case Qt.Key_Enter:
                        case Qt.Key_Tab:
                            combo.choose(list.currentIndex)
                            event.accepted = true
                            break
                        }
                    }
                }

                ListView {
                    id: list

                    width: parent.width
                    height: Math.min(contentHeight, 256)
                    clip: true
                    model: combo.shown
                    boundsBehavior: Flickable.StopAtBounds
                    highlightMoveDuration: 0
                    highlightResizeDuration: 0
                    keyNavigationWraps: false

                    Keys.onPressed: event => {
                        switch (event.key) {
                        case Qt.Key_Return:
                        case Qt.Key_Enter:
                        case Qt.Key_Tab:
                            combo.choose(currentIndex)
                            event.accepted = true
                            return
                        }
                        const ch = combo.typedCharacter(event)
                        if (ch !== "") {
                            const i = combo.firstStartingWith(ch)
                            if (i >= 0)
                                currentIndex = i
                            event.accepted = true
                        }
                    }

                    delegate: Rectangle {
                        id: option

                        required property var modelData
                        required property int index

                        width: ListView.view.width
                        height: Math.max(32, optionText.implicitHeight + 12)
                        radius: 6
                        color: ListView.isCurrentItem ? Theme.selection
                             : optionArea.containsMouse ? Theme.hoverOnLight
                             : "transparent"

                        Text {
                            id: optionText
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.leftMargin: 8
                            anchors.rightMargin: 8
                            text: String(option.modelData.text)
                            wrapMode: Text.WordWrap
                            maximumLineCount: 3
                            elide: Text.ElideRight
                            color: Theme.text
                            font.family: Theme.fontUi
                            font.pointSize: Theme.pt(14)
                        }

                        HoverArea {
                            id: optionArea
                            onClicked: combo.choose(option.index)
                        }
                    }
                }

                Text {
                    visible: combo.shown.length === 0
                    width: parent.width
                    height: 30
                    leftPadding: 8
                    verticalAlignment: Text.AlignVCenter
                    text: "няма съвпадения"
                    color: Theme.textMuted
                    font.family: Theme.fontUi
                    font.pointSize: Theme.pt(13)
                }
            }
        }
    }
}
