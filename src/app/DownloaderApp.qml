pragma ComponentBehavior: Bound
import QtQuick.Controls
import QtQuick.Controls.Material
import Vidlark

ApplicationWindow {
    id: window
    x: placement.geometry.x
    y: placement.geometry.y
    width: placement.geometry.width
    height: placement.geometry.height
    minimumWidth: 360
    minimumHeight: 480
    visible: true
    title: "Vidlark"
    color: Theme.background
    font.family: Theme.fontFamily

    Material.theme: Material.Dark
    Material.accent: Theme.accent
    Material.primary: Theme.accent
    Material.background: Theme.background
    Material.foreground: Theme.text

    WindowPlacement {
        id: placement
        window: window
    }

    StartupGate {
        id: gate
        anchors.fill: parent
    }

    // While downloads run, the home page asks first (QuitGuard).
    onClosing: (close) => { close.accepted = gate.closeRequested() }

    FocusRing {
        scene: window
    }

    PlainStyle {
        scene: SceneRenderer.software ? window : null
    }
}
