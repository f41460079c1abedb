pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vidlark

// The control bar over the video. The normal view has play/pause, volume, the position and
// full screen; the full-screen view adds previous and next and leaves full screen instead.
Rectangle {
    id: bar
    required property PlaybackControls controls
    property bool fullScreenSet: false

    implicitHeight: row.implicitHeight + 8
    color: Theme.controlBarBackground
    opacity: controls.barVisible ? 1 : 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 200 } }

    component BarButton: ToolButton {
        id: button
        property string glyph: ""
        property string tip: ""
        contentItem: Icon { name: button.glyph; size: 18; opacity: button.enabled ? 1 : 0.4 }
        Accessible.name: tip
        ToolTip.visible: hovered && tip.length > 0
        ToolTip.text: tip
        ToolTip.delay: 600
        implicitWidth: 36
        implicitHeight: 36
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        spacing: 2

        BarButton {
            objectName: "previousButton"
            visible: bar.fullScreenSet
            glyph: "previous"
            tip: qsTr("Back to the start")
            onClicked: bar.controls.restart()
        }
        BarButton {
            objectName: "playPauseButton"
            glyph: bar.controls.playing ? "pause" : "play"
            tip: bar.controls.playing ? qsTr("Pause") : qsTr("Play")
            onClicked: bar.controls.togglePlay()
        }
        BarButton {
            objectName: "nextButton"
            visible: bar.fullScreenSet
            // The full-screen set has its skip button; a preview plays one stream, so there is
            // never anything to skip to.
            enabled: false
            glyph: "next"
            tip: qsTr("Next")
        }
        BarButton {
            objectName: "muteButton"
            glyph: bar.controls.muted || bar.controls.volume === 0 ? "volumeOff" : "volume"
            tip: bar.controls.muted ? qsTr("Unmute") : qsTr("Mute")
            onClicked: bar.controls.toggleMute()
        }
        Slider {
            objectName: "volumeSlider"
            from: 0
            to: 1
            value: bar.controls.muted ? 0 : bar.controls.volume
            onMoved: bar.controls.volume = value
            Accessible.name: qsTr("Volume")
            Layout.preferredWidth: 80
        }
        Label {
            objectName: "elapsedLabel"
            text: bar.controls.elapsedText
            color: Theme.textOnVideo
            font.pixelSize: Theme.captionSize
        }
        Slider {
            objectName: "positionSlider"
            from: 0
            to: Math.max(bar.controls.duration, 1)
            value: bar.controls.position
            onMoved: bar.controls.seekTo(value)
            Accessible.name: qsTr("Position")
            Layout.fillWidth: true
        }
        Label {
            objectName: "totalLabel"
            text: bar.controls.totalText
            color: Theme.textOnVideo
            font.pixelSize: Theme.captionSize
        }
        BarButton {
            objectName: "fullScreenButton"
            glyph: bar.fullScreenSet ? "fullScreenExit" : "fullScreen"
            tip: bar.fullScreenSet ? qsTr("Leave full screen") : qsTr("Full screen")
            onClicked: bar.controls.toggleFullScreen()
        }
    }
}
