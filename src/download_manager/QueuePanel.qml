pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vidlark

Card {
    id: panel
    objectName: "queuePanel"
    required property HomePage page

    SectionTitle { text: "Active Downloads"; Layout.fillWidth: true }
    Label {
        objectName: "noJobs"
        visible: panel.page.jobCount === 0
        text: "No jobs yet"
        color: Theme.muted
    }
    Repeater {
        objectName: "jobRows"
        model: panel.page.jobModel
        JobRow {
            Layout.fillWidth: true
            onRetryRequested: (jobId) => panel.page.retry(jobId)
        }
    }
}
