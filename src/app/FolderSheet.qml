pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vidlark

BottomSheet {
    id: sheet
    objectName: "folderSheet"
    required property SettingsSheets settings

    SectionTitle { text: qsTr("Download Folder"); Layout.fillWidth: true }
    LabelledValue {
        label: qsTr("Current")
        value: sheet.settings.folderLabel
        maxLines: 3
        Layout.fillWidth: true
    }
    RaisedButton {
        id: chooseButton
        text: qsTr("Choose folder")
        contentItem: IconText { icon: "folderOpen"; text: chooseButton.text; color: Theme.textOnAccent }
        Material.background: Theme.accent
        Material.foreground: Theme.textOnAccent
        font.capitalization: Font.MixedCase
        Accessible.name: text
        highlighted: true
        Layout.fillWidth: true
        onClicked: { sheet.close(); sheet.settings.chooseFolder() }
    }
    Button {
        id: useDefaultButton
        objectName: "useDefaultFolderButton"
        //: %1 is the default download folder.
        text: qsTr("Use %1").arg(sheet.settings.folderLabel)
        font.capitalization: Font.MixedCase
        Accessible.name: text
        flat: true
        contentItem: IconText { icon: "restore"; text: useDefaultButton.text; color: Theme.accent }
        // Outlined.
        background: Rectangle {
            implicitHeight: 40
            radius: Theme.tinyRadius
            color: useDefaultButton.down ? Theme.tint(Theme.accent, 0.12) : "transparent"
            border.color: Theme.outline
        }
        Layout.fillWidth: true
        onClicked: sheet.close()
    }
    Button {
        id: openFolderButton
        objectName: "openFolderButton"
        text: qsTr("Open folder")
        enabled: sheet.settings.folderLabel.length > 0
        font.capitalization: Font.MixedCase
        Accessible.name: text
        flat: true
        contentItem: IconText { icon: "openInNew"; text: openFolderButton.text; color: Theme.accent }
        Layout.fillWidth: true
        onClicked: { sheet.close(); sheet.settings.openFolder() }
    }
}
