import QtQuick
import QtMultimedia
import Vidlark

// The preview's picture, scaled to fit. Where the window is drawn through a graphics API, Qt
// Multimedia's video output shades the frames on the graphics processor; Qt Quick's software
// renderer does not draw that output, and draws the frames as images instead.
Item {
    id: video
    // What the player sends its frames to.
    readonly property QtObject output: picture.item

    Loader {
        id: picture
        anchors.fill: parent
        sourceComponent: SceneRenderer.software ? frames : shaded
    }
    Component {
        id: shaded
        VideoOutput {
            fillMode: VideoOutput.PreserveAspectFit
            smooth: video.smooth
        }
    }
    Component {
        id: frames
        VideoFrameItem {
            smooth: video.smooth
        }
    }
}
