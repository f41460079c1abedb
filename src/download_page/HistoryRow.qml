pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vidlark

Rectangle {
    id: row
    required property int index
    required property string title
    required property string thumbnail
    required property string sizeText
    signal openRequested(int row)
    signal deleteRequested(int row)

    implicitHeight: 64
    radius: 12
    color: Theme.surfaceHigh

    RowLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 12
        Rectangle {
            width: 56
            height: 40
            radius: 6
            color: "#0A0D10"
            clip: true
            Image {
                id: thumb
                anchors.fill: parent
                source: row.thumbnail
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
            }
            Icon {
                anchors.centerIn: parent
                visible: thumb.status !== Image.Ready
                name: "movie"
                size: 18
                color: Theme.muted
            }
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Label {
                text: row.title
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                text: row.sizeText
                color: Theme.muted
                font.pixelSize: 12
            }
        }
        ToolButton {
            Accessible.name: "Open"
            ToolTip.visible: hovered
            ToolTip.text: "Open"
            contentItem: Icon { name: "play"; color: Theme.accent }
            onClicked: row.openRequested(row.index)
        }
        ToolButton {
            Accessible.name: "Delete"
            ToolTip.visible: hovered
            ToolTip.text: "Delete"
            contentItem: Icon { name: "delete"; color: Theme.danger }
            onClicked: row.deleteRequested(row.index)
        }
    }
}
