pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vidlark

Card {
    id: about
    objectName: "aboutPage"
    required property AboutActions about
    property string engineVersion: ""
    property string runtimeVersion: ""
    property string ffmpegVersion: ""

    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        width: 96
        height: 96
        radius: width / 4
        color: Theme.surfaceHigh
        border.color: Theme.outline
        clip: true
        Image {
            anchors.fill: parent
            anchors.margins: 8
            source: "qrc:/Vidlark/assets/ic_launcher.png"
            fillMode: Image.PreserveAspectFit
            smooth: true
        }
    }
    Label {
        text: "Vidlark"
        font.pixelSize: Theme.displaySize
        font.bold: true
        Layout.alignment: Qt.AlignHCenter
    }
    Label {
        text: qsTr("Fast, flexible media saving for everyday use")
        color: Theme.muted
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        Layout.fillWidth: true
    }
    InfoRow { icon: "info"; label: qsTr("App Name"); value: "Vidlark"; Layout.fillWidth: true }
    InfoRow { icon: "update"; label: qsTr("App Version"); value: about.about.version; Layout.fillWidth: true }
    InfoRow { icon: "update"; label: qsTr("Engine Version"); value: about.engineVersion || qsTr("Unknown"); Layout.fillWidth: true }
    InfoRow { icon: "update"; label: qsTr("JavaScript Runtime Version"); value: about.runtimeVersion || qsTr("Unknown"); Layout.fillWidth: true }
    InfoRow { objectName: "ffmpegVersionRow"; icon: "update"; label: qsTr("ffmpeg Version"); value: about.ffmpegVersion || qsTr("Unknown"); Layout.fillWidth: true }
    InfoRow { icon: "send"; label: qsTr("App Developer"); value: about.about.developerName; Layout.fillWidth: true }
    SectionTitle { text: qsTr("App Description"); Layout.fillWidth: true }
    Label {
        text: qsTr("Vidlark helps you analyze media links, choose available video qualities, download audio-only files, save thumbnails, and keep a simple history of completed downloads. It is designed for supported media sites and can use saved site login sessions when a platform requires account access before downloading.")
        wrapMode: Text.Wrap
        color: Theme.text
        Layout.fillWidth: true
    }
    RaisedButton {
        id: contactButton
        text: qsTr("Contact to Developer")
        contentItem: IconText { icon: "send"; text: contactButton.text; color: Theme.textOnAccent }
        Material.background: Theme.accent
        Material.foreground: Theme.textOnAccent
        font.capitalization: Font.MixedCase
        Accessible.name: text
        highlighted: true
        Layout.fillWidth: true
        onClicked: about.about.contactDeveloper()
    }
    MenuSeparator { Layout.fillWidth: true }
    ItemDelegate {
        Layout.fillWidth: true
        text: qsTr("Privacy and Policy")
        Accessible.name: text
        onClicked: about.about.openPrivacyPolicy()
        contentItem: RowLayout {
            spacing: 14
            Icon { name: "privacy"; color: Theme.accent; Layout.preferredWidth: 24 }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Label { text: qsTr("Privacy and Policy") }
                Label { text: qsTr("Read the app privacy policy"); color: Theme.muted; font.pixelSize: Theme.captionSize }
            }
            Icon { name: "chevron"; color: Theme.muted; Layout.preferredWidth: 24 }
        }
    }
}
