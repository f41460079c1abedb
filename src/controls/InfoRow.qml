pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vidlark

Rectangle {
    id: info
    property string icon: "info"
    property string label: ""
    property string value: ""
    implicitHeight: row.implicitHeight + 20
    radius: Theme.boxRadius
    color: Theme.surfaceHigh

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 10
        spacing: 12
        Icon {
            name: info.icon
            color: Theme.accent
            Layout.preferredWidth: 24
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Label {
                text: info.label
                color: Theme.muted
                font.pixelSize: Theme.captionSize
            }
            Label {
                text: info.value
                font.bold: true
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }
}
