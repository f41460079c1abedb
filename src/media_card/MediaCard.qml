pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vidlark

Card {
    id: card
    objectName: "mediaCard"
    required property DownloadForm form

    SectionTitle { text: "Preview"; Layout.fillWidth: true }

    EmptyState {
        visible: !card.form.hasMedia
        icon: "collection"
        title: "No media selected"
        subtitle: "Analyze a link to show thumbnail, title, quality, and size."
        Layout.fillWidth: true
    }

    ColumnLayout {
        visible: card.form.hasMedia
        spacing: 12
        Layout.fillWidth: true

        PreviewArea {
            preview: card.form.preview
            backdrop: card.color
            Layout.fillWidth: true
            Layout.maximumWidth: 640
            Layout.alignment: Qt.AlignHCenter
            // From the column's width, which the card sets, not from the box's own: a height that
            // follows the width the layout gives is not laid out again when that width arrives.
            Layout.preferredHeight: Math.round(Math.min(parent.width, 640) * 9 / 16)
        }
        Label {
            text: card.form.mediaTitle
            font.pixelSize: Theme.titleSize
            font.bold: true
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Label {
            visible: card.form.mediaUploader.length > 0
            text: card.form.mediaUploader
            color: Theme.muted
            Layout.fillWidth: true
        }
        Button {
            id: thumbnailButton
            text: "Download thumbnail"
            contentItem: IconText { icon: "image"; text: thumbnailButton.text; color: Theme.accent }
            font.capitalization: Font.MixedCase
            Accessible.name: text
            flat: true
            Layout.fillWidth: true
            onClicked: card.form.saveThumbnail()
        }
        Repeater {
            model: card.form.qualities
            QualityRow {
                Layout.fillWidth: true
                onActivated: card.form.downloadQuality(index)
            }
        }
    }
}
