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

    SectionTitle { text: "Bridge URL"; Layout.fillWidth: true }
    TextField {
        objectName: "bridgeField"
        text: sheet.settings.bridgeUrlText
        placeholderText: "http://192.168.1.10:8008"
        Layout.fillWidth: true
        onTextEdited: sheet.settings.bridgeUrlText = text
    }
    Button {
        text: "Save bridge"
        Material.background: Theme.accent
        Material.foreground: Theme.textOnAccent
        font.capitalization: Font.MixedCase
        Accessible.name: text
        highlighted: true
        Layout.fillWidth: true
        onClicked: { sheet.close(); sheet.settings.saveBridgeSettings() }
    }
}
