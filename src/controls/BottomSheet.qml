pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vidlark

// A modal sheet that rises from the bottom edge, sized to its content; its children are laid
// out in one column.
Popup {
    id: sheet
    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: parent ? Math.min(parent.width, 640) : 640
    x: parent ? (parent.width - width) / 2 : 0
    // From the implicit height: the popup shrinks to fit the window for as long as it would
    // reach past the edge, and a y taken from that shrunken height would keep it shrunk.
    y: parent ? parent.height - implicitHeight : 0
    // How far the sheet's drawing has sunk below its resting place, as a share of its height.
    // The enter and exit transitions animate this rather than y: y stays bound to the window
    // and the content, and the popup is never pushed past the window edge (where it would be
    // shrunk to fit).
    property real drop: 0
    readonly property Translate slide: Translate { y: sheet.drop * sheet.height }
    padding: 24
    Overlay.modal: Rectangle { color: Theme.modalScrim }
    background: Rectangle {
        transform: sheet.slide
        color: Theme.surface
        radius: Theme.sheetRadius
        border.color: Theme.outline
        Rectangle {
            width: 40
            height: 4
            radius: Theme.tinyRadius / 2
            color: Theme.outline
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: 10
        }
    }
    enter: Transition {
        NumberAnimation { target: sheet; property: "drop"; from: 1; to: 0; duration: 220; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { target: sheet; property: "drop"; from: 0; to: 1; duration: 180; easing.type: Easing.InCubic }
    }
    // An interrupted enter transition must still leave the sheet in place.
    onOpened: drop = 0
    contentItem: ColumnLayout {
        transform: sheet.slide
        spacing: 14
    }
}
