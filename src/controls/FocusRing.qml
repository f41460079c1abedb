pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vidlark

// The ring around the control (button, menu entry, slider) that has the keyboard focus, one for
// the whole window. It moves into that control, so it scrolls and moves with it; a control that
// the mouse focused shows none.
Rectangle {
    id: ring
    objectName: "focusRing"
    required property Window scene

    // Controls have visualFocus (true when the keyboard gave the focus); text fields show their
    // focus themselves and have none.
    readonly property Item target: {
        const item = ring.scene.activeFocusItem
        return item && item.visualFocus === true ? item : null
    }
    // Whether the button is as tall as it is wide (tool buttons): then the ring is a circle.
    readonly property bool round: target !== null
                                  && Math.abs(target.width - target.height) < 1
                                  && target.leftInset === 0 && target.topInset === 0
    readonly property real backgroundRadius: target && target.background
                                             && target.background.radius !== undefined
                                             ? target.background.radius : 2

    parent: target
    visible: target !== null
    z: 100
    x: target ? target.leftInset - 2 : 0
    y: target ? target.topInset - 2 : 0
    width: target ? target.width - target.leftInset - target.rightInset + 4 : 0
    height: target ? target.height - target.topInset - target.bottomInset + 4 : 0
    radius: round ? width / 2 : backgroundRadius + 2
    color: "transparent"
    border.width: 2
    border.color: Theme.accent
}
