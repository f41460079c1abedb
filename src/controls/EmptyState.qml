pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vidlark

Rectangle {
    id: empty
    property string icon: "info"
    property string title: ""
    property string subtitle: ""
    implicitHeight: column.implicitHeight + 40
    radius: Theme.rowRadius
    color: Theme.surfaceHigh

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: parent.width - 40
        spacing: 8
        Icon {
            name: empty.icon
            size: 40
            color: Theme.muted
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            text: empty.title
            font.bold: true
            font.pixelSize: Theme.subtitleSize
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        Label {
            text: empty.subtitle
            color: Theme.muted
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
    }
}
