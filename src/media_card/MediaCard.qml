pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vidlark

Card {
    id: card
    objectName: "mediaCard"
    required property DownloadForm form

    SectionTitle { text: qsTr("Preview"); Layout.fillWidth: true }

    EmptyState {
        visible: !card.form.hasMedia
        icon: "collection"
        title: qsTr("No media selected")
        subtitle: qsTr("Analyze a link to show thumbnail, title, quality, and size.")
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
        // The video's link names a list as well: one click reads the whole list.
        Button {
            id: wholeListButton
            objectName: "showWholeListButton"
            visible: card.form.listOffered
            text: qsTr("Show the whole list")
            contentItem: IconText { icon: "collection"; text: wholeListButton.text; color: Theme.accent }
            font.capitalization: Font.MixedCase
            Accessible.name: text
            flat: true
            enabled: !card.form.analysing
            Layout.fillWidth: true
            onClicked: card.form.showWholeList()
        }
        // A list page: its entries with check boxes; "Download selected" queues the chosen ones.
        ColumnLayout {
            objectName: "playlistEntries"
            visible: card.form.isPlaylist
            spacing: 6
            Layout.fillWidth: true
            RowLayout {
                Layout.fillWidth: true
                Label {
                    objectName: "entryCount"
                    //: How many entries the list has and how many of them will be downloaded.
                    text: qsTr("%1 entries, %2 chosen").arg(card.form.entries.count)
                          .arg(card.form.entries.chosenCount)
                    color: Theme.muted
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "chooseAllButton"
                    text: qsTr("All")
                    flat: true
                    font.capitalization: Font.MixedCase
                    Accessible.name: qsTr("Choose all entries")
                    onClicked: card.form.entries.chooseAll()
                }
                Button {
                    objectName: "chooseNoneButton"
                    text: qsTr("None")
                    flat: true
                    font.capitalization: Font.MixedCase
                    Accessible.name: qsTr("Choose no entry")
                    onClicked: card.form.entries.chooseNone()
                }
            }
            // Only the rows in sight are made: a list of thousands stays light.
            ListView {
                // Rows are never "current": the view's built-in highlight would follow row 0 and
                // animate its size after every layout, redrawing the window for seconds.
                highlightFollowsCurrentItem: false
                id: entryList
                objectName: "entryList"
                clip: true
                model: card.form.entries
                reuseItems: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(contentHeight, 420)
                delegate: RowLayout {
                    id: entryRow
                    required property int index
                    required property int entryIndex
                    required property string title
                    required property string duration
                    required property string thumbnail
                    required property bool chosen
                    width: entryList.width - 12
                    spacing: 8
                    CheckBox {
                        objectName: "entryBox"
                        checked: entryRow.chosen
                        Accessible.name: entryRow.title
                        onToggled: card.form.entries.setChosen(entryRow.index, checked)
                    }
                    Rectangle {
                        implicitWidth: 64
                        implicitHeight: 36
                        radius: 4
                        color: Theme.surfaceHigh
                        Image {
                            anchors.fill: parent
                            visible: entryRow.thumbnail.length > 0
                            source: entryRow.thumbnail
                            asynchronous: true
                            fillMode: Image.PreserveAspectCrop
                            sourceSize.width: 128
                        }
                    }
                    Label {
                        text: entryRow.entryIndex + ". " + entryRow.title
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    Label { text: entryRow.duration; color: Theme.muted }
                }
            }
        }
        Button {
            id: thumbnailButton
            text: qsTr("Download thumbnail")
            contentItem: IconText { icon: "image"; text: thumbnailButton.text; color: Theme.accent }
            font.capitalization: Font.MixedCase
            Accessible.name: text
            flat: true
            Layout.fillWidth: true
            onClicked: card.form.saveThumbnail()
        }
        // The subtitle languages the site has; the chosen ones come with the download.
        ColumnLayout {
            objectName: "subtitleChoices"
            visible: card.form.subtitles.count > 0
            spacing: 4
            Layout.fillWidth: true
            RowLayout {
                Layout.fillWidth: true
                Label { text: qsTr("Subtitles"); font.bold: true; Layout.fillWidth: true }
                ToggleSwitch {
                    objectName: "embedSubtitlesSwitch"
                    text: qsTr("Embed in the file")
                    Accessible.name: text
                    checked: card.form.choices.embedSubtitles
                    onToggled: card.form.choices.embedSubtitles = checked
                }
            }
            Flow {
                spacing: 4
                Layout.fillWidth: true
                Repeater {
                    model: card.form.subtitles
                    CheckBox {
                        required property int index
                        required property string label
                        required property bool chosen
                        objectName: "subtitleBox"
                        text: label
                        Accessible.name: text
                        checked: chosen
                        onToggled: card.form.subtitles.setChosen(index, checked)
                    }
                }
            }
        }
        // The rows stand in a column of their own, not in the layout: a new analysis destroys
        // them, and the layout could still hold a destroyed row when the window was resized in
        // the same turn (a crash in the layout's size policy lookup).
        Column {
            objectName: "qualityRows"
            spacing: 12
            Layout.fillWidth: true
            Repeater {
                model: card.form.qualities
                QualityRow {
                    width: parent ? parent.width : 0
                    onActivated: card.form.downloadQuality(index)
                }
            }
        }
    }
}
