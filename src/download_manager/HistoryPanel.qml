pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vidlark

Card {
    id: panel
    objectName: "historyPanel"
    required property HomePage page

    RowLayout {
        Layout.fillWidth: true
        SectionTitle { text: "History"; Layout.fillWidth: true }
        Label {
            objectName: "historyCount"
            text: panel.page.historyCount + " item(s)"
            color: Theme.muted
        }
    }
    EmptyState {
        visible: panel.page.historyCount === 0
        icon: "history"
        title: "No downloads yet"
        subtitle: "Completed files stay here until you remove them."
        Layout.fillWidth: true
    }
    Repeater {
        model: panel.page.historyModel
        HistoryRow {
            Layout.fillWidth: true
            onOpenRequested: (row) => panel.page.openEntry(row)
            onDeleteRequested: (row) => panel.page.deleteEntry(row)
        }
    }
}
