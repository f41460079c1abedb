pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vidlark

// The home page: header, the current page, the side menu and the settings sheets.
Item {
    id: home
    objectName: "homeView"

    property alias page: homeState

    HomePage {
        id: homeState
    }

    ScrollView {
        id: scroller
        objectName: "pageScroller"
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        // Scrolls the page just enough to show the item, when it lies on the page.
        function reveal(item: Item) {
            const flickable = scroller.contentItem
            let above = item
            while (above && above !== flickable.contentItem)
                above = above.parent
            if (!above)
                return
            const top = item.mapToItem(flickable.contentItem, 0, 0).y - 12
            const bottom = top + item.height + 24
            let y = flickable.contentY
            if (top < y)
                y = top
            else if (bottom > y + flickable.height)
                y = bottom - flickable.height
            flickable.contentY = Math.max(0, Math.min(y, flickable.contentHeight - flickable.height))
        }

        ColumnLayout {
            width: scroller.availableWidth
            spacing: 16

            Item { Layout.preferredHeight: 4 }

            AppHeader {
                page: homeState
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                onMenuRequested: drawer.open()
            }

            // The pages live as long as the window and only the current one shows: their state is
            // the page objects' anyway, and an item torn down under a layout that still holds it
            // brings the layout down at its next resize.
            DownloadPage {
                visible: homeState.currentPage === HomePage.Download
                page: homeState
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                onBridgeSettingsRequested: bridgeSheet.open()
            }
            HistoryPanel {
                visible: homeState.currentPage === HomePage.History
                history: homeState.history
                maxHeight: scroller.availableHeight - y - 32
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
            }
            AboutPage {
                visible: homeState.currentPage === HomePage.About
                about: homeState.about
                engineVersion: homeState.engineVersion
                runtimeVersion: homeState.runtimeVersion
                ffmpegVersion: homeState.ffmpegVersion
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
            }
            SettingsPage {
                visible: homeState.currentPage === HomePage.Settings
                settings: homeState.settingsScreen
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
            }

            Item { Layout.preferredHeight: 16 }
        }
    }

    // Keeps the control that the keyboard moves to in sight.
    Connections {
        target: home.Window.window
        function onActiveFocusItemChanged() {
            const item = home.Window.window.activeFocusItem
            if (item)
                scroller.reveal(item)
        }
    }

    // Text or links dropped anywhere on the page go into the link box.
    DropArea {
        id: linkDrop
        objectName: "linkDropArea"
        anchors.fill: parent
        keys: ["text/uri-list", "text/plain"]
        onDropped: (drop) => {
            homeState.linkIntake.drop(drop.urls, drop.text)
            drop.acceptProposedAction()
        }
        Rectangle {
            objectName: "dropHint"
            anchors.fill: parent
            anchors.margins: 8
            visible: linkDrop.containsDrag
            radius: Theme.radius
            color: Theme.tint(Theme.accent, 0.12)
            border.color: Theme.accent
            border.width: 2
            IconText {
                anchors.centerIn: parent
                icon: "link"
                text: qsTr("Drop links here")
                color: Theme.accent
            }
        }
    }

    MenuDrawer {
        id: drawer
        page: homeState
        height: home.height
        onFolderRequested: folderSheet.open()
    }

    BridgeSheet {
        id: bridgeSheet
        settings: homeState.settings
    }

    FolderSheet {
        id: folderSheet
        settings: homeState.settings
    }

    QuitDialog {
        guard: homeState.quitGuard
    }

    // A new sheet, with its own web view, for every opening of Site Login. (The sheet is a
    // popup, and a Repeater builds only items: each sheet has an item of its own to live in.)
    // The sheet is made from its file's address, not by its type's name: the web view's module
    // is large, and it loads with the first sheet instead of with this page.
    Repeater {
        model: homeState.siteLogin ? [homeState.siteLogin] : []
        Item {
            id: siteLoginHolder
            required property SiteLogin modelData
            Component.onCompleted: {
                const sheet = Qt.createComponent("qrc:/Vidlark/SiteLoginSheet.qml")
                if (sheet.status !== Component.Ready) {
                    // The web view's module is missing: no sheet to show.
                    console.warn(sheet.errorString())
                    siteLoginHolder.modelData.sheetClosed()
                    return
                }
                sheet.createObject(siteLoginHolder, { login: siteLoginHolder.modelData }).open()
            }
        }
    }
}
