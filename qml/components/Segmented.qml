pragma ComponentBehavior: Bound
import QtQuick
import Tuvel

// Mutually exclusive options as joined segments; a click reports `picked`, the owner sets `value`.
Rectangle {
    id: segmented

    property var options: []
    property string value: ""
    property real fontSize: 13
    property int sidePadding: 28

    signal picked(string value)

    implicitWidth: segments.implicitWidth + 2
    implicitHeight: 32
    radius: 8
    color: Theme.surface
    border.width: 1
    border.color: Theme.inputBorder
    clip: true

    Row {
        id: segments
        x: 1
        y: 1
        height: segmented.height - 2

        Repeater {
            model: segmented.options

            Rectangle {
                id: segment

                required property var modelData
                // Identity without conversion: a number never matches the text value.
                readonly property bool chosen: modelData.value === segmented.value

                width: label.implicitWidth + segmented.sidePadding
                height: segments.height
                radius: 7
                color: chosen ? Theme.primary : "transparent"

                Accessible.role: Accessible.RadioButton
                Accessible.name: String(modelData.text)
                Accessible.checked: chosen

                Text {
                    id: label
                    anchors.centerIn: parent
                    text: segment.modelData.text
                    color: segment.chosen ? "white" : Theme.text
                    font.family: Theme.fontUi
                    font.pointSize: Theme.pt(segmented.fontSize)
                }

                HoverArea {
                    onClicked: segmented.picked(String(segment.modelData.value))
                }
            }
        }
    }
}
