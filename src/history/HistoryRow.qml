pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vidlark

Rectangle {
    id: row
    required property int index
    required property string jobId
    required property string title
    required property string thumbnail
    required property string sizeText
    required property string completedText
    required property string fileName
    required property string formatText
    // The row and its entry's id: the screen checks that the row still holds that entry.
    signal openRequested(int row, string jobId)
    signal showRequested(int row, string jobId)
    signal deleteRequested(int row, string jobId)

    objectName: "historyRow"
    implicitHeight: Math.max(64, details.implicitHeight + 20)
    Accessible.role: Accessible.ListItem
    Accessible.name: title + ", " + completedText
    radius: Theme.rowRadius
    color: Theme.surfaceHigh

    RowLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 12
        Rectangle {
            width: 56
            height: 40
            radius: Theme.thumbnailRadius
            color: Theme.thumbnailBackground
            clip: true
            Image {
                id: thumb
                anchors.fill: parent
                source: row.thumbnail
                fillMode: Image.PreserveAspectCrop
                // Loaded off the GUI thread, decoded at twice the box size, kept in memory for
                // the rows scrolled back to; a failed load stays failed (the icon shows).
                asynchronous: true
                cache: true
                sourceSize: Qt.size(112, 80)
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
            id: details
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
                objectName: "historyDetails"
                text: [row.completedText, row.formatText, row.sizeText]
                      .filter(part => part.length > 0).join("  ·  ")
                color: Theme.muted
                font.pixelSize: Theme.captionSize
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                objectName: "historyFileName"
                text: row.fileName
                color: Theme.muted
                font.pixelSize: Theme.captionSize
                elide: Text.ElideMiddle
                Layout.fillWidth: true
            }
        }
        ToolButton {
            Accessible.name: qsTr("Open")
            ToolTip.visible: hovered
            ToolTip.text: qsTr("Open")
            objectName: "openButton"
            contentItem: Icon { name: "playCircle"; color: Theme.accent }
            onClicked: row.openRequested(row.index, row.jobId)
        }
        ToolButton {
            Accessible.name: qsTr("Show in folder")
            ToolTip.visible: hovered
            ToolTip.text: qsTr("Show in folder")
            objectName: "showInFolderButton"
            contentItem: Icon { name: "folderOpen"; color: Theme.accent }
            onClicked: row.showRequested(row.index, row.jobId)
        }
        ToolButton {
            Accessible.name: qsTr("Delete")
            ToolTip.visible: hovered
            ToolTip.text: qsTr("Delete")
            objectName: "deleteButton"
            contentItem: Icon { name: "delete"; color: Theme.danger }
            onClicked: row.deleteRequested(row.index, row.jobId)
        }
    }
}
