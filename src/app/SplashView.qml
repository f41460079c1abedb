pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vidlark

Rectangle {
    id: splash
    objectName: "splash"
    property string errorText: ""
    color: Theme.background

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 320)
        spacing: 20

        LetterMark {
            size: 72
            Layout.alignment: Qt.AlignHCenter
        }
        ProgressBar {
            indeterminate: true
            Layout.fillWidth: true
        }
        Label {
            objectName: "splashError"
            visible: splash.errorText.length > 0
            text: splash.errorText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.muted
            Layout.fillWidth: true
        }
    }
}
