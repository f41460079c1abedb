import QtQuick
import QtQuick.Layouts
import Vidlark

ColumnLayout {
    id: downloadPage
    objectName: "downloadPage"
    required property HomePage page
    signal bridgeSettingsRequested()
    spacing: 16

    NewDownloadCard {
        page: downloadPage.page
        Layout.fillWidth: true
        onBridgeSettingsRequested: downloadPage.bridgeSettingsRequested()
    }
    QueuePanel {
        page: downloadPage.page
        Layout.fillWidth: true
    }
    MediaCard {
        page: downloadPage.page
        Layout.fillWidth: true
    }
}
