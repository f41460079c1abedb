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

            // The current page, built anew whenever it is chosen, so that no page keeps data of
            // its own. (A Loader cannot build the bound components of this file in Qt 6.4.)
            Repeater {
                model: homeState.currentPage === HomePage.Download ? 1 : 0
                DownloadPage {
                    page: homeState
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    onBridgeSettingsRequested: bridgeSheet.open()
                }
            }
            Repeater {
                model: homeState.currentPage === HomePage.History ? 1 : 0
                HistoryPanel {
                    history: homeState.history
                    maxHeight: scroller.availableHeight - y - 32
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                }
            }
            Repeater {
                model: homeState.currentPage === HomePage.About ? 1 : 0
                AboutPage {
                    about: homeState.about
                    engineVersion: homeState.engineVersion
                    ffmpegVersion: homeState.ffmpegVersion
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                }
            }

            Item { Layout.preferredHeight: 16 }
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

    // A new sheet, with its own web view, for every opening of Site Login. (The sheet is a
    // popup, and a Repeater builds only items: each sheet has an item of its own to live in.)
    Repeater {
        model: homeState.siteLogin ? [homeState.siteLogin] : []
        Item {
            id: siteLoginHolder
            required property SiteLogin modelData
            SiteLoginSheet {
                login: siteLoginHolder.modelData
                Component.onCompleted: open()
            }
        }
    }
}
