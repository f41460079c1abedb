import QtQuick
import Vidlark

// Shows the splash while the services start, then the home page, created once.
Item {
    id: gate
    objectName: "startupGate"

    readonly property bool completed: Startup.phase === Startup.Completed

    SplashView {
        anchors.fill: parent
        visible: !gate.completed
        errorText: Startup.phase === Startup.Failed ? Startup.errorText : ""
    }

    Loader {
        id: home
        objectName: "homeLoader"
        anchors.fill: parent
        active: gate.completed
        sourceComponent: HomeView {}
    }
}
