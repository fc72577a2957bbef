import QtQuick
import Tuvel

// The scrolling middle of a dialog, between its title and its buttons: the owner sets `contentHeight` from what it
// holds and gives it the room the card leaves. The field that takes the keyboard is scrolled into view.
Flickable {
    id: body

    readonly property bool scrolls: contentHeight > height + 0.5

    contentWidth: width
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.VerticalFlick

    function holds(item) {
        for (let p = item; p; p = p.parent) {
            if (p === body.contentItem)
                return true
        }
        return false
    }

    // The labelled field that the input belongs to, so that its caption shows with it; else the item itself.
    function fieldOf(item) {
        for (let p = item; p && p !== body.contentItem; p = p.parent) {
            if (p.compact === false && p.label !== undefined)
                return p
        }
        return item
    }

    function reveal(focused) {
        if (!scrolls || !focused || !holds(focused))
            return
        const item = fieldOf(focused)
        const top = item.mapToItem(body.contentItem, 0, 0).y
        const bottom = top + item.height
        if (top < contentY + 8)
            contentY = Math.max(0, top - 8)
        else if (bottom > contentY + height - 8)
            contentY = Math.min(contentHeight - height, bottom - height + 8)
    }

    Connections {
        target: body.Window
        function onActiveFocusItemChanged() {
            body.reveal(body.Window.activeFocusItem)
        }
    }

    ViewScrollBar {
        flickable: body
        alwaysOn: true
    }
}
