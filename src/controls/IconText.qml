pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vidlark

// A button's face: an icon before the text, the two centred.
Item {
    id: face
    property string icon: ""
    property string text: ""
    property color color: Theme.text
    property int iconSize: 18

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Icon {
            name: face.icon
            size: face.iconSize
            color: face.color
            anchors.verticalCenter: parent.verticalCenter
        }
        Label {
            text: face.text
            color: face.color
            font.bold: true
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
