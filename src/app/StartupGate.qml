pragma ComponentBehavior: Bound
import QtQuick
import Vidlark

// Shows the splash while the services start, then the home page, created once. The splash is
// all the first frame draws: the services start after it, and the home page's types load only
// when it is wanted.
Item {
    id: gate
    objectName: "startupGate"

    readonly property bool completed: Startup.phase === Startup.Completed

    // Whether the window may close now: the home page decides once it is there.
    function closeRequested(): bool {
        // Untyped, so that the home page's types load with it and not with the splash.
        const view = homes.item
        return view ? view.page.quitGuard.closeRequested() : true
    }

    SplashView {
        anchors.fill: parent
        visible: !gate.completed
        errorText: Startup.phase === Startup.Failed ? Startup.errorText : ""
    }

    Loader {
        id: homes
        anchors.fill: parent
        active: gate.completed
        source: "HomeView.qml"
    }

    Component.onCompleted: Startup.beginAfterFirstFrame(gate.Window.window)
}
