pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vidlark

// The "Active Downloads" card. Its rows sit in a ListView that builds only the rows in sight,
// so a long queue costs no more than a short one; the card grows with its rows up to maxHeight.
Card {
    id: panel
    objectName: "queuePanel"
    required property QueueScreen queue
    // The tallest the card may grow before its rows scroll inside it.
    property real maxHeight: Math.max(Window.height, 800)

    RowLayout {
        id: title
        spacing: 4
        Layout.fillWidth: true
        SectionTitle { text: qsTr("Active Downloads"); Layout.fillWidth: true }
        Button {
            id: pauseAllButton
            objectName: "pauseAllButton"
            visible: panel.queue.canPauseAll
            text: qsTr("Pause all")
            contentItem: IconText { icon: "pause"; text: pauseAllButton.text; color: Theme.muted }
            flat: true
            font.capitalization: Font.MixedCase
            Accessible.name: text
            onClicked: panel.queue.pauseAll()
        }
        Button {
            id: resumeAllButton
            objectName: "resumeAllButton"
            visible: panel.queue.canResumeAll
            text: qsTr("Resume all")
            contentItem: IconText { icon: "play"; text: resumeAllButton.text; color: Theme.accent }
            flat: true
            font.capitalization: Font.MixedCase
            Accessible.name: text
            onClicked: panel.queue.resumeAll()
        }
    }
    Label {
        objectName: "noJobs"
        visible: panel.queue.model.count === 0
        text: qsTr("No jobs yet")
        color: Theme.muted
    }
    ListView {
        // Rows are never "current": the view's built-in highlight would follow row 0 and
        // animate its size after every layout, redrawing the window for seconds.
        highlightFollowsCurrentItem: false
        id: rows
        objectName: "jobRows"
        visible: count > 0
        model: panel.queue.model
        spacing: panel.spacing
        clip: true
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(contentHeight, Math.max(
            160, panel.maxHeight - title.implicitHeight - panel.spacing - panel.padding * 2))
        delegate: JobRow {
            width: ListView.view.width
            onRetryRequested: (jobId) => panel.queue.retry(jobId)
            onCancelRequested: (jobId) => panel.queue.cancel(jobId)
            onClearRequested: (jobId) => panel.queue.clear(jobId)
            onPauseRequested: (jobId) => panel.queue.pause(jobId)
            onResumeRequested: (jobId) => panel.queue.resume(jobId)
        }
    }
}
