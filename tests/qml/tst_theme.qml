import QtQuick
import QtTest
import Tuvel

TestCase {
    name: "Theme"

    // Colour tokens with their normal and high-contrast values ("" where both are the same).
    readonly property var colours: [
        ["primary", "#1d5c45", ""], ["primaryHover", "#174a38", ""], ["primaryDark", "#154534", ""],
        ["statusBar", "#27302c", ""], ["appBackground", "#f2f5f3", ""], ["surface", "#ffffff", ""],
        ["surfaceAlt", "#f4f7f5", ""], ["surfaceSoft", "#f6f9f7", ""], ["chipBg", "#eef4f0", ""],
        ["selection", "#e2efe7", ""], ["selectionStrong", "#d9e9df", ""], ["iconTile", "#e6f0ea", ""],
        ["actionBorder", "#b9d3c4", ""], ["actionBg", "#eef5f0", ""],
        ["border", "#dfe6e1", "#6f7d76"], ["borderSoft", "#e3e9e5", "#7b8982"], ["divider", "#e6ece8", "#7b8982"],
        ["rowLine", "#edf1ee", "#9aa7a0"], ["inputBorder", "#cfdad3", "#55635c"],
        ["text", "#18241f", "#000000"], ["textSecondary", "#5d6b64", "#1c2622"], ["textMuted", "#66736c", "#1c2622"],
        ["textSubtle", "#46544c", "#111a16"], ["textOnDark", "#c5d0c9", "#ffffff"],
        ["ok", "#2f7a55", "#145234"], ["okOnDark", "#8fd6ae", ""], ["warnOnDark", "#f3c969", ""],
        ["warning", "#8a5d0c", "#5c3c00"], ["warningBg", "#fbefd9", ""], ["danger", "#8b3a3a", "#6d1f1f"],
        ["error", "#a23b3b", "#7d1e1e"], ["closeHover", "#c42b1c", ""],
        ["disabledTile", "#f1f4f2", ""], ["disabledIcon", "#a9b3ad", "#6f7d76"], ["disabledText", "#98a39c", "#5d6b64"]
    ]

    function hex(c) {
        return c.toString()
    }

    function checkPalette(strong) {
        for (var i = 0; i < colours.length; ++i) {
            var row = colours[i]
            var want = strong && row[2] !== "" ? row[2] : row[1]
            compare(hex(Theme[row[0]]), want, row[0])
        }
        compare(Theme.hoverOnDark, Qt.rgba(1, 1, 1, 0.14))
        compare(Theme.hoverTab, Qt.rgba(1, 1, 1, 0.12))
        compare(Theme.hoverOnLight, Qt.rgba(29 / 255, 92 / 255, 69 / 255, 0.06))
        compare(Theme.scrim, Qt.rgba(18 / 255, 30 / 255, 24 / 255, 0.45))
    }

    function test_normalPalette() {
        compare(Theme.contrast, false)
        checkPalette(false)
        compare(Theme.fontUi, "Golos Text")
        compare(Theme.fontMono, "JetBrains Mono")
        compare(Theme.fontIcons, "Material Symbols Outlined")
        compare([Theme.titleBarHeight, Theme.tabBarHeight, Theme.ribbonHeight, Theme.statusBarHeight,
                 Theme.backstageWidth, Theme.macButtonsWidth, Theme.fontSize], [48, 40, 104, 40, 240, 72, 14])
        compare(Theme.capsSpacing, 0.6)
        // In the normal mode the pairs that merge under high contrast are four different colours.
        verify(hex(Theme.textSecondary) !== hex(Theme.textMuted))
        verify(hex(Theme.borderSoft) !== hex(Theme.divider))
    }

    function test_contrastSwitch() {
        if (typeof App === "undefined")
            skip("no application controller in this build")
        var zoom = App.zoom
        App.setAccessibility(true, zoom)
        compare(Theme.contrast, true)
        checkPalette(true)
        compare(hex(Theme.textSecondary), hex(Theme.textMuted))
        compare(hex(Theme.borderSoft), hex(Theme.divider))
        compare(hex(Theme.border), hex(Theme.disabledIcon))
        App.setAccessibility(false, zoom)
        compare(Theme.contrast, false)
        checkPalette(false)
    }

    function test_pt() {
        // The offscreen screen has 96 logical dots per inch: 0.75 points per pixel.
        compare(Theme.pt(14), 10.5)
        compare(Theme.pt(13.5), 10.125)
        compare(Theme.pt(Theme.fontSize), Theme.pt(14))
        compare(Theme.pt(0), 0)
    }
}
