pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vidlark

Card {
    id: panel
    objectName: "historyPanel"
    required property HistoryScreen history

    RowLayout {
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
    Repeater {
        model: panel.history.model
        HistoryRow {
            Layout.fillWidth: true
            onOpenRequested: (row) => panel.history.openRow(row)
            onDeleteRequested: (row) => panel.history.deleteRow(row)
        }
    }
}
