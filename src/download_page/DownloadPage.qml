pragma ComponentBehavior: Bound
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
        form: downloadPage.page.downloadForm
        Layout.fillWidth: true
        onBridgeSettingsRequested: downloadPage.bridgeSettingsRequested()
    }
    QueuePanel {
        queue: downloadPage.page.queue
        Layout.fillWidth: true
    }
    MediaCard {
        form: downloadPage.page.downloadForm
        Layout.fillWidth: true
    }
}
