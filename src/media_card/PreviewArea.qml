pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Window
import Vidlark

// The 16:9 preview at the top of the media card: the still image with a play button, or the
// playing video with its control bar, and a full-screen view of the same video.
Item {
    id: area
    objectName: "previewArea"
    required property PreviewPlayer preview
    property color backdrop: Theme.surface

    implicitHeight: Math.round(width * 9 / 16)
    readonly property bool showingVideo: preview !== null && preview.showingVideo

    PlaybackControls {
        id: controls
        player: area.preview ? area.preview.player : null
    }

    // The video goes to the full-screen view while it is open.
    Binding {
        target: area.preview
        when: area.preview !== null
        property: "videoOutput"
        value: controls.fullScreen ? fullVideo.output : cardVideo.output
    }

    // Back to the still image: full screen has nothing left to show.
    Connections {
        target: area.preview
        function onShowingVideoChanged() {
            if (!area.showingVideo)
                controls.leaveFullScreen();
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.videoBackground
    }

    Image {
        id: still
        objectName: "previewImage"
        anchors.fill: parent
        visible: !area.showingVideo && status === Image.Ready
        source: area.preview ? area.preview.thumbnailUrl : ""
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
    }

    Rectangle {
        objectName: "previewIconBox"
        anchors.fill: parent
        visible: !area.showingVideo && (still.status === Image.Error || still.source == "")
        color: Theme.surfaceHigh
        Icon {
            anchors.centerIn: parent
            name: "image"
            size: 44
            color: Theme.muted
        }
    }

    FocusScope {
        id: videoScope
        objectName: "previewVideo"
        anchors.fill: parent
        visible: area.showingVideo && !controls.fullScreen
        Keys.onPressed: (event) => { event.accepted = controls.handleKey(event.key); }

        PreviewVideo {
            id: cardVideo
            anchors.fill: parent
            smooth: false
        }
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onPositionChanged: controls.pointerMoved()
            onClicked: { videoScope.forceActiveFocus(); controls.pointerMoved(); }
            onDoubleClicked: controls.toggleFullScreen()
        }
        PlayerControlBar {
            controls: controls
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
        }
    }

    // Dims the still image and starts the preview.
    Rectangle {
        objectName: "playOverlay"
        anchors.fill: parent
        visible: !area.showingVideo
        color: Theme.videoScrim

        MouseArea {
            objectName: "playArea"
            anchors.fill: parent
            enabled: area.preview !== null && !area.preview.starting
            cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: area.preview.play()
        }
        Rectangle {
            objectName: "playButton"
            anchors.centerIn: parent
            width: 64
            height: 64
            radius: width / 2
            color: Theme.overlayButton
            border.color: Theme.accent
            border.width: 2
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Play preview")
            Icon {
                anchors.centerIn: parent
                anchors.horizontalCenterOffset: 3
                visible: !(area.preview && area.preview.starting)
                name: "play"
                size: 28
                color: Theme.accent
            }
            BusyIndicator {
                objectName: "previewSpinner"
                anchors.centerIn: parent
                width: 36
                height: 36
                running: area.preview !== null && area.preview.starting
                visible: running
            }
        }
    }

    Rectangle {
        objectName: "previewCaption"
        visible: area.preview !== null && area.preview.previewError.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        width: captionText.implicitWidth + 24
        height: captionText.implicitHeight + 12
        radius: Theme.smallRadius
        color: Theme.overlayCaption
        Label {
            id: captionText
            anchors.centerIn: parent
            text: area.preview ? area.preview.previewError : ""
            color: Theme.warning
            horizontalAlignment: Text.AlignHCenter
        }
    }

    RoundedCorners {
        anchors.fill: parent
        radius: Theme.rowRadius
        color: area.backdrop
    }

    Window {
        id: fullWindow
        objectName: "fullScreenWindow"
        visible: controls.fullScreen
        visibility: controls.fullScreen ? Window.FullScreen : Window.Hidden
        color: Theme.videoBackground
        title: "Vidlark"
        // A window of its own does not inherit the app window's colours.
        Material.theme: Material.Dark
        Material.accent: Theme.accent
        Material.primary: Theme.accent
        Material.foreground: Theme.text
        onVisibleChanged: if (visible) fullScope.forceActiveFocus()
        onClosing: controls.leaveFullScreen()

        PlainStyle {
            scene: SceneRenderer.software ? fullWindow : null
        }

        FocusScope {
            id: fullScope
            anchors.fill: parent
            focus: true
            Keys.onPressed: (event) => { event.accepted = controls.handleKey(event.key); }

            PreviewVideo {
                id: fullVideo
                anchors.fill: parent
            }
            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: controls.barVisible ? Qt.ArrowCursor : Qt.BlankCursor
                onPositionChanged: controls.pointerMoved()
                onDoubleClicked: controls.leaveFullScreen()
            }
            PlayerControlBar {
                controls: controls
                fullScreenSet: true
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
            }
        }
    }
}
