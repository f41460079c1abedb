pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vidlark

// Accent square with the product's first letter.
Rectangle {
    property int size: 40
    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
    radius: size * 0.26
    color: Theme.accent

    Label {
        anchors.centerIn: parent
        text: "V"
        font.pixelSize: parent.size * 0.55
        font.bold: true
        color: Theme.textOnAccent
    }
}
