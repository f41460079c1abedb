pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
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
        SectionTitle { text: qsTr("History"); Layout.fillWidth: true }
        Label {
            objectName: "historyCount"
            text: qsTr("%n item(s)", "", panel.history.model.count)
            color: Theme.muted
        }
    }
    TextField {
        id: searchField
        objectName: "historySearch"
        visible: panel.history.model.count > 0 || text.length > 0
        placeholderText: qsTr("Search by title")
        Accessible.name: qsTr("Search by title")
        selectByMouse: true
        text: panel.history.filterText
        onTextEdited: panel.history.filterText = text
        Layout.fillWidth: true
    }
    EmptyState {
        visible: panel.history.model.count === 0 && searchField.text.length > 0
        icon: "search"
        title: qsTr("Nothing found")
        subtitle: qsTr("No download's title holds that text.")
        Layout.fillWidth: true
    }
    EmptyState {
        visible: panel.history.model.count === 0 && searchField.text.length === 0
        icon: "history"
        title: qsTr("No downloads yet")
        subtitle: qsTr("Completed files stay here until you remove them.")
        Layout.fillWidth: true
    }
    ListView {
        // Rows are never "current": the view's built-in highlight would follow row 0 and
        // animate its size after every layout, redrawing the window for seconds.
        highlightFollowsCurrentItem: false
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
            160, panel.maxHeight - titleLine.implicitHeight - panel.spacing - panel.padding * 2
                 - (searchField.visible ? searchField.implicitHeight + panel.spacing : 0)))
        ScrollBar.vertical: ScrollBar { policy: rows.contentHeight > rows.height
                                                ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
        delegate: HistoryRow {
            width: ListView.view.width
            onOpenRequested: (row, jobId) => panel.history.openRow(row, jobId)
            onShowRequested: (row, jobId) => panel.history.showRow(row, jobId)
            onDeleteRequested: (row, jobId) => confirmDelete.ask(row, jobId, title)
        }
    }

    // Deleting removes the file from the disk too: the user says so first.
    Dialog {
        id: confirmDelete
        objectName: "deleteDialog"
        property int row: -1
        property string jobId: ""
        property string entryTitle: ""
        function ask(row: int, jobId: string, entryTitle: string) {
            confirmDelete.row = row
            confirmDelete.jobId = jobId
            confirmDelete.entryTitle = entryTitle
            open()
        }
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent ? parent.width - 48 : 420, 420)
        modal: true
        title: qsTr("Delete this download?")
        Label {
            width: parent.width
            //: %1 is the download's title.
            text: qsTr("\"%1\" and its file will be deleted from the disk.").arg(confirmDelete.entryTitle)
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                objectName: "cancelDeleteButton"
                text: qsTr("Cancel")
                flat: true
                font.capitalization: Font.MixedCase
                Accessible.name: text
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "confirmDeleteButton"
                text: qsTr("Delete")
                flat: true
                font.capitalization: Font.MixedCase
                Material.foreground: Theme.danger
                Accessible.name: text
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: panel.history.deleteRow(row, jobId)
    }
}
