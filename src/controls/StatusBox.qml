pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vidlark

// The status line: its text, with the icon and colour of its kind.
Rectangle {
    id: box
    property string text: ""
    property int kind: StatusLine.Notice
    readonly property color tone: kind === StatusLine.Done ? Theme.positive
                                  : kind === StatusLine.Problem ? Theme.warning
                                  : kind === StatusLine.Error ? Theme.danger
                                  : Theme.accent
    implicitHeight: row.implicitHeight + 24
    radius: Theme.boxRadius
    color: Theme.surfaceHigh
    border.color: Qt.darker(box.tone, 2.2)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10
        Icon {
            objectName: "statusIcon"
            name: box.kind === StatusLine.Done ? "checkCircle"
                  : box.kind === StatusLine.Problem ? "warning"
                  : box.kind === StatusLine.Error ? "error"
                  : "info"
            color: box.tone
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
