pragma ComponentBehavior: Bound
import QtQuick
import Vidlark

// Shows the splash while the services start, then the home page, created once.
Item {
    id: gate
    objectName: "startupGate"

    readonly property bool completed: Startup.phase === Startup.Completed

    // Whether the window may close now: the home page decides once it is there.
    function closeRequested(): bool {
        const view = homes.itemAt(0) as HomeView
        return view ? view.page.quitGuard.closeRequested() : true
    }

    SplashView {
        anchors.fill: parent
        visible: !gate.completed
        errorText: Startup.phase === Startup.Failed ? Startup.errorText : ""
    }

    // The home page, built once the services have started. (A Loader cannot build the bound
    // components of this file in Qt 6.4.)
    Repeater {
        id: homes
        model: gate.completed ? 1 : 0
        HomeView {
            anchors.fill: parent
        }
    }
}
