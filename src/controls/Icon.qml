pragma ComponentBehavior: Bound
import QtQuick
import Vidlark

// A Material icon by name.
Text {
    id: icon
    property string name: ""
    property int size: 20

    // Code points of the Material icon font.
    readonly property var glyphs: ({
        "menu": "\ue5d2", "download": "\uf090", "history": "\ue889", "folder": "\ue2c7",
        "login": "\uea77", "info": "\ue88e", "search": "\ue8b6", "tune": "\ue429",
        "settings": "\ue8b8", "paste": "\ue14f", "close": "\ue5cd",
        "cancel": "\ue5c9", "clear": "\ue14c", "openInNew": "\ue89e",
        "update": "\ue923", "link": "\ue157", "check": "\ue5ca", "checkCircle": "\ue86c",
        "play": "\ue037", "playCircle": "\ue1c4", "delete": "\ue872", "refresh": "\ue5d5",
        "movie": "\ue02c", "image": "\ue3f4", "send": "\ue163", "privacy": "\uf0dc",
        "chevron": "\ue5cc", "block": "\ue14b", "wave": "\ue3a1", "collection": "\ue04a",
        "restore": "\ue8b3", "folderOpen": "\ue2c8", "pause": "\ue034",
        "previous": "\ue045", "next": "\ue044", "volume": "\ue050", "volumeOff": "\ue04f",
        "fullScreen": "\ue5d0", "fullScreenExit": "\ue5d1",
        "globe": "\ue80b", "forward": "\ue5c8", "warning": "\ue002", "error": "\ue000",
        "audio": "\ue405"
    })

    text: glyphs[name] !== undefined ? glyphs[name] : ""
    font.family: Theme.iconFamily
    font.pixelSize: size
    color: Theme.text
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
