pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vidlark

ColumnLayout {
    property int size: 22
    property bool withSubtitle: true
    spacing: 2

    Label {
        text: "Vidlark"
        font.pixelSize: parent.size
        font.bold: true
        color: Theme.text
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        Layout.fillWidth: true
    }
    Label {
        visible: parent.withSubtitle
        text: qsTr("Download from supported media sites")
        color: Theme.muted
        elide: Text.ElideRight
        maximumLineCount: 1
        Layout.fillWidth: true
    }
}
