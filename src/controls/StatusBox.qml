pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vidlark

Rectangle {
    id: box
    property string text: ""
    property bool ready: false
    implicitHeight: row.implicitHeight + 24
    radius: Theme.boxRadius
    color: Theme.surfaceHigh
    border.color: box.ready ? Qt.darker(Theme.accent, 2.2) : Qt.darker(Theme.warning, 2.4)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10
        Icon {
            name: box.ready ? "checkCircle" : "info"
            color: box.ready ? Theme.accent : Theme.warning
            Layout.alignment: Qt.AlignTop
        }
        Label {
            objectName: "statusText"
            text: box.text
            wrapMode: Text.Wrap
            color: Theme.text
            Layout.fillWidth: true
        }
    }
}
