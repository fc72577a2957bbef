pragma Singleton
import QtQuick
import Tuvel

// Design tokens of the interface: fonts, colours, strip sizes and the pixel-to-point conversion.
//
// The font files come from ":/fonts", registered at start-up: Golos Text (Regular, Medium, SemiBold, Bold) and
// JetBrains Mono (Regular, Medium, SemiBold) under the SIL Open Font License 1.1, Material Symbols Outlined under
// the Apache License 2.0.
//
// Sixteen colours follow `contrast` (the user's accessibility setting) and take a stronger value while it is on:
// border, borderSoft, divider, rowLine, inputBorder, text, textSecondary, textMuted, textSubtle, textOnDark, ok,
// warning, danger, error, disabledIcon, disabledText. Every other token is a constant.
QtObject {
    id: theme

    // Fonts
    readonly property string fontUi: "Golos Text"
    readonly property string fontMono: "JetBrains Mono"
    readonly property string fontIcons: "Material Symbols Outlined"

    // The user's high-contrast setting; the application controller signals its changes.
    readonly property bool contrast: App.highContrast

    // Brand and surfaces
    readonly property color primary: "#1d5c45"
    readonly property color primaryHover: "#174a38"
    readonly property color primaryDark: "#154534"
    readonly property color statusBar: "#27302c"
    readonly property color appBackground: "#f2f5f3"
    readonly property color surface: "#ffffff"
    readonly property color surfaceAlt: "#f4f7f5"
    readonly property color surfaceSoft: "#f6f9f7"
    readonly property color chipBg: "#eef4f0"
    readonly property color selection: "#e2efe7"
    readonly property color selectionStrong: "#d9e9df"
    readonly property color iconTile: "#e6f0ea"
    readonly property color actionBorder: "#b9d3c4"
    readonly property color actionBg: "#eef5f0"

    // Lines
    readonly property color border: contrast ? "#6f7d76" : "#dfe6e1"
    readonly property color borderSoft: contrast ? "#7b8982" : "#e3e9e5"
    readonly property color divider: contrast ? "#7b8982" : "#e6ece8"
    readonly property color rowLine: contrast ? "#9aa7a0" : "#edf1ee"
    readonly property color inputBorder: contrast ? "#55635c" : "#cfdad3"

    // Texts
    readonly property color text: contrast ? "#000000" : "#18241f"
    readonly property color textSecondary: contrast ? "#1c2622" : "#5d6b64"
    readonly property color textMuted: contrast ? "#1c2622" : "#66736c"
    readonly property color textSubtle: contrast ? "#111a16" : "#46544c"
    readonly property color textOnDark: contrast ? "#ffffff" : "#c5d0c9"

    // States
    readonly property color ok: contrast ? "#145234" : "#2f7a55"
    readonly property color okOnDark: "#8fd6ae"
    readonly property color warnOnDark: "#f3c969"
    readonly property color warning: contrast ? "#5c3c00" : "#8a5d0c"
    readonly property color warningBg: "#fbefd9"
    readonly property color danger: contrast ? "#6d1f1f" : "#8b3a3a"
    readonly property color error: contrast ? "#7d1e1e" : "#a23b3b"
    readonly property color closeHover: "#c42b1c"

    // Disabled ribbon buttons
    readonly property color disabledTile: "#f1f4f2"
    readonly property color disabledIcon: contrast ? "#6f7d76" : "#a9b3ad"
    readonly property color disabledText: contrast ? "#5d6b64" : "#98a39c"

    // Overlays
    readonly property color hoverOnDark: Qt.rgba(1, 1, 1, 0.14)
    readonly property color hoverTab: Qt.rgba(1, 1, 1, 0.12)
    readonly property color hoverOnLight: Qt.rgba(29 / 255, 92 / 255, 69 / 255, 0.06)
    readonly property color scrim: Qt.rgba(18 / 255, 30 / 255, 24 / 255, 0.45)

    // Metrics
    readonly property int titleBarHeight: 48
    readonly property int tabBarHeight: 40
    readonly property int ribbonHeight: 104
    readonly property int statusBarHeight: 40
    readonly property int backstageWidth: 240
    readonly property int macButtonsWidth: 72

    // Text size and caption spacing
    readonly property int fontSize: 14
    readonly property real capsSpacing: 0.6

    // The ribbon buttons' captions, at full size and in a narrow window.
    readonly property font ribbonCaption: Qt.font({ family: fontUi, pointSize: pt(12.5), weight: Font.DemiBold })
    readonly property font ribbonCaptionCompact: Qt.font({ family: fontUi, pointSize: pt(11), weight: Font.DemiBold })
    // Their metrics, shared by every button that measures its caption.
    readonly property FontMetrics ribbonCaptionMetrics: FontMetrics { font: theme.ribbonCaption }
    readonly property FontMetrics ribbonCaptionCompactMetrics: FontMetrics { font: theme.ribbonCaptionCompact }

    // A design size in pixels (fractions allowed) as a font point size.
    function pt(px: real): real {
        return px * App.pointsPerPixel
    }

    // Where an item of the size stands in the room to be centred in it on a whole pixel.
    function centred(room: real, size: real): real {
        return Math.round((room - size) / 2)
    }
}
