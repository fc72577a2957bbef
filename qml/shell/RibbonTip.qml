pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Tuvel

// The tip that says why a greyed ribbon button is off, made from this file of its own the first time such a button is
// hovered: it is drawn with Qt Quick Controls, which the start does not load for it.
Item {
    id: slot

    required property Ribbon main

    ToolTip {
        objectName: "offTip"
        parent: slot.main.tipTarget
        visible: slot.main.tipTarget !== null
        delay: 400
        text: slot.main.tipTarget ? slot.main.tipTarget.offReason : ""
    }
}
