import QtQuick
import QtTest
import Tuvel

Item {
    width: 300
    height: 200

    Icon {
        id: plain
        name: "receipt_long"
    }
    Icon {
        id: custom
        name: "close"
        size: 34
        color: "#9fb5a9"
    }
    Caps {
        id: caps
        text: "Дебит и КРЕДИТ"
    }
    Logo {
        id: logo
    }
    Rectangle {
        id: target
        y: 100
        width: 120
        height: 40
        property int clicks: 0
        Text {
            text: "Щракни"
        }
        Icon {
            anchors.right: parent.right
            name: "add"
        }
        HoverArea {
            id: area
            onClicked: target.clicks++
        }
    }

    TestCase {
        name: "Basics"
        when: windowShown

        function test_icon() {
            compare(plain.text, "receipt_long")
            compare(plain.font.family, "Material Symbols Outlined")
            compare(plain.font.pixelSize, 20)
            compare(plain.color, Theme.primary)
            compare(plain.horizontalAlignment, Text.AlignHCenter)
            compare(plain.verticalAlignment, Text.AlignVCenter)
            compare(plain.renderType, Text.QtRendering)
            verify(plain.Accessible.ignored)
            compare(custom.font.pixelSize, 34)
            compare(custom.color, "#9fb5a9")
        }

        function test_capsKeepsItsLetters() {
            compare(caps.text, "Дебит и КРЕДИТ")
            compare(caps.color, Theme.textMuted)
            compare(caps.font.pointSize, Theme.pt(10.5))
            compare(caps.font.weight, Font.DemiBold)
            fuzzyCompare(caps.font.letterSpacing, Theme.capsSpacing, 0.01)
        }

        function test_logoIsTwoBars() {
            compare([logo.width, logo.height, logo.radius], [30, 30, 8])
            compare(logo.children.length, 2)
            const bar = logo.children[0], stem = logo.children[1]
            compare([bar.x, bar.y, bar.width, bar.height], [7.5, 8.5, 15, 3])
            compare([stem.x, stem.y, stem.width, stem.height], [13.5, 8.5, 3, 13])
            compare(stem.color, Theme.primary)
        }

        function test_hoverArea() {
            target.clicks = 0
            compare(area.cursorShape, Qt.PointingHandCursor)
            verify(area.hoverEnabled)
            // Over the text and over the icon alike.
            mouseClick(target, 5, 10)
            mouseClick(target, 110, 10)
            compare(target.clicks, 2)
            area.enabled = false
            compare(area.cursorShape, Qt.ArrowCursor)
            mouseClick(target, 5, 10)
            compare(target.clicks, 2)
            area.enabled = true
            area.cursorShape = Qt.ArrowCursor
            compare(area.cursorShape, Qt.ArrowCursor)
        }
    }
}
