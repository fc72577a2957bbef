import QtQuick
import QtTest
import Tuvel

Item {
    width: 400
    height: 200

    Segmented {
        id: rates
        options: [{ value: "20", text: "20 %" }, { value: "9", text: "9 %" }, { value: "0", text: "0 %" }, { value: 5, text: "5 %" }]
        value: "9"
    }
    Segmented {
        id: none
        y: 100
    }
    SignalSpy { id: picks; target: rates; signalName: "picked" }

    TestCase {
        name: "Segmented"
        when: windowShown

        function segments(s) {
            const row = s.children[0]
            let out = []
            for (let k = 0; k < row.children.length; ++k) {
                if (row.children[k].chosen !== undefined)
                    out.push(row.children[k])
            }
            return out
        }

        function init() {
            rates.value = "9"
            rates.height = 32
            rates.fontSize = 13
            picks.clear()
        }

        function test_clickReportsAndChangesNothing() {
            const s = segments(rates)
            mouseClick(s[0])
            compare(picks.signalArguments.map(a => a[0]), ["20"])
            compare(rates.value, "9")
            verify(s[1].chosen && !s[0].chosen)
            compare(s[1].color, Theme.primary)
            compare(s[0].color, "#00000000")
            // The chosen one reports again; a number value is reported as text.
            mouseClick(s[1])
            mouseClick(s[3])
            compare(picks.signalArguments.map(a => a[0]), ["20", "9", "5"])
        }

        function test_valueMovesTheFill() {
            rates.value = "0"
            const s = segments(rates)
            verify(s[2].chosen && !s[1].chosen)
            compare(s[2].children[0].color, "#ffffff")
            compare(s[1].children[0].color, Theme.text)
            compare(picks.count, 0)
            verify(s[2].Accessible.checked)
            compare(s[2].Accessible.name, "0 %")
            // A number is never the text value.
            rates.value = "5"
            verify(segments(rates).every(x => !x.chosen))
        }

        function test_geometry() {
            compare(none.implicitWidth, 2)
            compare(none.implicitHeight, 32)
            const s = segments(rates)
            compare(s[0].width, s[0].children[0].implicitWidth + 28)
            tryCompare(rates, "implicitWidth", s.reduce((w, x) => w + x.width, 0) + 2)
            rates.height = 28
            compare(s[0].height, 26)
            const before = s[0].width
            rates.fontSize = 20
            verify(s[0].width > before)
        }
    }
}
