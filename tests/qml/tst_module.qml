import QtQuick
import QtTest
import Tuvel

// The module's own files are importable from the tests.
TestCase {
    name: "Module"

    function test_mainLoads() {
        var c = Qt.createComponent("qrc:/qt/qml/Tuvel/Main.qml")
        compare(c.status, Component.Ready, c.errorString())
    }
}
