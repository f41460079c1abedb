pragma ComponentBehavior: Bound
pragma Singleton
import QtQuick

// Colour roles and faces shared by every screen; the app is dark throughout.
QtObject {
    readonly property color accent: "#4FC3B5"
    readonly property color warning: "#F2B35B"
    readonly property color positive: "#6CCB7C"
    readonly property color danger: "#EF6B6B"
    readonly property color muted: "#98A3B3"
    readonly property color background: "#0F1317"
    readonly property color surface: "#161C23"
    readonly property color surfaceHigh: "#1D252E"
    readonly property color outline: "#2A3440"
    readonly property color text: "#E8EDF2"
    readonly property color textOnAccent: "#06201C"
    readonly property string fontFamily: "Roboto"
    readonly property string iconFamily: "DejaVu Sans"
    readonly property int radius: 14
    readonly property int gap: 12
}
