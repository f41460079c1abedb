pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// The editing menu of a text field, opened with the secondary mouse button: declare it inside
// the field. The field should keep its selection while the menu has the focus
// (persistentSelection), or Cut and Copy find nothing to act on.
TapHandler {
    id: handler
    acceptedButtons: Qt.RightButton
    // The TextField or TextArea this menu edits.
    readonly property Item field: parent
    // What Paste does; the field's own paste unless the field wants another.
    property var paste: () => handler.field.paste()

    property Menu menu: Menu {
        objectName: "editMenu"
        parent: handler.field
        // Back to the field, so that typing goes on where it was.
        onClosed: handler.field.forceActiveFocus()

        MenuItem {
            objectName: "editUndo"
            text: qsTr("Undo")
            enabled: handler.field.canUndo
            onTriggered: handler.field.undo()
        }
        MenuItem {
            objectName: "editRedo"
            text: qsTr("Redo")
            enabled: handler.field.canRedo
            onTriggered: handler.field.redo()
        }
        MenuSeparator {}
        MenuItem {
            objectName: "editCut"
            text: qsTr("Cut")
            enabled: !handler.field.readOnly && handler.field.selectedText.length > 0
            onTriggered: handler.field.cut()
        }
        MenuItem {
            objectName: "editCopy"
            text: qsTr("Copy")
            enabled: handler.field.selectedText.length > 0
            onTriggered: handler.field.copy()
        }
        MenuItem {
            objectName: "editPaste"
            text: qsTr("Paste")
            enabled: handler.field.canPaste
            onTriggered: handler.paste()
        }
        MenuSeparator {}
        MenuItem {
            objectName: "editSelectAll"
            text: qsTr("Select All")
            enabled: handler.field.length > 0
            onTriggered: handler.field.selectAll()
        }
    }

    onTapped: (eventPoint) => handler.menu.popup(handler.field.mapFromItem(null, eventPoint.scenePosition))
}
