pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Vidlark

Rectangle {
    id: row
    required property string jobId
    required property string title
    required property string message
    required property bool failed
    required property real fraction
    required property string percentText
    signal retryRequested(string jobId)

    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: Theme.surfaceHigh
    border.color: failed ? Qt.darker(Theme.danger, 1.8) : "transparent"

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            Label {
                text: row.title
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                text: row.percentText
                font.bold: true
                font.pixelSize: 12
                color: row.failed ? Theme.danger : Theme.positive
            }
        }
        ProgressBar {
            value: row.fraction
            Layout.fillWidth: true
            Material.accent: row.failed ? Theme.danger : Theme.accent
        }
        Label {
            text: row.message
            font.pixelSize: 12
            color: row.failed ? Theme.danger : Theme.muted
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Button {
            objectName: "retryButton"
            visible: row.failed
            text: "Retry"
            flat: true
            font.capitalization: Font.MixedCase
            Accessible.name: text
            Layout.alignment: Qt.AlignRight
            onClicked: row.retryRequested(row.jobId)
        }
    }
}
