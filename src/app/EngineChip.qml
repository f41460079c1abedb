pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vidlark

Rectangle {
    id: chip
    objectName: "engineChip"
    property bool ready: false
    property bool busy: false
    property string version: ""
    readonly property color tone: ready ? Theme.accent : Theme.danger
    //: The engine's state on a small chip: ready, or in need of setting up.
    readonly property string label: ready ? qsTr("Ready") : qsTr("Setup")

    implicitWidth: row.implicitWidth + 24
    implicitHeight: 32
    radius: height / 2
    color: Theme.tint(tone, 0.14)
    border.color: tone
    Accessible.role: Accessible.StaticText
    Accessible.name: label
    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && chip.version !== ""
    //: %1 is the engine's version.
    ToolTip.text: qsTr("Engine %1").arg(chip.version)

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 8
        BusyIndicator {
            objectName: "chipSpinner"
            visible: chip.busy
            running: chip.busy
            implicitWidth: 18
            implicitHeight: 18
            padding: 0
        }
        Rectangle {
            visible: !chip.busy
            width: 8
            height: 8
            radius: Theme.tinyRadius
            color: chip.tone
        }
        Label {
            objectName: "chipLabel"
            text: chip.label
            color: chip.tone
            font.bold: true
        }
    }
}
