pragma ComponentBehavior: Bound
import QtQuick.Controls
import QtQuick.Controls.Material
import Vidlark

ApplicationWindow {
    id: window
    width: 1100
    height: 820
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

    StartupGate {
        anchors.fill: parent
    }
}
