pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Vidlark

Rectangle {
    id: row
    required property string jobId
    required property string title
    required property string message
    required property string headline
    required property bool failed
    required property bool cancellable
    required property bool pausable
    required property bool resumable
    required property bool clearable
    required property real fraction
    required property string percentText
    signal retryRequested(string jobId)
    signal cancelRequested(string jobId)
    signal clearRequested(string jobId)
    signal pauseRequested(string jobId)
    signal resumeRequested(string jobId)

    objectName: "jobRow"
    Accessible.role: Accessible.ListItem
    Accessible.name: title + ", " + (failed ? headline : message)
    implicitHeight: column.implicitHeight + 24
    radius: Theme.rowRadius
    color: Theme.surfaceHigh
    border.color: failed ? Qt.darker(Theme.danger, 1.8) : "transparent"

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            Label {
                text: row.title
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                text: row.percentText
                font.bold: true
                font.pixelSize: Theme.captionSize
                color: row.failed ? Theme.danger : Theme.positive
            }
        }
        ProgressBar {
            value: row.fraction
            Layout.fillWidth: true
            Material.accent: row.failed ? Theme.danger : Theme.accent
        }
        Label {
            objectName: "failureHeadline"
            visible: row.failed && row.headline.length > 0
            text: row.headline
            color: Theme.danger
            font.bold: true
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            // The status of a running job; under a failed job's headline, the engine's own
            // words as details.
            Label {
                objectName: "jobMessage"
                // Details that would only repeat the headline stay out.
                visible: !row.failed || row.message !== row.headline
                text: row.message
                font.pixelSize: Theme.captionSize
                color: Theme.muted
                wrapMode: Text.Wrap
                maximumLineCount: row.failed ? 6 : 2
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            // Beside the running job's status, so that the row keeps its height.
            Button {
                id: pauseButton
                objectName: "pauseButton"
                visible: row.pausable
                text: qsTr("Pause")
                contentItem: IconText { icon: "pause"; text: pauseButton.text; color: Theme.muted }
                flat: true
                topInset: 0
                bottomInset: 0
                verticalPadding: 4
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: row.pauseRequested(row.jobId)
            }
            Button {
                id: cancelButton
                objectName: "cancelButton"
                visible: row.cancellable
                text: qsTr("Cancel")
                contentItem: IconText { icon: "cancel"; text: cancelButton.text; color: Theme.muted }
                flat: true
                topInset: 0
                bottomInset: 0
                verticalPadding: 4
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: row.cancelRequested(row.jobId)
            }
        }
        RowLayout {
            visible: row.clearable
            spacing: 4
            Layout.alignment: Qt.AlignRight
            Button {
                id: clearButton
                objectName: "clearButton"
                text: qsTr("Clear")
                contentItem: IconText { icon: "clear"; text: clearButton.text; color: Theme.muted }
                flat: true
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: row.clearRequested(row.jobId)
            }
            Button {
                id: resumeButton
                objectName: "resumeButton"
                visible: row.resumable
                text: qsTr("Resume")
                contentItem: IconText { icon: "play"; text: resumeButton.text; color: Theme.accent }
                flat: true
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: row.resumeRequested(row.jobId)
            }
            Button {
                id: retryButton
                objectName: "retryButton"
                visible: row.failed
                text: qsTr("Retry")
                contentItem: IconText { icon: "refresh"; text: retryButton.text; color: Theme.accent }
                flat: true
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: row.retryRequested(row.jobId)
            }
        }
    }
}
