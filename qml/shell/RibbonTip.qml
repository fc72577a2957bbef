pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Tuvel

// The tip that says why a greyed ribbon button is off, made from this file of its own the first time such a button is
// hovered: it is drawn with Qt Quick Controls, which the start does not load for it.
Item {
    id: slot

    required property Ribbon main

    // Under the button it is about, from its left edge, rather than over the tabs; a long reason takes two lines
    // there instead of the window's width.
    ToolTip {
        objectName: "offTip"
        parent: slot.main.tipTarget
        x: 0
        y: parent ? parent.height + 4 : 0
        width: Math.min(implicitWidth, 440)
        visible: slot.main.tipTarget !== null
        delay: 400
        text: slot.main.tipTarget ? slot.main.tipTarget.offReason : ""
    }
}
