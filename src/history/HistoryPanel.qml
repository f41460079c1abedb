pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vidlark

// The History page. The rows live in a ListView that builds only the rows in sight (plus a
// small cache), so a history of any length costs the same to show. The card grows with its rows
// up to maxHeight; beyond that the rows scroll inside the card under a fixed title line.
Card {
    id: panel
    objectName: "historyPanel"
    required property HistoryScreen history
    // The tallest the card may grow (the page sets it to the room left in the window).
    property real maxHeight: 640

    RowLayout {
        id: titleLine
        Layout.fillWidth: true
        SectionTitle { text: "History"; Layout.fillWidth: true }
        Label {
            objectName: "historyCount"
            text: panel.history.model.count + " item(s)"
            color: Theme.muted
        }
    }
    EmptyState {
        visible: panel.history.model.count === 0
        icon: "history"
        title: "No downloads yet"
        subtitle: "Completed files stay here until you remove them."
        Layout.fillWidth: true
    }
    ListView {
        id: rows
        objectName: "historyRows"
        visible: count > 0
        model: panel.history.model
        spacing: panel.spacing
        clip: true
        reuseItems: true
        cacheBuffer: 320
        boundsBehavior: Flickable.StopAtBounds
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(contentHeight, Math.max(
            160, panel.maxHeight - titleLine.implicitHeight - panel.spacing - panel.padding * 2))
        ScrollBar.vertical: ScrollBar { policy: rows.contentHeight > rows.height
                                                ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
        delegate: HistoryRow {
            width: ListView.view.width
            onOpenRequested: (row, jobId) => panel.history.openRow(row, jobId)
            onShowRequested: (row, jobId) => panel.history.showRow(row, jobId)
            onDeleteRequested: (row, jobId) => panel.history.deleteRow(row, jobId)
        }
    }
}
