pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vidlark

Card {
    id: panel
    objectName: "queuePanel"
    required property QueueScreen queue

    SectionTitle { text: "Active Downloads"; Layout.fillWidth: true }
    Label {
        objectName: "noJobs"
        visible: panel.queue.model.count === 0
        text: "No jobs yet"
        color: Theme.muted
    }
    Repeater {
        objectName: "jobRows"
        model: panel.queue.model
        JobRow {
            Layout.fillWidth: true
            onRetryRequested: (jobId) => panel.queue.retry(jobId)
        }
    }
}
