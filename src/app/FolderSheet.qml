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

    SectionTitle { text: "Download Folder"; Layout.fillWidth: true }
    LabelledValue {
        label: "Current"
        value: sheet.settings.folderLabel
        maxLines: 3
        Layout.fillWidth: true
    }
    Button {
        text: "Choose folder"
        Material.background: Theme.accent
        Material.foreground: Theme.textOnAccent
        font.capitalization: Font.MixedCase
        Accessible.name: text
        highlighted: true
        Layout.fillWidth: true
        onClicked: { sheet.close(); sheet.settings.chooseFolder() }
    }
    Button {
        text: "Use " + sheet.settings.folderLabel
        font.capitalization: Font.MixedCase
        Accessible.name: text
        flat: true
        Layout.fillWidth: true
        onClicked: sheet.close()
    }
}
