pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vidlark

ColumnLayout {
    id: labelled
    property string label: ""
    property string value: ""
    property bool selectable: false
    property bool monospace: false
    property int maxLines: 1
    spacing: 2

    Label {
        text: labelled.label
        color: Theme.muted
        font.pixelSize: Theme.captionSize
    }
    TextEdit {
        text: labelled.value
        readOnly: true
        selectByMouse: labelled.selectable
        enabled: labelled.selectable
        color: Theme.text
        font.family: labelled.monospace ? "monospace" : Theme.fontFamily
        wrapMode: TextEdit.Wrap
        Layout.fillWidth: true
        Layout.maximumHeight: labelled.maxLines * (font.pixelSize + 6)
        clip: true
    }
}
