pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vidlark

Rectangle {
    id: notice
    property bool busy: false
    property string text: ""
    implicitHeight: row.implicitHeight + 24
    radius: Theme.boxRadius
    color: Theme.surfaceHigh

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10
        BusyIndicator {
            visible: notice.busy
            running: notice.busy
            implicitWidth: 22
            implicitHeight: 22
        }
        Icon {
            visible: !notice.busy
            name: "info"
            color: Theme.warning
        }
        Label {
            text: notice.text
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}
