import QtQuick
import QtTest
import Tuvel

Item {
    width: 600
    height: 200

    ActionButton {
        id: button
        x: 10
        y: 10
        text: "Запиши"
    }
    SignalSpy {
        id: clicks
        target: button
        signalName: "clicked"
    }

    TestCase {
        name: "ActionButton"
        when: windowShown

        function init() {
            button.variant = "secondary"
            button.icon = ""
            button.enabledAction = true
            button.small = Qt.binding(() => button.variant === "soft")
            // Over and off again: a move right after a click does not end the hover here.
            mouseMove(button, 1, 1)
            mouseMove(button.parent, 300, 150)
            clicks.clear()
        }

        function labelOf() {
            return button.children[0].children[1]
        }
        function iconOf() {
            return button.children[0].children[0]
        }

        function test_sizes_data() {
            return [
                { tag: "soft", variant: "soft", small: undefined, height: 32, px: 13, icon: 18, border: 1 },
                { tag: "soft large", variant: "soft", small: false, height: 36, px: 14, icon: 19, border: 1 },
                { tag: "primary small", variant: "primary", small: true, height: 32, px: 13, icon: 18, border: 0 },
                { tag: "secondary", variant: "secondary", small: undefined, height: 36, px: 14, icon: 19, border: 1 },
                { tag: "ghost", variant: "ghost", small: undefined, height: 36, px: 14, icon: 19, border: 0 },
                { tag: "unknown", variant: "link", small: undefined, height: 36, px: 14, icon: 19, border: 0 },
            ]
        }
        function test_sizes(data) {
            button.variant = data.variant
            if (data.small !== undefined)
                button.small = data.small
            button.icon = "add"
            compare(button.implicitHeight, data.height)
            compare(labelOf().font.pointSize, Theme.pt(data.px))
            compare(iconOf().size, data.icon)
            compare(button.border.width, data.border)
            compare(button.radius, 8)
        }

        function test_colours_data() {
            return [
                { tag: "primary", variant: "primary", fg: "#ffffff", bg: Theme.primary, hover: Theme.primaryHover },
                { tag: "secondary", variant: "secondary", fg: Theme.primary, bg: Theme.surface, hover: Theme.actionBg },
                { tag: "soft", variant: "soft", fg: Theme.primary, bg: Theme.actionBg, hover: "#dcebe2" },
                { tag: "ghost", variant: "ghost", fg: Theme.textSubtle, bg: "#00000000", hover: "#e9eeeb" },
                { tag: "unknown", variant: "x", fg: Theme.primary, bg: Theme.surface, hover: Theme.actionBg },
            ]
        }
        function test_colours(data) {
            button.variant = data.variant
            compare(button.fg, data.fg)
            compare(labelOf().color, data.fg)
            tryCompare(button, "color", data.bg)
            mouseMove(button, 5, 5)
            tryCompare(button, "color", data.hover)
            button.enabledAction = false
            compare(button.color, data.bg)
        }

        function test_widthFollowsLabelAndIcon() {
            const label = labelOf()
            tryCompare(button, "implicitWidth", label.implicitWidth + 32)
            button.small = true
            tryCompare(button, "implicitWidth", label.implicitWidth + 24)
            button.icon = "add"
            tryCompare(button, "implicitWidth", label.implicitWidth + 7 + iconOf().width + 24)
            compare(label.elide, Text.ElideNone)
        }

        function test_clicksOnlyWhileEnabled() {
            mouseClick(button)
            compare(clicks.count, 1)
            button.enabledAction = false
            compare(button.opacity, 0.5)
            verify(button.enabled)
            mouseClick(button)
            compare(clicks.count, 1)
            button.enabledAction = true
            mouseClick(button)
            compare(clicks.count, 2)
        }

        function test_accessibleName() {
            compare(button.Accessible.role, Accessible.Button)
            compare(button.Accessible.name, "Запиши")
            button.text = "Инсталирай"
            compare(button.Accessible.name, "Инсталирай")
            button.text = "Запиши"
        }
    }
}
