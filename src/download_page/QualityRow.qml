pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vidlark

Rectangle {
    id: row
    objectName: "qualityRow"
    Accessible.role: Accessible.ListItem
    Accessible.name: label + ", " + subtitle
    required property int index
    required property string label
    required property string subtitle
    required property bool selected
    required property bool audioOnly
    signal activated()

    implicitHeight: content.implicitHeight + 16
    radius: Theme.rowRadius
    color: selected ? Theme.tint(Theme.accent, 0.10) : Theme.surfaceHigh
    border.color: selected ? Theme.accent : "transparent"
    border.width: selected ? 1.5 : 0

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: row.activated()
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 8
        anchors.leftMargin: 12
        spacing: 12
        Rectangle {
            width: 34
            height: 34
            radius: width / 2
            color: Theme.tint(Theme.accent, 0.16)
            Icon {
                objectName: "qualityIcon"
                anchors.centerIn: parent
                name: row.audioOnly ? "audio" : "movie"
                size: 16
                color: Theme.accent
            }
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Label {
                text: row.label
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                text: row.subtitle
                color: Theme.muted
                font.pixelSize: Theme.captionSize
                Layout.fillWidth: true
            }
        }
        ToolButton {
            Accessible.name: qsTr("Download")
            ToolTip.visible: hovered
            ToolTip.text: qsTr("Download")
            contentItem: Icon { name: "download"; color: Theme.accent }
            onClicked: row.activated()
        }
    }
}
