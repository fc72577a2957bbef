import QtQuick
import QtQuick.Controls
import Tuvel

// A labelled single-line text input; `compact` leaves out the caption (grid cells).
Column {
    id: field

    property string label: ""
    property alias text: input.text
    property alias placeholder: input.placeholderText
    property bool rightAligned: false
    property bool readOnly: false
    property alias echoMode: input.echoMode
    property alias inputItem: input
    property bool compact: false
    // Items that see every key before the text input: a grid line keeps its Ctrl+D, which the input would take.
    property var keyTargets: []

    signal edited(string text)
    signal focused()
    signal accepted()

    spacing: 5

    Text {
        visible: !field.compact
        width: field.width
        // A label longer than the field wraps; it never runs into the next field.
        wrapMode: Text.WordWrap
        text: field.label
        color: Theme.textSecondary
        font.family: Theme.fontUi
        font.pointSize: Theme.pt(12)
        font.weight: Font.DemiBold
    }

    TextField {
        id: input

        width: field.width
        height: 34
        leftPadding: 10
        rightPadding: 10
        font.family: Theme.fontUi
        font.pointSize: Theme.pt(14)
        color: field.readOnly ? Theme.textSecondary : Theme.text
        placeholderTextColor: "#9aa59f"
        selectByMouse: true
        horizontalAlignment: field.rightAligned ? TextInput.AlignRight : TextInput.AlignLeft
        readOnly: field.readOnly
        Accessible.name: field.label
        Keys.forwardTo: field.keyTargets

        onTextEdited: field.edited(text)
        // Return is not consumed here, so handlers on the field itself see it too.
        onAccepted: field.accepted()
        // Without the keyboard the field shows its text from the start, however it was typed or filled in, and
        // once it has its width: a field filled before it is laid out keeps the scroll of its text's end.
        function showStart() {
            if (activeFocus)
                return
            cursorPosition = 0
            ensureVisible(0)
        }
        onTextChanged: showStart()
        onWidthChanged: showStart()
        onActiveFocusChanged: {
            if (!activeFocus) {
                cursorPosition = 0
                return
            }
            field.focused()
            if (focusReason === Qt.TabFocusReason || focusReason === Qt.BacktabFocusReason)
                selectAll()
        }

        background: Rectangle {
            radius: 8
            border.width: 1
            border.color: input.activeFocus ? Theme.primary : Theme.inputBorder
            color: field.readOnly ? Theme.surfaceAlt : Theme.surface

            Rectangle {
                z: -1
                anchors.fill: parent
                anchors.margins: -3
                radius: 11
                color: "transparent"
                border.width: 3
                border.color: "#e2efe7"
                visible: input.activeFocus
            }
        }
    }
}
