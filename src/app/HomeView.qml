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

            Loader {
                objectName: "pageLoader"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                sourceComponent: homeState.currentPage === HomePage.History ? historyPage
                                 : homeState.currentPage === HomePage.About ? aboutPage
                                 : downloadPage
            }

            Item { Layout.preferredHeight: 16 }
        }
    }

    Component {
        id: downloadPage
        DownloadPage {
            page: homeState
            onBridgeSettingsRequested: bridgeSheet.open()
        }
    }
    Component {
        id: historyPage
        HistoryPanel { history: homeState.history }
    }
    Component {
        id: aboutPage
        AboutPage { about: homeState.about }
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

    // A new sheet, with its own web view, for every opening of Site Login.
    Loader {
        objectName: "siteLoginLoader"
        active: homeState.siteLogin !== null
        sourceComponent: SiteLoginSheet {
            login: homeState.siteLogin
            Component.onCompleted: open()
        }
    }
}
