pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vidlark

BottomSheet {
    id: sheet
    objectName: "bridgeSheet"
    required property SettingsSheets settings

    SectionTitle { text: qsTr("Bridge URL"); Layout.fillWidth: true }
    TextField {
        id: bridgeField
        objectName: "bridgeField"
        Accessible.name: qsTr("Bridge URL")
        text: sheet.settings.bridgeUrlText
        placeholderText: "http://192.168.1.10:8008"
        Layout.fillWidth: true
        leftPadding: 14
        rightPadding: 14
        topPadding: 12
        bottomPadding: 12
        // Outlined: a frame all round, in the accent colour while editing.
        background: Rectangle {
            implicitHeight: 52
            radius: Theme.smallRadius
            color: "transparent"
            border.width: bridgeField.activeFocus ? 2 : 1
            border.color: bridgeField.activeFocus ? Theme.accent : Theme.outline
        }
        persistentSelection: true
        onTextEdited: sheet.settings.bridgeUrlText = text
        EditMenu {}
    }
    RaisedButton {
        id: saveButton
        objectName: "saveBridgeButton"
        text: qsTr("Save bridge")
        contentItem: IconText { icon: "check"; text: saveButton.text; color: Theme.textOnAccent }
        Material.background: Theme.accent
        Material.foreground: Theme.textOnAccent
        font.capitalization: Font.MixedCase
        Accessible.name: text
        highlighted: true
        Layout.fillWidth: true
        onClicked: { sheet.close(); sheet.settings.saveBridgeSettings() }
    }
}
