pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vidlark

// One row when the window is at least 620 wide; narrower, the chip and subtitle move to rows of
// their own. The window's width decides, not the header's own (which is inset from the edges).
Item {
    id: header
    objectName: "appHeader"
    required property HomePage page
    signal menuRequested()

    readonly property bool wide: (Window.window ? Window.width : width) >= 620
    implicitHeight: wide ? wideRow.implicitHeight : narrowColumn.implicitHeight

    RowLayout {
        id: wideRow
        objectName: "headerWide"
        visible: header.wide
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 14

        ToolButton {
            text: qsTr("Menu")
            display: AbstractButton.IconOnly
            Accessible.name: qsTr("Menu")
            ToolTip.visible: hovered
            ToolTip.text: qsTr("Menu")
            contentItem: Icon { name: "menu" }
            onClicked: header.menuRequested()
        }
        LetterMark { size: 44 }
        TitleBlock {
            size: 24
            withSubtitle: true
            Layout.fillWidth: true
        }
        EngineChip {
            ready: header.page.engineReady
            busy: header.page.busy
            version: header.page.engineVersion
        }
    }

    ColumnLayout {
        id: narrowColumn
        objectName: "headerNarrow"
        visible: !header.wide
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 8

        RowLayout {
            spacing: 10
            Layout.fillWidth: true
            ToolButton {
                text: qsTr("Menu")
                display: AbstractButton.IconOnly
                Accessible.name: qsTr("Menu")
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Menu")
                contentItem: Icon { name: "menu" }
                onClicked: header.menuRequested()
            }
            LetterMark { size: 34 }
            TitleBlock {
                size: 20
                withSubtitle: false
                Layout.fillWidth: true
            }
        }
        EngineChip {
            ready: header.page.engineReady
            busy: header.page.busy
            version: header.page.engineVersion
        }
        Label {
            text: qsTr("Download from supported media sites")
            color: Theme.muted
            elide: Text.ElideRight
            maximumLineCount: 1
            Layout.fillWidth: true
        }
    }
}
