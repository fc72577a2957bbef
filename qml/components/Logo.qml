import QtQuick
import Tuvel

// The program's mark: a green T on a white rounded tile.
Rectangle {
    width: 30
    height: 30
    radius: 8
    color: "white"

    Rectangle {
        x: 7.5
        y: 8.5
        width: 15
        height: 3
        color: Theme.primary
    }
    Rectangle {
        x: 13.5
        y: 8.5
        width: 3
        height: 13
        color: Theme.primary
    }
}
