pragma ComponentBehavior: Bound
pragma Singleton
import QtQuick

// Colour roles, faces, text sizes and corner radii shared by every screen; the app is dark
// throughout. Pages take their look from here and write no colour or size of their own.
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
    readonly property color textOnWarning: "#2B1A00"
    // Behind video and web content, and what is drawn on top of video.
    readonly property color videoBackground: "black"
    readonly property color textOnVideo: "white"
    readonly property color controlBarBackground: "#B3000000"
    readonly property color videoScrim: "#59000000"
    // A floating control or caption over video, in the background colour.
    readonly property color overlayButton: "#CC0F1317"
    readonly property color overlayCaption: "#D90F1317"
    // Behind a thumbnail that has not loaded yet.
    readonly property color thumbnailBackground: "#0A0D10"
    // Behind a web page that paints no background of its own.
    readonly property color webPageBackground: "white"
    // Behind a modal sheet or the menu.
    readonly property color modalScrim: "#A6000000"
    readonly property string fontFamily: "Roboto"
    readonly property string iconFamily: "Material Icons"
    // Text sizes: captions and secondary lines, then larger headings.
    readonly property int captionSize: 12
    readonly property int subtitleSize: 16
    readonly property int sectionSize: 18
    readonly property int titleSize: 20
    readonly property int headlineSize: 22
    readonly property int displaySize: 24

    // Corner radii: cards, then rows and boxes inside them, chips, pills and sheets.
    readonly property int radius: 14
    readonly property int rowRadius: 12
    readonly property int boxRadius: 10
    readonly property int smallRadius: 8
    readonly property int tinyRadius: 4
    readonly property int thumbnailRadius: 6
    readonly property int pillRadius: 18
    readonly property int sheetRadius: 20
    readonly property int gap: 12

    // A theme colour at the given opacity, for tinted backgrounds.
    function tint(base: color, alpha: real): color {
        return Qt.rgba(base.r, base.g, base.b, alpha)
    }
}
