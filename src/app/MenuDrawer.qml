pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vidlark

Drawer {
    id: drawer
    objectName: "menuDrawer"
    required property HomePage page
    signal folderRequested()

    width: Math.min(320, parent ? parent.width * 0.85 : 320)
    edge: Qt.LeftEdge
    background: Rectangle { color: Theme.surface }
    Overlay.modal: Rectangle { color: Theme.modalScrim }

    component Entry: ItemDelegate {
        id: entry
        property string glyph: ""
        property string subtitle: ""
        property bool selected: false
        property int subtitleLines: 1
        Layout.fillWidth: true
        highlighted: selected
        Accessible.name: text
        contentItem: RowLayout {
            spacing: 14
            Icon {
                name: entry.glyph
                color: entry.selected ? Theme.accent : Theme.text
                Layout.preferredWidth: 24
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Label {
                    text: entry.text
                    color: entry.selected ? Theme.accent : Theme.text
                    font.bold: entry.selected
                    Layout.fillWidth: true
                }
                Label {
                    visible: entry.subtitle.length > 0
                    text: entry.subtitle
                    color: Theme.muted
                    font.pixelSize: Theme.captionSize
                    wrapMode: Text.Wrap
                    maximumLineCount: entry.subtitleLines
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            spacing: 12
            Layout.margins: 20
            LetterMark { size: 40 }
            Label {
                text: "Vidlark"
                font.pixelSize: Theme.headlineSize
                font.bold: true
                wrapMode: Text.Wrap
                maximumLineCount: 2
                Layout.fillWidth: true
            }
        }
        MenuSeparator { Layout.fillWidth: true }

        Entry {
            objectName: "menuDownload"
            text: qsTr("Download")
            glyph: "download"
            selected: drawer.page.currentPage === HomePage.Download
            onClicked: { drawer.close(); drawer.page.currentPage = HomePage.Download }
        }
        Entry {
            objectName: "menuHistory"
            text: qsTr("History")
            glyph: "history"
            selected: drawer.page.currentPage === HomePage.History
            onClicked: { drawer.close(); drawer.page.currentPage = HomePage.History }
        }
        Entry {
            objectName: "menuFolder"
            text: qsTr("Download Folder")
            glyph: "folder"
            subtitle: drawer.page.settings.folderLabel
            subtitleLines: 4
            onClicked: { drawer.close(); drawer.folderRequested() }
        }
        Entry {
            objectName: "menuSiteLogin"
            text: qsTr("Site Login")
            glyph: "login"
            subtitle: qsTr("Open a site once to save session cookies")
            onClicked: { drawer.close(); drawer.page.openSiteLogin() }
        }
        Entry {
            objectName: "menuSettings"
            text: qsTr("Settings")
            glyph: "settings"
            subtitle: qsTr("Folder, speed limit and defaults")
            selected: drawer.page.currentPage === HomePage.Settings
            onClicked: { drawer.close(); drawer.page.currentPage = HomePage.Settings }
        }

        Item { Layout.fillHeight: true }

        MenuSeparator { Layout.fillWidth: true }
        Entry {
            objectName: "menuAbout"
            text: qsTr("About")
            glyph: "info"
            subtitle: qsTr("App information and support")
            selected: drawer.page.currentPage === HomePage.About
            onClicked: { drawer.close(); drawer.page.currentPage = HomePage.About }
        }
        Label {
            objectName: "engineLine"
            text: drawer.page.engineReady ? qsTr("Engine activated") : qsTr("Engine setup needed")
            color: drawer.page.engineReady ? Theme.positive : Theme.warning
            font.bold: true
            Layout.margins: 20
        }
    }
}
