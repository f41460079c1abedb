pragma ComponentBehavior: Bound
import QtQuick
import Vidlark

// A small glyph icon by name.
Text {
    id: icon
    property string name: ""
    property int size: 20

    readonly property var glyphs: ({
        "menu": "\u2630", "download": "\u2193", "history": "\u21BA", "folder": "\u25A4",
        "globe": "\u25CE", "info": "\u2139", "search": "\u2315", "tune": "\u2699",
        "update": "\u27F3", "link": "\u26AD", "check": "\u2713", "checkCircle": "\u2714",
        "play": "\u25B6", "delete": "\u2715", "refresh": "\u21BB", "movie": "\u25A3",
        "image": "\u25A8", "send": "\u27A4", "privacy": "\u2691", "chevron": "\u203A",
        "block": "\u2298", "wave": "\u223F", "collection": "\u25A6", "restore": "\u21B6",
        "folderOpen": "\u25B1", "pause": "\u275A\u275A", "previous": "\u25AE\u25C0",
        "next": "\u25B6\u25AE", "volume": "\u266B", "volumeOff": "\u2205",
        "fullScreen": "\u2197", "fullScreenExit": "\u2199", "forward": "\u2192"
    })

    text: glyphs[name] !== undefined ? glyphs[name] : ""
    font.family: Theme.iconFamily
    font.pixelSize: size
    color: Theme.text
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
