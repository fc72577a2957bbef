import QtQuick
import QtTest
import Tuvel

Item {
    width: 400
    height: 300

    // 100 rows of 20 px in 204 px: the bar's track is 200 px and the view shows 204 / 2000 of its content.
    ListView {
        id: list
        width: 300
        height: 204
        model: 100
        boundsBehavior: Flickable.StopAtBounds
        delegate: Rectangle {
            required property int index
            width: ListView.view.width
            height: 20
        }

        ViewScrollBar {
            id: bar
            flickable: list
        }
    }

    ListView {
        id: longList
        x: 300
        width: 100
        height: 204
        model: 10000
        delegate: Item {
            width: 100
            height: 20
        }

        ViewScrollBar {
            id: longBar
            flickable: longList
        }
    }

    ListView {
        id: shortList
        y: 220
        width: 100
        height: 80
        model: 2
        delegate: Item {
            width: 100
            height: 20
        }

        ViewScrollBar {
            id: shortBar
            flickable: shortList
        }
    }

    TestCase {
        name: "ViewScrollBar"
        when: windowShown

        function handleOf(b) {
            return b.children[0]
        }

        function init() {
            list.contentY = 0
            longList.contentY = 0
        }

        function test_followsTheView() {
            verify(bar.visible)
            compare(bar.x, 290)
            compare(bar.height, 204)
            const handle = handleOf(bar)
            compare(handle.y, 2)
            fuzzyCompare(handle.height, 20.4, 0.01)
            list.contentY = 1796
            fuzzyCompare(handle.y + handle.height, 202, 0.01)
            list.contentY = 898
            fuzzyCompare(handle.y, 2 + 0.449 * 200, 0.01)
        }

        // A press on the track puts the handle's middle under it; a drag moves the view with the handle.
        function test_pressAndDrag() {
            mousePress(bar, 5, 102)
            compare(bar.pressed, true)
            fuzzyCompare(list.contentY, 898, 0.5)
            mouseRelease(bar, 5, 102)

            list.contentY = 0
            mousePress(bar, 5, 10)
            compare(list.contentY, 0)
            mouseMove(bar, 5, 60)
            mouseMove(bar, 5, 110)
            fuzzyCompare(list.contentY, 1000, 0.5)
            mouseMove(bar, 5, 400)
            fuzzyCompare(list.contentY, 1796, 0.5)
            mouseRelease(bar, 5, 400)
        }

        // A very longList view still has a handle as tall as the bar is wide, and the end of the track is its end.
        function test_shortestHandle() {
            const handle = handleOf(longBar)
            compare(handle.height, 10)
            longList.contentY = 200000 - 204
            fuzzyCompare(handle.y + handle.height, 202, 0.01)
            mousePress(longBar, 5, 201)
            fuzzyCompare(longList.contentY, 200000 - 204, 0.5)
            mouseRelease(longBar, 5, 201)
        }

        function test_hiddenWhenAllIsShown() {
            compare(shortBar.visible, false)
        }

        // The handle shows while the pointer is on the bar and fades after it leaves.
        function test_showsWhileHovered() {
            const handle = handleOf(bar)
            mouseMove(list, 100, 50)
            tryCompare(handle, "opacity", 0)
            mouseMove(bar, 5, 50)
            tryCompare(handle, "opacity", 0.75)
            mouseMove(list, 100, 50)
            tryCompare(handle, "opacity", 0)
        }

        function test_wheelScrollsTheView() {
            mouseWheel(bar, 5, 50, 0, -120)
            tryVerify(() => list.contentY > 0)
        }
    }
}
